/*
 * Collects the command-line words in a list, publishes the name=value ones as script constants and
 * opens the ini file if one is found. The constructor runs these steps in that order, since the
 * constants are made from the finished list. Later reads go to the list through GetParam or to the
 * ini file through ReadIni, which falls back to the caller's default.
 */
#include "core/qelparam.h"

#include <cstdio>

#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/process.h"

namespace qel {

QEL_RTTI(TrParams) { c.Implements<IrParams>(); }

namespace {

const char* const IniName = "QEL.INI";

// Said once per process: the program goes on with defaults either way.
void WarnOnce(bool& said, const std::string& text) {
  if (said) return;
  said = true;
  std::fprintf(stderr, "QEL: %s\n", text.c_str());
}

// One flag per kind of trouble, so that a bad word does not silence the note about the ini file.
bool saidBadWord = false;
bool saidUnreadableIni = false;

}  // namespace

TrParams::TrParams() : list_(std::make_unique<TStringList>()) {
  ReadCommandLine();
  PublishScriptConstants();
  FindIniFile();
}

// Defined here because the header only declares TIniFile, and unique_ptr needs the full type to
// delete it.
TrParams::~TrParams() = default;

void TrParams::ReadCommandLine() {
  for (int i = 0; i <= ParamCount(); ++i) {
    std::string word;
    try {
      word = ParamStr(i);
    } catch (const EConvertError& e) {
      // Kept as an empty entry, so every later entry keeps its number.
      WarnOnce(saidBadWord, "a command-line word was ignored: " + e.Message());
    }
    list_->Add(word);
  }
  list_->Add("REG=DEFAULT");
}

void TrParams::PublishScriptConstants() {
  // Without a script root only the constants are left out; GetParam still works from the list.
  if (!RootEnv || !RootEnv->ClsRoot()) return;
  for (int i = 0; i < list_->Count(); ++i) {
    const std::string name = list_->Names(i);
    // Words without a name before "=" get no constant.
    if (name.empty()) continue;
    // The value comes from GetParam, not from this entry, so a name given twice has the same value
    // in scripts as in the program.
    ICompItem* item = RegisterScriptConst("qel" + name, Variant(GetParam(name)));
    if (item) item->SetCaption("ParamStr(" + IntToStr(i) + ") = '" + list_->Get(i) + "'");
  }
}

void TrParams::FindIniFile() {
  std::string fileName = IncludeTrailingPathDelimiter(GetCurrentDir()) + IniName;
  if (!FileExists(fileName)) {
    std::string programPath;
    try {
      programPath = ParamStr(0);
    } catch (const EConvertError&) {
      // A program folder the code page cannot name holds no ini file for us.
    }
    // The program's folder is tried only when the working folder has no ini file; an empty name
    // means there is nowhere left to look.
    fileName = programPath.empty() ? std::string() : ExtractFilePath(programPath) + IniName;
  }
  // ini_ stays null if neither place has the file, and ReadIni takes that as "use the default".
  if (!fileName.empty() && FileExists(fileName)) ini_ = std::make_unique<TIniFile>(fileName);
}

std::string TrParams::IniFileName() const { return ini_ ? ini_->FileName() : std::string(); }

// The shared path of both readers: the lambda does the typed read. Only EInOutError is turned into
// the default; other exceptions pass to the caller.
template <class T, class Read>
T TrParams::ReadIni(T defaultValue, Read read) {
  if (!ini_) return defaultValue;
  try {
    return read(*ini_);
  } catch (const EInOutError& e) {
    WarnOnce(saidUnreadableIni, "the settings file cannot be read, defaults apply: " + e.Message());
    return defaultValue;
  }
}

std::string TrParams::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) {
  return ReadIni(defaultValue, [&](const TIniFile& ini) {
    return ini.ReadString(section, ident, defaultValue);
  });
}

Integer TrParams::ReadInteger(const std::string& section, const std::string& ident,
                              Integer defaultValue) {
  return ReadIni(defaultValue, [&](const TIniFile& ini) {
    return static_cast<Integer>(ini.ReadInteger(section, ident, defaultValue));
  });
}

std::string TrParams::GetParam(const std::string& name) { return list_->Values(name); }

void CreateStartParams() {
  // Checked before creation, because the result is stored in RootEnv.
  if (!RootEnv) throw EInvalidOperation("The root environment does not exist");
  RootEnv->Params = static_cast<IrParams*>(Create<TrParams>());
}

}  // namespace qel
