// The search form on a list of the server, as the search command opens it
// over a data grid: seeded from the grid's cell, OK applying the condition,
// the calculator, the calendar and the value list as pickers of a cell.
// (The test database comes with qelmainf_pg.cpp of this program.)
#include "forms/qelsearchf.h"

#include "core/qelunits.h"
#include "data/qelsearchobj.h"
#include "forms/qelcalcf.h"
#include "forms/qeldatef.h"
#include "forms/qeldllintf.h"
#include "forms/qelpanel.h"
#include "forms/qelsearchself.h"
#include "grids/qeldbgrids.h"
#include "grids/qelsearchgrid.h"
#include "grids/qeltextstyles.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/calendar.h"
#include "platform/classes/shortcuts.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "script/qelsteps.h"
#include "tests/grids/searchgrid_server.h"

namespace qel {

// A table of the list's fields held in memory.
class TSearchFormMemList : public TMemDataSet, public IListDesc {
  QEL_CLASS(TSearchFormMemList, TMemDataSet)

public:
  explicit TSearchFormMemList(TComponent* owner) : TMemDataSet(owner) {}
  std::string GetParamsText() override { return std::string(); }
  // Both description getters go through `list`, and this one dereferences it without a check, so
  // `list` must be set before the grid is given this data set.
  TPropDescList* GetProps() override { return list->PropList(); }
  TListDesc* GetListDescObject() override { return list; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override { return TMemDataSet::QueryInterface(iid, out); }
  // The constant -1 means that references are not counted: taking or dropping an interface never
  // frees the object, and its lifetime stays with whoever created it.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // Borrowed, not owned: the class never deletes it.
  TListDesc* list = nullptr;
};
// Registers IListDesc with the class's run-time information, to go with QueryInterface, which is
// passed on to the base class.
QEL_RTTI(TSearchFormMemList) { c.Implements<IListDesc>(); }

namespace {

// Builds a host window with a data grid over the goods list, then lets each test play the user
// inside the modal search form. Modal requests arrive through `answer`: Search handles the search
// form itself, and Answer handles whatever is opened on top of it.
class SearchFormServer : public searchtest::SearchServer {
protected:
  void SetUp() override {
    InitializeUnits();
    SearchServer::SetUp();
    // A skipped or failed base set-up leaves host, list and dbGrid null, so nothing below may run.
    if (IsSkipped() || HasFatalFailure()) return;
    CreateTextStyles();
    host = Own(Create<TForm>(nullptr, 0));
    host->SetBounds(0, 0, 600, 400);
    list = GoodsList();
    auto* source = Create<TDataSource>(host);
    source->SetDataSet(list);
    dbGrid = Create<TQELDBGrid>(host);
    dbGrid->SetParent(host);
    dbGrid->SetBounds(0, 0, 500, 300);
    dbGrid->SetDataSource(source);
    host->Show();
  }
  void TearDown() override {
    SetParkedArgs(nullptr);
    // These forms live in global variables and outlast a single Search, so they are deleted and
    // their variables set to null for the next test. Deleting a null pointer does nothing, which
    // covers the forms that a test never opened.
    for (TCustomForm** form : {&SearchForm, &CalculatorForm, &CalendarForm}) {
      delete *form;
      *form = nullptr;
    }
    SearchServer::TearDown();
  }

