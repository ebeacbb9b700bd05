// The search grid on a list of the server: its rows are the list's
// searchable fields, what is typed into it becomes the list's FILTER and the
// rows that come back match it; keys, the cell button and the saved
// conditions as the user meets them.
#include "tests/data/datapg.h"

#include "grids/qelsearchgrid.h"

#include "data/qeldbintf.h"
#include "data/qelsearchobj.h"
#include "grids/qeldbgrids.h"
#include "grids/qeltextstyles.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "tests/grids/searchgrid_server.h"

namespace qel {

// Records what the grid tells its host.
class TSearchGridSpy : public TObject {
  QEL_CLASS(TSearchGridSpy, TObject)

public:
  // Holds an empty field part when the grid passes no field.
  std::vector<std::string> cellValues;  // "col/row/field"
  std::vector<std::string> filters;
  std::vector<std::string> searchTexts;  // the data set's, as the filter is updated
  // While this is empty, FilterUpdate leaves the grid's text as it is.
  std::string replacement;
  int enters = 0;
  int opens = 0;

  void SelectCellValue(TQELSearchGrid*, Integer col, Integer row, TField* field) {
    cellValues.push_back(std::to_string(col) + "/" + std::to_string(row) + "/" + (field ? field->FieldName() : ""));
  }
  // The grid's own text is recorded before the replacement is written back through the reference,
  // so filters shows what the grid built, not what was applied. A data set without ISearchDataSet
  // adds nothing to searchTexts.
  void FilterUpdate(TQELSearchGrid* grid, std::string& filter) {
    filters.push_back(filter);
    if (TIntfRef<ISearchDataSet> search = IntfOf<ISearchDataSet>(grid->DataSet()))
      searchTexts.push_back(search->GetSearchText());
    if (!replacement.empty()) filter = replacement;
  }
  void EnterKeyDown(TQELSearchGrid*, TShiftState) { ++enters; }
  void Opened(TDataSet*) { ++opens; }
};
QEL_RTTI(TSearchGridSpy) {}

// A table of the list's fields that has no FILTER parameter: it filters
// itself.
class TSearchMemList : public TMemDataSet, public IListDesc, public ISearchObjects {
  QEL_CLASS(TSearchMemList, TMemDataSet)

public:
  explicit TSearchMemList(TComponent* owner) : TMemDataSet(owner) {}
  // With no parameter text there is no FILTER parameter to fill, which sends the grid to the data
  // set's own Filter and Filtered.
  std::string GetParamsText() override { return std::string(); }
  TPropDescList* GetProps() override { return list->PropList(); }
  TListDesc* GetListDescObject() override { return list; }
  TQELSearchObjects* GetSearchObjects() override { return list->GetSearchObjects(); }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override { return TMemDataSet::QueryInterface(iid, out); }
  // No references are counted: the tests hold the table in a unique_ptr, and interface references
  // must not end its life.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // Borrowed, not owned. It must be set before the table is given to a grid, because GetProps and
  // GetSearchObjects use it without a check.
  TListDesc* list = nullptr;
};
QEL_RTTI(TSearchMemList) {
  c.Implements<IListDesc>();
  c.Implements<ISearchObjects>();
}

namespace {

class SearchGridServer : public searchtest::SearchServer {
protected:
  void SetUp() override {
    SearchServer::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the rest would run without a server or registry.
    if (IsSkipped() || HasFatalFailure()) return;
    CreateTextStyles();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 600, 400);
    combo = Create<TComboBox>(form);
    combo->SetParent(form);
    spy = std::make_unique<TSearchGridSpy>();
    // Modal requests are answered at once with 1, so a warning does not hold up the test;
    // Warnings() reads the texts afterwards.
    answer = [](TModalRequest&) { return Integer{1}; };
  }
  void TearDown() override {
    spy.reset();
    SearchServer::TearDown();
  }

