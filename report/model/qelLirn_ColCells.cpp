/*
 * Works out how the cells of report columns look, from column keys with fallbacks to the run's
 * defaults. The SetColumn functions fill one record per layer of a column: body, head and total.
 * ApplyGroupCellStyles then spreads the head and total records over the group levels and lays each
 * level's own settings on top, so it has to follow them. FinishColumnCellsForType comes after
 * that, because it adjusts borders and registers styles level by level, or sets the separators of
 * a text report. Apart from the column passed in, the functions work on the run's current part.
 */
#include "report/model/qelLirn_ColCells.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_ColLookup.h"

namespace qel {

namespace {

// Stored where no key gives a colour, so the column setters leave the colour open instead of
// putting in a default.
constexpr std::int32_t ColCellsNoColor = 0x1FFFFFFF;
constexpr std::int32_t ColCellsLayers[3] = {FlagBody, FlagHead, FlagTotal};
// Left, top, right, bottom as the column keys' side bits.
constexpr std::int32_t ColCellsSides[4] = {FlagLeft, FlagTop, FlagRight, FlagBottom};

// rtExcel is not among these, although ColCellsHasCellStyles does include it.
bool ColCellsIsSpreadsheet(const TRF* run) {
  return run->FRepType == rtHExcel || run->FRepType == rtFlatODS;
}

// The PP or GP definition that names the column; nil for other columns.
const TPPCol* ColCellsNumbering(const TRF* run, const TCol& col) {
  // The first matching definition wins. The pointer leads into FPPCols and holds only while that
  // list is unchanged.
  for (const TPPCol& numbering : run->FPPCols)
    if (FieldMatches(0, 0, col.Alias, col.FieldName, numbering.Pattern)) return &numbering;
  return nullptr;
}

std::int32_t ColCellsInteger(const std::string& text, std::int32_t fallback) {
  std::int32_t value = 0;
  return TryStrToInt(Trim(text), value) ? value : fallback;
}

// A length of BORDER or MARG in twips; points without a unit word, 10 for
// an empty value.
std::int16_t ColCellsLength(TRF* run, const std::string& text) {
  // The result is narrowed to 16 bits, so a length must stay within 32767 twips, about 1638
  // points.
  if (Trim(text).empty()) return 10;
  return static_cast<std::int16_t>(StrToMeasure(text, muPoint, muTwip, run->FCurPart->FCharWidth));
}

// Whether a value is a number as a spreadsheet's formula reads one.
bool IsFormulaNumber(const std::string& value) {
  // Accepts an optional minus, digits and at most one point, with blanks around them: "-12.5",
  // "5." and ".5" pass, while "1,5", "+5", "1e3", "-" and an empty text do not.
  const std::string text = Trim(value);
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  return digits > 0 && i == text.size();
}

// A cell's formula is the spreadsheet's code: a data value may stand in it
// only as a number, or the run stops naming it.
std::string CellFormulaOfMarked(TRF* run, const TCol& col, const std::string& marked) {
  // The check needs the marks that tell data values from the formula's own text, so they are
  // stripped only afterwards.
  const std::string refused = RefusedDataValue(marked, IsFormulaNumber);
  if (!refused.empty())
    LirnError(run, recGeneralError,
              {Variant("значение " + refused + " стоит в формуле ячейки поля " + col.FieldName +
                       ", а в формуле из данных может быть только число; отчет не построен")},
              false);
  return WithoutDataMarks(marked);
}

// The callback is a plain function pointer, so a lambda passed here cannot capture anything.
void ColCellsForEachRecord(TCol& col, void (*apply)(TCellProp&)) {
  apply(col.Props);
  for (TCellProp& props : col.HeadProps) apply(props);
  for (TCellProp& props : col.TailProps) apply(props);
}

}  // namespace

// Creates the head or total record from DefaultCellProp on first use. Pass the bare layer bit: a
// value combined with side or type bits matches neither test and yields the body record. Once
// ApplyGroupCellStyles has run, the head and total results are those of level 0. The reference is
// lost when the list behind it is reassigned or grows.
TCellProp& ColLayerProps(TCol& col, std::int32_t layer) {
  if (layer == FlagHead) {
    if (col.HeadProps.empty()) col.HeadProps.push_back(DefaultCellProp);
    return col.HeadProps[0];
  }
  if (layer == FlagTotal) {
    if (col.TailProps.empty()) col.TailProps.push_back(DefaultCellProp);
    return col.TailProps[0];
  }
  return col.Props;
}

// Reduces the field type to its basic kind first, so that keys limited to a type class are matched
// by kind. Strings and variants both end up as FlagString.
std::int32_t ColTypeClassBit(TFieldType type) {
  switch (BasicFieldTypes[static_cast<size_t>(type)]) {
    case ftFloat: return FlagFloat;
    case ftInteger: return FlagInteger;
    case ftBoolean: return FlagBoolean;
    case ftDateTime: return FlagDateTime;
    default: return FlagString;
  }
}

void SetColumnCellColors(TRF* run, TCol& col) {
  for (const std::int32_t layer : ColCellsLayers) {
    TCellProp& props = ColLayerProps(col, layer);
    std::string value;
    // A result of 0 or more from GetColKeyArg means that a key was found and value holds its
    // argument; the other setters test it in the same way.
    props.FontColor = GetColKeyArg(run, col.Alias, col.FieldName, keyColor, 0, value, layer) >= 0
                          ? ColorByName(value)
                          : ColCellsNoColor;
    props.BgColor = GetColKeyArg(run, col.Alias, col.FieldName, keyBgColor, 0, value, layer) >= 0
                        ? ColorByName(value)
                        : ColCellsNoColor;
  }
}

void SetColumnCellFonts(TRF* run, TCol& col) {
  const TLirnServices& services = LirnServices();
  for (const std::int32_t layer : ColCellsLayers) {
    TCellProp& props = ColLayerProps(col, layer);
    std::string value;
    props.FontName = run->FDefFontName;
    if (GetColKeyArg(run, col.Alias, col.FieldName, keyFont, 0, value, layer) >= 0)
      props.FontName = value;
    // Sizes are kept in half-points: a key value of "10.5" becomes 21. The run's default is copied
    // without doubling, so it must already be in that unit.
    props.FontSize = run->FDefFontSize;
    if (GetColKeyArg(run, col.Alias, col.FieldName, keySize, 0, value, layer) >= 0)
      props.FontSize = static_cast<std::int32_t>(std::lround(StrToFloatDot(value) * 2));
    if (GetColKeyArg(run, col.Alias, col.FieldName, keyStyle, 0, value, layer) >= 0)
      SetCellFontStyle(props, value);
    else
      SetCellFontStyleBits(props, run->FDefFontStyle);
    if (GetColKeyArg(run, col.Alias, col.FieldName, keyRotate, 0, value, layer) >= 0)
      props.Rotation = static_cast<std::int16_t>(ColCellsInteger(value, 0));
    // Comes last because the look-up goes by the font name, size and style settled above. Without
    // the service the pointer is null.
    props.TextSize = services.FindOrAddTextSize
                         ? services.FindOrAddTextSize(run, props.FontName, props.FontSize,
                                                      props.FontStyle, false, false)
                         : nullptr;
  }
}

void SetColumnCellBorders(TRF* run, TCol& col) {
  for (const std::int32_t layer : ColCellsLayers) {
    TCellProp& props = ColLayerProps(col, layer);
    for (int side = 0; side < 4; ++side) {
      // The layer bit and the side bit together let a key apply to one side of one layer, so
      // width, colour and style are looked up four times for each record. Without keys a side has
      // width 10 and style lsNone.
      const std::int32_t bits = layer | ColCellsSides[side];
      std::string value;
      props.BorderWidth[static_cast<size_t>(side)] =
          GetColKeyArg(run, col.Alias, col.FieldName, keyBorder, 0, value, bits) >= 0
              ? ColCellsLength(run, value)
              : 10;
      props.BorderColor[static_cast<size_t>(side)] =
          GetColKeyArg(run, col.Alias, col.FieldName, keyBorderColor, 0, value, bits) >= 0
              ? ColorByName(value)
              : ColCellsNoColor;
      props.BorderStyle[static_cast<size_t>(side)] =
          GetColKeyArg(run, col.Alias, col.FieldName, keyBorderStyle, 0, value, bits) >= 0
              ? LineStyleByName(value)
              : lsNone;
    }
  }
}

void SetColumnCellMargins(TRF* run, TCol& col) {
  for (const std::int32_t layer : ColCellsLayers) {
    TCellProp& props = ColLayerProps(col, layer);
    for (int side = 0; side < 4; ++side) {
      std::string value;
      // Without a key all four margins are 10, unlike the part's defaults, which have margins only
      // at the left and right.
      props.Margin[static_cast<size_t>(side)] =
          GetColKeyArg(run, col.Alias, col.FieldName, keyMarg, 0, value,
                       layer | ColCellsSides[side]) >= 0
              ? ColCellsLength(run, value)
              : 10;
    }
  }
}

// Horizontal and vertical alignment are looked up separately, so a column may have a key for one
// and a fallback for the other. Without a key, heads are centred, a numbering column's body takes
// the alignment of its definition, and the rest goes right for numbers and left for other values.
void SetColumnAlignment(TRF* run, TCol& col, std::int32_t layer) {
  TCellProp& props = ColLayerProps(col, layer);
  const TPPCol* numbering = layer == FlagBody ? ColCellsNumbering(run, col) : nullptr;
  if (HasColKey(run, col.Alias, col.FieldName, keyAlign, 0, layer,
                FlagLeft | FlagCenter | FlagRight)) {
    // HasColKey leaves the matched bits in FLastMaskIndex. Read them before the next look-up,
    // since the vertical one below uses the same field.
    const std::int32_t mask = run->FLastMaskIndex;
    props.HAlign = (mask & FlagLeft) ? haLeft : (mask & FlagCenter) ? haCenter : haRight;
  } else if (layer == FlagHead) {
    props.HAlign = haCenter;
  } else if (numbering) {
    props.HAlign = numbering->HAlign;
  } else {
    props.HAlign = col.Numeric ? haRight : haLeft;
  }
  if (HasColKey(run, col.Alias, col.FieldName, keyAlign, 0, layer,
                FlagTop | FlagMiddle | FlagBottom)) {
    const std::int32_t mask = run->FLastMaskIndex;
    props.VAlign = (mask & FlagTop) ? vaTop : (mask & FlagMiddle) ? vaMiddle : vaBottom;
  } else {
    props.VAlign = numbering ? numbering->VAlign : vaTop;
  }
}

void SetColumnCellTextRules(TRF* run, TCol& col, std::int32_t layer) {
  TCellProp& props = ColLayerProps(col, layer);
  const std::int32_t typeBit = ColTypeClassBit(col.FieldType);
  col.CellRules = true;
  std::string value, second;
  // HTML and RTF keep the Wrap value already in the record. For the other types heads wrap, totals
  // do not, and body cells wrap unless the column is numeric.
  if (run->FRepType != rtHTML && run->FRepType != rtRTF) {
    props.Wrap = layer == FlagHead    ? wWrap
                 : layer == FlagTotal ? wNoWrap
                 : col.Numeric        ? wNoWrap
                                      : wWrap;
    if (GetColPrepKeyArg(run, col.Alias, col.FieldName, keyCellWrap, 0, value, layer | typeBit))
      props.Wrap = SameText(Trim(value), "WRAP") ? wWrap : wNoWrap;
  }
  if (!ColCellsIsSpreadsheet(run)) {
    props.FormatRef = nullptr;
    props.NumberFormat.clear();
    return;
  }
  if (GetColKeyArgs(run, col.Alias, col.FieldName, keyCellSplit, 0, value, second,
                    layer | typeBit)) {
    // The key's second argument names the kind of split and its first gives the width. A width
    // that is not an integer becomes the largest 32-bit value, which in practice sets no limit.
    props.SplitType = WrapKindByName(second);
    props.SplitWidth = ColCellsInteger(value, 2147483647);
  }
  props.ExcelFormula.clear();
  props.FormatRef = nullptr;
  // suMarked keeps the data values in the text recognisable, which CellFormulaOfMarked relies on
  // to refuse those that are not numbers.
  if (GetColKeyArg(run, col.Alias, col.FieldName, keyCellFormula, 0, value, layer, suMarked) >= 0) {
    value = CellFormulaOfMarked(run, col, value);
    TFormatCommands* compiled = CompileFormatString(run, value, true);
    const TLirnServices& services = LirnServices();
    const std::int32_t steps =
        services.FormatCommandCount && compiled ? services.FormatCommandCount(compiled) : 0;
    // Fewer than two steps means there is nothing to work out for each cell, so the text itself is
    // kept as the formula and the compiled form is released. The same happens when the counting
    // service is not set, as steps is then 0.
    if (steps < 2) {
      ReleaseFormatString(run, compiled);
      props.ExcelFormula = value;
    } else {
      // The part's list takes ownership of the compiled format, while FormatRef only points to it
      // and must not outlive that entry. The deleter captures nothing and passes a null run, so
      // freeing does not depend on this run pointer.
      run->FCurPart->FColFormats.emplace_back(compiled, [](TFormatCommands* format) {
        if (const auto& free = LirnServices().FreeFormat) free(nullptr, format);
      });
      props.FormatRef = compiled;
      run->FCurPart->FFormulaOn = true;
    }
  }
  // Cleared first, so that without the service no number format from an earlier pass remains.
  props.NumberFormat.clear();
  if (const auto& setFormat = LirnServices().SetCellNumberFormat)
    setFormat(run, props, col, layer, typeBit);
}

// ---- Once per part --------------------------------------------------------------------

namespace {

// ccpNone must stay last: it also serves as the size of the applied array in
// ColCellsApplyLevelSide.
enum TColCellsProperty {
  ccpColor, ccpBgColor, ccpFont, ccpSize, ccpStyle, ccpRotate, ccpBorder, ccpBorderColor,
  ccpBorderStyle, ccpMarg, ccpNone,
};

// Head and tail parameters map to the same property, because the side is already known from the
// list in which the setting is stored.
TColCellsProperty ColCellsPropertyOf(std::int32_t param) {
  switch (param) {
    case parHeadColor: case parTailColor: return ccpColor;
    case parHeadBgColor: case parTailBgColor: return ccpBgColor;
    case parHeadFont: case parTailFont: return ccpFont;
    case parHeadSize: case parTailSize: return ccpSize;
    case parHeadStyle: case parTailStyle: return ccpStyle;
    case parHeadRotate: case parTailRotate: return ccpRotate;
    case parHeadBorder: case parTailBorder: return ccpBorder;
    case parHeadBorderColor: case parTailBorderColor: return ccpBorderColor;
    case parHeadBorderStyle: case parTailBorderStyle: return ccpBorderStyle;
    case parHeadMarg: case parTailMarg: return ccpMarg;
    default: return ccpNone;
  }
}

void ColCellsApplySetting(TRF* run, TCellProp& props, TColCellsProperty property,
                          const TCellSetting& setting, const std::string& value) {
  const std::int32_t charWidth = run->FCurPart->FCharWidth;
  switch (property) {
    case ccpColor: SetCellColor(props, value); break;
    case ccpBgColor: SetCellBgColor(props, value); break;
    case ccpFont: SetCellFontName(props, value); break;
    case ccpSize: SetCellFontSize(props, value); break;
    case ccpStyle: SetCellFontStyle(props, value); break;
    case ccpRotate: props.Rotation = static_cast<std::int16_t>(ColCellsInteger(value, 0)); break;
    case ccpBorder: SetCellBorderWidths(props, value, setting.Sides, charWidth); break;
    case ccpBorderColor: SetCellBorderColors(props, value, setting.Sides); break;
    case ccpBorderStyle: SetCellBorderStyles(props, value, setting.Sides); break;
    case ccpMarg: SetCellMargins(props, value, setting.Sides, charWidth); break;
    case ccpNone: break;
  }
}

// The settings of one side of a level, the latest naming the column first,
// one per property.
void ColCellsApplyLevelSide(TRF* run, const TGroupBy& level, int side, TCol& col,
                            TCellProp& props) {
  bool applied[ccpNone] = {};
  const TLirnPars& pars = *run->FPars;
  // Runs from the newest setting to the oldest. With size 10 for all columns followed by size 12
  // for column A, A takes 12 and is then closed for size, while B passes over the newer setting
  // and takes 10.
  for (int i = level.CellSettingCount[static_cast<size_t>(side)] - 1; i >= 0; --i) {
    const TCellSetting& setting =
        level.CellSettings[static_cast<size_t>(side)][static_cast<size_t>(i)];
    // The text at ArgPos is the list of fields and the one after it is the value. A column that is
    // absent from the list, or that the list excludes, leaves the property open for an older
    // setting.
    const TColCellsProperty property = ColCellsPropertyOf(setting.Param);
    if (property == ccpNone || applied[property]) continue;
    bool included = true;
    if (FieldInList(0, 0, col.Alias, col.FieldName, pars.GetText(setting.ArgPos), included) < 0 ||
        !included)
      continue;
    applied[property] = true;
    ColCellsApplySetting(run, props, property, setting, pars.GetText(setting.ArgPos + 1));
  }
}

bool ColCellsHasCellStyles(TRepType type) {
  return type == rtExcel || type == rtHTML || type == rtRTF || type == rtHExcel ||
         type == rtFlatODS;
}

// Text in one of these slots stands between the body and the tail, so the two borders do not touch
// and the tail keeps its full top line.
bool ColCellsTailHasTextBefore(const TGroupBy& level) {
  for (int part = 0; part < 3; ++part) {
    const TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(LayerSlotIndex(1, 0, part))];
    if (slot.Format || !slot.FrameName.empty()) return true;
  }
  return false;
}

void ColCellsTextSeparators(TRF* run) {
  TCols& cols = run->FCurPart->FCols;
  TCol* lastShown = nullptr;
  bool lastRightGiven = false;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    std::string value;
    col.SepLeft = GetColKeyArg(run, col.Alias, col.FieldName, keySEPLEFT, 0, value) >= 0 ? value : "";
    const bool rightGiven = GetColKeyArg(run, col.Alias, col.FieldName, keySEPRIGHT, 0, value) >= 0;
    col.SepRight = rightGiven ? value : run->FSepStr;
    col.SepBottom =
        GetColKeyArg(run, col.Alias, col.FieldName, keySepBottom, 0, value) >= 0 ? value : "";
    if (col.Visible) {
      lastShown = &col;
      lastRightGiven = rightGiven;
    }
  }
  // The last visible column drops the default separator, so that a row does not end with one:
  // three shown columns with "|" as FSepStr get "|", "|" and nothing. A separator given by the
  // column's own key stays, and so does one on a column that is not a simple field.
  if (lastShown && !lastRightGiven && lastShown->HorType == htSimpleField)
    lastShown->SepRight.clear();
  // Lengths are taken in a second pass because the last shown column is known, and its separator
  // possibly cleared, only after the first.
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.SepLeftLen = static_cast<std::int32_t>(col.SepLeft.size());
    col.SepRightLen = static_cast<std::int32_t>(col.SepRight.size());
  }
}

