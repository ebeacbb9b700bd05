// The login: the command line, the connection string, the user procedure's
// answer, the failure counter and its pause; the main form's IrMainF.
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "platform/rtl/files.h"
#include "platform/ui/messages.h"
#include "data/qelzeosdb.h"
#include "forms/qelmainf.h"
#include "platform/db/memdataset.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {
namespace {

// The login with the server replaced: the user procedure answers what the
// test says, and the connection and the tree window are counted.
class TLoginProbeForm : public TMainForm {
  // Only the three steps that would leave the form are overridden; the login's own logic in
  // TMainForm runs as it is. The default answerId of 0 stands for an unknown user, so a test has
  // to set an id for the login to succeed.
  QEL_CLASS(TLoginProbeForm, TMainForm)

public:
  explicit TLoginProbeForm(TComponent* owner) : TMainForm(owner) {}
  Integer answerId = 0;
  bool answerAdmin = false;
  int connects = 0;
  int userCalls = 0;
  int treesOpened = 0;
  std::string connectedWith;

protected:
  void ConnectAndLoadSettings(const std::string& connectionString) override {
    ++connects;
    // Keeps only the latest string, so a test must check it before the next login.
    connectedWith = connectionString;
  }
  void CallUserProcedure(const std::string&, const std::string&, Integer& userId, bool& admin) override {
    ++userCalls;
    userId = answerId;
    admin = answerAdmin;
  }
  void OpenTreeWindow() override { ++treesOpened; }
};
QEL_RTTI(TLoginProbeForm) {}

// LoginPause is a plain function pointer and cannot carry captured state, so the recorded pauses
// are kept outside the fixture.
std::vector<std::uint32_t> pauses;
void RecordPause(std::uint32_t milliseconds) { pauses.push_back(milliseconds); }

// Gives each test a fresh login form and sets the shared connection string, the user flags and the
// pause to a known state. A failed login would otherwise really wait, and flags set by one test
// would reach the next.
class LoginTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    pauses.clear();
    savedPause_ = LoginPause;
    LoginPause = &RecordPause;
    ConnectionString = DefaultConnectionString();
    AdminMode = false;
    MakerUser = false;
    form = Own(Create<TLoginProbeForm>(nullptr));
    // Each modal request is answered with 1, so a warning does not hold up the test; the requests
    // can be checked afterwards.
    answer = [](TModalRequest&) { return Integer{1}; };
  }
  void TearDown() override {
    LoginPause = savedPause_;
    AdminMode = false;
    MakerUser = false;
    GuiTest::TearDown();
  }
  // Goes the user's way, through the boxes and the OK handler, so reading the boxes and filling
  // the connection string are tested too.
  void Login(const std::string& user, const std::string& password) {
    form->UserNameComboBox->SetText(user);
    form->PasswordEdit->SetText(password);
    form->OKBtnClick(form->OKBtn);
  }

  TLoginProbeForm* form = nullptr;

private:
  void (*savedPause_)(std::uint32_t) = nullptr;
};

// A word with an equals sign is the connection string, the last such word winning, and this is
// decided before any slash is looked at: x=y/z is a connection string, not a user. Otherwise a
// slash splits user from password, and a word with neither sign is ignored. "/secret" gives no
// user at all, while "ivan/" gives a password that is present but empty, which is why the flags
// are separate from the texts.
TEST(LoginCommandLineTest, WordsFillTheConnectionStringTheUserAndThePassword) {
  struct Case {
    std::vector<std::string> words;
    std::string connection, user, password;
    bool hasUser, hasPassword;
  } cases[] = {
      {{"a=1", "b=2"}, "b=2", "", "", false, false},
      {{"ivan/secret"}, "", "ivan", "secret", true, true},
      {{"/secret"}, "", "", "secret", false, true},
      {{"x=y/z"}, "x=y/z", "", "", false, false},
      {{"plain", "words"}, "", "", "", false, false},
      {{"ivan/secret", "Data Source=h;Password=;User ID=;"}, "Data Source=h;Password=;User ID=;", "ivan",
       "secret", true, true},
      {{"ivan/"}, "", "ivan", "", true, true},
  };
  for (const Case& c : cases) {
    const TLoginCommandLine line = ParseLoginWords(c.words);
    EXPECT_EQ(line.ConnectionString, c.connection) << c.words[0];
    EXPECT_EQ(line.HasUser, c.hasUser) << c.words[0];
    EXPECT_EQ(line.User, c.user) << c.words[0];
    EXPECT_EQ(line.HasPassword, c.hasPassword) << c.words[0];
    EXPECT_EQ(line.Password, c.password) << c.words[0];
  }
  // The password is cut to 999 characters, but the user name is kept whole, here at 10000.
  EXPECT_EQ(ParseLoginWords({"u/" + std::string(10000, 'p')}).Password.size(), 999u);
  EXPECT_EQ(ParseLoginWords({std::string(10000, 'u') + "/p"}).User.size(), 10000u);
}

