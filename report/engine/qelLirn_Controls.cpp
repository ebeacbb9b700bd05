/*
 * Stateless helpers that windows call directly, plus two namespace-level constants whose
 * initialisers run before any explicit call. One registers the memo class at once; the other only
 * hands over a routine that registers it for scripts later.
 */
#include "report/engine/qelLirn_Controls.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/classes/stringlist.h"

namespace qel {

QEL_RTTI(TRichEdit) {}

void TextExtentOfFont(TCanvas* canvas, TFont* font, const std::string& text, std::int32_t& width,
                      std::int32_t& height) {
  // The canvas keeps this font afterwards; the earlier one is not restored.
  canvas->SetFont(font);
  TPoint extent = canvas->TextExtent(text);
  width = extent.X;
  height = extent.Y;
}

std::int32_t ListItemsHeight(TCustomListBox* listBox) {
  std::int32_t total = 0;
  const int count = listBox->Items()->Count();
  for (int i = 0; i < count; ++i) total += listBox->MeasureItem(i);
  // Three items of 16 give 48, or 50 with the border; an empty bordered list still gives 2.
  if (listBox->BorderStyle() == TBorderStyle::bsSingle) total += 2;
  return total;
}

TWinControl* FindParentOfClass(TControl* control, TClass cls) {
  // A nil control gives nil, just as an exhausted parent chain does.
  if (!control) return nullptr;
  for (TWinControl* parent = control->Parent(); parent; parent = parent->Parent())
    if (parent->InheritsFrom(cls)) return parent;
  return nullptr;
}

void SetRichText(TCustomMemo* memo, const std::string& text, bool /*bold*/) {
  memo->Lines()->SetText(text);
}

void AddDropShadowStyle(TCreateParams& /*params*/) {}

namespace {

// Form text names the memo class.
[[maybe_unused]] const bool classRegistered = [] {
  RegisterClass(TRichEdit::StaticClass());
  return true;
}();

// Scripts reach it by name once the script engine is up.
void InitializeLirnControls() { RegisterScriptClass(TRichEdit::StaticClass()); }

[[maybe_unused]] const bool lirnControlsRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Controls", &InitializeLirnControls, nullptr});

}  // namespace
}  // namespace qel