// Between two shown neighbours the left cell draws the border once.
void ColCellsJoinBorders(TCellProp& left, TCellProp& right) {
  // The wider line survives: a right border of 10 beside a left border of 20 becomes 20 on the
  // left cell and 0 on the right one.
  left.BorderWidth[2] = std::max(left.BorderWidth[2], right.BorderWidth[0]);
  right.BorderWidth[0] = 0;
}

void ColCellsCollapseHtmlBorders(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  TCol* previous = nullptr;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    // Hidden columns are passed over without becoming previous, so the two visible columns around
    // them are joined as neighbours.
    if (!col.Visible) continue;
    if (previous) {
      ColCellsJoinBorders(previous->Props, col.Props);
      const size_t levels = std::min(previous->HeadProps.size(), col.HeadProps.size());
      for (size_t l = 0; l < levels; ++l) ColCellsJoinBorders(previous->HeadProps[l], col.HeadProps[l]);
      const size_t tails = std::min(previous->TailProps.size(), col.TailProps.size());
      for (size_t l = 0; l < tails; ++l) ColCellsJoinBorders(previous->TailProps[l], col.TailProps[l]);
    }
    previous = &col;
  }
  // A tail right under the body need not draw the body's bottom line again.
  for (int level = part.FGroupBys.Count() - 1; level >= 0; --level) {
    const TGroupBy& groupBy = *part.FGroupBys.GetItem(level);
    if (!ColCellsTailHasTextBefore(groupBy))
      for (int i = 0; i < cols.Count(); ++i) {
        TCol& col = *cols.GetItem(i);
        if (static_cast<size_t>(level) >= col.TailProps.size()) continue;
        std::int16_t& top = col.TailProps[static_cast<size_t>(level)].BorderWidth[1];
        // Only the part of the tail's top line that exceeds the body's bottom line remains: 30
        // over 10 leaves 20, and 10 over 20 leaves 0 rather than a negative width.
        top = static_cast<std::int16_t>(std::max(0, top - col.Props.BorderWidth[3]));
      }
    if (groupBy.NewHeadBy) break;
  }
  // Between two body rows only the bottom line of the upper one is left to be drawn.
  for (int i = 0; i < cols.Count(); ++i) cols.GetItem(i)->Props.BorderWidth[1] = 0;
}

}  // namespace

