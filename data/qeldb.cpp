/*
 * Keeps the program's aliases and drives what happens to the data sets opened through them.
 * TQELAliasList publishes itself in the environment and commits or rolls back every connection its
 * aliases reach; TQELLocationControl ties one data set to that list, copies the current record
 * into a new one and supplies keys and defaults. Further functions fill query parameters from
 * master data sets or formulas and complete connection strings from the command line, the start
 * parameters and the cache. The current alias list and the connection cache are process-wide, so
 * the order in which components ask for a list matters.
 */
#include "data/qeldb.h"

#include <functional>
#include <memory>

#include "core/qelclasses.h"
#include "core/qellib.h"
#include "core/qelunits.h"
#include "data/qelcounter.h"
#include "data/qellib.h"
#include "data/qelvalues.h"
#include "platform/classes/streams.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"

namespace qel {

QEL_RTTI(TQELAliasDesc) {}
QEL_RTTI(TQELRegularFieldData) {}
QEL_RTTI(TQELLocationControl) {
  c.Property("TableOptions", &TQELLocationControl::TableOptions, &TQELLocationControl::SetTableOptions);
  c.Property("DCOptions", &TQELLocationControl::DCOptions, &TQELLocationControl::SetDCOptions);
  c.Property("CopyRecord", &TQELLocationControl::CopyRecord, &TQELLocationControl::SetCopyRecord);
  c.Property("CopyDataInProgress", &TQELLocationControl::CopyDataInProgress);
  c.Property("AliasID", &TQELLocationControl::AliasID, &TQELLocationControl::SetAliasID)
      .Stored(&TQELLocationControl::IsAliasIDStored);
}
QEL_RTTI(TQELAliasList) {
  c.Implements<IrAliases>();
  c.Implements<IrTrnCtrl>();
  c.Implements<IrVerCtrl>();
  c.Implements<IAliasListRef>();
}

namespace {

// A connection that stays in its transaction after this many roll-backs or
// commits is left alone.
constexpr int kMaxRollbackLevels = 1000;

// currentList is the list last supplied by a component's owner, or the default one, and is not
// owned through this pointer; defaultList is owned and freed by FinalizeQeldb.
TQELAliasList* currentList = nullptr;
TQELAliasList* defaultList = nullptr;

// The default list lives as long as the program's units: it holds the
// aliases the settings loaded, which a later start must read again.
void FinalizeQeldb() {
  delete defaultList;  // its destructor clears both pointers
  currentList = nullptr;
}

[[maybe_unused]] const bool qeldbRegistered =
    RegisterUnit({UnitRank::qeldb, "qeldb", nullptr, &FinalizeQeldb});

// Empties a service slot only while it still points to this object, so a destructor cannot remove
// a successor.
template <class I>
void ClearIfOurs(TIntfRef<I>& slot, I* ours) {
  if (slot.Get() == ours) slot = nullptr;
}

IrTrnCtrl* EnvTrnCtrl() { return RootEnv ? RootEnv->TrnCtrl.Get() : nullptr; }

void DisableTransactionActions() {
  if (IrTrnCtrl* actions = EnvTrnCtrl()) actions->SetEnabled(false);
}

void ClearUpdatedFlags(TConnectionControl* control) {
  for (int i = 0; i < control->GetDataSetCount(); ++i)
    if (auto flags = IntfOf<ITableDesc>(control->GetDataSet(i))) flags->SetUpdated(false);
}

// Rolls the connection back and re-reads what was updated on it.
void RollbackConnection(TConnectionControl* control, ITrnControl* connection) {
  // Filled before the roll-back, while the updated flags still tell which data sets differ from
  // the server; the flags are cleared only at the very end.
  TObjectList updated;  // drops what is freed meanwhile
  for (int i = 0; i < control->GetDataSetCount(); ++i) {
    TDataSet* dataSet = control->GetDataSet(i);
    auto flags = IntfOf<ITableDesc>(dataSet);
    if (dataSet && dataSet->Active() && flags && flags->GetUpdated()) updated.Add(dataSet);
  }
  // Transactions may be nested, so one Rollback need not end them: with three levels open the loop
  // runs three times. The limit keeps a connection that never leaves its transaction from hanging
  // the program.
  for (int level = 0; level < kMaxRollbackLevels && connection->InTransaction(); ++level)
    connection->Rollback();
  for (int i = 0; i < updated.Count(); ++i) {
    auto* dataSet = static_cast<TDataSet*>(updated.Items(i));
    ReopenKeepingRecord(dataSet);
    // A data set may publish a master whose content depends on it. That master is re-read after
    // the detail, so that it sees the restored rows.
    if (IsPublishedProp(dataSet, "MasterDataSetUpdate"))
      if (auto* master = ClassOrNil<TDataSet>(GetObjectProp(dataSet, "MasterDataSetUpdate")))
        ReopenKeepingRecord(master);
  }
  ClearUpdatedFlags(control);
}

}  // namespace

// ---- TQELAliasList ------------------------------------------------------------------------

TQELAliasList::TQELAliasList() : TAliasDescList(TQELAliasDesc::StaticClass()) {
  if (RootEnv) {
    RootEnv->Aliases = static_cast<IrAliases*>(this);
    // The main data module's controls drive the user's save, cancel and
    // version actions: the list's empty ones only fill a slot that has none,
    // so that the module, made before or after the list, keeps its own.
    if (!RootEnv->TrnCtrl) RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(this);
    if (!RootEnv->VerCtrl) RootEnv->VerCtrl = static_cast<IrVerCtrl*>(this);
  }
  const bool mssql = ServerKind == dbkMSS;
  TAliasDesc* setup = FindAlias("  SETUP  ");
  // QualifiedObjectName puts this prefix before table names: ITEMS in the setup alias becomes
  // dbo.SETUP_ITEMS on MSSQL and SETUP_ITEMS elsewhere.
  setup->SetObjectPrefix(mssql ? "dbo.SETUP_" : "SETUP_");
  setup->SetDisplayName("Основные настройки");
  TAliasDesc* main = FindAlias("QEL");
  main->SetObjectPrefix(mssql ? "dbo." : "");
  main->SetDisplayName("Основные данные");
}

TQELAliasList::~TQELAliasList() {
  // Only the entries that are still this list's: a later service keeps its own.
  if (RootEnv) {
    ClearIfOurs<IrAliases>(RootEnv->Aliases, this);
    ClearIfOurs<IrTrnCtrl>(RootEnv->TrnCtrl, this);
    ClearIfOurs<IrVerCtrl>(RootEnv->VerCtrl, this);
  }
  if (currentList == this) currentList = nullptr;
  if (defaultList == this) defaultList = nullptr;
}

// Visits the connection controls of each alias that implement ITrnControl and skips aliases
// without a connection. If two aliases share a connection description, its controls are visited
// twice; the second pass then normally finds no open transaction.
void TQELAliasList::ForEachConnection(const std::function<void(TConnectionControl*, ITrnControl*)>& step) {
  for (int a = 0; a < Count(); ++a) {
    TConnectionDesc* desc = AliasAt(a)->ConnDesc();
    if (!desc) continue;
    TObjectControls* controls = desc->ObjectControls();
    for (int i = 0; i < controls->Count(); ++i) {
      auto* control = ClassOrNil<TConnectionControl>(controls->Items(i));
      ITrnControl* connection = nullptr;
      if (!control || !GetObjIntf(control, &connection)) continue;
      step(control, connection);
    }
  }
}

void TQELAliasList::RollbackAll() {
  ForEachConnection(&RollbackConnection);
  DisableTransactionActions();
}

// The user's save: what every connection holds in its transaction is
// committed, so that a save with automatic saving switched off reaches the
// server; the data sets are in step with it again.
void TQELAliasList::CommitAll() {
  ForEachConnection([](TConnectionControl* control, ITrnControl* connection) {
    // One commit per nesting level, as in the roll-back; only when the outermost level is
    // committed does the server keep the changes.
    for (int level = 0; level < kMaxRollbackLevels && connection->InTransaction(); ++level)
      connection->Commit();
    ClearUpdatedFlags(control);
  });
  DisableTransactionActions();
}

// Besides answering, this moves the current list: once an owner supplies its own list, later calls
// without such an owner get that list too, until another owner supplies one.
TQELAliasList* GetAliasList(TComponent* component) {
  if (component) {
    if (auto ref = IntfOf<IAliasListRef>(component->Owner())) {
      currentList = ref->GetAliasList();
      return currentList;
    }
  }
  if (!currentList) {
    if (!defaultList) defaultList = Create<TQELAliasList>();
    currentList = defaultList;
  }
  return currentList;
}

// Asks the component itself, whereas GetAliasList asks the component's owner. The fallback passes
// nil, so it yields the current or the default list.
IAliasListRef* GetAliasListRef(TComponent* component) {
  if (auto ref = IntfOf<IAliasListRef>(component)) return ref.Get();
  return GetAliasList(nullptr);
}

void ReopenKeepingRecord(TDataSet* dataSet) {
  if (!dataSet) return;
  auto guard = AutoDisableControls(dataSet, true);
  auto key = IntfOf<IPrimaryKeyControl>(dataSet);
  // Key fields and values must be read before Close, when the record is still there. Without a key
  // the data set is reopened but the position is not restored.
  const std::string keyFields = key ? key->GetUniqueKeyFields() : std::string();
  const Variant keyValues = keyFields.empty() ? Variant() : key->GetKeyValue();
  dataSet->Close();
  dataSet->Open();
  // The result is ignored: if the record no longer exists, the data set simply stays where Open
  // and the failed search left it.
  if (!keyFields.empty()) dataSet->Locate(keyFields, keyValues, {});
}

// ---- TQELLocationControl ------------------------------------------------------------------

TQELLocationControl::TQELLocationControl(TComponent* dataSet) : TLocationControl(dataSet) {
  // The data set's owner, usually the form or module holding it, is asked first, so data sets of
  // one owner share its list.
  IAliasListRef* ref = GetAliasListRef(dataSet ? dataSet->Owner() : nullptr);
  aliasList_ = ref ? ref->GetAliasList() : nullptr;
  if (aliasList_) CoLinkObjects(this, aliasList_);
}

TQELLocationControl::~TQELLocationControl() = default;

void TQELLocationControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The list may be freed before this control; without this the pointer would dangle in
  // QueryInterface and SetObjectDescByName.
  if (operation == opRemove && aliasList_ && IsCoComponentOf(component, aliasList_)) aliasList_ = nullptr;
}

