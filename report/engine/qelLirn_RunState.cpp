/*
 * Turns texts into cell properties, merges and rotates those properties, and manages the lifetime
 * of the records behind grouping levels, data sources, cross expansions and compiled formulas. The
 * setters write into a TCellProp, in which a field that was not given keeps a not-set value; the
 * merge functions test for those values to decide whether the override or the base wins. Margins
 * and alignments follow the text when a cell is turned, so the rotation function and the two
 * rotated merges must use the same side mapping. The lists hold their items through unique_ptr, so
 * a reference returned by an Add stays valid while the list grows, until that item is removed.
 */
#include "report/engine/qelLirn_RunState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "core/qelcls.h"
#include "platform/db/dataset.h"
#include "platform/classes/object.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

TRF* LirnRunContext = nullptr;

// SetDefaults copies this record to reset a level's properties, so its fields must keep the values
// that the merge functions read as not set.
const TCellProp DefaultCellProp{};

// Letters count in upper case only and in any order; others are ignored. "BU" gives 1 | 8 = 9, and
// an empty text gives 0.
std::int32_t FontStyleFromLetters(const std::string& letters) {
  std::int32_t style = 0;
  if (letters.find('B') != std::string::npos) style |= 1;
  if (letters.find('I') != std::string::npos) style |= 2;
  if (letters.find('U') != std::string::npos) style |= 8;
  return style;
}

// StyleGiven separates a plain style from no style at all: empty letters store 0 with the flag
// set, and the merge then replaces a bold base with plain text.
void SetCellFontStyle(TCellProp& props, const std::string& letters) {
  props.FontStyle = FontStyleFromLetters(letters);
  props.StyleGiven = true;
}

void SetCellFontStyleBits(TCellProp& props, std::int32_t bits) {
  props.FontStyle = bits;
  props.StyleGiven = true;
}

// ---- Cell property setters ---------------------------------------------------------

namespace {

// Every side whose bit is set in the mask (1 left, 2 top, 4 right, 8 bottom).
template <typename T, typename V>
void SetCellSides(std::array<T, 4>& sides, std::int32_t mask, V value) {
  // Mask 5 (1 + 4) writes left and right and leaves top and bottom as they were; bits above 8 have
  // no effect.
  for (int side = 0; side < 4; ++side)
    if (mask & (1 << side)) sides[side] = static_cast<T>(value);
}

// Rounds to the nearest twip. The length has to fit 16 bits, and a negative one reads as not set
// in the merge.
std::int16_t CellLengthTwips(const std::string& text, std::int32_t charWidth) {
  return static_cast<std::int16_t>(std::lround(StrToMeasure(text, muPoint, muTwip, charWidth)));
}

}  // namespace

void SetCellColor(TCellProp& props, const std::string& text) { props.FontColor = ColorByName(text); }

void SetCellBgColor(TCellProp& props, const std::string& text) { props.BgColor = ColorByName(text); }

void SetCellFontName(TCellProp& props, const std::string& name) { props.FontName = name; }

// Stored doubled, so that half sizes stay whole numbers: "10.5" becomes 21. A text that rounds to
// 0 counts as not set in the merge, which takes sizes from 1 up.
void SetCellFontSize(TCellProp& props, const std::string& text) {
  props.FontSize = static_cast<std::int32_t>(std::lround(StrToFloatDot(text) * 2));
}

void SetCellBorderWidths(TCellProp& props, const std::string& text, std::int32_t sides,
                         std::int32_t charWidth) {
  SetCellSides(props.BorderWidth, sides, CellLengthTwips(text, charWidth));
}

void SetCellMargins(TCellProp& props, const std::string& text, std::int32_t sides,
                    std::int32_t charWidth) {
  SetCellSides(props.Margin, sides, CellLengthTwips(text, charWidth));
}

void SetCellBorderColors(TCellProp& props, const std::string& text, std::int32_t sides) {
  SetCellSides(props.BorderColor, sides, ColorByName(text));
}

