#include "platform/ui/dbgrids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/db/memdataset.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// A grid that notes which records its cells were drawn for.
class TCountingDBGrid : public TDBGrid {
  QEL_CLASS(TCountingDBGrid, TDBGrid)

public:
  explicit TCountingDBGrid(TComponent* owner) : TDBGrid(owner) {}
  using TDBGrid::VertBarState;
  int cellsDrawn = 0;
  std::set<Integer> idsDrawn;

protected:
  void DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state) override {
    ++cellsDrawn;
    if (TField* id = DataLink()->DataSet()->FindField("ID")) idsDrawn.insert(id->AsInteger());
    TDBGrid::DrawColumnCell(rect, dataCol, column, state);
  }
};
QEL_RTTI(TCountingDBGrid) {}

struct DBGridTest : GuiTest {
  static constexpr int kRows = 20000;
  TForm* form = nullptr;
  TMemDataSet* table = nullptr;
  TDataSource* source = nullptr;
  TCountingDBGrid* grid = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 500, 400);
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 20);
    table->FieldDefs()->Add("SECRET", ftString, 10);
    table->CreateDataSet();
    table->FieldByName("SECRET")->SetVisible(false);
    table->DisableControls();
    for (int id = 1; id <= kRows; ++id)
      table->AppendRecord({Variant(id), Variant("строка " + std::to_string(id)), Variant("x")});
    table->EnableControls();
    table->First();
    source = Create<TDataSource>(form);
    source->SetDataSet(table);
    grid = Create<TCountingDBGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetDataSource(source);
  }

  // The ID shown in a row of the grid.
  std::string Cell(Integer row) {
    std::string text;
    int saved = grid->DataLink()->ActiveRecord();
    grid->DataLink()->SetActiveRecord(static_cast<int>(row - 1));
    text = table->FieldByName("ID")->AsString();
    grid->DataLink()->SetActiveRecord(saved);
    return text;
  }
};

TEST_F(DBGridTest, ShowsTheFieldsAsColumnsAndOnlyTheRecordsThatFit) {
  form->Show();
  // Indicator, then the visible fields in order; the hidden one is left out.
  ASSERT_EQ(grid->VisibleColumnCount(), 2);
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->VisibleColumn(0)->Field(), table->FieldByName("ID"));
  EXPECT_EQ(grid->VisibleColumn(1)->Title()->Caption(), "NAME");
  EXPECT_EQ(grid->Columns()->State(), csDefault);

  // The grid's rows are the records that fit, however many there are.
  Integer rows = grid->RowCount() - 1;
  EXPECT_GT(rows, 3);
  EXPECT_LT(rows, 20);
  EXPECT_EQ(grid->DataLink()->BufferCount(), rows);
  grid->cellsDrawn = 0;
  grid->idsDrawn.clear();
  GrabControl(grid);
  EXPECT_LE(grid->cellsDrawn, rows * 2);
  EXPECT_EQ(grid->idsDrawn.size(), static_cast<std::size_t>(rows));
  EXPECT_EQ(*grid->idsDrawn.begin(), 1);

  // The end costs the same as the start.
  table->Last();
  EXPECT_EQ(grid->Row(), rows);
  EXPECT_EQ(Cell(grid->Row()), std::to_string(kRows));
  grid->cellsDrawn = 0;
  grid->idsDrawn.clear();
  GrabControl(grid);
  EXPECT_LE(grid->cellsDrawn, rows * 2);
  EXPECT_EQ(*grid->idsDrawn.rbegin(), kRows);
  EXPECT_EQ(*grid->idsDrawn.begin(), kRows - rows + 1);
}

// A refused record asks for its field's column: on a window not shown the
// grid is passed over without an error of its own, on one shown it takes
// the keys at that column.
TEST_F(DBGridTest, AFieldsColumnTakesTheFocusOnlyOnAWindowThatShows) {
  TField* field = table->FieldByName("NAME");
  EXPECT_NO_THROW(field->FocusControl());
  form->Show();
  Application->ProcessMessages();
  field->FocusControl();
  EXPECT_EQ(FocusedControl(), grid);
  EXPECT_EQ(grid->SelectedField(), field);
}

