// A report part over a hand table with the fields REGION, MONTH, AMOUNT and
// QTY, a column for each, and a cross filled as the CROSS key fills it;
// records are fed to it one by one, as the record reader feeds them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelcls.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Cross.h"
#include "report/model/qelLirn_Groups.h"
#include "script/qelcodeh.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel::test {

struct TRecord {
  const char* region;
  std::int32_t month;
  double amount;
};

class LirnCrossTest : public LirnRunTest {
protected:
  void SetUp() override {
    LirnRunTest::SetUp();
    // Formulas of heads, cases and references compile in the script host.
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    root_ = StartScriptHost();
    InstallLirnGroupServices();  // the part's saved heads go with it
    run_ = Run("");
    run_->FMesToScreen = false;
    run_->ResetRunState();
    TReportPart& part = Part();
    source_ = &part.FDatas.AddNew("A", rdtHandle);
    source_->Fields.AddHField("REGION", ftString, 20);
    source_->Fields.AddHField("MONTH", ftInteger, 10);
    source_->Fields.AddHField("AMOUNT", ftFloat, 10);
    source_->Fields.AddHField("QTY", ftFloat, 10);
    for (const char* name : {"REGION", "MONTH", "AMOUNT", "QTY"}) {
      TCol& col = part.FCols.Add();
      col.FieldName = name;
      col.Caption = std::string("t") + name;
      col.Width = 100;
      col.FieldType = source_->FindField(name)->DataType;
    }
  }

  void TearDown() override {
    LirnRunTest::TearDown();
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
    env_ = nullptr;
    root_ = nullptr;
  }

  TReportPart& Part() { return *run_->FCurPart; }

  // The part's first cross, filled as the CROSS key fills it.
  THors& Cross(const std::string& head, const std::string& body) {
    THors& cross = *Part().FHors.front();
    run_->FCurHors = &cross;
    cross.HeadFields = head;
    cross.BodyFields = body;
    cross.ArrangeXYXY = true;
    cross.Ascending = true;
    cross.AutoCases = true;
    cross.MainHeadCount = 1;
    cross.FillEmpty = false;
    Part().FCrossOn = true;
    return cross;
  }

  void Prepare(THors& cross) {
    PrepareCross(run_, cross);
    BuildFixedCases(run_, cross);
  }

  // Each record read and handed to the cross; the columns' row values are
  // emptied first, as a new row does. The case each record went to.
  std::vector<THor*> Feed(THors& cross, const std::vector<TRecord>& records) {
    std::vector<THor*> cases;
    for (const TRecord& r : records) {
      const std::string text = std::string(r.region) + "," + std::to_string(r.month) + "," +
                               std::to_string(r.amount) + "," + std::to_string(r.amount * 2);
      source_->AppendRecordFromText(text);
    }
    source_->Open();
    for (source_->First(); !source_->Eof(); source_->Next()) {
      source_->HasRecord = true;
      // Only the case of the previous record holds values from it.
      if (cross.CurrentCase)
        for (TCol* col : cross.CurrentCase->BodyCols) col->Value = Variant::Null();
      cross.CurrentCase = nullptr;
      ProcessRecord(run_, cross);
      cases.push_back(cross.CurrentCase);
    }
    return cases;
  }

  // The first head value of every case, as text.
  static std::vector<std::string> CaseKeys(const THors& cross) {
    std::vector<std::string> keys;
    for (const auto& item : cross.Items)
      keys.push_back(item->Conds.empty() ? "-" : item->Conds.front().Bound1.AsString());
    return keys;
  }

  // The column order as field name and case number ("AMOUNT1").
  std::vector<std::string> ColumnOrder(const THors& cross) {
    std::vector<std::string> names;
    for (int i = 0; i < Part().FCols.Count(); ++i) {
      const TCol& col = *Part().FCols.GetItem(i);
      if (col.HorType != htHorBody) continue;
      names.push_back(col.FieldName + std::to_string(cross.IndexOf(col.HorCase) + 1));
    }
    return names;
  }

  TLirnData* source_ = nullptr;
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
};

}  // namespace qel::test
