/*
 * Fills alias descriptors from the rows of a data set and carries transaction calls from a table
 * down to the live connections. LoadFrom finds or makes one alias per named row; ReadRow then sets
 * up the alias's connection descriptor through Init before it applies the object prefix, because
 * both choose the select procedure kind and the later choice stands. A table's StartTransaction or
 * Commit goes to the alias owning its list, then to that alias's connection descriptor, then to
 * each control offering ITrnControl. The classes share one global list of connection descriptors
 * and ServerKind, which Init may write and SetObjectPrefix reads.
 */
#include "data/qeldbdesc.h"

#include <memory>

#include "core/qelcls.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TConnDesc) {
  c.Property("CaseSensitive", &TConnDesc::CaseSensitive, &TConnDesc::SetCaseSensitive);
  c.Property("DriverName", &TConnDesc::DriverName, &TConnDesc::SetDriverName);
  c.Property("InternalDatabaseName", &TConnDesc::InternalDatabaseName,
             &TConnDesc::SetInternalDatabaseName);
  c.Property("ParamPrefix", &TConnDesc::ParamPrefix, &TConnDesc::SetParamPrefix);
  c.Property("SelectProcKind", &TConnDesc::SelectProcKind, &TConnDesc::SetSelectProcKind);
  c.Implements<ITransactionControl>();
}
QEL_RTTI(TConnDescList) {}
QEL_RTTI(TConnControl) {
  c.Implements<IConnControl>();
}
QEL_RTTI(TTableDesc) {
  c.Property("Indexes", &TTableDesc::Indexes);
  c.Property("SubList", &TTableDesc::SubList, &TTableDesc::SetSubList);
  c.Implements<ITransactionControl>();
}
QEL_RTTI(TTableDescList) {}
QEL_RTTI(TAliasDesc) {
  c.Property("ObjectPrefix", &TAliasDesc::ObjectPrefix, &TAliasDesc::SetObjectPrefix);
  c.Property("ObjectSuffix", &TAliasDesc::ObjectSuffix, &TAliasDesc::SetObjectSuffix);
  c.Property("Tables", &TAliasDesc::Tables);
}
QEL_RTTI(TAliasDescList) {}

namespace {

// The commit statements of one connection end one nesting level each; a
// connection that stays in its transaction after this many is left alone.
constexpr int kMaxCommitLevels = 1000;

// The connections of the descriptor that offer transactions.
template <class Visit>
void ForEachTransactingConnection(TConnectionDesc* desc, Visit visit) {
  TObjectControls* controls = desc->ObjectControls();
  for (int i = 0; i < controls->Count(); ++i) {
    TObject* control = controls->Items(i);
    ITrnControl* connection = nullptr;
    if (!GetObjIntf(control, &connection)) continue;
    TIntfRef<ITrnControl> held(connection);
    // Drops the reference GetObjIntf handed out, now that held has its own. held keeps the
    // connection through the visit and lets it go even when visit throws.
    static_cast<IInterface*>(connection)->Release();
    visit(connection);
  }
}

// The driver of a database name's tag; the first tag found wins.
struct DriverTag {
  const char* tag;
  const char* driver;
  Integer serverKind;  // 0 leaves the kind as it is
};
// Searched in table order, not by place in the name: a name holding both _ADO and _ORA gets
// ORACLE. The search is case-sensitive, so "_ora" matches nothing.
constexpr DriverTag kDriverTags[] = {
    {"_ORA", "ORACLE", dbkORA}, {"_IB", "INTERBASE", 0}, {"_MSS", "MSSQL", dbkMSS},
    {"_SYB", "SYBASE", 0},      {"_INF", "INFORMIX", 0}, {"_DB2", "DB2", 0},
    {"_ADO", "ADO", dbkMSS},    {"_PGS", "PGS", dbkPGS}, {"_MYS", "MYS", 0},
};

// Set by the first list constructed and reset by that list's destructor.
TConnDescList* globalConnDescs = nullptr;

// Frees the process's list at the end of the run.
struct GlobalConnDescsOwner {
  ~GlobalConnDescsOwner() { delete globalConnDescs; }
} globalConnDescsOwner;

}  // namespace

// ---- TConnDesc ------------------------------------------------------------------------------

void TConnDesc::SetSelectProcKind(TSelectProcKind kind) {
  // spkUnknown asks for a kind derived from the driver, which works only once databaseName_ is
  // set; without one the kind stays unknown.
  if (kind == spkUnknown && !databaseName_.empty()) {
    if (AnsiSameText(driverName_, "ORACLE")) kind = spkCursor;
    else if (AnsiSameText(driverName_, "ADO")) kind = spkExec;
    else kind = spkSelect;
  }
  selectProcKind_ = kind;
  // Follows the kind on every call, so a ParamPrefix set earlier is replaced.
  paramPrefix_ = kind == spkExec ? "@" : "";
}

