// The login against the server: the settings loaded from the test
// database, then the user procedure XP_USER asked for the user; and the main
// window's "Полная копия" over a server list.
#define QEL_DATAPG_DIR QEL_TEST_DATA "/../data"
#include "tests/data/datapg_pg.cpp"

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
    AdminMode = false;
    FreeQELApp();
    HostTest::TearDown();
  }
};

TEST_F(ServerLoginTest, TheUserProcedureGivesTheUserAndTheAdministratorFlag) {
  if (IsSkipped()) return;
  const std::string function =
      " (uname varchar, upass varchar, id integer) RETURNS TABLE (\"ID\" integer, \"UPASS\" varchar)"
      " LANGUAGE sql AS $$ SELECT CASE WHEN uname = 'ivan' AND upass = 'secret' THEN 12 ELSE 0 END,"
      " CASE WHEN uname = 'ivan' THEN '1' ELSE '0' END $$";
  datapg::Exec("CREATE OR REPLACE FUNCTION xp_user" + function);
  datapg::Exec("CREATE SCHEMA IF NOT EXISTS uaccess");
  datapg::Exec("CREATE OR REPLACE FUNCTION uaccess.xp_user" + function);
  ConnectionString = datapg::ConnectionString();
  std::unique_ptr<TServerLoginForm> form(Create<TServerLoginForm>(nullptr));
  form->UserNameComboBox->SetText("ivan");
  form->PasswordEdit->SetText("bad");
  form->OKBtnClick(nullptr);
  EXPECT_EQ(form->treesOpened, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Пользователь или пароль не определен!");
  form->PasswordEdit->SetText("secret");
  form->OKBtnClick(nullptr);
  EXPECT_EQ(form->treesOpened, 1);
  EXPECT_TRUE(AdminMode);
  EXPECT_EQ(Application->Title(), "ivan@QEL");
  EXPECT_EQ(boxes_.size(), 1u);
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
  DefaultDescList = nullptr;
  TQELDescList* registry = GetDescList();
  DefaultDescList = registry->Lists();
  registry->AddListDesc("FULLCOPY");
  {
    std::unique_ptr<TBrowForm> window(Create<TBrowForm>(nullptr));
    auto* list = Create<TQELZeosSPList>(window.get());
    list->SetConnection(connection.get());
    list->SetListID("FULLCOPY");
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
    EXPECT_EQ(list->FieldByName("BASEID")->AsInteger(), 42);
    EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 0);
    list->Cancel();
    list->Last();
    list->Edit();
    window->CopyContActionExecute(window->CopyContAction);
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