  // The combo box is set before the data set, so that a condition already in force can appear in
  // it as soon as the grid takes the data set. The form owns the grid.
  TQELSearchGrid* Grid(TDataSet* dataSet) {
    auto* grid = Create<TQELSearchGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 30, 500, 300);
    grid->SetComboBox(combo);
    grid->SetDataSet(dataSet);
    return grid;
  }
  // The index of a search vector is also its grid row, as the grid has no fixed rows. The result
  // is -1 for a field that is not searchable, and Type() passes that on unchecked.
  static Integer RowOf(TQELSearchGrid* grid, const std::string& field) {
    for (int v = 0; v < grid->Columns()->Count(); ++v)
      if (grid->SearchVector(v)->FieldName() == field) return v;
    return -1;
  }
  // Sets the cell directly, without focus or key events. Here item counts alternatives from 0,
  // while grid columns count the caption column too: item 1 is grid column 2.
  static void Type(TQELSearchGrid* grid, const std::string& field, const std::string& text, Integer item = 0) {
    grid->SetItemText(item, RowOf(grid, field), text);
  }
  // Null and empty both become "<null>" only if the variant itself is so; a parameter holding an
  // empty string comes back as "" and can be told apart.
  static std::string FilterOf(TDataSet* dataSet) {
    const Variant value = GetParamValueByName(dataSet, "FILTER");
    return value.IsNull() || value.IsEmpty() ? "<null>" : VarToStr(value);
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const TModalRequest& request : requests) texts.push_back(request.Text);
    return texts;
  }
  // The form is shown first because a control on a hidden form cannot take the focus. Column 1 is
  // the first alternative, behind the captions.
  void Focus(TQELSearchGrid* grid, const std::string& field, Integer col = 1) {
    form->Show();
    grid->SetFocus();
    grid->SetRow(RowOf(grid, field));
    grid->SetCol(col);
  }

  TForm* form = nullptr;
  TComboBox* combo = nullptr;
  std::unique_ptr<TSearchGridSpy> spy;
};

TEST_F(SearchGridServer, TheRowsAreTheSearchableFieldsOfTheDataSetCaptionedByTheList) {
  // ABSENT is marked searchable in the descriptor but the data set has no such field, so it must
  // not get a row: three rows are expected, not four.
  FindOrAddPropDesc(Goods()->Owner(), "ABSENT")->SetSearch(true);
  TQELSearchGrid* grid = Grid(GoodsList());
  ASSERT_EQ(grid->Columns()->Count(), 3);
  const char* const captions[] = {"Наименование", "Цена", "Дата"};
  const char* const names[] = {"NAME", "PRICE", "DOCDATE"};
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(grid->SearchVector(v)->Title()->Caption(), captions[v]);
    EXPECT_EQ(grid->SearchVector(v)->FieldName(), names[v]);
  }
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 0);
  // A data set that is no list has nothing to search.
  std::unique_ptr<TMemDataSet> plain(datatest::MakeTable({{"NAME", ftString, 20}}));
  grid->SetDataSet(plain.get());
  EXPECT_EQ(grid->Columns()->Count(), 0);
}

