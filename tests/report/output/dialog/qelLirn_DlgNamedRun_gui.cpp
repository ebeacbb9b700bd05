// A key script kept in the database has no file: the script function
// "LirnAs" names it, and its dialog remembers the entries under that name as
// under a script file's; "Lirn" leaves the text nameless, and nothing of its
// dialog is remembered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelcls.h"
#include "platform/classes/registry.h"
#include "report/model/qelLirn_Run.h"
#include "tests/report/output/dialog/dlg_fixture.h"

namespace qel::test {
namespace {

class DlgNamedRun : public DlgRunTest {
protected:
  void SetUp() override {
    DlgRunTest::SetUp();
    RegisterLirnFunction();
  }
  // Runs the formula as a stored script would; its result.
  bool Call(const std::string& formula) {
    seen_.clear();
    Variant result;
    RootEnv->ClsRoot()->RunFormula(result, nullptr, formula);
    return result.AsBoolean();
  }
  static std::string Entry(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(key)) return "<none>";
    return registry.ReadString("Val1");
  }
};

const char* const kKeys = "-Dialog Edit Var A DefHistory On Show";

TEST_F(DlgNamedRun, ANamedRunRemembersItsEntriesUnderItsName) {
  Then(TypeAndForward("A", "первый"));
  ASSERT_TRUE(Call(std::string("Result := LirnAs('") + kKeys + "', 'Сотрудники по отделам');"));
  EXPECT_EQ(Entry("Software\\QEL\\QELLirn\\DefHistory\\Сотрудники по отделам\\0\\A"), "первый");

  // The next run of the same report starts with it; another name does not.
  Then(Forward());
  ASSERT_TRUE(Call(std::string("Result := LirnAs('") + kKeys + "', 'Сотрудники по отделам');"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].values, std::vector<std::string>{"первый"});
  Then(Forward());
  ASSERT_TRUE(Call(std::string("Result := LirnAs('") + kKeys + "', 'Журнал');"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].values, std::vector<std::string>{""});
}

TEST_F(DlgNamedRun, ANamelessRunRemembersNothing) {
  Then(TypeAndForward("A", "второй"));
  ASSERT_TRUE(Call(std::string("Result := Lirn('") + kKeys + "');"));
  Then(Forward());
  ASSERT_TRUE(Call(std::string("Result := Lirn('") + kKeys + "');"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].values, std::vector<std::string>{""});
}

}  // namespace
}  // namespace qel::test
