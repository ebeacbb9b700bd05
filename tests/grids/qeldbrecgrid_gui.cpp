// The record grid over an in-memory table: one record or several side by
// side, the caption column, the key mapping onto the base grid's keys, and
// the published record-grid classes with their toolkit option names.
#include <memory>
#include <string>
#include <vector>

#include "dbgrid_fixture.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/formtext.h"
#include "platform/classes/shortcuts.h"

namespace qel {

namespace {

// Adds a record grid to the table fixture. Tests move the grid with keys and read the outcome from
// the table's current record.
struct RecordGridTest : DBGridTest {
  TQELObjGrid* grid = nullptr;

  // The form is shown before SetFocus, as a control on a hidden form cannot take the focus. A
  // secondColWidth of 0 gives one record that fills the width; a positive value gives columns of
  // that width, as many as fit.
  void Make(int rows, Integer secondColWidth, Integer width = 500) {
    MakeTable(rows);
    grid = Create<TQELObjGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, width, 300);
    grid->SetSecondColWidth(secondColWidth);
    form->Show();
    grid->SetDataSource(source);
    grid->SetFocus();
  }
  int Id() { return table->FieldByName("ID")->AsInteger(); }
};

}  // namespace

TEST_F(RecordGridTest, FieldsAreRowsAndTheValueColumnFillsTheWidth) {
  Make(10, 0);
  grid->SetFirstColWidth(100);
  EXPECT_TRUE(grid->Flipped());
  EXPECT_EQ(grid->Columns()->Count(), 3);
  EXPECT_EQ(grid->DataItemCount(), 1);
  EXPECT_EQ(grid->DataLink()->BufferCount(), 1);
  EXPECT_EQ(grid->ColWidths(0), 100);
  // With column lines one pixel wide this is 4 * 1 + 2 = 6, so the value column gets the client
  // width less 106.
  const Integer lines = grid->Options().Contains(dgColLines) ? 4 * grid->GridLineWidth() + 2 : 0;
  EXPECT_EQ(grid->ColWidths(1), grid->ClientWidth() - 100 - lines);
  // Left and Right have no record to go to; Down walks the fields.
  const Integer row = grid->Row();
  SimulateKey(VK_RIGHT, {}, 0, grid);
  SimulateKey(VK_LEFT, {}, 0, grid);
  EXPECT_EQ(Id(), 1);
  SimulateKey(VK_DOWN, {}, 0, grid);
  EXPECT_EQ(grid->Row(), row + 1);
  EXPECT_EQ(Id(), 1);
}

TEST_F(RecordGridTest, ASecondColumnWidthShowsAsManyRecordsAsFit) {
  Make(30, 120);
  grid->SetFirstColWidth(100);
  const Integer visible = grid->VisibleItemCount();
  // At a grid width of 500, the captions take 100 and leave about 400, room for three whole
  // columns of 120.
  EXPECT_GE(visible, 3);
  EXPECT_EQ(grid->DataLink()->BufferCount(), visible);
  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());
  // The caption column comes first, so FixedItemCount is the grid index of the first record's
  // column.
  EXPECT_EQ(grid->ColWidths(grid->FixedItemCount()), 120);
  EXPECT_EQ(grid->ColWidths(grid->FixedItemCount() + 1), 120);
  SimulateKey(VK_RIGHT, {}, 0, grid);
  EXPECT_EQ(Id(), 2);
  // Goes from record 2 to 3 and back to 2, which shows that Left does move when several records
  // are in view.
  SimulateKey(VK_RIGHT, {}, 0, grid);
  SimulateKey(VK_LEFT, {}, 0, grid);
  EXPECT_EQ(Id(), 2);
}

