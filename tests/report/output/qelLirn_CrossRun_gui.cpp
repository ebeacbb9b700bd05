// Cross expansions run end to end: key scripts over hand tables run through
// the engine, the model and the real format strings, and what the output
// pass makes for the writers (the captions of the shown columns, the cell
// texts of every row and the totals of the whole part) is checked against
// golden files. Regions are the rows, months (or the cases written for them) the
// column groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"

namespace qel {
namespace {

class LirnCrossRun : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    saved_ = LirnServices();
    // Dates are read and written as the program does.
    savedSettings_ = DefaultFormatSettings();
    InstallProgramFormatSettings();
    char pattern[] = "/tmp/qel-cross-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Every row of the output pass, once its cells are formatted as the
    // writers take them.
    LirnServices().FormatRowCells = [this](TRF* run) {
      if (saved_.FormatRowCells) saved_.FormatRowCells(run);
      TReportPart& part = *run->FCurPart;
      if (!part.FOutputPass) return;
      if (transcript_.empty()) NoteCaptions(run);
      NoteRow(run, "", [](const TCol& col) { return col.Text; });
    };
  }
  void TearDown() override {
    FreeRun();
    LirnServices() = saved_;
    DefaultFormatSettings() = savedSettings_;
    DeleteFolderFiles(dir_, "*", "*", true);
  }
  void FreeRun() {
    if (!run_) return;
    run_->FStopped = true;
    delete run_;
    run_ = nullptr;
  }

  // Runs the keys as a text report; the transcript of its rows, or "" when
  // the run failed (messages_ then tells why).
  std::string Build(const std::string& keys, const std::string& format = "") {
    FreeRun();
    messages_.clear();
    transcript_.clear();
    run_ = Create<TRF>(nullptr);
    run_->FOutFileName = dir_ + "/out.txt";
    run_->FMesToScreen = false;
    run_->FScriptText = (format.empty() ? std::string() : "-RepFormat " + format + " ") + "-File \"" +
                        ReportPath(format) + "\" " + keys;
    RunLirn(run_, "", true);
    LoadFileToStr(messages_, run_->FOutFileName);
    if (run_->FPars)
      for (const TLirnErr& error : run_->FPars->Errs) messages_ += error.Text + "\n";
    if (LirnRunFailed) return std::string();
    NoteRow(run_, "Итого: ", [](const TCol& col) {
      return col.TotalKind == ttSum && !col.Totals.empty() ? FloatToStr(col.Totals[0].Sum)
                                                            : std::string();
    });
    return transcript_;
  }

  // The document a run writes: a text report unless a format is given.
  std::string ReportPath(const std::string& format) const {
    return dir_ + (format.empty() ? "/cross.txt" : "/cross." + LowerCase(format));
  }

  void ExpectGolden(const std::string& text, const std::string& name) {
    const std::string path = std::string(QEL_TEST_DATA) + "/" + name;
    if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(path, text);
    std::string golden;
    LoadFileToStr(golden, path);
    EXPECT_EQ(text, golden) << name;
  }

  std::string dir_;
  std::string messages_;
  TRF* run_ = nullptr;

private:
  // One line: a text of every shown column, in column order.
  template <class Text>
  void NoteRow(TRF* run, const std::string& lead, Text text) {
    std::string line = lead;
    const char* between = "";
    const TCols& cols = run->FCurPart->FCols;
    for (int i = 0; i < cols.Count(); ++i) {
      const TCol& col = *cols.GetItem(i);
      if (!col.Visible) continue;
      line += between + text(col);
      between = " | ";
    }
    transcript_ += line + "\n";
  }
  // The captions as the head shows them: each column's compiled caption.
  void NoteCaptions(TRF* run) {
    const TLirnServices& services = LirnServices();
    NoteRow(run, "", [run, &services](const TCol& col) {
      TCol& shown = const_cast<TCol&>(col);
      return col.HeadText ? services.ExecuteFormat(run, col.HeadText, 100, 100, 100, 0, &shown, -1)
                          : col.Caption;
    });
  }

  TLirnServices saved_;
  TFormatSettings savedSettings_;
  std::string transcript_;
};

// Sales per region and month, sorted by region as a query would give them.
const char* const CrossSales =
    "-RepQ \"\" Fields \"Region, Month i, Day d, Amount f\""
    " Vals \"Север, 1, 10.01.2024, 10\" Vals \"Север, 1, 20.01.2024, 2.5\""
    " Vals \"Север, 2, 12.02.2024, 20\" Vals \"Север, 3, 05.03.2024, 5.5\""
    " Vals \"Юг, 1, 31.01.2024, 7\" Vals \"Юг, 3, 01.03.2024, 1\""
    " Vals \"Запад, 2, 01.02.2024, 4\" ";

// Months from the data: one column per month in ascending order, titled by
// the month, the records of a region and month added up, totals below.
TEST_F(LirnCrossRun, MonthsFromTheDataBecomeColumnGroupsWithTotals) {
  const std::string text = Build(std::string(CrossSales) +
                                 "-Cols Day Del -KeyFields Region -Cross Month Amount -Tail -RepBuild");
  ASSERT_FALSE(text.empty()) << messages_;
  ExpectGolden(text, "cross_months.golden");
}

// The same cross as an HTML document: a head row of the months, a row per
// region with its sums, and the totals row.
TEST_F(LirnCrossRun, MonthsFromTheDataMakeTheirHtmlTable) {
  ASSERT_FALSE(Build(std::string(CrossSales) +
                         "-Cols Day Del -KeyFields Region -Cross Month Amount -Head -Tail -RepBuild",
                     "HTML")
                   .empty())
      << messages_;
  std::string html;
  LoadFileToStr(html, ReportPath("HTML"));
  ASSERT_NE(html.find("</table>"), std::string::npos) << html;
  ExpectGolden(html, "cross_months_html.golden");
}

// A caption of its own is a format string run with each case's first
// record current; ORDER Desc turns the months round.
TEST_F(LirnCrossRun, ATitleFormatShowsTheHeadValueOfEachCase) {
  const std::string text =
      Build(std::string(CrossSales) +
            "-Cols Day Del -KeyFields Region -Cap Amount \"[*A.MONTH] мес.\""
            " -Cross Month Amount ORDER Desc -RepBuild");
  ASSERT_FALSE(text.empty()) << messages_;
  ExpectGolden(text, "cross_titles.golden");
}

// Cases written by hand over a date head field: typed date bounds, titles
// of their own, and a catch-all for the rest.
TEST_F(LirnCrossRun, DateCasesWithTitlesAndACatchAll) {
  const std::string text =
      Build(std::string(CrossSales) +
            "-Cols Month Del -KeyFields Region -Cross Day Amount"
            " CASE \"\\[):d:01.01.2024,d:01.02.2024\" \"Январь\""
            " CASE \"\\[):d:01.02.2024,d:01.03.2024\" \"Февраль\""
            " ELSE \"AllInOne:Позже\" -Tail -RepBuild");
  ASSERT_FALSE(text.empty()) << messages_;
  ExpectGolden(text, "cross_dates.golden");
}

}  // namespace
}  // namespace qel
