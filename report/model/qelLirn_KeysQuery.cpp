/*
 * Handlers that turn the query keys of a report script into opened data sources. The start
 * handlers of REPQ and OPEN evaluate their arguments into the FQuery settings of the run, the
 * parameter handlers change those settings or build a hand table at once, and the end handlers
 * open the source and attach what was collected. FQueryData links these steps: the start handler
 * clears it, DefineQuerySource sets it, and an end handler that still finds it null defines the
 * source itself. Handlers read their arguments from one stream, so they consume an argument even
 * when they have no use for it.
 */
#include "report/model/qelLirn_KeysQuery.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/files.h"
#include "platform/zdb/zdriver.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Datas.h"

namespace qel {

namespace {

// Each call uses up one argument of the key, so the order of calls in a handler is the order of
// the arguments in the script.
std::string QueryArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// The values of a hand record, "," between them: a value from data is one
// value, whatever commas and backslashes it holds.
std::string QueryRecordArg(TRF* run) {
  std::string marked;
  run->NextMarkedArg(marked);
  return JoinEscaped(SplitMarkedEscaped(marked, ','), ',');
}

// The argument without its evaluation, for texts that are compiled as formats or evaluated again
// later.
std::string QueryArgRaw(TRF* run, TSubstUse use = suFormat) {
  std::string text;
  run->NextArgRaw(text, use);
  return text;
}

// A compiled format string that goes with the scope.
class TQueryFormat {
public:
  TQueryFormat(TRF* run, const std::string& text) : FRun(run), FFormat(CompileFormatString(run, text, false)) {}
  ~TQueryFormat() { ReleaseFormatString(FRun, FFormat); }
  // A copy would release the same compiled format a second time.
  TQueryFormat(const TQueryFormat&) = delete;
  TQueryFormat& operator=(const TQueryFormat&) = delete;

  // The empty text for an empty format.
  std::string Text() const {
    if (!FFormat) return std::string();
    const TLirnServices& services = LirnServices();
    // A missing service raises instead of giving an empty text, which a caller could not tell from
    // a format that yields nothing.
    if (!services.ExecuteFormat) throw EInvalidOperation("The report service ExecuteFormat is not installed");
    return services.ExecuteFormat(FRun, FFormat, 0, 0, 0, 0, nullptr, -1);
  }

private:
  TRF* FRun;
  TFormatCommands* FFormat;
};

bool QueryShowsAll(const TRF* run) { return run->FShowInfo; }

// What a source is made of is written before the statement goes to the
// server: the ONSQL text when one is set, else the statement itself.
void WriteDoingMessage(TRF* run, const std::string& sql) {
  if (!QueryShowsAll(run) || run->FOnDoingText.empty()) return;
  run->Mes(run->FOnDoingText + (run->FOnSQLText.empty() ? sql : run->FOnSQLText), true, true);
}

// ---- Hand fields ---------------------------------------------------------------

// "Name", or "Name X" where X, a single character after the last blank, is
// the type letter.
void AddListedHandFields(TRF* run, TLirnData& source, const std::string& list) {
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = NextEscapedItem(item, list, pos, ',');
    item = Trim(item);
    std::string name = item;
    std::string letter = "S";
    const std::string::size_type blank = item.rfind(' ');
    // In "Sum F" the blank is at 3 and the size is 5, so 5 - 3 - 1 is 1 and "F" is the type
    // letter. "Full name" has four characters after its blank, so the whole item stays the name
    // and the type letter stays "S".
    if (blank != std::string::npos && item.size() - blank - 1 == 1) {
      letter = UpperCase(item.substr(blank + 1));
      name = Trim(item.substr(0, blank));
    }
    TFieldType type = ftString;
    if (!FieldTypeByLetter(letter, type)) {
      // An unknown letter ends the reading of the list; the fields added before it stay in the
      // source.
      LirnError(run, recBadTypeForField, {Variant(name), Variant(letter)}, false);
      return;
    }
    // The width is the length of the name, kept at 1 or more so that an empty name does not give a
    // width of 0.
    source.Fields.AddHField(name, type, std::max<std::int32_t>(Len(name), 1));
  }
}

// The table is opened only to read its field definitions. None of its records is copied, and the
// data set is freed on return.
void AddTableHandFields(TRF* run, TLirnData& source, const std::string& table) {
  std::unique_ptr<TDataSet> dataSet(NewNamedScriptObject(run, table));
  if (!dataSet) return;
  dataSet->Open();
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    // The exact type of the database field is reduced to its basic type, so the hand table does
    // not keep the finer distinctions of the table.
    TField* field = (*dataSet->Fields())[i];
    source.Fields.AddHField(field->FieldName(), BasicFieldTypes[static_cast<size_t>(field->DataType())],
                            field->DisplayWidth());
  }
}

