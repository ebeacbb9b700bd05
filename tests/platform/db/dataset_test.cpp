// The data set beyond what the library comparison covers: bad input leaves
// the record as it was, controls disabled twice need two enables, calculated
// and lookup fields follow every record, filters of the local language,
// bookmarks, counts of filtered sets and the window a grid paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbtest.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"

namespace qel {
namespace {

using dbtest::Ids;
using dbtest::MakeFilledTable;
using dbtest::MakeTable;

// The handler order shows in the result. A database error, or a class derived from it, comes back
// as its bare text, while other library exceptions get their class name in front, so a test also
// sees when the kind of error differs. An action that ends normally gives "no error".
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.Message();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

// ---- Bad input ----------------------------------------------------------------------

TEST(DataSetBadInput, RaisesTheLibrarysTextsAndKeepsTheRecord) {
  auto t = MakeFilledTable(3);
  t->FieldByName("PRICE")->SetReadOnly(true);
  // Starts a fourth row whose required ID is still null. The failing calls down to the successful
  // Post all work on this one pending record.
  t->Append();
  t->FieldByName("NAME")->SetAsString("kept");

  // The refused Post neither drops the insert nor clears what was typed, so the user could fill in
  // ID and post again.
  EXPECT_EQ(MessageOf([&] { t->Post(); }), "Table : Field ID is required, but not supplied.");
  EXPECT_EQ(t->State(), dsInsert);
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "kept");

  EXPECT_EQ(MessageOf([&] { t->FieldByName("PRICE")->SetAsFloat(1); }),
            "Field PRICE cannot be modified, it is read-only.");
  EXPECT_EQ(MessageOf([&] { t->FieldByName("ID")->SetAsString("12x"); }),
            "Field \"ID\" error: \"12x\" is not a valid integer");
  // Does not fit 32 bits: the upper bound is 2147483647. The text prints the value and both bounds
  // as floating-point numbers with two decimals.
  EXPECT_EQ(MessageOf([&] { t->FieldByName("ID")->SetAsLargeInt(5000000000); }),
            "Field \"ID\" error: 5000000000.00 is not between -2147483648.00 and 2147483647.00.");
  EXPECT_EQ(MessageOf([&] { t->FieldByName("NOPE"); }), "Table : Field not found : \"NOPE\"");
  // The date text fails in conversion, not in the field, so the class name shows up in front of
  // the message.
  EXPECT_EQ(MessageOf([&] { t->FieldByName("DAY")->SetAsString("32.13.2020"); }),
            "EConvertError: \"32.13.2020\" is not a valid date format");
  // Neither the unreadable text nor the number out of range left anything behind in ID.
  EXPECT_TRUE(t->FieldByName("ID")->IsNull());
  EXPECT_EQ(t->State(), dsInsert);

  t->FieldByName("ID")->SetAsInteger(4);
  t->Post();
  EXPECT_EQ(Ids(*t), (std::vector<int>{1, 2, 3, 4}));

