// Whole key scripts built into documents: hand tables through the real
// preparation, both passes and the writers, checked on the HTML written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/ui/forms.h"
#include "report/model/qelLirn_Run.h"
#include "script/qelcodeh.h"
#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

// Runs each script in a setting of its own: a temporary directory, a new root environment and a
// script host. The environment pointer and the modal hook are global, so SetUp saves both and
// TearDown puts them back; otherwise one test would leave its state to the next.
class LirnWholeModel : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    // The units are set up once for the whole process, while SetUp runs before each test.
    if (!UnitsInitialized()) InitializeUnits();
    // A writable array, because mkdtemp replaces the X characters in place; the directory's name
    // can be read from it only after the call.
    char pattern[] = "/tmp/lirnwholeXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    root_ = StartScriptHost();
    // Every modal box is answered with OK at once, so a script that shows one cannot hold up the
    // run.
    savedHook_ = SetModalHook([](TModalRequest&) { return Integer(mrOk); });
  }
  void TearDown() override {
    SetModalHook(savedHook_);
    // The global pointer goes back to the earlier environment before this one is deleted, so it
    // never points at a freed object.
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The document the script writes in the report format (HTML unless
  // given); the run must succeed.
  std::string Build(const std::string& script, const std::string& format = "HTML",
                    const std::string& name = "r.html") {
    // A failure then shows the messages of this run alone, even when a test builds twice.
    messages_.clear();
    const std::string file = dir_ + "/" + name;
    const bool done = RunLirnJob("-RepFormat " + format + " -File \"" + file + "\" " + script,
                                 [this](const std::string& text) { messages_.push_back(text); },
                                 nullptr);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. Without a
    // file the result is an empty string, so the caller's checks on the rows fail as well.
    EXPECT_TRUE(done) << Messages();
    EXPECT_TRUE(FileExists(file)) << Messages();
    return FileExists(file) ? FileToString(file) : std::string();
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += text + "\n";
    return all;
  }

  // One string for each table row, its cells joined with "|", as in "North|Alpha|1".
  static std::vector<std::string> Rows(const std::string& html) { return test::HtmlRows(html); }

  // Nine sales of three regions, in region order.
  static std::string Sales() {
    // The regions sum to 6, 30 and 1000, and all of them to 1036: a record counted in the wrong
    // group changes the totals visibly.
    std::string vals;
    for (const char* record :
         {"North,Alpha,1", "North,Beta,2", "North,Gamma,3", "South,Delta,10", "South,Eps,20",
          "West,Zeta,100", "West,Eta,200", "West,Theta,300", "West,Iota,400"})
      vals += std::string(" Vals \"") + record + "\"";
    // The blank at the end lets a test append its keys directly.
    return "-RepQ \"\" Fields \"Region, City, Sum f\"" + vals + " ";
  }

  std::string dir_;
  std::vector<std::string> messages_;

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
  TModalHook savedHook_;
};

TEST_F(LirnWholeModel, GroupTailsCarryTheSumsOfTheirRegions) {
  const std::string html =
      Build(Sales() + "-Head -GroupBy Region Tail -Total Sum Sum -Tail -RepBuild");
  const std::vector<std::string> expected = {
      "Region|City|Sum",
      "North|Alpha|1", "North|Beta|2", "North|Gamma|3", "Итого:|6",
      "South|Delta|10", "South|Eps|20", "Итого:|30",
      "West|Zeta|100", "West|Eta|200", "West|Theta|300", "West|Iota|400", "Итого:|1000",
      "Итого:|1036"};
  // The legend covers Region and City, so a totals row has two cells and not three. The last row,
  // 6 + 30 + 1000 = 1036, comes from the report's own tail.
  EXPECT_EQ(Rows(html), expected) << html;
  // One table, closed before the document ends.
  EXPECT_EQ(html.find("<table"), html.rfind("<table"));
  const size_t closed = html.find("</table>");
  ASSERT_NE(closed, std::string::npos);
  EXPECT_LT(closed, html.find("</BODY></HTML>"));
}

TEST_F(LirnWholeModel, HeadTotalsSavedByThePreparationAgreeWithTheTails) {
  // A region's head shows its total before its rows are written: only the
  // preparation pass knows it then.
  const std::string html = Build(
      Sales() + "-GroupBy Region Head ShowingTotal On ShowingGroup Off Tail -RepBuild");
  const std::string head = "Region|City|Sum";
  // Each total stands twice, in the head and in the tail, and the two must agree. The captions
  // come again with every group, and no 1036 follows because the script has no tail for the whole
  // report.
  const std::vector<std::string> expected = {
      head, "Итого:|6",    "North|Alpha|1",  "North|Beta|2",  "North|Gamma|3", "Итого:|6",
      head, "Итого:|30",   "South|Delta|10", "South|Eps|20",  "Итого:|30",
      head, "Итого:|1000", "West|Zeta|100",  "West|Eta|200",  "West|Theta|300", "West|Iota|400",
      "Итого:|1000"};
  EXPECT_EQ(Rows(html), expected) << html;
}

TEST_F(LirnWholeModel, ColumnOrderPicksAndOrdersTheCells) {
  const std::string html =
      Build(Sales() + "-Head -ColOrder \"Sum,Region\" AddCols Off -RepBuild");
  const std::vector<std::string> rows = Rows(html);
  // One caption row and nine sales. The check stops the test here, as the indexes below would
  // otherwise read past the end. City is neither named in the order nor added, so it is missing
  // from every row.
  ASSERT_EQ(rows.size(), 10u) << html;
  EXPECT_EQ(rows[0], "Sum|Region");
  EXPECT_EQ(rows[1], "1|North");
  EXPECT_EQ(rows[9], "400|West");
}

TEST_F(LirnWholeModel, AnEmptyReportIsReplacedByItsText) {
  const std::string html = Build(
      "-RepQ \"\" Fields \"Region, Sum f\" -Head -ReplaceRep OnEmpty Text \"Нет данных\" "
      "-RepBuild");
  // No record was given, so even the captions the head key asks for are left out; only the text is
  // written, with its blank as a no-break space.
  EXPECT_TRUE(Rows(html).empty()) << html;
  EXPECT_NE(html.find("Нет&nbsp;данных"), std::string::npos) << html;
}

TEST_F(LirnWholeModel, FrozenAndTitleRowsNamedByTheirLayerCoverTheHead) {
  // Named by a layer alone, the rows reach down to the column captions,
  // which level 0 writes first; the regions' heads below them do not count.
  const std::string workbook =
      Build(Sales() + "-Head -GroupBy Region Head -Options FreezeRows \"\" ThroughRows HHead:HHead "
                      "-RepBuild",
            "HEXCEL", "r.xls");
  // Only the caption row is frozen, so the split stands after row 1 and the print titles below are
  // $1:$1. Counting a region's head in would give a larger number in both.
  EXPECT_NE(workbook.find("<x:FreezePanes/><x:SplitHorizontal>1</x:SplitHorizontal>"),
            std::string::npos)
      << workbook;
  EXPECT_NE(workbook.find("<x:Name>Print_Titles</x:Name><x:SheetIndex>1</x:SheetIndex>"
                          "<x:Formula>=!$1:$1</x:Formula>"),
            std::string::npos)
      << workbook;
}

TEST_F(LirnWholeModel, ASecondPartWritesOnWithKeysOfItsOwn) {
  // The first part's grouping, head and sources end with its build; the
  // second part has its own, and the document holds both.
  const std::string html = Build(Sales() + "-Head -GroupBy Region Tail -RepBuild NoLast -RepNew "
                                 "-RepQ \"\" Fields \"Name, Qty i\" Vals \"a,1\" Vals \"b,2\" "
                                 "-Head -Tail -RepBuild");
  const std::vector<std::string> rows = Rows(html);
  // The first part has one caption row, nine sales and three totals, rows 0 to 12; the second has
  // four. Its total is 1 + 2 = 3, so nothing of the first part's sums is carried over.
  ASSERT_EQ(rows.size(), 17u) << html;
  EXPECT_EQ(rows[0], "Region|City|Sum");
  EXPECT_EQ(rows[12], "Итого:|1000");
  const std::vector<std::string> second(rows.begin() + 13, rows.end());
  EXPECT_EQ(second, (std::vector<std::string>{"Name|Qty", "a|1", "b|2", "Итого:|3"}));
  // A single opening HTML tag: the second part goes on in the same document.
  EXPECT_EQ(html.find("<HTML>"), html.rfind("<HTML>"));
}

TEST_F(LirnWholeModel, LevelRowsHideTheBodyAndTheTailsInTheOutline) {
  const std::string workbook =
      Build(Sales() + "-Head -GroupBy Region Tail -Level Rows Hide -RepBuild", "HEXCEL", "r.xls");
  const std::string hidden = "<tr style='display:none;mso-outline-level:1;'>";
  std::vector<std::string> lines;
  // Cuts out each row from its opening tag to the end of that line. Without a further line break
  // the end is npos, and the next search then finds nothing and ends the loop.
  for (size_t at = 0, end; (at = workbook.find("<tr", at)) != std::string::npos; at = end) {
    end = workbook.find('\n', at);
    lines.push_back(workbook.substr(at, end - at));
  }
  // One caption row, nine sales and three region totals.
  ASSERT_EQ(lines.size(), 13u) << workbook;
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // line begins with the hidden row's tag.
  EXPECT_EQ(lines[0].rfind(hidden, 0), std::string::npos) << lines[0];  // the captions stay
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(hidden, 0), 0u) << lines[i];
}

}  // namespace
}  // namespace qel