TEST_F(SearchGridServer, AppliedConditionsAreTheListsFilterAndTheMatchingRowsComeBack) {
  // Each case gives the typed text, the SQL made of it and the rows that match. A semicolon
  // separates list values while a comma is a decimal sign, so "1,5" is one number, 1.5, and finds
  // row 6. "50..100" includes both ends and finds the prices 55, 80 and 70. "Ча*" misses row 5,
  // which is written in capitals.
  struct Case {
    const char* field;
    const char* text;
    const char* filter;
    const char* ids;
  } cases[] = {
      {"NAME", "Ча*", "( NAME  like 'Ча%')", "1"},
      {"NAME", "O'Brien", "( NAME  like 'O''Brien')", "6"},
      {"NAME", "Сахар;Мёд липовый", "( NAME  IN ('Сахар','Мёд липовый'))", "3,4"},
      {"PRICE", "50..100", "( PRICE  >= 50 and PRICE <= 100)", "1,3,5"},
      {"PRICE", "1,5", "( PRICE  = 1.5)", "6"},
      {"PRICE", ">=320,5", "( PRICE  >= 320.5)", "2,4"},
      {"DOCDATE", "05.03.2024;07.03.2024", "( DOCDATE  IN ('2024-03-05','2024-03-07'))", "1,3"},
      {"DOCDATE", "null", "( DOCDATE IS NULL)", "4"},
      {"NAME", "", "<null>", "1,2,3,4,5,6"},
  };
  TQELZeosSPList* list = GoodsList();
  TQELSearchGrid* grid = Grid(list);
  for (const Case& c : cases) {
    // Each case starts from empty cells; otherwise a condition on PRICE would be joined to the one
    // left on NAME.
    grid->ClearConditions();
    Type(grid, c.field, c.text);
    grid->ApplyFilter();
    EXPECT_FALSE(grid->ConditionError()) << c.text;
    EXPECT_EQ(FilterOf(list), c.filter) << c.text;
    EXPECT_EQ(Ids(list), c.ids) << c.text;
  }
  // Alternatives of a field and conditions of two fields together.
  grid->ClearConditions();
  Type(grid, "NAME", "Ча*");
  Type(grid, "NAME", "Сахар", 1);
  Type(grid, "PRICE", "<60");
  // Alternatives of one field are joined by "or", the fields by "and". The names match rows 1 and
  // 3, the price limit rows 1 and 6, so only row 1 is left.
  grid->ApplyFilter();
  EXPECT_EQ(FilterOf(list), "( NAME  like 'Ча%' or  NAME  like 'Сахар') and ( PRICE  < 60)");
  EXPECT_EQ(grid->DisplayText(), "(Наименование = 'Ча*' или Наименование = 'Сахар') и (Цена < 60)");
  EXPECT_EQ(Ids(list), "1");
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(SearchGridServer, TheSameConditionAgainNeitherReadsTheRowsNorSavesItTwice) {
  TQELZeosSPList* list = GoodsList();
  // Hooked up after GoodsList() has opened the list, so the first opening is not counted and opens
  // holds only what the grid causes.
  list->AfterOpen = EventOf<&TSearchGridSpy::Opened>(spy.get());
  TQELSearchGrid* grid = Grid(list);
  grid->OnFilterUpdate = EventOf<&TSearchGridSpy::FilterUpdate>(spy.get());
  TQELSearchObjects* saved = Goods()->GetSearchObjects();
  const int before = saved->Count();
  Type(grid, "NAME", "Ча*");
  grid->ApplyFilter();
  EXPECT_EQ(spy->opens, 1);
  EXPECT_EQ(saved->Count(), before + 1);
  // The second call still goes through OnFilterUpdate, which is why two search texts are expected
  // below, but the unchanged filter causes no further opening and no second saved condition.
  grid->ApplyFilter();
  EXPECT_EQ(spy->opens, 1);
  EXPECT_EQ(saved->Count(), before + 1);
  EXPECT_EQ(saved->FindSelected()->Condition(), "( NAME  like 'Ча%')");
  EXPECT_EQ(saved->FindSelected()->DisplayText(), "(Наименование = 'Ча*')");
  // The readable text went to the data set before the filter was updated.
  ASSERT_EQ(spy->searchTexts.size(), 2u);
  EXPECT_EQ(spy->searchTexts[0], "(Наименование = 'Ча*')");
  // The combo box has it at position 1, below the empty item.
  ASSERT_GE(combo->Items()->Count(), 2);
  EXPECT_EQ(combo->Items()->Strings(0), "");
  EXPECT_EQ(combo->Items()->Strings(1), "(Наименование = 'Ча*')");
  EXPECT_EQ(combo->ItemIndex(), 1);
  // An emptied grid puts null in force and reads the rows once more.
  grid->ClearConditions();
  grid->ApplyFilter();
  EXPECT_EQ(FilterOf(list), "<null>");
  EXPECT_EQ(spy->opens, 2);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(SearchGridServer, ANewGridOnTheDataSetShowsTheConditionInForceAndItsCells) {
  TQELZeosSPList* list = GoodsList();
  TQELSearchGrid* first = Grid(list);
  Type(first, "NAME", "Ча*");
  // The price goes into the second alternative while the name is in the first. The two fields are
  // still joined by "and", and the column of each cell must survive being saved.
  Type(first, "PRICE", "50..60", 1);
  first->ApplyFilter();
  delete first;
  // With the old entries gone, the text expected in the combo box can only come from the condition
  // in force on the data set.
  combo->Items()->Clear();
  TQELSearchGrid* grid = Grid(list);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "NAME"))->Text(0), "Ча*");
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "PRICE"))->Text(1), "50..60");
  // The caption column and two alternatives: the grid has to grow a column to show the price in
  // its saved place.
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->DisplayText(), "(Наименование = 'Ча*') и (Цена >= 50 и Цена <= 60)");
  EXPECT_EQ(combo->Text(), grid->DisplayText());
  EXPECT_EQ(Ids(list), "1");
  // Choosing another saved condition by its text shows its cells.
  Type(grid, "NAME", "Сахар");
  grid->SetItemText(1, RowOf(grid, "PRICE"), "");
  grid->ApplyFilter();
  // The text has to equal the display text of the condition saved by the first grid. The cells
  // held only "Сахар" just before, so both values must come from the saved condition.
  grid->SetDisplayText("(Наименование = 'Ча*') и (Цена >= 50 и Цена <= 60)");
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "NAME"))->Text(0), "Ча*");
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "PRICE"))->Text(1), "50..60");
}

