#include "grids/qeltextstyles.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/rtl/strutils.h"

namespace qel {

TTextStyles* TextStyles = nullptr;

namespace qeltextstyles {

QEL_RTTI(TTextStyle) { c.Property("Format", &TTextStyle::Format, &TTextStyle::SetFormat); }

// Before the program's start-up made the set (a test, a tool) the first
// style makes it.
TTextStyle::TTextStyle(TComponent*) : TComponent(CreateTextStyles()), format_(new TTextFormat(nullptr)) {}

TTextStyle::~TTextStyle() { delete format_; }

}  // namespace qeltextstyles

using TStyle = qeltextstyles::TTextStyle;

QEL_RTTI(TTextStyles) {
  c.Field("FixedFormat", &TTextStyles::FixedFormat);
  c.Field("SumFixedFormat", &TTextStyles::SumFixedFormat);
  c.Field("BaseFormat", &TTextStyles::BaseFormat);
  c.Field("SunkFormat", &TTextStyles::SunkFormat);
  c.Field("HighlightFormat", &TTextStyles::HighlightFormat);
  c.Field("GroupFormat", &TTextStyles::GroupFormat);
  c.Field("GroupFixedFormat", &TTextStyles::GroupFixedFormat);
  c.Field("SunkFixedFormat", &TTextStyles::SunkFixedFormat);
  c.Field("AltBaseFormat", &TTextStyles::AltBaseFormat);
  c.Field("AltFixedFormat", &TTextStyles::AltFixedFormat);
  c.Field("AltSunkFormat", &TTextStyles::AltSunkFormat);
  c.Field("AltHighlightFormat", &TTextStyles::AltHighlightFormat);
}

TStyle* FindTextStyle(TTextStyles* styles, const std::string& name) {
  if (!styles) return nullptr;
  for (int i = 0; i < styles->ComponentCount(); ++i) {
    TComponent* component = styles->Components(i);
    if (component->Is<TStyle>() && AnsiSameText(component->Name(), name))
      return static_cast<TStyle*>(component);
  }
  return nullptr;
}

namespace {

TTextFormat* NewStyle(const char* name) {
  auto* style = Create<TStyle>(nullptr);
  style->SetName(name);
  return style->Format();
}

// The four pens drawn with pmNop: assigned, so a format that takes the
// style takes pens that draw nothing.
void NopPens(TTextFormat* format) {
  for (int i = 0; i < 4; ++i) {
    format->Pens(i)->SetMode(pmNop);
    format->Pens(i)->SetStyle(psSolid);
  }
}

void PlainStyle(const char* name, TColor color, TColor fontColor) {
  TTextFormat* format = NewStyle(name);
  format->SetColor(color);
  format->Font()->SetColor(fontColor);
  NopPens(format);
}

void FixedStyle(const char* name, TColor color, TColor fontColor) {
  NewStyle(name)->SetFontBevelAndColor(fontColor, bvRaised, color);
}

void CopyStyle(const char* name, const char* of) {
  NewStyle(name)->AssignDefined(FindTextStyle(TextStyles, of)->Format());
}

void BuildStyles() {
  PlainStyle("BaseFormat", 0xE1FFFF, clBlack);
  PlainStyle("AltBaseFormat", clYellow, clBlack);
  CopyStyle("ABF", "AltBaseFormat");
  FixedStyle("FixedFormat", 0xF0CAA6, clBlack);
  FixedStyle("AltFixedFormat", 0xC0DCC0, clCaptionText);
  PlainStyle("SumFixedFormat", 0xFEEAC9, clBlack);
  CopyStyle("AFF", "AltFixedFormat");
  PlainStyle("GroupFormat", clWindow, clMaroon);
  FixedStyle("GroupFixedFormat", 0xF0CAA6, clMaroon);
  PlainStyle("SunkFormat", 0xE1FFFF, clBlack);
  PlainStyle("AltSunkFormat", 0xE1FFFF, clBlack);
  CopyStyle("ASF", "AltSunkFormat");
  PlainStyle("SunkFixedFormat", 0xE1FFFF, clBlack);
  FindTextStyle(TextStyles, "SunkFixedFormat")->Format()->SetBevel(bvRaised);
  PlainStyle("HighlightFormat", clHighlight, clHighlightText);
  PlainStyle("AltHighlightFormat", clHighlight, clHighlightText);
  CopyStyle("AHF", "AltHighlightFormat");

  const TFontStyles treeFonts[7] = {
      {fsBold}, {fsItalic}, {fsBold, fsItalic}, {fsStrikeOut},
      {fsBold, fsStrikeOut}, {fsItalic, fsStrikeOut}, {fsBold, fsItalic, fsStrikeOut}};
  for (int level = 1; level <= 9; ++level) {
    const std::string number = std::to_string(level);
    TTextFormat* tree = NewStyle(("Tree" + number).c_str());
    tree->Font()->SetColor(level == 8 ? clGray : level == 9 ? clNavy : clWindowText);
    TTextFormat* selected = NewStyle(("TreeS" + number).c_str());
    selected->SetColor(clHighlight);
    selected->Font()->SetColor(clHighlightText);
    if (level <= 7) {
      tree->Font()->SetStyle(treeFonts[level - 1]);
      selected->Font()->SetStyle(treeFonts[level - 1]);
    }
  }
}

void InitializeTextStyles() {
  RegisterClasses({TTextFormat::StaticClass(), TStyle::StaticClass(), TTextStyles::StaticClass()});
  CreateTextStyles();
  RegisterScriptClasses({TTextFormat::StaticClass(), TStyle::StaticClass(), TTextStyles::StaticClass()});
}

[[maybe_unused]] const bool textStylesRegistered =
    RegisterUnit({UnitRank::qeltextstyles, "qeltextstyles", &InitializeTextStyles, nullptr});

}  // namespace

TTextStyles* CreateTextStyles() {
  if (TextStyles) return TextStyles;
  TextStyles = Create<TTextStyles>(nullptr);
  BuildStyles();
  // Form text and scripts reach the styles by the global name "TEXTSTYLES".
  GlobalTextStyles = TextStyles;
  return TextStyles;
}

}  // namespace qel
