/*
 * Supplies the functions with which report scripts read the running report, and enters them in the
 * script function list. A handler writes its answer to result and reads its arguments by index.
 * The report state comes through LirnRunContext, so handlers work on the current part, column and
 * level of whichever run is set there, with substitute answers such as Null, 0 or False where one
 * is absent. Columns are found by letter reference, by lookup or inside a cross case.
 * ReportFuncDefs ties script names to handlers and argument counts, and RegisterReportFunctions
 * passes that table on.
 */
#include "report/model/qelLirn_Funcs.h"

#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_GenFuncs.h"

namespace qel {

namespace {

using TArgs = std::span<Variant>;

// ---- What the functions read ------------------------------------------------------

TRF* FuncRun() { return LirnRunContext; }

// A run without a current part reads the same as no run, so callers test one pointer.
TReportPart* FuncPart() {
  TRF* run = FuncRun();
  return run ? run->FCurPart : nullptr;
}

// A non-null column implies a current part. ColsOfSameField, CurColNumFunc and
// BodyColTotalCountFunc rely on that when they use FuncPart() without a test.
TCol* FuncCurCol() {
  TRF* run = FuncRun();
  return run && run->FCurPart ? run->FCurCol : nullptr;
}

// CurValue, when set, points at the value to read in place of the column's own. The result is a
// reference, so it holds only as long as that value does.
const Variant& ColValue(const TCol& col) { return col.CurValue ? *col.CurValue : col.Value; }

// Empty and Null both mean no value here, unlike in CountedCol and CurColIsNullFunc, which test
// for Null alone.
bool IsNoValue(const Variant& value) { return value.IsEmpty() || value.IsNull(); }

std::string ArgText(TArgs args, std::size_t index) { return HandlerArg(args, index).AsString(); }
std::int32_t ArgInt(TArgs args, std::size_t index) { return HandlerArg(args, index).AsInteger(); }
bool ArgBool(TArgs args, std::size_t index) { return HandlerArg(args, index).AsBoolean(); }

// A reference by the letter rule: "B.NAME" names the second source's field,
// "NAME" the first source's; the text is taken in upper case.
struct TLetterRef {
  std::int32_t Source = 0;
  std::string Name;
};

TLetterRef ParseLetterRef(const std::string& text) {
  const std::string upper = AnsiUpperCase(text);
  const size_t point = upper.find('.');
  if (point == std::string::npos) return {0, upper};
  // "b.name" becomes source 1 and "NAME". Only the first character picks the source, so "BX.NAME"
  // gives the same, and a further point stays in the name: "A.B.C" is field "B.C" of source 0.
  return {static_cast<unsigned char>(upper[0]) - 'A', upper.substr(point + 1)};
}

// ref.Name must already be in upper case, as only the column's field name is converted here.
bool MatchesLetterRef(const TCol& col, const TLetterRef& ref) {
  return col.AliasIndex == ref.Source && AnsiUpperCase(col.FieldName) == ref.Name;
}

// Every column of the part matching the reference, in column order.
std::vector<TCol*> ColsOfField(const std::string& reference) {
  // The pointers still belong to the part. Without a part the list is empty, which callers cannot
  // tell from a field that matches nothing.
  std::vector<TCol*> found;
  TReportPart* part = FuncPart();
  if (!part) return found;
  const TLetterRef ref = ParseLetterRef(reference);
  for (int i = 0; i < part->FCols.Count(); ++i)
    if (TCol* col = part->FCols.GetItem(i); MatchesLetterRef(*col, ref)) found.push_back(col);
  return found;
}

// The columns bound to the same data field as the column: a cross body
// field's copies in every case, the column itself among them.
std::vector<TCol*> ColsOfSameField(const TCol& col) {
  // Call this only with a current column set, since the part is used untested. The column's own
  // alias index and name form the reference, so no text is parsed.
  std::vector<TCol*> found;
  const TLetterRef ref{col.AliasIndex, AnsiUpperCase(col.FieldName)};
  const TCols& cols = FuncPart()->FCols;
  for (int i = 0; i < cols.Count(); ++i)
    if (TCol* c = cols.GetItem(i); MatchesLetterRef(*c, ref)) found.push_back(c);
  return found;
}

// The first body column of a cross case that the test accepts.
template <class Test>
TCol* CaseColWhere(const THor* crossCase, Test test) {
  // A null case yields null, so the results of CaseAtOffset and FindCrossCase can be passed in
  // without a test.
  TReportPart* part = FuncPart();
  if (!part || !crossCase) return nullptr;
  for (int i = 0; i < part->FCols.Count(); ++i) {
    TCol* col = part->FCols.GetItem(i);
    if (col->HorCase == crossCase && col->HorType == htHorBody && test(*col)) return col;
  }
  return nullptr;
}

// References here follow FindCol's rules, not the letter rule of ColsOfField.
TCol* FindColByLookup(const std::string& reference) {
  TReportPart* part = FuncPart();
  return part ? FindCol(part->FCols, reference) : nullptr;
}

// The case offset cases away from the current column's; the own case for 0.
THor* CaseAtOffset(std::int32_t offset) {
  TCol* cur = FuncCurCol();
  if (!cur || !cur->HorCase) return nullptr;
  const TLirnServices& services = LirnServices();
  // Without the service only the column's own case can be reached; any other offset gives null,
  // which callers read as no such case.
  if (services.CrossCaseAt) return services.CrossCaseAt(FuncRun(), cur->HorCase, offset);
  return offset == 0 ? cur->HorCase : nullptr;
}

TDefs* RunVars() {
  TRF* run = FuncRun();
  return run && run->FPars ? &run->FPars->Defs : nullptr;
}

// The packed text of a column (the values its pack has glued) or its value.
bool SameColValue(const TCol& a, const TCol& b, bool packed) {
  // The packed comparison looks at the glued text alone, so two columns with equal current values
  // still differ when their packs do.
  if (packed) return a.Pack.State.Result == b.Pack.State.Result;
  return ColValue(a) == ColValue(b);
}

// An Empty value is counted even with skipNulls on.
bool CountedCol(const TCol& col, bool skipNulls) { return !(skipNulls && ColValue(col).IsNull()); }

// ---- Columns of a field -----------------------------------------------------------

void SumFunc(Variant& result, TObject*, TArgs args) {
  // The sum starts from 0.0, so a field with no matching column, or with none holding a value,
  // gives 0. Values 2, Null and 3.5 give 5.5.
  Variant sum(0.0);
  for (const TCol* col : ColsOfField(ArgText(args, 0)))
    if (!IsNoValue(ColValue(*col))) sum = sum + ColValue(*col);
  result = Variant(sum.AsDouble());
}

// The handlers share one signature with no room for a setting, so the choice is fixed as a
// template argument. For the values 5, Null and Empty the true form counts 1 and the false form 2.
template <bool WithValue>
void ValueCountFunc(Variant& result, TObject*, TArgs args) {
  std::int32_t count = 0;
  for (const TCol* col : ColsOfField(ArgText(args, 0)))
    if (IsNoValue(ColValue(*col)) != WithValue) ++count;
  result = Variant(count);
}

void EmptyCountFunc(Variant& result, TObject*, TArgs args) {
  std::int32_t count = 0;
  // The test is on ValueCount and not on the value: a column whose value is Null but whose
  // ValueCount is 1 is not empty here.
  for (const TCol* col : ColsOfField(ArgText(args, 0)))
    if (col->ValueCount <= 0) ++count;
  result = Variant(count);
}

void CheckEqualColsFunc(Variant& result, TObject*, TArgs args) {
  const bool skipNulls = ArgBool(args, 1), packed = ArgBool(args, 2);
  const TCol* first = nullptr;
  for (const TCol* col : ColsOfField(ArgText(args, 0))) {
    if (!CountedCol(*col, skipNulls)) continue;
    // The first counted column is the yardstick for the rest. With none or one counted there is
    // nothing to differ, and the answer is True.
    if (!first) {
      first = col;
    } else if (!SameColValue(*col, *first, packed)) {
      result = Variant(false);
      return;
    }
  }
  result = Variant(true);
}

// Counts the columns of the current column's field (passing over Nulls when
// asked) and those equal to the current column.
bool CountEqualCurCols(bool skipNulls, bool packed, std::int32_t& total, std::int32_t& matches) {
  // Zeroed before the early return, because GetEqualMassCurColsFunc ignores the returned flag and
  // looks only at total.
  total = matches = 0;
  TCol* cur = FuncCurCol();
  if (!cur) return false;
  for (const TCol* col : ColsOfSameField(*cur)) {
    if (!CountedCol(*col, skipNulls)) continue;
    ++total;
    if (SameColValue(*col, *cur, packed)) ++matches;
  }
  return true;
}

void CheckEqualCurColsFunc(Variant& result, TObject*, TArgs args) {
  std::int32_t total, matches;
  const bool found = CountEqualCurCols(ArgBool(args, 0), ArgBool(args, 1), total, matches);
  // With a current column but nothing counted, 0 equals 0 and the answer is True; without a
  // current column it is False.
  result = Variant(found && matches == total);
}

// Three matches among four counted columns give 0.75; the cast to double keeps the division from
// being an integer one.
void GetEqualMassCurColsFunc(Variant& result, TObject*, TArgs args) {
  std::int32_t total, matches;
  CountEqualCurCols(ArgBool(args, 0), ArgBool(args, 1), total, matches);
  // Nothing counted (a Null current value with Nulls passed over) is no
  // share at all, as without a current column.
  result = Variant(total > 0 ? static_cast<double>(matches) / total : 0.0);
}

void CheckMaxEqualCurColsFunc(Variant& result, TObject*, TArgs args) {
  const bool skipNulls = ArgBool(args, 0), packed = ArgBool(args, 1);
  TCol* cur = FuncCurCol();
  if (!cur) {
    result = Variant(false);
    return;
  }
  // Groups of equal values in order of first appearance: a representative
  // column and a count each.
  std::vector<std::pair<const TCol*, std::int32_t>> groups;
  // Index of the group that holds the current value. It stays -1 when that value is Null and Nulls
  // are passed over, and the answer is then True.
  int own = -1;
  for (const TCol* col : ColsOfSameField(*cur)) {
    if (!CountedCol(*col, skipNulls)) continue;
    // A column joins the first group whose representative it equals; g running off the end means a
    // value not met before.
    size_t g = 0;
    while (g < groups.size() && !SameColValue(*col, *groups[g].first, packed)) ++g;
    if (g == groups.size()) {
      groups.push_back({col, 0});
      // Testing only when a group is opened is enough, since later members are compared with the
      // same representative.
      if (own < 0 && SameColValue(*col, *cur, packed)) own = static_cast<int>(g);
    }
    ++groups[g].second;
  }
  // A tie is not a maximum: 5, 5, 7 with current value 5 gives True, while 5, 5, 7, 7 gives False.
  bool largest = true;
  if (own >= 0)
    for (size_t g = 0; g < groups.size(); ++g)
      if (static_cast<int>(g) != own && groups[g].second >= groups[static_cast<size_t>(own)].second)
        largest = false;
  result = Variant(largest);
}

// ---- Values -----------------------------------------------------------------------

void FieldValFunc(Variant& result, TObject*, TArgs args) {
  // Stays Empty when the run, the source or the field is missing, where ColValFunc would give
  // Null.
  result = Variant();
  TRF* run = FuncRun();
  if (!run || !run->FCurPart) return;
  const std::string reference = ArgText(args, 0);
  const size_t point = reference.find('.');
  // Here the whole text before the first point is the alias, not just one letter, and its case is
  // left as given. Without a point the alias "A" is assumed.
  const std::string alias = point == std::string::npos ? "A" : reference.substr(0, point);
  const std::string name = point == std::string::npos ? reference : reference.substr(point + 1);
  TLirnData* source = nullptr;
  run->FindData(alias, source);
  if (!source) return;
  if (const TLirnField* field = source->FindField(name)) result = field->GetValue();
}

void ColValFunc(Variant& result, TObject*, TArgs args) {
  const std::vector<TCol*> cols = ColsOfField(ArgText(args, 0));
  // With several matching columns the first in column order answers.
  result = cols.empty() ? Variant::Null() : ColValue(*cols.front());
}

void CurColValFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  result = cur ? ColValue(*cur) : Variant::Null();
}

// Formats the value with the column's own width and passes the level on to FormatCellValue
// unchanged. A missing column gives an empty string, so callers need not test the lookup.
std::string ColText(TCol* col, std::int32_t level) {
  if (!col) return std::string();
  std::string text;
  FormatCellValue(FuncRun(), text, *col, ColValue(*col), level, col->Width, true, nullptr);
  return text;
}

void ColStringFunc(Variant& result, TObject*, TArgs args) {
  result = Variant(ColText(FindColByLookup(ArgText(args, 0)), ArgInt(args, 1)));
}

void CurColStringFunc(Variant& result, TObject*, TArgs args) {
  result = Variant(ColText(FuncCurCol(), ArgInt(args, 0)));
}

// Null stands for a missing case, for a case without a body column of that field, and for a column
// that really holds Null.
Variant ValueInCase(const THor* crossCase, const std::string& reference) {
  const TLetterRef ref = ParseLetterRef(reference);
  const TCol* col =
      CaseColWhere(crossCase, [&ref](const TCol& c) { return MatchesLetterRef(c, ref); });
  return col ? ColValue(*col) : Variant::Null();
}

void BodyColValFunc(Variant& result, TObject*, TArgs args) {
  result = ValueInCase(CaseAtOffset(0), ArgText(args, 0));
}

// Offset 0 gives the same answer as BodyColValFunc, and an offset at which there is no case gives
// Null.
void DisplaceBodyColValFunc(Variant& result, TObject*, TArgs args) {
  result = ValueInCase(CaseAtOffset(ArgInt(args, 0)), ArgText(args, 1));
}

void ColValByHeadValFunc(Variant& result, TObject*, TArgs args) {
  result = Variant::Null();
  const TLirnServices& services = LirnServices();
  // Finding a case by its heading value needs the service, so without it the answer stays Null.
  if (!FuncPart() || !services.FindCrossCase) return;
  const THor* crossCase =
      services.FindCrossCase(FuncRun(), ArgInt(args, 0), HandlerArg(args, 1));
  // MatchesRef decides here instead of the letter rule, and the reference is turned to upper case
  // once, before the columns are searched.
  const std::string reference = AnsiUpperCase(ArgText(args, 2));
  const TCol* col =
      CaseColWhere(crossCase, [&reference](const TCol& c) { return MatchesRef(c, reference); });
  if (col) result = ColValue(*col);
}

// ---- Rows, groups and the current column ------------------------------------------

template <std::int32_t Kind>
void CurRowCountFunc(Variant& result, TObject*, TArgs) {
  // Kind picks the counter: the function table uses 0 for all rows, 1 for rows not removed from
  // the report and 2 for visible rows.
  TRF* run = FuncRun();
  result = Variant(run && run->FCurPart
                       ? GetRowCounter(run, run->FPartLevelCounters, run->FCurLevel, Kind)
                       : 0);
}

void CurLevelFunc(Variant& result, TObject*, TArgs) {
  TRF* run = FuncRun();
  result = Variant(run ? run->FCurLevel : 0);
}

void CurColNameFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  result = Variant(cur ? cur->FieldName : std::string());
}

void CurColIsNullFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  // An Empty value gives False, as does the lack of a current column.
  result = Variant(cur && ColValue(*cur).IsNull());
}

void CurColIsEmptyFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  // Columns of type htSimpleField are left out, so a ValueCount of 0 makes only the other kinds
  // empty.
  result = Variant(cur && cur->HorType != htSimpleField && cur->ValueCount <= 0);
}

void CurColValPriorFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  result = cur ? cur->PrevValue : Variant::Null();
}

void CurColValNextFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  // RecValue is already held by the column, so nothing is fetched from the source to look ahead.
  result = cur ? cur->RecValue : Variant::Null();
}

void CurColHeadValFunc(Variant& result, TObject*, TArgs args) {
  result = Variant::Null();
  const TCol* cur = FuncCurCol();
  const TLirnServices& services = LirnServices();
  if (!cur || !cur->HorCase || !services.CrossCaseHeadValue) return;
  Variant value;
  // The answer goes through a local variable, so when the service reports failure result keeps the
  // Null set above.
  if (services.CrossCaseHeadValue(FuncRun(), cur->HorCase, ArgInt(args, 0), value))
    result = value;
}

// Whether some output column of the row belongs to the case.
bool CaseHasOutputCol(const THor* crossCase) {
  // A case whose body columns are all hidden has no output column and is skipped by CaseOrdinal.
  return CaseColWhere(crossCase, [](const TCol& c) { return c.Visible; }) != nullptr;
}

