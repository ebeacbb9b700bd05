// A group that ends short of its MIN rows, run whole through the job entry:
// the rows that break no level take no padding, the row that breaks one pads
// the ended group with empty rows before its tail, and a group that reached
// its MIN is left as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

class LirnGroupMinRows : public test::LirnRoadTest {
protected:
  // The document's lines, each without the blanks that end it.
  std::vector<std::string> TextLines(const std::string& script) {
    const std::string file = Path("report.Text");
    EXPECT_TRUE(Run("-RepFormat Text -File \"" + file + "\" " + script));
    const std::string text = Read(file);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }
};

// Columns six and nine wide, one blank between them; a group's tail is its
// sum between two rules of sixteen dashes. A padding row's cells are Null,
// shown by their null text "Null": the name's at the left, the amount's at
// the right of its column.
const char* const kRule = "----------------";
const char* const kPad = "Null        Null";

// The rows' values, grouped by name with MIN rows and a tail.
std::string MinRowsScript(const std::string& values, int minRows) {
  return "-RepQ \"\" Fields \"Name, Amount f\" " + values +
         " -Width Name 6 -Width Amount 9 -GroupBy Name Min Rows " + std::to_string(minRows) +
         " Tail -RepBuild";
}

TEST_F(LirnGroupMinRows, AGroupShortOfItsMinIsPaddedBeforeItsTail) {
  EXPECT_EQ(TextLines(MinRowsScript("Vals \"a, 1\" Vals \"b, 2\" Vals \"b, 3\" Vals \"c, 4\" "
                                    "Vals \"c, 5\" Vals \"c, 6\"",
                                    3)),
            (std::vector<std::string>{"a              1", kPad, kPad, kRule, "Итого:         1", kRule,
                                      "b              2", "b              3", kPad, kRule,
                                      "Итого:         5", kRule, "c              4",
                                      "c              5", "c              6", kRule,
                                      "Итого:        15", kRule}));
}

TEST_F(LirnGroupMinRows, GroupsThatReachTheirMinAreNotPadded) {
  EXPECT_EQ(TextLines(MinRowsScript("Vals \"a, 1\" Vals \"a, 2\" Vals \"b, 3\" Vals \"b, 4\"", 2)),
            (std::vector<std::string>{"a              1", "a              2", kRule,
                                      "Итого:         3", kRule, "b              3",
                                      "b              4", kRule, "Итого:         7", kRule}));
}

}  // namespace
}  // namespace qel
