// A whole report over a table of the test server: REPQ reads the sales of
// the report fixture through the data-set factory, grouped by region with
// totals, and the text document equals its golden file.
#include <string>

#include "platform/rtl/files.h"
#include "tests/report/output/lirn_road_pg_fixture.h"

namespace qel {
namespace {

using LirnDocsRoadPg = LirnServerRoad;

TEST_F(LirnDocsRoadPg, ATextReportOverAServerTable) {
  const std::string file = Path("sales.txt");
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + file +
                  "\" -RepQ \"select region, city, amount, qty from sales order by id\""
                  " -Width region 8 -Width city 10 -Width amount 9 -Width qty 4"
                  " -GroupBy region Head Tail -Total amount,qty Sum -Head -Tail -RepBuild"));
  const std::string text = Read(file);
  const std::string golden = std::string(QEL_TEST_DATA) + "/road_sales.golden";
  if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(golden, text);
  EXPECT_EQ(text, Read(golden));
  EXPECT_NE(text.find("Казань"), std::string::npos);
}

}  // namespace
}  // namespace qel