// The cases of the current column's cross, in case order up to its own,
// that own an output column.
std::int32_t CaseOrdinal() {
  std::int32_t count = 0;
  // Walks back from the own case with offsets 0, -1, -2 and so on until there is no case. If the
  // current case is the fourth and the second is wholly hidden, the count is 3. The service must
  // give null before the first case, or the loop would not end.
  for (std::int32_t offset = 0;; --offset) {
    const THor* crossCase = CaseAtOffset(offset);
    if (!crossCase) break;
    if (CaseHasOutputCol(crossCase)) ++count;
    if (!LirnServices().CrossCaseAt) break;
  }
  return count;
}

void CurColNumFunc(Variant& result, TObject*, TArgs args) {
  const std::int32_t kind = ArgInt(args, 0);
  // An unknown kind gives Empty, while a missing current column gives 0.
  if (kind < 0 || kind > 2) {
    result = Variant();
    return;
  }
  TCol* cur = FuncCurCol();
  if (!cur) {
    result = Variant(std::int32_t{0});
    return;
  }
  if (kind == 2) {
    result = Variant(CaseOrdinal());
    return;
  }
  // The output columns up to and including the current one; kind 1 counts
  // only cross body columns.
  std::int32_t number = 0;
  const TCols& cols = FuncPart()->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    const TCol* col = cols.GetItem(i);
    const bool counted = col->Visible && (kind == 0 || col->HorType == htHorBody);
    // The current column adds to the number only if it passes the test itself. For visible,
    // hidden, visible with the third one current and kind 0 the number is 2; were the third hidden
    // too, it would be 1.
    if (counted || col == cur) number += counted ? 1 : 0;
    if (col == cur) break;
  }
  result = Variant(number);
}