void SetCellBorderStyles(TCellProp& props, const std::string& text, std::int32_t sides) {
  SetCellSides(props.BorderStyle, sides, LineStyleByName(text));
}

// ---- Rotation ----------------------------------------------------------------------

namespace {

// The order must match both the mask bits (1 << side) and the side arrays, because these names
// index Margin directly.
enum TCellSide { csLeft, csTop, csRight, csBottom };

// Alignment numbers 2 and 4 are the two ends in both directions (left/top,
// right/bottom); 3 is the centre; 0 and 1 (not set, none) are never turned.
std::int32_t SwapAlignEnds(std::int32_t align) { return align == 2 ? 4 : align == 4 ? 2 : align; }

// These casts work because both alignment enumerations number their two ends and centre alike;
// renumbering one of them would break every turn below.
THAlign HAlignOfNumber(std::int32_t align) { return static_cast<THAlign>(align); }
TVAlign VAlignOfNumber(std::int32_t align) { return static_cast<TVAlign>(align); }

}  // namespace

// Moves margins and alignments to the sides they occupy once the text is turned. With margins left
// 1, top 2, right 3, bottom 4, a rotation of -90 gives 2, 3, 4, 1 and 90 gives 4, 1, 2, 3.
// Rotation itself is not changed, so a second call turns the values again; any other rotation
// leaves the record as it is.
void RotateCellMargins(TCellProp& props) {
  // Old values are kept aside because VAlign is overwritten before HAlign is derived from it.
  const THAlign hAlign = props.HAlign;
  const TVAlign vAlign = props.VAlign;
  const auto margin = props.Margin;
  // An alignment outside the two ends and the centre has no counterpart in the other direction, so
  // the other alignment then keeps its own value.
  const bool hMapped = hAlign >= haLeft && hAlign <= haRight;
  const bool vMapped = vAlign >= vaTop && vAlign <= vaBottom;
  if (props.Rotation == -90) {
    // At -90 left (2) becomes bottom (4), while top (2) stays 2 and becomes left. At 90 the swap
    // falls on the vertical alignment instead.
    if (hMapped) props.VAlign = VAlignOfNumber(SwapAlignEnds(hAlign));
    if (vMapped) props.HAlign = HAlignOfNumber(vAlign);
    props.Margin = {margin[csTop], margin[csRight], margin[csBottom], margin[csLeft]};
  } else if (props.Rotation == 90) {
    if (hMapped) props.VAlign = VAlignOfNumber(hAlign);
    if (vMapped) props.HAlign = HAlignOfNumber(SwapAlignEnds(vAlign));
    props.Margin = {margin[csBottom], margin[csLeft], margin[csTop], margin[csRight]};
  }
}

// ---- Merge -------------------------------------------------------------------------

