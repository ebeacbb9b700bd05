/*
 * Query data sets for database lists, layered from a plain logged query up to a routine-backed
 * list that can be edited and saved. Opening fills the parameters and may rewrite the statement
 * for the server; closing puts the kept text back. A save starts a transaction before the post or
 * delete, applies the pending updates and commits afterwards, and closes the transaction early if
 * the server refuses the row. Each list data set delegates metadata, conditions and events to the
 * control it owns. The unique key ties the rest together: refreshing reads it before closing and
 * uses it afterwards to find the row again.
 */
#include "data/qelzeos.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "core/qelcls.h"
#include "core/qelco.h"
#include "core/qelmessages.h"
#include "core/qelparam.h"
#include "data/qeldb.h"
#include "data/qeldblistctrls.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qeldummy.h"
#include "data/qelfields.h"
#include "data/qelzeosdb.h"
#include "platform/classes/reader.h"
#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zupdatesql.h"

namespace qel {

QEL_RTTI(TInterfacedZQuery) {
  c.Implements<IConnectionRef>();
  c.Implements<IrDataSet>();
  c.Implements<IDataSetRef, IrDataSet>();
  c.Implements<IQueryControl>();
}
QEL_RTTI(TQELZeosQLocation) {
  c.Property("ListControl", &TQELZeosQLocation::ListControl, &TQELZeosQLocation::SetListControl);
  c.Property("ListID", &TQELZeosQLocation::ListID, &TQELZeosQLocation::SetListID);
  c.Property("LoadParams", &TQELZeosQLocation::LoadParams, &TQELZeosQLocation::SetLoadParams);
  // Registered with a getter alone, so the property can be read but not assigned.
  c.Property("CopyDataInProgress", &TQELZeosQLocation::CopyDataInProgress);
  c.Property("OnFieldChange", &TQELZeosQLocation::OnFieldChange, &TQELZeosQLocation::OnFieldChange);
  c.Property("OnListEvent", &TQELZeosQLocation::OnListEvent, &TQELZeosQLocation::OnListEvent);
  c.Implements<ILocationControl>();
  c.Implements<IrParamDataSet>();
}
QEL_RTTI(TQELZeosTLocation) {
  c.Property("TableName", &TQELZeosTLocation::TableName, &TQELZeosTLocation::SetTableName);
  c.Property("AppendRecords", &TQELZeosTLocation::AppendRecords, &TQELZeosTLocation::SetAppendRecords)
      .Default(false);
  c.Implements<IDataSetControl>();
}
QEL_RTTI(TZSPExec) {}
QEL_RTTI(TQELZeosSelectProc) {
  c.Property("SPExec", &TQELZeosSelectProc::SPExec, &TQELZeosSelectProc::SetSPExec);
  c.Property("ObjectName", &TQELZeosSelectProc::ObjectName, &TQELZeosSelectProc::SetObjectName);
  c.Property("ProcExec", &TQELZeosSelectProc::ProcExec, &TQELZeosSelectProc::SetProcExec);
  c.Implements<IDataSetControl>();
}
QEL_RTTI(TQELZeosSPList) {
  c.Property("MasterDataSetUpdate", &TQELZeosSPList::MasterDataSetUpdate, &TQELZeosSPList::SetMasterDataSetUpdate);
  c.Property("UniqueKeyFields", &TQELZeosSPList::UniqueKeyFields, &TQELZeosSPList::SetUniqueKeyFields);
  c.Property("GroupByColumns", &TQELZeosSPList::GroupByColumns, &TQELZeosSPList::SetGroupByColumns);
  c.Property("AfterBatchUpdate", &TQELZeosSPList::AfterBatchUpdate, &TQELZeosSPList::AfterBatchUpdate);
  c.Property("Parameters", &TQELZeosSPList::Parameters, &TQELZeosSPList::SetParameters);
  c.Implements<IBatchUpdateControl>();
  c.Implements<IPrimaryKeyControl>();
  c.Implements<IrDataSet, IPrimaryKeyControl>();
  c.Implements<IDataSetRef, IPrimaryKeyControl>();
  c.Implements<ISortedDataSet>();
  c.Implements<ILookupDataSet>();
}

// ---- The statement log --------------------------------------------------------------------

double StatementClock() {
  using namespace std::chrono;
  // The steady clock has no fixed calendar origin and is not moved by changes of the system time,
  // so a value is useful only when subtracted from another one, as DoBeforeOpen does for its
  // duration.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void LogStatementStart(const std::string& name, const std::string& step, const std::string& sql) {
  if (DebugProc) DebugProc("before " + name + "." + step + ": " + sql);
}

void LogStatementEnd(const std::string& name, const std::string& step, const std::string& sql, double seconds) {
  if (DebugProc)
    DebugProc("before " + name + "." + step + ": " + sql + "( duration = " + FormatFloat("0.000", seconds) + "s)");
}

namespace {


// The SQL's lines.
std::vector<std::string> SQLLines(const TZAbstractRODataset* dataSet) {
  // A copy, so the caller can test the lines as they were after the data set's own SQL has been
  // changed.
  std::vector<std::string> lines;
  TStrings* sql = dataSet->SQL();
  for (int i = 0; i < sql->Count(); ++i) lines.push_back(sql->Strings(i));
  return lines;
}

// The text cut at its first " where " (without regard to case), trimmed.
std::string WithoutWhere(const std::string& sql) {
  std::string text = Trim(sql);
  // Pos counts from 1 and gives 0 when nothing is found. For "select * from T where A = 1" it
  // gives 16, and the text is cut to its first 15 characters, "select * from T".
  const int at = Pos(" WHERE ", AnsiUpperCase(text));
  if (at > 0) text.resize(static_cast<std::size_t>(at - 1));
  return text;
}

// Unassigned, null and the empty string all count as blank, so a filter holding any of them adds
// no condition. A string of spaces is not blank.
bool IsBlankValue(const Variant& value) {
  return VarIsEmpty(value) || VarIsNull(value) || (VarIsStr(value) && VarToStr(value).empty());
}

}  // namespace

std::string DataSetSQL(const TZAbstractRODataset* dataSet) {
  std::string text;
  TStrings* sql = dataSet->SQL();
  // Lines are joined with CRLF and no trailing break, so two lines "a" and "b" give "a\r\nb".
  // SetDataSetSQL relies on this form when it compares texts.
  for (int i = 0; i < sql->Count(); ++i) text += (i > 0 ? "\r\n" : "") + sql->Strings(i);
  return text;
}

void SetDataSetSQL(TZAbstractRODataset* dataSet, const std::string& text) {
  // An equal text is not assigned again, so callers may set the statement repeatedly without
  // setting off the string list's change handling each time.
  if (DataSetSQL(dataSet) != text) dataSet->SQL()->SetText(text);
}

// ---- TInterfacedZQuery --------------------------------------------------------------------

void TInterfacedZQuery::ExecSQL() {
  // The base method is named explicitly inside the lambda; an unqualified call would come back to
  // this override and never end.
  RunLogged(Name(), "ExecSQL", DataSetSQL(this), [this] { TZQuery::ExecSQL(); });
}

TComponent* TInterfacedZQuery::GetConnection() { return Connection(); }

std::string TInterfacedZQuery::GetSQLText() { return DataSetSQL(this); }

void TInterfacedZQuery::SetSQLText(const std::string& text) { SetDataSetSQL(this, text); }

// Reads the rows again by closing and opening. On Oracle the condition is part of the statement
// text rather than a bound value, so the text is first brought in line with the current FILTER
// parameter.
void TInterfacedZQuery::RefreshRows() {
  if (IsOracle()) {
    if (TParam* filter = Params()->FindParam("FILTER")) {
      // The old condition is cut before the new one is added, so conditions never pile up. With
      // FILTER "B = 2", "select * from T where A = 1" becomes "select * from T where B = 2"; with
      // a blank FILTER it becomes "select * from T".
      std::string text = WithoutWhere(DataSetSQL(this));
      if (!IsBlankValue(filter->Value())) text += " where " + filter->AsString();
      SetDataSetSQL(this, text);
    }
  }
  if (!Active()) {
    Open();
    return;
  }
  // Bound controls stay disabled until the guard leaves scope, so they do not show the closed
  // state between Close and Open, and they are enabled again even if Open throws.
  auto guard = AutoDisableControls(this, true);
  Close();
  Open();
}

// ---- TQELZeosQLocation --------------------------------------------------------------------

namespace {

bool selectTimeoutRead = false;
Integer selectTimeout = 300;

// Read once per process; kept for the statements, which do not apply it.
void ReadSelectTimeout() {
  if (selectTimeoutRead) return;
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  const std::string text = params ? params->ReadString("DB", "SelectTimeout", "300") : "300";
  selectTimeout = StrToInt(text);
  // Set last: if the conversion of the setting throws, the value does not count as read and the
  // next data set created tries again.
  selectTimeoutRead = true;
}

}  // namespace

TQELZeosQLocation::TQELZeosQLocation(TComponent* owner) : TInterfacedZQuery(owner) {
  ReadSelectTimeout();
  control_ = Create<TQELZeosControl>(this);
}

// control_ may be null here, because Notification clears it when the control was freed first;
// deleting null does nothing.
TQELZeosQLocation::~TQELZeosQLocation() { delete control_; }

void TQELZeosQLocation::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // A list frees the controls bound to it when it goes.
  if (operation == opRemove && control_ && IsCoComponentOfItem(component, control_)) control_ = nullptr;
}