// Row and group numbers: which of the level's counters.
enum TLevelCounter { lcRow, lcGroup };

template <TLevelCounter Counter, int Kind>
void LevelCounterFunc(Variant& result, TObject*, TArgs args) {
  const std::int32_t level = ArgInt(args, 0);
  TReportPart* part = FuncPart();
  if (!part) {
    result = Variant(std::int32_t{0});
    return;
  }
  const TGroupBy* group = part->FGroupBys.GetItem(level);
  // A level without a group raises an error in place of a substitute answer: level 5 reports "List
  // index (5) out of bounds". Only a missing part gives 0.
  if (!group) throw EListError(Format("List index (%d) out of bounds", {Variant(level)}));
  // Kind is the index into the chosen counters: in the function table PP uses 0, ExistPP 1 and
  // VisiblePP 2, and the group functions follow the same order.
  const auto& counters = Counter == lcRow ? group->RowCounters : group->GroupNums;
  result = Variant(counters[Kind]);
}

void LeadZeroFunc(Variant& result, TObject*, TArgs args) {
  const std::int32_t digits = ArgInt(args, 0);
  const std::string text = IntToStr(HandlerArg(args, 1).AsInt64());
  const std::int32_t missing = digits - static_cast<std::int32_t>(text.size());
  // Arguments 5 and 42 give "00042". A number that is already long enough is not cut, and the
  // clamp to 0 keeps a negative difference from turning into a huge unsigned length.
  result = Variant(std::string(static_cast<size_t>(std::max(missing, 0)), '0') + text);
}