namespace {

// Zero cannot mark a missing rotation, since an override may ask for upright text explicitly;
// MergeRotatedLayout depends on the difference.
constexpr std::int16_t RotationNotSet = -32768;

// The override wins unless it equals the not-set value of its field, so that value can never be
// used to override a base.
template <typename T>
T SetOr(T over, T base, T notSet) {
  return over == notSet ? base : over;
}

std::int32_t RotationOrZero(std::int16_t rotation) {
  return rotation == RotationNotSet ? 0 : rotation;
}

// Used where both records share one orientation, so sides correspond directly. Only negative
// margins are unset; a margin of 0 replaces the base's.
void MergePlainLayout(TCellProp& result, const TCellProp& base, const TCellProp& over) {
  for (int side = 0; side < 4; ++side)
    result.Margin[side] = over.Margin[side] < 0 ? base.Margin[side] : over.Margin[side];
  result.HAlign = SetOr(over.HAlign, base.HAlign, haNoSet);
  result.VAlign = SetOr(over.VAlign, base.VAlign, vaNoSet);
  result.Rotation = SetOr(over.Rotation, base.Rotation, RotationNotSet);
}

// An upright override over a rotated base: what the override says of the
// text's sides goes to the sides of the turned cell.
void MergeOverTurnedBase(TCellProp& result, const TCellProp& base, const TCellProp& over,
                         std::int32_t baseRotation) {
  result.Rotation = base.Rotation;
  result.Margin = base.Margin;
  result.HAlign = base.HAlign;
  result.VAlign = base.VAlign;
  // The cell side each side of the override lands on.
  const std::array<int, 4> target = baseRotation == 90
                                        ? std::array<int, 4>{csTop, csRight, csBottom, csLeft}
                                        : std::array<int, 4>{csBottom, csLeft, csTop, csRight};
  // Over a base turned by 90, a left margin of 100 in the override becomes the top margin of the
  // cell; sides the override leaves negative keep the base's values.
  for (int side = 0; side < 4; ++side)
    if (over.Margin[side] >= 0) result.Margin[target[side]] = over.Margin[side];
  const bool minus90 = baseRotation == -90;
  // The horizontal alignment of the text decides the vertical one of the turned cell: left (2)
  // gives top over a 90 base and bottom (4) over a -90 base.
  if (over.HAlign != haNoSet)
    result.VAlign = VAlignOfNumber(minus90 ? SwapAlignEnds(over.HAlign) : over.HAlign);
  if (over.VAlign != vaNoSet)
    result.HAlign = HAlignOfNumber(minus90 ? over.VAlign : SwapAlignEnds(over.VAlign));
}

// An override that turns the cell further by turn degrees: what it leaves
// unset comes from the base, turned with it.
void MergeTurningOver(TCellProp& result, const TCellProp& base, const TCellProp& over,
                      std::int32_t turn) {
  result.Rotation = over.Rotation;
  // The base side each side of the result takes.
  const std::array<int, 4> source =
      turn == -90  ? std::array<int, 4>{csTop, csRight, csBottom, csLeft}
      : turn == 90 ? std::array<int, 4>{csBottom, csLeft, csTop, csRight}
                   : std::array<int, 4>{csRight, csBottom, csLeft, csTop};
  // Margins of the override already refer to the final orientation and are taken side for side;
  // only those borrowed from the base are looked up through source.
  for (int side = 0; side < 4; ++side)
    result.Margin[side] = over.Margin[side] >= 0 ? over.Margin[side] : base.Margin[source[side]];
  // Going from -90 to 90 gives 180 and the reverse gives -180. Directions then stay horizontal or
  // vertical and only their ends change places; a quarter turn exchanges the directions.
  const bool halfTurn = turn == 180 || turn == -180;
  if (over.HAlign != haNoSet)
    result.HAlign = over.HAlign;
  else if (halfTurn)
    result.HAlign = HAlignOfNumber(SwapAlignEnds(base.HAlign));
  else
    result.HAlign = HAlignOfNumber(turn == -90 ? base.VAlign : SwapAlignEnds(base.VAlign));
  if (over.VAlign != vaNoSet)
    result.VAlign = over.VAlign;
  else if (halfTurn)
    result.VAlign = VAlignOfNumber(SwapAlignEnds(base.VAlign));
  else
    result.VAlign = VAlignOfNumber(turn == -90 ? SwapAlignEnds(base.HAlign) : base.HAlign);
}

// The turn is worked out from the rotations with unset read as 0. Equal ones merge plainly, so an
// unset override reaches the second branch only over a turned base. An explicit 0 over a base of
// 90 goes to the last branch with a turn of -90.
void MergeRotatedLayout(TCellProp& result, const TCellProp& base, const TCellProp& over) {
  const std::int32_t baseRotation = RotationOrZero(base.Rotation);
  const std::int32_t overRotation = RotationOrZero(over.Rotation);
  if (baseRotation == overRotation)
    MergePlainLayout(result, base, over);
  else if (over.Rotation == RotationNotSet)
    MergeOverTurnedBase(result, base, over, baseRotation);
  else
    MergeTurningOver(result, base, over, overRotation - baseRotation);
}

}  // namespace