// Copies the settings of the given control into the owned one and does not keep the pointer. Null
// and the data set's own control are ignored, so the owned control is not replaced.
void TQELZeosQLocation::SetListControl(TQELZeosControl* control) {
  if (control && control_ && control != control_) control_->Assign(control);
}

std::string TQELZeosQLocation::ListID() const {
  TObjectDesc* desc = control_ ? control_->ObjectDesc() : nullptr;
  // Without a description the answer is a single space, not an empty string; callers that want to
  // test for "no list" have to trim it, as ListNameForUser does.
  return desc ? desc->Name() : std::string(" ");
}

void TQELZeosQLocation::SetListID(const std::string& name) {
  if (control_) control_->SetListID(name);
}

bool TQELZeosQLocation::CopyDataInProgress() const { return control_ && control_->CopyDataInProgress(); }

TDBListDesc* TQELZeosQLocation::ListDesc() const { return control_ ? control_->DBListDesc() : nullptr; }

namespace {

// The list as its user knows it: its caption, else its identifier.
std::string ListNameForUser(TQELZeosQLocation* dataSet) {
  std::string name;
  if (TDBListDesc* list = dataSet->ListDesc()) name = Trim(list->Caption());
  // Trim turns the single space that ListID gives for a missing description into an empty string,
  // so the component's name is used as the last resort.
  if (name.empty()) name = Trim(dataSet->ListID());
  if (name.empty()) name = dataSet->Name();
  return name;
}

// Runs the action and rethrows a server error with the lead text that tells the user which
// operation failed. Only EZDatabaseError is reworded; other exceptions pass through unchanged.
template <typename Action>
void WithServerErrorsFramed(const std::string& lead, Action&& action) {
  try {
    action();
  } catch (const EZDatabaseError& error) {
    throw FramedServerError(lead, error);
  }
}

}  // namespace

void TQELZeosQLocation::InternalOpen() {
  WithServerErrorsFramed("Не удалось открыть список «" + ListNameForUser(this) + "»",
                         [this] { TInterfacedZQuery::InternalOpen(); });
}

// A column the server keeps NOT NULL is required even where the list's rows
// (a routine's or a view's) do not say so: the record's field the server
// refused as empty becomes required, so that it is refused here from then
// on, and the user reads which field, by its caption, must be filled.
std::string TQELZeosQLocation::SaveLead() { return "Не удалось сохранить строку списка «" + ListNameForUser(this) + "»"; }

std::string TQELZeosQLocation::DeleteLead() { return "Не удалось удалить строку списка «" + ListNameForUser(this) + "»"; }

void TQELZeosQLocation::InternalPost() {
  WithServerErrorsFramed(SaveLead(), [this] {
    try {
      TInterfacedZQuery::InternalPost();
    } catch (const EZDatabaseError& error) {
      // 23502 is the SQLSTATE for a NOT NULL violation. Any other code, or a column with no
      // matching field, leaves field null; the error is then rethrown to the enclosing wrapper,
      // which adds the save lead.
      TField* field = error.StatusCode == "23502" ? FieldOfNotNullRefusal(this, error.ColumnName) : nullptr;
      if (!field) throw;
      // The server's own message goes to the log first, since the user is told about the field
      // instead.
      WriteLogText(error.Message(), "Сервер БД");
      field->SetRequired(true);
      RefuseEmptyRequiredField(field);
    }
  });
}

void TQELZeosQLocation::InternalDelete() {
  WithServerErrorsFramed(DeleteLead(),
                         [this] { TInterfacedZQuery::InternalDelete(); });
}

IrDataParams* TQELZeosQLocation::GetDataParams() { return control_; }

void TQELZeosQLocation::RefreshFromMaster() {
  // A detail list is read again only when its master is open and not being edited, inserted into
  // or given a search key, so a half-entered master row does not trigger a reading.
  TDataSet* master = DataSource() ? DataSource()->DataSet() : nullptr;
  if (master && master->Active() && master->State() != dsEdit && master->State() != dsInsert &&
      master->State() != dsSetKey)
    RefreshRows();
}

