// Malformed and oversized programs: each ends in a compile error or a clear
// run-time error, never in a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "script/qelcoder.h"
#include "tests/script/script_fixture.h"

namespace qel::test {
namespace {

std::string Repeat(const std::string& text, int count) {
  std::string result;
  result.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

std::string Program(const std::string& body) {
  return "program p;\nvar x: Integer;\nbegin\n" + body + "\nend.\n";
}

TEST(BadInputTest, DeepNestingStopsWithACompileError) {
  const std::string tooDeep = "compile error: Syntax error in  (4): \\r\\nNesting too deep.\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"parentheses", Program("x := " + Repeat("(", 10000) + "1" + Repeat(")", 10000) + ";")},
      {"blocks", Program(Repeat("begin ", 10000) + Repeat("end ", 10000))},
      {"ifs", Program(Repeat("if x = 1 then ", 10000) + "x := 1;")},
      {"else ifs", Program("if x = 1 then x := 1" + Repeat(" else if x = 2 then x := 2", 10000) + ";")},
      {"whiles", Program(Repeat("while x = 1 do ", 10000) + "x := 2;")},
      {"signs", Program("x := " + Repeat("- ", 10000) + "1;")},  // "--" would open a comment
      {"nots", Program("x := " + Repeat("not ", 10000) + "1;")},
      {"arrays", Program("x := " + Repeat("[", 10000) + Repeat("]", 10000) + ";")},
  };
  for (const Case& c : cases) {
    ScriptModel model;
    EXPECT_EQ(model.Run(c.text), tooDeep) << "case: " << c.what;
  }
}

TEST(BadInputTest, NestingWithinTheLimitCompilesAndRuns) {
  ScriptModel model;
  EXPECT_EQ(model.Run(Program("x := " + Repeat("(", 200) + "1" + Repeat(")", 200) + ";\nPrint(x);")),
            "1\n");
}

TEST(BadInputTest, TenMegabyteSources) {
  const int kLines = 10 * 1024 * 1024 / 12;  // "x := x + 1;\n" is 12 bytes
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"statements", Program("x := 0;\n" + Repeat("x := x + 1;\n", kLines) + "Print(x);"),
       std::to_string(kLines) + "\n"},
      {"open comment", Program("{" + Repeat("x := x + 1;\n", kLines)),
       "compile error: Syntax error in  (" + std::to_string(kLines + 6) +
           "): \\r\\nUnexpected EOF in comment block.\n"},
      {"open string", Program("x := '" + Repeat("x := x + 1;\n", kLines)),
       "compile error: Syntax error in  (" + std::to_string(kLines + 6) +
           "): \\r\\nUnexpected EOF in string constant declaration.\n"},
      {"one long name", Program(std::string(10 * 1024 * 1024, 'x') + " := 1;"),
       "compile error: Syntax error in  (4): \\r\\n" + std::string(10 * 1024 * 1024, 'x') +
           "\\n not found.\n"},
      {"long text", Program("x := '" + std::string(10 * 1024 * 1024, 'y') + "';\nPrint(1);"), "1\n"},
  };
  // A step that grew with the square of the source would run for hours here and
  // meet the test run's time-out; the time is printed, never compared, since a
  // loaded machine takes several times as long.
  for (const Case& c : cases) {
    ScriptModel model;
    auto start = std::chrono::steady_clock::now();
    std::string output = model.Run(c.text);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(output == c.expected) << c.what << ": " << output.substr(0, 200);
    std::printf("%s: %.2f s\n", c.what, seconds);
  }
}

TEST(BadInputTest, DamagedProgramsNeverCrash) {
  // Bytes of valid programs replaced, dropped or doubled at random: the
  // compiler answers with its errors or compiles, and what compiles runs.
  const std::string programs[] = {
      "program demo;\ntype TC = class\n  F: Integer;\n  procedure M(var a: Integer; b: String);\n"
      "  property P: Integer read F write F;\nend;\n"
      "procedure TC.M(var a: Integer; b: String);\nlabel L;\nbegin\n  a := a + F;\n"
      "  if a > 1 then goto L else a := -a;\nL:\n  Print(b + 'y'#65'x');\nend;\n"
      "var c: TC; n: Integer;\nbegin\n  c := New('TC');\n  n := $0F + 0x10 + 1.5;\n"
      "  c.M(n, 'z');\n  Cells[1] := [1, 2];\n  Print(Thing.Sum(n, Answer));\n  Free(c);\nend.\n",
      "program demo2;\nuses a, b;\ninterface\nimplementation\nfunction F(x: Integer): Integer; forward;\n"
      "function F(x: Integer): Integer;\nbegin\n  Result := x div 2 mod 3 shl 1 xor 5;\n"
      "  Result := inherited Answer;\nend;\nbegin\n  Print(F(4) <> 1);\nend.\n",
  };
  for (const std::string& text : programs) {
    ScriptModel model;
    EXPECT_EQ(model.Run(text).find("error"), std::string::npos) << model.Output();
  }
  std::mt19937 random(20240601);
  int compiled = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = programs[round % 2];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = static_cast<char>(random() % 256); break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, text[at]); break;
      }
    }
    // Loops could run for ever: the texts hold none (their one jump goes
    // forward), and a damaged one that makes a loop keyword is left out.
    if (text.find("while") != std::string::npos || text.find("repeat") != std::string::npos)
      continue;
    ScriptModel model;
    std::string output = model.Run(text);
    if (output.find("compile error") == std::string::npos) ++compiled;
  }
  EXPECT_GT(compiled, 0);
}

}  // namespace
}  // namespace qel::test