// Layers one record over another, field by field. Only RTF takes the rotation-aware path, and
// there SplitType and SplitWidth are not merged: result keeps what it held before.
void MergeCellPropsOfType(TRepType type, TCellProp& result, const TCellProp& baseProps,
                          const TCellProp& overProps) {
  // Copies, so that the result may be either of the others.
  const TCellProp base = baseProps;
  const TCellProp over = overProps;
  result.FontColor = SetOr(over.FontColor, base.FontColor, -1);
  result.BgColor = SetOr(over.BgColor, base.BgColor, -1);
  result.FontName = over.FontName.empty() ? base.FontName : over.FontName;
  result.FontSize = over.FontSize < 1 ? base.FontSize : over.FontSize;
  result.StyleGiven = over.StyleGiven || base.StyleGiven;
  // The style is taken whole from one record, never combined: an italic override over a bold base
  // gives italic alone.
  result.FontStyle = over.StyleGiven ? over.FontStyle : base.FontStyle;
  for (int side = 0; side < 4; ++side) {
    // Width 0 is a real value and overrides, whereas lsNone below doubles as not set, so an
    // override with lsNone leaves the base's line style.
    result.BorderWidth[side] = over.BorderWidth[side] < 0 ? base.BorderWidth[side]
                                                          : over.BorderWidth[side];
    result.BorderColor[side] = SetOr(over.BorderColor[side], base.BorderColor[side], NoColor);
    result.BorderStyle[side] = SetOr(over.BorderStyle[side], base.BorderStyle[side], lsNone);
  }
  if (type == rtRTF) {
    MergeRotatedLayout(result, base, over);
  } else {
    MergePlainLayout(result, base, over);
    result.SplitType = SetOr(over.SplitType, base.SplitType, cstNoSet);
    result.SplitWidth = SetOr(over.SplitWidth, base.SplitWidth, 2147483647);
  }
  result.FormatRef = over.FormatRef ? over.FormatRef : base.FormatRef;
  result.NumberFormat = over.NumberFormat.empty() ? base.NumberFormat : over.NumberFormat;
  result.Wrap = SetOr(over.Wrap, base.Wrap, wNoSet);
}

void MergeCellProps(TRF* run, TCellProp& result, const TCellProp& base, const TCellProp& over) {
  MergeCellPropsOfType(run->FRepType, result, base, over);
  // The text size is looked up last because it depends on the merged font name, size and style;
  // without the service it is cleared, so that no entry of an earlier font remains.
  const TLirnServices& services = LirnServices();
  result.TextSize = services.FindOrAddTextSize
                        ? services.FindOrAddTextSize(run, result.FontName, result.FontSize,
                                                     result.FontStyle, false, false)
                        : nullptr;
}

// Measures the bytes from the start of BorderColor to the end of VAlign. A member added between
// them, or padding, makes this false; members of equal size changing places would not be noticed.
bool CellPropBoxIsPacked(const TCellProp& props) {
  const auto* start = reinterpret_cast<const char*>(props.BorderColor.data());
  const auto* end = reinterpret_cast<const char*>(&props.VAlign) + sizeof props.VAlign;
  return static_cast<size_t>(end - start) == kCellPropBoxBytes;
}

// The lowest byte of the colour is red, so red and blue change places: 0xFF8040 gives "4080FF".
// The top byte is dropped, which makes -1 come out as "FFFFFF".
std::string ColorToHexRGB(std::int32_t color) {
  const auto value = static_cast<std::uint32_t>(color);
  const std::uint32_t rgb = ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
  static const char digits[] = "0123456789ABCDEF";
  std::string text(6, '0');
  for (int i = 5, shift = 0; i >= 0; --i, shift += 4) text[i] = digits[(rgb >> shift) & 0xF];
  return text;
}