// Gives each parameter a value from its source. One that finds no source, is null and has no type
// yet becomes a null integer, so it does not go to the server untyped; a parameter with a value or
// a known type is left as it is.
void TQELZeosQLocation::FillParams() {
  for (int i = 0; i < Params()->Count(); ++i) {
    TParam* param = Params()->Items(i);
    const bool assigned = AssignParamFromSource(this, param);
    if (!assigned && param->IsNull() && param->DataType() == ftUnknown) {
      param->SetDataType(ftInteger);
      // Cleared after the type is set, so that the parameter ends up null under its new type.
      param->Clear();
    }
  }
}

void TQELZeosQLocation::DoBeforeOpen() {
  // Taken before the inherited step and before the parameters are filled, so a selected search can
  // influence this opening.
  if (control_) control_->TakeSelectedSearch();
  inherited::DoBeforeOpen();
  KeepOpenedSQL();
  // Parameters are filled last, and only when the control has an alias description to resolve them
  // through.
  if (control_ && control_->GetAliasDesc()) FillParams();
}

void TQELZeosQLocation::DoAfterOpen() {
  if (control_ && control_->ListDesc()) {
    control_->BindPropControls();
    // The pointer is converted to TDataSet* before it becomes an integer. With several base
    // classes the address can differ between them, so a receiver that casts the number back to
    // TDataSet* needs exactly this conversion.
    CallDataEvent(this, dePropertyChange, reinterpret_cast<std::intptr_t>(static_cast<TDataSet*>(this)));
  }
  inherited::DoAfterOpen();
}

void TQELZeosQLocation::DoAfterClose() {
  // Opening may rewrite the statement with conditions, an order or a temporary table. Putting the
  // kept text back lets the next opening start from it instead of from the rewritten one; an empty
  // kept text means there is nothing to restore.
  if (!openedSQL_.empty()) SetDataSetSQL(this, openedSQL_);
  inherited::DoAfterClose();
}

void TQELZeosQLocation::Loaded() {
  // A list that stored form text opens as it is read, refused by the
  // server: the error is shown and the form is built on around the closed
  // list, so that the user sees the form and its empty grid, not what the
  // window showed before.
  try {
    inherited::Loaded();
  } catch (const EZDatabaseError& error) {
    // Only an error that already carries a lead for the user is shown and swallowed here. An
    // unframed one still stops the loading.
    if (!error.Framed) throw;
    ShowError("", &error);
  }
}

void TQELZeosQLocation::DefineProperties(TFiler& filer) {
  inherited::DefineProperties(filer);
  TReader* reader = filer.AsReader();
  if (reader && !reader->PropName().empty()) ReadSubObjectProperty(*reader, control_);
}

void TQELZeosQLocation::DataEvent(TDataEvent event, std::intptr_t info) {
  // The control sees the event before the inherited handling passes it on.
  if (control_) control_->DataEvent(event, info);
  inherited::DataEvent(event, info);
  // Field changes are reported only while a row is being edited or inserted and not while
  // dfNewRecord is set. dfFieldChanging is held for the whole report, marking changes made by the
  // handlers themselves as part of it.
  if (event == deFieldChange && control_ && (State() == dsEdit || State() == dsInsert) &&
      !control_->GetFlag(dfNewRecord) && control_->RaiseFlag(dfFieldChanging)) {
    auto* field = reinterpret_cast<TField*>(info);
    try {
      NoteFieldChange(control_, field);
      // Calculated and lookup fields are noted above but go no further; the handlers run for
      // stored columns only. The data set's own event comes first, then the list's handling, then
      // the owner of the description.
      if (field && field->FieldKind() == fkData) {
        OnFieldChange(this, field);
        ListFieldChanged(field);
        if (TListDesc* list = control_->ListDesc(); list && list->Owner()) list->Owner()->DoFieldChange(field);
      }
    } catch (...) {
      // Dropped on the failing path as well. A flag left raised would keep later field changes
      // from being reported.
      control_->DropFlag(dfFieldChanging);
      throw;
    }
    control_->DropFlag(dfFieldChanging);
  }
  if (event == dePropertyChange) OnListEvent(this, event, static_cast<Int64>(info));
}

void TQELZeosQLocation::PrepareQuery() {
  if (!IsOracle()) return;
  const std::string sql = DataSetSQL(this);
  // A statement already in CALL form is left entirely alone, so its blob parameters are not moved
  // to temporary tables here either.
  if (UpperCase(sql).rfind("CALL ", 0) == 0) return;
  // For the list "QEL" the statement names a list rather than a routine. The name is looked up in
  // the registry and replaced by that list's table name, with the arguments kept; an unknown name
  // leaves the text unchanged.
  if (AnsiSameText(ListID(), "QEL")) {
    std::string name;
    std::string args;
    SplitExecStatement(sql, name, args);
    TQELDescList* registry = CurrentDescList();
    if (TListDesc* list = registry ? registry->FindListDesc(name) : nullptr)
      SetDataSetSQL(this, "CALL " + list->TableName() + "(" + args + ")");
  }
  SendBlobParamsThroughTempTables(this, nullptr);
}

// Writes each blob or memo parameter as a row of a temporary table and then clears it, so the main
// statement is sent without the large value. The helper query may be passed in, and then stays the
// caller's; otherwise one is created at the first such parameter, reused for the rest and freed on
// return.
void SendBlobParamsThroughTempTables(TZAbstractRODataset* dataSet, TQELZeosQLocation* helper) {
  std::unique_ptr<TQELZeosQLocation> own;
  for (int i = 0; i < dataSet->Params()->Count(); ++i) {
    TParam* param = dataSet->Params()->Items(i);
    const TFieldType type = param->DataType();
    if (type != ftBlob && type != ftMemo) continue;
    if (!helper) {
      own.reset(Create<TQELZeosQLocation>(nullptr));
      own->SetName("TempBlobs");
      own->SetListID("QEL");
      helper = own.get();
    }
    // The statement is set before TYPEID and DATA are looked up, because those parameters come
    // from its text. Several blobs in a row keep the same text, and only the values change.
    SetDataSetSQL(helper, type == ftBlob ? "Insert Into ImagesTemp Values(:TYPEID,:DATA)"
                                         : "Insert Into TextsTemp Values(:TYPEID,:DATA)");
    Integer typeID = 0;
    // The parameter's name serves as the row's type number: a parameter named "12" is stored under
    // 12, while one whose name is not a number is stored under 0.
    if (!TryStrToInt(param->Name(), typeID)) typeID = 0;
    helper->Params()->ParamByName("TYPEID")->SetAsInteger(typeID);
    TParam* data = helper->Params()->ParamByName("DATA");
    data->SetDataType(type);
    data->SetValue(param->Value());
    data->SetSize(param->Size());
    helper->ExecSQL();
    param->Clear();
  }
}

// ---- TQELZeosTLocation --------------------------------------------------------------------

