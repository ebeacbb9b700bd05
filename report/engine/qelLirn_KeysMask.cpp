/*
 * These handlers turn the mask, COLSPAN, ROWSPAN and NEWHEADBY keys of a report script into
 * settings on the run and its current part. A main key reads its arguments, fills a new record
 * with defaults and makes it current through FCurUnionCol or FCurRowSpanRule. The parameter
 * handlers then overwrite single fields of that record, so the main key has to run before them.
 * The font, colour and rotation parameters serve both kinds of span, and SpanProps picks the
 * record by the top key. Mask levels and visibility go into range maps through InsertValOnDiap.
 */
#include "report/engine/qelLirn_KeysMask.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

// Builds a new map instead of editing in place. With 1-10 holding A, inserting 4-6 with B first
// leaves 1-3 and 7-10 with A, then puts 4-6 between them. Expects low not above high. Neighbours
// with equal values are not joined.
void InsertValOnDiap(TValOnDiaps& map, std::int32_t low, std::int32_t high,
                     std::int32_t value) {
  TValOnDiaps result;
  // One old range split in two adds an entry and the new range adds another, so two extra places
  // are enough.
  result.reserve(map.size() + 2);
  for (const TValOnDiap& item : map) {
    // Both ends are inclusive, so a range that merely touches the new one, such as 1-3 beside 4-6,
    // is kept whole.
    if (item.High < low || item.Low > high) {
      result.push_back(item);
      continue;
    }
    // What lies before and after the new range survives with its value.
    if (item.Low < low) result.push_back({item.Low, low - 1, item.Value});
    // high + 1 is computed only when the old range reaches beyond high, so it cannot overflow; the
    // same holds for low - 1 above.
    if (item.High > high) result.push_back({high + 1, item.High, item.Value});
  }
  // After the cutting no remaining range contains low, so the first one starting above it marks
  // the sorted place; with none, the new range goes to the end.
  const auto at = std::find_if(result.begin(), result.end(),
                               [low](const TValOnDiap& item) { return item.Low > low; });
  result.insert(at, {low, high, value});
  map = std::move(result);
}

namespace {

std::string MaskArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// For texts kept in their script form, to be compiled or stored by the caller.
std::string MaskRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

// Clamps before the conversion, because casting a double outside the range of the integer type is
// undefined in C++. The fraction is cut off, so 12.9 gives 12.
std::int32_t MaskTruncWidth(double value) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(Trunc(std::clamp(value, low, high)));
}

// ---- Masks ---------------------------------------------------------------------

void KeyNewHeadBy(TRF* run) { run->FNewHeadBy = AnsiUpperCase(MaskArg(run)); }

// Items "width (count)"; an empty item is a column without a width. Widths
// are characters in a text report, millimetres made twips otherwise.
void KeyMaskWidthes(TRF* run) {
  const std::string list = Trim(MaskArg(run));
  TReportPart* part = run->FCurPart;
  // Cleared before the test for an empty list, so a key with an empty argument removes the widths
  // set earlier.
  part->FMaskWidths.clear();
  if (list.empty()) return;
  const bool text = run->FRepType == rtText;
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    // The call reports whether more items follow, so the last item arrives together with false and
    // must still be handled. "10(3),,5" appends the width of 10 three times, then -1, then the
    // width of 5.
    more = NextEscapedItem(item, list, pos, ',');
    std::int32_t count = 1;
    const size_t open = item.find('(');
    if (open != std::string::npos) {
      const size_t close = item.find(')', open + 1);
      // A failed parse may have touched count, hence the reset to 1. An opening bracket without a
      // closing one also counts once, and the text from the bracket on is dropped either way.
      if (close != std::string::npos &&
          !TryStrToInt(Trim(item.substr(open + 1, close - open - 1)), count))
        count = 1;
      item.erase(open);
    }
    item = Trim(item);
    // -1 marks a column without a width; "(4)" therefore appends four such columns.
    std::int32_t width = -1;
    if (!item.empty())
      width = MaskTruncWidth(text ? StrToMeasure(item, muChar, muChar, part->FCharWidth)
                                  : StrToMeasure(item, muMM, muTwip, part->FCharWidth));
    // A count below one appends nothing.
    for (std::int32_t i = 0; i < count; ++i) part->FMaskWidths.push_back(width);
  }
}