TEST_F(RecordGridTest, KeysAreMappedOntoRecordsAndFields) {
  Make(30, 120);
  grid->SetFirstColWidth(100);
  // Rows above this one are fixed, so the cases count their rows from here.
  const Integer firstRow = grid->FixedVectorCount();
  struct Case {
    Word key;
    TShiftState shift;
    int startId;
    Integer startRow;  // offset from the first data row
    int id;
    Integer row;
  };
  // Each case reads key, shift, start record, start row, then expected record and row. Ctrl+Down
  // from record 5, row 1 ends on record 6, row 1: Ctrl turns the arrow from fields to records and
  // the field stays.
  const Case cases[] = {
      {VK_DOWN, {}, 1, 0, 1, 1},          // the next field
      {VK_UP, {}, 1, 2, 1, 1},            // the field above
      {VK_RIGHT, {}, 3, 0, 4, 0},         // the next record
      {VK_LEFT, {}, 3, 0, 2, 0},          // the record before
      {VK_PRIOR, {}, 1, 2, 1, 0},         // the first field
      {VK_NEXT, {}, 1, 0, 1, 2},          // the last field
      {VK_DOWN, {ssCtrl}, 5, 1, 6, 1},    // the next record
      {VK_UP, {ssCtrl}, 5, 1, 4, 1},      // the record before
      {VK_PRIOR, {ssCtrl}, 5, 2, 5, 0},   // the first field
      {VK_NEXT, {ssCtrl}, 5, 0, 5, 2},    // the last field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " from record " + std::to_string(c.startId));
    // Record and row are both set afresh, so a case does not depend on where the one before it
    // ended.
    table->Locate("ID", Variant(c.startId), {});
    grid->SetRow(firstRow + c.startRow);
    SimulateKey(c.key, c.shift, 0, grid);
    EXPECT_EQ(Id(), c.id);
    EXPECT_EQ(grid->Row() - firstRow, c.row);
  }
}

TEST_F(RecordGridTest, TheFirstColumnWidthShowsOrHidesTheCaptions) {
  Make(5, 0);
  grid->SetFirstColWidth(150);
  EXPECT_TRUE(grid->Options().Contains(dgTitles));
  EXPECT_EQ(grid->FixedItemCount(), 1);
  EXPECT_EQ(grid->ColWidths(0), 150);
  // Zero drops dgTitles along with the fixed column, so grid column 0 is now the value column and
  // no longer the captions.
  grid->SetFirstColWidth(0);
  EXPECT_FALSE(grid->Options().Contains(dgTitles));
  EXPECT_EQ(grid->FixedItemCount(), 0);
  // The one value column takes the whole width.
  const Integer lines = grid->Options().Contains(dgColLines) ? 2 * grid->GridLineWidth() + 2 : 0;
  EXPECT_EQ(grid->ColWidths(0), grid->ClientWidth() - lines);
}

TEST_F(RecordGridTest, AnInvisibleFieldsRowTakesTheDefaultHeight) {
  Make(5, 0);
  grid->SetFirstColWidth(100);
  grid->Column(1)->SetVisible(false);
  grid->LayoutChanged();
  // Turns the field's index into a grid row, which counts any fixed rows too. The hidden field
  // still has a row.
  const Integer row = grid->VectorToGridIndex(1);
  EXPECT_EQ(grid->RowHeights(row), grid->DefaultRowHeight());
}

TEST_F(RecordGridTest, ToolkitOptionsMapOntoTheGridsOptions) {
  Make(3, 0);
  grid->SetGridOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing});
  // Must follow SetGridOptions, which replaces the set: the cases below no longer expect
  // dgConfirmDelete.
  grid->SetConfirmDelete(true);
  EXPECT_EQ(grid->DBOptions(), (TQELDBGridOptions{dgEditing, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete}));
  // From here on dgTitles is expected in each case. It comes from the caption width, not from the
  // toolkit options, and survives SetGridOptions.
  grid->SetFirstColWidth(120);
  // Either a fixed or a plain line option is enough for the matching grid line, and goColMoving
  // alone gives dgColumnResize. goRangeSelect adds nothing to the result.
  const struct {
    TGridOptions given;
    TQELDBGridOptions expected;
  } cases[] = {
      {{goVertLine}, {dgColLines, dgTitles}},
      {{goFixedHorzLine}, {dgRowLines, dgTitles}},
      {{goColMoving}, {dgColumnResize, dgTitles}},
      {{goTabs, goRowSelect}, {dgTabs, dgRowSelect, dgTitles}},
      {{goAlwaysShowEditor, goRangeSelect}, {dgAlwaysShowEditor, dgTitles}},
  };
  for (const auto& c : cases) {
    grid->SetGridOptions(c.given);
    EXPECT_EQ(grid->DBOptions(), c.expected);
  }
}