namespace {

// A column name as the connection's server quotes names, so that mixed
// case, reserved words and names in any alphabet reach the right column.
std::string QuotedColumnName(const TZConnection* connection, const std::string& name) {
  // Without a connection, or with a protocol other than these two, the name is returned unquoted.
  // A closing quote inside the name is doubled so that it does not end the name early: a"b becomes
  // "a""b" for PostgreSQL, and a]b becomes [a]]b] for SQL Server.
  const std::string protocol = connection ? LowerCase(connection->Protocol()) : std::string();
  if (protocol.starts_with("postgresql"))
    return "\"" + StringReplace(name, "\"", "\"\"", rfReplaceAll) + "\"";
  if (protocol.find("mssql") != std::string::npos)
    return "[" + StringReplace(name, "]", "]]", rfReplaceAll) + "]";
  return name;
}

}  // namespace

TQELZeosTLocation::TQELZeosTLocation(TComponent* owner) : TQELZeosQLocation(owner) {
  TQELZeosQLocation::SetReadOnly(true);
}

void TQELZeosTLocation::SetTableName(const std::string& name) {
  if (name == tableName_) return;
  tableName_ = name;
  RebuildStatement();
}

void TQELZeosTLocation::RebuildStatement() {
  std::string sql = "SELECT * FROM " + QualifiedObjectName(ListControl(), tableName_);
  // NOLOCK makes SQL Server read without shared locks: the reading does not wait for writers, but
  // it can return rows that are not committed yet.
  if (ServerKind == dbkMSS) sql += " WITH (NOLOCK)";
  const std::string index = Trim(IndexFieldNames());
  if (!index.empty())
    sql += " ORDER BY " + StringReplace(StringReplace(index, ";", ",", rfReplaceAll | rfIgnoreCase), " ASC", "",
                                        rfReplaceAll | rfIgnoreCase);
  SetDataSetSQL(this, sql);
}

void TQELZeosTLocation::SetAppendRecords(bool value) {
  if (value == appendRecords_) return;
  // A pending edit is settled before the mode changes, so a row begun under one mode is not
  // finished under the other. Controls are told of the change only afterwards, when the new value
  // is in place.
  if (Active()) CheckBrowseMode();
  appendRecords_ = value;
  if (Active()) DataEvent(dePropertyChange, 0);
}

// The rows read are the table's as it stands: only new records are written.
void TQELZeosTLocation::DoBeforeEdit() {
  DatabaseError(dbmsg::DatasetReadOnly, this);
}

void TQELZeosTLocation::DoBeforeDelete() {
  DatabaseError(dbmsg::DatasetReadOnly, this);
}

void TQELZeosTLocation::InternalPost() {
  if (State() == dsInsert) {
    // Only the fields given a value are named, so the others (a serial key
    // among them) take the table's defaults.
    std::string names, values;
    for (int i = 0; i < FieldCount(); ++i) {
      TField* field = Fields()->Fields(i);
      // Null fields are left out, so a field the user left empty receives its column's default and
      // not an explicit NULL. If only NAME has a value, the columns are NAME and the values :NAME;
      // if none has, DEFAULT VALUES is used.
      if (field->FieldKind() != fkData || field->IsNull()) continue;
      names += (names.empty() ? "" : ", ") + QuotedColumnName(Connection(), field->FieldName());
      values += (values.empty() ? ":" : ", :") + field->FieldName();
    }
    const std::string table = QualifiedObjectName(ListControl(), tableName_);
    const std::string sql = names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                          : "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
    // Created once and owned by the data set. Its text is set anew for each insert, because the
    // set of filled fields differs from record to record.
    if (!appender_) appender_ = Create<TZUpdateSQL>(this);
    appender_->InsertSQL()->SetText(sql);
    // Has to be in place before the inherited post, which is what writes the record through the
    // update object.
    SetUpdateObject(appender_);
  }
  inherited::InternalPost();
}

// ---- TZSPExec and TQELZeosSelectProc ---------------------------------------------------------

TZSPExec::TZSPExec(TQELZeosSelectProc* dataSet) : TCustomSQLExec(dataSet), dataSet_(dataSet) {}

void TZSPExec::Changed(TSPExecEvents) {
  // Any change of the routine's name, parameters or data leads to a rebuilt statement, whichever
  // event is reported.
  if (dataSet_) dataSet_->BuildStatement();
}

TQELZeosSelectProc::TQELZeosSelectProc(TComponent* owner) : TQELZeosQLocation(owner) {
  spExec_ = Create<TZSPExec>(this);
}

TQELZeosSelectProc::~TQELZeosSelectProc() { delete spExec_; }

void TQELZeosSelectProc::SetSPExec(TZSPExec* value) {
  // The values are copied into the owned object; the caller keeps its own. Null and
  // self-assignment do nothing.
  if (value && value != spExec_) spExec_->Assign(value);
}

std::string TQELZeosSelectProc::ObjectName() const { return spExec_ ? spExec_->Name() : std::string(" "); }

void TQELZeosSelectProc::SetObjectName(const std::string& name) { spExec_->SetName(name); }

std::string TQELZeosSelectProc::ProcExec() const { return spExec_->Data(); }

void TQELZeosSelectProc::SetProcExec(const std::string& text) { spExec_->SetData(text); }

std::int32_t TQELZeosSelectProc::QueryInterface(const TGUID& iid, void** out) {
  // ISelectProc is answered by the owned routine object, not by the data set, so callers asking
  // for it work on spExec_ directly.
  if (iid == ISelectProc::IID && spExec_) return spExec_->QueryInterface(iid, out);
  return inherited::QueryInterface(iid, out);
}

namespace {

// The statement of a list that names an exec routine (PostgreSQL only).
bool ExecNameStatement(const std::string& exec, const std::string& params, std::string& sql) {
  if (ServerKind != dbkPGS) return false;
  // The placeholders are removed in both spellings, with and without a space after the comma. From
  // ":A,:FILTER,:ORDER", p1 keeps ":A,:FILTER" and p2 keeps ":A". A placeholder standing first in
  // the list has no comma before it and stays.
  std::string p1 = StringReplace(StringReplace(params, ",:ORDER", "", rfReplaceAll), ", :ORDER", "", rfReplaceAll);
  std::string p2 = StringReplace(StringReplace(p1, ",:FILTER", "", rfReplaceAll), ", :FILTER", "", rfReplaceAll);
  // A "?" or "/" splits the name into a routine to run and a source to read, and decides which
  // placeholders the routine gets. "f?t" with ":A,:ORDER" gives "SELECT f(:A) ; SELECT * FROM t";
  // "/" does the same but also drops :FILTER. A name without either mark is selected from directly
  // with all parameters.
  if (exec.find('?') != std::string::npos)
    sql = "SELECT " + StringReplace(exec, "?", "(" + p1 + ")" + " ; SELECT * FROM ", rfReplaceAll);
  else if (exec.find('/') != std::string::npos)
    sql = "SELECT " + StringReplace(exec, "/", "(" + p2 + ")" + " ; SELECT * FROM ", rfReplaceAll);
  else
    sql = "SELECT * FROM " + exec + "(" + params + ")";
  return true;
}

}  // namespace

