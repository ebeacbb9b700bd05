// The general formula functions as formulas call them.
#include <unistd.h>

#include <string>

#include "core/qellib.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "tests/report/model/lirn_funcs_fixture.h"

namespace qel {
namespace {

// Values are checked through Shown as tagged text, byte strings through Eval directly, and
// failures through Reported.
class LirnGeneralFuncs : public test::LirnFuncsTest {
public:
  // A formula that fails is reported by the evaluation with its error.
  std::string Reported(const std::string& formula) {
    // Three outcomes are kept apart: the message of the newest error, "?" for an abort that
    // recorded none, and "no error" when the formula succeeded. The last two lack the error
    // prefix, so the caller's check fails on them.
    try {
      Eval(formula);
    } catch (const EAbort&) {
      return pars_->Errs.empty() ? std::string("?") : pars_->Errs.back().Text;
    }
    return "no error";
  }
};

// Counting on from 45292, 45322 is 31.01.2024, 45323 is 01.02.2024 and 45657 is 31.12.2024, day
// 366 of a leap year. GetDifMonth compares calendar months, so one day across the boundary gives
// 1. A Null date has year and month 0, hence 2024 * 12 + 2 = 24290. Round takes a half to the even
// neighbour (2.5 to 2, 3.5 to 4), while Trunc cuts toward zero.
TEST_F(LirnGeneralFuncs, DatesValuesTextsAndNumbers) {
  // 45292 is 01.01.2024; ColVal of an unknown field is Null.
  const struct {
    const char* formula;
    const char* shown;
  } cases[] = {
      {"InvDate('01.03.2024')", "s:2024.03.01"},
      {"GetDay(45322)", "i:31"},
      {"GetMonth(45322)", "i:1"},
      {"GetYear(45322)", "i:2024"},
      {"GetDay(ColVal('X'))", "i:0"},
      {"GetMonth(ColVal('X'))", "i:0"},
      {"GetYear(ColVal('X'))", "i:0"},
      {"GetDifMonth(45322, 45323)", "i:1"},
      {"GetDifMonth(45323, 45322)", "i:-1"},
      {"GetDifMonth(ColVal('X'), 45323)", "i:24290"},
      {"DayOfYear(45292)", "i:1"},
      {"DayOfYear(45657)", "i:366"},
      {"IfIs(5, '5', 'x')", "s:x"},
      {"IfIs(5, 6, 'x')", "i:5"},
      {"IfIs(ColVal('X'), '', 'x')", "s:x"},
      {"IsNull(ColVal('X'), 'z')", "s:z"},
      {"IsNull(7, 'z')", "i:7"},
      {"Odd(3)", "b:true"},
      {"Odd(-3)", "b:true"},
      {"Odd(4)", "b:false"},
      {"Sign(-0.5)", "i:-1"},
      {"Sign(0)", "i:0"},
      {"Sign(0.25)", "i:1"},
      {"Replace('aaa', 'a', 'aa')", "s:aaaaaa"},
      {"Replace('aaa', '', 'b')", "s:aaa"},
      {"Replace('Abc', 'a', 'x')", "s:Abc"},
      {"GetWordByOrder('a;b;c', 2, ';')", "s:b"},
      {"GetNextWord('a;b;c', 'a', ';')", "s:b"},
      {"Trunc(-2.7)", "i64:-2"},
      {"Trunc(2.7)", "i64:2"},
      {"Round(2.5)", "i64:2"},
      {"Round(3.5)", "i64:4"},
      {"Round(-2.5)", "i64:-2"},
      {"Round(2.6)", "i64:3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.formula), c.shown) << c.formula;
}

TEST_F(LirnGeneralFuncs, AmountsInWordsAndBytes) {
  // The leading spaces belong to the forms and must match the texts in the formula, because the
  // two results are compared exactly.
  const TGrammarForms forms{" рубль", " рубля", " рублей"};
  EXPECT_EQ(Eval("BuildSumString(1234.56, 'Руб. ', 'Коп. ', ' рубль', ' рубля', ' рублей', "
                 "True, True)")
                .AsString(),
            BuildSumString("Руб. ", "Коп. ", forms, true, 1234.56, true));
  // 258 is 1 * 256 + 2, so the bytes are 0, 0, 1, 2 with the highest first. The explicit length is
  // needed because a string built from the literal alone would end at its first zero byte.
  EXPECT_EQ(Eval("IntToBinInt(258)").AsString(), std::string("\0\0\1\2", 4));
  EXPECT_EQ(Eval("IntToBinInt(-1)").AsString(), std::string(4, '\xFF'));
  EXPECT_EQ(Eval("IntToBinInt(16909060)").AsString(), "\x01\x02\x03\x04");
}

// The two large numbers lie outside the signed 32-bit range, the second by just one below
// -2147483648. They must be reported rather than wrapped into four bytes.
TEST_F(LirnGeneralFuncs, BadArgumentsAreErrorsOfTheFormula) {
  for (const char* formula : {"GetDay('abc')", "IntToBinInt(5000000000.0)", "IntToBinInt(-2147483649.0)", "Odd('x')"}) {
    const std::string text = Reported(formula);
    EXPECT_EQ(text.rfind("Ошибка в формуле: ", 0), 0u) << formula << ": " << text;
  }
}

TEST_F(LirnGeneralFuncs, Files) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/lirnfuncsXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string file = dir + "/отчет.txt";
  StringToFile(file, "x");
  const std::string missing = dir + "/нет.txt";
  // A directory is not a file and a file is not a directory for the two existence checks. The
  // extracted path keeps its closing slash, so path and name join back into the whole. Access to
  // the missing file is refused in each mode asked.
  const struct {
    std::string formula;
    std::string shown;
  } cases[] = {
      {"FileExists('" + file + "')", "b:true"},
      {"FileExists('" + missing + "')", "b:false"},
      {"FileExists('" + dir + "')", "b:false"},
      {"DirectoryExists('" + dir + "')", "b:true"},
      {"DirectoryExists('" + file + "')", "b:false"},
      {"ExtractFilePath('" + file + "')", "s:" + dir + "/"},
      {"ExtractFileName('" + file + "')", "s:отчет.txt"},
      {"FileAccess('" + file + "', 0)", "b:true"},
      {"FileAccess('" + file + "', 1)", "b:true"},
      {"FileAccess('" + file + "', 2)", "b:true"},
      {"FileAccess('" + file + "', 3)", "b:true"},
      {"FileAccess('" + missing + "', 0)", "b:false"},
      {"FileAccess('" + missing + "', 1)", "b:false"},
      {"FileAccess('" + missing + "', 3)", "b:false"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.formula), c.shown) << c.formula;
  // The file goes first so that the directory is empty when it is removed.
  DeleteFile(file);
  RemoveDir(dir);
}

}  // namespace
}  // namespace qel
