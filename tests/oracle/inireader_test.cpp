// The ini file reader against the class library's: the case language is
// described at the top of inireader.pas. Cases keep Cyrillic names in one
// case only: this reader also matches Cyrillic letters without regard to case,
// the library's only ASCII ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "oracle/oracle.h"
#include "platform/rtl/files.h"
#include "platform/rtl/inifiles.h"

namespace qel {
namespace {

std::string Escape(const std::string& s) {
  std::string result;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      result += hex;
    } else {
      result += c;
    }
  }
  return result;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string result;
  for (size_t i = 0; i < items.size(); ++i) result += (i ? "," : "") + items[i];
  return result;
}

std::string Answer(const std::string& fileName, const std::string& line) {
  const size_t first = line.find('|');
  const size_t second = line.find('|', first + 1);
  const std::string section = line.substr(0, first);
  const std::string key = line.substr(first + 1, second - first - 1);
  StringToFile(fileName, oracle::UnescapeCharacters(line.substr(second + 1)));

  TIniFile ini(fileName);
  std::string answer = "v=" + ini.ReadString(section, key, "#DEF");
  answer += ";s=" + Joined(ini.ReadSections());
  answer += ";sv=" + Joined(ini.ReadSectionValues(section));
  answer += std::string(";e=") + (ini.SectionExists(section) ? "1" : "0") +
            (ini.ValueExists(section, key) ? "1" : "0");
  answer += ";i=" + std::to_string(ini.ReadInteger(section, key, -99));
  answer += std::string(";b=") + (ini.ReadBool(section, key, false) ? "1" : "0") +
            (ini.ReadBool(section, key, true) ? "1" : "0");
  return Escape(answer);
}

TEST(IniReaderOracle, SameAnswersAsTheLibrary) {
  const auto cases = oracle::ReadCases("inireader.txt");
  const std::string fileName = "/tmp/qel-ini-oracle-" + std::to_string(getpid()) + ".ini";
  std::vector<std::string> ours;
  for (const auto& line : cases) ours.push_back(Answer(fileName, line));
  DeleteFile(fileName);
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("inireader", cases), ours);
}

}  // namespace
}  // namespace qel