TEST_F(SearchGridServer, AConditionOfTheListStaysInForceWhenTheGridIsEmptied) {
  // Added before the list is opened, because the list is expected to open with the preset already
  // in force.
  Goods()->AddPresetCondition("PRICE > 100", "Дорогие");
  TQELZeosSPList* list = GoodsList();
  EXPECT_EQ(Ids(list), "2,4");
  TQELSearchGrid* grid = Grid(list);
  ASSERT_NE(grid->CurrentObject(), nullptr);
  EXPECT_TRUE(grid->CurrentObject()->Fixed());
  EXPECT_EQ(FilterOf(list), "PRICE > 100");
  EXPECT_EQ(grid->DisplayText(), "Дорогие");
  // The cells are empty, yet this must not put null in force as it does after a typed condition: a
  // preset stays until another condition takes its place.
  grid->ApplyFilter();
  EXPECT_EQ(FilterOf(list), "PRICE > 100");
  EXPECT_EQ(Ids(list), "2,4");
  EXPECT_EQ(combo->Text(), "Дорогие");
  // A typed condition replaces it.
  Type(grid, "NAME", "Сахар");
  // Row 3 costs 80 and would fail "PRICE > 100", so finding it shows that the typed condition
  // replaces the preset and is not added to it.
  grid->ApplyFilter();
  EXPECT_EQ(Ids(list), "3");
}

TEST_F(SearchGridServer, AValueThatFailsItsCheckIsMadeCurrentAndNothingIsApplied) {
  TQELZeosSPList* list = GoodsList();
  TQELSearchGrid* grid = Grid(list);
  Type(grid, "NAME", "Ча*");
  grid->ApplyFilter();
  // Both bad values go into alternative 1, so the cell made current must be in grid column 2.
  Type(grid, "PRICE", "abc", 1);
  Type(grid, "DOCDATE", "32.13.2024", 1);
  grid->ApplyFilter();
  EXPECT_TRUE(grid->ConditionError());
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), RowOf(grid, "PRICE"));
  EXPECT_EQ(FilterOf(list), "( NAME  like 'Ча%')");
  // One warning for two bad values: the check stops at the first failing row, and PRICE comes
  // before DOCDATE.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Неверное числовое значение \"abc\""});
  EXPECT_EQ(Ids(list), "1");
}