// ---- TCompileCode ----------------------------------------------------------------

namespace {

// Compiled entries are objects of the script engine that live until freed;
// freeing one takes it out of the class that holds it.
void FreeEntry(IEntryItem* entry) {
  // The cast finds the object behind the interface so that its own destructor runs; for a null
  // entry it yields null and nothing is freed.
  if (auto* object = dynamic_cast<TObject*>(entry)) delete object;
}

}  // namespace

TCompileCode::~TCompileCode() { FreeEntry(FEntry); }

void TCompileCode::SetEntry(IEntryItem* entry) {
  // Without this test, setting the entry already held would free it and then keep a dangling
  // pointer.
  if (entry == FEntry) return;
  FreeEntry(FEntry);
  FEntry = entry;
}

Variant TCompileCode::Execute() {
  Variant result;
  if (!FEntry) return result;
  Variant argument;  // formulas take one unused parameter slot
  FEntry->Call(result, nullptr, std::span<Variant>(&argument, 1));
  return result;
}

// ---- TGroupBy --------------------------------------------------------------------

void TGroupBy::SetDefaults() {
  // Not everything in the level is reset: HideConds, GroupCols, CellSettingCount and the row
  // counters, among others, keep their values when this is called on a used level.
  for (TLayerSlot& slot : LayerSlots) slot = TLayerSlot{};
  GroupFields.clear();
  HeadShown = TailShown = ShowTotalInHead = ShowHeadInTail = false;
  UseTotal = ShowGroupText = ShowNumCols = false;
  InOutline = ContinueNextPart = false;
  RowsLessRules.fill(TLessCond{});
  MinMeasure = MaxMeasure = rgmRows;
  MinCount = MaxCount = MinRows = 0;
  MaxAction = rgaNewGroup;
  RowsHide = rhtNone;
  BreakKind = btNone;
  BreakOffset = 0;
  BreakProc = nullptr;
  SheetNameFormat = nullptr;
  LegendSet = false;
  LegendFormat = nullptr;
  LegendProps = DefaultCellProp;
  LegendFrom = LegendTo = 0;
  LayerFrom = glBody;
  LayerTo = glTText2;
  HeadProps = DefaultCellProp;
  TailProps = DefaultCellProp;
}

// The column list belongs to the key that made the record, not to the packing.
void InitPackField(TPackField& pack) {
  // Moved out before the assignment, which would otherwise wipe it along with the packing state
  // and the variable binding.
  std::string cols = std::move(pack.ColList);
  pack = TPackField{};
  pack.ColList = std::move(cols);
}

// ---- TGroupBys -------------------------------------------------------------------

TGroupBy& TGroupBys::Add() { return *FLevels.emplace_back(std::make_unique<TGroupBy>()); }

void TGroupBys::DeleteFrom(int index) {
  // An index of 0 or less is raised to 1, which is what keeps level 0 alive.
  index = std::max(index, 1);
  while (Count() > index) FLevels.pop_back();
  // With EachRowLevel at 2, DeleteFrom(2) removes that level and resets the number to -1, while
  // DeleteFrom(3) leaves it.
  if (EachRowLevel >= index) EachRowLevel = -1;
}


// ---- TLirnData, TLirnDatas --------------------------------------------------------

TLirnData::TLirnData() { Fields.Owner = this; }

TLirnData::~TLirnData() {
  // Taken first: freeing the data set notifies this source.
  TDataSet* dataSet = FDataSet;
  FDataSet = nullptr;
  delete dataSet;
  delete Cash;
}

void TLirnData::SetDataSet(TDataSet* dataSet) {
  if (FDataSet == dataSet) return;
  FDataSet = dataSet;
  if (FDataSet) CoLinkObjectTo(this, FDataSet);
}

