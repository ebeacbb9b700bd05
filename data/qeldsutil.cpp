/*
 * Lets callers work on data sets as plain objects: a function asks the object for the interface it
 * needs and forwards the call, so an object without that interface yields a default or is left
 * alone. Parameter calls go from the data set to its parameter list and then to one item, while
 * procedure calls go through DsUtilProcOf. The rest turns EXEC statements into the form the
 * current server takes, guided by the shared ServerKind, and builds list data sets through the
 * factory in RootEnv, which must be set up first.
 */
#include "data/qeldsutil.h"

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "platform/classes/intf.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

// The parameter list of a data set that offers one.
TIntfRef<IrDataParams> DsUtilParamsOf(TObject* dataSet) {
  const auto paramDataSet = IntfOf<IrParamDataSet>(dataSet);
  if (!paramDataSet) return {};
  // The list pointer is treated as borrowed: no Release follows here, unlike for the items that
  // pass through DsUtilAdopt.
  return TIntfRef<IrDataParams>(paramDataSet->GetDataParams());
}

// The parameter lists hand out items with a reference of their own.
TIntfRef<IrDataItem> DsUtilAdopt(IrDataItem* item) {
  TIntfRef<IrDataItem> held(item);
  // By now held has a reference of its own, so this gives back the one that came with the item.
  // Releasing before held was built could destroy the item while it is still needed.
  if (item) item->Release();
  return held;
}

// Null means that the object offers no parameter list or that GetItem gave nothing. The index is
// handed on without a range check here.
TIntfRef<IrDataItem> DsUtilItemAt(TObject* dataSet, int index) {
  const auto params = DsUtilParamsOf(dataSet);
  return params ? DsUtilAdopt(params->GetItem(index)) : TIntfRef<IrDataItem>();
}

// Used where a missing name is an ordinary answer; DsUtilItemByName is for callers that want the
// error instead.
TIntfRef<IrDataItem> DsUtilFindItem(TObject* dataSet, const std::string& name) {
  const auto params = DsUtilParamsOf(dataSet);
  return params ? DsUtilAdopt(params->FindItem(name)) : TIntfRef<IrDataItem>();
}

// Raises the parameter-not-found error for a name no parameter has.
TIntfRef<IrDataItem> DsUtilItemByName(TObject* dataSet, const std::string& name) {
  const auto params = DsUtilParamsOf(dataSet);
  return params ? DsUtilAdopt(params->ItemByName(name)) : TIntfRef<IrDataItem>();
}

void DsUtilAssignValue(IrDataItem* item, const Variant& value, TFieldType dataType) {
  if (!item) return;
  const TFieldType type = VarTypeToFieldType(value, dataType);
  // The type goes in before the value, and only if it is known and differs from the present one.
  // With ftUnknown the item keeps the type it has.
  if (type != ftUnknown && type != item->GetDataType()) item->SetDataType(type);
  item->SetValue(value);
}

// An argument left out comes as the empty text or as blanks alone; only a
// text above a single blank names something to set.
bool DsUtilGiven(const std::string& text) { return text > " "; }

// Gives null while RootEnv or its factory is not set, so callers must test the result before using
// it.
TDataSet* DsUtilNewDataSet(TDataSetKind kind, TComponent* owner) {
  if (!RootEnv || !RootEnv->DataSets) return nullptr;
  return RootEnv->DataSets->CreateDataSet(kind, owner);
}

}  // namespace

// ---- Parameters ------------------------------------------------------------------------

int GetParamCount(TObject* dataSet) {
  const auto params = DsUtilParamsOf(dataSet);
  return params ? params->GetParamCount() : 0;
}

std::string GetParamName(TObject* dataSet, int index) {
  const auto item = DsUtilItemAt(dataSet, index);
  return item ? item->GetName() : std::string();
}

Variant GetParamValue(TObject* dataSet, int index) {
  const auto item = DsUtilItemAt(dataSet, index);
  return item ? item->GetValue() : Variant();
}

// An unknown name raises an error here, whereas a data set without a parameter list quietly gives
// an empty Variant.
Variant GetParamValueByName(TObject* dataSet, const std::string& name) {
  const auto item = DsUtilItemByName(dataSet, name);
  return item ? item->GetValue() : Variant();
}

// The fallback is ftInteger, not ftUnknown, so the result alone does not tell an integer parameter
// from a missing one.
TFieldType GetParamDataType(TObject* dataSet, int index) {
  const auto item = DsUtilItemAt(dataSet, index);
  return item ? item->GetDataType() : ftInteger;
}

TFieldType GetParamDataTypeByName(TObject* dataSet, const std::string& name) {
  const auto item = DsUtilItemByName(dataSet, name);
  return item ? item->GetDataType() : ftInteger;
}