// The places may come in either order. If one is missing the string is returned unchanged, and
// when they repeat only the first of each is filled.
TEST(LoginConnectionStringTest, TheUserAndPasswordFillBothPlaceholdersOnlyWhenBothAreThere) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"P=1;Password=;X=2;User ID=;D=q", "P=1;Password=pw;X=2;User ID=ivan;D=q"},
      {"P=1;User ID=;D=q", "P=1;User ID=;D=q"},
      {"P=1;Password=;D=q", "P=1;Password=;D=q"},
      {"a;User ID=;b;Password=;c;User ID=;d;Password=;", "a;User ID=ivan;b;Password=pw;c;User ID=;d;Password=;"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillConnectionString(c.before, "ivan", "pw"), c.after) << c.before;
  // The default string must have both empty places, or a login starting from it would carry no
  // name or password.
  const std::string filled = FillConnectionString(DefaultConnectionString(), "ivan", "pw");
  EXPECT_NE(filled.find(";User ID=ivan;"), std::string::npos);
  EXPECT_NE(filled.find(";Password=pw;"), std::string::npos);
  EXPECT_NE(filled.find(";Initial Catalog=qel"), std::string::npos);
}

// For dbkMSS the second argument changes both the name and the parameters: true gives XP_USER with
// three outputs, false gives SP_USER with two inputs and no :ID. The other kinds, tried with
// false, get XP_USER with a plain :ID.
TEST(LoginUserProcedureTest, TheProcedureAndItsParametersFollowTheServerAndTheProvider) {
  EXPECT_EQ(UserProcedureCall(dbkMSS, true).Name, "XP_USER");
  EXPECT_EQ(UserProcedureCall(dbkMSS, true).Params, ":UNAME OUTPUT, :UPASS OUTPUT, :ID OUTPUT");
  EXPECT_EQ(UserProcedureCall(dbkMSS, false).Name, "SP_USER");
  EXPECT_EQ(UserProcedureCall(dbkMSS, false).Params, ":UNAME, :UPASS");
  for (Integer kind : {Integer(dbkPGS), Integer(dbkORA), Integer(dbkUnknown)}) {
    EXPECT_EQ(UserProcedureCall(kind, false).Name, "XP_USER");
    EXPECT_EQ(UserProcedureCall(kind, false).Params, ":UNAME, :UPASS, :ID");
  }
}

TEST(LoginUserProcedureTest, AParameterTakesTheValuesTypeSizeAndDirection) {
  TParams params;
  // The parameter starts as an integer input, so type, size and direction must each really be
  // replaced for the checks to pass.
  TParam* param = params.CreateParam(ftInteger, "UNAME", ptInput);
  SetParamsFromArrays(param, Variant(std::string("ivan")), 255, ptInputOutput);
  EXPECT_EQ(param->DataType(), ftString);
  EXPECT_EQ(param->Size(), 255);
  EXPECT_EQ(param->ParamType(), ptInputOutput);
  EXPECT_EQ(param->Value().AsString(), "ivan");
}

