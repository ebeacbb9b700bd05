/*
 * Turns the width, alignment and row-height keys into settings. AUTOWIDTH and its parameters edit
 * bits in the key's flags, while most column keys use shared marking handlers. ROWHEIGHT takes two
 * steps: its opening handler parks three texts in the run, a FOR parameter may then narrow the
 * format, and the end handler passes the texts to AddRowHeightRule, which parses them into a rule.
 */
#include "report/engine/qelLirn_KeysWidth.h"

#include <algorithm>
#include <utility>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/rtlmath.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

// The two measure bits also mask the code set that the exclude parameter reads, so their values
// must stay equal to the bits of those codes.
constexpr std::int32_t AutoWidthMeasureHead = 0x1;
constexpr std::int32_t AutoWidthMeasureTotals = 0x2;
constexpr std::int32_t AutoWidthMaskSpan = 0x4;

std::string WidthArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

void KeyAutoWidth(TRF* run) {
  SetKeyFlags(run, AutoWidthMeasureHead | AutoWidthMeasureTotals);
  run->FPars->SkipKeyArgs();
}

// Each code named flips its layer: after AUTOWIDTH both are measured, so a
// code named once takes its layer out.
void KeyAutoWidthExclude(TRF* run) {
  TArgCodeSet codes{};
  KeyArgCodeSet(parAutoWidthExclude, 0, WidthArg(run), codes);
  // The flags start at 0x3, so a code with bit 0x1 leaves 0x2, and a second parameter with the
  // same code would bring the bit back. The mask keeps the flip away from AutoWidthMaskSpan.
  if (std::int32_t* flags = CurrentKeyFlags(run))
    *flags ^= static_cast<std::int32_t>(codes[0] & (AutoWidthMeasureHead | AutoWidthMeasureTotals));
}

void KeyAutoWidthStyle(TRF* run) {
  // A nonzero code sets the bit and zero clears it, so the last style given wins.
  if (KeyArgCodeValue(parAutoWidthStyle, 0, WidthArg(run)))
    OrKeyFlags(run, AutoWidthMaskSpan);
  else
    ClearKeyFlags(run, AutoWidthMaskSpan);
}

void KeyRowHeight(TRF* run) {
  // Page headers and footers use the same field for their FOR, so without this reset a format left
  // by one of them would decide whether this rule counts.
  run->FHFFormat = rtNone;
  run->FRowHeightMask = WidthArg(run);
  run->FRowHeightCond = WidthArg(run);
  run->FRowHeightText = WidthArg(run);
}

// The rule applies to the report type current when the key ends, so a FOR
// naming another type declares nothing.
void KeyRowHeightEnd(TRF* run) {
  // The texts leave the run before the format test, so a rule that is dropped leaves nothing
  // behind either. The clear calls are needed because a moved-from string has no guaranteed
  // content.
  const std::string codes = std::move(run->FRowHeightMask);
  const std::string condition = std::move(run->FRowHeightCond);
  const std::string height = std::move(run->FRowHeightText);
  run->FRowHeightMask.clear();
  run->FRowHeightCond.clear();
  run->FRowHeightText.clear();
  if (run->FHFFormat == rtNone || run->FHFFormat == run->FRepType)
    AddRowHeightRule(run, codes, condition, height);
}

void KeyAddWidth(TRF* run) {
  if (run->FCurPart) run->FCurPart->FAddWidthUsed = true;
  run->FPars->SkipKeyArgs();
}

// Nothing reads what it stores: the key keeps its place in old scripts.
void KeyTextSplit(TRF* run) {
  std::int32_t limit = 0;
  // A limit that is not a number becomes the largest 32-bit value. Both arguments are read before
  // the check for a part, so they are consumed even when there is none.
  if (!TryStrToInt(WidthArg(run), limit)) limit = 2147483647;
  const TCellSplitType kind = WrapKindByName(WidthArg(run));
  if (!run->FCurPart) return;
  run->FCurPart->FTextSplitLimit = limit;
  run->FCurPart->FTextSplitKind = kind;
}

