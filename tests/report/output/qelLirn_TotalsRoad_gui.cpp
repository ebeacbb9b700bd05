// Counts of values in the tails of nested groups, from a key script run as
// a job: each level counts the rows since its own group began, whatever
// the levels inside it closed meanwhile.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

using test::LirnRoadTest;

// The last three words of every totals line of a text document.
std::vector<std::string> TailCounts(const std::string& text) {
  std::vector<std::string> tails;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Итого:") == std::string::npos) continue;
    std::istringstream words(line.substr(line.find("Итого:") + 6));
    std::string a, b, c;
    words >> a >> b >> c;
    tails.push_back(a + " " + b + " " + c);
  }
  return tails;
}

// A counts the values other than zero, B the values present, C the rows
// whose value exists; a null of a data column exists in none of them, a
// zero is present but not other than zero. Heads that show their group's
// totals take them from what the preparation pass saved.
TEST_F(LirnRoadTest, EachLevelCountsTheValuesOfItsOwnGroup) {
  const std::string regionX = "2 2 3", regionY = "2 2 2";
  const std::string xp = "1 1 2";  // 1, 0 | 1, null | 1, 2
  const std::string xq = "1 1 1";  // 2 | 0 | 0
  const std::string yr = "1 1 1";  // 0, 3 | 3, null | null, 4
  const std::string ys = "1 1 1";  // 4 | 5 | 6
  const std::string all = "4 4 5";
  const struct {
    const char* name;
    const char* levels;
    std::vector<std::string> totals;  // in the document's order
  } cases[] = {
      {"tails", "-GroupBy Region Tail -GroupBy City Tail",
       {xp, xq, regionX, yr, ys, regionY, all}},
      {"heads showing the totals too",
       "-GroupBy Region Head ShowingTotal On ShowingGroup Off Tail"
       " -GroupBy City Head ShowingTotal On ShowingGroup Off Tail",
       {regionX, xp, xp, xq, xq, regionX, regionY, yr, yr, ys, ys, regionY, all}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("counts.txt");
    ASSERT_TRUE(Run("-RepFormat Text -File \"" + file +
                    "\" -RepQ \"\" Fields \"Region, City, A f, B f, C i\""
                    " Vals \"x, p, 1, 1, 1\" Vals \"x, p, 0, NULL, 2\" Vals \"x, q, 2, 0, 0\""
                    " Vals \"y, r, 0, 3, NULL\" Vals \"y, r, 3, NULL, 4\" Vals \"y, s, 4, 5, 6\""
                    " -Width Region 6 -Width City 6 -Width A 6 -Width B 6 -Width C 6 " +
                    std::string(c.levels) +
                    " -Total A CountNotZero -Total B CountNotNull -Total C CountExist -Tail -RepBuild"))
        << (messages_.empty() ? "" : messages_.back());
    EXPECT_EQ(TailCounts(Read(file)), c.totals) << Read(file);
  }
}

}  // namespace
}  // namespace qel
