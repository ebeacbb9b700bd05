/*
 * Runs the login window, which also serves as the program's main form. A click on OK fills the
 * connection string, loads the settings, calls the server's user procedure, reads the user's
 * rights and then opens the tree window; a user ID of 0 means refusal. The same form keeps the
 * current component, the settings panel and one shared query, and handles the messages that open
 * or refresh trees and update clients. Closing posts the edited rows, settles the pending changes
 * and frees the roots.
 */
#include "forms/qelmainf.h"

#include "application/qelaccessobj.h"
#include "application/qellib99.h"
#include "application/qelmdm.h"
#include "application/qelsetup.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qelappserverintf.h"
#include "data/qeldblists.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "grids/qeldbgrid.h"
#include "platform/db/params.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

TMainForm* MainForm = nullptr;
std::string ConnectionString;
// Entries may point to windows already gone; AMRefreshTree checks each one before use.
std::vector<TControl*> ClientWindows;
bool ServerMissing = false;
void (*LoginPause)(std::uint32_t milliseconds) = &Sleep;
void (*MainFormOptionsMaker)() = nullptr;
void (*UpdateClientsHook)(TObject* dataModule, TObject* dataSet) = nullptr;

namespace {

// Both semicolons belong to the match, so only an empty value between two semicolons counts as a
// place to fill.
constexpr const char* mainFormUserPlaceholder = ";User ID=;";
constexpr const char* mainFormPasswordPlaceholder = ";Password=;";
constexpr std::size_t mainFormMaxPassword = 999;
// The list of the logged-in user's access rights, with the user's ID as its
// parameter; a database without it restricts nobody in the program.
constexpr const char* mainFormUserRightsList = "доступ_права";

// The maker's user name: a setting, empty (no maker) by default.
std::string MainFormMakerName() {
  // Empty as well while the root environment or its parameters do not exist yet.
  if (!RootEnv || !RootEnv->Params) return "";
  return RootEnv->Params->ReadString("SYSTEM", "MAKER", "");
}

void InitializeQelmainf() {
  ClientWindows.clear();
  ConnectionString = DefaultConnectionString();
  EnableDebugLogFromParams();
  InstallProgramFormatSettings();
}
void FinalizeQelmainf() {
  ClientWindows.clear();
  ConnectionString.clear();
}
[[maybe_unused]] const bool qelmainfRegistered =
    RegisterUnit({UnitRank::qelmainf, "qelmainf", &InitializeQelmainf, &FinalizeQelmainf});

}  // namespace

// The password and the user ID stay empty here because FillConnectionString looks for exactly
// these empty places.
std::string DefaultConnectionString() {
  return "Provider=MSDASQL.1;Password=;Persist Security Info=True;User ID=;Data Source=localhost"
         ";Initial Catalog=qel";
}

// Fills both places or neither: a string that lacks one comes back unchanged. "Password=;User
// ID=;" is such a case, since no semicolon stands before "Password".
std::string FillConnectionString(const std::string& connectionString, const std::string& user,
                                 const std::string& password) {
  std::string text = connectionString;
  if (text.find(mainFormPasswordPlaceholder) == std::string::npos ||
      text.find(mainFormUserPlaceholder) == std::string::npos)
    return text;
  ReplaceOnce(text, mainFormUserPlaceholder, ";User ID=" + QuoteConnectionValue(user) + ";");
  ReplaceOnce(text, mainFormPasswordPlaceholder, ";Password=" + QuoteConnectionValue(password) + ";");
  return text;
}

// "ann/pw" gives user ann and password pw, "/pw" gives the password only, and "ann" alone is
// ignored. The test for "=" comes first, so a connection string with a slash in it is not split.
// When words of one kind repeat, the last one wins.
TLoginCommandLine ParseLoginWords(const std::vector<std::string>& words) {
  TLoginCommandLine line;
  for (const std::string& word : words) {
    if (word.find('=') != std::string::npos) {
      line.ConnectionString = word;
      continue;
    }
    const std::size_t slash = word.find('/');
    if (slash == std::string::npos) continue;
    if (slash > 0) {
      line.HasUser = true;
      line.User = word.substr(0, slash);
    }
    line.HasPassword = true;
    // For "ann/" the start equals the word's length, which substr allows: the password is empty,
    // yet HasPassword is set.
    line.Password = word.substr(slash + 1, mainFormMaxPassword);
  }
  return line;
}

// The OLE DB flag is tested first and decides whatever the server kind. CallUserProcedure looks up
// its parameters by the names listed here.
TUserProcedureCall UserProcedureCall(Integer serverKind, bool sqlOleDb) {
  if (sqlOleDb) return {"XP_USER", ":UNAME OUTPUT, :UPASS OUTPUT, :ID OUTPUT"};
  if (serverKind == dbkMSS) return {"SP_USER", ":UNAME, :UPASS"};
  return {"XP_USER", ":UNAME, :UPASS, :ID"};
}

