#include "application/qelsetup.h"

#include <memory>
#include <utility>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasets.h"
#include "data/qeldb.h"
#include "data/qeldblists.h"
#include "data/qellib04.h"
#include "data/qelprgs.h"
#include "data/qelvalues.h"
#include "data/qelzeosdb.h"
#include "platform/rtl/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"

namespace qel {

QEL_RTTI(TQELSetupAliasesTable) {}

bool SettingsLoaded = false;

namespace {

// The settings belong to one run of the program: a program started again in
// the same process (as the tests do) loads them again from its own login.
void FinalizeQelsetup() { SettingsLoaded = false; }

[[maybe_unused]] const bool qelsetupRegistered =
    RegisterUnit({UnitRank::qelzeossetup + 50, "qelsetup", nullptr, &FinalizeQelsetup});

// The options written into a setup alias's name: a plain, case-sensitive
// substring test.
bool SetupAliasHas(const std::string& alias, const char* option) {
  return alias.find(option) != std::string::npos;
}

// The menu item of that name among the owner's components; nil when there is
// none or it is no menu item.
TMenuItem* SetupOwnedMenuItem(TComponent* owner, const std::string& name) {
  TComponent* found = owner ? owner->FindComponent(name) : nullptr;
  return found && found->InheritsFrom(TMenuItem::StaticClass()) ? static_cast<TMenuItem*>(found) : nullptr;
}

// The item of a step in the alias's submenu, copied from the owner's template
// item of the step, usable only when the step read its table.
void AddSetupStepItem(TComponent* owner, TMenuItem* submenu, const char* templateName, bool read) {
  if (!submenu) return;
  TMenuItem* model = SetupOwnedMenuItem(owner, templateName);
  if (!model) return;
  auto* item = Create<TMenuItem>(owner);
  item->SetCaption(model->Caption());
  item->SetHint(model->Hint());
  item->OnClick = model->OnClick;
  item->SetEnabled(read);
  submenu->Add(item);
}

// Steps the progress item pushed at `index`, while it is still there.
void StepSetupProgress(int index) {
  TCollection* stack = ProgressStack();
  if (index >= 0 && index < stack->Count()) IncProgress(static_cast<TProgressItem*>(stack->Items(index)));
}

// The alias a data set reads from; empty for anything but a location data set.
std::string SetupTableAlias(TDataSet* dataSet) {
  auto* table = ClassOrNil<TQELZeosQLocation>(dataSet);
  return table ? table->ListID() : std::string();
}

// A load that failed after these steps already keeps the alias's tables.
bool SetupValuesRegistered(const std::string& alias) {
  for (int i = 0; i < ValueTableCount(); ++i)
    if (SetupTableAlias(ValueTable(i)) == alias) return true;
  return false;
}

bool SetupScriptsHandedOver(const std::string& alias) {
  for (const auto& scripts : GetQELApp()->ScriptDataSets())
    if (SetupTableAlias(scripts->DataSet()) == alias) return true;
  return false;
}

// Pops the progress item of the load however the load ends.
class TSetupProgressScope {
public:
  TSetupProgressScope(const std::string& caption, Integer maxValue) {
    NewProgress(caption, maxValue);
    index_ = ProgressStack()->Count() - 1;
  }
  ~TSetupProgressScope() { FreeProgress(); }
  TSetupProgressScope(const TSetupProgressScope&) = delete;
  TSetupProgressScope& operator=(const TSetupProgressScope&) = delete;
  void Step() const { StepSetupProgress(index_); }

private:
  int index_ = -1;
};

}  // namespace

void TQELSetupAliasesTable::DoAfterOpen() {
  inherited::DoAfterOpen();
  try {
    LoadAllSettings();
  } catch (const Exception& e) {
    // The next login loads again and makes the submenus afresh.
    for (TMenuItem* submenu : submenus_) delete submenu;
    submenus_.clear();
    ShowMessage(e.Message());
    throw;
  }
}

void TQELSetupAliasesTable::LoadAllSettings() {
  if (SettingsLoaded) return;
  LoadAliasSettings();
  if (!Designing()) {
    GetQELApp()->CompileScripts();
    GetDescList()->UpdateLinks();
  }
  SettingsLoaded = true;
}

void TQELSetupAliasesTable::LoadAliasSettings() {
  TComponent* owner = Owner();
  TMenuItem* settingsMenu = Designing() ? nullptr : SetupOwnedMenuItem(owner, "SystemMI");
  TQELAliasList* aliases = GetAliasListRef(owner)->GetAliasList();
  std::vector<std::pair<std::string, std::string>> setupAliases;  // name, caption
  for (int i = 0; i < aliases->Count(); ++i) {
    const TAliasDesc* alias = aliases->AliasAt(i);
    if (!alias->Name().empty() && alias->Name()[0] == ' ') setupAliases.emplace_back(alias->Name(), alias->Caption());
  }
  const auto n = static_cast<Integer>(setupAliases.size());
  TSetupProgressScope progress("Загружаются настройки", 3 * n);
  ShowProgressText("Настроек..." + IntToStr(n));
  for (const auto& [name, caption] : setupAliases) {
    if (!IsProgressEnabled()) break;
    TMenuItem* submenu = nullptr;
    if (settingsMenu) {
      submenu = Create<TMenuItem>(owner);
      submenu->SetCaption("+ " + caption + " ");
      submenu->SetHint(name);
      settingsMenu->Add(submenu);
      submenus_.push_back(submenu);
    }
    LoadValueStep(name, submenu);
    progress.Step();
    LoadListsStep(name, caption, submenu);
    progress.Step();
    LoadFieldsStep(name, submenu);
    progress.Step();
    LoadScriptsStep(name, submenu);
  }
}

template <class Table>
Table* TQELSetupAliasesTable::NewStepTable(const std::string& alias, const std::string& tableName) {
  std::unique_ptr<Table> table(Create<Table>(Owner()));
  table->SetConnection(Connection());
  table->SetListID(alias);
  table->SetTableName(tableName);
  return table.release();
}

void TQELSetupAliasesTable::LoadValueStep(const std::string& alias, TMenuItem* submenu) {
  if (Designing()) return;
  bool read = SetupValuesRegistered(alias);
  if (!read && SetupAliasHas(alias, "V+")) {
    // An alias whose values cannot be read goes on without them.
    std::unique_ptr<TDescTable> table;
    try {
      table.reset(NewStepTable<TDescTable>(alias, "VALLIST"));
      table->SetName(AddressName(table.get()));
      table->Open();
      RegisterValueTable(table.get());
      table.release();
      read = true;
    } catch (const Exception&) {
    }
  }
  AddSetupStepItem(Owner(), submenu, "SysValuesMI", read);
}

void TQELSetupAliasesTable::LoadListsStep(const std::string& alias, const std::string& caption,
                                          TMenuItem* submenu) {
  if (!SetupAliasHas(alias, "L-")) ShowProgressText("Создаются списки..." + caption);
  ShowProgressText("Открываются..." + caption);
  std::unique_ptr<TQELListsTable> table(NewStepTable<TQELListsTable>(alias, "LISTS"));
  table->Open();
  table.reset();
  AddSetupStepItem(Owner(), submenu, "SysListsMI", true);
}

void TQELSetupAliasesTable::LoadFieldsStep(const std::string& alias, TMenuItem* submenu) {
  bool read = false;
  if (!SetupAliasHas(alias, "F-")) {
    std::unique_ptr<TQELListFieldsTable> table(NewStepTable<TQELListFieldsTable>(alias, "LISTFLD"));
    table->Open();
    table.reset();
    TDescList* lists = GetDescList()->Lists();
    for (int i = 0; i < lists->Count(); ++i) AlignFieldTitles(lists->ListDesc(i));
    read = true;
  }
  AddSetupStepItem(Owner(), submenu, "SysFieldsMI", read);
}

void TQELSetupAliasesTable::LoadScriptsStep(const std::string& alias, TMenuItem* submenu) {
  if (Designing()) return;
  bool read = SetupScriptsHandedOver(alias);
  if (!read && !SetupAliasHas(alias, "S-")) {
    // The table is read when the scripts are compiled; one that cannot be
    // handed over leaves the alias without scripts.
    const bool views = ServerKind == dbkORA || ServerKind == dbkPGS;
    std::unique_ptr<TDescTable> table;
    try {
      table.reset(NewStepTable<TDescTable>(alias, views ? "SCRIPTS_V" : "SCRIPTS"));
      table->SetName(AddressName(table.get()));
      GetQELApp()->AddScriptDataSet(table.get());
      table.release();
      read = true;
    } catch (const Exception&) {
    }
  }
  AddSetupStepItem(Owner(), submenu, "SysScriptsMI", read);
}

void LoadSettingsFor(TComponent* owner, const std::string& connectionString) {
  TZConnection* connection = GetZConnection(connectionString);
  if (SettingsLoaded) return;
  std::unique_ptr<TQELSetupAliasesTable> table(Create<TQELSetupAliasesTable>(owner));
  table->SetConnection(connection);
  try {
    table->Open();
  } catch (const EAbort&) {
    // A refused ALIASES statement was shown and ended the program.
    if (!table->CursorFailed()) throw;
  }
}

}  // namespace qel