  // Post ended the insert, so the set is browsing again and a plain write is refused until Edit or
  // Append.
  EXPECT_EQ(MessageOf([&] { t->FieldByName("NAME")->SetAsString("x"); }),
            "Table : Operation not allowed, dataset \"Table\" is not in an edit or insert state.");
  t->Close();
  EXPECT_EQ(MessageOf([&] { t->First(); }), "Operation cannot be performed on an inactive dataset");
}

TEST(DataSetBadInput, AValidationErrorLeavesTheOldValue) {
  auto t = MakeFilledTable(2);
  TField* name = t->FieldByName("NAME");
  struct Guard : TObject {
    // The handler already reads the new text through the field: writing "" makes AsString empty
    // here, although the old value returns once the exception has passed.
    void Validate(TField* field) {
      if (field->AsString().empty()) throw EDatabaseError("Name wanted");
    }
  } guard;
  name->OnValidate = EventOf<&Guard::Validate>(&guard);
  t->Edit();
  EXPECT_EQ(MessageOf([&] { name->SetAsString(""); }), "Name wanted");
  EXPECT_EQ(name->AsString(), "Row1");
  // The set is still in edit state after the refused value, so a second try needs no new Edit.
  name->SetAsString("Renamed");
  t->Post();
  EXPECT_EQ(name->AsString(), "Renamed");
}

// ---- Controls -----------------------------------------------------------------------

TEST(DataSetControls, DisabledTwiceNeedsTwoEnables) {
  auto t = MakeFilledTable(5);
  TDataSource source(nullptr);
  source.SetDataSet(t.get());
  dbtest::TLogLink link;
  link.SetDataSource(&source);
  // Drops whatever attaching the link logged, so that the comparison below sees the moves alone.
  link.log.clear();

  t->DisableControls();
  t->DisableControls();
  t->Next();
  // Takes the count from two to one. Controls stay disabled, so the next move is silent as well.
  t->EnableControls();
  EXPECT_TRUE(t->ControlsDisabled());
  t->Next();
  EXPECT_TRUE(link.log.empty());
  t->EnableControls();
  EXPECT_FALSE(t->ControlsDisabled());
  // The two held-back moves, from row 1 to row 3, arrive as a single "changed" and not as two
  // scroll messages.
  EXPECT_EQ(link.log, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 3);
  t->EnableControls();  // one too many does nothing
  EXPECT_FALSE(t->ControlsDisabled());
}

// ---- Calculated and lookup fields ---------------------------------------------------------

struct CalcFixture : TObject {
  int calls = 0;
  void Calculate(TDataSet* dataSet) {
    ++calls;
    // TOTAL may be written here because the set is calculating. The same write on a browsing set
    // raises an error, as the test below checks. A PRICE of 1.5 gives 3.0.
    dataSet->FieldByName("TOTAL")->SetAsFloat(dataSet->FieldByName("PRICE")->AsFloat() * 2);
  }
};

TEST(DataSetCalcFields, FilledOnEveryRecordChange) {
  // The list the lookup field reads. It is declared ahead of the table, so it is destroyed after
  // it and the lookup never points at a dead set.
  auto kinds = std::make_unique<TMemDataSet>(nullptr);
  kinds->FieldDefs()->Add("KIND", ftInteger);
  kinds->FieldDefs()->Add("TITLE", ftString, 20);
  kinds->CreateDataSet();
  kinds->AppendRecord({Variant(1), Variant("Odd")});
  kinds->AppendRecord({Variant(2), Variant("Even")});

  auto t = MakeTable();
  // Fields made by hand replace the default ones, so each wanted column needs its own. ID, NAME
  // and PRICE get theirs here; DAY keeps a definition but no field.
  for (TFieldDef* def : {t->FieldDefs()->Items(0), t->FieldDefs()->Items(1), t->FieldDefs()->Items(2)})
    def->CreateField(t.get());
  auto* kind = Create<TIntegerField>(t.get());
  kind->SetFieldName("KIND");
  kind->SetFieldKind(fkData);
  kind->SetDataSet(t.get());
  // The definition that goes with the KIND field made by hand above.
  t->FieldDefs()->Add("KIND", ftInteger);
  auto* total = Create<TFloatField>(t.get());
  total->SetFieldName("TOTAL");
  total->SetFieldKind(fkCalculated);
  total->SetDataSet(t.get());
  auto* title = Create<TStringField>(t.get());
  title->SetFieldName("TITLE");
  title->SetFieldKind(fkLookup);
  // KIND of the current row is searched in the KIND column of the list, and TITLE of the row found
  // there becomes the value.
  title->SetKeyFields("KIND");
  title->SetLookupDataSet(kinds.get());
  title->SetLookupKeyFields("KIND");
  title->SetLookupResultField("TITLE");
  title->SetDataSet(t.get());
  CalcFixture calc;
  t->OnCalcFields = EventOf<&CalcFixture::Calculate>(&calc);
  t->CreateDataSet();
  // The four values fill ID, NAME, PRICE and KIND, the first four fields; TOTAL and TITLE come
  // after them and are worked out. Prices run 1.5, 3, 4.5, 6 and kinds 1, 2, 1, 2.
  for (int id = 1; id <= 4; ++id)
    t->AppendRecord({Variant(id), Variant("R"), Variant(id * 1.5), Variant(id % 2 ? 1 : 2)});

  t->First();
  EXPECT_EQ(total->AsFloat(), 3.0);
  EXPECT_EQ(title->AsString(), "Odd");
  t->Next();
  EXPECT_EQ(total->AsFloat(), 6.0);
  EXPECT_EQ(title->AsString(), "Even");
  t->Edit();
  t->FieldByName("PRICE")->SetAsFloat(10);
  EXPECT_EQ(total->AsFloat(), 20.0);  // recalculated as the field changes
  // Changing the key field alone moves the lookup from "Even" to "Odd", before any Post. Row 2
  // keeps this kind for the rest of the test.
  t->FieldByName("KIND")->SetAsInteger(1);
  EXPECT_EQ(title->AsString(), "Odd");
  t->Post();
  // Row 4 has price 6 and kind 2, hence a total of 12 and "Even".
  t->Last();
  EXPECT_EQ(title->AsString(), "Even");
  EXPECT_EQ(total->AsFloat(), 12.0);
  // Switched off, writing a field leaves the calculated ones alone until the
  // record is read again.
  t->SetAutoCalcFields(false);
  t->Edit();
  t->FieldByName("PRICE")->SetAsFloat(20);
  EXPECT_EQ(total->AsFloat(), 12.0);
  t->Post();
  // Leaving the row and coming back reads it again, which brings the total up to date: 20 * 2 =
  // 40.
  t->First();
  t->Last();
  EXPECT_EQ(total->AsFloat(), 40.0);
  t->SetAutoCalcFields(true);
  EXPECT_EQ(MessageOf([&] { total->SetAsFloat(1); }),
            "Table : Operation not allowed, dataset \"Table\" is not in an edit or insert state.");
  // A cached lookup reads the list once.
  title->SetLookupCache(true);
  t->First();
  EXPECT_EQ(title->AsString(), "Odd");
  // Row 2 was given kind 1 above, so its title is now "Odd". That leaves row 4 as the only "Even"
  // one, which is why the Locate below ends on ID 4 and not on 2.
  EXPECT_EQ(t->Lookup("ID", Variant(2), "TITLE").AsString(), "Odd");
  EXPECT_TRUE(t->Locate("TITLE", Variant("Even"), {}));
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 4);
}