// Names are kept in upper case, and the flag records whether that changed anything: "Main" is
// stored as "MAIN" with caseSensitive_ true, while "MAIN" leaves it false.
void TConnDesc::SetName(const std::string& name) {
  const std::string upper = AnsiUpperCase(name);
  caseSensitive_ = upper != name;
  inherited::SetName(upper);
}

// An explicit driver name skips the tag search and leaves ServerKind alone. With no driver,
// "SALES_ORA" gives driver ORACLE, ServerKind dbkORA, alwaysTransact_ true and kind spkCursor.
void TConnDesc::Init(const std::string& databaseName, const std::string& driverName) {
  databaseName_ = Trim(databaseName);
  driverName_ = driverName;
  if (driverName_.empty()) {
    for (const DriverTag& tag : kDriverTags) {
      if (databaseName.find(tag.tag) == std::string::npos) continue;
      driverName_ = tag.driver;
      if (tag.serverKind != 0) ServerKind = tag.serverKind;
      break;
    }
  }
  // Compares the trimmed name with the one passed in: a blank before or after the database name
  // also turns alwaysTransact_ on.
  alwaysTransact_ = ServerKind == dbkORA || databaseName_ != databaseName;
  // Must come last, since the kind is derived from databaseName_ and driverName_.
  SetSelectProcKind(spkUnknown);
}

void TConnDesc::ShowTransactionState(ITrnControl* connection) {
  if (IrTrnCtrl* actions = RootEnv ? RootEnv->TrnCtrl.Get() : nullptr)
    actions->SetEnabled(connection->InTransaction());
}

void TConnDesc::StartTransaction() {
  ForEachTransactingConnection(this, [this](ITrnControl* connection) {
    // With alwaysTransact_ a connection already in a transaction is started once more, one level
    // deeper; otherwise it stays in the one it has.
    if (alwaysTransact_ || !connection->InTransaction()) connection->StartTransaction();
    ShowTransactionState(connection);
  });
}

void TConnDesc::Commit() {
  IrTrnCtrl* actions = RootEnv ? RootEnv->TrnCtrl.Get() : nullptr;
  // With auto-save off the transaction stays open and nothing is committed, unless alwaysTransact_
  // overrides that.
  if (!alwaysTransact_ && actions && actions->AutoSaveOff()) return;
  if (actions) actions->Commit();
  ForEachTransactingConnection(this, [](ITrnControl* connection) {
    // Commits until no level is left: a connection three levels deep takes three calls, one
    // outside a transaction none.
    for (int level = 0; level < kMaxCommitLevels && connection->InTransaction(); ++level)
      connection->Commit();
    ShowTransactionState(connection);
  });
}

// ---- TConnDescList --------------------------------------------------------------------------

TConnDescList::TConnDescList() : TObjectDescList(TConnDesc::StaticClass()) {
  if (!globalConnDescs) globalConnDescs = this;
}

TConnDescList::~TConnDescList() {
  // Destroying another list leaves the global one in place.
  if (globalConnDescs == this) globalConnDescs = nullptr;
}

TConnDesc* TConnDescList::FindConnDesc(const std::string& name) const {
  return static_cast<TConnDesc*>(FindItem(name));
}

TConnDesc* TConnDescList::GetOrAddConnDesc(const std::string& name) {
  return static_cast<TConnDesc*>(GetOrAdd(name));
}

TConnDescList* GlobalConnDescList() {
  if (!globalConnDescs) Create<TConnDescList>();  // becomes the global list
  return globalConnDescs;
}

// Nil when the component offers no IConnControl, or when the object behind it is not a
// TConnControl.
TConnControl* GetConnControlOf(TComponent* connection) {
  auto control = IntfOf<IConnControl>(connection);
  return control ? ClassOrNil<TConnControl>(control->GetControlObject()) : nullptr;
}

// ---- TTableDesc -----------------------------------------------------------------------------

TTableDesc::TTableDesc(TCollection* collection)
    : TDBObjectDesc(collection), indexes_(Create<TNamedCollection>(TNamedCollectionItem::StaticClass())) {}

TTableDesc::~TTableDesc() { delete indexes_; }

TAliasDesc* TTableDesc::AliasDesc() const {
  auto* list = ClassOrNil<TTableDescList>(Collection());
  return list ? list->OwnerAlias() : nullptr;
}

// Nil for a table outside a TTableDescList; the three calls below then do nothing.
ITransactionControl* TTableDesc::Transactions() const {
  TAliasDesc* alias = AliasDesc();
  return alias ? alias->Conn() : nullptr;
}

void TTableDesc::StartTransaction() {
  if (ITransactionControl* control = Transactions()) control->StartTransaction();
}

void TTableDesc::Commit() {
  if (ITransactionControl* control = Transactions()) control->Commit();
}

void TTableDesc::Rollback() {
  if (ITransactionControl* control = Transactions()) control->Rollback();
}

TTableDescList::TTableDescList(TAliasDesc* owner, TClass itemClass)
    : TObjectDescList(itemClass), owner_(owner) {}

TPersistent* TTableDescList::GetOwner() const { return owner_; }

