// Loading the settings after the login: one call reads ALIASES, and for
// every setup alias (a name beginning with a blank) its stored values
// (VALLIST), lists (LISTS), list fields (LISTFLD) and scripts (SCRIPTS)
// into the stored values, the list registry and the application object;
// then it compiles the program scripts and resolves the links of all lists.
//
// Letters in a setup alias's name choose what it reads: "V+" its stored
// values, "F-" no fields, "S-" no scripts, "L-" no "Создаются списки..."
// text. The load happens once per process; a failed one may be tried again.
#pragma once

#include <string>

#include "data/qelzeossetup.h"

namespace qel {

class TMenuItem;

class TQELSetupAliasesTable : public TQELAliasesTable {
  QEL_CLASS(TQELSetupAliasesTable, TQELAliasesTable)

public:
  explicit TQELSetupAliasesTable(TComponent* owner) : TQELAliasesTable(owner) {}

protected:
  void DoAfterOpen() override;

private:
  void LoadAllSettings();
  void LoadAliasSettings();
  // The steps of one setup alias; each adds its item to the alias's
  // submenu (when there is one).
  void LoadValueStep(const std::string& alias, TMenuItem* submenu);
  void LoadListsStep(const std::string& alias, const std::string& caption, TMenuItem* submenu);
  void LoadFieldsStep(const std::string& alias, TMenuItem* submenu);
  void LoadScriptsStep(const std::string& alias, TMenuItem* submenu);
  // A table of the alias on this table's connection, owned by the owner.
  template <class Table>
  Table* NewStepTable(const std::string& alias, const std::string& tableName);
  bool Designing() const { return ComponentState().Contains(csDesigning); }
};

// Set once the settings have been loaded; never cleared.
extern bool SettingsLoaded;

// Connects with the string and, unless the settings are loaded, loads them
// through a setup alias table owned by `owner`, which also owns the value
// and script tables and the menu items made. A failure of the load goes on
// to the caller.
void LoadSettingsFor(TComponent* owner, const std::string& connectionString);

}  // namespace qel