void TQELZeosSelectProc::BuildStatement() {
  TQELZeosControl* control = ListControl();
  const std::string name = spExec_ ? spExec_->Name() : std::string();
  // Nothing is built without a control, an alias description or a routine name, or while the data
  // set is open, so the rows being shown keep the statement they came from.
  if (!control || !control->GetAliasDesc() || name.empty() || Active()) return;
  const std::string params = spExec_->Params();
  TDBListDesc* list = control->DBListDesc();
  // Starts from the current text, so a case below that sets nothing, such as an unknown call kind,
  // leaves the statement as it was.
  std::string sql = DataSetSQL(this);
  // Comparing with a single space rules out both an empty name and a name that is just one space.
  if (list && list->ExecName() > " ") {
    ExecNameStatement(list->ExecName(), params, sql);
  } else if (name[0] == '*') {
    // The "*" asks for the select form whatever the alias's call kind.
    sql = "SELECT * FROM " + QualifiedObjectName(control, name.substr(1)) + "(" + params + ")";
  } else {
    std::string qualified = QualifiedObjectName(control, name);
    auto* alias = ClassOrNil<TAliasDesc>(control->GetAliasDesc());
    TConnDesc* conn = alias ? alias->Conn() : nullptr;
    switch (conn ? conn->SelectProcKind() : spkUnknown) {
      case spkExec:
        sql = "EXEC " + qualified + " " + params;
        break;
      case spkSelect:
        sql = "SELECT * FROM " + qualified + "(" + params + ")";
        break;
      case spkCursor: {
        if (list && AnsiSameText(list->Name(), "QEL") && DefaultDescList)
          if (TDBListDesc* named = DefaultDescList->FindList(qualified)) qualified = named->TableName();
        // With a temporary table the routine is only called here; DoBeforeOpen runs it and then
        // selects from that table. Without one the cursor's rows are read through TABLE(...).
        if (list && !list->GetTempTableName(0).empty()) {
          sql = "CALL " + qualified + "(" + params + ")";
        } else {
          sql = "SELECT * FROM TABLE(" + qualified + "(" + params + "))";
          // Set at once, before the filter is looked up, because the FILTER parameter belongs to
          // this new text. With FILTER "B = 2" the result ends in "RES where B = 2".
          SetDataSetSQL(this, sql);
          TParam* filter = Params()->FindParam("FILTER");
          if (filter && !IsBlankValue(filter->Value())) sql += " RES where " + filter->AsString();
        }
        break;
      }
      default:
        break;
    }
  }
  SetDataSetSQL(this, sql);
  FillParams();
}

TClass TQELZeosSelectProc::GetFieldClass(TFieldType type) const {
  // The framework's own field classes take precedence; the inherited choice is used only for types
  // that have none.
  if (TClass framework = FieldClassForType(type)) return framework;
  return inherited::GetFieldClass(type);
}

// ---- TQELZeosSPList -----------------------------------------------------------------------

TQELZeosSPList::TQELZeosSPList(TComponent* owner) : TQELZeosSelectProc(owner) {}

TQELZeosSPList::~TQELZeosSPList() = default;

void TQELZeosSPList::SetMasterDataSetUpdate(TDataSet* dataSet) {
  // Leaving early for the same data set avoids asking for a second free notification. Otherwise
  // the request moves from the old data set to the new one.
  if (masterDataSetUpdate_ == dataSet) return;
  if (masterDataSetUpdate_) masterDataSetUpdate_->RemoveFreeNotification(this);
  masterDataSetUpdate_ = dataSet;
  if (dataSet) dataSet->FreeNotification(this);
}

std::int32_t TQELZeosSPList::QueryInterface(const TGUID& iid, void** out) {
  return inherited::QueryInterface(iid, out);
}

// Names the fields that identify a row, separated by semicolons. Explicitly set key fields win,
// then whatever the list control gives. The guess by the first column is reached only without a
// control, and only in an open set that has no ID field.
std::string TQELZeosSPList::KeyFieldNames() const {
  if (!uniqueKeyFields_.empty()) return uniqueKeyFields_;
  // The list's primary fields, else the longest key its links look up by.
  if (TQELZeosControl* control = ListControl()) return KeyFieldNamesOf(control, "ID");
  if (Active() && !FindField("ID") && FieldCount() > 0) return Fields()->Fields(0)->FieldName();
  return "ID";
}

Variant TQELZeosSPList::CurrentKeyValue() {
  const std::string names = KeyFieldNames();
  // A closed data set answers null, so code that reopens has to read the key before closing.
  if (names.empty() || !Active()) return Variant::Null();
  readingKey_ = true;
  // The flag is lowered even if reading the fields throws, so it does not stay set after a failed
  // reading.
  ScopeExit done([this] { readingKey_ = false; });
  keyValue_ = FieldValues(names);
  return keyValue_;
}

void TQELZeosSPList::DataEvent(TDataEvent event, std::intptr_t info) {
  // A property change can bring other save statements, so the next edit or save has to prepare
  // them again.
  if (event == dePropertyChange) updatesPrepared_ = false;
  inherited::DataEvent(event, info);
}

// ---- Opening ------------------------------------------------------------------------------