// Meant to run once for a part: a second run would take level 0 with its own settings already
// applied and spread them to all the levels.
void ApplyGroupCellStyles(TRF* run) {
  TReportPart& part = *run->FCurPart;
  const int levels = part.FGroupBys.Count();
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    // These are copies, not references, because assign below replaces the very elements they come
    // from. With no group levels both lists end up empty.
    const TCellProp head = ColLayerProps(col, FlagHead);
    const TCellProp tail = ColLayerProps(col, FlagTotal);
    col.HeadProps.assign(static_cast<size_t>(levels), head);
    col.TailProps.assign(static_cast<size_t>(levels), tail);
  }
  // Side 0 of a level's settings goes to the head record and side 1 to the tail record of the same
  // level.
  if (ColCellsHasCellStyles(run->FRepType) && run->FPars)
    for (int level = 0; level < levels; ++level) {
      const TGroupBy& groupBy = *part.FGroupBys.GetItem(level);
      for (int i = 0; i < part.FCols.Count(); ++i) {
        TCol& col = *part.FCols.GetItem(i);
        ColCellsApplyLevelSide(run, groupBy, 0, col, col.HeadProps[static_cast<size_t>(level)]);
        ColCellsApplyLevelSide(run, groupBy, 1, col, col.TailProps[static_cast<size_t>(level)]);
      }
    }
  run->AddDefaultFont();
}

