// Whole key scripts over a small data file, built through the model and the
// writers: merged rows, united heads and marks, each against the golden
// rows of the document's table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/qelunits.h"
#include "platform/ui/forms.h"
#include "report/model/qelLirn_Funcs.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_Styles.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

class LirnSpanScripts : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    const TLirnServices real = LirnServices();
    test::LirnPageRunTest::SetUp();
    // Every step is the program's own; only the document's end keeps the
    // table written, and the run's style sheet, instead of saving them.
    LirnServices() = real;
    RegisterReportFunctions();
    LirnServices().FinishDocument = [this](TRF* run) {
      if (run->FHPages->Count() > 0) table_ += run->FHPages->Pages[0].Lines->SavedText();
      WriteRunStyleSheet(run, styles_);
    };
    // Report formulas reach the run being built, as a run started by the
    // program has it.
    beforeRun_ = [](TRF* run) { LirnRunContext = run; };
  }
  void TearDown() override {
    LirnRunContext = nullptr;
    test::LirnPageRunTest::TearDown();
  }

  // The table a script writes over the records of the data file, each
  // record a run of "NAME=value;" cells.
  std::string Build(const std::string& keys, TRepType type = rtHTML) {
    const std::string file = dir_ + "/data.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "REGION=A;QTY=1;REGION=A;QTY=2;REGION=B;QTY=3;REGION=B;QTY=4;REGION=B;QTY=5;";
    table_.clear();
    styles_.clear();
    RunScript("-RepQ \"\" Fields \"REGION, QTY i\" ReadFile " + file +
                  " FileFormat Data Cells Relation ByName Format * \"Name+'='+Value+';'\" " +
                  keys + " -RepBuild",
              type);
    EXPECT_FALSE(LirnRunFailed) << keys << "\n"
                                << (pars_->Errs.empty() ? "" : pars_->Errs.back().Text);
    // The last table is closed at the end of the build; the rows before it
    // are what each case compares.
    const std::string end = "</table>\n";
    const bool closed = table_.size() >= end.size() && table_.compare(table_.size() - end.size(), end.size(), end) == 0;
    EXPECT_TRUE(closed) << table_;
    return closed ? table_.substr(0, table_.size() - end.size()) : table_;
  }
  // The style sheet's rule of a class.
  std::string StyleOf(const std::string& name) const {
    const size_t at = styles_.find("." + name + "{");
    if (at == std::string::npos) return std::string();
    return styles_.substr(at, styles_.find('}', at) - at + 1);
  }

  std::string table_;
  std::string styles_;
};

const char* const kHtmlTable =
    "<table style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black>\n";
const char* const kExcelTable =
    "<table style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black><col><col>\n";

TEST_F(LirnSpanScripts, RowSpanMergesEachRunIntoItsFirstRow) {
  const std::string html = "<tr><td class=r3 RowSpan=2>A<td class=r5>1</td></tr>\n"
                           "<tr><td class=r5>2</td></tr>\n"
                           "<tr><td class=r3 RowSpan=3>B<td class=r5>3</td></tr>\n"
                           "<tr><td class=r5>4</td></tr>\n"
                           "<tr><td class=r5>5</td></tr>\n";
  EXPECT_EQ(Build("-RowSpan REGION Span"), kHtmlTable + html);
  // Excel-HTML closes every row.
  const std::string excel = "<tr><td class=r3 RowSpan=2>A<td class=r2>1</td></tr>\n"
                            "<tr><td class=r2>2</td></tr>\n"
                            "<tr><td class=r3 RowSpan=3>B<td class=r2>3</td></tr>\n"
                            "<tr><td class=r2>4</td></tr>\n"
                            "<tr><td class=r2>5</td></tr>\n";
  EXPECT_EQ(Build("-RowSpan REGION Span", rtHExcel), kExcelTable + excel);
}

TEST_F(LirnSpanScripts, HideTextAndBordersOpensTheBordersInsideARun) {
  // The repeated texts go (an empty cell keeps its line), and the borders
  // between the rows of a run are left out.
  EXPECT_EQ(Build("-RowSpan REGION HideTextAndBorders"),
            std::string(kHtmlTable) +
                "<tr><td class=r6>A<td class=r5>1</td></tr>\n"
                "<tr><td class=r3><BR><td class=r5>2</td></tr>\n"
                "<tr><td class=r6>B<td class=r5>3</td></tr>\n"
                "<tr><td class=r6><BR><td class=r5>4</td></tr>\n"
                "<tr><td class=r3><BR><td class=r5>5</td></tr>\n");
  EXPECT_NE(StyleOf("r6").find("border-top:none;border-right:solid Black 0.5PT;border-bottom:none;"),
            std::string::npos)
      << StyleOf("r6");
  EXPECT_NE(StyleOf("r3").find("border-bottom:solid Black 0.5PT;"), std::string::npos);
  // In Excel-HTML the start, the inside and the end of a run each differ.
  EXPECT_EQ(Build("-RowSpan REGION HideTextAndBorders", rtHExcel),
            std::string(kExcelTable) +
                "<tr><td class=r3>A<td class=r2>1</td></tr>\n"
                "<tr><td class=r4><td class=r2>2</td></tr>\n"
                "<tr><td class=r3>B<td class=r2>3</td></tr>\n"
                "<tr><td class=r5><td class=r2>4</td></tr>\n"
                "<tr><td class=r4><td class=r2>5</td></tr>\n");
}

