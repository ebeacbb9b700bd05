// The styles, colours and row templates a report run keeps: made on first
// use for the run's report type, emptied by a reset, freed with the run.
#include "report/output/qelLirn_Styles.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qelunits.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_InsertStyles.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_VirRows.h"

namespace qel {
namespace {

// Every test gets its own run, built without an owner, so the fixture must delete it and no table
// filled in one test reaches the next.
class LirnRunStylesGui : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    // SetUp runs once per test in the same process, so units that are already initialized are left
    // alone.
    if (!UnitsInitialized()) InitializeUnits();
    run_ = Create<TRF>(nullptr);
  }
  void TearDown() override { delete run_; }

  TRF* run_ = nullptr;
};

TEST_F(LirnRunStylesGui, TheRunsStylesFollowItsTypeAndAResetEmptiesThem) {
  run_->SetRepType(rtHExcel);
  TRepStyles* cells = RunCellStyles(run_);
  EXPECT_EQ(RunCellStyles(run_), cells);
  EXPECT_EQ(cells->RepType, rtHExcel);
  EXPECT_FALSE(cells->TextStyles);
  EXPECT_TRUE(RunTextStyles(run_)->TextStyles);
  EXPECT_TRUE(RunFrameStyles(run_)->TextStyles);
  // The cell styles already exist here, so this checks that a later type change still reaches
  // them.
  run_->SetRepType(rtFlatODS);
  EXPECT_EQ(RunCellStyles(run_)->RepType, rtFlatODS);

  // Each table gets one entry first; otherwise the zero counts after the reset would prove
  // nothing.
  TCellProp props;
  props.FontName = "Arial";
  cells->FindCalc(props);
  RunTextStyles(run_)->AddCalc(props, "t");
  RunExtraFontNames(run_)->Add("Inserted");
  RunColors(run_)->IndexOf(255);
  run_->ResetRunState();
  // The reset empties the table in place, so pointers taken earlier stay valid.
  EXPECT_EQ(RunCellStyles(run_), cells);
  EXPECT_EQ(cells->Count(), 0);
  EXPECT_EQ(RunTextStyles(run_)->Count(), 0);
  EXPECT_EQ(RunExtraFontNames(run_)->Count(), 0);
  EXPECT_EQ(RunColors(run_)->Count(), 0);
  // Numbering restarts too: had 255 kept index 0, this new colour would get 1.
  EXPECT_EQ(RunColors(run_)->IndexOf(0xFF00), 0);
}

// A flat ODS sheet takes its inserted fonts, text styles and columns from
// the run.
TEST_F(LirnRunStylesGui, TheOdsStyleSheetReadsTheRun) {
  run_->SetRepType(rtFlatODS);
  TCellProp props;
  props.FontName = "Arial";
  RunCellStyles(run_)->FindCalc(props);
  props.FontName = "Courier";
  RunTextStyles(run_)->AddCalc(props, "t");
  RunExtraFontNames(run_)->Add("Inserted");
  TMaskSubCols cols;
  cols.AddCol(1440, true, 0);
  // The run only borrows this local object, so the pointer is cleared before cols goes out of
  // scope and the run is deleted in TearDown.
  run_->FMaskSubCols = &cols;
  std::string sheet;
  WriteRunStyleSheet(run_, sheet);
  run_->FMaskSubCols = nullptr;
  // Each font name was put in a different table, so a missing one shows which source the sheet
  // failed to read.
  for (const char* part : {"svg:font-family=\"Arial\"", "svg:font-family=\"Courier\"",
                           "svg:font-family=\"Inserted\"", "style:name=\"rco0\"",
                           "style:name=\"r0\"", "style:name=\"t0\""})
    EXPECT_NE(sheet.find(part), std::string::npos) << part;
}

TEST_F(LirnRunStylesGui, InsertedStylesJoinTheRunsTables) {
  run_->SetRepType(rtHTML);
  std::string out;
  MergeRunInsertedStyles(run_, out, ".c1{color:red}", "<p class=c1>x");
  // The inserted class c1 takes a name from the run's table, and the markup is rewritten to match.
  EXPECT_EQ(out, "<p class=f0>x");
  EXPECT_EQ(RunCellStyles(run_)->IndexOfName("f0"), 0);

  run_->SetRepType(rtRTF);
  // This colour takes index 0, so the inserted text's own colour 0 has to be renumbered to 1.
  RunColors(run_)->IndexOf(0x123456);
  MergeRunInsertedStyles(run_, out, "$0000FF", "{\\cf0 x}");
  EXPECT_EQ(out, "{\\cf1 x}");
  EXPECT_EQ(RunColors(run_)->Count(), 2);
}

TEST_F(LirnRunStylesGui, AddRunPageStylesUsesThePageSettings) {
  run_->SetRepType(rtHExcel);
  // With 1440 units to the inch, the first and third values become the 0.5in sides, the second and
  // fourth the 1in top and bottom.
  run_->FHPages->Settings.Margins = {720, 1440, 720, 1440};
  AddRunPageStyles(run_);
  const TRepStyles& styles = *RunCellStyles(run_);
  const int page = styles.IndexOfName("@page");
  ASSERT_GE(page, 0);
  EXPECT_NE(styles.GetItem(page)->Text.find("margin:1in 0.5in 1in 0.5in;"), std::string::npos);
}

// Every part gets the body and text row templates of a new page, written
// with the run's type, and loses them with the page.
TEST_F(LirnRunStylesGui, PageRowTemplatesOfTheRunsType) {
  run_->SetRepType(rtHTML);
  run_->FHPages->Pages.push_back(THLirnPage{});
  AddPageRecords(run_);
  TReportPart* part = run_->FParts->GetItem(0);
  ASSERT_EQ(part->FPageRecords.size(), 1u);
  TPartPageRecord& record = part->FPageRecords[0];
  ASSERT_NE(record.BodyRow, nullptr);
  ASSERT_NE(record.TextRow, nullptr);
  ASSERT_NE(record.SubCols, nullptr);
  record.SubCols->AddCol(100, true, 0);
  const std::string text = "x";
  TVirCellDef def;
  // The definition points at the string rather than holding a copy, so text has to outlive it.
  def.Text = &text;
  record.BodyRow->AddCell(def);
  record.BodyRow->FinishLayout();
  std::string out;
  record.BodyRow->Write(out);
  EXPECT_EQ(out, "<tr><td class=r0>x</td></tr>");
  EXPECT_EQ(record.BodyRow->Styles, RunCellStyles(run_));
  // This destroys the record, so the reference to it must not be used afterwards.
  RemovePageRecords(run_, 0);
  EXPECT_TRUE(part->FPageRecords.empty());
}

}  // namespace
}  // namespace qel