int GetParamSize(TObject* dataSet, int index) {
  const auto item = DsUtilItemAt(dataSet, index);
  return item ? item->GetSize() : 0;
}

void SetParamDataType(TObject* dataSet, int index, TFieldType dataType) {
  if (const auto item = DsUtilItemAt(dataSet, index)) item->SetDataType(dataType);
}

void SetParamDataTypeByName(TObject* dataSet, const std::string& name, TFieldType dataType) {
  if (const auto item = DsUtilItemByName(dataSet, name)) item->SetDataType(dataType);
}

void SetParamSize(TObject* dataSet, int index, int size) {
  if (const auto item = DsUtilItemAt(dataSet, index)) item->SetSize(size);
}

void SetParamValue(TObject* dataSet, int index, const Variant& value, TFieldType dataType) {
  // The temporary reference lives until the end of the full expression, so the raw pointer from
  // Get stays valid throughout the call.
  DsUtilAssignValue(DsUtilItemAt(dataSet, index).Get(), value, dataType);
}

// A name that no parameter has is ignored without an error, unlike in SetParamDataTypeByName,
// because the lookup goes through DsUtilFindItem.
void SetParamValueByName(TObject* dataSet, const std::string& name, const Variant& value,
                         TFieldType dataType) {
  DsUtilAssignValue(DsUtilFindItem(dataSet, name).Get(), value, dataType);
}

// A missing item is passed on as null, so DataValueEquals decides the answer for that case as
// well.
bool SameParamValue(TObject* dataSet, int index, const Variant& value, TFieldType dataType) {
  return DataValueEquals(DsUtilItemAt(dataSet, index).Get(), value, dataType);
}

bool SameParamValueByName(TObject* dataSet, const std::string& name, const Variant& value,
                          TFieldType dataType) {
  return DataValueEquals(DsUtilFindItem(dataSet, name).Get(), value, dataType);
}

bool HasParam(TObject* dataSet, const std::string& name) {
  return static_cast<bool>(DsUtilFindItem(dataSet, name));
}

void ClearDataSetParams(TObject* dataSet) {
  if (const auto params = DsUtilParamsOf(dataSet)) params->ClearParams();
}

void ParseParamSQL(TObject* dataSet, const std::string& sql, bool doCreate) {
  if (const auto params = DsUtilParamsOf(dataSet)) params->ParseSQL(sql, doCreate);
}

void LoadParamFromStream(TObject* dataSet, const std::string& name, TStream* stream) {
  if (const auto item = DsUtilItemByName(dataSet, name)) item->LoadFromStream(stream);
}

void RefreshDataSetParams(TObject* dataSet) {
  if (const auto paramDataSet = IntfOf<IrParamDataSet>(dataSet)) paramDataSet->RefreshFromMaster();
}

void NotifyParamDataSet(TObject* dataSet) {
  if (const auto paramDataSet = IntfOf<IrParamDataSet>(dataSet)) paramDataSet->Reserved();
}

// ---- Procedure text ------------------------------------------------------------------------

namespace {

// The procedure text of a data set. A select-procedure data set hands it
// over from its executor, which only the data set's own interface query
// knows of, so that query is asked when the interface table has none.
TIntfRef<ISelectProc> DsUtilProcOf(TObject* dataSet) {
  if (auto proc = IntfOf<ISelectProc>(dataSet)) return proc;
  ISelectProc* found = nullptr;
  if (!dataSet || !Supports(dataSet, ISelectProc::IID, reinterpret_cast<void**>(&found)) || !found) return {};
  TIntfRef<ISelectProc> held(found);
  // Supports handed out a reference in found; held has added its own, so this one is given back to
  // keep the count balanced.
  found->Release();
  return held;
}

}  // namespace

std::string GetProcData(TObject* dataSet) {
  const auto proc = DsUtilProcOf(dataSet);
  return proc ? proc->GetData() : std::string();
}

void SetProcData(TObject* dataSet, const std::string& text) {
  if (const auto proc = DsUtilProcOf(dataSet)) proc->SetData(text);
}

std::string GetProcName(TObject* dataSet) {
  const auto proc = DsUtilProcOf(dataSet);
  return proc ? proc->GetName() : std::string();
}

void SetProcName(TObject* dataSet, const std::string& name) {
  if (const auto proc = DsUtilProcOf(dataSet)) proc->SetName(name);
}

std::string GetProcParams(TObject* dataSet) {
  const auto proc = DsUtilProcOf(dataSet);
  return proc ? proc->GetParams() : std::string();
}

void SetProcParams(TObject* dataSet, const std::string& text) {
  if (const auto proc = DsUtilProcOf(dataSet)) proc->SetParams(text);
}