TEST_F(SearchGridServer, ADataSetWithoutFilterParameterFiltersItself) {
  std::unique_ptr<TSearchMemList> table(
      datatest::MakeTable<TSearchMemList>({{"ID", ftInteger}, {"NAME", ftString, 40}}));
  table->list = Goods();
  TQELSearchGrid* grid = Grid(table.get());
  // The table has only ID and NAME. The searchable fields PRICE and DOCDATE find no field in it,
  // and ID is not searchable, which leaves one row.
  ASSERT_EQ(grid->Columns()->Count(), 1);
  Type(grid, "NAME", "ab*");
  grid->ApplyFilter();
  EXPECT_EQ(table->Filter(), "( NAME  like 'ab*')");
  EXPECT_TRUE(table->Filtered());
  grid->ClearConditions();
  grid->ApplyFilter();
  EXPECT_EQ(table->Filter(), "");
  EXPECT_FALSE(table->Filtered());
  // The host may change the text before it is applied.
  grid->OnFilterUpdate = EventOf<&TSearchGridSpy::FilterUpdate>(spy.get());
  spy->replacement = "ID = 2";
  Type(grid, "NAME", "x");
  grid->ApplyFilter();
  // The hook was set after the earlier calls of ApplyFilter, so it has seen one text. That is the
  // text the grid built, while the table filters by the host's "ID = 2".
  EXPECT_EQ(spy->filters, std::vector<std::string>{"( NAME  like 'x')"});
  EXPECT_EQ(table->Filter(), "ID = 2");
  // A new grid on the filtered table shows the condition in force.
  table->SetFilter("( NAME  like 'x')");
  TQELSearchGrid* second = Grid(table.get());
  EXPECT_EQ(second->SearchVector(0)->Text(0), "x");
}

