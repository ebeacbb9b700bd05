// Every cases/NAME.pas runs on a fresh host with every binding registered;
// what it writes (and the compile or run error it ends with) must equal
// cases/NAME.out. An expected last line ending in "..." matches any text
// that starts with it.
#include <filesystem>
#include <string>

#include "platform/rtl/codepages.h"
#include "tests/casefiles.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

std::filesystem::path CasesDir() { return std::filesystem::path(QEL_TEST_DATA) / "cases"; }

class BindingCase : public BindingTest, public testing::WithParamInterface<std::string> {};

TEST_P(BindingCase, WritesWhatIsExpected) {
  const std::filesystem::path source = CasesDir() / (GetParam() + ".pas");
  const std::filesystem::path expectedFile = CasesDir() / (GetParam() + ".out");
  ASSERT_TRUE(std::filesystem::exists(expectedFile)) << expectedFile;
  const std::string expected = cases::ReadFile(expectedFile);
  const std::string actual = Cp1251ToUtf8(Run(Utf8ToCp1251(cases::ReadFile(source))));
  cases::ExpectOutput(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingCase, testing::ValuesIn(cases::Names(CasesDir())), cases::TestName);

}  // namespace
}  // namespace qel::test