std::string GetProcParamsText(TObject* dataSet) { return GetProcParams(dataSet); }
void SetProcParamsText(TObject* dataSet, const std::string& text) { SetProcParams(dataSet, text); }

// ---- Other operations ------------------------------------------------------------------------

void RefreshDataSet(TObject* dataSet) {
  const auto rows = IntfOf<IrDataSet>(dataSet);
  if (!rows) return;
  TDataSet* target = rows->GetDataSet();
  // A closed data set is left closed: rows are reloaded only when there is a data set and it is
  // active.
  if (target && target->Active()) rows->ReloadData();
}

void ResetDataSetView(TObject* dataSet) {
  if (const auto rows = IntfOf<IrDataSet>(dataSet)) rows->RestoreHiddenFields();
}

void ClearDataSetCaches(TObject* dataSet) {
  if (const auto rows = IntfOf<IrDataSet>(dataSet)) rows->ClearLookupCaches();
}

std::string GetQuerySQL(TObject* dataSet) {
  const auto query = IntfOf<IQueryControl>(dataSet);
  return query ? query->GetSQLText() : std::string();
}

void SetQuerySQL(TObject* dataSet, const std::string& sql) {
  if (const auto query = IntfOf<IQueryControl>(dataSet)) query->SetSQLText(sql);
}

// Adapts the statement to the server, stores it back in the query and runs it. For other server
// kinds the text runs as it stands.
void ExecQuerySQL(TObject* dataSet) {
  const auto query = IntfOf<IQueryControl>(dataSet);
  if (!query) return;
  const std::string sql = query->GetSQLText();
  std::string rewritten = sql;
  if (ServerKind == dbkMSS) {
    // "EXEC p 1" becomes "BEGIN TRAN EXEC p 1 COMMIT TRAN". The rewritten text stays in the query,
    // so the test of the first 11 characters keeps a second run from wrapping it again.
    if (Copy(sql, 1, 11) != "BEGIN TRAN ") rewritten = "BEGIN TRAN " + sql + " COMMIT TRAN";
  } else if (ServerKind == dbkPGS) {
    // A list's own statement is a select already, in capitals.
    if (!SameText(Copy(sql, 1, 14), "select * from ")) {
      // "EXEC p 1, 2" splits into "p" and "1, 2" and becomes "select * from p(1, 2)". A repeated
      // run finds the 14-character select prefix and skips this step.
      std::string name, args;
      SplitExecStatement(sql, name, args);
      rewritten = "select * from " + name + "(" + args + ")";
    }
  }
  // The text is set only if it changed, which spares the query a needless assignment before it
  // runs.
  if (rewritten != sql) query->SetSQLText(rewritten);
  query->ExecSQL();
}

// An object without ITransactionControl is passed over silently, so the caller gets no sign that
// nothing was committed.
void CommitTransaction(TObject* object) {
  if (const auto control = IntfOf<ITransactionControl>(object)) control->Commit();
}

void RollbackTransaction(TObject* object) {
  if (const auto control = IntfOf<ITransactionControl>(object)) control->Rollback();
}

std::string GetDataSetListID(TObject* dataSet) {
  const auto location = IntfOf<ILocationControl>(dataSet);
  return location ? location->GetListID() : std::string();
}

void SetDataSetListID(TObject* dataSet, const std::string& listID) {
  if (const auto location = IntfOf<ILocationControl>(dataSet)) location->SetListID(listID);
}

std::string GetListDescName(TObject* object) {
  const auto list = IntfOf<IrListDesc>(object);
  return list ? list->GetListName() : std::string();
}

void SetLookupKey(TObject* dataSet, const std::string& keyFields, const Variant& keyValues,
                  const Variant& extra) {
  if (const auto lookup = IntfOf<ILookupDataSet>(dataSet)) lookup->LookupParams(keyFields, keyValues, extra);
}

// ---- Statement rewriting -------------------------------------------------------------------

bool SplitExecStatement(const std::string& text, std::string& name, std::string& args) {
  // The first five characters are cut by position without being checked, so the text must start
  // with "EXEC " or a prefix of equal length. Line breaks become blanks so that a name followed by
  // a new line still ends at a blank.
  args = Trim(StringReplace(Copy(text, 6, 9999), "\r\n", " ", rfReplaceAll));
  if (SameText(Copy(args, 1, 5), "EXEC ")) args.erase(0, 5);
  const int blank = Pos(" ", args);
  // Pos counts from 1 and gives 0 when there is no blank: the whole rest is then the name, and
  // false reports that there are no arguments.
  if (blank == 0) {
    name = args;
    args.clear();
    return false;
  }
  // For "EXEC p 1, 2" args holds "p 1, 2" and blank is 2: the name takes one character, and
  // erasing two removes the name with its blank, leaving "1, 2".
  name = Copy(args, 1, blank - 1);
  args.erase(0, blank);
  return true;
}

