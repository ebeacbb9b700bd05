// Key scripts whose column lists name the case columns of a cross by a
// tilde reference ("L~Amount", "2~Amount", "=2~Amount", a formula), built
// end to end as HTML and Excel-HTML documents and compared with golden
// files. The cross runs over the road table: a row per region, a case per
// quantity (1, 2, 3, 4, 10), the amounts summed in each.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

using test::LirnRoadTest;
using test::RoadSourceKeys;

class LirnHotScripts : public LirnRoadTest {
protected:
  // The document the keys write over the cross, in the format.
  std::string Build(const std::string& format, const std::string& keys,
                    const std::string& cross = "-Cross Qty Amount") {
    const std::string file = Path(format == "HTML" ? "hot.htm" : "hot.xls");
    EXPECT_TRUE(Run("-RepFormat " + format + " -File \"" + file + "\" " + RoadSourceKeys() +
                    " -Cols City Del -KeyFields Region " + cross + " " + keys +
                    " -Head -Tail -RepBuild"))
        << format << " " << keys;
    return Read(file);
  }
  // The document equals its golden file (QEL_WRITE_GOLDEN writes them anew).
  void ExpectGolden(const std::string& document, const std::string& golden) {
    const std::string path = std::string(QEL_TEST_DATA) + "/" + golden;
    if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(path, document);
    EXPECT_EQ(document, Read(path)) << golden;
  }
};

// Each reference styles only the case columns it chooses: the last case
// red, the case of quantity 2 on yellow, the cases whose quantity is above
// 2 with a thick left border.
const char* const kHotStyles =
    "-Color \"L~Amount\" Red"
    " -BgColor \"=2~Amount\" Yellow"
    " -Border \"CurColHeadVal(0) > 2~Amount\" 2PT Left";

TEST_F(LirnHotScripts, StylesReachTheChosenCaseColumns) {
  ExpectGolden(Build("HTML", kHotStyles), "hot_styles_html.golden");
  ExpectGolden(Build("HExcel", kHotStyles), "hot_styles_hexcel.golden");
}

// Hiding, deleting and moving: the case of quantity 1 is not written, the
// second case still shown (quantity 3, the first being hidden) is hidden
// where the document can hide a column and left out where it cannot, and
// the last case moves right after the region and the case of quantity 4
// right after it; the last case is grouped at outline level 1.
const char* const kHotColumns =
    "-Hide \"=1~Amount\""
    " -Cols \"2~Amount\" DelIfCantHide"
    " -ColsLevel \"L~Amount\" 1"
    " -ColOrder \"Region, L~Amount, =4~Amount\"";

TEST_F(LirnHotScripts, ColumnsAreHiddenDeletedAndMovedByReference) {
  ExpectGolden(Build("HTML", kHotColumns), "hot_columns_html.golden");
  ExpectGolden(Build("HExcel", kHotColumns), "hot_columns_hexcel.golden");
}

// Cell formats and wrapping go only to columns of the type the key names:
// the last case gets three decimals as a float, the case of quantity 2 is
// named for integers and keeps its format; the cases below 3 wrap.
const char* const kHotFormats =
    "-CellFormat \"L~Amount\" \"0.000\" Float"
    " -CellFormat \"=2~Amount\" \"0.0\" Integer"
    " -CellWrap \"CurColHeadVal(0) < 3~Amount\" Wrap";

TEST_F(LirnHotScripts, FormatsAndWrappingFollowTheColumnsType) {
  ExpectGolden(Build("HTML", kHotFormats), "hot_formats_html.golden");
  ExpectGolden(Build("HExcel", kHotFormats), "hot_formats_hexcel.golden");
}

// A united head from the case of quantity 2 to the last case; the region
// and the first case stay out of it.
const char* const kHotHead = "-ColSpan \"=2~Amount,L~Amount\" \"Больше одного\"";

TEST_F(LirnHotScripts, AUnitedHeadSpansFromOneCaseToAnother) {
  ExpectGolden(Build("HTML", kHotHead), "hot_head_html.golden");
  ExpectGolden(Build("HExcel", kHotHead), "hot_head_hexcel.golden");
}

// Cases written by hand are named by the first bound of their first
// condition: "=3" is the case of 3 to 10, not the one that holds 1 and 2.
TEST_F(LirnHotScripts, AHandWrittenCaseIsNamedByItsFirstBound) {
  const std::string cross =
      "-Cross Qty Amount CASE \"\\[]:1,2\" \"Мало\" CASE \"\\[]:3,10\" \"Много\"";
  const std::string keys = "-BgColor \"=3~Amount\" Yellow";
  ExpectGolden(Build("HTML", keys, cross), "hot_cases_html.golden");
  ExpectGolden(Build("HExcel", keys, cross), "hot_cases_hexcel.golden");
}

// References that name no case, or are cut short, neither break the run nor
// its document: when the run goes through, the cross has all its cells.
TEST_F(LirnHotScripts, OddReferencesLeaveTheCrossWhole) {
  const std::vector<std::string> plain = {
      "Region|1|2|3|4|10",          "Север|13.5|20|7.25|Null|Null",
      "Центр|8|12.5|4.75|Null|100", "Юг|6|15.5|5.25|30|Null",
      "Итого:|27.5|48|17.25|30|100"};
  int built = 0;
  for (const char* reference : {"~", "L~", "~X", "0~Amount", "-1~Amount", "=~Amount", "L~.", "L~?"}) {
    SCOPED_TRACE(reference);
    const std::string file = Path("odd.htm");
    DeleteFile(file);
    if (!Run("-RepFormat HTML -File \"" + file + "\" " + RoadSourceKeys() +
             " -Cols City Del -KeyFields Region -Cross Qty Amount -Color \"" + reference +
             "\" Red -Head -Tail -RepBuild"))
      continue;
    ++built;
    const std::string html = Read(file);
    EXPECT_EQ(test::HtmlRows(html), plain) << html;
  }
  EXPECT_GT(built, 0);
}

}  // namespace
}  // namespace qel
