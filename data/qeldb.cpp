#include "data/qeldb.h"

#include <memory>

#include "core/qelclasses.h"
#include "data/qellib.h"
#include "platform/db/dataset.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"

namespace qel {

QEL_RTTI(TQELAliasDesc) {}
QEL_RTTI(TQELAliasList) {
  c.Implements<IrAliases>();
  c.Implements<IrTrnCtrl>();
  c.Implements<IrVerCtrl>();
  c.Implements<IAliasListRef>();
}

namespace {

// A connection that stays in its transaction after this many roll-backs is left alone.
constexpr int kMaxRollbackLevels = 1000;

TQELAliasList* currentList = nullptr;
TQELAliasList* defaultList = nullptr;

template <class I>
void ClearIfOurs(TIntfRef<I>& slot, I* ours) {
  if (slot.Get() == ours) slot = nullptr;
}

IrTrnCtrl* EnvTrnCtrl() { return RootEnv ? RootEnv->TrnCtrl.Get() : nullptr; }

void DisableTransactionActions() {
  if (IrTrnCtrl* actions = EnvTrnCtrl()) actions->SetEnabled(false);
}

// Rolls the connection back and re-reads what was updated on it.
void RollbackConnection(TConnectionControl* control, ITrnControl* connection) {
  TObjectList updated;  // drops what is freed meanwhile
  for (int i = 0; i < control->GetDataSetCount(); ++i) {
    TDataSet* dataSet = control->GetDataSet(i);
    auto flags = IntfOf<ITableDesc>(dataSet);
    if (dataSet && dataSet->Active() && flags && flags->GetUpdated()) updated.Add(dataSet);
  }
  for (int level = 0; level < kMaxRollbackLevels && connection->InTransaction(); ++level)
    connection->Rollback();
  for (int i = 0; i < updated.Count(); ++i) {
    auto* dataSet = static_cast<TDataSet*>(updated.Items(i));
    ReopenKeepingRecord(dataSet);
    if (IsPublishedProp(dataSet, "MasterDataSetUpdate"))
      if (auto* master = ClassOrNil<TDataSet>(GetObjectProp(dataSet, "MasterDataSetUpdate")))
        ReopenKeepingRecord(master);
  }
  for (int i = 0; i < control->GetDataSetCount(); ++i)
    if (auto flags = IntfOf<ITableDesc>(control->GetDataSet(i))) flags->SetUpdated(false);
}

}  // namespace

// ---- TQELAliasList ------------------------------------------------------------------------

TQELAliasList::TQELAliasList() : TAliasDescList(TQELAliasDesc::StaticClass()) {
  if (RootEnv) {
    RootEnv->Aliases = static_cast<IrAliases*>(this);
    RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(this);
    RootEnv->VerCtrl = static_cast<IrVerCtrl*>(this);
  }
  const bool mssql = ServerKind == dbkMSS;
  TAliasDesc* setup = FindAlias("  SETUP  ");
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

void TQELAliasList::RollbackAll() {
  for (int a = 0; a < Count(); ++a) {
    TConnectionDesc* desc = AliasAt(a)->ConnDesc();
    if (!desc) continue;
    TObjectControls* controls = desc->ObjectControls();
    for (int i = 0; i < controls->Count(); ++i) {
      auto* control = ClassOrNil<TConnectionControl>(controls->Items(i));
      ITrnControl* connection = nullptr;
      if (!control || !GetObjIntf(control, &connection)) continue;
      RollbackConnection(control, connection);
    }
  }
  DisableTransactionActions();
}

void TQELAliasList::CommitAll() { DisableTransactionActions(); }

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

IAliasListRef* GetAliasListRef(TComponent* component) {
  if (auto ref = IntfOf<IAliasListRef>(component)) return ref.Get();
  return GetAliasList(nullptr);
}

void ReopenKeepingRecord(TDataSet* dataSet) {
  if (!dataSet) return;
  auto guard = AutoDisableControls(dataSet, true);
  auto key = IntfOf<IPrimaryKeyControl>(dataSet);
  const std::string keyFields = key ? key->GetUniqueKeyFields() : std::string();
  const Variant keyValues = keyFields.empty() ? Variant() : key->GetKeyValue();
  dataSet->Close();
  dataSet->Open();
  if (!keyFields.empty()) dataSet->Locate(keyFields, keyValues, {});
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
    if (StartParameter("IgnoreCmdLine", "0") != "0" || UpperCase(result).find("PROVIDER=") == std::string::npos)
      result = StartParameter("ConnectionString", "");
  }
  if (result.find("Persist Security Info=") != std::string::npos) return result;
  const std::string prefix = result + ";Persist Security Info=True;User ID=";
  TConnectionCache& cache = ConnectionCache();
  for (int i = 0; i < cache.Count(); ++i)
    if (cache.Strings(i).compare(0, prefix.size(), prefix) == 0) return cache.Strings(i);
  return result;
}

// ---- TConnectionCache ----------------------------------------------------------------------

TConnectionCache::~TConnectionCache() {
  for (auto& entry : entries_) delete std::exchange(entry.second, nullptr);
}

void TConnectionCache::SetConnection(int index, TZConnection* connection) {
  entries_.at(static_cast<std::size_t>(index)).second = connection;
}

int TConnectionCache::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(entries_[static_cast<std::size_t>(i)].first, text)) return i;
  return -1;
}

int TConnectionCache::Add(const std::string& text) {
  entries_.emplace_back(text, nullptr);
  return Count() - 1;
}

TConnectionCache& ConnectionCache() {
  static TConnectionCache cache;
  return cache;
}

}  // namespace qel