std::int32_t TQELLocationControl::QueryInterface(const TGUID& iid, void** out) {
  // Answered with the list's own interface, not one of this object. Without a list the request
  // goes on to the inherited code.
  if (iid == IAliasListRef::IID && aliasList_) {
    if (out) *out = static_cast<IAliasListRef*>(aliasList_);
    return S_OK;
  }
  if (iid == ITransactionControl::IID) {
    // Transactions belong to the connection, so the request is passed to the connection of the
    // data set's alias; with no alias or no connection the inherited answer applies.
    auto* alias = ClassOrNil<TAliasDesc>(GetAliasDesc());
    if (TConnDesc* conn = alias ? alias->Conn() : nullptr) return conn->QueryInterface(iid, out);
  }
  return inherited::QueryInterface(iid, out);
}

void TQELLocationControl::SetCopyRecord(bool value) {
  if (value) tableOptions_.Include(toCopyRecord);
  else tableOptions_.Exclude(toCopyRecord);
}

std::string TQELLocationControl::AliasID() const {
  TDBAliasDesc* alias = GetAliasDesc();
  return alias ? alias->Name() : std::string();
}

void TQELLocationControl::SetObjectDescByName(const std::string& name) {
  SetObjectDesc(aliasList_ ? aliasList_->FindAlias(name) : nullptr);
}