// The parameter's type follows the variant's, so the kind of value a caller passes matters:
// Integer(0) and 0.0 give different types. A null parameter is skipped.
void SetParamsFromArrays(TParam* param, const Variant& value, int size, TParamType direction) {
  if (!param) return;
  const TFieldType type = VarTypeToDataType(VarType(value));
  if (type != param->DataType()) {
    param->Clear();
    param->SetDataType(type);
  }
  param->SetSize(size);
  param->SetParamType(direction);
  param->SetValue(value);
}

// Both results are reset first, so a null or empty result or a missing ID column reads as a
// refused login. A row with ID 7 and UPASS "1" gives user 7 as administrator; with ID 0 the same
// row gives no administrator.
void ReadUserProcedureRow(TDataSet* result, bool firstColumnIsId, Integer& userId, bool& admin) {
  userId = 0;
  admin = false;
  if (!result || result->IsEmpty()) return;
  TField* id = firstColumnIsId ? (result->FieldCount() > 0 ? result->Fields()->Fields(0) : nullptr)
                               : result->FindField("ID");
  if (!id) return;
  userId = id->AsInteger();
  TField* upass = result->FindField("UPASS");
  admin = userId != 0 && upass && upass->AsString() == "1";
}

// ---- The form ---------------------------------------------------------------------------------

TMainForm::TMainForm(TComponent* owner) : TPassForm(owner) {
  MainForm = this;
  ServerMissing = false;
  try {
    // Errors are shown and end the program here, because the application's exception handler is
    // installed only later, in AfterConstruction.
    DetectAppServerMode();
  } catch (const Exception& error) {
    ShowError("", &error);
    Halt(0);
  }
}

void TMainForm::AfterConstruction() {
  try {
    TPassForm::AfterConstruction();
  } catch (const Exception& error) {
    ShowError("", &error);
    Halt(0);
  }
  const bool appServer = UsesAppServer();
  if (!appServer || GetAppServerIntf())
    Application->OnException = [this](TObject* sender, const Exception& error) { HandleException(sender, error); };
  ServerMissing = appServer && !GetAppServerIntf();
  CreateCommitQuery(MainDM, this);
  if (!ServerMissing && MainFormOptionsMaker) MainFormOptionsMaker();
  // The user name box starts with the maker's name (empty without one).
  if (UserNameComboBox) UserNameComboBox->SetText(MainFormMakerName());
  std::vector<std::string> words;
  for (int i = 1; i <= ParamCount(); ++i) words.push_back(ParamStr(i));
  // Comes after the maker's name was put in the box, so a user named on the command line replaces
  // it.
  ParseCommandLine(words);
}

TMainForm::~TMainForm() {
  // Set before anything is torn down; AMUpdateClients ignores its message from then on.
  destroying_ = true;
  if (currentComponent_) currentComponent_->RemoveFreeNotification(this);
  if (MainForm == this) MainForm = nullptr;
  if (RootEnv && RootEnv->MainF.Get() == static_cast<IrMainF*>(this)) RootEnv->MainF = nullptr;
}

// The first panel to register stays; others are ignored until it is released through
// ReleaseSetupPanel.
void TMainForm::SetSetupPanel(IrSetupFr* panel) {
  if (!setupPanel_) setupPanel_ = panel;
}

void TMainForm::ReleaseSetupPanel(IrSetupFr* panel) {
  if (panel && panel == setupPanel_) setupPanel_ = nullptr;
}

// Without a registered panel, opens a tree window, asks its last form to locate a node and lets
// waiting messages run, so that a panel can register itself meanwhile. The result can still be
// null; NeedSetupPanel turns that into an exception.
IrSetupFr* TMainForm::GetSetupPanel() {
  if (!setupPanel_) {
    NewWinActionExecute(this);
    if (TQELApp* app = QELAppOrNil())
      if (TQELRoot* root = app->LastRoot())
        if (TCustomForm* form = root->LastForm()) form->Perform(AM_LOCATENODE, static_cast<WPARAM>(-1609), 1);
    Application->ProcessMessages();
  }
  return setupPanel_;
}

IrSetupFr* TMainForm::NeedSetupPanel() {
  IrSetupFr* panel = GetSetupPanel();
  if (!panel) throw Exception("Панель настроек не найдена");
  return panel;
}

TObject* TMainForm::ShowModalActive() {
  if (ShowModal() <= mrNone) return nullptr;
  return Screen->ActiveForm();
}

