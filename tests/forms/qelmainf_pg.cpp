// The login against the server: the settings loaded from the test
// database, then the user procedure XP_USER asked for the user, then the
// user's access rights; and the main window's "Полная копия" over a server
// list.
#define QEL_DATAPG_DIR QEL_TEST_DATA "/../data"
#include "tests/data/datapg_pg.cpp"

#include "application/qelaccessobj.h"
#include "application/qellib99.h"
#include "core/qelcls.h"
#include "data/qeldblists.h"
#include "data/qelzeos.h"
#include "forms/qelbrowf.h"
#include "forms/qelmainf.h"
#include "grids/qeldbgrids.h"
#include "platform/db/datasource.h"
#include "tests/pgconnect.h"
#include "platform/ui/stdctrls.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// Counts the opening of the tree window instead of showing one, so a login that gets through is
// seen as a step in treesOpened. The count runs over the life of the form: a test that logs in
// several times compares running totals.
class TServerLoginForm : public TMainForm {
  QEL_CLASS(TServerLoginForm, TMainForm)

public:
  explicit TServerLoginForm(TComponent* owner) : TMainForm(owner) {}
  int treesOpened = 0;

protected:
  void OpenTreeWindow() override { ++treesOpened; }
};
QEL_RTTI(TServerLoginForm) {}

class ServerLoginTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    QEL_NEED_PG();
    Application->Initialize();
  }
  void TearDown() override {
    // A login can switch this global on, so it is put back before the next test starts.
    AdminMode = false;
    FreeQELApp();
    HostTest::TearDown();
  }
};

// The SQL function gives ID 12 for ivan with the right password and 0 otherwise, but UPASS is '1'
// for ivan whatever password is typed. The bad password thus comes back as ID 0 together with the
// administrator's flag, and the refusal has to rest on the ID.
TEST_F(ServerLoginTest, TheUserProcedureGivesTheUserAndTheAdministratorFlag) {
  if (IsSkipped()) return;
  const std::string function =
      " (uname varchar, upass varchar, id integer) RETURNS TABLE (\"ID\" integer, \"UPASS\" varchar)"
      " LANGUAGE sql AS $$ SELECT CASE WHEN uname = 'ivan' AND upass = 'secret' THEN 12 ELSE 0 END,"
      " CASE WHEN uname = 'ivan' THEN '1' ELSE '0' END $$";
  datapg::Exec("CREATE OR REPLACE FUNCTION xp_user" + function);
  datapg::Exec("CREATE SCHEMA IF NOT EXISTS uaccess");
  // The same body stands under the plain name and under the schema's, so the login gets one answer
  // whichever of the two it calls.
  datapg::Exec("CREATE OR REPLACE FUNCTION uaccess.xp_user" + function);
  ConnectionString = datapg::ConnectionString();
  std::unique_ptr<TServerLoginForm> form(Create<TServerLoginForm>(nullptr));
  form->UserNameComboBox->SetText("ivan");
  form->PasswordEdit->SetText("bad");
  form->OKBtnClick(nullptr);
  EXPECT_EQ(form->treesOpened, 0);
  // Stops the test when no box came, since the next line reads boxes_[0].
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Пользователь или пароль не определен!");
  form->PasswordEdit->SetText("secret");
  form->OKBtnClick(nullptr);
  EXPECT_EQ(form->treesOpened, 1);
  EXPECT_TRUE(AdminMode);
  EXPECT_EQ(Application->Title(), "ivan@QEL");
  // Still the one box of the refused attempt: the good login shows none.
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(ServerLoginTest, TheLoginReadsTheUsersRightsAndForgetsThoseOfTheUserBefore) {
  if (IsSkipped()) return;
  // The settings are loaded once per process, and the rights' list must be
  // in them.
  datapg::InFreshProcess([this] {
    // The password is tested first, so a wrong one gives 0 for either user; after that ivan is 12
    // and petr 13. The flag is '0' in each case, so nobody logs in as administrator here.
    datapg::Exec(
        "CREATE OR REPLACE FUNCTION xp_user (uname varchar, upass varchar, id integer)"
        " RETURNS TABLE (\"ID\" integer, \"UPASS\" varchar) LANGUAGE sql AS $$"
        " SELECT CASE WHEN upass <> 'secret' THEN 0 WHEN uname = 'ivan' THEN 12 WHEN uname = 'petr' THEN 13"
        " ELSE 0 END, '0'::varchar $$");
    // The :ID in objectname is where the user's number reaches the rights function: 12 for ivan
    // yields two rows, 13 for petr yields none.
    datapg::Exec(
        "INSERT INTO setup_lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields, parentid)"
        " VALUES ('доступ_права', 'Права пользователя', 'доступ_права :ID', 'QEL', '', 'ID', 0)");
    // Ivan may not change the departments, and may delete them; Petr has no
    // rights set.
    datapg::Exec(
        "CREATE OR REPLACE FUNCTION доступ_права (p_uid integer) RETURNS TABLE (id integer, parentid integer,"
        " formid integer, controlid integer, typeid integer, name varchar, allowed boolean) LANGUAGE sql AS $$"
        " SELECT * FROM (VALUES (1, 0, 0, -300200, -9997526, 'Отделы'::varchar, false),"
        " (2, 0, 0, -300200, -9997527, 'Отделы'::varchar, true)) AS t WHERE p_uid = 12 $$");
    ConnectionString = datapg::ConnectionString();
    std::unique_ptr<TServerLoginForm> form(Create<TServerLoginForm>(nullptr));
    // The pointer is taken once and read after each login, so the test relies on the logins
    // refilling this same object.
    TQELAccessObjects* rights = GetQELApp()->AccessObjects();
    auto login = [&](const char* user, const char* password) {
      form->UserNameComboBox->SetText(user);
      form->PasswordEdit->SetText(password);
      form->OKBtnClick(nullptr);
    };
    // One entry becomes "1:-9997526:Отделы:нет " with a space after it, so the expected texts end
    // in a space and an empty list gives "".
    auto entries = [rights] {
      std::string text;
      for (int i = 0; i < rights->Count(); ++i) {
        const TQELAccessObject* e = rights->Entry(i);
        text += std::to_string(e->ID) + ":" + std::to_string(e->Key) + ":" + e->Name + ":" +
                (e->Allowed ? "да" : "нет") + " ";
      }
      return text;
    };

    // A refused login reads no rights.
    login("ivan", "bad");
    EXPECT_EQ(form->treesOpened, 0);
    EXPECT_EQ(rights->Count(), 0);
    login("ivan", "secret");
    EXPECT_EQ(form->treesOpened, 1);
    // The function's typeid column comes out as Key, and allowed = false reads "нет".
    EXPECT_EQ(entries(), "1:-9997526:Отделы:нет 2:-9997527:Отделы:да ");
    ASSERT_EQ(rights->Count(), 2);
    EXPECT_EQ(rights->Entry(0)->ControlID, -300200);
    // The next user starts without them.
    login("petr", "secret");
    EXPECT_EQ(form->treesOpened, 2);
    EXPECT_EQ(entries(), "");

    // Rights that cannot be read end the login: no window opens, and
    // nothing of the user before is left.
    login("ivan", "secret");
    // Two rights must be present at this point, or the zero count after the failed login would
    // prove nothing.
    ASSERT_EQ(rights->Count(), 2);
    // The user procedure still accepts petr, so the failure comes a step later, when the rights
    // are read.
    datapg::Exec(
        "CREATE OR REPLACE FUNCTION доступ_права (p_uid integer) RETURNS TABLE (id integer, parentid integer,"
        " formid integer, controlid integer, typeid integer, name varchar, allowed boolean) LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'права не читаются'; END $$");
    EXPECT_THROW(login("petr", "secret"), Exception);
    // The logins of ivan, petr and ivan again make 3; the failed one adds nothing.
    EXPECT_EQ(form->treesOpened, 3);
    EXPECT_EQ(rights->Count(), 0);
    EXPECT_NE(Application->Title(), "petr@QEL");
    EXPECT_EQ(boxes_.size(), 1u) << "only the refused login's warning";
  });
}

}  // namespace
}  // namespace qel::test

