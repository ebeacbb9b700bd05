/*
 * Builds the columns of a report part from the fields of a source or from the calculated
 * definitions, and settles their properties from the run's keys. CreateColumns adds each column,
 * PartColsIdentity gives it alias, name, type and formula, and PartColsMake then looks up the keys
 * by that alias and name, so identity has to come first. Several steps also raise flags on the
 * current part when a column uses a feature. Captions and key field flags are separate passes over
 * the finished columns, since they read the cross type, the case and the packing.
 */
#include "report/model/qelLirn_PartCols.h"

#include <cmath>

#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_Types.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_ColCells.h"
#include "report/model/qelLirn_ColLookup.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Packs.h"

namespace qel {

namespace {

// A word's position is cast straight to TTtlType, so the list has to keep the order of that
// enumeration. The two lists below are bound to their enumerations in the same way.
const char* const PartColsTotalWords[] = {
    "None", "Sum", "SumExist", "SumVisible", "Average", "AverageExist", "AverageNotNull",
    "AverageNotZero", "Count", "CountExist", "CountNotNull", "CountNotZero", "CalcNotShow"};
const char* const PartColsHideConds[] = {"None", "AllNotExist", "AllNull", "AllZero"};
const char* const PartColsHideActions[] = {"None", "Hide", "DelIfCantHide", "Del", "Show"};

// An unknown word gives 0, the same as "None", so a misspelt word switches the setting off without
// an error.
template <size_t N>
std::int32_t PartColsWordIndex(const char* const (&words)[N], const std::string& word) {
  const std::string trimmed = Trim(word);
  for (size_t i = 0; i < N; ++i)
    if (SameText(trimmed, words[i])) return static_cast<std::int32_t>(i);
  return 0;
}

// The compiled text goes with the part's columns.
TFormatCommands* PartColsCompile(TRF* run, const std::string& text) {
  // FColFormats owns the compiled format, while the columns keep plain pointers to it. Those
  // pointers are good only until ClearPartColumns empties the list. A null result is not stored.
  TFormatCommands* compiled = CompileFormatString(run, text, true);
  if (compiled)
    run->FCurPart->FColFormats.emplace_back(compiled, [](TFormatCommands* format) {
      if (const auto& free = LirnServices().FreeFormat) free(nullptr, format);
    });
  return compiled;
}

// A width of WIDTH, MINWIDTH, MAXWIDTH or ADDWIDTH in the run's width unit;
// a trailing "%" is left out.
std::int32_t PartColsWidth(TRF* run, std::string text) {
  text = Trim(text);
  if (!text.empty() && text.back() == '%') text.pop_back();
  return static_cast<std::int32_t>(
      StrToMeasure(text, run->FWidthDefaultUnit, run->FWidthUnit, run->FCurPart->FCharWidth));
}

// `none` is what the caller gets when the key does not name the column: -1 stands for "not set"
// with the widths, 0 for nothing to add with ADDWIDTH.
std::int32_t PartColsKeyWidth(TRF* run, const TCol& col, TKeys key, std::int32_t none) {
  std::string value;
  return GetColKeyArg(run, col.Alias, col.FieldName, key, 0, value) >= 0 ? PartColsWidth(run, value)
                                                                       : none;
}

bool PartColsIsNumbering(const TRF* run, const TCol& col) {
  for (const TPPCol& numbering : run->FPPCols)
    if (FieldMatches(0, 0, col.Alias, col.FieldName, numbering.Pattern)) return true;
  return false;
}

// One bit for each basic type, handed to the lookup of the NULL key in PartColsTexts; the types
// not listed share bit 1.
std::int32_t PartColsNullTypeBit(TFieldType type) {
  switch (BasicFieldTypes[static_cast<size_t>(type)]) {
    case ftFloat: return 2;
    case ftInteger: return 4;
    case ftBoolean: return 8;
    case ftDateTime: return 16;
    default: return 1;
  }
}

void PartColsTotals(TRF* run, TCol& col) {
  TReportPart& part = *run->FCurPart;
  col.TotalKind = ttNone;
  col.TotalLevel = -1;
  // The fields are reset before this return, so a part that keeps no totals has columns with kind
  // ttNone and level -1.
  if (!part.FKeepTotals) return;
  std::string value;
  // A TOTAL key replaces the default even when its word is unknown and gives ttNone. Only without
  // one does a numeric column get a sum, unless NOTOTAL names it or it is a numbering column.
  if (GetColPrepKeyArg(run, col.Alias, col.FieldName, keyTotal, 0, value))
    col.TotalKind = static_cast<TTtlType>(PartColsWordIndex(PartColsTotalWords, value));
  else if (col.Numeric && !HasColKey(run, col.Alias, col.FieldName, keyNOTOTAL, 0) &&
           !PartColsIsNumbering(run, col))
    col.TotalKind = ttSum;
  // The kinds from ttSum up to, but not including, ttCount need numbers. A text column asked for
  // Average ends with no total, while CountNotNull stays.
  if (col.TotalKind >= ttSum && col.TotalKind < ttCount && !col.Numeric) col.TotalKind = ttNone;
  if (GetColPrepKeyArg(run, col.Alias, col.FieldName, keyTotalLevel, 0, value) &&
      !TryStrToInt(Trim(value), col.TotalLevel))
    col.TotalLevel = -1;
}

void PartColsTexts(TRF* run, TCol& col) {
  const std::string& alias = col.Alias;
  const std::string& name = col.FieldName;
  // The defaults are written first and the lookup results are not checked, so this relies on a
  // lookup without a match leaving its argument alone. The same holds for the True and False texts
  // below.
  col.NullText = "Null";
  GetColKeyArg(run, alias, name, keyNULL, 0, col.NullText, PartColsNullTypeBit(col.FieldType));
  std::string value, text;
  // Value and text of a REPLACE key share one index in the two lists, so they must be added
  // together.
  for (int n = 0; GetColKeyArgs(run, alias, name, keyReplace, n, value, text); ++n) {
    col.ListValues.push_back(value);
    col.ListTexts.push_back(text);
  }
  col.DisplayFormat.clear();
  if (col.FieldType == ftFloat) GetColKeyArg(run, alias, name, keyFLOAT, 0, col.DisplayFormat);
  if (col.FieldType == ftDateTime) GetColKeyArg(run, alias, name, keyDATE, 0, col.DisplayFormat);
  col.TrueText = "True";
  GetColKeyArg(run, alias, name, keyTRUE, 0, col.TrueText);
  col.FalseText = "False";
  GetColKeyArg(run, alias, name, keyFALSE, 0, col.FalseText);
}

void PartColsWidths(TRF* run, TCol& col) {
  TReportPart& part = *run->FCurPart;
  col.Width = PartColsKeyWidth(run, col, keyWIDTH, -1);
  col.AutoWidth = false;
  col.FitMask = false;
  col.AutoWidthPercent = 100;
  col.MeasureHead = col.MeasureTotals = true;
  std::string percent;
  if (GetColKeyArg(run, col.Alias, col.FieldName, keyAUTOWIDTH, 0, percent) >= 0) {
    // The mask is read right after the lookup that belongs to it, before another key is looked up.
    // Bit 1 measures the head, bit 2 the totals and bit 4 sets FitMask: a mask of 5 measures the
    // head but not the totals and fits the mask.
    const std::int32_t mask = run->FLastMaskIndex;
    // A WIDTH key wins over AUTOWIDTH: the width is -1 only when none was given. The percent and
    // the mask settings are taken in either case.
    col.AutoWidth = col.Width < 0;
    if (col.AutoWidth) part.FAutoWidths = true;
    col.FitMask = (mask & 4) != 0;
    if (col.FitMask) part.FMaskSpanStyle = true;
    if (!Trim(percent).empty()) col.AutoWidthPercent = StrToFloatDot(Trim(percent));
    col.MeasureHead = (mask & 1) != 0;
    col.MeasureTotals = (mask & 2) != 0;
  }
  col.MinWidth = PartColsKeyWidth(run, col, keyMINWIDTH, -1);
  col.MaxWidth = PartColsKeyWidth(run, col, keyMAXWIDTH, -1);
}

void PartColsVisibility(TRF* run, TCol& col) {
  TReportPart& part = *run->FCurPart;
  const std::string& alias = col.Alias;
  const std::string& name = col.FieldName;
  std::string condition, action;
  col.HideIfCond = hicNone;
  col.HideIfAction = rhtNone;
  col.HideIfLevel = -1;
  if (GetColPrepKeyArgs(run, alias, name, keyColsIf, 0, condition, action)) {
    col.HideIfCond = static_cast<THideIfColCond>(PartColsWordIndex(PartColsHideConds, condition));
    col.HideIfAction = static_cast<TRowHideType>(
        ResolveDelIfCantHide(run, PartColsWordIndex(PartColsHideActions, action)));
    // The level belongs to the key just found, through the index its lookup left in the run, so no
    // other prepared key may be looked up in between.
    col.HideIfLevel = run->FPrepArgsKeys[static_cast<size_t>(run->FLastPrepArgsIndex)].Value;
    if (col.HideIfCond != hicNone && (col.HideIfAction != rhtNone || col.HideIfLevel >= 0)) {
      part.FColsIfUsed = true;
      // A column with a hide condition but no total gets ttCalcNotShow. PartColsTotals starts by
      // setting ttNone, so it has to run before this method or the kind would be lost.
      if (col.TotalKind == ttNone) col.TotalKind = ttCalcNotShow;
    }
  }
  col.Visible = !HasColKey(run, alias, name, keyHide, 0);
  col.Hidden = false;
  if (col.Visible) col.Visible = !HasColKey(run, alias, name, keyNOVISIBLE, 0);
  std::string word;
  if (GetColKeyArg(run, alias, name, keyCols, 0, word) >= 0) {
    const auto hide = static_cast<TRowHideType>(ResolveDelIfCantHide(run, RowHideByName(Trim(word))));
    // A COLS word other than None overrides HIDE and NOVISIBLE. Hide leaves Visible true and sets
    // Hidden, Show leaves Visible true with Hidden false, and the remaining actions make the
    // column not visible. A column with both HIDE and COLS Show is therefore visible.
    if (hide != rhtNone) {
      col.Visible = hide == rhtHide || hide == rhtShow;
      col.Hidden = hide == rhtHide;
    }
  }
  std::string level;
  col.OutlineLevel = -1;
  if (GetColKeyArg(run, alias, name, keyColsLevel, 0, level) >= 0 &&
      !TryStrToInt(Trim(level), col.OutlineLevel))
    col.OutlineLevel = -1;
  col.KeysOutlineLevel = col.OutlineLevel;
}

// The formats are format strings of the cells: a data value goes into them
// as their literal text.
void PartColsFormats(TRF* run, TCol& col) {
  std::string text;
  // The body and the total format are looked up separately by their layer flag, so a column may
  // have either, both or neither. The head has no format here; its text comes from the caption.
  if (GetColKeyArg(run, col.Alias, col.FieldName, keyFormat, 0, text, FlagBody, suFormat) >= 0)
    col.Format = PartColsCompile(run, text);
  if (GetColKeyArg(run, col.Alias, col.FieldName, keyFormat, 0, text, FlagTotal, suFormat) >= 0) {
    col.TotalFormat = text;
    col.TotalFormatCode = PartColsCompile(run, text);
    run->FCurPart->FTotalFormat = true;
  }
}

// A list can also exclude a column, so being found is not enough: `included` has to be true as
// well.
bool PartColsNames(const TCol& col, const std::string& list) {
  bool included = true;
  return FieldInList(0, 0, col.Alias, col.FieldName, list, included) >= 0 && included;
}

// The word CURCOL, in any case, as an item of a column list.
bool PartColsHasCurCol(const std::string& list) {
  const std::string upper = UpperCase(list);
  // Each hit has to stand alone between separators or the ends of the list, blanks aside: "A.X;
  // curcol" matches, "MYCURCOL" does not. The search moves on by one character after a rejected
  // hit.
  for (size_t at = upper.find("CURCOL"); at != std::string::npos; at = upper.find("CURCOL", at + 1)) {
    size_t before = at;
    while (before > 0 && upper[before - 1] == ' ') --before;
    size_t after = at + 6;
    while (after < upper.size() && upper[after] == ' ') ++after;
    const bool starts = before == 0 || upper[before - 1] == ',' || upper[before - 1] == ';';
    const bool ends = after == upper.size() || upper[after] == ',' || upper[after] == ';';
    if (starts && ends) return true;
  }
  return false;
}

// A target names the column, or reaches it through the word CURCOL while
// the mark's FOR list names the column: then it formats the column only
// while that column is the current one.
void PartColsBindTarget(TCol& col, TMark& mark, MarkTarget& target, bool forNamesCol) {
  const bool named = PartColsNames(col, target.ColList);
  const bool viaCurCol = !named && forNamesCol && PartColsHasCurCol(target.ColList);
  if (!named && !viaCurCol) return;
  target.MarkLevel = mark.Level;
  if (viaCurCol) target.CurColOnly = true;
  // A negative level means the body. The lists keep pointers to targets inside the part's marks,
  // so the marks have to stay in place as long as the columns use them.
  if (mark.Level < 0)
    col.BodyTargets.push_back(&target);
  else
    col.LevelTargets.push_back({&target, false});
}

// The data of a column from its field or its calculated definition.
void PartColsIdentity(TRF* run, TCol& col, int sourceIndex, TLirnData* source, int index) {
  TReportPart& part = *run->FCurPart;
  col.AliasIndex = sourceIndex;
  // Source 0 becomes "A", source 2 "C"; a negative index stands for the calculated columns, which
  // share the alias "@".
  col.Alias = sourceIndex >= 0 ? std::string(1, static_cast<char>('A' + sourceIndex)) : "@";
  if (sourceIndex >= 0) {
    TLirnField* field = source->Fields.GetItem(index);
    col.FieldIndex = index;
    col.Source = tsData;
    col.SourceField = field;
    col.FieldName = field->Name;
    col.FieldType = BasicFieldTypes[static_cast<size_t>(field->DataType)];
    col.DefWidth = static_cast<std::int32_t>(
        ConvertMeasure(muChar, run->FWidthUnit, run->FCurPart->FCharWidth, field->Size));
    return;
  }
  const TCalcFieldKind& definition = run->FCalcFieldKinds[static_cast<size_t>(index)];
  col.FieldIndex = -2;
  col.Source = definition.Moment;
  col.CalcNumber = index;
  col.FieldName = definition.Name;
  col.FieldType = BasicFieldTypes[static_cast<size_t>(definition.FieldType)];
  // A calculated field has no stored size, so the length of its name in characters serves as the
  // default width.
  col.DefWidth = static_cast<std::int32_t>(ConvertMeasure(
      muChar, run->FWidthUnit, run->FCurPart->FCharWidth, static_cast<double>(definition.Name.size())));
  if (part.FCalcCols) part.FCalcCols->AddSorted(&col);
  // The text after the six characters of "CONST:" is converted once to the column's type and kept
  // as its value. Such a column gets no compiled formula, and its source replaces the moment set
  // above.
  if (AnsiStartsText("CONST:", definition.Formula)) {
    StrToVariantOfType(col.ConstValue, definition.Formula.substr(6), col.FieldType, true);
    col.Source = tsCalcConst;
    part.FConstCols = true;
  } else {
    col.Formula = CompileFormula(run, definition.Formula);
  }
}

}  // namespace

void BindColumnMarks(TRF* run, TCol& col) {
  TMarks& marks = run->FCurPart->FMarks;
  // The lists are emptied first, so binding a column again does not enter its marks twice.
  col.ForBodyMarks.clear();
  col.ForLevelMarks.clear();
  col.BodyTargets.clear();
  col.LevelTargets.clear();
  for (int i = 0; i < marks.Count(); ++i) {
    TMark& mark = *marks.GetItem(i);
    if (!mark.ForCols.empty() && PartColsNames(col, mark.ForCols))
      (mark.Level < 0 ? col.ForBodyMarks : col.ForLevelMarks).push_back(&mark);
  }
  for (int i = 0; i < marks.Count(); ++i) {
    TMark& mark = *marks.GetItem(i);
    const bool forNamesCol = !mark.ForCols.empty() && PartColsNames(col, mark.ForCols);
    for (int c = 0; c < mark.Cases.Count(); ++c)
      PartColsBindTarget(col, mark, *mark.Cases.GetItem(c), forNamesCol);
    if (mark.HasElse) PartColsBindTarget(col, mark, mark.Else, forNamesCol);
  }
}

namespace {

void PartColsMake(TRF* run, TCol& col) {
  TReportPart& part = *run->FCurPart;
  // There is one entry for each group level. Entry 0 of the head and tail properties is used
  // without a check at the end of this method, so the part needs at least one group level by then.
  const size_t levels = static_cast<size_t>(part.FGroupBys.Count());
  col.Totals.assign(levels, TTtlSum{});
  col.HeadProps.assign(levels, DefaultCellProp);
  col.TailProps.assign(levels, DefaultCellProp);
  col.Numeric = col.FieldType == ftInteger || col.FieldType == ftFloat;
  // Numbers add up in the totals; other columns only count their values.
  col.NumericTotal = col.Numeric;
  PartColsTotals(run, col);
  PartColsTexts(run, col);
  ClearTotals(col, 0);
  PartColsWidths(run, col);
  SetColumnCellColors(run, col);
  SetColumnCellFonts(run, col);
  SetColumnCellBorders(run, col);
  SetColumnCellMargins(run, col);
  col.AddWidth = PartColsKeyWidth(run, col, keyADDWIDTH, 0);
  std::string value;
  col.MaxLines = GetColKeyArg(run, col.Alias, col.FieldName, keyMAXLINES, 0, value) >= 0
                     ? StrToInt(Trim(value))
                     : -1;
  PartColsVisibility(run, col);
  col.SavedVisible = col.Visible;
  col.SavedHidden = col.Hidden;
  col.NegativeRed = col.Numeric && !HasColKey(run, col.Alias, col.FieldName, keyNORED, 0);
  col.MaskSpan = GetColKeyArg(run, col.Alias, col.FieldName, keyMaskSpan, 0, value) >= 0
                     ? StrToInt(Trim(value))
                     : 1;
  col.InitialMaskSpan = col.MaskSpan;
  col.HorType = htSimpleField;
  // Kind 1 rules give the texts for the left and right side, kind 0 rules below those for top and
  // bottom. A column no rule names keeps the values it was created with.
  if (const TIfMoreLine* rule = FindRule(part.FIfMoreLines, 1, col.Alias, col.FieldName)) {
    col.SideSepLines = rule->Number;
    col.SideSepLeft = rule->Text1;
    col.SideSepRight = rule->Text2;
  }
  if (const TIfMoreLine* rule = FindRule(part.FIfMoreLines, 0, col.Alias, col.FieldName)) {
    col.EdgeSepLines = rule->Number;
    col.EdgeSepTop = rule->Text1;
    col.EdgeSepBottom = rule->Text2;
  }
  for (const std::int32_t layer : {FlagHead, FlagBody, FlagTotal}) SetColumnAlignment(run, col, layer);
  PartColsFormats(run, col);
  for (const std::int32_t layer : {FlagHead, FlagBody, FlagTotal})
    SetColumnCellTextRules(run, col, layer);
  col.SkipNull = HasColKey(run, col.Alias, col.FieldName, keySkipNull, 0);
  if (col.SkipNull) part.FSkipNull = part.FSkipNullCols = true;
  col.RowSpanKind = rstNoSet;
  // The pack is found by alias and field name, and this call sets Packed, which SetKeyFieldFlags
  // reads later.
  BindPackField(run, col);
  col.TogetherMark = 0;
  if (part.FMarkFlags[0]) BindColumnMarks(run, col);
  if (const auto& addStyle = LirnServices().AddCalcStyle) {
    addStyle(run, col.HeadProps[0], "r");
    addStyle(run, col.TailProps[0], "r");
  }
}

}  // namespace

void ClearPartColumns(TRF* run) {
  TReportPart& part = *run->FCurPart;
  // The columns go first because they point to the compiled formats that the second line releases.
  part.FCols.Clear();
  part.FColFormats.clear();
}

void CreateColumns(TRF* run, int sourceIndex, TLirnData* source, bool& anyTotals) {
  TReportPart& part = *run->FCurPart;
  const int count = sourceIndex >= 0 ? (source ? source->Fields.Count() : 0)
                                     : static_cast<int>(run->FCalcFieldKinds.size());
  // The list has to exist before the loop, since PartColsIdentity enters a calculated column only
  // when it finds one. A list made by an earlier call is used again.
  if (sourceIndex < 0 && count > 0 && !part.FCalcCols) {
    if (const auto& create = LirnServices().CreateCalcCols)
      create(run, &part);
    else
      part.FCalcCols = new TCalcCols;
  }
  for (int i = 0; i < count; ++i) {
    TCol& col = part.FCols.Add();
    PartColsIdentity(run, col, sourceIndex, source, i);
    PartColsMake(run, col);
    // The flag is only raised, never cleared, so one variable can collect the answer over several
    // calls. It also counts ttCalcNotShow, which a hide condition may have set.
    if (col.TotalKind != ttNone) anyTotals = true;
  }
}

// The caption is a format string of the head: a data value goes into it as
// its literal text.
std::string ColumnCaption(TRF* run, const TCol& col) {
  std::string caption;
  // CAP is asked before COLTITLE, and a key that is found wins even with an empty text; the
  // fallbacks below are for columns that neither key names.
  if (GetColKeyArg(run, col.Alias, col.FieldName, keyCap, 0, caption, NoKeyBits, suFormat) >= 0 ||
      GetColKeyArg(run, col.Alias, col.FieldName, keyCOLTITLE, 0, caption, NoKeyBits, suFormat) >= 0)
    return caption;
  for (const TPPCol& numbering : run->FPPCols)
    if (FieldMatches(0, 0, col.Alias, col.FieldName, numbering.Pattern)) return numbering.Caption;
  // A body column of a cross shows the head values of its case: the title
  // runs with the case's record current.
  if (col.HorType == htHorBody && col.HorCase && col.HorCase->Owner) {
    std::string heads;
    for (const TCol* head : col.HorCase->Owner->HeadCols) {
      if (!head) continue;
      if (!heads.empty()) heads += ' ';
      // Two head columns A.Year and B.Month give "[*A.Year] [*B.Month]", which SetColumnCaptions
      // compiles like any other caption.
      heads += "[*" + head->Alias + "." + head->FieldName + "]";
    }
    if (!heads.empty()) return heads;
  }
  return col.FieldName;
}

void SetColumnCaptions(TRF* run) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.Caption = ColumnCaption(run, col);
    col.HeadText = PartColsCompile(run, col.Caption);
  }
}

void SetKeyFieldFlags(TRF* run) {
  TReportPart& part = *run->FCurPart;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    col.KeyField = false;
    if (!part.FHasKeyFieldSources) continue;
    // Once any key fields are given, only the named columns count. Otherwise each simple, unpacked
    // data column is a key field, so packing and cross types have to be settled before this pass.
    if (run->FKeyFieldsGiven)
      col.KeyField = HasColKey(run, col.Alias, col.FieldName, keyKEYFIELDS, 0);
    else
      col.KeyField = col.HorType == htSimpleField && !col.Packed && col.Source == tsData;
    // The exclusion comes last, so it wins over both the given key fields and the default choice.
    if (run->FNoKeyFieldsGiven && HasColKey(run, col.Alias, col.FieldName, keyNoKeyFields, 0))
      col.KeyField = false;
  }
}

}  // namespace qel
