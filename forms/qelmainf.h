// The main form's login: the connection string filled with the user's name
// and password, the settings loaded, the user procedure asked for the user
// ID and the administrator flag, and the first object tree window opened.
// The main form is also the program's IrMainF: the settings panel, the
// current component and the modal show of the main window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "forms/qelpassf.h"
#include "platform/db/db.h"

namespace qel {

class TDataSet;
class TParam;
class TQELZeosSPList;

class TMainForm;
extern TMainForm* MainForm;
// The connection string the login starts from; the built-in default until
// a command-line word with "=" replaces it. Each login fills a copy of it,
// so its user and password places stay empty for the next attempt.
extern std::string ConnectionString;
// The windows that AM_REFRESHTREE goes on to, in order.
extern std::vector<TControl*> ClientWindows;
// The application-server mode is on and its server interface is missing.
extern bool ServerMissing;

// The pause before the notice of the third failed login; the tests put a
// clock of their own in its place.
extern void (*LoginPause)(std::uint32_t milliseconds);
// Rebuilds the panel of an object data module for one of its data sets;
// the object data modules install it.
// Makes the options form through the application; its unit installs it.
extern void (*MainFormOptionsMaker)();
extern void (*UpdateClientsHook)(TObject* dataModule, TObject* dataSet);

// The built-in connection string: empty user and password placeholders.
std::string DefaultConnectionString();
// The connection string after a login: the user name and password go into
// the first ";User ID=;" and ";Password=;" when both are there, quoted so
// that the connection reads back every character as typed; otherwise the
// string is used as it stands.
std::string FillConnectionString(const std::string& connectionString, const std::string& user,
                                 const std::string& password);

// The command line as the login reads it.
struct TLoginCommandLine {
  std::string ConnectionString;  // empty: none given
  bool HasUser = false;
  std::string User;
  bool HasPassword = false;
  std::string Password;
};
TLoginCommandLine ParseLoginWords(const std::vector<std::string>& words);

// The user procedure by server kind and provider: its name and the text of
// its parameters.
struct TUserProcedureCall {
  std::string Name;
  std::string Params;
};
TUserProcedureCall UserProcedureCall(Integer serverKind, bool sqlOleDb);
// Sets a parameter's type (when the value's differs), size, direction and value.
void SetParamsFromArrays(TParam* param, const Variant& value, int size, TParamType direction);
// The user ID and the administrator flag from the result row of the user
// procedure ("ID", else the first column; "UPASS" reading "1").
void ReadUserProcedureRow(TDataSet* result, bool firstColumnIsId, Integer& userId, bool& admin);

class TMainForm : public TPassForm, public IrMainF {
  QEL_CLASS(TMainForm, TPassForm)
  QEL_INTERFACES

public:
  explicit TMainForm(TComponent* owner);
  ~TMainForm() override;

  // IrMainF.
  void SetSetupPanel(IrSetupFr* panel) override;
  void ReleaseSetupPanel(IrSetupFr* panel) override;
  bool HasSetupPanel() override { return setupPanel_ != nullptr; }
  IrSetupFr* GetSetupPanel() override;
  IrSetupFr* NeedSetupPanel() override;
  TObject* ShowModalActive() override;
  TComponent* GetCurrentComponent() override { return currentComponent_; }
  void SetCurrentComponent(TComponent* component) override;

  // The words of the command line, in order.
  void ParseCommandLine(const std::vector<std::string>& words);
  // The query that runs the user procedure, made on first use.
  TQELZeosSPList* GetActiveQuery(const std::string& procedure, const std::string& params);
  // The logged-in user's access rights become the application's access
  // objects, read through the database's list of them when it has one.
  void ReadUserAccessObjects(Integer userId);

  void OKBtnClick(TObject* sender) override;
  void CancelBtnClick(TObject* sender) override;
  void FormClose(TObject* sender, TCloseAction& action);
  void FormShow(TObject* sender);
  virtual void NewWinActionExecute(TObject* sender);
  void SelectActionExecute(TObject* sender);

  void AMOpenTree(TMessage& message);
  void AMRefreshTree(TMessage& message);
  void AMUpdateClients(TMessage& message);

  void Notification(TComponent* component, TOperation operation) override;
  // After the login panel is read: the exception handler, the commit
  // query, the options form and the command line.
  void AfterConstruction() override;
  // Every way the program ends closes the main window, which closes only
  // with what the user typed kept: the rows in editing of every window are
  // saved as leaving them saves them (a save the server refuses raises,
  // and the program goes on), then unsaved changes are saved or rolled back
  // as the user answers «Сохранить изменения?»; Cancel keeps the program
  // running.
  bool CloseQuery() override;

protected:
  // Connects with the connection string and loads the settings.
  virtual void ConnectAndLoadSettings(const std::string& connectionString);
  // The user procedure's answer for the name and password.
  virtual void CallUserProcedure(const std::string& user, const std::string& password, Integer& userId,
                                 bool& admin);
  // The first object tree window.
  virtual void OpenTreeWindow();
  // The shown exception, through the framework's error box.
  void HandleException(TObject* sender, const Exception& error);
  // Frees the roots, the last first.
  void FreeAllRoots();
  // Saves the rows in editing of every window shown, as leaving them does.
  static void PostEditedRowsOfWindows();

private:
  IrSetupFr* setupPanel_ = nullptr;
  TComponent* currentComponent_ = nullptr;
  TQELZeosSPList* activeQuery_ = nullptr;
  bool destroying_ = false;
};

}  // namespace qel