// Each record of the describing source gives one field.
void AddDescribedHandFields(TRF* run, TLirnData& source) {
  TLirnData* from = nullptr;
  run->FindData(UpperCase(run->FQueryFieldsFrom), from);
  // An unknown describing source leaves the hand table defined but without fields.
  if (!from) return;
  const auto& texts = run->FQueryFieldFormats;
  // Compiled once for all records and released on return. The order of the slots must match the
  // Index values with which KeyFieldsFromFormat is registered.
  const TQueryFormat name(run, texts[0]), type(run, texts[1]), nullable(run, texts[2]),
      valueLength(run, texts[3]), filter(run, texts[4]);
  // The formats are executed anew for each record, so the describing source itself has to be
  // moved. It is left at its end.
  for (from->First(); !from->Eof(); from->Next()) {
    TFieldType fieldType = ftString;
    FieldTypeByLetter(type.Text(), fieldType);
    TLirnField& field = source.Fields.AddHField(name.Text(), fieldType, 1);
    field.Nullable = IsNotFalseWord(nullable.Text());
    field.ValueLength = StrToInt(valueLength.Text());
    field.Filter = filter.Text();
  }
}

// ---- Defining the source -------------------------------------------------------------

bool QueryUnderRepQ(const TRF* run) { return run->FPars && run->FPars->TopKey == keyREPQ; }

// A field list wins over a statement only when the variable HandleQuery is TRUE; otherwise a
// statement that is not empty makes a query and the list has no effect. Without a statement the
// source is a hand table in either case. KeyFieldsFrom does not fill FQueryHandDef, so for it
// alone the empty statement decides.
TLirnDataType QuerySourceKind(TRF* run) {
  if (!run->FQueryHandDef.empty() && UpperCase(run->FPars->Defs.GetVarValue("HandleQuery")) == "TRUE")
    return rdtHandle;
  return run->FQuerySQLEvaluated.empty() ? rdtHandle : rdtQuery;
}

// An OPEN alias given before is defined again in place; a main query takes
// the place of the one an earlier build of the part defined at its ordinal.
TLirnData& PlaceQuerySource(TRF* run, TLirnDataType kind) {
  if (!QueryUnderRepQ(run)) {
    if (TLirnData* known = run->FDatas.FindByAlias(run->FQueryAlias)) {
      // The object itself is kept and only closed, so pointers to the source stay valid.
      // DefineQuerySource then resets it to the new kind.
      known->Close();
      return *known;
    }
    return run->FDatas.AddNew(run->FQueryAlias, kind);
  }
  TLirnDatas& list = run->FCurPart->FDatas;
  if (run->FMainQueryNo < list.Count() - 1) {
    TLirnData* reused = list.GetItem(run->FMainQueryNo);
    reused->Close();
    return *reused;
  }
  return list.AddNew(run->FQueryAlias, kind);
}

// Prepares the statement without running it; the end handler opens the source later. When there is
// no data set, or it offers no query control, the source stays without a statement.
void AttachStatement(TRF* run, TLirnData& source) {
  TDataSet* dataSet = NewReportQueryDataSet(run);
  if (!dataSet) return;
  source.SetDataSet(dataSet);
  TIntfRef<IQueryControl> query = IntfOf<IQueryControl>(dataSet);
  if (!query) return;
  WriteDoingMessage(run, run->FQuerySQLEvaluated);
  PassContextToScriptObject(run, dataSet);
  // A ":" in report SQL is the server's, never a parameter.
  query->SetParamCheck(false);
  // Set after the parameter check is off, because the check acts while the text is being assigned.
  query->SetSQLText(run->FQuerySQLEvaluated);
}

}  // namespace