  // The data grid's current cell: the row of that ID, the column of that field.
  void Current(int id, const std::string& field) {
    // Moves the record first and then the column. A field that has no column in the grid leaves
    // the current column as it was.
    list->Locate("ID", Variant(id), {});
    for (int v = 0; v < dbGrid->Vectors()->Count(); ++v)
      if (dbGrid->Column(v) && dbGrid->Column(v)->GetField() == list->FieldByName(field)) dbGrid->SetDataVector(v);
  }
  // The search form shown as the search command shows it; `work` stands in
  // for the user while it is open.
  void Search(const std::function<void(TSearchForm*)>& work) {
    // While `work` runs, its clicks can raise further modal requests. They come back into this
    // same handler, fail the cast to TSearchForm and go on to Answer, so one handler serves the
    // nested windows too.
    answer = [this, work](TModalRequest& request) -> Integer {
      if (auto* form = dynamic_cast<TSearchForm*>(request.Subject)) {
        work(form);
        return 0;
      }
      return Answer(request);
    };
    // The arguments are parked in the order host window, then data grid, before the form is
    // created and shown.
    SetParkedArgs(TYA::CreateArgs({TVarRec(static_cast<TObject*>(host)), TVarRec(static_cast<TObject*>(dbGrid))}));
    CreateShowModal(TSearchForm::StaticClass(), SearchForm);
  }
  // The other requests: message boxes are recorded and closed, pickers
  // answered by `pick`.
  Integer Answer(TModalRequest& request) {
    // Anything that is not a form is taken as a message box: its text is kept and 1 is returned as
    // the answer.
    if (request.Kind != TModalKind::Form) {
      warnings.push_back(request.Text);
      return 1;
    }
    if (pick) return pick(request);
    return 0;
  }
  // The search grid shows one field per row, so the index of a field's vector is also its row
  // number. The result is -1 for a field the grid lacks, and Cell passes it on unchecked, so tests
  // must name fields that are there.
  static Integer RowOf(TQELSearchGrid* grid, const std::string& field) {
    for (int v = 0; v < grid->Columns()->Count(); ++v)
      if (grid->SearchVector(v)->FieldName() == field) return v;
    return -1;
  }
  static std::string Cell(TQELSearchGrid* grid, const std::string& field, Integer item = 0) {
    return grid->SearchVector(RowOf(grid, field))->Text(item);
  }