// The data set's own filter has no lists, no casts and no escapes: a list
// becomes alternatives, a wildcard pattern keeps its "*", and what the
// filter cannot say ("_" or "%" meant as themselves) is refused, the cell
// made current and nothing applied.
TEST_F(SearchGridServer, ADataSetWithoutFilterParameterGetsTheConditionInItsOwnLanguage) {
  std::unique_ptr<TSearchMemList> table(
      datatest::MakeTable<TSearchMemList>({{"ID", ftInteger}, {"NAME", ftString, 40}}));
  table->list = Goods();
  // The names are chosen so that a character read as a wildcard would show: "x_y" as a pattern
  // would also match "xzy", and "50%" would also match "500".
  const std::pair<int, const char*> rows[] = {{1, "abc"}, {2, "x_y"}, {3, "xzy"}, {4, "50%"}, {5, "500"}};
  for (const auto& [id, name] : rows) {
    table->Append();
    table->FieldByName("ID")->SetAsInteger(id);
    table->FieldByName("NAME")->SetAsString(name);
    table->Post();
  }
  TQELSearchGrid* grid = Grid(table.get());
  struct Case {
    const char* cell;
    const char* filter;  // empty: refused
    const char* ids;
  };
  const Case cases[] = {
      {"abc;xzy", "( NAME  = 'abc' or NAME = 'xzy')", "1,3"},
      {"x*", "( NAME  like 'x*')", "2,3"},
      {"=500", "( NAME  = '500')", "5"},
      {"x_y", "", ""},
      {"50%", "", ""},
      {"5?0", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    grid->ClearConditions();
    // Applying the emptied grid resets the filter left by the previous case. Without it, the empty
    // filter expected after a refusal would prove nothing.
    grid->ApplyFilter();
    // Dropped after the reset, so that the warnings counted below belong to this case alone.
    requests.clear();
    Type(grid, "NAME", c.cell);
    grid->ApplyFilter();
    if (*c.filter) {
      EXPECT_FALSE(grid->ConditionError());
      EXPECT_EQ(table->Filter(), c.filter);
      EXPECT_EQ(Ids(table.get()), c.ids);
      EXPECT_TRUE(Warnings().empty());
    } else {
      EXPECT_TRUE(grid->ConditionError());
      EXPECT_EQ(table->Filter(), "");
      ASSERT_EQ(Warnings().size(), 1u);
      EXPECT_EQ(Warnings()[0], std::string("Условие \"") + c.cell +
                                   "\" не применить: у набора данных нет параметра FILTER, а его "
                                   "фильтр не знает знаков %, _ и ? как самих себя");
    }
  }
}

TEST_F(SearchGridServer, KeysAddAndPruneColumnsClearCellsCopyAndApply) {
  TQELZeosSPList* list = GoodsList();
  TQELSearchGrid* grid = Grid(list);
  grid->OnEnterKeyDown = EventOf<&TSearchGridSpy::EnterKeyDown>(spy.get());
  grid->OnSelectCellValue = EventOf<&TSearchGridSpy::SelectCellValue>(spy.get());
  Focus(grid, "NAME");
  // Right on an empty last column stays.
  SimulateKey(VK_RIGHT, {}, 0, grid);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->Col(), 1);
  SimulateText("Ча*");
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "NAME"))->Text(0), "Ча*");
  SimulateKey(VK_RIGHT);
  // The same key that did nothing on the empty cell now adds a column, because the last
  // alternative holds text.
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->Col(), 2);
  // Leaving the empty last column removes it again, so the count falls from 3 to 2.
  SimulateKey(VK_LEFT, {}, 0, grid);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->ColCount(), 2);
  SimulateKey('C', {ssCtrl}, 0, grid);
  EXPECT_EQ(Clipboard()->AsText(), "Ча*");
  SimulateKey(VK_F7, {}, 0, grid);
  // The host gets the alternative counted from 0, although the grid column is 1. The name is that
  // of the data set's field, in lower case here, while the vectors carry the descriptor's
  // upper-case names.
  EXPECT_EQ(spy->cellValues, std::vector<std::string>{"0/0/name"});
  SimulateKey(VK_RETURN, {}, 0, grid);
  EXPECT_EQ(spy->enters, 1);
  // Return tells the host and applies the typed condition as well; the test makes no call of
  // ApplyFilter itself.
  EXPECT_EQ(Ids(list), "1");
  // The three clearing keys: the row, the alternative, everything.
  Type(grid, "NAME", "Сахар", 1);
  Type(grid, "PRICE", "80", 1);
  Type(grid, "DOCDATE", "05.03.2024", 0);
  // The current cell decides what the clearing keys act on: its row is NAME and its column is
  // alternative 1, which holds values in both NAME and PRICE.
  grid->SetCol(2);
  grid->SetRow(RowOf(grid, "NAME"));
  // Shift clears both alternatives of the NAME row and leaves the other rows alone.
  SimulateKey(VK_DELETE, {ssShift}, 0, grid);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "NAME"))->Texts().size(), 0u);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "PRICE"))->Text(1), "80");
  // Ctrl clears alternative 1 in all rows. "80" was the last value in that column, so the column
  // goes too, while the date in alternative 0 stays.
  SimulateKey(VK_DELETE, {ssCtrl}, 0, grid);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "PRICE"))->Text(1), "");
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "DOCDATE"))->Text(0), "05.03.2024");
  SimulateKey(VK_DELETE, {ssCtrl, ssShift}, 0, grid);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "DOCDATE"))->Text(0), "");
  // The caption column and one alternative remain even when the grid holds no value.
  EXPECT_EQ(grid->ColCount(), 2);
  // A press on the current cell's button asks the host for a value.
  grid->SetRow(RowOf(grid, "PRICE"));
  const TRect cell = grid->CellRect(1, grid->Row());
  // Five pixels in from the right edge lands on the button, not on the text of the cell.
  SimulateClick(grid, cell.Right - 5, (cell.Top + cell.Bottom) / 2);
  EXPECT_EQ(spy->cellValues.back(), "0/1/price");
}