bool TQELLocationControl::CopyDataInProgress() const { return copy_ != nullptr; }

bool TQELLocationControl::CanCopyField(const TField* field) const {
  // ID is left out, in any letter case, so that a copied record does not take over the key of its
  // source.
  if (!field || field->FieldKind() != fkData || field->ReadOnly() || AnsiSameText(field->FieldName(), "ID"))
    return false;
  switch (field->DataType()) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime:
      return true;
    default:
      return field->IsBlob();
  }
}

bool TQELLocationControl::AssignKeyCounter(TField* field) {
  TQELCounter* counter = CurrentCounter();
  // Counter number 0 is used, and only for a null field, so a key that is already set is not
  // replaced.
  return counter && field && field->IsNull() && counter->AssignToField(0, field);
}

void TQELLocationControl::ApplyDefaults(const std::string&) {}

void TQELLocationControl::BeforeInsert() {
  TDataSet* dataSet = DataSet();
  // Runs while the source record is still current. A copy not yet pasted is kept rather than
  // overwritten, and an empty record is not worth copying.
  if (!dataSet || copy_ || !CopyRecord() || AllFieldsNull(dataSet)) return;
  auto copy = std::make_unique<std::vector<std::unique_ptr<TObject>>>();
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    if (!CanCopyField(field)) {
      // The empty entry keeps positions aligned: PasteCopy matches entry i with field i.
      copy->push_back(nullptr);
    } else if (field->IsBlob()) {
      auto stream = std::unique_ptr<TMemoryStream>(Create<TMemoryStream>());
      field->SaveToStream(*stream);
      copy->push_back(std::move(stream));
    } else {
      // A null source value is stored as Null, not as an empty variant, because PasteCopy skips
      // empty values but lets Null clear a default.
      copy->push_back(std::unique_ptr<TObject>(Create<TQELRegularFieldData>(field->IsNull() ? Variant::Null() : field->AsVariant())));
    }
  }
  // Handed over only when complete, so an exception while reading a field leaves no half-made
  // copy.
  copy_ = std::move(copy);
}