// Works on text alone and touches no data set. Empty text, and text for a server other than
// dbkPGS, comes back unchanged.
std::string ExecToSelect(const std::string& text) {
  if (!DsUtilGiven(text) || ServerKind != dbkPGS) return text;
  std::string name, args;
  SplitExecStatement(text, name, args);
  // Only the first of several statements becomes the select.
  const int next = Pos("; EXEC", args);
  // Pos is 1-based and erase is 0-based, hence the minus one. From "EXEC p 1; EXEC q 2" args is
  // "1; EXEC q 2" and next is 2, so "1" remains and the result is "select * from p(1)".
  if (next > 0) args.erase(next - 1);
  return "select * from " + name + "(" + args + ")";
}

// ---- Data sets from the factory ----------------------------------------------------------

TDataSet* NewQueryDataSet(TComponent* owner) { return DsUtilNewDataSet(dskQLocation, owner); }
TDataSet* NewSelectProcDataSet(TComponent* owner) { return DsUtilNewDataSet(dskSelectProc, owner); }
TDataSet* NewSPListDataSet(TComponent* owner) { return DsUtilNewDataSet(dskSPList, owner); }

// Builds an SP list data set under the given owner and fills in what was passed. It gives null
// without an owner or when the factory yields nothing; the data set is not opened here.
TDataSet* CreateListDataSet(TComponent* owner, const std::string& name, const std::string& listID,
                            const std::string& procParams, const std::string& uniqueKeyFields,
                            TDataSource* masterSource) {
  if (!owner) return nullptr;
  TDataSet* dataSet = NewSPListDataSet(owner);
  if (!dataSet) return nullptr;
  dataSet->SetName(name);
  SetDataSetListID(dataSet, listID);
  // The property that takes the master differs between data set classes: "DataSource" is tried
  // first, and "MasterSource" only if that could not be set.
  if (masterSource &&
      !SetObjectPropByName(dataSet, "DataSource", TDataSource::StaticClass(), masterSource))
    SetObjectPropByName(dataSet, "MasterSource", TDataSource::StaticClass(), masterSource);
  if (DsUtilGiven(procParams)) SetProcParams(dataSet, procParams);
  if (DsUtilGiven(uniqueKeyFields)) SetStrPropByName(dataSet, "UniqueKeyFields", uniqueKeyFields);
  return dataSet;
}

TDataSet* CreateDataSourceDataSet(TDataSource* dataSource, const std::string& name,
                                  const std::string& listID, const std::string& procParams,
                                  const std::string& uniqueKeyFields, TDataSource* masterSource) {
  if (!dataSource) return nullptr;
  TDataSet* dataSet = CreateListDataSet(dataSource->Owner(), name, listID, procParams,
                                        uniqueKeyFields, masterSource);
  // Runs even when creation failed, so the data source is then handed null in place of the data
  // set it had. The new data set shares the data source's owner.
  dataSource->SetDataSet(dataSet);
  return dataSet;
}

namespace {

// The component of the application's current root, where master paths start.
TComponent* DsUtilAppRootComponent() {
  if (!RootEnv || !RootEnv->App) return nullptr;
  IrAppRoot* root = nullptr;
  if (!RootEnv->App->GetAppRoot(root) || !root) return nullptr;
  IInterfaceComponentReference* reference = nullptr;
  if (root->QueryInterface(IInterfaceComponentReference::IID, reinterpret_cast<void**>(&reference)) != S_OK ||
      !reference)
    return nullptr;
  TIntfRef<IInterfaceComponentReference> held(reference);
  // QueryInterface added a reference and held took another, so the first is given back. The caller
  // receives a plain component pointer, with no reference to release.
  reference->Release();
  return held->GetComponent();
}

}  // namespace

TDataSet* CreateDataSourceDataSetByPath(TDataSource* dataSource, const std::string& name,
                                        const std::string& listID, const std::string& procParams,
                                        const std::string& uniqueKeyFields,
                                        const std::string& masterPath) {
  TComponent* found = FindComponentPath(DsUtilAppRootComponent(), masterPath);
  // The class is checked before the cast, so a path leading to another kind of component counts as
  // not found. The data set is then still created, only without a master.
  TDataSource* master = found && found->Is<TDataSource>() ? static_cast<TDataSource*>(found) : nullptr;
  return CreateDataSourceDataSet(dataSource, name, listID, procParams, uniqueKeyFields, master);
}

TDataSet* DataSourceDataSet(TDataSource* dataSource) {
  return dataSource ? dataSource->DataSet() : nullptr;
}

void DataSetsUnitHook() {}

}  // namespace qel