TEST_F(SearchGridServer, StartingFromADataGridSeedsTheRowOfItsCurrentField) {
  TQELZeosSPList* list = GoodsList();
  // Row 3 has the price 80 while the data grid shows 99.5. The expected "80" proves that the data
  // grid only names the field and the value comes from the current row of the searched list.
  list->Locate("ID", Variant(3), {});
  // The data grid shows a table of its own, so that it reads no grid setups.
  std::unique_ptr<TMemDataSet> shown(datatest::MakeTable({{"ID", ftInteger}, {"PRICE", ftFloat}}));
  shown->Append();
  shown->FieldByName("PRICE")->SetAsFloat(99.5);
  shown->Post();
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(shown.get());
  auto* dbGrid = Create<TQELDBGrid>(form);
  dbGrid->SetParent(form);
  dbGrid->SetBounds(0, 0, 400, 200);
  dbGrid->SetDataSource(source);
  form->Show();
  // The column is looked up by its field, so the test does not depend on column order. Column(v)
  // may be null and is checked first.
  for (int v = 0; v < dbGrid->Vectors()->Count(); ++v)
    if (dbGrid->Column(v) && dbGrid->Column(v)->GetField() == shown->FieldByName("PRICE")) dbGrid->SetDataVector(v);
  ASSERT_EQ(dbGrid->SelectedField(), shown->FieldByName("PRICE"));
  TQELSearchGrid* grid = Grid(list);
  grid->StartFromGrid(dbGrid);
  EXPECT_EQ(grid->DBGrid(), dbGrid);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "PRICE"))->Text(0), "80");
  EXPECT_EQ(grid->Row(), RowOf(grid, "PRICE"));
  // A condition already typed is left alone.
  grid->ClearConditions();
  Type(grid, "NAME", "x");
  // PRICE is still the selected field, but the text in NAME means the grid is not empty, so
  // nothing is seeded.
  grid->StartFromGrid(dbGrid);
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "PRICE"))->Text(0), "");
}

TEST_F(SearchGridServer, AFieldThatIsNoDataFieldSeedsTheRowOfItsParentField) {
  // Both descriptor changes come before the list is opened and the search grid made. GROUPID needs
  // a row of its own, or the value would have no place to go.
  Goods()->FindPropDesc("GROUPID")->SetSearch(true);
  Goods()->FindPropDesc("GROUPNAME")->SetParentFieldName("GROUPID");
  TQELZeosSPList* list = GoodsList();
  list->Locate("ID", Variant(3), {});
  TField* groupName = list->FindField("GROUPNAME");
  ASSERT_NE(groupName, nullptr);
  // Makes sure the test takes the path it is about: a data field would be searched by itself,
  // without its parent field.
  ASSERT_NE(groupName->FieldKind(), fkData);
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(list);
  auto* dbGrid = Create<TQELDBGrid>(form);
  dbGrid->SetParent(form);
  dbGrid->SetBounds(0, 0, 400, 200);
  dbGrid->SetDataSource(source);
  form->Show();
  for (int v = 0; v < dbGrid->Vectors()->Count(); ++v)
    if (dbGrid->Column(v) && dbGrid->Column(v)->GetField() == groupName) dbGrid->SetDataVector(v);
  ASSERT_EQ(dbGrid->SelectedField(), groupName);
  TQELSearchGrid* grid = Grid(list);
  grid->StartFromGrid(dbGrid);
  // The seeded value is the parent's key, not the group name shown: good 3 belongs to group 2.
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "GROUPID"))->Text(0), "2");
  EXPECT_EQ(grid->Row(), RowOf(grid, "GROUPID"));
}

TEST_F(SearchGridServer, SavedConditionsBringBackTheirStateBoxes) {
  TQELZeosSPList* list = GoodsList();
  auto* states = Create<TPanel>(form);
  states->SetParent(form);
  std::vector<TCheckBox*> boxes;
  // The gap between 2 and 5 matters: a flag's position is the box's tag, not its place among the
  // boxes.
  for (int tag : {0, 1, 2, 5}) {
    auto* box = Create<TCheckBox>(states);
    box->SetParent(states);
    box->SetTag(tag);
    box->SetCaption("Состояние " + std::to_string(tag));
    boxes.push_back(box);
  }
  auto* all = Create<TCheckBox>(form);
  all->SetParent(form);
  TQELSearchGrid* grid = Grid(list);
  grid->SetStates(states);
  grid->SetAllCheckBox(all);
  boxes[1]->SetChecked(true);
  std::string text;
  grid->BuildFilter(text);
  EXPECT_EQ(text, "STATENAME='Состояние 1'");
  // Six characters reach up to the highest tag, 5. Only tag 1 is checked, and positions 3 and 4,
  // which have no box, read as 0.
  EXPECT_EQ(grid->StateFlags(), "010000");
  // The checked "all" box lifts the state condition even though box 1 is still checked, so the
  // text becomes empty.
  all->SetChecked(true);
  grid->BuildFilter(text);
  EXPECT_EQ(text, "");
  all->SetChecked(false);
  Type(grid, "NAME", "Сахар");
  // The caller owns the new search object, hence the unique_ptr.
  std::unique_ptr<TQELSearchObject> saved(grid->CreateSearchObject());
  ASSERT_NE(saved, nullptr);
  saved->SetStateFlags("01");
  // Turns boxes 0 and 1 to the opposite of the saved flags "01", so both must change when the
  // condition is shown. Boxes 2 and 5 are checked and, having no flag, must stay so.
  for (TCheckBox* box : boxes) box->SetChecked(box->Tag() != 1);
  grid->ClearConditions();
  grid->ShowSearchObject(saved.get());
  EXPECT_EQ(grid->SearchVector(RowOf(grid, "NAME"))->Text(0), "Сахар");
  EXPECT_FALSE(boxes[0]->Checked());
  EXPECT_TRUE(boxes[1]->Checked());
  EXPECT_TRUE(boxes[2]->Checked());  // beyond the flags
  EXPECT_TRUE(boxes[3]->Checked());
}