// ---- TAliasDesc -----------------------------------------------------------------------------

TAliasDesc::~TAliasDesc() {
  delete tables_;
  tables_ = nullptr;
}

void TAliasDesc::AfterConstruction() {
  inherited::AfterConstruction();
  // The table list exists only from here on, not yet in the constructors.
  tables_ = CreateTables();
}

TTableDescList* TAliasDesc::CreateTables() {
  return Create<TTableDescList>(this, TTableDesc::StaticClass());
}

TConnectionDesc* TAliasDesc::ConnDesc() {
  // An alias without a connection is bound on first request to a descriptor of the global list,
  // found or made under one fixed name, so such aliases share it.
  if (!connDesc_) SetConnDesc(GlobalConnDescList()->GetOrAddConnDesc(""));
  return connDesc_;
}

TConnDesc* TAliasDesc::Conn() { return ClassOrNil<TConnDesc>(ConnDesc()); }

void TAliasDesc::SetObjectPrefix(const std::string& prefix) {
  // An unchanged prefix returns early and leaves the connection's procedure kind as it was.
  if (prefix == objectPrefix_) return;
  objectPrefix_ = prefix;
  TSelectProcKind kind;
  // "DBO." in any case outranks ServerKind: "dbo." gives spkExec and so the "@" parameter prefix.
  // When nothing matches, spkUnknown lets SetSelectProcKind decide by driver name.
  if (AnsiUpperCase(prefix).find("DBO.") != std::string::npos) kind = spkExec;
  else if (ServerKind == dbkMSS) kind = spkExec;
  else if (ServerKind == dbkORA) kind = spkCall;
  else if (ServerKind == dbkPGS) kind = spkSelect;
  else kind = spkUnknown;
  if (TConnDesc* conn = Conn()) conn->SetSelectProcKind(kind);
}

void TAliasDesc::SetObjectSuffix(const std::string& suffix) {
  if (suffix != objectSuffix_) objectSuffix_ = suffix;
}

void TAliasDesc::ReadRow(TDataSet* dataSet) {
  // A column missing under both names reads as empty text instead of raising an error.
  auto text = [dataSet](const char* column, const char* otherwise = nullptr) -> std::string {
    TField* field = dataSet->FindField(column);
    if (!field && otherwise) field = dataSet->FindField(otherwise);
    return field ? field->AsString() : std::string();
  };
  // A data set already being destroyed is read but not remembered, as the pointer would outlive
  // it.
  if (!dataSet->IsDestroying()) {
    sourceDataSet_ = dataSet;
    CoLinkObjectTo(this, dataSet);
  }
  SetName(text("ROOTID"));
  SetDisplayName(text("NAME"));
  // DATABASENAME stands in only where the DATABASE column is missing.
  if (TConnDesc* conn = Conn()) conn->Init(text("DATABASE", "DATABASENAME"), text("DRIVERNAME"));
  // Needs the ServerKind that Init may just have set.
  SetObjectPrefix(text("TablePrefix", "ObjectPrefix"));
  SetObjectSuffix(text("TableSuffix", "ObjectSuffix"));
  // Every column, including those read above, is also kept as a setting under its upper-case name.
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    SetParamValue(UpperCase(field->FieldName()), field->AsString());
  }
}

void TAliasDesc::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Forgets the data set once it is removed, so the pointer does not dangle.
  if (operation == opRemove && component == sourceDataSet_) sourceDataSet_ = nullptr;
}

// ---- TAliasDescList -------------------------------------------------------------------------

TAliasDescList::TAliasDescList(TClass itemClass)
    : TObjectDescList(itemClass ? itemClass : TAliasDesc::StaticClass()) {}

TAliasDesc* TAliasDescList::AliasAt(int index) const { return static_cast<TAliasDesc*>(ItemAt(index)); }

TAliasDesc* TAliasDescList::FindAlias(const std::string& name) {
  // Before loading, an unknown name gets a new alias that LoadFrom can fill later. After loading,
  // or for a blank name, nothing is added and ItemByName decides.
  if (Trim(name).empty() || loaded_) return static_cast<TAliasDesc*>(ItemByName(name));
  return static_cast<TAliasDesc*>(GetOrAdd(name));
}

void TAliasDescList::LoadFrom(TDataSet* dataSet, bool useFirst) {
  if (loaded_) return;
  TField* rootID = CheckNil(dataSet)->FieldByName("ROOTID");
  dataSet->First();
  for (; !dataSet->Eof(); dataSet->Next()) {
    const std::string name = rootID->AsString();
    // A row without a ROOTID goes to the first alias if useFirst is set and one exists; otherwise
    // it is skipped.
    if (!name.empty()) static_cast<TAliasDesc*>(GetOrAdd(name))->ReadRow(dataSet);
    else if (useFirst && Count() > 0) AliasAt(0)->ReadRow(dataSet);
  }
  // Set only after the last row: if reading throws, a later call starts over and reuses the
  // aliases already made.
  loaded_ = true;
}

}  // namespace qel
