// A report run whose build chain calls recording fakes of the report model
// and the writers: every call is listed by name (with the part's number when
// asked), and the fake record reader serves a number of records per part.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_KeysBuild.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel::test {

// SetUp replaces the services of the run with fakes that add a name to calls_, so a test drives
// the build and compares the order of calls. The fakes read the fields below at each call, so a
// test may set record counts, switches and hooks after SetUp. They hold a pointer to the fixture
// and must not be called once it is gone.
class LirnBuildRunTest : public LirnPageRunTest {
protected:
  void SetUp() override {
    LirnPageRunTest::SetUp();
    RegisterLirnBuildKeys();
    TLirnServices& s = LirnServices();
    // Makes a fake that does nothing but note its name. It keeps the pointer, not a copy of the
    // text, so pass string literals.
    auto step = [this](const char* name) {
      return [this, name](TRF*) { Rec(name); };
    };
    // Leaves the part as if its first record were already current. The exception comes last, so a
    // failed preparation has still set these fields and noted its call.
    s.PrepareReport = [this](TRF* run) {
      Rec("PrepareReport");
      run->FCurPart->FBuildTable = buildTable_;
      run->FCurPart->FRowWritable = true;
      run->FCurPart->FEof = false;
      if (prepareFails_) throw Exception("no table");
    };
    s.RunPreparationPass = [this](TRF* run) {
      Rec("PreparationPass");
      run->FCurPart->FBuildTable = buildTable_;
      run->FCurPart->FRowWritable = true;
      run->FCurPart->FEof = false;
    };
    // Each read moves past the current record. With 3 records, reads 1 and 2 leave FEof false and
    // read 3 sets it; counts of 0 and 1 both end at the first read. The hook runs last, so it can
    // override FEof and FMoreRows.
    s.ReadReportRecord = [this](TRF* run) {
      TReportPart& part = *run->FCurPart;
      const int read = ++recordsRead_[part.Index()];
      Rec("Read");
      part.FEof = read >= RecordsOf(part.Index());
      part.FMoreRows = false;
      if (onRead_) onRead_(run, read);
    };
    // What probe_ returns is joined to the name, so a test can see the state of the run at the
    // moment of the call.
    s.FormatRowCells = [this](TRF* run) {
      Rec("FormatRowCells" + probe_(run));
    };
    s.PrepareRowSpanCells = step("PrepareRowSpanCells");
    s.AdvanceRowSpans = step("AdvanceRowSpans");
    s.RefreshDataSourcesAtStart = step("RefreshAtStart");
    s.RefreshDataSourcesByLevel = [this](TRF*, std::int32_t, bool) { Rec("RefreshByLevel"); };
    s.ClearCrossCases = step("ClearCrossCases");
    s.ApplyMarks = [this](TRF* run) {
      Rec("ApplyMarks" + probe_(run));
      if (onMarks_) onMarks_(run);
    };
    s.RestorePackVars = [this](TRF*, std::int32_t level) { Rec("RestorePackVars" + std::to_string(level)); };
    s.ChangeGroup = [this](TRF* run, bool) {
      Rec("ChangeGroup");
      if (onChangeGroup_) onChangeGroup_(run);
    };
    s.ApplyLayerConditions = [this](TRF*, std::int32_t level) { Rec("LayerConditions" + std::to_string(level)); };
    s.FireLevelEvent = [this](TRF*, std::int32_t level, std::int32_t) { Rec("LevelEvent" + std::to_string(level)); };
    s.WriteBodyRow = step("Body");
    s.WriteGroupHead = [this](TRF*, std::int32_t level) { Rec("Head" + std::to_string(level)); };
    s.WriteGroupTail = [this](TRF*, std::int32_t level) { Rec("Tail" + std::to_string(level)); };
    s.WritePageText = [this](TRF*, std::int32_t page, TFormatCommands*) { Rec("PageText" + std::to_string(page)); };
    s.WriteRTFSectionBreak = step("RTFSection");
    s.StartODSTable = step("ODSTable");
    s.CloseAllPageTables = step("ClosePageTables");
    s.LayoutPages = step("Layout");
    s.StretchColumns = step("Stretch");
    // "Flush1" is the final flush, "Flush0" one before it.
    s.FlushPages = [this](TRF*, bool final) { Rec(final ? "Flush1" : "Flush0"); };
    s.SetProgressState = [this](TRF*, std::int32_t stage) { Rec("Progress" + std::to_string(stage)); };
    s.UpdateProgress = step("UpdateProgress");
    s.FreeProgress = step("FreeProgress");
    // Leaves no entry in calls_, only its flag in formatFlags_. A null format gives empty text.
    s.ExecuteFormat = [this](TRF*, TFormatCommands* format, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t flag, TCol*, std::int32_t) {
      formatFlags_.push_back(flag);
      return format ? Fake(format)->text : std::string();
    };
    // One string per file, its parts split by bars, with show as 1 or 0 before the type's number.
    s.AddReportFile = [this](TRF*, const std::string& name, const std::string& folder,
                             const std::string& title, bool show, TRepType type) {
      reports_.push_back(name + "|" + folder + "|" + title + "|" + (show ? "1" : "0") + "|" +
                         std::to_string(type));
    };
    s.SetLastFilesDir = [this](TRF*, const std::string& folder) { lastFilesDir_ = folder; };
    s.CloseDataSource = [this](TRF*, std::int32_t index) { closed_.push_back(index); };
    // Works from the sums already in the column: a Sum of 12 over 4 rows gives 3 for an average
    // and 12 for the other kinds.
    s.ColTotal = [](TRF*, TCol& col, std::int32_t level, std::int32_t rows) {
      const TTtlSum& sum = col.Totals[static_cast<size_t>(level)];
      return col.TotalKind == ttAverage ? sum.Sum / rows : sum.Sum;
    };
    InstallLirnBuildServices();
  }

  // A context after a reset, as a key script starts it.
  TRF* Fresh() {
    TRF* run = Run("");
    run->FMesToScreen = false;
    run->ResetRunState();
    return run;
  }

  // Uses find because the method is const; a part without an entry counts as having 0 records.
  int RecordsOf(int part) const {
    auto found = records_.find(part);
    return found == records_.end() ? 0 : found->second;
  }
  void Rec(const std::string& name) {
    // With withPart_ set, "Head2" of part 1 is noted as "1:Head2". This needs a run with a current
    // part, while plain names do not touch run_.
    calls_.push_back(withPart_ ? std::to_string(run_->FCurPart->Index()) + ":" + name : name);
  }
  // The calls made since the last look, and forgotten.
  std::vector<std::string> Take() {
    std::vector<std::string> calls;
    calls.swap(calls_);
    return calls;
  }

  std::vector<std::string> calls_;
  std::map<int, int> records_;
  // Reads per part index. Neither PrepareReport nor Fresh sets them back, so a second run in the
  // same test counts on from the first.
  std::map<int, int> recordsRead_;
  bool withPart_ = false;
  bool buildTable_ = true;
  bool prepareFails_ = false;
  // Called without a check, so it must always hold a function; the three hooks below may stay
  // empty.
  std::function<std::string(TRF*)> probe_ = [](TRF*) { return std::string(); };
  // The number passed is that of the read within its part, starting at 1.
  std::function<void(TRF*, int)> onRead_;
  std::function<void(TRF*)> onMarks_;
  std::function<void(TRF*)> onChangeGroup_;
  std::vector<std::int32_t> formatFlags_;
  std::vector<std::string> reports_;
  std::string lastFilesDir_;
  std::vector<std::int32_t> closed_;
};

}  // namespace qel::test