void FinishColumnCellsForType(TRF* run) {
  if (run->FRepType == rtText) {
    ColCellsTextSeparators(run);
    return;
  }
  // Types other than text, HTML, RTF and the two spreadsheet kinds, rtExcel among them, need no
  // finishing here.
  if (run->FRepType != rtHTML && run->FRepType != rtRTF && !ColCellsIsSpreadsheet(run)) return;
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    // The reference to the head stays valid through the next call, which can add a record only to
    // the other list. Only level 0 is measured, together with the body.
    const TCellProp& head = ColLayerProps(col, FlagHead);
    const TCellProp& tail = ColLayerProps(col, FlagTotal);
    col.MaxLeftBorder = std::max({col.Props.BorderWidth[0], head.BorderWidth[0], tail.BorderWidth[0]});
    col.MaxRightBorder = std::max({col.Props.BorderWidth[2], head.BorderWidth[2], tail.BorderWidth[2]});
  }
  // Must follow the loop above, which needs the full border widths before joining sets some of
  // them to 0, and must precede the registration of styles, which has to see the final widths.
  if (run->FRepType == rtHTML) ColCellsCollapseHtmlBorders(run);
  const auto& addStyle = LirnServices().AddCalcStyle;
  if (!addStyle) return;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    for (const TCellProp& props : col.HeadProps) addStyle(run, props, "r");
    for (const TCellProp& props : col.TailProps) addStyle(run, props, "r");
  }
}