namespace qel::test {
namespace {

// "Полная копия" over a list data set of the server: the command is on over
// an editable grid showing it, and the record in hand points at its origin.
TEST_F(ServerLoginTest, FullCopyOverAServerList) {
  const auto connection = pgtest::ConnectToTestServer();
  TDBDescList* savedLists = DefaultDescList;
  // The global is cleared before GetDescList and then pointed at the new registry's lists, which
  // keeps FULLCOPY out of the lists saved above. The old pointer is put back at the end.
  DefaultDescList = nullptr;
  TQELDescList* registry = GetDescList();
  DefaultDescList = registry->Lists();
  registry->AddListDesc("FULLCOPY");
  {
    // The inner block destroys the window, and with it the list, source and grid it owns, before
    // the registry that holds their list description is deleted.
    std::unique_ptr<TBrowForm> window(Create<TBrowForm>(nullptr));
    auto* list = Create<TQELZeosSPList>(window.get());
    list->SetConnection(connection.get());
    list->SetListID("FULLCOPY");
    // Descending order puts the record with ID 42 first and the one with ID 0 last, which First
    // and Last below rely on.
    list->SQL()->SetText("select * from (values (42, null::integer, 7), (0, null::integer, 7))"
                         " as t(\"ID\", \"BASEID\", \"TYPEID\") order by 1 desc");
    list->Open();
    auto* source = Create<TDataSource>(window.get());
    source->SetDataSet(list);
    auto* grid = Create<TQELDBGrid>(window.get());
    grid->SetParent(window->BrowFormPanel);
    grid->SetDataSource(source);
    window->SetActiveControl(grid);
    window->UpdateActions();
    EXPECT_TRUE(window->CopyContAction->Enabled());
    list->First();
    list->Edit();
    window->CopyContActionExecute(window->CopyContAction);
    // The record now names itself as its origin, BASEID = ID = 42, and its TYPEID has gone from 7
    // to 0.
    EXPECT_EQ(list->FieldByName("BASEID")->AsInteger(), 42);
    EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 0);
    // Drops the edit, so moving to the last record has no changed record to post.
    list->Cancel();
    list->Last();
    list->Edit();
    window->CopyContActionExecute(window->CopyContAction);
    // An ID of 0 is no origin to point at: BASEID stays null and does not become 0.
    EXPECT_TRUE(list->FieldByName("BASEID")->IsNull());
    list->Cancel();
    grid->SetReadOnly(true);
    window->UpdateActions();
    EXPECT_FALSE(window->CopyContAction->Enabled());
  }
  delete registry;
  DefaultDescList = savedLists;
}

}  // namespace
}  // namespace qel::test