// ---- Locate -----------------------------------------------------------------------------

TEST(DataSetLocate, OptionTable) {
  auto t = MakeFilledTable(12);
  // A thirteenth row with a Cyrillic name, for comparing without case beyond ASCII, and with PRICE
  // left null, for the search by null.
  t->Append();
  t->FieldByName("ID")->SetAsInteger(13);
  t->FieldByName("NAME")->SetAsString("Строка");
  t->Post();
  struct Case {
    const char* keys;
    Variant values;
    TLocateOptions options;
    int id;  // 0: not found
  };
  // Where several rows fit, the first wins: the partial key "Row1" fits rows 1, 10, 11 and 12 and
  // gives 1. PRICE 4.5 is 3 * 1.5, and day 45005 is row 5. With several key fields all parts must
  // match, so 2 with "Row3" finds nothing.
  const Case cases[] = {
      {"NAME", Variant("Row3"), {}, 3},
      {"NAME", Variant("row3"), {}, 0},
      {"NAME", Variant("row3"), {loCaseInsensitive}, 3},
      {"NAME", Variant("Row1"), {loPartialKey}, 1},
      {"NAME", Variant("row12"), {loPartialKey, loCaseInsensitive}, 12},
      {"NAME", Variant("строка"), {loCaseInsensitive}, 13},
      {"NAME", Variant("СТР"), {loCaseInsensitive, loPartialKey}, 13},
      {"ID", Variant(7), {}, 7},
      {"ID", Variant("7"), {}, 7},          // a text key on a number compares as text
      {"ID", Variant("1"), {loPartialKey}, 1},
      {"ID", Variant(7.0), {}, 7},
      {"PRICE", Variant(4.5), {}, 3},
      {"PRICE", Variant("4.5"), {}, 3},
      {"DAY", Variant::FromDate(45005), {}, 5},
      {"ID;NAME", VarArrayOf({Variant(2), Variant("Row2")}), {}, 2},
      {"ID;NAME", VarArrayOf({Variant(2), Variant("Row3")}), {}, 0},
      {"id;name", VarArrayOf({Variant(5), Variant("ROW5")}), {loCaseInsensitive}, 5},
      {"PRICE", Variant::Null(), {}, 13},  // null matches null
  };
  for (const Case& c : cases) {
    // Gives every case the same start, so a failed search can be told by the cursor still being on
    // ID 1.
    t->First();
    const bool found = t->Locate(c.keys, c.values, c.options);
    EXPECT_EQ(found, c.id != 0) << c.keys << " " << VarToStr(c.values.IsArray() ? Variant() : c.values);
    const int expected = found ? c.id : 1;  // a failed locate stays where it was
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), expected) << c.keys;
  }
  // An unknown key field is an error, not a search that finds nothing.
  EXPECT_EQ(MessageOf([&] { t->Locate("NOPE", Variant(1), {}); }),
            "Table : Field not found : \"NOPE\"");
}

// ---- Filters ----------------------------------------------------------------------------