void TLirnData::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Only the pointer is dropped, as the data set is already being freed elsewhere; the destructor
  // then deletes null instead of freeing it twice.
  if (operation == opRemove && component == FDataSet) FDataSet = nullptr;
}

QEL_RTTI(TLirnData) {}

// Aliases are not checked for duplicates. A second source with the same alias is kept, but the
// lookups return the earlier one.
TLirnData& TLirnDatas::Add(const std::string& alias) {
  TLirnData& data = *FItems.emplace_back(std::make_unique<TLirnData>());
  data.Owner = this;
  data.Alias = alias;
  return data;
}

// Slots added here are null until filled, which is why the alias searches test each item first. A
// negative count empties the list.
void TLirnDatas::SetCount(int count) { FItems.resize(static_cast<size_t>(std::max(count, 0))); }

TLirnData* TLirnDatas::FindByAliasUpper(const std::string& upperAlias) const {
  for (const auto& item : FItems)
    if (item && item->Alias == UpperCase(upperAlias)) return item.get();
  return nullptr;
}

TLirnData* TLirnDatas::FindByAlias(const std::string& alias) const {
  for (const auto& item : FItems)
    if (item && AnsiSameText(item->Alias, alias)) return item.get();
  return nullptr;
}

void TLirnDatas::RemoveByAlias(const std::string& alias) {
  for (auto item = FItems.begin(); item != FItems.end(); ++item) {
    if (*item && AnsiSameText((*item)->Alias, alias)) {
      // Erasing invalidates the iterator, so the search ends here and only the first match goes.
      FItems.erase(item);
      return;
    }
  }
}

// ---- TSpecFields ------------------------------------------------------------------

TSpecField* TSpecFields::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TSpecField& TSpecFields::Add(const std::string& item) {
  TSpecField& field = *FItems.emplace_back(std::make_unique<TSpecField>());
  field.Item = item;
  return field;
}

// ---- THors -----------------------------------------------------------------------

std::unique_ptr<THors> THors::Create(TRF* run) {
  auto hors = std::make_unique<THors>();
  hors->Owner = run;
  return hors;
}

THors::~THors() {
  // The format type is only declared here, so its objects are freed through the service, which is
  // given the run they belong to.
  const auto& free = LirnServices().FreeFormat;
  if (!free) return;
  for (TFormatCommands* format : ElseTitleFormats) free(Owner, format);
  for (TFormatCommands* format : OwnedTitleFormats) free(Owner, format);
}

int THors::IndexOf(const THor* item) const {
  for (int i = 0; i < Count(); ++i)
    if (Items[static_cast<size_t>(i)].get() == item) return i;
  return -1;
}

THor& THors::AddCase() { return *Items.emplace_back(std::make_unique<THor>(this)); }

THor& THors::InsertCase(int index) {
  // An index of -1 inserts at the front and one past the end appends. Cases from that position on
  // move up by one, so indexes kept elsewhere shift, while pointers to cases stay valid.
  index = std::clamp(index, 0, Count());
  return **Items.insert(Items.begin() + index, std::make_unique<THor>(this));
}

THor::THor(THors* owner) : Owner(owner) {
  if (!owner) return;
  // Sized once from the counts the owner has now, with null slots to be filled later; BodyCount
  // and InternalCalcCount must therefore be set before cases are added. Without an owner both
  // lists stay empty.
  BodyCols.assign(static_cast<size_t>(std::max(owner->BodyCount, 0)), nullptr);
  CalcCols.assign(static_cast<size_t>(std::max(owner->InternalCalcCount, 0)), nullptr);
}

std::int32_t ParseColNumRef(const std::string& text) {
  std::int32_t number = 0;
  // "num:12" gives 12. The length test rejects a bare "NUM:" before the conversion, and number is
  // returned only when that conversion succeeded.
  if (text.size() > 4 && UpperStr(text.substr(0, 4)) == "NUM:" &&
      TryStrToInt(text.substr(4), number))
    return number;
  return -1;
}

}  // namespace qel