void TQELZeosSPList::DoBeforeOpen() {
  if (ListControl()) ListControl()->OpenLookupDataSets();
  std::vector<std::string> lines = SQLLines(this);
  // A first line that is commented out is activated for this opening: "-- SELECT f(:A)" loses its
  // first three characters and gains a semicolon, giving "SELECT f(:A);". This applies only when
  // the statement has more than one line.
  if (lines.size() > 1 && lines[0].compare(0, 10, "-- SELECT ") == 0) {
    SQL()->SetStrings(0, lines[0].substr(3) + ";");
    lines[0] = SQL()->Strings(0);
  }
  const std::string logged = DataSetSQL(this);
  LogStatementStart(Name(), "DoBeforeOpen", logged);
  const double start = StatementClock();
  inherited::DoBeforeOpen();
  TDBListDesc* list = ListDesc();
  std::string filterText;
  std::string orderText;
  TParam* filter = Params()->FindParam("FILTER");
  TParam* order = Params()->FindParam("ORDER");
  if (filter) {
    filterText = filter->AsString();
    // A direction the parameter already has is kept; only an unknown one is taken from the list's
    // description.
    if (filter->ParamType() == ptUnknown && list) filter->SetParamType(list->FilterParamType());
  }
  if (order) {
    orderText = order->AsString();
    if (order->ParamType() == ptUnknown && list) order->SetParamType(list->OrderParamType());
  }
  if (lines.size() > 1 && lines[1].compare(0, 5, "-- ; ") == 0)
    SQL()->SetStrings(1, StringReplace(lines[1], "-- ", "", rfReplaceAll));
  const std::string tempTable = list ? list->GetTempTableName(0) : std::string();
  if (IsOracle() && !tempTable.empty()) {
    // An ORDER parameter that goes both ways needs room for the text the routine returns, so one
    // without a size gets 999 characters.
    if (order && order->ParamType() == ptInputOutput && order->Size() == -1) order->SetSize(999);
    // The routine is run first to fill the temporary table, and the data set then opens on a plain
    // select from it. The returned ORDER has to be read before SetDataSetSQL replaces the
    // statement it belongs to.
    ExecSQL();
    if (order && order->ParamType() == ptInputOutput) orderText = order->AsString();
    std::string sql = "SELECT * FROM " + tempTable + " RES";
    if (!filterText.empty()) sql += " where " + filterText;
    SetDataSetSQL(this, sql);
    // The new select no longer binds FILTER. Forgetting the parameter sends a later condition into
    // the data set's own filter instead of a parameter that is not used any more.
    filter = nullptr;
    if (orderText.empty()) orderText = list->OrderBy();
  }
  if (list) {
    if (IsOracle() && uniqueKeyFields_ == "UID") uniqueKeyFields_ = "UIDT";
    if (!ComponentState().Contains(csDesigning)) {
      const std::string condition = ListControl() ? ListControl()->ConditionToApply() : std::string();
      // The condition replaces the filter collected so far. With a FILTER parameter it goes to the
      // server as that parameter's value; without one it is set as the data set's own filter and
      // switched on. Equal values are not assigned again.
      if (!condition.empty()) {
        filterText = condition;
        if (filter) {
          if (filter->AsString() != condition) filter->SetAsString(condition);
        } else {
          if (Filter() != condition) SetFilter(condition);
          SetFiltered(true);
        }
      }
      if (IsOracle()) {
        std::string sql = DataSetSQL(this);
        // Any condition already in the text is cut first, so a temporary table's select does not
        // end up with two where clauses. With filter "B = 2" and order "N", "SELECT * FROM T RES
        // where A = 1" becomes "SELECT * FROM T RES where B = 2 order by N".
        if (!filterText.empty()) sql = WithoutWhere(sql) + " where " + filterText;
        if (!orderText.empty()) sql += " order by " + orderText;
        SetDataSetSQL(this, sql);
      }
    }
  }
  LogStatementEnd(Name(), "DoBeforeOpen", DataSetSQL(this), StatementClock() - start);
}

void TQELZeosSPList::CreateFields() {
  // The inherited call comes first, because the fields below exist only after it.
  inherited::CreateFields();
  if (ServerKind != dbkMSS)
    for (int i = 0; i < FieldCount(); ++i) Fields()->Fields(i)->SetReadOnly(false);
  if (ListControl()) ListControl()->CreateFieldsForProps();
}

void TQELZeosSPList::DoOnCalcFields() {
  // Defaults are filled in first, so that the event handler and then the list owner's calculation
  // can overwrite them.
  FillCalcFieldDefaults(ListControl());
  inherited::DoOnCalcFields();
  if (TListDesc* list = ListControl() ? ListControl()->ListDesc() : nullptr; list && list->Owner())
    list->Owner()->DoCalcFields(this);
}

// ---- Saving -------------------------------------------------------------------------------

namespace {

// The statement in the server's form (PostgreSQL selects from the routine).
std::string UpdateStatementText(const std::string& text) { return ExecToSelect(text); }

void SetStatement(TStrings* target, const std::string& text) {
  std::string current;
  for (int i = 0; i < target->Count(); ++i) current += (i > 0 ? "\r\n" : "") + target->Strings(i);
  if (current != text) target->SetText(text);
}

}  // namespace

// Takes the save statements from the list's description, once until a property change clears the
// flag. A list with all three statements gets an update object; one with only an insert statement
// and parameters passes the parameters to the routine object. The flag is set even if neither case
// applies, so the check is not repeated at every edit.
void TQELZeosSPList::PrepareUpdates() {
  TDBListDesc* list = ListDesc();
  if (updatesPrepared_ || !list) return;
  if (!list->InsertSQL().empty() && !list->ModifySQL().empty() && !list->DeleteSQL().empty()) {
    if (!updateSQL_) {
      updateSQL_ = Create<TZUpdateSQL>(this);
      SetUpdateObject(updateSQL_);
    }
    // Called before the three texts are read, so that they are read as the description has
    // prepared them.
    list->PrepareUpdateSQL();
    SetStatement(updateSQL_->InsertSQL(), UpdateStatementText(list->InsertSQL()));
    SetStatement(updateSQL_->ModifySQL(), UpdateStatementText(list->ModifySQL()));
    SetStatement(updateSQL_->DeleteSQL(), UpdateStatementText(list->DeleteSQL()));
  } else if (!list->InsertSQL().empty() && !list->Params().empty()) {
    SPExec()->SetParams(list->Params());
  }
  updatesPrepared_ = true;
}

namespace {

// The transaction of the list's connection: the list control answers it
// through its alias's connection descriptor when asked, not from its class's
// table of interfaces.
TIntfRef<ITransactionControl> ListTransaction(TQELZeosControl* control) {
  void* out = nullptr;
  if (!control || control->QueryInterface(ITransactionControl::IID, &out) != S_OK || !out) return {};
  auto* found = static_cast<ITransactionControl*>(out);
  TIntfRef<ITransactionControl> held(found);
  // The reference handed out by QueryInterface is given back here, since held keeps one of its
  // own. Releasing before held exists could destroy the object; not releasing would leak it.
  static_cast<IInterface*>(found)->Release();
  return held;
}

}  // namespace

void TQELZeosSPList::StartSave() {
  // Prepared before the transaction begins, so a failure there leaves no transaction open.
  PrepareUpdates();
  if (auto trn = ListTransaction(ListControl())) trn->StartTransaction();
}

void TQELZeosSPList::FinishSave() {
  auto trn = ListTransaction(ListControl());
  try {
    // Applying and committing form one step: if either throws, the transaction is rolled back and
    // the error goes on to the caller. Without a transaction control the updates are simply
    // applied.
    ApplyUpdates();
    if (trn) trn->Commit();
  } catch (...) {
    if (trn) trn->Rollback();
    throw;
  }
  // A rollback of the connection reads the rows of an updated data set again.
  if (ListControl()) ListControl()->SetUpdated(true);
}

// Ends the transaction of a save whose statement was refused. It is called while the refusal is
// being handled, so it must not throw: a second exception would replace the message meant for the
// user.
void TQELZeosSPList::EndRefusedSave() noexcept {
  try {
    if (auto trn = ListTransaction(ListControl())) trn->Commit();
  } catch (...) {
    // The refusal is what the user is told; a lost link says so again later.
  }
}