TEST_F(RecordGridTest, ClearingConfirmDeleteAlsoDropsTheIndicator) {
  Make(3, 0);
  // Sets the grid's own options directly, without the toolkit mapping; of these three, dgEditing
  // alone is left at the end.
  grid->SetDBOptions({dgIndicator, dgConfirmDelete, dgEditing});
  grid->SetConfirmDelete(false);
  EXPECT_EQ(grid->DBOptions(), (TQELDBGridOptions{dgEditing}));
}

TEST_F(RecordGridTest, FormTextGivesTheOptionsInTheToolkitsNames) {
  InitializeUnits();
  // Hides the fixture's data source of the same name. ConfirmDelete stands after Options because
  // assigning Options would drop it again.
  const std::string source =
      "object DBGrid: TQELObjGrid\n"
      "  FirstColWidth = 150\n"
      "  SecondColWidth = 120\n"
      "  Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing]\n"
      "  ConfirmDelete = True\n"
      "end\n";
  std::unique_ptr<TComponent> read(ReadComponentFromText(source));
  auto* objGrid = dynamic_cast<TQELObjGrid*>(read.get());
  ASSERT_NE(objGrid, nullptr);
  EXPECT_EQ(objGrid->FirstColWidth(), 150);
  EXPECT_EQ(objGrid->SecondColWidth(), 120);
  // dgTitles has no counterpart in the text's Options; it follows from the FirstColWidth of 150.
  EXPECT_EQ(objGrid->DBOptions(),
            (TQELDBGridOptions{dgEditing, dgTitles, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete}));
}

// Form text places the grids beside other controls: a record grid on the
// right of a list, a list grid over the rest.
TEST_F(RecordGridTest, FormTextPlacesTheGridsBesideOtherControls) {
  InitializeUnits();
  for (const char* name : {"TQELDBGrid", "TQELDBRecGrid", "TQELObjGrid"}) {
    SCOPED_TRACE(name);
    const std::string source = std::string("object Grid: ") + name +
                               "\n"
                               "  Align = alRight\n"
                               "  Color = clInfoBk\n"
                               "  TabStop = False\n"
                               "  Visible = False\n"
                               "end\n";
    std::unique_ptr<TComponent> read(ReadComponentFromText(source));
    // The cast goes to the base class the three grids share, so one set of checks serves them all.
    auto* placed = dynamic_cast<TQELCustomDBGrid*>(read.get());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->Align(), alRight);
    EXPECT_EQ(placed->Color(), clInfoBk);
    EXPECT_FALSE(placed->TabStop());
    EXPECT_FALSE(placed->Visible());
  }
}

TEST_F(RecordGridTest, TheThreeClassesAreCreatedByName) {
  InitializeUnits();
  for (const char* name : {"TQELDBGrid", "TQELDBRecGrid", "TQELObjGrid"}) {
    SCOPED_TRACE(name);
    // A class has to be known in two places: to scripts by its reference and to the class lookup
    // used to create it.
    EXPECT_NE(FindScriptClassRef(name), nullptr);
    TClass cls = FindClass(name);
    ASSERT_NE(cls, nullptr);
    // Created without an owner, so the unique_ptr is what frees it.
    std::unique_ptr<TObject> made(cls->CreateInstance(nullptr));
    ASSERT_NE(dynamic_cast<TQELCustomDBGrid*>(made.get()), nullptr);
    EXPECT_EQ(made->ClassName(), name);
  }
}

}  // namespace qel