// The flag needs UPASS to be exactly "1", so "11" does not give it. An id of 0 means no user and
// takes the flag away even with "1". The last row asks for the first column, which is ID here, and
// expects the same kind of answer.
TEST(LoginUserProcedureTest, TheResultRowGivesTheIdAndTheAdministratorFlag) {
  struct Case {
    Integer id;
    std::string upass;
    bool firstColumn;
    Integer wantId;
    bool wantAdmin;
  } cases[] = {
      {7, "1", false, 7, true}, {7, "0", false, 7, false}, {7, "11", false, 7, false},
      {0, "1", false, 0, false}, {9, "1", true, 9, true},
  };
  for (const Case& c : cases) {
    TMemDataSet data(nullptr);
    data.FieldDefs()->Add("ID", ftInteger);
    data.FieldDefs()->Add("UPASS", ftString, 10);
    data.CreateDataSet();
    data.Append();
    data.FieldByName("ID")->SetAsInteger(c.id);
    data.FieldByName("UPASS")->SetAsString(c.upass);
    data.Post();
    // Both outputs start with values that would be wrong for some rows, so the function cannot
    // pass by leaving them untouched.
    Integer id = -1;
    bool admin = true;
    ReadUserProcedureRow(&data, c.firstColumn, id, admin);
    EXPECT_EQ(id, c.wantId);
    EXPECT_EQ(admin, c.wantAdmin);
  }
  // This set has neither a row nor the two columns. The reader must then report no user,
  // overwriting the -1 and the true.
  TMemDataSet empty(nullptr);
  empty.FieldDefs()->Add("NAME", ftString, 10);
  empty.CreateDataSet();
  Integer id = -1;
  bool admin = true;
  ReadUserProcedureRow(&empty, false, id, admin);
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(admin);
}

TEST_F(LoginTest, ASuccessfulLoginTitlesTheProgramAndOpensTheTree) {
  form->answerId = 12;
  form->answerAdmin = true;
  Login("ivan", "secret");
  EXPECT_EQ(form->connects, 1);
  // The name reaches the connection between its separators, showing that the empty place of the
  // default string was filled.
  EXPECT_NE(form->connectedWith.find(";User ID=ivan;"), std::string::npos);
  EXPECT_EQ(Application->Title(), "ivan@QEL");
  EXPECT_EQ(form->Caption(), "ivan@QEL");
  EXPECT_TRUE(AdminMode);
  EXPECT_FALSE(MakerUser);  // no maker is set up
  EXPECT_EQ(form->treesOpened, 1);
  // A successful login shows no message at all.
  EXPECT_TRUE(requests.empty());
}

TEST_F(LoginTest, AnUnknownUserIsWarnedTwiceThenThePauseAndTheNoticeAndNoTreeOpens) {
  Login("ivan", "wrong");
  Login("ivan", "wrong");
  // The first two failures warn without a pause. The third one makes a single pause of 7000
  // milliseconds, recorded here rather than waited for, and shows the other notice instead of the
  // usual warning.
  EXPECT_TRUE(pauses.empty());
  Login("ivan", "wrong");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Text, "Пользователь или пароль не определен!");
  EXPECT_EQ(requests[1].Text, "Пользователь или пароль не определен!");
  EXPECT_EQ(requests[2].Text, "Попытка взлома системы! Послано сообщение Главному системному администратору!");
  EXPECT_EQ(pauses, std::vector<std::uint32_t>{7000});
  // The form stays open for another attempt: no modal result is set, and the counter keeps the
  // three failures.
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_EQ(form->FailureCount(), 3);
  EXPECT_EQ(form->treesOpened, 0);
  EXPECT_FALSE(AdminMode);
}

// Whatever the user types reaches the connection as typed: the connection
// string carries it quoted, no other entry of the string changes, and the
// string the login starts from keeps its empty places for the next attempt.
TEST_F(LoginTest, ANameOrPasswordReachesTheConnectionAsTypedAndChangesNoOtherEntry) {
  // The samples hold what has a meaning in a connection string: the separator, the equals sign,
  // both kinds of quotes, a line break and a leading space. The last one is plain text.
  for (const char* typed : {"a;Data Source=evil", "a\nb", "a\"b", "a'b", "a;b'c\"d e=f", " lead", "x\"\";", "pw"}) {
    SCOPED_TRACE(typed);
    Login(typed, "pw");
    // The value is read back with the string's own parser and not searched for, because quoting
    // changes how it is written. The fallback "none" would show a lost key.
    EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "User ID", "none"), typed);
    EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "Password", "none"), "pw");
    Login("ivan", typed);
    EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "User ID", "none"), "ivan");
    EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "Password", "none"), typed);
    // The first sample contains a Data Source entry of its own; it has to stay part of the value,
    // so the real entry is still localhost.
    EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "Data Source", "none"), "localhost");
    EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "Initial Catalog", "none"), "qel");
  }
  // Eight samples with two logins each make 16 connections, so repeated failures do not stop
  // further attempts.
  EXPECT_EQ(form->connects, 16);
  EXPECT_EQ(ConnectionString, DefaultConnectionString());
  // Every one of these logins fails, as answerId is 0, and none of the messages may repeat the
  // password.
  for (const TModalRequest& request : requests) EXPECT_EQ(request.Text.find("pw"), std::string::npos);
}