TEST_F(DBGridTest, MovingInTheGridMovesTheDataSetAndBack) {
  form->Show();
  grid->SetFocus();
  Integer rows = grid->RowCount() - 1;
  SimulateKey(VK_DOWN);
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(grid->Row(), 2);
  SimulateKey(VK_NEXT);
  EXPECT_EQ(table->RecNo(), 2 + grid->VisibleRowCount());
  EXPECT_EQ(Cell(grid->Row()), std::to_string(table->RecNo()));
  SimulateKey(VK_HOME, {ssCtrl});
  EXPECT_EQ(table->RecNo(), 1);
  EXPECT_EQ(grid->Row(), 1);

  // A click on a row makes its record current.
  TRect cell = grid->CellRect(2, 4);
  SimulateClick(grid, cell.Left + 3, cell.Top + 3);
  EXPECT_EQ(table->RecNo(), 4);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(grid->SelectedField(), table->FieldByName("NAME"));

  // The data set moving elsewhere takes the grid along.
  table->SetRecNo(15000);
  EXPECT_EQ(Cell(grid->Row()), "15000");
  SimulateKey(VK_DOWN);
  EXPECT_EQ(table->RecNo(), 15001);
  EXPECT_EQ(Cell(grid->Row()), "15001");
  SimulateKey(VK_UP);
  SimulateKey(VK_UP);
  EXPECT_EQ(Cell(grid->Row()), "14999");
  EXPECT_LE(grid->Row(), rows);
  SimulateMouseWheel(grid, -120);
  EXPECT_EQ(table->RecNo(), 15000);
}

TEST_F(DBGridTest, EditingACellPostsWhenTheRecordIsLeft) {
  form->Show();
  grid->SetFocus();
  grid->SetSelectedIndex(1);
  SimulateText("Новое");
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(table->State(), dsEdit);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "строка 1");
  SimulateKey(VK_DOWN);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecNo(), 2);
  table->First();
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Новое");

  // Escape forgets the cell's text, a second one cancels the record.
  grid->SetFocus();
  SimulateText("Другое");
  SimulateKey(VK_ESCAPE);
  EXPECT_EQ(table->State(), dsEdit);
  SimulateKey(VK_ESCAPE);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Новое");

  // Nothing changes in a read-only grid.
  grid->SetReadOnly(true);
  SimulateText("X");
  EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(DBGridTest, DownOnTheLastRecordAppends) {
  form->Show();
  grid->SetFocus();
  table->Last();
  SimulateKey(VK_DOWN);
  EXPECT_EQ(table->State(), dsInsert);
  // An untouched new record goes again when the user moves up.
  SimulateKey(VK_UP);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecordCount(), kRows);
}

// Ctrl+Delete asks in Russian before the record goes; Cancel keeps it.
TEST_F(DBGridTest, CtrlDeleteAsksBeforeTheRecordGoes) {
  form->Show();
  grid->SetFocus();
  for (Integer reply : {Integer{mrCancel}, Integer{mrOk}}) {
    requests.clear();
    answer = [reply](TModalRequest&) { return reply; };
    SimulateKey(VK_DELETE, {ssCtrl});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, TModalKind::MessageDialog);
    EXPECT_EQ(requests[0].Text, "Удалить запись?");
  }
  EXPECT_EQ(table->RecordCount(), kRows - 1);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
}

TEST_F(DBGridTest, GivenColumnsChooseAndTitleTheFields) {
  TColumn* name = grid->Columns()->Add();
  name->SetFieldName("NAME");
  name->Title()->SetCaption("Наименование");
  name->SetWidth(150);
  TColumn* missing = grid->Columns()->Add();
  missing->SetFieldName("NOSUCH");
  EXPECT_EQ(grid->Columns()->State(), csCustomized);
  form->Show();
  ASSERT_EQ(grid->VisibleColumnCount(), 2);
  EXPECT_EQ(grid->ColWidths(1), 150);
  EXPECT_EQ(grid->VisibleColumn(0)->Title()->Caption(), "Наименование");
  EXPECT_EQ(grid->VisibleColumn(1)->Field(), nullptr);
  missing->SetVisible(false);
  EXPECT_EQ(grid->ColCount(), 2);

  // Back to the fields.
  grid->Columns()->SetState(csDefault);
  EXPECT_EQ(grid->VisibleColumnCount(), 2);
  EXPECT_EQ(grid->VisibleColumn(0)->FieldName(), "ID");

  // Without titles and indicator the data starts at the corner.
  grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles, dgIndicator});
  EXPECT_EQ(grid->FixedCols(), 0);
  EXPECT_EQ(grid->FixedRows(), 0);
  EXPECT_EQ(grid->RawToDataColumn(0), 0);
}