void QnRecsFunc(Variant& result, TObject*, TArgs args) {
  const std::string reference = ArgText(args, 0);
  TRF* run = FuncRun();
  // An empty reference asks for the records of the whole row instead of one column. An unknown
  // column gives 0, the same as a column without records.
  if (reference.empty()) {
    result = Variant(run ? run->FRecsInRow : 0);
    return;
  }
  const TCol* col = FindColByLookup(reference);
  result = Variant(col ? col->ValueCount : 0);
}

void CurColQnRecsFunc(Variant& result, TObject*, TArgs) {
  const TCol* cur = FuncCurCol();
  result = Variant(cur ? cur->ValueCount : 0);
}

// ---- Data sources -----------------------------------------------------------------

TLirnData* SourceByAlias(TArgs args) {
  TRF* run = FuncRun();
  if (!run || !run->FCurPart) return nullptr;
  // Starts as null so that callers can tell a lookup that set nothing from a source that was
  // found.
  TLirnData* source = nullptr;
  run->FindData(ArgText(args, 0), source);
  return source;
}

void RecordCountFunc(Variant& result, TObject*, TArgs args) {
  const TLirnData* source = SourceByAlias(args);
  // The -1 sets a missing source apart from one that has 0 records.
  result = Variant(source ? source->RecordCount() : -1);
}

void TableBOFFunc(Variant& result, TObject*, TArgs args) {
  const TLirnData* source = SourceByAlias(args);
  // A missing source counts as standing at its beginning, and in TableEOFFunc at its end as well.
  result = Variant(!source || source->Bof());
}

void TableEOFFunc(Variant& result, TObject*, TArgs args) {
  const TLirnData* source = SourceByAlias(args);
  // With a missing source this is True at once, so a script loop that runs until the end of the
  // table does not go round forever.
  result = Variant(!source || source->Eof());
}

// ---- Document ---------------------------------------------------------------------

void WdTabFunc(Variant& result, TObject*, TArgs) {
  const TReportPart* part = FuncPart();
  // The width is taken from the first page record; while there is none the answer is 0.
  result = Variant(part && !part->FPageRecords.empty() ? part->FPageRecords[0].TableWidth : 0);
}

void SheetNumFunc(Variant& result, TObject*, TArgs) {
  TRF* run = FuncRun();
  // The current sheet is numbered one past the names in the list: two names give 3, and no list at
  // all gives 1.
  result = Variant(run && run->FSheetNames ? run->FSheetNames->Count() + 1 : 1);
}

void ReportNumFunc(Variant& result, TObject*, TArgs) {
  TRF* run = FuncRun();
  const TLirnServices& services = LirnServices();
  // Counted the same way as sheets, one past what the service returns, with 1 when there is no run
  // or no service.
  result = Variant(run && services.ReportCount ? services.ReportCount(run) + 1 : 1);
}

// ---- Counts of totals -------------------------------------------------------------

std::int32_t TotalCount(const TCol* col, TTtlType kind) {
  TRF* run = FuncRun();
  if (!col || !run) return 0;
  // The total is read at the current level, together with that level's counter of kind 0, which
  // takes in all rows. GetTotalByKind's result is then cut to an integer. Callers may pass the
  // null of a failed lookup, which gives 0 above.
  const std::int32_t rows = GetRowCounter(run, run->FPartLevelCounters, run->FCurLevel, 0);
  return static_cast<std::int32_t>(GetTotalByKind(*col, run->FCurLevel, rows, kind));
}

