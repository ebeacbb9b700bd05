// Money rounding, exactly on currency values.
#include "script/qelroundsum.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/floats.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// Amounts are written as text because a double literal such as 12.345 has no exact binary form and
// could fall on the wrong side of a tie.
Currency C(const char* text) { return StrToCurr(text); }

TEST(RoundSum, TheFourRulesOnExactValues) {
  struct Case {
    const char* sum;
    const char* step;
    int mode;
    const char* expected;
  };
  // A positive step rounds to its multiples, a negative step -n to n-ths of a unit: -100 gives
  // hundredths, -3 gives thirds. Mode 1 takes the nearest with ties away from zero, 2 cuts toward
  // zero, 3 goes away from zero, and 4 takes the nearest with ties toward zero. So 0.5 with step
  // -3 is 1.5 thirds, which mode 1 turns into 2 thirds, 0.6667, and mode 2 into 1 third, 0.3333.
  const Case cases[] = {
      {"12.345", "-100", 1, "12.35"},  {"12.345", "-100", 2, "12.34"},
      {"12.345", "-100", 3, "12.35"},  {"12.345", "-100", 4, "12.34"},
      {"12.349", "-100", 2, "12.34"},  {"12.341", "-100", 3, "12.35"},
      {"12.346", "-100", 4, "12.35"},  {"12.344", "-100", 1, "12.34"},
      {"-12.345", "-100", 1, "-12.35"}, {"-12.345", "-100", 2, "-12.34"},
      {"-12.341", "-100", 3, "-12.35"}, {"1234", "100", 1, "1200"},
      {"1250", "100", 1, "1300"},      {"1250", "100", 4, "1200"},
      {"1201", "100", 3, "1300"},      {"1200", "100", 3, "1200"},
      {"1299", "100", 2, "1200"},      {"7.5", "-1", 1, "8"},
      {"7.5", "-1", 4, "7"},           {"0.07", "0.05", 1, "0.05"},
      {"0.075", "0.05", 1, "0.1"},     {"1", "-3", 1, "1"},
      {"0.5", "-3", 1, "0.6667"},      {"0.5", "-3", 2, "0.3333"},
      {"922337203685477.5807", "-1", 2, "922337203685477"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sum) + " step " + c.step + " mode " + std::to_string(c.mode));
    // Raw is the stored scaled integer, so a result that is off by a single ten-thousandth fails.
    EXPECT_EQ(RoundSum(C(c.sum), C(c.step), c.mode).Raw, C(c.expected).Raw);
  }
}

TEST(RoundSum, NothingToRound) {
  // A zero step returns the sum untouched in each of the four modes, and a zero sum stays zero.
  for (int mode : {1, 2, 3, 4}) {
    EXPECT_EQ(RoundSum(C("12.3456"), C("0"), mode).Raw, C("12.3456").Raw) << mode;
    for (const char* step : {"-100", "100", "0.05"})
      EXPECT_EQ(RoundSum(C("0"), C(step), mode).Raw, 0) << mode << " " << step;
  }
  // A mode outside 1 to 4 is no error: the sum comes back unrounded.
  for (int mode : {0, 5, 7, -1}) EXPECT_EQ(RoundSum(C("12.345"), C("-100"), mode).Raw, C("12.345").Raw);
  // Beyond the currency's range the result cannot be held.
  EXPECT_THROW(RoundSum(C("922337203685477.5807"), C("-1"), 3), Exception);
}

TEST_F(HostTest, ScriptsRoundThroughTheFiveFunctions) {
  RegisterRoundSumBindings();
  struct Case {
    const char* formula;
    const char* expected;
  };
  // The numbered names carry the mode in the name, while RoundSum takes it as the third argument.
  // The last row passes strings, which must convert to numbers first.
  for (const Case& c : {Case{"ROUNDSUM1(12.345, -100)", "12.35"},
                        Case{"ROUNDSUM2(12.349, -100)", "12.34"},
                        Case{"ROUNDSUM3(12.341, -100)", "12.35"},
                        Case{"ROUNDSUM4(12.345, -100)", "12.34"},
                        Case{"RoundSum(1201, 100, 3)", "1300"},
                        Case{"ROUNDSUM(12.345, -100, 7)", "12.345"},
                        Case{"ROUNDSUM('1234', '100', '1')", "1200"}}) {
    SCOPED_TRACE(c.formula);
    Variant result = Formula(std::string("Result := ") + c.formula + ";");
    // The result has to be a currency whatever types the arguments had, including the unrounded
    // answer for mode 7.
    EXPECT_EQ(result.VarType(), varCurrency);
    EXPECT_EQ(result.AsCurrency().Raw, C(c.expected).Raw);
  }
}

}  // namespace
}  // namespace qel::test
