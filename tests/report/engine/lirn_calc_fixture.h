// A report run for the calculated-field, report-file, cross, mask, span and
// pack keys: the page fixture with recording fakes for the produced-report
// list, the data-source walk of CASESBYTABLE (a table of records whose
// fields the fake format strings name), the hot references of COLSPAN and
// the part's calculated-column list.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "report/engine/qelLirn_KeysCalc.h"
#include "report/engine/qelLirn_KeysCross.h"
#include "report/engine/qelLirn_KeysMask.h"
#include "report/engine/qelLirn_KeysPack.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel::test {

class LirnCalcRunTest : public LirnPageRunTest {
protected:
  void SetUp() override {
    LirnPageRunTest::SetUp();
    RegisterLirnCalcKeys();
    RegisterLirnCrossKeys();
    RegisterLirnMaskKeys();
    RegisterLirnPackKeys();
    TLirnServices& services = LirnServices();
    services.ReportCount = [this](TRF*) { return reportCount_; };
    services.DeleteReportFiles = [this](TRF*, std::int32_t index) { deleted_.push_back(index); };
    services.MarkLastReportOpened = [this](TRF*) { ++opened_; };
    services.ExecuteFormat = [this](TRF*, TFormatCommands* format, std::int32_t pageWidth,
                                    std::int32_t tableWidth, std::int32_t colWidth, std::int32_t,
                                    TCol*, std::int32_t) {
      EXPECT_EQ(pageWidth, 10);
      EXPECT_EQ(tableWidth, 10);
      EXPECT_EQ(colWidth, 10);
      return records_.at(record_).at(Fake(format)->text);
    };
    services.DataFirst = [this](TRF*, TLirnData*) { record_ = 0; };
    services.DataEof = [this](TRF*, TLirnData*) { return record_ >= records_.size(); };
    services.DataNext = [this](TRF*, TLirnData*) { ++record_; };
    services.ParseHotRefs = [this](TRF*, TUnionColData& head) {
      hotRefs_.push_back(head.FromRef + "|" + head.ToRef);
    };
    services.CreateCalcCols = [this](TRF*, TReportPart* part) {
      ++calcColsMade_;
      part->FCalcCols = reinterpret_cast<TCalcCols*>(&calcColsMade_);
    };
  }
  void TearDown() override {
    if (run_ && run_->FCurPart) run_->FCurPart->FCalcCols = nullptr;
    LirnPageRunTest::TearDown();
  }

  TReportPart& Part() { return *run_->FCurPart; }

  std::int32_t reportCount_ = 0;
  std::vector<std::int32_t> deleted_;
  int opened_ = 0;
  std::vector<std::map<std::string, std::string>> records_;
  size_t record_ = 0;
  std::vector<std::string> hotRefs_;
  int calcColsMade_ = 0;
};

}  // namespace qel::test
