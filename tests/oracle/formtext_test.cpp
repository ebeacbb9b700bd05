// Form text conversions compared with the library's: the binary form of every
// text must be the library's byte for byte, and each side must read the
// other's text back to that binary form. The texts themselves may differ in
// layout (and ours keeps windows-1251 letters as they are where the library
// writes their codes), so they are compared by what they mean.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "platform/classes/objecttext.h"

namespace qel {
namespace {

using oracle::EscapeCharacters;
using oracle::UnescapeCharacters;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// One side's answer to a case: the binary form (text cases), the text, or
// the class of the failure.
struct Answer {
  bool failed = false;
  std::string errorClass;
  std::string binaryHex;
  std::string text;
};

Answer Ours(const std::string& line) {
  Answer a;
  try {
    if (line.rfind("text:", 0) == 0) {
      std::string binary = ObjectTextToBinary(UnescapeCharacters(line.substr(5)));
      a.binaryHex = Hex(binary);
      a.text = ObjectBinaryToText(binary);
    } else {
      a.text = ObjectBinaryToText(FromHex(line.substr(7)));
    }
  } catch (const Exception& e) {
    a.failed = true;
    a.errorClass = e.ClassName();
  }
  return a;
}

Answer Theirs(const std::string& line, const std::string& answer) {
  Answer a;
  if (!answer.empty() && answer[0] == '!') {
    a.failed = true;
    a.errorClass = answer.substr(1, answer.find(':') - 1);
    return a;
  }
  if (line.rfind("text:", 0) == 0) {
    size_t arrow = answer.find(" => ");
    a.binaryHex = answer.substr(0, arrow);
    a.text = UnescapeCharacters(answer.substr(arrow + 4));
  } else {
    a.text = UnescapeCharacters(answer);
  }
  return a;
}

// The binary form the library makes of each text ("!" when it cannot).
std::vector<std::string> LibraryBinaries(const std::vector<std::string>& texts) {
  std::vector<std::string> cases;
  for (const auto& text : texts) cases.push_back("text:" + EscapeCharacters(text));
  std::vector<std::string> answers = oracle::RunOracle("formtext", cases);
  for (auto& answer : answers) answer = answer.substr(0, answer.find(" => "));
  return answers;
}

std::string OurBinary(const std::string& text) {
  try {
    return Hex(ObjectTextToBinary(text));
  } catch (const Exception& e) {
    return std::string("!") + e.ClassName() + ": " + e.Message();
  }
}

// The library reads #128 .. #255 in a text as characters of a wide text,
// where ours (like the program's texts) takes them as windows-1251 bytes; the
// library also writes such bytes that way. Texts holding them are compared
// only through the binary forms.
bool HasHighCharacterCodes(const std::string& text) {
  for (size_t i = 0; i + 3 < text.size(); ++i) {
    if (text[i] != '#' || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) continue;
    size_t end = i + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    int code = std::stoi(text.substr(i + 1, end - i - 1));
    if (code >= 128 && code <= 255) return true;
  }
  return false;
}

TEST(FormTextOracle, ConversionsMeanWhatTheLibrarysMean) {
  std::vector<std::string> cases = oracle::ReadCases("formtext.txt");
  std::vector<std::string> answers = oracle::RunOracle("formtext", cases);
  ASSERT_EQ(answers.size(), cases.size());

  struct Check {
    std::string label, ourText, theirText, binaryHex;  // binaryHex: text cases
  };
  std::vector<Check> checks;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& line = cases[i];
    bool isText = line.rfind("text:", 0) == 0;
    Answer ours = Ours(line);
    Answer theirs = Theirs(line, answers[i]);
    std::string label = "case " + std::to_string(i + 1) + ": " + line;
    ASSERT_EQ(ours.failed, theirs.failed) << label << "\nlibrary: " << answers[i];
    if (ours.failed) {
      EXPECT_EQ(ours.errorClass, theirs.errorClass) << label;
      continue;
    }
    if (isText) {
      EXPECT_EQ(ours.binaryHex, theirs.binaryHex) << label;
    }
    checks.push_back(Check{label, ours.text, theirs.text, isText ? theirs.binaryHex : ""});
  }

  std::vector<std::string> ourTexts, theirTexts;
  for (const auto& c : checks) {
    ourTexts.push_back(c.ourText);
    theirTexts.push_back(c.theirText);
  }
  std::vector<std::string> theyReadOurs = LibraryBinaries(ourTexts);
  std::vector<std::string> theyReadTheirs = LibraryBinaries(theirTexts);
  ASSERT_EQ(theyReadOurs.size(), checks.size());
  for (size_t i = 0; i < checks.size(); ++i) {
    const Check& c = checks[i];
    // Our text means the same to both sides, and for a text case it means
    // the binary form the case was converted to.
    EXPECT_EQ(OurBinary(c.ourText), theyReadOurs[i]) << c.label << "\nour text:\n" << c.ourText;
    if (!c.binaryHex.empty()) {
      EXPECT_EQ(theyReadOurs[i], c.binaryHex) << c.label;
    }
    if (HasHighCharacterCodes(c.theirText)) continue;
    // The library's text means the same to both sides as well.
    EXPECT_EQ(OurBinary(c.theirText), theyReadTheirs[i]) << c.label << "\nlibrary's text:\n" << c.theirText;
    EXPECT_EQ(theyReadTheirs[i], theyReadOurs[i]) << c.label;
  }
}

}  // namespace
}  // namespace qel