// The kind of count is a template argument, so one body serves the script functions for existing,
// not Null and not zero values.
template <TTtlType Kind>
void CurColTotalCountFunc(Variant& result, TObject*, TArgs) {
  result = Variant(TotalCount(FuncCurCol(), Kind));
}

template <TTtlType Kind>
void ColTotalCountFunc(Variant& result, TObject*, TArgs args) {
  result = Variant(TotalCount(FindColByLookup(ArgText(args, 0)), Kind));
}

template <TTtlType Kind>
void BodyColTotalCountFunc(Variant& result, TObject*, TArgs args) {
  const TCol* cur = FuncCurCol();
  // The field is looked for in the current column's own cross case, so copies of it in other cases
  // are not considered. FuncPart() is reached only with a current column and so cannot be null.
  const TCol* col = cur ? FindColInOwnCase(FuncPart()->FCols, *cur, ArgText(args, 0)) : nullptr;
  result = Variant(TotalCount(col, Kind));
}

// ---- Variables --------------------------------------------------------------------

void VarExistFunc(Variant& result, TObject*, TArgs args) {
  const std::string name = ArgText(args, 0);
  const TDefs* vars = RunVars();
  const TDef* def = vars ? vars->FindVar(name) : nullptr;
  // The name found must also equal the requested one exactly, so a looser match made by FindVar
  // does not count as existing.
  result = Variant(def != nullptr && def->Name == name);
}

// A message kept quoted reads as the message.
void VarValFunc(Variant& result, TObject*, TArgs args) {
  const TDefs* vars = RunVars();
  const TDef* def = vars ? vars->FindVar(ArgText(args, 0)) : nullptr;
  // A missing variable reads as an empty string, the same as a variable whose value is empty;
  // VarExist can tell the two apart.
  result = Variant(def ? def->PlainValue() : std::string());
}

void ChangedVarFunc(Variant& result, TObject*, TArgs) {
  const TDefs* vars = RunVars();
  // Without variables, or while LastChanged is not set, the name is an empty string.
  result = Variant(vars && vars->LastChanged ? vars->LastChanged->Name : std::string());
}

// ---- The table --------------------------------------------------------------------

