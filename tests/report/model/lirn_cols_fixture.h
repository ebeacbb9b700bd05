// A report run whose key script stops before the build, over hand-filled
// data sources of the current part, with the column, style, calculation and
// grouping keys installed: tests then call the column preparation steps and
// read the columns they make.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/engine/qelLirn_KeysCalc.h"
#include "report/engine/qelLirn_KeysCols.h"
#include "report/engine/qelLirn_KeysStyle.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_KeysGroup.h"
#include "report/model/qelLirn_KeysHead.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_PartCols.h"
#include "tests/report/engine/lirn_build_fixture.h"

namespace qel::test {

// A field of a hand source: its name and type.
using TColSpec = std::pair<std::string, TFieldType>;

class LirnColsRunTest : public LirnBuildRunTest {
protected:
  void SetUp() override {
    LirnBuildRunTest::SetUp();
    RegisterLirnColsKeys();
    RegisterLirnStyleKeys();
    RegisterLirnCalcKeys();
    RegisterLirnGroupKeys();
    RegisterLirnHeadKeys();
    InstallLirnGroupServices();  // the part's calculated columns go with it
    // Every font is one measured entry.
    LirnServices().FindOrAddTextSize = [this](TRF*, const std::string& name, std::int32_t size,
                                              std::int32_t style, bool, bool) {
      fontsAsked_.push_back(name + "/" + std::to_string(size) + "/" + std::to_string(style));
      return &textSize_;
    };
    sources_.clear();
  }

  // The script runs in the report type; its last key ("-Let Z 1", appended)
  // stands for the key that starts the build and is never looked at. The
  // sources are made before the keys run, as the data keys make them.
  TRF* Prepare(const std::string& script, TRepType type = rtText) {
    TRF* run = RunScript(script + " -Let Z 1", type);
    EXPECT_FALSE(LirnRunFailed) << script;
    TLirnDatas& datas = run->FCurPart->FDatas;
    for (const auto& source : sources_) {
      TLirnData& data = datas.Add(std::string(1, static_cast<char>('A' + datas.Count())));
      data.SetKind(rdtHandle);
      for (const TColSpec& field : source) data.Fields.AddHField(field.first, field.second, 10).Size = 10;
    }
    return run;
  }

  // The part's columns made afresh, of every source and calculated field.
  void MakeColumns(bool keepTotals = false) {
    TReportPart& part = *run_->FCurPart;
    part.FKeepTotals = keepTotals;
    ClearPartColumns(run_);
    bool anyTotals = false;
    for (int i = 0; i < part.FDatas.Count(); ++i)
      CreateColumns(run_, i, part.FDatas.GetItem(i), anyTotals);
    CreateColumns(run_, -1, nullptr, anyTotals);
  }
  // The column of "alias.NAME"; fails the test when missing.
  TCol& Col(const std::string& reference) {
    TCol* col = FindCol(run_->FCurPart->FCols, reference);
    EXPECT_NE(col, nullptr) << reference;
    static TCol none;
    return col ? *col : none;
  }

  std::vector<std::vector<TColSpec>> sources_;
  std::vector<std::string> fontsAsked_;
  TTextSize textSize_;
};

}  // namespace qel::test