TEST(DataSetFilter, ExpressionTable) {
  // The date in one of the filters is read by the default format settings, so its pattern and
  // separator are fixed here. 24.03.2023 is day 45009, the DAY of row 9, which leaves rows 10 to
  // 12 above it.
  FormatSettingsScope scope(LibraryFormatSettings());
  DefaultFormatSettings().ShortDateFormat = "dd.mm.yyyy";
  DefaultFormatSettings().DateSeparator = '.';
  auto t = MakeFilledTable(12);
  // The cursor stands on row 1, which loses its price and its "Row1" name. This is why the
  // patterns for "Row1" below never list row 1.
  t->Edit();
  t->FieldByName("PRICE")->Clear();
  t->FieldByName("NAME")->SetAsString("Первая");
  t->Post();
  struct Case {
    const char* filter;
    std::vector<int> ids;
    TFilterOptions options = {};
  };
  // In patterns * and % stand for any run of characters, _ and ? for exactly one. A plain = with a
  // trailing star compares the beginning, unless foNoPartialCompare makes the star an ordinary
  // character. Unlike in SQL, "= null" finds null rows. The bounds are strict: row 11 costs
  // exactly 16.5 and is left out by "> 16.5".
  const std::vector<Case> cases = {
      {"ID > 9", {10, 11, 12}},
      {"ID >= 3 and ID <= 4", {3, 4}},
      {"(ID < 3) or (ID > 11)", {1, 2, 12}},
      {"not (ID > 2)", {1, 2}},
      {"NAME like 'Row1*'", {10, 11, 12}},
      {"( NAME  like 'row1%')", {10, 11, 12}, {foCaseInsensitive}},
      {"NAME like 'Row_'", {2, 3, 4, 5, 6, 7, 8, 9}},
      {"NAME not like '*w1?'", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"NAME = 'Row1*'", {10, 11, 12}},
      {"NAME = 'Row1*'", {}, {foNoPartialCompare}},
      {"NAME = 'первая'", {}},
      {"NAME = 'первая'", {1}, {foCaseInsensitive}},
      {"PRICE is null", {1}},
      {"PRICE is not null and PRICE < 4", {2}},
      {"PRICE = null", {1}},
      {"[PRICE] > 16.5", {12}},
      {"ID = '5'", {5}},
      {"DAY > '24.03.2023'", {10, 11, 12}},
      {"ID <> 2 and ID < 4", {1, 3}},
      {"NAME = \"Row3\"", {3}},
  };
  for (const Case& c : cases) {
    // Filtering is off while options and text change, so the new options are not applied together
    // with the previous case's text.
    t->SetFiltered(false);
    t->SetFilterOptions(c.options);
    t->SetFilter(c.filter);
    t->SetFiltered(true);
    EXPECT_EQ(Ids(*t), c.ids) << c.filter;
    EXPECT_EQ(t->RecordCount(), static_cast<int>(c.ids.size())) << c.filter;
  }
  // SetFilter reads the expression at once, so an operand left out, an unknown field, an open
  // bracket or an open quote raises here and not at the first row tested.
  for (const char* bad : {"ID >", "NOPE = 1", "(ID = 1", "NAME = 'open"})
    EXPECT_THROW(t->SetFilter(bad), EDatabaseError) << bad;
}

// Deep nesting is refused as a filter error naming where it went too deep;
// a long chain of ANDs and ORs adds no depth and is read.
TEST(DataSetFilter, NestingIsLimitedAndChainsAreNot) {
  auto t = MakeFilledTable(3);
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  struct Bad {
    std::string filter;
    const char* message;
  };
  // 256 levels are allowed, and the position is where level 257 begins, counted from 1. Each
  // bracket is one character, giving 257; each "not " is four, giving 256 * 4 + 1 = 1025. A "not
  // (" uses two levels in five characters, so 128 of them fill the limit and the next starts at
  // 128 * 5 + 1 = 641.
  const Bad bad[] = {
      {repeat("(", 20000) + "ID = 1" + repeat(")", 20000),
       "Filter expression error at position 257: expression nested too deeply"},
      {repeat("not ", 200000) + "ID = 1",
       "Filter expression error at position 1025: expression nested too deeply"},
      {repeat("not (", 200) + "ID = 1" + repeat(")", 200),
       "Filter expression error at position 641: expression nested too deeply"},
  };
  for (const Bad& b : bad) EXPECT_EQ(MessageOf([&] { t->SetFilter(b.filter); }), b.message);

  // Exactly 256 levels still pass, and an even number of nots cancels out, leaving ID = 2. The
  // chains have 100001 terms each at the same level.
  const std::vector<std::pair<std::string, std::vector<int>>> good = {
      {repeat("(", 256) + "ID = 2" + repeat(")", 256), {2}},
      {repeat("not ", 256) + "ID = 2", {2}},
      {"ID = 3" + repeat(" or ID = 3", 100000), {3}},
      {"ID > 1" + repeat(" and ID > 1", 100000), {2, 3}},
  };
  for (const auto& [filter, ids] : good) {
    t->SetFiltered(false);
    t->SetFilter(filter);
    t->SetFiltered(true);
    // Prints just the start of the filter, since a chain is about a million characters long.
    EXPECT_EQ(Ids(*t), ids) << filter.substr(0, 40);
  }
}