// The grid's host may change the condition before it is applied; reading
// the rows again must not put the saved SQL back over it, and the data set's
// search text stays the readable one.
TEST_F(SearchGridServer, WhatTheHostMadeOfTheConditionStaysInForceOnAList) {
  TQELZeosSPList* list = GoodsList();
  TQELSearchGrid* grid = Grid(list);
  grid->OnFilterUpdate = EventOf<&TSearchGridSpy::FilterUpdate>(spy.get());
  // The added "or ID = 3" makes the two texts tell apart by their rows: the host's gives "1,3",
  // the grid's own only "1".
  spy->replacement = "( NAME  like 'Ча%') or ID = 3";
  Type(grid, "NAME", "Ча*");
  auto searchTextOf = [](TDataSet* dataSet) { return IntfOf<ISearchDataSet>(dataSet)->GetSearchText(); };
  const std::string readable = "(Наименование = 'Ча*')";
  for (bool keptForTheList : {false, true}) {
    Goods()->GetSearchObjects()->SetSaveFilter(keptForTheList);
    grid->ApplyFilter();
    // The rows are read again in two ways, by a refresh and by closing and opening, and the host's
    // text has to outlast both.
    list->RefreshRows();
    list->Close();
    list->Open();
    EXPECT_EQ(FilterOf(list), spy->replacement) << keptForTheList;
    EXPECT_EQ(Ids(list), "1,3") << keptForTheList;
    EXPECT_EQ(searchTextOf(list), readable) << keptForTheList;
  }
  // A new grid on the list shows the condition it came from and leaves the
  // host's text in force.
  delete grid;
  // The new grid has no OnFilterUpdate handler, so the host's text can only still be in force if
  // taking the data set applies nothing.
  TQELSearchGrid* again = Grid(list);
  EXPECT_EQ(again->SearchVector(RowOf(again, "NAME"))->Text(0), "Ча*");
  EXPECT_EQ(again->DisplayText(), readable);
  EXPECT_EQ(FilterOf(list), spy->replacement);
  EXPECT_EQ(Ids(list), "1,3");
  // Another data set of the list opens with the saved condition only while
  // the list keeps it in force.
  TQELZeosSPList* kept = GoodsList();
  // The last pass of the loop left SetSaveFilter(true). What the list keeps is the condition as
  // the grid built it, so the new data set opens without the host's "or ID = 3".
  EXPECT_EQ(FilterOf(kept), "( NAME  like 'Ча%')");
  EXPECT_EQ(Ids(kept), "1");
  EXPECT_EQ(searchTextOf(kept), readable);
  // Turning the keeping off affects data sets opened from now on: the next one starts with neither
  // a filter nor a search text.
  Goods()->GetSearchObjects()->SetSaveFilter(false);
  TQELZeosSPList* plain = GoodsList();
  EXPECT_EQ(FilterOf(plain), "<null>");
  EXPECT_EQ(searchTextOf(plain), "");
}

}  // namespace
}  // namespace qel
