// The data-bound grid and the clipboard, over an in-memory table.
#include <string>

#include "dbgrid_fixture.h"
#include "platform/classes/shortcuts.h"
#include "platform/ui/clipbrd.h"

namespace qel {

namespace {

// Checks the text the grid puts on the clipboard and what it makes of text pasted from it. Each
// test calls Make() first, which builds the table and shows it in a grid. It then sets the vector
// where a copy or paste begins, and reads the outcome from Copied() or from the table.
struct DBGridClipTest : DBGridTest {
  DBTestGrid* grid = nullptr;
  TMemDataSet* codes = nullptr;

  void Make(int rows) {
    MakeTable(rows);
    grid = Put(500, 200);
    grid->SetDataSource(source);
  }
  std::string Copied() { return Clipboard()->AsText(); }
};

}  // namespace

// The four arguments in turn ask for all rows, a title line, a decimal separator and the selected
// rows only. In a copy of rows a tab follows each value, the last one too.
TEST_F(DBGridClipTest, CopiesACellAllRowsTitlesAndTheSelection) {
  Make(3);
  grid->SetDataVector(1);
  grid->CopyToClipboard(false, false, '.', false);
  EXPECT_EQ(Copied(), "row1");

  grid->CopyToClipboard(true, false, '.', false);
  EXPECT_EQ(Copied(), "1\trow1\t1.5\t\r\n2\trow2\t3\t\r\n3\trow3\t4.5\t\r\n");

  // The hyphen and line break that wrap a caption are taken out of the title line, so this one is
  // copied as "Name".
  grid->Column(1)->Title()->SetCaption("Na-\r\nme");
  grid->CopyToClipboard(true, true, ',', false);
  EXPECT_EQ(Copied(), "ID\tName\tSUMMA\t\r\n1\trow1\t1,5\t\r\n2\trow2\t3\t\r\n3\trow3\t4,5\t\r\n");

  grid->SetOptions(grid->Options() + TQELDBGridOptions{dgMultiSelect});
  table->First();
  table->Next();
  grid->Bookmarks()->SetCurrentRowSelected(true);
  grid->CopyToClipboard(true, false, '.', true);
  EXPECT_EQ(Copied(), "2\trow2\t3\t\r\n");
}

// Twelve digits get a no-break space after them; eleven digits, or twelve characters with a letter
// among them, are copied as they are.
TEST_F(DBGridClipTest, LongDigitStringsStayText) {
  Make(3);
  const char* names[] = {"123456789012", "12345678901", "12345678901a"};
  table->First();
  for (const char* name : names) {
    table->Edit();
    table->FieldByName("NAME")->SetAsString(name);
    table->Post();
    table->Next();
  }
  grid->CopyToClipboard(true, false, '.', false);
  EXPECT_EQ(Copied(),
            "1\t123456789012\xA0\t1.5\t\r\n2\t12345678901\t3\t\r\n3\t12345678901a\t4.5\t\r\n");
}

// Values go in from the current vector on: "first" lands in NAME, "1 234.5" in SUMMA as 1234.5,
// and "dropped" has no column left. The title line adds no record, so 2 + 3 gives 5.
TEST_F(DBGridClipTest, PastedLinesBecomeRecordsAfterTheTitleLine) {
  Make(2);
  grid->SetDataVector(1);
  // The title line without its last tab, a short line, an overlong line and
  // a number with blanks.
  Clipboard()->SetAsText("ID\tNAME\tSUMMA\r\nfirst\t1 234.5\r\nsecond\r\nthird\t7\tdropped\r\n");
  grid->PasteFromClipboard({});
  EXPECT_EQ(table->RecordCount(), 5);
  EXPECT_TRUE(table->Locate("NAME", Variant("first"), {}));
  EXPECT_DOUBLE_EQ(table->FieldByName("SUMMA")->AsFloat(), 1234.5);
  EXPECT_TRUE(table->Locate("NAME", Variant("second"), {}));
  EXPECT_TRUE(table->FieldByName("SUMMA")->IsNull() || table->FieldByName("SUMMA")->AsFloat() == 0);
  EXPECT_TRUE(table->Locate("NAME", Variant("third"), {}));
  EXPECT_FALSE(table->ControlsDisabled());
}

// Text without a line break appends no record, unlike the lines above.
TEST_F(DBGridClipTest, OneLineOnlyOpensTheEditor) {
  Make(2);
  grid->SetFocus();
  grid->SetDataVector(1);
  Clipboard()->SetAsText("single");
  grid->PasteFromClipboard({});
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_TRUE(grid->EditorMode());
}

TEST_F(DBGridClipTest, FillWritesTheColumnToTheEndAndReturns) {
  Make(4);
  grid->SetDataVector(1);
  table->First();
  table->Next();
  Clipboard()->SetAsText("same");
  // With Alt and Ctrl the paste overwrites from the current record down: records 2 to 4 change,
  // record 1 above them keeps "row1".
  grid->PasteFromClipboard({ssAlt, ssCtrl});
  table->First();
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "row1");
  for (int i = 0; i < 3; ++i) {
    table->Next();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "same");
  }
  EXPECT_FALSE(table->ControlsDisabled());

  grid->Column(1)->SetReadOnly(true);
  Clipboard()->SetAsText("other");
  table->First();
  grid->PasteFromClipboard({ssAlt, ssCtrl});
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "row1");
}

// The first line is posted, the second throws, and the third is not reached: 1 + 1 records.
TEST_F(DBGridClipTest, AFailedPostStopsThePasteAndKeepsWhatWasPosted) {
  Make(1);
  grid->SetDataVector(2);  // SUMMA
  Clipboard()->SetAsText("2\r\nnot a number\r\n3\r\n");
  EXPECT_ANY_THROW(grid->PasteFromClipboard({}));
  // The failed line may leave its record in editing; cancelling it leaves just the posted records
  // to count.
  if (table->State() != dsBrowse) table->Cancel();
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_FALSE(table->ControlsDisabled());
}

}  // namespace qel