void TQELLocationControl::PasteCopy() {
  // Taken out of the member first: the copy serves one record, and CopyDataInProgress is already
  // false while the values are written.
  auto copy = std::move(copy_);
  TDataSet* dataSet = DataSet();
  // Entries are matched by position alone, so after a change in the number of fields the whole
  // copy is dropped.
  if (!copy || !dataSet || static_cast<int>(copy->size()) != dataSet->FieldCount()) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    TObject* entry = (*copy)[static_cast<std::size_t>(i)].get();
    if (auto* stream = ClassOrNil<TMemoryStream>(entry)) {
      if (field->IsBlob()) {
        stream->SetPosition(0);
        field->LoadFromStream(*stream);
      }
    } else if (auto* data = ClassOrNil<TQELRegularFieldData>(entry)) {
      if (!VarIsEmpty(data->Value)) field->SetValue(data->Value);  // null clears
    }
  }
}

void TQELLocationControl::NewRecord() {
  // The flag blocks re-entry: a nested call for the same record ends here. Both exits below must
  // drop it, or no later record would be initialised.
  if (!RaiseFlag(dfNewRecord)) return;
  try {
    TDataSet* dataSet = DataSet();
    auto guard = AutoDisableControls(dataSet, dcOptions_.Contains(dcOnNewRecord));
    // The order decides who wins: defaults first, then copied values, then the OnNewRecord
    // handler, which can override both.
    if (!CopyRecord() || AllFieldsNull(dataSet)) ApplyDefaults("*");
    if (CopyRecord()) PasteCopy();
    if (dataSet && dataSet->OnNewRecord) dataSet->OnNewRecord(dataSet);
  } catch (...) {
    // A leftover copy would make BeforeInsert refuse to take a new one, and its old values would
    // land in a later record.
    copy_.reset();
    DropFlag(dfNewRecord);
    throw;
  }
  DropFlag(dfNewRecord);
}

std::string QualifiedObjectName(TQELLocationControl* control, const std::string& name) {
  if (name.empty() || !control || control->Options().Contains(dcoFixedDatabaseName)) return name;
  auto* alias = ClassOrNil<TAliasDesc>(control->GetAliasDesc());
  if (!alias) return name;
  return alias->ObjectPrefix() + name + alias->ObjectSuffix();
}