TEST_F(DBGridTest, ClosingTheDataSetEmptiesTheGrid) {
  form->Show();
  table->Close();
  EXPECT_EQ(grid->VisibleColumnCount(), 0);
  EXPECT_EQ(grid->RowCount(), 2);
  GrabControl(grid);
  // The fields made again at opening are all visible.
  table->Open();
  EXPECT_EQ(grid->VisibleColumnCount(), 3);
}

TEST_F(DBGridTest, TheVerticalBarStandsForTheWholeDataSet) {
  form->Show();
  auto bar = [&] { return grid->VertBarState(grid->ClientHeight()); };
  EXPECT_TRUE(bar().needed);
  EXPECT_EQ(bar().max, kRows - 1);
  EXPECT_EQ(bar().position, 0);

  table->MoveBy(100);
  EXPECT_EQ(bar().position, 100);
  table->Last();
  EXPECT_EQ(bar().position, kRows - 1);

  // Dragging the thumb moves the data set to the record it stands for.
  grid->Perform(WM_VSCROLL, SB_THUMBPOSITION, 500);
  EXPECT_EQ(table->RecNo(), 501);
  EXPECT_EQ(bar().position, 500);

  // A record being inserted has no number: the thumb stays, the bar keeps its range.
  table->Insert();
  EXPECT_EQ(bar().max, kRows - 1);
  EXPECT_EQ(bar().position, 500);
  table->Cancel();

  table->Close();
  EXPECT_FALSE(bar().needed);
}

// Rows ID = 1..total made as the cursor asks for them, as a query reads the
// result the server sends.
class TGeneratedSet : public TCustomMemDataSet {
  QEL_CLASS(TGeneratedSet, TCustomMemDataSet)

public:
  explicit TGeneratedSet(TComponent* owner) : TCustomMemDataSet(owner) {}
  int total = 0;
  int fetched = 0;

protected:
  void InternalInitFieldDefs() override {
    FieldDefs()->Clear();
    FieldDefs()->Add("ID", ftInteger);
  }
  void InternalOpen() override {
    FieldDefs()->SetUpdated(false);
    TCustomMemDataSet::InternalOpen();
    ClearRecords();
    fetched = 0;
    SetAllRowsFetched(false);
  }
  int FetchRows(int count) override {
    int added = 0;
    std::string record;
    for (; added < count && fetched < total; ++added) {
      InitDataRecord(record);
      SetRecordValue(record, FieldByName("ID"), Variant(++fetched));
      AddFetchedRecord(record);
    }
    return added;
  }
};
QEL_RTTI(TGeneratedSet) {}

// A data set that would have to read the rest of its rows to count them
// gets the bar of five positions, and drawing it reads nothing more; once
// the rows are all read the bar runs over the records.
TEST_F(GuiTest, AResultStillBeingReadGetsTheBarOfFivePlaces) {
  TForm* form = Own(Create<TForm>(nullptr, 0));
  form->SetBounds(0, 0, 500, 400);
  auto* rows = Create<TGeneratedSet>(form);
  rows->total = 100000;
  rows->Open();
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(rows);
  auto* grid = Create<TCountingDBGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 400, 200);
  grid->SetDataSource(source);
  form->Show();
  GrabControl(grid);
  auto bar = [&] { return grid->VertBarState(grid->ClientHeight()); };
  EXPECT_LE(rows->fetched, 3 * grid->VisibleRowCount());
  EXPECT_TRUE(bar().needed);
  EXPECT_EQ(bar().max, 4);
  EXPECT_EQ(bar().position, 0);

  // The last of the five places is the last record.
  ASSERT_TRUE(SimulateThumbDrag(grid, true, 4));
  EXPECT_EQ(rows->FieldByName("ID")->AsInteger(), 100000);
  EXPECT_EQ(bar().max, 100000 - 1);
  EXPECT_EQ(bar().position, 100000 - 1);
}

}  // namespace
}  // namespace qel