TEST(DataSetFilter, CountsNumbersAndFindOnTheShownRows) {
  auto t = MakeFilledTable(10);
  t->SetFilter("ID > 4");
  t->SetFiltered(true);
  EXPECT_EQ(t->RecordCount(), 6);
  t->Last();
  // Record numbers count the shown rows only. With IDs 5 to 10 showing, the last is number 6, and
  // number 2 is ID 6.
  EXPECT_EQ(t->RecNo(), 6);
  t->SetRecNo(2);
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 6);
  struct Even : TObject {
    void Filter(TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() % 2 == 0; }
  } even;
  // The handler joins the filter text instead of replacing it: a row must have an ID above 4 and
  // an even one, which leaves 6, 8 and 10.
  t->OnFilterRecord = EventOf<&Even::Filter>(&even);
  t->SetFiltered(false);
  // Switching off and on again selects the rows anew, now with the handler in place.
  t->SetFiltered(true);
  EXPECT_EQ(Ids(*t), (std::vector<int>{6, 8, 10}));
  // Find* use the filter on an unfiltered set.
  t->SetFiltered(false);
  t->First();
  EXPECT_TRUE(t->FindFirst());
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 6);
  EXPECT_TRUE(t->FindNext());
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 8);
  EXPECT_TRUE(t->FindLast());
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 10);
  // No matching row follows ID 10, so the search fails, Found reports it and the cursor does not
  // move.
  EXPECT_FALSE(t->FindNext());
  EXPECT_FALSE(t->Found());
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 10);
  // Goes back from 10 to 8, passing over 9, which the handler rejects.
  EXPECT_TRUE(t->FindPrior());
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 8);
  t->Next();
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 9);  // unfiltered again
}

// ---- Bookmarks ---------------------------------------------------------------------------

TEST(DataSetBookmarks, SurviveInsertsAndDeletesElsewhere) {
  auto t = MakeFilledTable(50);
  // IDs equal record numbers in a fresh table, so the marks stand on ID 30 and ID 10.
  t->SetRecNo(30);
  const TBookmark mark = t->Bookmark();
  t->SetRecNo(10);
  const TBookmark earlier = t->Bookmark();
  EXPECT_LT(t->CompareBookmarks(earlier, mark), 0);
  // Each new row goes in front of the first, so the set then begins 104, 103, 102, 101, 100, 1.
  for (int i = 0; i < 5; ++i) {
    t->First();
    t->Insert();
    t->FieldByName("ID")->SetAsInteger(100 + i);
    t->Post();
  }
  // Removes ID 102, one of the new rows, which shifts the marked rows back by one.
  t->SetRecNo(3);
  t->Delete();
  t->GotoBookmark(mark);
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 30);
  // The mark follows its row and not its position: 30 + 5 inserted - 1 deleted = 34.
  EXPECT_EQ(t->RecNo(), 34);
  EXPECT_LT(t->CompareBookmarks(earlier, mark), 0);
  EXPECT_TRUE(t->BookmarkValid(mark));
  // Deletes the marked row itself. The cursor passes to the next one, ID 31, and the failed jump
  // to the dead mark leaves it there.
  t->Delete();
  EXPECT_FALSE(t->BookmarkValid(mark));
  EXPECT_THROW(t->GotoBookmark(mark), EDatabaseError);
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 31);
  t->Close();
  t->Open();
  EXPECT_TRUE(t->BookmarkValid(earlier));  // rows outlive a close
  // Emptying the set removes the rows, and the marks on them lose their meaning.
  t->EmptyDataSet();
  EXPECT_FALSE(t->BookmarkValid(earlier));
}

// ---- The window of a data link ---------------------------------------------------------