TField* FindMasterField(TDataSet* dataSet, const std::string& fieldName, int depth) {
  TDataSet* master = dataSet;
  // Each level follows the data source to the next master: depth 1 is the direct master, 2 is the
  // master's master. Depths below 1 count as 1, and a broken chain gives nil.
  for (int level = 0; level < std::max(depth, 1); ++level) {
    TDataSource* source = master ? master->DataSource() : nullptr;
    master = source ? source->DataSet() : nullptr;
    if (!master) return nullptr;
  }
  return master->FindField(fieldName);
}

namespace {

// The longest field name a "+" reference may give.
constexpr std::size_t kMaxMasterFieldName = 100;

Variant FormulaValue(TDataSet* dataSet, const std::string& expression) {
  const bool designing = dataSet && dataSet->ComponentState().Contains(csDesigning);
  // The expression is first looked up as a stored value. If that gives null, or in the designer,
  // it runs as a script: X becomes "Result := X;".
  Variant value = designing ? Variant::Null() : GetValueV(expression);
  if (VarIsNull(value) || designing) {
    value = Variant::Null();
    if (IClsRoot* root = RootEnv ? RootEnv->ClsRoot() : nullptr)
      root->RunFormula(value, dataSet, "Result := " + expression + ";");
  }
  return VarIsBlank(value) ? Variant::Null() : value;
}

}  // namespace

// The parameter's name says where its value comes from. "_X" is an expression, "+NAME" a field of
// the master, ".NAME" a field of the master's master, and "3" a field reference resolved in the
// master. Other names are left alone. True means that a source field was found and copied.
bool AssignParamFromSource(TDataSet* dataSet, TParam* param) {
  if (!param) return false;
  const std::string& name = param->Name();
  if (name.empty()) return false;
  if (name[0] == '_') {
    param->SetValue(FormulaValue(dataSet, name.substr(1)));
    // False here means only that no field supplied the value; the parameter has been set all the
    // same.
    return false;
  }
  int depth = 1;
  std::string ref;
  if (name[0] == '+') {
    ref = name.substr(1, kMaxMasterFieldName);
  } else if (name[0] == '.' || (name[0] >= '0' && name[0] <= '9')) {
    std::size_t dots = 0;
    while (dots < name.size() && name[dots] == '.') ++dots;
    // Each leading dot goes one master further: "..NAME" has two dots, so depth is 3.
    depth += static_cast<int>(dots);
    ref = name.substr(dots);
  } else {
    return false;
  }
  TField* field = nullptr;
  // A reference starting with a digit needs the master itself to be turned into a field name, so
  // the chain is walked here instead of in FindMasterField.
  if (!ref.empty() && ref[0] >= '0' && ref[0] <= '9') {
    TDataSet* master = dataSet;
    for (int level = 0; level < depth && master; ++level)
      master = master->DataSource() ? master->DataSource()->DataSet() : nullptr;
    if (master) field = master->FindField(FieldNameByRef(master, ref));
  } else {
    field = FindMasterField(dataSet, ref, depth);
  }
  if (!field) return false;
  FieldToParam(param, field);
  return true;
}

void FieldToParam(TParam* param, TField* field) {
  if (!param || !field) return;
  // Memos are blob fields too, but travel as text (below).
  const TFieldType fieldType = field->DataType();
  const bool memo = fieldType == ftMemo || fieldType == ftWideMemo || fieldType == ftFmtMemo;
  if (field->IsBlob() && !memo) {
    param->SetDataType(ftBlob);
    TMemoryStream stream;
    field->SaveToStream(stream);
    // An empty blob is passed as a cleared parameter, not as a blob of zero bytes.
    if (stream.Size() > 0) param->SetAsBlob(stream.Bytes());
    else param->Clear();
    return;
  }
  TFieldType type = field->DataType();
  // Fixed-width text keeps its own type, so the parameter is not treated as variable-length text.
  if (auto* text = ClassOrNil<TStringField>(field); text && text->FixedChar()) type = ftFixedChar;
  // A memo with a declared size of 256 or more travels as an ordinary string; smaller or unsized
  // ones stay memos.
  if (type == ftMemo && field->Size() >= 256) type = ftString;
  param->SetDataType(type);
  param->SetValue(field->AsVariant());
  param->SetSize(field->DataSize());
  // For these decimal types the field's Size is the number of decimal places, which the parameter
  // holds as its scale.
  if (type == ftBCD || type == ftFMTBcd) param->SetNumericScale(field->Size());
}