// The form asks to be told when the component is freed, and Notification then clears the pointer.
// The old component's request is withdrawn first.
void TMainForm::SetCurrentComponent(TComponent* component) {
  if (component == currentComponent_) return;
  if (currentComponent_) currentComponent_->RemoveFreeNotification(this);
  currentComponent_ = component;
  if (component) component->FreeNotification(this);
}

void TMainForm::Notification(TComponent* component, TOperation operation) {
  TPassForm::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == currentComponent_) currentComponent_ = nullptr;
  if (component == activeQuery_) activeQuery_ = nullptr;
}

void TMainForm::ParseCommandLine(const std::vector<std::string>& words) {
  const TLoginCommandLine line = ParseLoginWords(words);
  if (!line.ConnectionString.empty()) ConnectionString = line.ConnectionString;
  if (line.HasUser && UserNameComboBox) UserNameComboBox->SetText(line.User);
  if (line.HasPassword && PasswordEdit) PasswordEdit->SetText(line.Password);
}

// One query object serves every procedure, so a caller must take its results before the next call
// with another name. The parameters are set only when the name changes, compared without regard to
// case; for the same name, `params` is not looked at.
TQELZeosSPList* TMainForm::GetActiveQuery(const std::string& procedure, const std::string& params) {
  if (!activeQuery_) {
    activeQuery_ = Create<TQELZeosSPList>(this);
    activeQuery_->SetName("ActiveQuery");
    activeQuery_->SetTag(-1);
  }
  if (!SameText(activeQuery_->ListID(), procedure)) {
    activeQuery_->Close();
    activeQuery_->SetListID(procedure);
    activeQuery_->SPExec()->SetParams(params);
  }
  return activeQuery_;
}

void TMainForm::ConnectAndLoadSettings(const std::string& connectionString) {
  LoadSettingsFor(this, connectionString);
}

void TMainForm::CallUserProcedure(const std::string& user, const std::string& password, Integer& userId,
                                  bool& admin) {
  const TUserProcedureCall call = UserProcedureCall(ServerKind, IsSQLOLEDB);
  TQELZeosSPList* query = GetActiveQuery(call.Name, call.Params);
  query->Close();
  // Two server kinds answer with a row, read by ReadUserProcedureRow. The others are executed and
  // answer through the parameters themselves, which is why the texts must go both ways there.
  const bool executed = ServerKind != dbkPGS && ServerKind != dbkMSS;
  const TParamType textDirection = executed ? ptInputOutput : ptInput;
  SetParamsFromArrays(query->ParamByName("UNAME"), Variant(user), 255, textDirection);
  SetParamsFromArrays(query->ParamByName("UPASS"), Variant(password), 255, textDirection);
  if (ServerKind == dbkPGS) {
    SetParamsFromArrays(query->ParamByName("ID"), Variant(Integer(0)), 0, ptInputOutput);
    query->Open();
    ReadUserProcedureRow(query, true, userId, admin);
  } else if (ServerKind == dbkMSS) {
    query->Open();
    ReadUserProcedureRow(query, false, userId, admin);
  } else {
    SetParamsFromArrays(query->ParamByName("ID"), Variant(0.0), 0, ptInputOutput);
    query->ExecSQL();
    userId = query->ParamByName("ID")->Value().AsInteger();
    admin = userId != 0 && query->ParamByName("UPASS")->Value().AsString() == "1";
  }
  query->Close();
}

void TMainForm::ReadUserAccessObjects(Integer userId) {
  TQELAccessObjects* rights = GetQELApp()->AccessObjects();
  // Cleared before the check for the list, so rights of an earlier login do not remain when the
  // database has no such list.
  rights->ClearEntries();
  if (!GetDescList()->FindListDesc(mainFormUserRightsList)) return;
  TQELZeosSPList* query = GetActiveQuery(mainFormUserRightsList, ":ID");
  query->Close();
  SetParamsFromArrays(query->ParamByName("ID"), Variant(userId), 0, ptInput);
  query->Open();
  // Closes the shared query even when loading the entries throws.
  ScopeExit close([query] { query->Close(); });
  rights->LoadEntries(query);
}

