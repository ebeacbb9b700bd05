/*
 * Runs test cases through a separate oracle program and compares its answers with ours, one line
 * per case. ReadCases turns a UTF-8 case file into windows-1251 lines, RunOracle feeds such lines
 * to the program and splits its output, and ExpectSameAnswers pairs both sides by position. A case
 * or answer must therefore never contain a raw line break, which is what the two families of
 * escape functions are for. No state is kept between calls.
 */
#include "oracle/oracle.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qel::oracle {
namespace {

// A word for sh, whatever it holds: the build folder may have blanks in it.
std::string ShellWord(const std::string& text) {
  // Inside single quotes sh treats everything literally except the quote itself, so that one
  // closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string Utf8ToCp1251(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  // A windows-1251 character takes one byte and its UTF-8 form at least one, so the input size is
  // always enough. Three Cyrillic letters come in as 6 bytes and leave as 3; the resize below cuts
  // off the unused end.
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("a case is not windows-1251: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

char ByteOf(char high, char low) { return static_cast<char>(HexValue(high) * 16 + HexValue(low)); }

void AppendHexEscape(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // getline gives no extra line after a final line break, but keeps empty lines in between, so an
  // empty answer still holds its place.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> ReadCases(const std::string& casesFile) {
  std::ifstream in(std::string(QEL_TEST_DATA) + "/cases/" + casesFile, std::ios::binary);
  if (!in) throw std::runtime_error("no cases file " + casesFile);
  std::vector<std::string> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skipped lines are not counted, so the case number in a failure message is the position among
    // the kept cases, not the line in the file.
    if (line.empty() || line[0] == '#') continue;
    cases.push_back(Utf8ToCp1251(line));
  }
  return cases;
}

std::vector<std::string> RunOracle(const std::string& name, const std::vector<std::string>& cases) {
  std::string input;
  for (const auto& c : cases) input += c + "\n";

  // popen in "r" mode carries only the program's output, so its input goes through a temporary
  // file. mkstemp writes the chosen name into this array, which is why it cannot be a constant.
  char inPath[] = "/tmp/qel-oracle-in.XXXXXX";
  int fd = mkstemp(inPath);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    close(fd);
    unlink(inPath);
    throw std::runtime_error("cannot write the cases");
  }
  close(fd);

  std::string command = ShellWord(std::string(QEL_ORACLE_DIR) + "/" + name) + " < " + inPath;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    unlink(inPath);
    throw std::runtime_error("cannot run the oracle " + name);
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The output has been read to its end by now, so pclose only waits for the exit status. The file
  // is removed before the check, so a failed run leaves nothing behind.
  int status = pclose(pipe);
  unlink(inPath);
  // Death by a signal counts as failure too, as does the status 127 that sh returns when it cannot
  // find the program.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the oracle " + name + " failed");
  return SplitLines(output);
}

void ExpectSameAnswers(const std::vector<std::string>& cases,
                       const std::vector<std::string>& oracleAnswers,
                       const std::vector<std::string>& ourAnswers) {
  // These fatal checks return from the function, so the loop never indexes past the shorter list.
  ASSERT_EQ(oracleAnswers.size(), cases.size()) << "the oracle answered a different number of lines";
  ASSERT_EQ(ourAnswers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ourAnswers[i], oracleAnswers[i]) << "case " << i + 1 << ": " << cases[i];
}

std::string UnescapeBytes(const std::string& s) {
  std::string result;
  for (size_t i = 0; i < s.size();) {
    // The doubled backslash is tested first, so \\x41 yields the text \x41 and not the letter A.
    // An escape cut short at the end of the text is copied as it stands.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      result += '\\';
      i += 2;
    } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      result += ByteOf(s[i + 2], s[i + 3]);
      i += 4;
    } else {
      result += s[i++];
    }
  }
  return result;
}

std::string EscapeBytes(const std::string& s) {
  std::string result;
  for (unsigned char c : s) {
    // A backslash is written as \x5C, not doubled; UnescapeBytes reads both forms.
    if (c < 0x20 || c == '\\')
      AppendHexEscape(result, c);
    else
      result += static_cast<char>(c);
  }
  return result;
}

// Splits first and unescapes each piece afterwards, so \x7C is data and not a separator. With
// count 0 every bar splits; with count 3, "a|b|c|d" gives "a", "b" and "c|d". The loop runs one
// step past the last character to push the final field, so an empty line gives one empty field.
std::vector<std::string> SplitEscapedFields(const std::string& line, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || (line[i] == '|' && (count == 0 || fields.size() + 1 < count))) {
      fields.push_back(UnescapeBytes(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return fields;
}

std::string UnescapeCharacters(const std::string& s) {
  std::string result;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      result += s[i];
      continue;
    }
    const char code = s[++i];
    if (code == 'n') {
      result += '\n';
    } else if (code == 'r') {
      result += '\r';
    } else if (code == 't') {
      result += '\t';
    } else if (code == 'x' && i + 2 < s.size()) {
      result += ByteOf(s[i + 1], s[i + 2]);
      i += 2;
    } else {
      // Any other character after a backslash stands for itself, which covers the doubled
      // backslash and whatever EscapeCharacters was asked to escape in addition.
      result += code;
    }
  }
  return result;
}

// Line breaks and tabs are tested before alsoEscaped, so they keep their letter codes even when
// listed there; a backslash before a raw line break would still split the line.
std::string EscapeCharacters(const std::string& s, std::string_view alsoEscaped) {
  std::string result;
  for (unsigned char c : s) {
    if (c == '\n') result += "\\n";
    else if (c == '\r') result += "\\r";
    else if (c == '\t') result += "\\t";
    else if (c == '\\' || alsoEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      result += '\\';
      result += static_cast<char>(c);
    } else if (c < 0x20) AppendHexEscape(result, c);
    else result += static_cast<char>(c);
  }
  return result;
}

// Returns one part more than there are separators, so a trailing separator gives an empty last
// part. The separator must not be empty: start would then never advance.
std::vector<std::string> SplitAt(const std::string& line, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = line.find(separator, start);
    parts.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + separator.size();
  }
}

}  // namespace qel::oracle