void SetFieldIndex(TField* field, int index) {
  if (!field || index < 0 || !field->DataSet()) return;
  const int last = field->DataSet()->FieldCount() - 1;
  // An index past the end means the last place: with five fields, 9 becomes 4. Negative ones were
  // refused above.
  field->SetIndex(std::min(index, last));
}

// ---- The connection string ----------------------------------------------------------------------

namespace {

std::string CommandLine() {
  std::string line;
  for (int i = 0; i <= ParamCount(); ++i) line += (i > 0 ? " " : "") + ParamStr(i);
  return line;
}

// The text between the first "@'" and the next "'"; empty without them.
std::string QuotedCommandLineText(const std::string& line) {
  // For a line such as app @'Provider=P;Data Source=D' the result is Provider=P;Data Source=D,
  // without the quotes.
  const std::size_t start = line.find("@'");
  if (start == std::string::npos) return {};
  const std::size_t end = line.find('\'', start + 2);
  if (end == std::string::npos) return {};
  return line.substr(start + 2, end - start - 2);
}

std::string StartParameter(const char* ident, const std::string& defaultValue) {
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  return params ? params->ReadString("Connection", ident, defaultValue) : defaultValue;
}

}  // namespace

std::string ResolveConnectionString(const std::string& text) {
  std::string result = text;
  if (result.empty()) {
    result = QuotedCommandLineText(CommandLine());
    // The command line counts only if it names a provider, in any letter case, and IgnoreCmdLine
    // is "0"; otherwise the start parameter replaces it. A text given by the caller skips this
    // step.
    if (StartParameter("IgnoreCmdLine", "0") != "0" || UpperCase(result).find("PROVIDER=") == std::string::npos)
      result = StartParameter("ConnectionString", "");
  }
  if (result.find("Persist Security Info=") != std::string::npos) return result;
  // A string without login data is completed from an earlier connection: Provider=P matches a
  // cached Provider=P;Persist Security Info=True;User ID=U, and the whole cached string is
  // returned. The comparison is case-sensitive, and the first match wins.
  const std::string prefix = result + ";Persist Security Info=True;User ID=";
  TConnectionCache& cache = ConnectionCache();
  for (int i = 0; i < cache.Count(); ++i)
    if (cache.Strings(i).compare(0, prefix.size(), prefix) == 0) return cache.Strings(i);
  return result;
}

// ---- TConnectionCache ----------------------------------------------------------------------

TConnectionCache::~TConnectionCache() {
  // The cache owns its connections. The slot is emptied before the delete, so code running during
  // the destruction finds nil and not a dying object.
  for (auto& entry : entries_) delete std::exchange(entry.second, nullptr);
}

void TConnectionCache::SetConnection(int index, TZConnection* connection) {
  // The former connection is not freed, so whoever replaces one must see to it. An index out of
  // range, negative ones included, throws.
  entries_.at(static_cast<std::size_t>(index)).second = connection;
}

int TConnectionCache::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(entries_[static_cast<std::size_t>(i)].first, text)) return i;
  return -1;
}

int TConnectionCache::Add(const std::string& text) {
  // The entry starts without a connection, which SetConnection fills in later. Duplicates are not
  // checked; IndexOf would find the first.
  entries_.emplace_back(text, nullptr);
  return Count() - 1;
}

TConnectionCache& ConnectionCache() {
  // Built on first use, so it is ready whichever unit asks first; its connections are freed at
  // process exit.
  static TConnectionCache cache;
  return cache;
}

}  // namespace qel
