// A data-bound grid over an in-memory table for the grid tests: the two
// operations the concrete grids supply are recorded, and so is every data
// cell the grid paints.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../platform/ui/gui_fixture.h"
#include "grids/qeldbgrid.h"
#include "grids/qeltextstyles.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"

namespace qel {

class DBTestGrid : public TQELCustomDBGrid {
  QEL_CLASS(DBTestGrid, TQELCustomDBGrid)

public:
  explicit DBTestGrid(TComponent* owner) : TQELCustomDBGrid(owner) {}

  std::vector<int> followUps;
  int drawnDataCells = 0;
  int layouts = 0;
  bool sumTitle = false;

  bool HasSumTitle() override { return sumTitle; }

  void ScrollFollowUp(int distance) override {
    followUps.push_back(distance);
    Invalidate();
  }
  void ApplyVectorWidths() override {}
  void ApplyLayout() override {
    ++layouts;
    TQELCustomDBGrid::ApplyLayout();
  }
  // Paints now what is invalid.
  void PaintNow() { GrabControl(this); }

protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    if (col >= FixedCols() && row >= FixedRows()) ++drawnDataCells;
    TQELCustomDBGrid::DrawCell(col, row, rect, state);
  }
};

// A control on the data set that counts how often it hears of it.
class CountingLink : public TDataLink {
  QEL_CLASS(CountingLink, TDataLink)

public:
  int changes = 0;

protected:
  void DataSetChanged() override { ++changes; }
  void DataSetScrolled(int) override { ++changes; }
  void RecordChanged(TField*) override { ++changes; }
};

struct DBGridTest : GuiTest {
  TForm* form = nullptr;
  TMemDataSet* table = nullptr;
  TDataSource* source = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    CreateTextStyles();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 640, 480);
  }

  // A table of ID, NAME, SUMMA and whatever else is asked, filled with
  // `rows` rows; bound to a source owned by the form.
  TMemDataSet* MakeTable(int rows, bool textColor = false) {
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 30);
    table->FieldDefs()->Add("SUMMA", ftFloat);
    if (textColor) table->FieldDefs()->Add("textcolor", ftInteger);
    table->CreateDataSet();
    table->DisableControls();
    for (int i = 1; i <= rows; ++i) {
      if (textColor)
        table->AppendRecord({Variant(i), Variant("row" + std::to_string(i)), Variant(i * 1.5), Variant(0)});
      else
        table->AppendRecord({Variant(i), Variant("row" + std::to_string(i)), Variant(i * 1.5)});
    }
    table->First();
    table->EnableControls();
    source = Create<TDataSource>(form);
    source->SetDataSet(table);
    return table;
  }

  DBTestGrid* Put(Integer width = 500, Integer height = 300) {
    auto* grid = Create<DBTestGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, width, height);
    form->Show();
    return grid;
  }

  static std::vector<std::string> Names(TQELCustomDBGrid* grid) {
    std::vector<std::string> names;
    for (int i = 0; i < grid->Columns()->Count(); ++i) names.push_back(grid->Column(i)->FieldName());
    return names;
  }
};

}  // namespace qel