// The kind of the source is decided first, and fieldsKind counts only for a hand table: a query
// returns before the switch and gets no hand fields. The settings it reads, such as FQueryHandDef
// and FQuerySQLEvaluated, must therefore be stored before the call.
TLirnData& DefineQuerySource(TRF* run, TFieldsFromType fieldsKind) {
  const TLirnDataType kind = QuerySourceKind(run);
  TLirnData& source = PlaceQuerySource(run, kind);
  // A source that is used again may have been of the other kind, so it is reset even when it was
  // found by alias or ordinal.
  source.Reset(kind);
  run->FQueryData = &source;
  if (kind == rdtQuery) {
    AttachStatement(run, source);
    return source;
  }
  switch (fieldsKind) {
    case fftNone: AddListedHandFields(run, source, run->FQueryHandDef); break;
    case fftFieldsOfTable: AddTableHandFields(run, source, run->FQueryHandDef); break;
    case fftFieldsFrom: AddDescribedHandFields(run, source); break;
  }
  return source;
}

namespace {

// The table of KeyFieldsFrom cannot be built until its format parameters have been read. The work
// is put off to the first KeyVals or to KeyFieldsFromEnd, whichever comes first, and clearing the
// flag keeps the second one from building it again.
void MakePendingFieldsFrom(TRF* run) {
  if (!run->FQueryFormatsPending) return;
  run->FQueryFormatsPending = false;
  DefineQuerySource(run, fftFieldsFrom);
}

// ---- REPQ and OPEN ---------------------------------------------------------------------

void ClearQuerySettings(TRF* run) {
  run->FQueryData = nullptr;
  run->FQueryHandDef.clear();
  run->FQueryFormatsPending = false;
  // -2 stands for no refresh, -1 for a refresh at each record, and other numbers are levels given
  // by KeyRefreshBy.
  run->FQueryRefreshLevel = -2;
}

void KeyRepQ(TRF* run) {
  TReportPart* part = run->FCurPart;
  if (part->FQueryNo < 1) part->FQueryNo = 1;
  // The alias follows from the query number: 1 gives 64 + 1, the letter "A", and 2 gives "B".
  // KeyLink raises the number, so the REPQ after a LINK gets the next letter.
  run->FQueryAlias = std::string(1, static_cast<char>(64 + part->FQueryNo));
  run->FQuerySaveFile.clear();
  if (QueryShowsAll(run)) run->Mes("", true, true);
  // Kept substituted for the refreshes, which evaluate it again.
  run->FQuerySQL = QueryArgRaw(run, suSQL);
  // This evaluated text becomes the statement, and when it is empty QuerySourceKind chooses a hand
  // table.
  run->FQuerySQLEvaluated = run->EvalArgText(run->FQuerySQL, true);
  ClearQuerySettings(run);
  // Cleared here and not in KeyOpen, as KeyRepQEnd alone reads it. In the same way the cache and
  // order settings are cleared by KeyOpen, for KeyOpenEnd.
  run->FQuerySkipExpr.clear();
}

void KeyOpen(TRF* run) {
  run->FQueryAlias = QueryArg(run);
  run->FQuerySaveFile.clear();
  // Kept substituted for the refreshes, which evaluate it again.
  run->FQuerySQL = QueryArgRaw(run, suSQL);
  run->FQuerySQLEvaluated = run->EvalArgText(run->FQuerySQL, true);
  ClearQuerySettings(run);
  run->FQueryCacheFields.clear();
  run->FQueryOrderField.clear();
  run->FQueryDescending = false;
}

// A save file that cannot be written does not stop the query, but is said.
void SaveQueryText(TRF* run, TLirnData& source) {
  // Runs before the source is opened, so the file holds the statement even when the server then
  // rejects it. The text is taken back from the query control, not from the settings.
  if (run->FQuerySaveFile.empty()) return;
  IQueryControl* query = source.GetQueryControl();
  if (!query) return;
  try {
    StringToFile(run->FQuerySaveFile, query->GetSQLText());
  } catch (const Exception& e) {
    run->Mes(run->FQuerySaveFile + ": " + e.Message(), true, true);
  }
}

// The variant type noted for a cached field. Basic types without a case of their own count as
// strings.
std::int32_t CashVarType(const TLirnField& field) {
  switch (BasicFieldTypes[static_cast<size_t>(field.DataType)]) {
    case ftInteger: return varInteger;
    case ftBoolean: return varBoolean;
    case ftFloat: return varDouble;
    case ftDateTime: return varDate;
    default: return varString;
  }
}

// The texts of the listed fields of every record, so that the keyed
// lookups of format strings need not move the source.
void BuildCash(TRF* run, TLirnData& source) {
  auto* cash = new TCashRecs;
  // The source owns its cache, so an earlier one is freed before the pointer to it is replaced.
  delete source.Cash;
  source.Cash = cash;
  source.Cached = true;
  cash->OrderField = -1;
  for (int i = 0; i < source.Fields.Count(); ++i) {
    TLirnField* field = source.Fields.GetItem(i);
    bool included = true;
    // A field goes into the cache only if the list names it and the match does not exclude it;
    // both the index and the flag have to be tested.
    if (FieldInList(0, 0, "A", field->Name, run->FQueryCacheFields, included) >= 0 && included)
      cash->AddField(UpperCase(field->Name), field, CashVarType(*field));
  }
  // The values go in record by record: two fields and three records give six values, both fields
  // of the first record coming first. The walk leaves the source at its end.
  for (source.First(); !source.Eof(); source.Next())
    for (TLirnField* field : cash->Fields) cash->Add().Value = Variant(field->GetAsString());
  if (!run->FQueryOrderField.empty()) {
    cash->Ascending = true;
    // The cached names are in upper case, so the order field is raised too. If it is not among the
    // cached fields, OrderField stays -1.
    const std::string order = UpperCase(run->FQueryOrderField);
    for (int i = 0; i < cash->FieldCount; ++i)
      if (cash->FieldNames[static_cast<size_t>(i)] == order) {
        cash->OrderField = i;
        break;
      }
  }
  cash->Ascending = !run->FQueryDescending;
}

void AttachRefresh(TRF* run, TLirnData& source) {
  if (run->FQueryRefreshLevel <= -2) return;
  source.RefreshFormat = run->FQuerySQL;
  source.RefreshLevel = run->FQueryRefreshLevel;
}

// A run that shows its progress puts the window up before the query goes
// to the server, and keeps it drawn while the server has not answered: its
// "Прервать" gives the query up there and then (the server is asked to
// stop it), and the run ends as stopped, with no document.
void OpenWatched(TRF* run, TLirnData& source) {
  const TLirnServices& services = LirnServices();
  // Hand tables have no server to wait for, and without a progress window there is nothing to keep
  // drawn, so these open directly.
  if (source.Kind != rdtQuery || !run->FShowProgress || !services.UpdateProgress) {
    source.Open();
    return;
  }
  // Only a run without a state is set to prepare, so a later stage is not turned back.
  if (services.SetProgressState && run->FProgressState == rpsNone) services.SetProgressState(run, rpsPrepare);
  // Called while the driver waits; a result of true gives the query up. EAbort from the window is
  // turned into that result so that the exception does not pass through the driver's waiting code.
  zdb::TZWaitWatch watch([run] {
    try {
      LirnServices().UpdateProgress(run);
    } catch (const EAbort&) {
      return true;
    }
    return run->FStopped;
  });
  try {
    source.Open();
  } catch (const Exception&) {
    // A query that was given up fails with an error of its own. When the run was stopped, that
    // error is replaced by EAbort; other errors go on unchanged.
    if (run->FStopped) throw EAbort();
    throw;
  }
  // The stop may also arrive when the query has just succeeded, and the run must end then too.
  if (run->FStopped) throw EAbort();
}

void KeyRepQEnd(TRF* run) {
  // A source made by a parameter is used as it is. A REPQ with only a statement gets its source
  // here.
  TLirnData& source = run->FQueryData ? *run->FQueryData : DefineQuerySource(run, fftNone);
  SaveQueryText(run, source);
  OpenWatched(run, source);
  // Raised only at the end, so that the whole REPQ works with one ordinal and the next one with
  // the ordinal after it.
  ++run->FMainQueryNo;
  if (!run->FQuerySkipExpr.empty()) source.SkipFormula = CompileFormula(run, run->FQuerySkipExpr);
  AttachRefresh(run, source);
}

void KeyOpenEnd(TRF* run) {
  TLirnData& source = run->FQueryData ? *run->FQueryData : DefineQuerySource(run, fftNone);
  SaveQueryText(run, source);
  OpenWatched(run, source);
  // Needs the opened source, since the cache is filled by walking its records.
  if (!run->FQueryCacheFields.empty()) BuildCash(run, source);
  AttachRefresh(run, source);
}

// ---- Parameters of REPQ and OPEN -------------------------------------------------------

void KeyFields(TRF* run) {
  // The list is stored first because QuerySourceKind reads it. The table is built at once so that
  // the values that follow find their fields.
  run->FQueryHandDef = QueryArg(run);
  DefineQuerySource(run, fftNone);
}

void KeyFieldsOfTable(TRF* run) {
  // Here the setting holds the name of a table instead of a field list; the fields kind passed
  // below tells the two apart.
  run->FQueryHandDef = QueryArg(run);
  DefineQuerySource(run, fftFieldsOfTable);
}

void KeyFieldsFrom(TRF* run) {
  run->FQueryFieldsFrom = QueryArg(run);
  // Formats left from an earlier use would otherwise describe these fields wherever a parameter is
  // not given.
  for (std::string& text : run->FQueryFieldFormats) text.clear();
  run->FQueryFormatsPending = true;
}

void KeyFieldsFromEnd(TRF* run) { MakePendingFieldsFrom(run); }

// Index is the slot in FQueryFieldFormats. As a template parameter it makes each slot a plain
// function that the key table can point to.
template <int Index>
void KeyFieldsFromFormat(TRF* run) {
  run->FQueryFieldFormats[Index] = QueryArgRaw(run);
}

void KeyVals(TRF* run) {
  // Must come before FQueryData is read, since building the pending table sets it.
  MakePendingFieldsFrom(run);
  TLirnData* source = run->FQueryData;
  if (!source || source->Kind != rdtHandle) {
    // The values are skipped, not left, or the next read would take them for its own argument.
    run->SkipArgs(1);
    return;
  }
  source->AppendRecordFromText(QueryRecordArg(run));
}

void KeySaveTo(TRF* run) { run->FQuerySaveFile = QueryArg(run); }
void KeySkipRecords(TRF* run) { run->FQuerySkipExpr = QueryArg(run); }

void KeyRefreshBy(TRF* run) {
  const std::string level = QueryArg(run);
  // "EACHREC" in any letter case gives -1; any other text must be a number, so "2" gives level 2.
  run->FQueryRefreshLevel = UpperCase(level) == "EACHREC" ? -1 : StrToInt(level);
}

void KeyCash(TRF* run) { run->FQueryCacheFields = QueryArg(run); }
void KeyOrdered(TRF* run) { run->FQueryOrderField = QueryArg(run); }
void KeyDesc(TRF* run) { run->FQueryDescending = true; }

// ---- Keys of their own -------------------------------------------------------------------

void KeyClose(TRF* run) {
  const std::string alias = QueryArg(run);
  // Closing an alias that is not open does nothing.
  if (run->FDatas.FindByAlias(alias)) run->FDatas.RemoveByAlias(alias);
}

void KeyInsert(TRF* run) {
  TLirnData* source = nullptr;
  run->FindData(UpperCase(QueryArg(run)), source);
  if (!source) {
    run->SkipArgs(1);
    return;
  }
  run->FQueryData = source;
  const int before = source->RecordCount();
  // Read before the kind is tested, so the argument is used up for a query source too, which takes
  // no records by hand.
  const std::string values = QueryRecordArg(run);
  if (source->Kind != rdtHandle) return;
  source->AppendRecordFromText(values);
  // Only the first record put into an empty table opens it; later inserts do not open it again.
  // The count therefore has to be taken before the record is appended.
  if (before == 0 && source->RecIndex == 0) source->Open();
}

void KeyRec(TRF* run) {
  TLirnData* source = nullptr;
  run->FindData(UpperCase(QueryArg(run)), source);
  // Both arguments are read before the source is tested, so an unknown alias does not leave the
  // second one behind.
  const std::int16_t move = KeyArgCodeIndex(keyRec, 1, QueryArg(run));
  if (!source) return;
  if (move == 1) source->Next();
  else if (move == 2) source->First();
}

void KeyLink(TRF* run) {
  TReportPart* part = run->FCurPart;
  if (part->FQueryNo < 1) part->FQueryNo = 1;
  // The first LINK finds number 1, fills FLinkKeys[0] and raises the number to 2, so the next REPQ
  // becomes "B". The entry at index n - 1 thus links query n with query n + 1.
  const auto link = static_cast<size_t>(part->FQueryNo);
  if (part->FLinkKeys.size() < link) part->FLinkKeys.resize(link);
  TLinkKeys& keys = part->FLinkKeys[link - 1];
  keys.First.clear();
  keys.Second.clear();
  SplitEscaped(keys.First, QueryArgRaw(run, suText), ',', std::numeric_limits<int>::max());
  keys.PairCount =
      SplitEscaped(keys.Second, QueryArgRaw(run, suText), ',', std::numeric_limits<int>::max());
  ++part->FQueryNo;
}

void KeyDBQ(TRF* run) { run->FDBName = QueryArg(run); }

// The link list keeps nothing, so the password goes nowhere else.
void KeyDB(TRF* run) {
  run->FDBName = QueryArg(run);
  // Read in statements of their own, because C++ does not fix the order in which the arguments of
  // one call are evaluated.
  const std::string user = QueryArg(run);
  const std::string password = QueryArg(run);
  // Takes the link when the run has no link list, and goes with the scope.
  TDBLinks spare;
  (run->FDBLinks ? *run->FDBLinks : spare).AddLink(run->FDBName, user, password, {});
}

void KeySQLTimeout(TRF* run) { run->FSQLTimeout = StrToInt(QueryArg(run)); }

}  // namespace