// Unlike the column setters, this writes real colours, black on white, and takes no keys into
// account. Borders are 0 and margins are 10 at the left and right only.
void SetPartDefaultCellProps(TRF* run) {
  TCellProp& props = run->FCurPart->FCellProps;
  props.FontColor = 0;
  props.BgColor = 0xFFFFFF;
  props.FontName = run->FDefFontName;
  props.FontSize = run->FDefFontSize;
  SetCellFontStyleBits(props, run->FDefFontStyle);
  props.BorderWidth = {0, 0, 0, 0};
  props.Margin = {10, 0, 10, 0};
  props.HAlign = haLeft;
  props.VAlign = vaMiddle;
  props.TextSize = nullptr;
  // Replaces only an unset split type, so a value chosen earlier for the part is kept.
  if (props.SplitType == cstNoSet) props.SplitType = cstNone;
  // The one cell of a text row (a group's caption, a text before or after
  // a head or a tail) has no column to take its look from: in a styled
  // document it is a cell of the part like any other, drawn in the part's
  // defaults. Left unset, its colours would be written as white on white
  // and its font without a size. A text report has no look to give it.
  if (run->FRepType != rtText) run->FCurPart->FTextCellProps = props;
}

// Run this once, after all margins and rotations are settled: no record remembers that it was
// turned, so a second run would turn it again, and a margin set later would stay unturned.
void TurnRotatedMargins(TRF* run) {
  if (run->FRepType != rtRTF) return;
  // Only quarter turns count; a rotation of 0 or any other angle leaves the margins alone.
  const auto turn = [](TCellProp& props) {
    if (props.Rotation == 90 || props.Rotation == -90) RotateCellMargins(props);
  };
  TReportPart& part = *run->FCurPart;
  for (int i = 0; i < part.FCols.Count(); ++i) ColCellsForEachRecord(*part.FCols.GetItem(i), turn);
  for (int level = 0; level < part.FGroupBys.Count(); ++level) {
    // Groups and union columns hold cell records of their own, outside the columns' lists, so they
    // have to be visited separately.
    TGroupBy& groupBy = *part.FGroupBys.GetItem(level);
    turn(groupBy.HeadProps);
    turn(groupBy.TailProps);
  }
  for (int i = 0; i < part.FUnionCols.Count(); ++i) turn(part.FUnionCols.GetItem(i)->Props);
}

}  // namespace qel