// A failed attempt leaves nothing of its name and password behind: the next
// one connects with what was typed for it.
TEST_F(LoginTest, EachAttemptConnectsWithTheNameAndPasswordTypedForIt) {
  Login("ivan", "wrong");
  EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "Password", "none"), "wrong");
  // Only the second login is given an id, so the single tree window belongs to it.
  form->answerId = 7;
  Login("petr", "right");
  EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "User ID", "none"), "petr");
  EXPECT_EQ(ConnectionKeyValue(form->connectedWith, "Password", "none"), "right");
  EXPECT_EQ(form->treesOpened, 1);
  EXPECT_EQ(ConnectionString, DefaultConnectionString());
}

TEST_F(LoginTest, TheCommandLineFillsTheBoxes) {
  form->UserNameComboBox->SetText("kept");
  form->ParseCommandLine({"/only", "other"});
  // "/only" names no user, so the name already in the box stays; "other" is neither kind of word
  // and changes nothing.
  EXPECT_EQ(form->UserNameComboBox->Text(), "kept");
  EXPECT_EQ(form->PasswordEdit->Text(), "only");
  form->ParseCommandLine({"petr/pw", "A=1;Password=;User ID=;"});
  EXPECT_EQ(form->UserNameComboBox->Text(), "petr");
  // A connection string among the words replaces the shared one, which SetUp restores for the next
  // test.
  EXPECT_EQ(ConnectionString, "A=1;Password=;User ID=;");
}

// A panel that does nothing. The login only compares its address, and since it stands on the stack
// its reference methods count nothing and free nothing.
class TSetupPanelProbe : public IrSetupFr {
public:
  std::int32_t QueryInterface(const TGUID&, void**) override { return -1; }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void SetupPanelGoSetup(const std::string&) override {}
  void SetupPanelGoScript(const std::string&, Integer, const std::string&) override {}
  void SetupPanelPrepareProjectItems(TComponent*, TComponent*, const Variant&, bool) override {}
};

TEST_F(LoginTest, TheSettingsPanelIsRecordedOnceAndReleasedOnlyByItself) {
  TSetupPanelProbe first, second;
  EXPECT_THROW(
      {
        try {
          form->NeedSetupPanel();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Панель настроек не найдена");
          throw;
        }
      },
      Exception);
  EXPECT_EQ(form->treesOpened, 1);  // it asked for a new tree window first
  form->SetSetupPanel(&first);
  // A second panel does not displace the recorded one, and releasing it below has no effect
  // either; the place is freed only by the panel that holds it.
  form->SetSetupPanel(&second);
  EXPECT_EQ(form->GetSetupPanel(), &first);
  form->ReleaseSetupPanel(&second);
  EXPECT_TRUE(form->HasSetupPanel());
  form->ReleaseSetupPanel(&first);
  EXPECT_FALSE(form->HasSetupPanel());
}

TEST_F(LoginTest, TheCurrentComponentIsForgottenWhenItIsFreed) {
  auto* component = new TComponent(nullptr);
  form->SetCurrentComponent(component);
  EXPECT_EQ(form->GetCurrentComponent(), component);
  // The form holds a pointer to a component it does not own, so it must drop it as the component
  // is freed, or the getter would return a dead address.
  delete component;
  EXPECT_EQ(form->GetCurrentComponent(), nullptr);
}

TEST_F(LoginTest, CancelClosesOnlyWhileTheLoginPanelShows) {
  form->Show();
  // With the login panel hidden, Cancel must leave the form alone.
  form->FormPanel->SetVisible(false);
  form->CancelBtnClick(form->CancelBtn);
  EXPECT_TRUE(form->Visible());
}

TEST_F(LoginTest, DestroyTagComponentsFreesEveryComponentWithTheTag) {
  auto* a = new TComponent(form);
  auto* b = new TComponent(form);
  auto* c = new TComponent(form);
  a->SetTag(5);
  b->SetTag(5);
  c->SetTag(6);
  // The form owns components of its own as well, so only the difference is compared.
  const int before = form->ComponentCount();
  // Setting the value does the work: both components tagged 5 are freed and the value reads 0
  // afterwards. From here a and b are dead, and only c may be used.
  form->SetDestroyTagComponents(5);
  EXPECT_EQ(form->ComponentCount(), before - 2);
  EXPECT_EQ(form->DestroyTagComponents(), 0);
  EXPECT_EQ(c->Owner(), form);
}