TEST(DataSetWindow, TenBuffersOverAHundredRowsWhileScrolling) {
  auto t = MakeFilledTable(100);
  TDataSource source(nullptr);
  source.SetDataSet(t.get());
  dbtest::TLogLink link;
  link.SetBufferCount(10);
  link.SetDataSource(&source);
  // What a grid paints: every row of the window in turn, then back.
  const auto window = [&] {
    std::vector<int> ids;
    // Selecting a row of the window changes which record the fields read, without moving the
    // cursor. The old row has to be put back, or the reads after the call would come from the last
    // row painted.
    const int saved = link.ActiveRecord();
    for (int row = 0; row < link.RecordCount(); ++row) {
      link.SetActiveRecord(row);
      ids.push_back(t->FieldByName("ID")->AsInteger());
    }
    link.SetActiveRecord(saved);
    return ids;
  };
  // A small model of the window: the ID in its top row and the current ID, which equal row numbers
  // here.
  int first = 1, current = 1;
  // The steps cover moves inside the window, jumps past either edge and moves cut off at the ends.
  // From 1, a move of 3 leaves the window at 1..10; the 9 after it reaches 13 and shifts it to
  // 4..13.
  for (int distance : {3, 9, 1, 25, -4, -30, 50, -99, 99, 7, -1}) {
    const int moved = t->MoveBy(distance);
    // MoveBy returns the distance really covered. From 55 a move of -99 stops at 1 and gives -54;
    // a move of 7 on row 100 gives 0.
    EXPECT_EQ(moved, std::clamp(current + distance, 1, 100) - current);
    current += moved;
    // The window follows only as far as it must to keep the current row.
    if (current < first) first = current;
    if (current > first + 9) first = current - 9;
    std::vector<int> expected;
    for (int id = first; id < first + 10; ++id) expected.push_back(id);
    EXPECT_EQ(window(), expected) << "after MoveBy " << distance;
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), current);
    // The active record is the row inside the window, counted from 0.
    EXPECT_EQ(link.ActiveRecord(), current - first);
  }
}

TEST(DataSetWindow, ManyRowsCostTheSamePerPage) {
  auto t = MakeFilledTable(20000);
  TDataSource source(nullptr);
  source.SetDataSet(t.get());
  dbtest::TLogLink link;
  link.SetBufferCount(30);
  link.SetDataSource(&source);
  t->SetRecNo(15000);
  EXPECT_EQ(link.RecordCount(), 30);
  // 100 pages of 30 rows go from 15000 to 18000. Moving down leaves the current row at the bottom
  // of the window, index 29.
  for (int page = 0; page < 100; ++page) t->MoveBy(30);
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 18000);
  EXPECT_EQ(link.ActiveRecord(), 29);
  // The smaller window must still hold the current row, which becomes the last of the five, index
  // 4.
  link.SetBufferCount(5);
  EXPECT_EQ(link.RecordCount(), 5);
  EXPECT_EQ(link.ActiveRecord(), 4);
}

// ---- Fields and values ------------------------------------------------------------------

TEST(DataSetFields, NamesValuesAndDefaults) {
  auto t = MakeFilledTable(3);
  // Names are found without regard to case. FindField answers an unknown name with null, where
  // FieldByName raises.
  EXPECT_EQ(t->FindField("name"), t->FieldByName("NAME"));
  EXPECT_EQ(t->FindField("missing"), nullptr);
  // Several names separated by semicolons give an array of values in the order of the names.
  const Variant values = t->FieldValues("ID;NAME");
  EXPECT_EQ(VarArrayGet(values, {0}).AsInteger(), 1);
  EXPECT_EQ(VarArrayGet(values, {1}).AsString(), "Row1");
  t->Edit();
  t->SetFieldValues("NAME;PRICE", VarArrayOf({Variant("New"), Variant(9.5)}));
  // Until Post the field still offers the value from before the edit.
  EXPECT_EQ(t->FieldByName("NAME")->OldValue().AsString(), "Row1");
  EXPECT_TRUE(t->Modified());
  t->Post();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "New");
  EXPECT_EQ(t->FieldByName("PRICE")->AsFloat(), 9.5);

  TStringList names;
  t->GetFieldNames(&names);
  EXPECT_EQ(names.Text(), "ID\nNAME\nPRICE\nDAY\n");
  TField* price = t->FieldByName("PRICE");
  // Moves PRICE to the front of the field order, ahead of ID.
  price->SetIndex(0);
  EXPECT_EQ(t->Fields()->Fields(0), price);
  EXPECT_EQ(price->Alignment(), taRightJustify);
  EXPECT_EQ(t->FieldByName("NAME")->DisplayWidth(), 20);
  // One more than the size of 20, for the terminating zero.
  EXPECT_EQ(t->FieldByName("NAME")->DataSize(), 21);
  EXPECT_EQ(t->FieldByName("ID")->DisplayName(), "ID");
  // Without a label of its own a field is displayed under its field name.
  t->FieldByName("ID")->SetDisplayLabel("Номер");
  EXPECT_EQ(t->FieldByName("ID")->DisplayName(), "Номер");
}