// One layer code of a row-height rule: "*", a layer word with an optional
// "+n" (the n-th row, 0-based, of the layer), or a row number; "-" in front
// excludes.
TRowId RowHeightSelector(std::string item) {
  TRowId selector;
  selector.Negated = !item.empty() && item[0] == '-';
  // The sign has to go before the parsing below, otherwise "-5" would be looked up with its dash
  // and read as a negative row.
  if (selector.Negated) item.erase(0, 1);
  const size_t plus = item.find('+');
  const std::string word = item.substr(0, plus);
  const std::string number = plus == std::string::npos ? std::string() : item.substr(plus + 1);
  std::int32_t ignored = 0;
  selector.Layer = word == "*" ? -1 : LayerByName(word, ignored);
  if (selector.Layer == glNone) {
    // No layer has this name, so the whole item is taken as a row number and kept as written; text
    // that is no number gives 0.
    selector.Number = StrToIntDef(item, 0);
  } else {
    const std::int32_t row = StrToIntDef(number, -1);
    // Rows of a layer are stored one higher than written: "+0" gives 1 and "+2" gives 3, which
    // leaves 0 for an item without a usable row. The largest 32-bit value is refused because
    // adding one would overflow.
    selector.Number = row >= 0 && row < 2147483647 ? row + 1 : 0;
  }
  return selector;
}

}  // namespace

// Only stores the format; the end handlers of the declarations compare it with the run's report
// type.
void KeyFormatFor(TRF* run) { run->FHFFormat = RepTypeByName(WidthArg(run)); }

void AddRowHeightRule(TRF* run, const std::string& codes, const std::string& condition,
                      const std::string& height) {
  TRowHeightData& rule = run->FRowHeightRules.emplace_back();
  int pos = 1;
  bool more = true;
  // The body runs at least once, so an empty code list still yields one selector.
  while (more) {
    std::string item;
    more = NextItem(item, codes, pos, ',');
    const TRowId selector = RowHeightSelector(item);
    if (selector.Number >= 1 && run->FCurPart) run->FCurPart->FCountsPageRows = true;
    rule.Selectors.push_back(selector);
  }
  // The order inside both groups is kept: if 3, 4 and 5 name no layers, "3,-5,4" becomes -5, 3, 4.
  std::stable_partition(rule.Selectors.begin(), rule.Selectors.end(),
                        [](const TRowId& s) { return s.Negated; });
  if (!condition.empty()) rule.Formula = CompileFormula(run, condition);
  // Stays -1 when no height text was given.
  rule.Height = -1;
  if (!height.empty()) {
    const std::int32_t charWidth = run->FCurPart ? run->FCurPart->FCharWidth : run->FCharWidth;
    // Millimetres are both the default unit and the result, and the fraction is cut off, so 7.9 is
    // stored as 7. The character width lets a height given in characters be converted.
    rule.Height = static_cast<std::int32_t>(Trunc(StrToMeasure(height, muMM, muMM, charWidth)));
  }
  run->FRowHeightRulesOn = true;
}

void RegisterLirnWidthKeys() {
  RegisterKeyHandlers(keyAUTOWIDTH, &KeyAutoWidth, nullptr);
  RegisterKeyHandlers(parAutoWidthExclude, &KeyAutoWidthExclude, nullptr);
  RegisterKeyHandlers(parAutoWidthStyle, &KeyAutoWidthStyle, nullptr);
  RegisterKeyHandlers(keyRowHeight, &KeyRowHeight, &KeyRowHeightEnd);
  // The page header and footer keys register this same handler for their own FOR.
  RegisterKeyHandlers(parRowHeightFor, &KeyFormatFor, nullptr);
  RegisterKeyHandlers(keyADDWIDTH, &KeyAddWidth, nullptr);
  RegisterKeyHandlers(keyAlign, &KeyMarkHotArgs, &KeyLayersAllEnd);
  RegisterKeyHandlers(parAlignCenter, &KeySetFlag<FlagCenter>, nullptr);
  RegisterKeyHandlers(parAlignVCenter, &KeySetFlag<FlagMiddle>, nullptr);
  RegisterKeyHandlers(keyCellFormula, &KeyMarkHotArgs, &KeyLayersBodyEnd);
  RegisterKeyHandlers(keyCellFormat, &KeyMarkAndStore, &KeyCellFormatEnd);
  RegisterKeyHandlers(keyCellWrap, &KeyMarkAndStore, &KeyCellFormatEnd);
  RegisterKeyHandlers(keyCellSplit, &KeyMarkOnly, &KeyCellSplitEnd);
  RegisterKeyHandlers(keyTextSplit, &KeyTextSplit, nullptr);
  RegisterKeyHandlers(keyFormat, &KeyMarkHotArgs, &KeyLayersAllEnd);
}

namespace {
// Initialising this constant is what hands the registration function to RegisterUnit; its value is
// not read.
[[maybe_unused]] const bool qelLirnKeysWidthRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysWidth", &RegisterLirnWidthKeys, nullptr});
}  // namespace

}  // namespace qel