namespace {

// Runs a save's statement; should the server refuse it, `end` closes the
// save before the refusal goes on to the user. A statement the user gave
// up has no answer yet: ending its save would wait for it again, so the
// transaction is left to the next save, and the link settles meanwhile.
template <typename Statement, typename End>
void RunSaveStatement(Statement&& statement, End&& end) {
  try {
    statement();
  } catch (const EZDatabaseError& error) {
    if (!IsGivenUp(error)) end();
    throw;
  } catch (...) {
    end();
    throw;
  }
}

}  // namespace

void TQELZeosSPList::InternalPost() {
  // The transaction was opened in DoBeforePost and is normally closed in DoAfterPost, which is not
  // reached when the post is refused. Without closing it here it would stay open.
  RunSaveStatement([this] { inherited::InternalPost(); }, [this] { EndRefusedSave(); });
}

void TQELZeosSPList::InternalDelete() {
  RunSaveStatement([this] { inherited::InternalDelete(); }, [this] { EndRefusedSave(); });
}

// The transaction around a save is the save's as well: a server that
// refuses to begin or end it (a lost link) is told under the save's lead.
void TQELZeosSPList::DoBeforePost() {
  inherited::DoBeforePost();
  // Checked before the transaction begins, so a missing value is refused without leaving one open.
  CheckRequiredFields(this);
  WithServerErrorsFramed(SaveLead(), [this] { StartSave(); });
}

void TQELZeosSPList::DoAfterPost() {
  WithServerErrorsFramed(SaveLead(), [this] { FinishSave(); });
  // Comes after the commit, so a failed reading no longer endangers the save, and before the
  // inherited step, so that AfterPost handlers already see the values the server stored.
  ReadSavedRowBack();
  inherited::DoAfterPost();
}

namespace {

bool IsIntegerKey(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftLargeint || type == ftAutoInc;
}

// Accepts letters, digits and underscores, not starting with a digit: "ID_2" passes, while "2ID"
// and "MY ID" do not. The casts are needed because the character functions are undefined for
// negative char values.
bool IsPlainName(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

}  // namespace

// What the server stored may differ from what was sent: a column rounds, a
// default or a trigger fills in. The record takes the row as the server
// keeps it, so that the values the next save sends as the ones it read are
// the server's own, and the user's next save of the row is not refused as
// another user's change. The row is asked for through the list's own
// statement, its filter narrowed to the record's key: a key of one integer
// field, so that the condition is built of a field name and a number only.
// A list without a filter, or a failed reading, keeps the record as sent:
// the save itself has succeeded, and inside a transaction still open (the
// automatic save off) a savepoint keeps a failed reading from undoing it.
void TQELZeosSPList::ReadSavedRowBack() {
  if (ServerKind != dbkPGS || !StatementParams()) return;
  const std::string names = KeyFieldNames();
  TField* key = names.find(';') == std::string::npos ? FindField(names) : nullptr;
  if (!key || key->FieldKind() != fkData || key->IsNull() || !IsIntegerKey(key->DataType()) ||
      !IsPlainName(key->FieldName()))
    return;
  if (!Params()->FindParam("FILTER")) return;
  // A copy is narrowed, so the list's own FILTER keeps its value. For a record whose ID is 42 the
  // copy asks for "ID = 42".
  TParams params;
  params.Assign(Params());
  params.FindParam("FILTER")->SetAsString(key->FieldName() + " = " + std::to_string(key->AsLargeInt()));
  TZConnection& connection = CheckConnection();
  const bool inTransaction = connection.InTransaction();
  try {
    // In PostgreSQL an error makes the whole open transaction unusable until it goes back to a
    // savepoint, so one is set before the reading and released after it succeeds.
    if (inTransaction) connection.Execute("SAVEPOINT qel_saved_row", nullptr);
    ReReadCurrentRecord(StatementText(), &params, key);
    if (inTransaction) connection.Execute("RELEASE SAVEPOINT qel_saved_row", nullptr);
  } catch (const Exception& error) {
    // The error is only logged, because the record has already been saved and the user should not
    // be told that the save failed.
    WriteLogText(error.Message(), "ReadSavedRowBack");
    // A reading the user gave up is undone by the link when its answer
    // comes; going back now would wait for that answer again.
    if (inTransaction && connection.InTransaction() && !IsGivenUp(error)) {
      try {
        connection.Execute("ROLLBACK TO SAVEPOINT qel_saved_row", nullptr);
      } catch (const Exception&) {
      }
    }
  }
}

void TQELZeosSPList::DoBeforeDelete() {
  inherited::DoBeforeDelete();
  WithServerErrorsFramed(DeleteLead(), [this] { StartSave(); });
}

void TQELZeosSPList::DoAfterDelete() {
  WithServerErrorsFramed(DeleteLead(), [this] { FinishSave(); });
  inherited::DoAfterDelete();
}

void TQELZeosSPList::DoBeforeEdit() {
  inherited::DoBeforeEdit();
  PrepareUpdates();
  if (ListControl()) ListControl()->BeforeEdit();
}

void TQELZeosSPList::DoBeforeInsert() {
  inherited::DoBeforeInsert();
  PrepareUpdates();
  if (ListControl()) ListControl()->BeforeInsert();
}

void TQELZeosSPList::DoOnNewRecord() {
  // With a list control, its NewRecord takes over and the inherited step is not run from here; the
  // inherited one serves a data set without a control.
  if (ListControl()) ListControl()->NewRecord();
  else inherited::DoOnNewRecord();
}

// A result the driver treats as read-only can still be edited once an update object supplies the
// statements that write it.
bool TQELZeosSPList::GetCanModify() const { return inherited::GetCanModify() || UpdateObject() != nullptr; }

// ---- Finding and refreshing ------------------------------------------------------------------

namespace {

// A compound key is blank only if all its parts are: {Null, 5} still counts as a key. An empty
// string is not blank here, unlike in IsBlankValue.
bool KeyIsBlank(const Variant& values) {
  if (!VarIsArray(values)) return VarIsEmpty(values) || VarIsNull(values);
  for (int i = VarArrayLowBound(values, 1); i <= VarArrayHighBound(values, 1); ++i)
    if (!KeyIsBlank(VarArrayGet(values, {i}))) return false;
  return true;
}

bool KeysEqual(const Variant& a, const Variant& b) {
  if (VarIsArray(a) != VarIsArray(b)) return false;
  if (!VarIsArray(a)) {
    // As in SQL, null equals nothing, not even another null, so a key with a null part matches no
    // row.
    if (VarIsNull(a) || VarIsNull(b) || VarIsEmpty(a) || VarIsEmpty(b)) return false;
    try {
      return VarEquals(a, b);
    } catch (const Exception&) {
      return false;  // values that cannot be compared are different keys
    }
  }
  const int low = VarArrayLowBound(a, 1);
  const int high = VarArrayHighBound(a, 1);
  if (high - low != VarArrayHighBound(b, 1) - VarArrayLowBound(b, 1)) return false;
  // Arrays are compared by position, whatever their lower bounds. If a runs from 0 to 1 and b from
  // 1 to 2, element 0 of a is compared with element 0 - 0 + 1 = 1 of b.
  for (int i = low; i <= high; ++i)
    if (!KeysEqual(VarArrayGet(a, {i}), VarArrayGet(b, {i - low + VarArrayLowBound(b, 1)}))) return false;
  return true;
}

}  // namespace

bool TQELZeosSPList::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
  if (KeyIsBlank(keyValues)) return false;
  const bool byUniqueKey = keyFields == uniqueKeyFields_;
  // If the cursor already stands on the wanted row it is not moved, which avoids needless
  // scrolling.
  if (byUniqueKey && Active() && !IsEmpty() && KeysEqual(CurrentKeyValue(), keyValues)) return true;
  bool found = false;
  try {
    found = inherited::Locate(keyFields, keyValues, options);
  } catch (const Exception&) {
    // An error in the inherited search counts as "not found", so a key of an unsuitable type does
    // not reach the user as an exception.
    found = false;
  }
  if (!byUniqueKey) return found;
  if (found) {
    const Variant current = CurrentKeyValue();
    // The row the inherited search stopped at is checked against the full key, since its
    // comparison may be looser than KeysEqual. For a partial search on one field a matching
    // beginning is enough: "ab" accepts "abc".
    if (KeysEqual(current, keyValues)) return true;
    if (options.Contains(loPartialKey) && keyFields.find(';') == std::string::npos &&
        (VarIsStr(keyValues) || VarIsEmpty(keyValues)) &&
        AnsiStartsText(VarToStr(keyValues), VarToStr(current)))
      return true;
  }
  auto guard = AutoDisableControls(this, true);
  // Exact search row by row, used when the inherited search gave no exact match. It may visit the
  // whole set, so controls are disabled meanwhile.
  for (First(); !Eof(); Next())
    if (KeysEqual(CurrentKeyValue(), keyValues)) return true;
  First();
  return found;
}

