// Every cases/NAME.pas runs on a fresh host with every binding registered;
// what it writes (and the compile or run error it ends with) must equal
// cases/NAME.out. An expected last line ending in "..." matches any text
// that starts with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/codepages.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

std::filesystem::path CasesDir() { return std::filesystem::path(QEL_TEST_DATA) / "cases"; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(CasesDir()))
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BindingCase : public BindingTest, public testing::WithParamInterface<std::string> {};

TEST_P(BindingCase, WritesWhatIsExpected) {
  const std::filesystem::path source = CasesDir() / (GetParam() + ".pas");
  const std::filesystem::path expectedFile = CasesDir() / (GetParam() + ".out");
  ASSERT_TRUE(std::filesystem::exists(expectedFile)) << expectedFile;
  const std::string expected = ReadFile(expectedFile);
  const std::string actual = Cp1251ToUtf8(Run(Utf8ToCp1251(ReadFile(source))));
  const std::string ellipsis = "...\n";
  if (expected.size() >= ellipsis.size() &&
      expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
    const std::string prefix = expected.substr(0, expected.size() - ellipsis.size());
    EXPECT_EQ(actual.substr(0, prefix.size()), prefix) << "whole output:\n" << actual;
  } else {
    EXPECT_EQ(actual, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingCase, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace qel::test