const TLirnFuncDef ReportFuncDefs[] = {
    {"Sum", &SumFunc, 1,
     "Lirn. ('<имя поля>'). Сумма всех полей в строке таблицы с именем <имя поля>"},
    {"NotNullCount", &ValueCountFunc<true>, 1,
     "Lirn. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, значение "
     "которых не Null"},
    {"NullCount", &ValueCountFunc<false>, 1,
     "Lirn. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, значение "
     "которых Null"},
    {"EmptyCount", &EmptyCountFunc, 1,
     "Lirn. ('<имя поля>'). Количество полей в строке таблицы с именем <имя поля>, в которые "
     "не попала ни одна запись"},
    {"CheckEqualCols", &CheckEqualColsFunc, 3,
     "Lirn. ('<имя поля>',<пустые>,<упакованные>). Проверяет на одинаковость значения всех "
     "полей с именем <имя поля>. Если признак <пустые> равно True, то при сравнении "
     "пробрасываются поля со значением Null. <упакованные> = True - сравнивать не значения "
     "колонок, а их упакованные строки"},
    {"CheckEqualCurCols", &CheckEqualCurColsFunc, 2,
     "Lirn. (<пустые>,<упакованные>). Проверяет, что все поля с именем текущей колонки равны "
     "текущей колонке. <пустые> = True - поля со значением Null пробрасываются. <упакованные> "
     "= True - сравниваются упакованные строки"},
    {"GetEqualMassCurCols", &GetEqualMassCurColsFunc, 2,
     "Lirn. (<пустые>,<упакованные>). Возвращает долю полей с именем текущей колонки, равных "
     "текущей колонке"},
    {"CheckMaxEqualCurCols", &CheckMaxEqualCurColsFunc, 2,
     "Lirn. (<пустые>,<упакованные>). Проверяет, что значение текущей колонки встречается "
     "среди полей с ее именем чаще всех других значений"},
    {"FieldVal", &FieldValFunc, 1,
     "Lirn. ('<псевдоним>.<имя поля>'). Текущее значение поля таблицы с указанным "
     "псевдонимом"},
    {"ColVal", &ColValFunc, 1,
     "Lirn. ('<имя поля>'). Текущее значение первой колонки с именем <имя поля>"},
    {"CurColVal", &CurColValFunc, 0, "Lirn. Текущее значение текущей колонки"},
    {"ColString", &ColStringFunc, 2,
     "Lirn. ('<имя поля>',<номер группировки>). Возвращает строковое представление поля так, "
     "как оно печаталось бы при выводе значения в колонке. <номер группировки> = -1, если "
     "требуется вернуть строковое представление из тела отчета, больше либо равно 0, если "
     "требуется вернуть строковое представление для итогов соответствующего уровня"},
    {"CurColString", &CurColStringFunc, 1,
     "Lirn. (<номер группировки>). Возвращает строковое представление текущей колонки так, как "
     "оно печаталось бы при выводе"},
    {"BodyColVal", &BodyColValFunc, 1,
     "Lirn. ('<имя поля>'). Значение поля <имя поля> в горизонтальной колонке текущей "
     "колонки"},
    {"DisplaceBodyColVal", &DisplaceBodyColValFunc, 2,
     "Lirn. (<смещение>,'<имя поля>'). Значение поля <имя поля> в горизонтальной колонке, "
     "смещенной на <смещение> от колонки текущей колонки"},
    {"ColValByHeadVal", &ColValByHeadValFunc, 3,
     "Lirn. (<номер Cross>,<значение заголовка>,'<имя поля>'). Значение поля <имя поля> в "
     "горизонтальной колонке, первое значение заголовка которой равно <значение заголовка>"},
    {"CurRowCount", &CurRowCountFunc<0>, 0,
     "Lirn. Для текущего уровня группировки ввозвращает количество всех строк отчета в группе "
     "(включая скрытые строки и удаленные из отчета)"},
    {"CurRowExistCount", &CurRowCountFunc<1>, 0,
     "Lirn. Для текущего уровня группировки возвращает количество строк отчета в группе, не "
     "удаленных из отчета"},
    {"CurRowVisibleCount", &CurRowCountFunc<2>, 0,
     "Lirn. Для текущего уровня группировки возвращает количество видимых строк отчета в "
     "группе"},
    {"CurLevel", &CurLevelFunc, 0, "Lirn. Возвращает текущий уровень группировки"},
    {"CurColName", &CurColNameFunc, 0, "Lirn. Возвращает имя поля текущей колонки"},
    {"CurColIsNull", &CurColIsNullFunc, 0,
     "Lirn. Возвращает True, если значение текущей колонки Null"},
    {"CurColIsEmpty", &CurColIsEmptyFunc, 0,
     "Lirn. Возвращает True, если в текущую горизонтальную колонку не попала ни одна запись"},
    {"CurColValPrior", &CurColValPriorFunc, 0,
     "Lirn. Значение текущей колонки в предыдущей строке"},
    {"CurColValNext", &CurColValNextFunc, 0,
     "Lirn. Значение текущей колонки в последней прочитанной записи"},
    {"CurColHeadVal", &CurColHeadValFunc, 1,
     "Lirn. (<номер>). Значение заголовка с номером <номер> (от 0) горизонтальной колонки "
     "текущей колонки"},
    {"CurColNum", &CurColNumFunc, 1,
     "Lirn. (<целое число>). Возвращает порядковый номер текущей колонки в таблице. <целое "
     "число>: 0 - сквозной порядковый номер колонки; 1 - сквозной порядковый номер "
     "горизонтальной колонки; 2 - порядковый номер горизонтальной Head-колонки."},
    {"PP", &LevelCounterFunc<lcRow, 0>, 1,
     "Lirn. (<номер группировки>). Значение пункта по порядку, <номер группировки> "
     "соответствует номеру в -GroupBy."},
    {"GP", &LevelCounterFunc<lcGroup, 0>, 1,
     "Lirn. (<номер группировки>). Номер группы по порядку, <номер группировки> соответствует "
     "номеру в -GroupBy."},
    {"ExistPP", &LevelCounterFunc<lcRow, 1>, 1,
     "Lirn. (<номер группировки>). Значение пункта по порядку среди строк, не удаленных из "
     "отчета"},
    {"ExistGP", &LevelCounterFunc<lcGroup, 1>, 1,
     "Lirn. (<номер группировки>). Номер группы по порядку среди групп, не удаленных из "
     "отчета"},
    {"VisiblePP", &LevelCounterFunc<lcRow, 2>, 1,
     "Lirn. (<номер группировки>). Значение пункта по порядку среди видимых строк"},
    {"VisibleGP", &LevelCounterFunc<lcGroup, 2>, 1,
     "Lirn. (<номер группировки>). Номер группы по порядку среди видимых групп"},
    {"LeadZero", &LeadZeroFunc, 2,
     "Lirn. (<количество цифр>,<число>). Дополняет число ведущими нулями до указанной длины"},
    {"QnRecs", &QnRecsFunc, 1,
     "Lirn. ('<имя поля>'). Количество записей в колонке <имя поля>; для пустой строки - "
     "количество записей в текущей строке отчета"},
    {"CurColQnRecs", &CurColQnRecsFunc, 0, "Lirn. Количество записей в текущей колонке"},
    {"RecordCount", &RecordCountFunc, 1,
     "Lirn. ('<псевдоним>'). Количество записей таблицы; -1, если таблицы нет"},
    {"TableBOF", &TableBOFFunc, 1,
     "Lirn. ('<псевдоним>'). Возвращает True, если таблица стоит в начале"},
    {"TableEOF", &TableEOFFunc, 1,
     "Lirn. ('<псевдоним>'). Возвращает True, если таблица стоит в конце"},
    {"WdTab", &WdTabFunc, 1, "Lirn. (<страница>). Ширина таблицы отчета"},
    {"SheetNum", &SheetNumFunc, 0, "Lirn. Номер текущего листа книги"},
    {"ReportNum", &ReportNumFunc, 0, "Lirn. Номер текущего отчета"},
    {"CurColExistVals", &CurColTotalCountFunc<ttCountExist>, 0,
     "Lirn. Количество существующих значений текущей колонки на текущем уровне"},
    {"ColExistVals", &ColTotalCountFunc<ttCountExist>, 1,
     "Lirn. ('<имя поля>'). Количество существующих значений колонки на текущем уровне"},
    {"CurColNotNullVals", &CurColTotalCountFunc<ttCountNotNull>, 0,
     "Lirn. Количество значений текущей колонки, не равных Null, на текущем уровне"},
    {"ColNotNullVals", &ColTotalCountFunc<ttCountNotNull>, 1,
     "Lirn. ('<имя поля>'). Количество значений колонки, не равных Null, на текущем уровне"},
    {"CurColNotZeroVals", &CurColTotalCountFunc<ttCountNotZero>, 0,
     "Lirn. Количество значений текущей колонки, не равных Null и 0, на текущем уровне"},
    {"ColNotZeroVals", &ColTotalCountFunc<ttCountNotZero>, 1,
     "Lirn. ('<имя поля>'). Количество значений колонки, не равных Null и 0, на текущем "
     "уровне"},
    {"BodyColExistVals", &BodyColTotalCountFunc<ttCountExist>, 1,
     "Lirn. ('<имя поля>'). Количество существующих значений поля в горизонтальной колонке "
     "текущей колонки"},
    {"BodyColNotNullVals", &BodyColTotalCountFunc<ttCountNotNull>, 1,
     "Lirn. ('<имя поля>'). Количество значений поля, не равных Null, в горизонтальной "
     "колонке текущей колонки"},
    {"BodyColNotZeroVals", &BodyColTotalCountFunc<ttCountNotZero>, 1,
     "Lirn. ('<имя поля>'). Количество значений поля, не равных Null и 0, в горизонтальной "
     "колонке текущей колонки"},
    {"VarExist", &VarExistFunc, 1,
     "Lirn. ('<имя переменной>'). Возвращает True, если переменная существует"},
    {"VarVal", &VarValFunc, 1, "Lirn. ('<имя переменной>'). Значение переменной"},
    {"ChangedVar", &ChangedVarFunc, 0,
     "Lirn. Имя переменной элемента диалога, измененного последним"},
};