TEST(DataSetFields, BlobsGoThroughStreams) {
  TMemDataSet t(nullptr);
  t.FieldDefs()->Add("DOC", ftBlob);
  t.FieldDefs()->Add("MEMO", ftMemo);
  t.CreateDataSet();
  t.Append();
  auto* doc = static_cast<TBlobField*>(t.FieldByName("DOC"));
  // The length is given because the data begins with a zero byte; built from the bare literal the
  // string would be empty.
  std::string bytes("\x00\x01\xFFzip", 6);
  TStringStream in(bytes);
  doc->LoadFromStream(in);
  t.FieldByName("MEMO")->SetAsString("line 1\nline 2");
  t.Post();
  EXPECT_EQ(doc->BlobSize(), 6);
  TStringStream out;
  doc->SaveToStream(out);
  EXPECT_EQ(out.DataString(), bytes);
  // A memo is displayed as a placeholder in brackets, while AsString returns its text.
  EXPECT_EQ(t.FieldByName("MEMO")->DisplayText(), "(MEMO)");
  EXPECT_EQ(t.FieldByName("MEMO")->AsString(), "line 1\nline 2");
}

TEST(DataSetFields, BytesAreViewedAsTheyStandOrNotAtAll) {
  TMemDataSet t(nullptr);
  t.FieldDefs()->Add("NAME", ftString, 20);
  t.FieldDefs()->Add("MEMO", ftMemo);
  t.FieldDefs()->Add("DOC", ftBlob);
  t.FieldDefs()->Add("ID", ftInteger);
  t.CreateDataSet();
  std::string_view view;
  EXPECT_FALSE(t.FieldByName("NAME")->ViewBytes(view));  // no record
  t.Append();
  t.FieldByName("NAME")->SetAsString("Ёж");
  t.FieldByName("MEMO")->SetAsString("");
  // Three bytes: a zero, the letter z and the literal's own terminator. The view must carry the
  // zeros along and not stop at them.
  t.FieldByName("DOC")->SetAsString(std::string("\x00z", 3));
  t.FieldByName("ID")->SetAsInteger(5);
  t.Post();
  struct Case {
    const char* field;
    bool present;
    std::string bytes;
  };
  const Case cases[] = {
      {"NAME", true, "Ёж"},
      {"MEMO", false, ""},  // an empty memo is null, as the library keeps it
      {"DOC", true, std::string("\x00z", 3)},
      {"ID", false, ""},  // not a field of bytes
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.field);
    TField* field = t.FieldByName(test.field);
    view = std::string_view("untouched");
    EXPECT_EQ(field->ViewBytes(view), test.present);
    if (test.present) {
      EXPECT_EQ(view, test.bytes);
    }
    // States the rule behind the table: a view needs a value that is not null and a slot that
    // holds bytes. The memo fails the first condition and ID the second.
    EXPECT_EQ(field->ViewBytes(view), !field->IsNull() && field->SlotKind() == TSlotKind::Bytes);
  }
}

TEST(DataSetFields, ClassesByNameWithPublishedProperties) {
  TMemDataSet t(nullptr);
  TClass cls = FindClass("TStringField");
  auto* field = static_cast<TField*>(CreateComponent(cls, &t));
  SetPropValue(field, "FieldName", Variant("CODE"));
  SetPropValue(field, "Size", Variant(5));
  SetPropValue(field, "Required", Variant(true));
  field->SetDataSet(&t);
  // The class is found under this name but reports itself as TIntegerField, as checked below.
  auto* amount = static_cast<TField*>(CreateComponent(FindClass("TLongintField"), &t));
  amount->SetFieldName("AMOUNT");
  SetPropValue(amount, "DisplayFormat", Variant("#,##0"));
  amount->SetDataSet(&t);
  // No field definitions were added, so the set is created from the two fields alone.
  t.CreateDataSet();
  t.AppendRecord({Variant("ABCDEFG"), Variant(1234)});
  // The text was cut to the Size of 5 set through the property.
  EXPECT_EQ(t.FieldByName("CODE")->AsString(), "ABCDE");
  EXPECT_EQ(amount->ClassName(), "TIntegerField");
  EXPECT_EQ(amount->DisplayText(), "1,234");
  // An enumerated property reads as the name of its value, and a Boolean one through GetOrdProp as
  // 1.
  EXPECT_EQ(GetPropValue(field, "FieldKind"), Variant("fkData"));
  EXPECT_EQ(GetOrdProp(&t, "Active"), 1);
}

