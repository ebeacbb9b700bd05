// The build chain of -RepBuild, driven through recording fakes of the report
// model and the writers: which calls a pass makes per row and in which
// order, how the parts are prepared and interleaved, and how a part closes.
#include <vector>

#include "tests/report/engine/lirn_build_fixture.h"

namespace qel {
namespace {

using Calls = std::vector<std::string>;

// Sets up a part by hand and lets a test drive the passes over it. A test adjusts the part or the
// hooks after OnePart, runs the build, then compares what Take returns with the expected calls.
// Both the order and the level number at the end of a call name matter.
class LirnBuildChainTest : public test::LirnBuildRunTest {
protected:
  // The current part with levels 0..levels-1 and records to read.
  TRF* OnePart(int records, int levels = 1) {
    TRF* run = Fresh();
    records_[0] = records;
    // Level 0 exists already, so the loop starts at 1 and the item added first is level 1.
    for (int i = 1; i < levels; ++i) run->FCurPart->FGroupBys.Add();
    run->FCurPart->FGroupsOn = levels > 1;
    // As the preparation leaves a part that writes its table.
    run->FCurPart->FBuildTable = run->FCurPart->FRowWritable = true;
    return run;
  }
  // The next run gets a context of its own.
  void Again() {
    // Run replaces pars_ and run_ without deleting the old context, so it has to go first;
    // otherwise it would leak and keep a pointer to freed parameters.
    delete run_;
    run_ = nullptr;
    // The count decides which record comes next, so the new context would otherwise not begin at
    // its first record.
    recordsRead_.clear();
  }
  TCol& AddCol(TRF* run, TTypeSource source = tsData) {
    TCol& col = run->FCurPart->FCols.Add();
    col.Source = source;
    return col;
  }
};

TEST_F(LirnBuildChainTest, OnePartWithTwoRecordsMakesTheCallsOfEachRowInOrder) {
  TRF* run = OnePart(2);
  run->FCurPart->FGroupsOn = true;  // a grouping pass at every row after the first
  RunBuildPasses(run);
  const Calls expected = {
      "PrepareReport", "PreparationPass", "Progress2", "ClearCrossCases", "RefreshAtStart",
      // The first row starts the output and writes the head of level 0.
      "Read", "Layout", "LayerConditions0", "ApplyMarks", "FormatRowCells", "Head0", "Body",
      "UpdateProgress",
      // The second row goes through the grouping pass instead.
      "Read", "ChangeGroup", "ApplyMarks", "FormatRowCells", "Body", "UpdateProgress",
      "Tail0", "Flush1", "Progress3"};
  // The full list is compared here, bookkeeping included, so a step added to or moved within the
  // pass shows up in this test first.
  EXPECT_EQ(Take(), expected);
  // State 2 is a part written to its end; an interrupted one stays at 1.
  EXPECT_EQ(run->FCurPart->FWriteState, 2);
  EXPECT_EQ(run->FCurPart->FAllRows, 2);
  EXPECT_TRUE(run->FCurPart->FCols.Count() == 0 || run->FCurPart->FCols.GetItem(0)->WrittenInRow);
}

TEST_F(LirnBuildChainTest, CalculatedColumnsRunAroundTheMarksAndTheRowCount) {
  TRF* run = OnePart(1);
  TCol& afterGroup = AddCol(run, tsCalcForAllRow_AfterGroup);
  TCol& afterAll = AddCol(run, tsCalcLast);
  run->FCurPart->FCalcKinds[0] = true;  // AfterAll
  run->FCurPart->FCalcKinds[1] = true;  // ForAllRow
  // What each call sees: the counts of both kinds and the rows counted.
  probe_ = [&](TRF* r) {
    // The text is appended to the recorded call names. "ApplyMarks(100)" means that the ForAllRow
    // column has its value, the AfterAll column has none and the row is not counted yet; by
    // FormatRowCells all three are 1. Marks can therefore use the first kind of column but not the
    // second.
    return "(" + std::to_string(afterGroup.ValueCount) + std::to_string(afterAll.ValueCount) +
           std::to_string(r->FCurPart->FAllRows) + ")";
  };
  RunBuildPasses(run);
  const Calls calls = Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ApplyMarks(100)"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FormatRowCells(111)"), calls.end());
}