  TForm* host = nullptr;
  TQELZeosSPList* list = nullptr;
  TQELDBGrid* dbGrid = nullptr;
  // Collected over the whole test and not cleared between calls of Search, so the final
  // comparisons cover all of its windows.
  std::vector<std::string> warnings;
  // May stay empty: a picker is then answered with 0 and nothing is done in it.
  std::function<Integer(TModalRequest&)> pick;
};

TEST_F(SearchFormServer, OpensSeededFromTheGridsCellAndOkAppliesOrKeepsTheCellInEditing) {
  Current(3, "PRICE");
  // The expectations sit inside the callback and would be passed over without a failure if the
  // form never opened; this flag catches that.
  bool seen = false;
  Search([&](TSearchForm* form) {
    seen = true;
    EXPECT_EQ(form->Caption(), "Поиск");
    TQELSearchGrid* grid = form->SearchGrid;
    EXPECT_EQ(grid->DataSet(), list);
    // The cell is seeded with the price of record 3, where Current has put the data grid.
    EXPECT_EQ(Cell(grid, "PRICE"), "80");
    EXPECT_EQ(grid->Row(), RowOf(grid, "PRICE"));
    grid->SetItemText(0, RowOf(grid, "PRICE"), "abc");
    form->OkBtn->Click();
    // OK with "abc" gives the warning, leaves ModalResult at mrNone so the form stays open, and
    // keeps the cell in editing for a correction.
    EXPECT_EQ(warnings, std::vector<std::string>{"Неверное числовое значение \"abc\""});
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_TRUE(grid->EditorMode());
    grid->SetItemText(0, RowOf(grid, "PRICE"), ">100");
    // Enter in the grid is OK.
    SimulateKey(VK_RETURN, {}, 0, grid);
    EXPECT_NE(form->ModalResult(), mrNone);
  });
  EXPECT_TRUE(seen);
  // The condition ">100" has reached the data grid's own list, leaving records 2 and 4.
  EXPECT_EQ(Ids(list), "2,4");
}

TEST_F(SearchFormServer, ClearSavedConditionsAndTheFixedFilter) {
  // Set before the form opens, because the check box takes its first state from here.
  Goods()->GetSearchObjects()->SetSaveFilter(true);
  Search([&](TSearchForm* form) {
    TQELSearchGrid* grid = form->SearchGrid;
    EXPECT_TRUE(form->SaveFilterCheckBox->Checked());
    form->SaveFilterCheckBox->SetChecked(false);
    // Unticking the box reaches the search objects at once, without waiting for OK.
    EXPECT_FALSE(Goods()->GetSearchObjects()->SaveFilter());
    // Two conditions applied one after the other, then the first chosen again.
    grid->ClearConditions();
    grid->SetItemText(0, RowOf(grid, "NAME"), "Сахар");
    grid->ApplyFilter();
    grid->ClearConditions();
    grid->SetItemText(0, RowOf(grid, "NAME"), "Кофе*");
    // Item 1 is a second condition for the same field, beside "Кофе*" in item 0.
    grid->SetItemText(1, RowOf(grid, "NAME"), "Чай*");
    grid->ApplyFilter();
    TComboBox* combo = form->ConditionComboBox;
    // Applied conditions are kept in the combo box as text, so the first is found by its wording.
    // The test stops if IndexOf gives -1, which would be no usable item index.
    const int first = combo->Items()->IndexOf("(Наименование = 'Сахар')");
    ASSERT_GE(first, 0);
    combo->SetItemIndex(first);
    form->ConditionComboBoxChange(combo);
    EXPECT_EQ(Cell(grid, "NAME"), "Сахар");
    // Choosing a stored condition replaces the whole set: "Чай*" from the second item is gone, not
    // merely the first item overwritten.
    EXPECT_EQ(Cell(grid, "NAME", 1), "");
    form->ClearBtn->Click();
    EXPECT_EQ(Cell(grid, "NAME"), "");
    EXPECT_EQ(grid->ColCount(), 2);
    form->CancelBtn->Click();
  });
}

// The cell's text is parsed into the start value and the result is written back as text. An empty
// cell starts from 0; "1,5" with a decimal comma starts from 1.5, yet 0.25 is written with a
// point; 6.0 is written as "6" without decimals.
TEST_F(SearchFormServer, TheCalculatorStartsFromTheCellAndWritesItsResult) {
  struct Case {
    const char* text;
    double start;
    Variant result;
    const char* written;
  } cases[] = {
      {"", 0, Variant(6.0), "6"},
      {"1,5", 1.5, Variant(0.25), "0.25"},
      {"80", 80, Variant(std::int32_t(81)), "81"},
  };
  for (const Case& c : cases) {
    // No case starts from -1, so this value surviving means that the calculator never opened.
    double started = -1;
    pick = [&](TModalRequest& request) -> Integer {
      auto* calc = dynamic_cast<TCalculatorForm*>(request.Subject);
      if (!calc) return 0;
      // The start value is read from the top of the argument stack that the calculator has taken
      // over.
      started = static_cast<double>(calc->Args()->Top()->GetAsFloat());
      calc->ShowValue(c.result);
      calc->OkBtn->Click();
      return 0;
    };
    Search([&](TSearchForm* form) {
      TQELSearchGrid* grid = form->SearchGrid;
      grid->SetItemText(0, RowOf(grid, "PRICE"), c.text);
      // The grid asks the form through the event its form text binds.
      ASSERT_TRUE(grid->OnSelectCellValue);
      grid->OnSelectCellValue(grid, 0, RowOf(grid, "PRICE"), list->FieldByName("PRICE"));
      EXPECT_EQ(Cell(grid, "PRICE"), c.written) << c.text;
      form->CancelBtn->Click();
    });
    EXPECT_EQ(started, c.start) << c.text;
    // The call must leave nothing parked, or the next form shown could pick up stale arguments.
    EXPECT_EQ(ParkedArgs(), nullptr);
  }
  // A text that is no number shows its check and opens nothing.
  pick = [](TModalRequest&) -> Integer {
    ADD_FAILURE() << "the calculator opened";
    return 0;
  };
  Search([&](TSearchForm* form) {
    TQELSearchGrid* grid = form->SearchGrid;
    // The check fails before a picker is opened: the text stays in the cell as typed, and one
    // warning is recorded.
    grid->SetItemText(0, RowOf(grid, "PRICE"), "12abc");
    form->SearchGridSelectCellValue(grid, 0, RowOf(grid, "PRICE"), list->FieldByName("PRICE"));
    EXPECT_EQ(Cell(grid, "PRICE"), "12abc");
    form->CancelBtn->Click();
  });
  EXPECT_EQ(warnings, std::vector<std::string>{"Неверное числовое значение \"12abc\""});
}

TEST_F(SearchFormServer, TheCalendarFollowsTheRangeTable) {
  // The calendar reads no session date here.
  RootEnv->SetDataSets(static_cast<IrDataSets*>(nullptr));
  CalendarForm = Create<TCalendarForm>(Application);
  // The data sets were taken away just for the creation of the calendar; the searches below run
  // with a factory in place again.
  RootEnv->SetDataSets(Create<TDataSetFactory>());
  const std::string today = DateToStr(Date());
  // The calendar opens on the end of the range, or on the single date, or on today for an empty
  // cell. The chosen date becomes the start and the date it opened on the end: 05.03.2024 with
  // 07.03 chosen gives "07.03.2024..05.03.2024", not put in order. When both are equal, one date
  // is written.
  struct Case {
    const char* text;
    TDateTime chosen;
    const char* opened;  // the date the calendar opens on; empty: today
    std::string written;
  } cases[] = {
      {"01.03.2024..31.03.2024", EncodeDate(2024, 3, 15), "31.03.2024", "15.03.2024..31.03.2024"},
      {"05.03.2024", EncodeDate(2024, 3, 7), "05.03.2024", "07.03.2024..05.03.2024"},
      {"05.03.2024", EncodeDate(2024, 3, 5), "05.03.2024", "05.03.2024"},
      {"", EncodeDate(2024, 3, 7), "", "07.03.2024.." + today},
  };
  for (const Case& c : cases) {
    std::string opened;
    pick = [&](TModalRequest& request) -> Integer {
      auto* calendar = dynamic_cast<TCalendarForm*>(request.Subject);
      if (!calendar) return 0;
      // Read before SetDateTime, which would overwrite the date the calendar opened on.
      opened = DateToStr(calendar->MonthCalendar->DateTime());
      calendar->MonthCalendar->SetDateTime(c.chosen);
      calendar->OkBtn->Click();
      return 0;
    };
    Search([&](TSearchForm* form) {
      TQELSearchGrid* grid = form->SearchGrid;
      grid->SetItemText(0, RowOf(grid, "DOCDATE"), c.text);
      form->SearchGridSelectCellValue(grid, 0, RowOf(grid, "DOCDATE"), list->FieldByName("DOCDATE"));
      EXPECT_EQ(Cell(grid, "DOCDATE"), c.written) << c.text;
      form->CancelBtn->Click();
    });
    EXPECT_EQ(opened, *c.opened ? std::string(c.opened) : today) << c.text;
  }
  // Malformed dates show their check and open nothing; text fields nothing at all.
  pick = [](TModalRequest&) -> Integer {
    ADD_FAILURE() << "a picker opened";
    return 0;
  };
  Search([&](TSearchForm* form) {
    TQELSearchGrid* grid = form->SearchGrid;
    // A day out of range, a bad second half and a range with both ends empty: each is refused and
    // the cell keeps its text.
    for (const char* text : {"32.01.2024", "01.01.2024..x", ".."}) {
      grid->SetItemText(0, RowOf(grid, "DOCDATE"), text);
      form->SearchGridSelectCellValue(grid, 0, RowOf(grid, "DOCDATE"), list->FieldByName("DOCDATE"));
      EXPECT_EQ(Cell(grid, "DOCDATE"), text);
    }
    form->SearchGridSelectCellValue(grid, 0, RowOf(grid, "NAME"), list->FieldByName("NAME"));
    form->CancelBtn->Click();
  });
  // One warning for each of the three bad dates; the text field NAME adds none.
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(SearchFormServer, TheValueListHoldsEachValueOnceSortedAndOkWritesTheChoice) {
  // 'сахар' differs from the "Сахар" in the expected rows by case alone, and the list must show
  // the two as one value.
  datapg::Exec("INSERT INTO goods VALUES (7, 'сахар', 10, 2, NULL), (8, 'Кофе молотый', 300, 1, NULL)");
  // Reopened so that the list holds the two rows just inserted.
  list->Close();
  list->Open();
  Current(2, "NAME");
  std::vector<std::string> rows;
  std::string located;
  pick = [&](TModalRequest& request) -> Integer {
    auto* select = dynamic_cast<TSearchSelectForm*>(request.Subject);
    if (!select) return 0;
    // Row 0 is the field's title and the values follow it, all in column 1.
    for (Integer r = 0; r < select->SearchGrid->RowCount(); ++r) rows.push_back(select->SearchGrid->Cells(1, r));
    located = select->SelectedText();
    EXPECT_EQ(select->Caption(), "Выбор значения");
    // Counted with the title as row 0, row 4 is "Сахар".
    select->SearchGrid->SetRow(4);
    select->OkBtn->Click();
    return 0;
  };
  Search([&](TSearchForm* form) {
    TQELSearchGrid* grid = form->SearchGrid;
    grid->ClearConditions();
    grid->SetItemText(0, RowOf(grid, "NAME"), "Сахар");
    grid->SetDataVector(RowOf(grid, "NAME"));
    form->WizSelectedFieldMIClick(nullptr);
    // The size is checked first, so a list that came out too short fails the comparison instead of
    // reading past the end of the vector.
    EXPECT_EQ(Cell(grid, "NAME"), rows.size() > 4 ? rows[4] : "");
    form->CancelBtn->Click();
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"Наименование", "O'Brien", "Кофе молотый", "Мёд липовый", "Сахар",
                                            "ЧАЙ зелёный", "Чай чёрный"}));
  EXPECT_EQ(located, "Сахар");
  // The data set is back on its record.
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 2);
}

TEST_F(SearchFormServer, TheValueListOfAnEmptyListHoldsTheTitleAlone) {
  std::vector<std::string> rows;
  pick = [&](TModalRequest& request) -> Integer {
    auto* select = dynamic_cast<TSearchSelectForm*>(request.Subject);
    if (!select) return 0;
    for (Integer r = 0; r < select->SearchGrid->RowCount(); ++r) rows.push_back(select->SearchGrid->Cells(1, r));
    select->CancelBtn->Click();
    return 0;
  };
  Search([&](TSearchForm* form) {
    TQELSearchGrid* grid = form->SearchGrid;
    // The filter matches no record, which empties the data set the values are collected from.
    grid->SetItemText(0, RowOf(grid, "NAME"), "нет такого");
    grid->ApplyFilter();
    grid->SetDataVector(RowOf(grid, "PRICE"));
    form->WizSelectedFieldMIClick(nullptr);
    EXPECT_EQ(Cell(grid, "PRICE"), "");
    form->CancelBtn->Click();
  });
  // The title is followed by one blank row, so an empty list still has two rows.
  EXPECT_EQ(rows, (std::vector<std::string>{"Цена", ""}));
}

TEST_F(SearchFormServer, TheValueListOfAHundredThousandRowsHoldsTheirDistinctValues) {
  std::unique_ptr<TSearchFormMemList> table(
      datatest::MakeTable<TSearchFormMemList>({{"ID", ftInteger}, {"NAME", ftString, 40}}));
  // The memory table borrows the goods list's description, so the search grid can find properties
  // for its fields.
  table->list = Goods();
  for (int i = 0; i < 100000; ++i) {
    table->Append();
    table->FieldByName("ID")->SetAsInteger(i);
    // The remainder i % 1000 repeats the names v0 to v999 a hundred times each.
    table->FieldByName("NAME")->SetAsString("v" + std::to_string(i % 1000));
    table->Post();
  }
  std::size_t rows = 0;
  pick = [&](TModalRequest& request) -> Integer {
    auto* select = dynamic_cast<TSearchSelectForm*>(request.Subject);
    if (!select) return 0;
    rows = static_cast<std::size_t>(select->SearchGrid->RowCount());
    EXPECT_EQ(select->SearchGrid->Cells(1, 1), "v0");
    EXPECT_EQ(select->SearchGrid->Cells(1, 2), "v1");
    // The order is that of text, not of numbers, so "v10" comes before "v2".
    EXPECT_EQ(select->SearchGrid->Cells(1, 3), "v10");
    select->CancelBtn->Click();
    return 0;
  };
  Search([&](TSearchForm* form) {
    TQELSearchGrid* grid = form->SearchGrid;
    // Turns the open search grid from the server's list to the memory table, so the values are
    // collected from the table.
    grid->SetDataSet(table.get());
    grid->SetDataVector(RowOf(grid, "NAME"));
    form->WizSelectedFieldMIClick(nullptr);
    form->CancelBtn->Click();
  });
  // 1000 distinct names and the title row make 1001.
  EXPECT_EQ(rows, 1001u);
}

}  // namespace
}  // namespace qel