TEST(DataSetFields, RowsOutliveACloseAndAppendRecordFillsInOrder) {
  auto t = MakeFilledTable(3);
  t->Close();
  t->Open();
  EXPECT_EQ(Ids(*t), (std::vector<int>{1, 2, 3}));
  t->First();
  // Goes in before the current row. The empty variant leaves NAME null, and DAY, for which no
  // value is given, is simply not filled.
  t->InsertRecord({Variant(0), Variant(), Variant(2.5)});
  EXPECT_EQ(Ids(*t), (std::vector<int>{0, 1, 2, 3}));
  t->First();
  EXPECT_TRUE(t->FieldByName("NAME")->IsNull());
  EXPECT_EQ(t->FieldByName("PRICE")->AsFloat(), 2.5);
}

// ---- Lifetimes ---------------------------------------------------------------------------

TEST(DataSetLifetimes, SourcesAndLinksLetGoOfWhatIsFreed) {
  // Released from its smart pointer because Free destroys it below; two owners would delete it
  // twice.
  auto* table = dbtest::MakeFilledTable(3).release();
  auto* source = Create<TDataSource>(nullptr);
  source->SetDataSet(table);
  dbtest::TLogLink link;
  link.SetDataSource(source);
  EXPECT_TRUE(link.Active());
  // The set goes first while the source and the link still refer to it. Both must drop it, and the
  // same is then asked of the link when the source goes.
  table->Free();
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(source->State(), dsInactive);
  source->Free();
  EXPECT_EQ(link.DataSource(), nullptr);
  {
    TMemDataSet local(nullptr);  // not freed through Free: no BeforeDestruction
    local.FieldDefs()->Add("ID", ftInteger);
    local.CreateDataSet();
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(&local);
    link.SetDataSource(source);
  }
  // The destructor at the end of the block has to detach the source by itself, or this would be a
  // dangling pointer.
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  source->Free();
}

TEST(DataSetFields, AutoIncrementsNumberNewRows) {
  TMemDataSet t(nullptr);
  t.FieldDefs()->Add("ID", ftAutoInc);
  t.FieldDefs()->Add("NAME", ftString, 10);
  t.CreateDataSet();
  t.AppendRecord({Variant(), Variant("a")});
  // A given number moves the counter on, so the next row without one gets 11 and not 2.
  t.AppendRecord({Variant(10), Variant("b")});
  t.AppendRecord({Variant(), Variant("c")});
  EXPECT_EQ(Ids(t), (std::vector<int>{1, 10, 11}));
  EXPECT_EQ(t.FieldByName("ID")->ClassName(), "TAutoIncField");
}

// ---- Master and detail ---------------------------------------------------------------

TEST(DataSetMasterDetail, DetailFollowsTheMaster) {
  auto orders = MakeFilledTable(3, "Orders");
  TDataSource masterSource(nullptr);
  masterSource.SetDataSet(orders.get());

  TMemDataSet lines(nullptr);
  lines.SetName("Lines");
  lines.FieldDefs()->Add("ID", ftInteger);
  lines.FieldDefs()->Add("LINE", ftInteger);
  lines.CreateDataSet();
  // Order n gets n lines, six in all, so the number of rows shown tells which order is selected.
  for (int order = 1; order <= 3; ++order)
    for (int line = 1; line <= order; ++line) lines.AppendRecord({Variant(order), Variant(line)});
  // The parameter's name ties the sets together: it takes the master's ID, and the detail shows
  // the rows whose own ID equals it.
  lines.Params()->CreateParam(ftInteger, "ID", ptInput);
  lines.SetMasterSource(&masterSource);
  EXPECT_EQ(lines.DataSource(), &masterSource);

  const auto shown = [&] {
    std::vector<int> result;
    lines.First();
    while (!lines.Eof()) {
      result.push_back(lines.FieldByName("LINE")->AsInteger());
      lines.Next();
    }
    return result;
  };
  orders->First();
  EXPECT_EQ(shown(), (std::vector<int>{1}));
  orders->Next();
  EXPECT_EQ(shown(), (std::vector<int>{1, 2}));
  EXPECT_EQ(lines.RecordCount(), 2);
  orders->Last();
  EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(lines.Params()->ParamByName("ID")->AsInteger(), 3);
  // Editing the master's key moves the detail.
  orders->Edit();
  // The detail follows the value being edited, before any Post; Cancel brings the old key back and
  // the three lines with it.
  orders->FieldByName("ID")->SetAsInteger(1);
  EXPECT_EQ(shown(), (std::vector<int>{1}));
  orders->Cancel();
  EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3}));
  // A detail cannot be its own master.
  TDataSource own(nullptr);
  own.SetDataSet(&lines);
  EXPECT_THROW(lines.SetMasterSource(&own), EDatabaseError);
  // With no master the restriction falls away and all 1 + 2 + 3 = 6 rows show again.
  lines.SetMasterSource(nullptr);
  EXPECT_EQ(lines.RecordCount(), 6);
}

}  // namespace
}  // namespace qel