// The writing steps of a row and of the closing, without the bookkeeping
// calls around them.
Calls Writes(const Calls& calls) {
  // Names are matched by part of their text, so the level suffix and a part prefix such as "0:" do
  // no harm and are kept. The order of the calls is unchanged.
  Calls writes;
  for (const std::string& call : calls)
    if (call.find("Head") != std::string::npos || call.find("Tail") != std::string::npos ||
        call.find("Body") != std::string::npos || call.find("RowSpan") != std::string::npos ||
        call.find("PageText") != std::string::npos || call.find("Flush") != std::string::npos)
      writes.push_back(call);
  return writes;
}

TEST_F(LirnBuildChainTest, RowSpansEncloseTheBodyRowOfAnExistingRow) {
  TRF* run = OnePart(1);
  // Cells are prepared before the body, which needs them, and the spans advance after it, so the
  // next row sees the new state.
  run->FCurPart->FRowSpansOn = true;
  RunBuildPasses(run);
  EXPECT_EQ(Writes(Take()),
            (Calls{"Head0", "PrepareRowSpanCells", "Body", "AdvanceRowSpans", "Tail0", "Flush1"}));
}

TEST_F(LirnBuildChainTest, ARowTheMarksDeleteIsNotWrittenButCountsInTheTotals) {
  TRF* run = OnePart(2);
  run->FCurPart->FRowSpansOn = true;
  TCol& col = AddCol(run);
  col.Value = Variant(std::string("a"));
  run->FCurPart->FKeepTotals = true;
  // The read count is 1 while the first record is handled, so that row is deleted and the second
  // is written normally.
  onMarks_ = [&](TRF* r) { r->FCurPart->FRowKind = recordsRead_[0] == 1 ? rhtDel : rhtNone; };
  RunBuildPasses(run);
  EXPECT_EQ(Writes(Take()),
            (Calls{"Head0", "PrepareRowSpanCells", "Body", "AdvanceRowSpans", "Tail0", "Flush1"}));
  ASSERT_FALSE(col.Totals.empty());
  // Both records enter the level total, but only the written one counts in FExistRows: 2 against
  // 1.
  EXPECT_EQ(col.LevelTotal(0).ExistCount, 2);
  EXPECT_EQ(run->FCurPart->FExistRows, 1);
}

TEST_F(LirnBuildChainTest, AGroupChangeWritesTheHeadsFromItsLevelInwards) {
  TRF* run = OnePart(2, 3);
  // FCurLevel names the outermost level that changed, so Head1 and Head2 repeat and Head0 does
  // not. The hook does nothing else, and no tail stands between the two bodies; the tails at the
  // end run from the innermost level outwards.
  onChangeGroup_ = [](TRF* r) { r->FCurPart->FCurLevel = 1; };
  RunBuildPasses(run);
  EXPECT_EQ(Writes(Take()), (Calls{"Head0", "Head1", "Head2", "Body", "Head1", "Head2", "Body",
                                   "Tail2", "Tail1", "Tail0", "Flush1"}));
}

TEST_F(LirnBuildChainTest, AReplacedTableWritesItsTextAndNoHeadsOrTails) {
  TRF* run = OnePart(1, 2);
  // The page text takes the place of the heads, and although the part has two levels no tail is
  // written. The body call and the flush are still made.
  buildTable_ = false;
  RunBuildPasses(run);
  EXPECT_EQ(Writes(Take()), (Calls{"PageText0", "Body", "Flush1"}));
}