// Counts the AM_REFRESHTREE messages it gets.
class TRefreshProbe : public TControl {
  QEL_CLASS(TRefreshProbe, TControl)

public:
  explicit TRefreshProbe(TComponent* owner) : TControl(owner) {}
  int refreshes = 0;
  void AMRefreshTree(TMessage&) { ++refreshes; }
};
QEL_RTTI(TRefreshProbe) {}
// Binds the message number to the method, so Perform reaches the counter.
QEL_MESSAGES(TRefreshProbe) { m.Handle<&TRefreshProbe::AMRefreshTree>(AM_REFRESHTREE); }

TEST_F(LoginTest, RefreshTreeGoesOnToEveryClientWindow) {
  auto* first = Own(new TRefreshProbe(nullptr));
  auto* second = Own(new TRefreshProbe(nullptr));
  // The list is shared and does not own the windows. It is emptied right after the message, so no
  // pointer is left when the probes are freed.
  ClientWindows = {first, second};
  form->Perform(AM_REFRESHTREE);
  ClientWindows.clear();
  EXPECT_EQ(first->refreshes, 1);
  EXPECT_EQ(second->refreshes, 1);
}

TEST_F(LoginTest, UpdateClientsForAFreedModuleOrDataSetIsLoggedAndDoesNothing) {
  char pattern[] = "/tmp/qelloginXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const char* savedTmp = std::getenv("TMPDIR");
  // The text is copied because the setenv below may invalidate the pointer getenv returned.
  const std::string savedTmpDir = savedTmp ? savedTmp : "";
  // The log's directory is steered through TMPDIR alone, so the other two variables must not be
  // set.
  for (const char* name : {"TEMP", "TMP"}) ASSERT_EQ(std::getenv(name), nullptr) << name;
  setenv("TMPDIR", pattern, 1);
  // The blank name makes the log take a new one, which is read back from LogFileName below.
  LogFileName = " ";
  auto* module = new TComponent(nullptr);
  auto* dataSet = new TComponent(nullptr);
  // Freed at once, so only its address is used afterwards. The handler must notice that no such
  // component exists without looking into it.
  auto* gone = new TComponent(nullptr);
  delete gone;
  int rebuilt = 0;
  // A lambda without captures can still use a static, so the local counter is reached through this
  // pointer.
  static int* rebuiltCount = nullptr;
  rebuiltCount = &rebuilt;
  UpdateClientsHook = [](TObject*, TObject*) { ++*rebuiltCount; };
  // The first message has a dead module, the second a dead data set, and only the third has both
  // alive. The hook therefore runs once, and each of the first two leaves its own line in the log.
  form->Perform(AM_UPDATECLIENTS, reinterpret_cast<WPARAM>(gone), reinterpret_cast<LPARAM>(dataSet));
  form->Perform(AM_UPDATECLIENTS, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>(gone));
  form->Perform(AM_UPDATECLIENTS, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>(dataSet));
  UpdateClientsHook = nullptr;
  delete module;
  delete dataSet;
  EXPECT_EQ(rebuilt, 1);
  const std::string log = FileToString(LogFileName);
  EXPECT_NE(log.find("AMUpdateClients : ObjDM is not exists"), std::string::npos) << log;
  EXPECT_NE(log.find("AMUpdateClients : DataSet is not exists"), std::string::npos) << log;
  // The file goes first because a directory must be empty to be removed.
  DeleteFile(LogFileName);
  RemoveDir(pattern);
  LogFileName = " ";
  // A variable that was not set before is removed again, since an empty value would not be the
  // same as none.
  if (savedTmp)
    setenv("TMPDIR", savedTmpDir.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(LoginTest, ClosingTheMainFormFreesEveryRootTheLastFirst) {
  TQELApp* app = GetQELApp();
  // The roots enter the program's list as they are created, so no pointers are kept here; the
  // form's closing frees them.
  Create<TQELRoot>(nullptr);
  Create<TQELRoot>(nullptr);
  ASSERT_EQ(app->RootCount(), 2);
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(app->RootCount(), 0);
  EXPECT_EQ(action, caFree);
}

}  // namespace
}  // namespace qel