TEST_F(LirnSpanScripts, UnitedHeadsSpanTheirColumns) {
  const std::string rows = "<tr><td class=r3>A<td class=r5>1</td></tr>\n"
                           "<tr><td class=r3>A<td class=r5>2</td></tr>\n"
                           "<tr><td class=r3>B<td class=r5>3</td></tr>\n"
                           "<tr><td class=r3>B<td class=r5>4</td></tr>\n"
                           "<tr><td class=r3>B<td class=r5>5</td></tr>\n";
  EXPECT_EQ(Build("-Head -ColSpan \"REGION,QTY\" \"Both\""),
            kHtmlTable +
                std::string("<tr><td class=r6 ColSpan=2>Both</td></tr>"
                            "<tr><td class=r0>REGION<td class=r4>QTY</td></tr>\n") +
                rows);
  // The second visible column by number; the first one runs down both head rows.
  EXPECT_EQ(Build("-Head -ColSpan \"NUM:2\" \"Second\""),
            kHtmlTable +
                std::string("<tr><td class=r0 RowSpan=2>REGION<td class=r6>Second</td></tr>"
                            "<tr><td class=r4>QTY</td></tr>\n") +
                rows);
  EXPECT_EQ(Build("-Head -ColSpan \"REGION,QTY\" \"Both\"", rtHExcel),
            std::string(kExcelTable) +
                "<tr><td class=r3 ColSpan=2 style=\"mso-ignore:colspan;text-align:center-across\" >Both"
                "</td></tr><tr><td class=r0>REGION<td class=r0>QTY</td></tr>\n"
                "<tr><td class=r4>A<td class=r2>1</td></tr>\n"
                "<tr><td class=r4>A<td class=r2>2</td></tr>\n"
                "<tr><td class=r4>B<td class=r2>3</td></tr>\n"
                "<tr><td class=r4>B<td class=r2>4</td></tr>\n"
                "<tr><td class=r4>B<td class=r2>5</td></tr>\n");
}

TEST_F(LirnSpanScripts, MarksColourAndHideTheRowsTheyMatch) {
  // QTY 1 and 2 are red, the row of QTY 4 is written hidden.
  EXPECT_EQ(Build("-Mark \"ColVal('QTY')\" CASE \"1,2\" QTY COLOR Red CASE 4 QTY ROW Hide"),
            std::string(kHtmlTable) +
                "<tr><td class=r3>A<td class=r6>1</td></tr>\n"
                "<tr><td class=r3>A<td class=r6>2</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>3</td></tr>\n"
                "<tr style='display:none;'><td class=r3>B<td class=r5>4</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>5</td></tr>\n");
  EXPECT_NE(StyleOf("r6").find("color:#FF0000;"), std::string::npos) << StyleOf("r6");
  EXPECT_NE(StyleOf("r5").find("color:windowtext;"), std::string::npos) << StyleOf("r5");
  // ROW Del takes the row out of the document.
  EXPECT_EQ(Build("-Mark \"ColVal('QTY')\" CASE 4 QTY ROW Del"),
            std::string(kHtmlTable) +
                "<tr><td class=r3>A<td class=r5>1</td></tr>\n"
                "<tr><td class=r3>A<td class=r5>2</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>3</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>5</td></tr>\n");
}

TEST_F(LirnSpanScripts, ALevelMarkColoursTheTotalsOfItsLevelOnly) {
  // The region totals (level 1) are red; the body rows and the grand total
  // keep their colour.
  EXPECT_EQ(Build("-GroupBy REGION Tail -Total QTY Sum -Tail -Mark 1 FORLEVEL 1 CASE 1 QTY COLOR Red"),
            std::string(kHtmlTable) +
                "<tr><td class=r3>A<td class=r5>1</td></tr>\n"
                "<tr><td class=r3>A<td class=r5>2</td></tr>\n"
                "<tr><td class=r6>Итого:<td class=r7>3</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>3</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>4</td></tr>\n"
                "<tr><td class=r3>B<td class=r5>5</td></tr>\n"
                "<tr><td class=r6>Итого:<td class=r7>12</td></tr>\n"
                "<tr><td class=r6>Итого:<td class=r5>15</td></tr>\n");
  EXPECT_NE(StyleOf("r7").find("color:#FF0000;"), std::string::npos) << StyleOf("r7");
  EXPECT_NE(StyleOf("r5").find("color:windowtext;"), std::string::npos) << StyleOf("r5");
}
}  // namespace
}  // namespace qel