TEST_F(LirnBuildChainTest, StartingTheOutputFollowsTheReportType) {
  struct {
    TRepType type;
    bool packs, split;
    Calls start;
  } cases[] = {
      {rtText, false, false, {"Layout", "LayerConditions0"}},
      {rtRTF, true, false, {"RestorePackVars0", "Layout", "LayerConditions0", "RTFSection"}},
      {rtFlatODS, false, true, {"LayerConditions0", "ODSTable"}},
  };
  for (const auto& c : cases) {
    TRF* run = OnePart(1);
    run->SetRepType(c.type);
    run->FCurPart->FPacksOn = c.packs;
    run->FCurPart->FColSplitPending = c.split;
    RunBuildPasses(run);
    Calls calls = Take();
    // Preparation calls come before the first read, and the start of the output comes directly
    // after it, so the comparison begins there and covers as many calls as the case lists.
    const auto read = std::find(calls.begin(), calls.end(), "Read");
    ASSERT_NE(read, calls.end());
    EXPECT_EQ(Calls(read + 1, read + 1 + static_cast<long>(c.start.size())), c.start) << c.type;
    delete run_;
    run_ = nullptr;
    recordsRead_.clear();
  }
}

// ---- Parts ---------------------------------------------------------------------------

TEST_F(LirnBuildChainTest, SeveralPartsArePreparedAndTheFirstIsWrittenFirst) {
  TRF* run = OnePart(1);
  // The part added last stays current. That is why PrepareReport is expected for part 2 alone,
  // while the preparation pass visits all three and writing begins at part 0.
  run->SetCurPart(run->FParts->Add());
  run->SetCurPart(run->FParts->Add());
  // Keys are part indexes and values the number of records each part can read.
  records_ = {{0, 1}, {1, 1}, {2, 1}};
  // Puts the part index before each recorded call, which is the only way to tell the interleaved
  // parts apart.
  withPart_ = true;
  RunBuildPasses(run);
  const Calls calls = Take();
  const Calls head(calls.begin(), calls.begin() + 6);
  EXPECT_EQ(head, (Calls{"0:PreparationPass", "1:PreparationPass", "2:PrepareReport",
                         "2:PreparationPass", "0:Progress2", "0:ClearCrossCases"}));
  // Without a continued level a part is closed, flush included, before the next writes its head.
  EXPECT_EQ(Writes(calls), (Calls{"0:Head0", "0:Body", "0:Tail0", "0:Flush1", "1:Head0", "1:Body",
                                  "1:Tail0", "1:Flush1", "2:Head0", "2:Body", "2:Tail0",
                                  "2:Flush1"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run->FParts->GetItem(i)->FWriteState, 2);
}

TEST_F(LirnBuildChainTest, APartContinuedOnALevelHandsOverAndResumesWithItsOuterTail) {
  TRF* run = OnePart(2, 2);
  TReportPart* first = run->FCurPart;
  // Both settings belong together here: the level says that it continues with the next part, and
  // the part says that it has such a level.
  first->FGroupBys.GetItem(1)->ContinueNextPart = true;
  first->FContinueOnLevel = true;
  run->SetCurPart(run->FParts->Add());
  records_[1] = 1;
  withPart_ = true;
  // The first part's group of level 1 ends with its second record; the
  // model's group change hands over to the next part there.
  onChangeGroup_ = [&](TRF* r) {
    // The hook is called for whichever part is current, so the second part must be left out.
    if (r->FCurPart != first) return;
    r->FCurPart->FCurLevel = 1;
  };
  RunBuildPasses(run);
  // Part 0 is not flushed at the handover: its level 0 stays open around the whole of part 1, and
  // its flush comes after its last tail.
  EXPECT_EQ(Writes(Take()),
            (Calls{"0:Head0", "0:Head1", "0:Body", "0:Head1", "0:Body", "0:Tail1",
                   // Level 1 continues with the next part...
                   "1:Head0", "1:Body", "1:Tail0", "1:Flush1",
                   // ...and the first part comes back for its level-0 tail only.
                   "0:Tail0", "0:Flush1"}));
  EXPECT_EQ(first->FWriteState, 2);
}

TEST_F(LirnBuildChainTest, AnInterruptedPassLeavesThePartHalfWrittenWithoutFlushing) {
  TRF* run = OnePart(3, 2);
  onChangeGroup_ = [](TRF* r) { r->FInterrupted = true; };
  BuildPass(run, true);
  // Take also empties the recording, so the later Take shows the resumed pass alone.
  const Calls calls = Take();
  EXPECT_EQ(run->FCurPart->FWriteState, 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Flush1"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Tail0"), 0);
  // Resumed, it goes on with the record it stopped at.
  onChangeGroup_ = nullptr;
  run->FCurPart->FStarted = true;
  BuildPass(run, false);
  EXPECT_EQ(run->FCurPart->FWriteState, 2);
  // The interruption falls in the group change of the second record. That record is already read
  // and must not be read again, so the total stays 3 and the resumed pass writes two bodies.
  EXPECT_EQ(recordsRead_[0], 3);
  EXPECT_EQ(Writes(Take()), (Calls{"Body", "Body", "Tail1", "Tail0", "Flush1"}));
}

TEST_F(LirnBuildChainTest, PageRowRecordsFollowTheHorizontalPages) {
  TRF* run = OnePart(0);
  run->SetCurPart(run->FParts->Add());
  std::vector<std::string> made, freed;
  LirnServices().MakePageRowRecord = [&](TRF*, TReportPart* part, std::int32_t page,
                                         TPartPageRecord& record) {
    made.push_back(std::to_string(part->Index()) + ":" + std::to_string(page));
    // The page number plus one serves as a fake pointer, so that page 0 does not become null and a
    // freed record can be recognised. It must not be dereferenced.
    record.SubCols = reinterpret_cast<TMaskSubCols*>(static_cast<std::intptr_t>(page + 1));
  };
  LirnServices().FreePageRowRecord = [&](TRF*, TPartPageRecord& record) {
    freed.push_back(std::to_string(reinterpret_cast<std::intptr_t>(record.SubCols)));
  };
  run->FHPages->Pages = {{100}, {200}};
  // Makes a record for each of the two pages in each part. The page pushed afterwards is picked up
  // by AddPageRecords, which adds just the missing record, hence "0:2" and "1:2".
  for (int i = 0; i < 2; ++i) run->FParts->GetItem(i)->InitPageRows(run);
  run->FHPages->Pages.push_back({300});
  AddPageRecords(run);
  EXPECT_EQ(made, (std::vector<std::string>{"0:0", "0:1", "1:0", "1:1", "0:2", "1:2"}));
  // Page 1 goes from both parts; its fake pointer is 2, so "2" is freed twice. The records behind
  // it move up, which leaves the widths 100 and 300.
  RemovePageRecords(run, 1);
  EXPECT_EQ(freed, (std::vector<std::string>{"2", "2"}));
  for (int i = 0; i < 2; ++i) {
    const auto& records = run->FParts->GetItem(i)->FPageRecords;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].TableWidth, 100);
    EXPECT_EQ(records[1].TableWidth, 300);
  }
  // Made again from the pages, the old records are freed first.
  freed.clear();
  // The current part is the second one. It frees its two records from the last to the first, then
  // makes three, because the page list itself still has three pages.
  run->FCurPart->InitPageRows(run);
  EXPECT_EQ(freed, (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(run->FCurPart->FPageRecords.size(), 3u);
  freed.clear();
  // Two records in the first part and three in the second make the five. The context is deleted
  // here and not in TearDown because the fakes write to freed, a local that would be gone by then.
  delete run_;
  run_ = nullptr;
  EXPECT_EQ(freed.size(), 5u);  // the parts free theirs as they go
}

// ---- Closing ---------------------------------------------------------------------------

TEST_F(LirnBuildChainTest, TheFirstShortLevelIsPaddedWithExtraRowsBeforeTheTails) {
  TRF* run = OnePart(3, 3);
  // Level 1 wants 5 rows and has 3, so two extra bodies follow the three records. Level 2 wants 6
  // but gets no padding of its own, as only the first short level, counted from the outside, is
  // filled.
  run->FCurPart->FGroupBys.GetItem(1)->MinCount = 5;
  run->FCurPart->FGroupBys.GetItem(2)->MinCount = 6;
  TCol& col = AddCol(run);
  RunBuildPasses(run);
  EXPECT_EQ(Writes(Take()), (Calls{"Head0", "Head1", "Head2", "Body", "Body", "Body", "Body",
                                   "Body", "Tail2", "Tail1", "Tail0", "Flush1"}));
  EXPECT_EQ(run->FCurPart->FGroupBys.GetItem(1)->RowCounters[0], 5);
  // After the extra rows the column must point at its own value again.
  EXPECT_EQ(col.CurValue, &col.Value);
}

// ---- -RepBuild ---------------------------------------------------------------------------

TEST_F(LirnBuildChainTest, TheBuildIsAnnouncedOnlyWhenEveryMessageShows) {
  struct {
    bool showInfo;
    const char* onFile;
    Calls lines;
  } cases[] = {
      {false, "", {}},
      {true, "", {"Готовлю файл rep.htm ...", "", "Ok"}},
      {true, "отчёт", {"Готовлю файл отчёт ...", "", "Ok"}},
  };
  for (const auto& c : cases) {
    TRF* run = OnePart(0);
    Calls lines;
    run->FOnMessage = [&](const std::string& text) { lines.push_back(text); };
    run->FShowInfo = c.showInfo;
    run->FOnFileText = c.onFile;
    // The name in the message comes from this format unless FOnFileText is set, which then
    // replaces it.
    run->FRepFileFmt = CompileFormatString(run, "rep.htm", false);
    KeyRepBuildEnd(run);
    EXPECT_EQ(lines, c.lines) << c.onFile;
    // One entry is expected in the silent case too; the list is cleared so that the next case
    // counts from zero.
    EXPECT_EQ(formatFlags_.size(), 1u);
    formatFlags_.clear();
    // The message callback refers to lines, which ends with this turn of the loop, so the context
    // must not outlive it.
    delete run_;
    run_ = nullptr;
  }
}

TEST_F(LirnBuildChainTest, AFailedBuildStillCleansUpAndReachesTheExecutor) {
  prepareFails_ = true;
  TRF* run = RunScript("-Let A 1 -RepBuild -Let Z 1");
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_FALSE(pars_->Errs.empty());
  // A result of 0 from rfind with start 0 means that the text begins with this message; what
  // follows the parameter label is left open.
  EXPECT_EQ(pars_->Errs.back().Text.rfind("Ошибка: no table\r\nПараметр: ", 0), 0u)
      << pars_->Errs.back().Text;
  // Z would be set by the key after the build, so an empty value shows that the executor stopped
  // there.
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
  EXPECT_FALSE(run->FContinuePart);
  // What was built is written out when the error is reported.
  EXPECT_EQ(Take(), (Calls{"PrepareReport", "FreeProgress", "Flush1"}));
  EXPECT_GE(run->FBuildTime, 0);
}

TEST_F(LirnBuildChainTest, ABuildWithoutARecordReaderIsAReportedError) {
  // TearDown restores the saved services, so the emptied slot does not reach other tests.
  LirnServices().ReadReportRecord = nullptr;
  TRF* run = RunScript("-RepBuild -Let Z 1");
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_FALSE(pars_->Errs.empty());
  // The message has to name the service that is not set; the rest of its wording is free.
  EXPECT_NE(pars_->Errs.back().Text.find("ReadReportRecord"), std::string::npos);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
  EXPECT_FALSE(run->FContinuePart);
}

TEST_F(LirnBuildChainTest, RepBuildClearsTheContinuedPartFlagAndMarksTheLastPart) {
  records_[0] = 1;
  TRF* run = RunScript("-RepBuild Continued On");
  EXPECT_FALSE(LirnRunFailed);
  // "Continued On" and "NoLast" have the same effect on FContinueNext, and "Continued Off" takes
  // it back and marks the part as the last one. FContinuePart is a different flag, which the build
  // clears when it ends.
  EXPECT_TRUE(run->FContinueNext);
  EXPECT_FALSE(run->FCurPart->FLastPart);
  EXPECT_FALSE(run->FContinuePart);
  const Calls calls = Take();
  EXPECT_EQ(calls.back(), "FreeProgress");
  // From here run points to a deleted context, so the checks below go through run_.
  Again();
  RunScript("-RepBuild NoLast");
  EXPECT_TRUE(run_->FContinueNext);
  Again();
  RunScript("-RepBuild Continued Off");
  EXPECT_FALSE(run_->FContinueNext);
  EXPECT_TRUE(run_->FCurPart->FLastPart);
}

}  // namespace
}  // namespace qel