// The first function of each pair runs when the key is read, the second when its parameters are
// done; nullptr marks a key without an end step.
void RegisterLirnQueryKeys() {
  RegisterKeyHandlers(keyDB, &KeyDB, nullptr);
  RegisterKeyHandlers(keyDBQ, &KeyDBQ, nullptr);
  RegisterKeyHandlers(keyOPEN, &KeyOpen, &KeyOpenEnd);
  RegisterKeyHandlers(parOpenCash, &KeyCash, nullptr);
  RegisterKeyHandlers(parOpenOrdered, &KeyOrdered, nullptr);
  RegisterKeyHandlers(parOpenOrderedDesc, &KeyDesc, nullptr);
  RegisterKeyHandlers(keyClose, &KeyClose, nullptr);
  RegisterKeyHandlers(keyRec, &KeyRec, nullptr);
  RegisterKeyHandlers(keySQLTimeOut, &KeySQLTimeout, nullptr);
  RegisterKeyHandlers(keyLINK, &KeyLink, nullptr);
  RegisterKeyHandlers(keyREPQ, &KeyRepQ, &KeyRepQEnd);
  RegisterKeyHandlers(parRepQFields, &KeyFields, nullptr);
  RegisterKeyHandlers(parRepQVals, &KeyVals, nullptr);
  RegisterKeyHandlers(parRepQFieldsOfTable, &KeyFieldsOfTable, nullptr);
  RegisterKeyHandlers(parRepQFieldsFrom, &KeyFieldsFrom, &KeyFieldsFromEnd);
  RegisterKeyHandlers(parRepQFieldsFromName, &KeyFieldsFromFormat<0>, nullptr);
  RegisterKeyHandlers(parRepQFieldsFromType, &KeyFieldsFromFormat<1>, nullptr);
  RegisterKeyHandlers(parRepQFieldsFromNullAble, &KeyFieldsFromFormat<2>, nullptr);
  RegisterKeyHandlers(parRepQFieldsFromValueLen, &KeyFieldsFromFormat<3>, nullptr);
  RegisterKeyHandlers(parRepQFieldsFromFilter, &KeyFieldsFromFormat<4>, nullptr);
  RegisterKeyHandlers(parRepQSaveTo, &KeySaveTo, nullptr);
  RegisterKeyHandlers(parRepQSkipRecs, &KeySkipRecords, nullptr);
  RegisterKeyHandlers(parRepQRefreshBy, &KeyRefreshBy, nullptr);
  RegisterKeyHandlers(keyInsert, &KeyInsert, nullptr);
}

namespace {
// Exists for the side effect of its initializer, which registers the unit when the program starts.
[[maybe_unused]] const bool qelLirnKeysQueryRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysQuery", &RegisterLirnQueryKeys, nullptr});
}  // namespace

}  // namespace qel