void TMainForm::OKBtnClick(TObject*) {
  const std::string user = UserNameComboBox ? UserNameComboBox->Text() : "";
  const std::string password = PasswordEdit ? PasswordEdit->Text() : "";
  // The filled copy is this attempt's own: a failed attempt leaves the
  // places empty for the name and password typed next.
  ConnectAndLoadSettings(FillConnectionString(ConnectionString, user, password));
  Integer userId = 0;
  bool admin = false;
  CallUserProcedure(user, password, userId, admin);
  if (userId != 0) {
    // Before anything opens: the windows apply the rights as they are built,
    // and a failed read ends the login rather than leave the user unchecked.
    ReadUserAccessObjects(userId);
    AdminMode = admin;
    // The main window enabled the designer by the flag it found when it was
    // made, before anyone logged in: the user now known decides.
    if (MainDM && MainDM->DesignAction) MainDM->DesignAction->SetEnabled(AdminMode);
    const std::string maker = MainFormMakerName();
    // The check for an empty maker is needed: without it an empty user name would match an unset
    // maker.
    MakerUser = admin && !maker.empty() && SameText(user, maker);
    Application->SetTitle(user + "@QEL");
    SetCaption(Application->Title());
    Perform(AM_OPENTREE);
    return;
  }
  // The first two failures only warn; from the third on, each one waits 7000 milliseconds before
  // its message. The count is not reset by a successful login.
  if (++failures_ > 2) {
    LoginPause(7000);
    ShowNotice("Попытка взлома системы! Послано сообщение Главному системному администратору!");
  } else {
    ShowWarning("Пользователь или пароль не определен!");
  }
  // Keeps a modal login window open for another try.
  SetModalResult(mrNone);
}

void TMainForm::CancelBtnClick(TObject*) {
  if (FormPanel && FormPanel->Visible()) Close();
}

// The loop ends only because a deleted root stops being the application's last one. The
// application is fetched anew on each pass, as it may be gone after a deletion.
void TMainForm::FreeAllRoots() {
  while (TQELApp* app = QELAppOrNil()) {
    TQELRoot* root = app->LastRoot();
    if (!root) break;
    delete root;
  }
}

void TMainForm::PostEditedRowsOfWindows() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (TCustomForm* form = Screen->Forms(i); form->Showing()) PostEditedRows(form);
}

// Rows still being edited are posted first, so that their changes are among those to be resolved.
// A false result from the base form or from the resolving keeps the window open.
bool TMainForm::CloseQuery() {
  if (!TPassForm::CloseQuery()) return false;
  PostEditedRowsOfWindows();
  return !MainDM || MainDM->ResolvePendingChanges();
}

void TMainForm::FormClose(TObject*, TCloseAction& action) {
  FreeAllRoots();
  action = caFree;
}

void TMainForm::FormShow(TObject* sender) {
  if (!ServerMissing) TBaseForm::FormShow(sender);
}

void TMainForm::NewWinActionExecute(TObject*) { Perform(AM_OPENTREE); }
void TMainForm::SelectActionExecute(TObject*) {}

void TMainForm::OpenTreeWindow() {
  Variant result;
  GetQELApp()->OpenRoot(result, this, ".Дерево", "дерево_элемент", nullptr);
  SetCaption(Application->Title());
}

void TMainForm::AMOpenTree(TMessage&) { OpenTreeWindow(); }

void TMainForm::AMRefreshTree(TMessage&) {
  // Works on a copy, since a refresh may change the list; a window freed by an earlier refresh is
  // caught by the check for live objects.
  const std::vector<TControl*> windows = ClientWindows;
  for (TControl* window : windows)
    if (IsLiveObject(window)) window->Perform(AM_REFRESHTREE);
}

// The message carries bare pointers to the data module and the data set. Either may have been
// freed before it is handled, so both are checked before the hook sees them.
void TMainForm::AMUpdateClients(TMessage& message) {
  if (destroying_ || IsDestroying()) return;
  auto* dataModule = reinterpret_cast<TObject*>(message.WParam);
  auto* dataSet = reinterpret_cast<TObject*>(message.LParam);
  if (!IsLiveObject(dataModule)) {
    WriteLogText("ObjDM is not exists", "AMUpdateClients");
    return;
  }
  if (!IsLiveObject(dataSet)) {
    WriteLogText("DataSet is not exists", "AMUpdateClients");
    return;
  }
  if (UpdateClientsHook) UpdateClientsHook(dataModule, dataSet);
}

void TMainForm::HandleException(TObject*, const Exception& error) { ShowError("", &error); }

QEL_RTTI(TMainForm) {
  c.Method<&TMainForm::FormShow>("FormShow");
  c.Method<&TMainForm::FormClose>("FormClose");
  c.Method<&TMainForm::NewWinActionExecute>("NewWinActionExecute");
  c.Method<&TMainForm::SelectActionExecute>("SelectActionExecute");
  c.Implements<IrMainF>();
}

// Perform(AM_OPENTREE), used after login and for a new window, reaches OpenTreeWindow through this
// table.
QEL_MESSAGES(TMainForm) {
  m.Handle<&TMainForm::AMOpenTree>(AM_OPENTREE);
  m.Handle<&TMainForm::AMRefreshTree>(AM_REFRESHTREE);
  m.Handle<&TMainForm::AMUpdateClients>(AM_UPDATECLIENTS);
}

}  // namespace qel