// MASKLEVELS and MASKCOLS: ranges "n" or "a-b" separated by commas;
// unreadable items are skipped.
void KeyMaskRanges(TRF* run) {
  // One handler serves both keys; the running key decides how the value is read and which map
  // receives it.
  const bool levels = run->FPars->CurKey == keyMaskLevels;
  const std::string list = MaskArg(run);
  const std::string valueText = MaskArg(run);
  // A level is stored as its number, a visibility word as 1 or 0.
  const std::int32_t value =
      levels ? StrToInt(valueText) : (KeyArgBoolWord(valueText, 1) != 0 ? 1 : 0);
  TValOnDiaps& map = levels ? run->FCurPart->FMaskLevels : run->FCurPart->FMaskCols;
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = NextItem(item, list, pos, ',');
    std::int32_t low = 0;
    std::int32_t high = 0;
    // The map is not cleared first, so ranges add up over several keys and a later one wins where
    // they overlap. "1-5,3" ends as 1-2, 3-3 and 4-5, all with the same value.
    if (ParseIntRange(item, low, high)) InsertValOnDiap(map, low, high, value);
  }
}

// ---- COLSPAN -------------------------------------------------------------------

TUnionCol& CurUnionCol(TRF* run) { return *run->FCurUnionCol; }

// Sets each default before the parameters run, so a parameter left out of the script keeps the
// value given here. Arguments are taken in order: the column references, then the head text.
void KeyColSpan(TRF* run) {
  TReportPart* part = run->FCurPart;
  TUnionCol& head = part->FUnionCols.Add();
  run->FCurUnionCol = &head;
  head.FirstCol = head.LastCol = nullptr;
  head.SepText = "--";
  head.SubRows = 1;
  head.Props = DefaultCellProp;
  head.Props.HAlign = haCenter;
  head.Props.VAlign = vaNoSet;
  head.Props.Wrap = wWrap;
  ClearKeyFlags(run, -1);
  std::string rest = MaskArg(run);
  std::string from;
  std::string to;
  // "A,B" spans from A to B; a single reference without a comma is used for both ends.
  if (CutEscapedToken(from, rest, ','))
    CutEscapedToken(to, rest, ',');
  else
    to = from;
  head.FromRef = from;
  head.ToRef = to;
  head.FromNum = ParseColNumRef(from);
  head.ToNum = ParseColNumRef(to);
  // -1 means that a reference is not a column number. Only when neither end is a number does the
  // service resolve them; one number is enough to take the numbered path.
  if (head.FromNum == -1 && head.ToNum == -1) {
    const TLirnServices& services = LirnServices();
    // The resolver is a service installed from outside, so its absence is reported by an exception
    // before the call.
    if (!services.ParseHotRefs)
      throw EInvalidOperation("The report service ParseHotRefs is not installed");
    services.ParseHotRefs(run, head);
  } else {
    part->FHasNumHeads = true;
  }
  // Read last because the text follows the references among the arguments; the resolver above
  // therefore sees the head before its text is set.
  head.HeadText = CompileFormatString(run, MaskRawArg(run), true);
}

// This handler and the COLSPAN ones below dereference FCurUnionCol unchecked, so KeyColSpan must
// have run. Repeated alignments overwrite each other and the last one stays.
void KeyColSpanSubRows(TRF* run) { CurUnionCol(run).SubRows = StrToInt(MaskArg(run)); }
void KeyColSpanSep(TRF* run) { CurUnionCol(run).SepText = MaskArg(run); }
void KeyColSpanWrap(TRF* run) { CurUnionCol(run).Props.Wrap = wWrap; }
void KeyColSpanCut(TRF* run) { CurUnionCol(run).Props.Wrap = wNoWrap; }
void KeyColSpanLeft(TRF* run) { CurUnionCol(run).Props.HAlign = haLeft; }
void KeyColSpanCenter(TRF* run) { CurUnionCol(run).Props.HAlign = haCenter; }
void KeyColSpanRight(TRF* run) { CurUnionCol(run).Props.HAlign = haRight; }
void KeyColSpanTop(TRF* run) { CurUnionCol(run).Props.VAlign = vaTop; }
void KeyColSpanMiddle(TRF* run) { CurUnionCol(run).Props.VAlign = vaMiddle; }
void KeyColSpanBottom(TRF* run) { CurUnionCol(run).Props.VAlign = vaBottom; }