void TQELZeosSPList::ReopenAt(const Variant& key, bool fallback) {
  Close();
  Open();
  RestoreHiddenFields();
  const std::string names = KeyFieldNames();
  if (KeyIsBlank(key)) return;
  if (Locate(names, key, {}) || !fallback) return;
  const std::size_t last = names.rfind(';');
  if (last == std::string::npos) return;
  const std::string shorter = names.substr(0, last);
  // With the fallback, a compound key that is gone is tried once more without its last field: for
  // "A;B" and {1, 2} the search is for A = 1, which lands on a neighbouring row of the same group.
  const Variant shorterKey =
      shorter.find(';') == std::string::npos && VarIsArray(key) ? VarArrayGet(key, {VarArrayLowBound(key, 1)}) : key;
  try {
    inherited::Locate(shorter, shorterKey, {});
  } catch (const Exception&) {
  }
}

void TQELZeosSPList::RefreshRows() {
  // An unfinished edit is dropped, not saved, before the rows are read again.
  if (State() == dsEdit || State() == dsInsert) Cancel();
  if (!Active() || uniqueKeyFields_.empty()) {
    inherited::RefreshRows();
    return;
  }
  auto guard = AutoDisableControls(this, true);
  // The key is read before the pending updates are cancelled and the set is closed, while the
  // current row is still there to read it from.
  const Variant key = CurrentKeyValue();
  CancelUpdates();
  ReopenAt(key, true);
}

void TQELZeosSPList::InternalRefresh() {
  if (uniqueKeyFields_.empty()) {
    inherited::InternalRefresh();
    return;
  }
  // Read before the inherited refresh, which replaces the rows.
  const Variant key = CurrentKeyValue();
  inherited::InternalRefresh();
  std::vector<TField*> fields;
  GetFieldList(fields, uniqueKeyFields_);
  std::vector<Variant> values;
  // LocateRecord takes one value per field, so a compound key is spread into a list and a simple
  // one becomes a list of one. If the counts differ, the key is blank or the row is gone, the
  // cursor goes to the first row.
  if (VarIsArray(key)) {
    for (int i = VarArrayLowBound(key, 1); i <= VarArrayHighBound(key, 1); ++i) values.push_back(VarArrayGet(key, {i}));
  } else {
    values.push_back(key);
  }
  TBookmark found;
  if (!KeyIsBlank(key) && values.size() == fields.size() && LocateRecord(fields, values, {}, found))
    InternalGotoBookmark(found);
  else
    InternalFirst();
}

void TQELZeosSPList::RestoreHiddenFields() {
  // The list shows again the field views it hid; the key is read afresh.
  if (Active()) CurrentKeyValue();
}

void TQELZeosSPList::SetBatchMode(bool value) {
  if (value == batchMode_) return;
  batchMode_ = value;
  // Entering batch mode only records the state. Leaving it announces the finished batch and then
  // reads the rows again.
  if (value) return;
  AfterBatchUpdate(this);
  RefreshRows();
}

void TQELZeosSPList::ReopenWithoutMaster() {
  const std::string fields = MasterFields();
  SetMasterFields("");
  // The master link is restored when the scope ends, even if Close or Open throws. The names are
  // captured by value, because the property itself is empty by then.
  ScopeExit restore([this, fields] { SetMasterFields(fields); });
  Close();
  Open();
}

void TQELZeosSPList::LookupParams(const std::string& keyFields, const Variant& keyValues, const Variant&) {
  std::vector<std::string> names;
  std::string rest = keyFields;
  // Splits at semicolons and trims each name: "A; B" gives "A" and "B". A trailing semicolon adds
  // no empty name.
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    names.push_back(Trim(rest.substr(0, semi)));
    rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
  }
  bool changed = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TParam* param = Params()->FindParam(names[i]);
    if (!param) continue;
    // Values are matched to names by position, and a name without a parameter still uses up its
    // place. An array therefore needs a value for each name that has a parameter, while a single
    // value is used for all of them.
    const Variant value = VarIsArray(keyValues)
                              ? VarArrayGet(keyValues, {VarArrayLowBound(keyValues, 1) + static_cast<int>(i)})
                              : keyValues;
    if (param->IsNull() != (VarIsNull(value) || VarIsEmpty(value)) || !VarEquals(param->Value(), value)) {
      param->SetValue(value);
      changed = true;
    }
  }
  // The set is reopened only if a parameter really changed or the set was closed, so looking up
  // the same key again costs no query.
  if (changed || !Active()) {
    Close();
    Open();
  }
}

}  // namespace qel
