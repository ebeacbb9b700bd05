// The preparation of a part over hand sources: the sources checked, totals
// decided, the preparation pass chosen, levels checked and the prepared
// arguments consumed.
#include "report/model/qelLirn_FrameWidths.h"
#include "report/model/qelLirn_Prepare.h"
#include "report/model/qelLirn_Read.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnPrepare : public test::LirnColsRunTest {
protected:
  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    InstallLirnFrameServices();  // the spreadsheet grid goes with the run
    sources_ = {{{"REGION", ftString}, {"SUM", ftFloat}}};
  }
  // The script's sources open, the main one with the records.
  TRF* PrepareOpen(const std::string& script, std::vector<std::string> records,
                   TRepType type = rtText) {
    Prepare(script, type);
    TLirnDatas& datas = run_->FCurPart->FDatas;
    for (int i = 0; i < datas.Count(); ++i) {
      datas.GetItem(i)->Open();
      if (i == 0)
        for (const std::string& record : records) datas.GetItem(i)->AppendRecordFromText(record);
    }
    return run_;
  }
  std::string LastError() { return pars_->Errs.empty() ? "" : pars_->Errs.back().Text; }
};

TEST_F(LirnPrepare, SourcesMustBeDeclaredAndOpen) {
  sources_.clear();
  Prepare("");
  EXPECT_THROW(PrepareReport(run_), EAbort);
  EXPECT_NE(LastError().find("Ошибка -RepBuild. Не указана основная SQL-таблица отчета!"),
            std::string::npos);
  sources_ = {{{"REGION", ftString}}};
  Prepare("");
  EXPECT_THROW(PrepareReport(run_), EAbort);
  EXPECT_NE(LastError().find("Ошибка: Не открыт запрос отчета!"), std::string::npos);
}

TEST_F(LirnPrepare, TotalsAreKeptOnlyForTailsAndTheirColumns) {
  PrepareOpen("", {"N,1"});
  PrepareReport(run_);
  EXPECT_FALSE(run_->FCurPart->FKeepTotals);
  EXPECT_EQ(Col("Sum").TotalKind, ttNone);
  PrepareOpen("-Tail", {"N,1"});
  PrepareReport(run_);
  EXPECT_TRUE(run_->FCurPart->FKeepTotals);
  EXPECT_EQ(Col("Sum").TotalKind, ttSum);
  EXPECT_TRUE(run_->FPrepArgsKeys.empty());
}

TEST_F(LirnPrepare, BuiltAndThePreparationPassByTheReport) {
  struct Case {
    const char* script;
    std::vector<std::string> records;
    TRepType type;
    bool built, mainEmpty, pass;
  } cases[] = {
      {"", {"N,1"}, rtText, true, false, false},
      {"", {"N,1"}, rtHTML, true, false, true},
      {"", {"N,1"}, rtHExcel, true, false, true},
      {"OnEmpty", {}, rtText, false, true, false},
      {"OnEmpty", {"N,1"}, rtText, true, false, false},
      {"-AutoWidth Sum 100", {"N,1"}, rtText, true, false, true},
  };
  for (const Case& c : cases) {
    const bool onEmpty = std::string(c.script) == "OnEmpty";
    PrepareOpen(onEmpty ? "" : c.script, c.records, c.type);
    run_->FReplaceRep = onEmpty;  // REPLACEREP OnEmpty
    PrepareReport(run_);
    EXPECT_EQ(run_->FCurPart->FBuilt, c.built) << c.script << " " << c.type;
    EXPECT_EQ(run_->FCurPart->FMainEmpty, c.mainEmpty) << c.script;
    EXPECT_EQ(run_->FCurPart->FPrepPassNeeded, c.pass) << c.script << " " << c.type;
  }
}

TEST_F(LirnPrepare, EveryPreparedPartAddsItsRecordsToTheProgress) {
  PrepareOpen("", {"N,1", "S,2", "W,3"});
  PrepareReport(run_);
  EXPECT_EQ(run_->FProgressPartRecs, 3);
  EXPECT_EQ(run_->FProgressPreparedRecs, 3);
  EXPECT_EQ(run_->FProgressTotalRecs, 3);
  EXPECT_EQ(static_cast<std::uint32_t>(run_->FProgressNextTick - run_->FProgressStartTick),
            static_cast<std::uint32_t>(run_->FProgressDelay));
  // The next part of the build expects its own records besides.
  const std::int32_t started = run_->FProgressStartTick;
  run_->FContinued = true;
  run_->FCurPart->FDatas.GetItem(0)->AppendRecordFromText("E,4");
  PrepareReport(run_);
  EXPECT_EQ(run_->FProgressPartRecs, 4);
  EXPECT_EQ(run_->FProgressPreparedRecs, 7);
  EXPECT_EQ(run_->FProgressTotalRecs, 7);
  EXPECT_EQ(run_->FProgressStartTick, started);
  // Each pass over the part expects its records and counts those it read.
  run_->FProgressPreparedRecs = run_->FProgressTotalRecs = run_->FProgressDoneRecs = 0;
  PrepareOpen("", {"N,1", "S,2", "W,3"}, rtHTML);
  PrepareReport(run_);
  ASSERT_TRUE(run_->FCurPart->FPrepPassNeeded);
  RunPreparationPass(run_);
  EXPECT_EQ(run_->FProgressTotalRecs, 6);
  EXPECT_EQ(run_->FProgressDoneRecs, 3);
}