// ---- Cell properties of COLSPAN and of ROWSPAN's hidden text ------------------

// The record the running key's cell-property parameters write into.
TCellProp& SpanProps(TRF* run) {
  // Any top key other than COLSPAN is taken as ROWSPAN, so a current rule must exist then.
  if (run->FPars->TopKey == keyCOLSPAN) return CurUnionCol(run).Props;
  return run->FRowSpanDefs[static_cast<size_t>(run->FCurRowSpanRule)].Props;
}

// Points to half points, halves to even.
void KeySpanSize(TRF* run) {
  // 10.5 points become 21; 10.25 gives 20.5 and rounds to 20, while 10.75 gives 21.5 and rounds to
  // 22.
  SpanProps(run).FontSize = static_cast<std::int32_t>(Round(StrToFloatDot(MaskArg(run)) * 2));
}

void KeySpanColor(TRF* run) { SetCellColor(SpanProps(run), MaskArg(run)); }
void KeySpanBgColor(TRF* run) { SetCellBgColor(SpanProps(run), MaskArg(run)); }
void KeySpanFont(TRF* run) { SetCellFontName(SpanProps(run), MaskArg(run)); }
void KeySpanStyle(TRF* run) { SetCellFontStyle(SpanProps(run), MaskArg(run)); }