void InitializeQelLirnFuncs() {
  RegisterReportFunctions();
}

// Initialising this constant hands the start routine to RegisterUnit during static initialisation;
// nothing reads the constant itself.
[[maybe_unused]] const bool qelLirnFuncsRegistered = RegisterUnit(
    {UnitRank::scriptLibrary, "qelLirn_Funcs", &InitializeQelLirnFuncs, nullptr});

}  // namespace

void RegisterLirnFuncs(std::span<const TLirnFuncDef> defs) {
  for (const TLirnFuncDef& def : defs) {
    // ParamCount has to cover the argument indexes that the handler reads. A function without
    // parameters is described by a single pkNone and not by an empty list, while a count of 3
    // gives three pkValue entries.
    const TParamKinds kinds =
        def.ParamCount == 0 ? TParamKinds{pkNone}
                            : TParamKinds(static_cast<size_t>(def.ParamCount), pkValue);
    // A null entry only means that no help caption is set; the loop goes on with the next
    // function.
    if (IEntryItem* entry = RegisterScriptFunc(def.Name, def.Handler, kinds))
      entry->SetCaption(def.Help);
  }
}

// The span points into a table with static storage, so callers may keep it without copying.
std::span<const TLirnFuncDef> ReportFunctionTable() { return ReportFuncDefs; }

// The functions of the table above go in first, then the general ones.
void RegisterReportFunctions() {
  RegisterLirnFuncs(ReportFuncDefs);
  RegisterGeneralFunctions();
}

}  // namespace qel