TEST_F(LirnPrepare, RefreshLevelsOutsideTheLevelsAreRefused) {
  for (const std::int32_t level : {1, -5}) {
    PrepareOpen("", {"N,1"});
    TLirnData& main = *run_->FCurPart->FDatas.GetItem(0);
    main.RefreshFormat = "x";
    main.RefreshLevel = level;
    EXPECT_THROW(PrepareReport(run_), EAbort) << level;
    EXPECT_NE(LastError().find("Индекс номера группировки " + std::to_string(level) +
                               " в RefreshBy выходит за пределы массива"),
              std::string::npos)
        << LastError();
  }
  PrepareOpen("", {"N,1"});
  run_->FCurPart->FDatas.GetItem(0)->RefreshFormat = "x";
  run_->FCurPart->FDatas.GetItem(0)->RefreshLevel = -1;
  PrepareReport(run_);
  EXPECT_TRUE(run_->FCurPart->FRefreshPartEachRec);
}

TEST_F(LirnPrepare, FrozenAndTitleRowsFindTheLevelWhoseHeadReachesThem) {
  // Level 1 writes its head row and a total row; level 2 only a text before
  // its head.
  const std::string levels =
      "-GroupBy Region Head ShowingTotal On ShowingGroup Off "
      "-GroupBy Sum Head Texts \"x\" \"\" Showing Off ";
  struct Case {
    const char* options;
    TRepType type;
    std::int32_t freezeLayer, freezeLevel, firstLayer, firstLevel, lastLayer, lastLevel;
  } cases[] = {
      // Not exact: the first level whose last head layer is at least the
      // frozen one; exact: a level that writes the very layer.
      {"FreezeRows HHead ThroughRows HText1:HTotal", rtHExcel, glHHead, 1, glHText1, 2, glHTotal,
       1},
      {"FreezeRows HText1 ThroughRows HHead:HHead", rtFlatODS, glHText1, 1, glHHead, 1, glHHead, 1},
      // No level writes head text 2 or column numbers: the level stays open.
      {"FreezeRows Body ThroughRows HNumCols:HText2", rtHExcel, glHText2, -1, glHNumCols, -1,
       glHText2, -1},
      // A level given by the key stays.
      {"FreezeRows HHead,2 ThroughRows HHead,0:HTotal,3", rtHExcel, glHHead, 2, glHHead, 0,
       glHTotal, 3},
      // HTML has neither frozen rows nor the first title layer.
      {"FreezeRows HHead ThroughRows HHead:HTotal", rtHTML, glNone, -1, glNone, -1, glHTotal, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    PrepareOpen(levels + "-Options " + c.options, {"N,1"}, c.type);
    PrepareReport(run_);
    const TDocOptions& options = run_->FDocOptions;
    EXPECT_EQ(options.FreezeRowsLayer, c.freezeLayer);
    EXPECT_EQ(run_->FFreezeRowsLevel, c.freezeLevel);
    EXPECT_EQ(options.ThroughRowsFirstLayer, c.firstLayer);
    EXPECT_EQ(run_->FThroughRowsFirstLevel, c.firstLevel);
    EXPECT_EQ(options.ThroughRowsLastLayer, c.lastLayer);
    EXPECT_EQ(run_->FThroughRowsLastLevel, c.lastLevel);
  }
  // A part that is not built leaves the levels open.
  PrepareOpen(levels + "-Options FreezeRows HHead", {}, rtHExcel);
  run_->FReplaceRep = true;  // REPLACEREP OnEmpty
  PrepareReport(run_);
  EXPECT_FALSE(run_->FCurPart->FBuilt);
  EXPECT_EQ(run_->FFreezeRowsLevel, -1);
}

TEST_F(LirnPrepare, EveryNewSheetStartsFromTheRowsThePartBeganWith) {
  for (const TRepType type : {rtHExcel, rtFlatODS, rtHTML}) {
    PrepareOpen("-Options FreezeRows HHead ThroughRows \"$2:$3\"", {"N,1"}, type);
    // What a sheet written before left behind.
    run_->FSheetKeyOptions = TDocOptions{};
    run_->FSheetKeyTitleRowFirst = run_->FSheetKeyTitleRowLast = 0;
    PrepareReport(run_);
    const bool sheets = type != rtHTML;
    EXPECT_EQ(run_->FSheetKeyOptions.FreezeRowsLayer, sheets ? glHHead : glNone) << type;
    EXPECT_EQ(run_->FSheetKeyOptions.ThroughRows, sheets ? "$2:$3" : "") << type;
    EXPECT_EQ(run_->FSheetKeyTitleRowFirst, sheets ? 2 : 0) << type;
    EXPECT_EQ(run_->FSheetKeyTitleRowLast, sheets ? 3 : 0) << type;
  }
}

TEST_F(LirnPrepare, LinkFieldsAreFoundAfterThePointWithoutRegardToCase) {
  sources_ = {{{"ID", ftInteger}, {"SALE_ID", ftInteger}}, {{"x", ftString}, {"Sale_Id", ftInteger}}};
  Prepare("");
  EXPECT_EQ(FieldIndexOfSource(run_, 1, "B.sale_id"), 1);
  EXPECT_EQ(FieldIndexOfSource(run_, 0, "sale_id"), 1);
  EXPECT_EQ(FieldIndexOfSource(run_, 1, "missing"), -1);
  EXPECT_EQ(FieldIndexOfSource(run_, 5, "x"), -1);
}

}  // namespace
}  // namespace qel
