// The start parameters: the words of the command line and the ini file
// "QEL.INI", the two sources of configuration that exist before the database
// is reached. Other units read them through RootEnv->Params (IrParams).
//
// The list holds the program's path, every command-line word in order, and
// the entry "REG=DEFAULT". Each entry name=value (name up to the first "=")
// also becomes a script constant "qel" + name holding the value that
// GetParam answers, so a script sees qelREG = 'DEFAULT' and, for a word
// DEBUG=Y, qelDEBUG = 'Y'.
//
// "QEL.INI" is taken from the working folder, else from the program's folder.
// Sections and keys the program reads (defaults are the readers'):
//   Connection  IgnoreCmdLine ("0"), ConnectionString (""), NOCOUNT (0)
//   DB          SelectTimeout ("300"), ReportTimeout ("300")
//   SYSTEM      FASTSCROLL ("Y")
//   HELP        File ("QEL.CHM")
//   Confirm     FileDocExists ("0"), OpenCardEvent ("0")
//   LETTERS     Host ("localhost"), the host of the links in notification letters
//   CLSID       <class identifier of an embedded control> (" ")
// Names of sections and keys are matched without regard to case.
#pragma once

#include <memory>
#include <string>

#include "core/qelcls.h"
#include "platform/classes/intf.h"
#include "platform/classes/stringlist.h"

namespace qel {

class TIniFile;

class TrParams : public TInterfacedObject, public IrParams {
  QEL_CLASS(TrParams, TInterfacedObject)
  QEL_INTERFACES

public:
  // Reads the command line (ParamStr), publishes the constants to the script
  // engine when it has come up, and looks for the ini file. A word the
  // program's code page cannot hold stays in the list as an empty entry.
  TrParams();
  ~TrParams() override;

  // The default when there is no ini file, when the key is missing, and when
  // the file cannot be read (said once on standard error).
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override;
  std::string GetParam(const std::string& name) override;
  // The default also when the value is not a number.
  Integer ReadInteger(const std::string& section, const std::string& ident,
                      Integer defaultValue) override;

  const TStringList& List() const noexcept { return *list_; }
  // The ini file in use; empty when none was found.
  std::string IniFileName() const;

private:
  void ReadCommandLine();
  void PublishScriptConstants();
  void FindIniFile();
  template <class T, class Read>
  T ReadIni(T defaultValue, Read read);

  std::unique_ptr<TStringList> list_;
  std::unique_ptr<TIniFile> ini_;
};

// Creates the start parameters and stores them in RootEnv->Params; called
// once the script engine's root exists.
void CreateStartParams();

}  // namespace qel