void KeySpanRotate(TRF* run) {
  std::int32_t degrees = 0;
  // Text that is not a whole number means no rotation.
  if (!TryStrToInt(MaskArg(run), degrees)) degrees = 0;
  // Rotation is a 16-bit field, so the angle is limited to its range instead of wrapping: 40000
  // becomes 32767. It is not reduced to a full turn.
  SpanProps(run).Rotation = static_cast<std::int16_t>(std::clamp<std::int32_t>(
      degrees, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// ---- ROWSPAN -------------------------------------------------------------------

TRowSpanPrevProp& CurRowSpan(TRF* run) {
  // Looked up by index on each call, so a list grown by a later ROWSPAN leaves no stale address.
  // Don't keep the returned reference across such a growth.
  return run->FRowSpanDefs[static_cast<size_t>(run->FCurRowSpanRule)];
}

void KeyRowSpan(TRF* run) {
  run->FRowSpanDefs.emplace_back();
  run->FCurRowSpanRule = static_cast<std::int32_t>(run->FRowSpanDefs.size()) - 1;
  TRowSpanPrevProp& rule = CurRowSpan(run);
  rule.ColList = MaskArg(run);
  rule.ChangeText = true;
  rule.HiddenText.clear();
  // Must start as DefaultCellProp, since KeyRowSpanEnd compares against it to detect changes.
  rule.Props = DefaultCellProp;
  // Both levels stay at -1 unless the terminate or equal parameter sets them.
  rule.TerminateLevel = -1;
  rule.EqualLevel = -1;
  rule.IncludeEmpty = false;
  rule.Mode = RowSpanModeByName(MaskArg(run), rule.HideBorders);
}

// Has to run after the parameters of the rule, because it judges their combined result. A
// parameter that only repeats a default leaves OwnProps false.
void KeyRowSpanEnd(TRF* run) {
  TRowSpanPrevProp& rule = CurRowSpan(run);
  rule.OwnProps = !(rule.Props == DefaultCellProp);
}

// Stored uncompiled, unlike the head text of COLSPAN.
void KeyRowSpanHiddenText(TRF* run) { CurRowSpan(run).HiddenText = MaskRawArg(run); }
void KeyRowSpanChangeText(TRF* run) { CurRowSpan(run).ChangeText = IsTrueWord(MaskArg(run)); }

void KeyRowSpanAlign(TRF* run) {
  TCellProp& props = CurRowSpan(run).Props;
  CellAlignByName(MaskArg(run), props.HAlign, props.VAlign);
}

void KeyRowSpanWrap(TRF* run) { CurRowSpan(run).Props.Wrap = WrapModeByName(MaskArg(run)); }

std::int32_t RowSpanLevel(TRF* run) {
  const std::string text = MaskArg(run);
  // LAST becomes the largest 32-bit number, so no level number can exceed it.
  return EqualsUpper("LAST", text) ? std::numeric_limits<std::int32_t>::max() : StrToInt(text);
}

void KeyRowSpanTerminate(TRF* run) { CurRowSpan(run).TerminateLevel = RowSpanLevel(run); }
void KeyRowSpanEqual(TRF* run) { CurRowSpan(run).EqualLevel = RowSpanLevel(run); }
// Any word other than NULL switches the inclusion off again.
void KeyRowSpanInclude(TRF* run) { CurRowSpan(run).IncludeEmpty = EqualsUpper("NULL", MaskArg(run)); }

}  // namespace

// The two mask range keys share a handler, and the KeySpan handlers are entered under both the
// COLSPAN and the ROWSPAN parameter codes. A new shared property needs both entries.
void RegisterLirnMaskKeys() {
  RegisterKeyHandlers(keyNEWHEADBY, &KeyNewHeadBy, nullptr);
  RegisterKeyHandlers(keyMaskWidthes, &KeyMaskWidthes, nullptr);
  RegisterKeyHandlers(keyMaskLevels, &KeyMaskRanges, nullptr);
  RegisterKeyHandlers(keyMaskCols, &KeyMaskRanges, nullptr);
  RegisterKeyHandlers(keyCOLSPAN, &KeyColSpan, nullptr);
  RegisterKeyHandlers(parColSpanSubRows, &KeyColSpanSubRows, nullptr);
  RegisterKeyHandlers(parSEP, &KeyColSpanSep, nullptr);
  RegisterKeyHandlers(parWRAP, &KeyColSpanWrap, nullptr);
  RegisterKeyHandlers(parNOWRAP, &KeyColSpanCut, nullptr);
  RegisterKeyHandlers(parLEFT, &KeyColSpanLeft, nullptr);
  RegisterKeyHandlers(parRIGHT, &KeyColSpanRight, nullptr);
  RegisterKeyHandlers(parCENTER, &KeyColSpanCenter, nullptr);
  RegisterKeyHandlers(parColSpanTop, &KeyColSpanTop, nullptr);
  RegisterKeyHandlers(parColSpanBottom, &KeyColSpanBottom, nullptr);
  RegisterKeyHandlers(parColSpanMiddle, &KeyColSpanMiddle, nullptr);
  RegisterKeyHandlers(parColSpanCOLOR, &KeySpanColor, nullptr);
  RegisterKeyHandlers(parColSpanBGCOLOR, &KeySpanBgColor, nullptr);
  RegisterKeyHandlers(parColSpanFont, &KeySpanFont, nullptr);
  RegisterKeyHandlers(parColSpanSize, &KeySpanSize, nullptr);
  RegisterKeyHandlers(parColSpanStyle, &KeySpanStyle, nullptr);
  RegisterKeyHandlers(parColSpanRotate, &KeySpanRotate, nullptr);
  // The only key here with a second handler, which completes the rule.
  RegisterKeyHandlers(keyRowSpan, &KeyRowSpan, &KeyRowSpanEnd);
  RegisterKeyHandlers(parRowSpanHiddenText, &KeyRowSpanHiddenText, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextChangeText, &KeyRowSpanChangeText, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextAlign, &KeyRowSpanAlign, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextWRAP, &KeyRowSpanWrap, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextColor, &KeySpanColor, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextBgColor, &KeySpanBgColor, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextFont, &KeySpanFont, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextSize, &KeySpanSize, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextStyle, &KeySpanStyle, nullptr);
  RegisterKeyHandlers(parRowSpanHiddenTextRotate, &KeySpanRotate, nullptr);
  RegisterKeyHandlers(parRowSpanTerminate, &KeyRowSpanTerminate, nullptr);
  RegisterKeyHandlers(parRowSpanEqual, &KeyRowSpanEqual, nullptr);
  RegisterKeyHandlers(parRowSpanInclude, &KeyRowSpanInclude, nullptr);
}

namespace {
// Exists for its initializer, which hands the registration function to RegisterUnit during static
// initialisation.
[[maybe_unused]] const bool qelLirnKeysMaskRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysMask", &RegisterLirnMaskKeys, nullptr});
}  // namespace

}  // namespace qel
