// The published grids over real list data sets on the server: sorting by a
// title through the list's order, deleting selected records through the
// list's delete routine, F9 after another connection changed the rows,
// titles grouped by a heading among the list's fields, the rights of a grid
// and its columns, and the record grid's hint over the list definitions.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "application/qelaccessobj.h"
#include "application/qelappIntf.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "data/qellistdesc.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "platform/classes/actions.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/fields.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/graphics.h"
#include "platform/ui/uitest.h"
#include "tests/grids/listgrid_pg.h"

namespace qel {

namespace {

struct DBGridsServer : ListGridServer {
  TQELZeosSPList* goods = nullptr;
  TQELDBGrid* grid = nullptr;
  std::uint64_t now = 1000000;

  void SetUp() override {
    ListGridServer::SetUp();
    if (IsSkipped()) return;
    SetTickClock([this] { return now; });
  }
  void TearDown() override {
    SetTickClock({});
    ListGridServer::TearDown();
  }
  void Open(const std::string& listId = "GOODS", TQELDBGridOptions extra = {}) {
    goods = List(listId);
    goods->Open();
    grid = Put<TQELDBGrid>(600, 300);
    grid->SetOptions(grid->Options() + extra);
    grid->SetDataSource(Source(goods));
    grid->SetFocus();
  }
  int Id() { return goods->FieldByName("ID")->AsInteger(); }
  int VectorOf(const std::string& name) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (SameText(grid->Column(i)->FieldName(), name)) return i;
    return -1;
  }
  void ClickTitle(const std::string& name, TShiftState shift = {}) {
    now += 1000;
    const TRect cell = grid->CellRect(grid->VectorToGridIndex(VectorOf(name)), grid->FixedItemCount() - 1);
    SimulateMouseDown(grid, mbLeft, shift, cell.Left + 5, cell.Top + 3);
    SimulateMouseUp(grid, mbLeft, shift, cell.Left + 5, cell.Top + 3);
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (goods->First(); !goods->Eof(); goods->Next()) ids.push_back(Id());
    return ids;
  }
  std::string SortText() {
    TIntfRef<ISortedDataSet> sorted = IntfOf<ISortedDataSet>(goods);
    return sorted ? sorted->GetSortFields() : "<none>";
  }
};

}  // namespace

TEST_F(DBGridsServer, TitleClicksCycleTheListsOrderKeepingTheRecord) {
  Open();
  goods->Locate("ID", Variant(3), {});
  const int price = VectorOf("PRICE");
  ASSERT_GE(price, 0);
  const struct {
    const char* sort;
    Integer mark;
    std::vector<int> ids;
  } clicks[] = {
      {" PRICE ", 8, {5, 1, 3, 6, 2, 4}},
      {" PRICE DESC", 9, {4, 2, 6, 3, 1, 5}},
      // The list's own sorting leaves the rows as they stand.
      {"", -1, {}},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.sort);
    ClickTitle("PRICE");
    EXPECT_EQ(SortText(), c.sort);
    EXPECT_EQ(grid->Column(price)->Title()->IndIndex(), c.mark);
    EXPECT_EQ(Id(), 3);
    if (!c.ids.empty()) {
      EXPECT_EQ(Ids(), c.ids);
    }
    goods->Locate("ID", Variant(3), {});
  }
  // Ctrl adds a field behind the order in force.
  ClickTitle("GROUPID");
  ClickTitle("PRICE", {ssCtrl});
  EXPECT_EQ(SortText(), " GROUPID , PRICE ");
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 5, 3, 6, 4}));
}

TEST_F(DBGridsServer, CtrlDeleteRemovesTheSelectedRecordsFromTheServer) {
  Open("GOODS", {dgMultiSelect});
  goods->Locate("ID", Variant(2), {});
  std::vector<std::string> asked;
  answer = [&](TModalRequest& request) {
    asked.push_back(request.Text);
    return Integer{mrYes};
  };
  SimulateKey(VK_DOWN, {ssShift}, 0, grid);
  SimulateKey(VK_DOWN, {ssShift}, 0, grid);
  ASSERT_EQ(grid->Bookmarks()->Count(), 3);
  SimulateKey(VK_DELETE, {ssCtrl}, 0, grid);
  EXPECT_EQ(asked, (std::vector<std::string>{"Удалить элементы?"}));
  EXPECT_EQ(VarToStr(Scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM goods")), "1,5,6");
  EXPECT_FALSE(goods->ControlsDisabled());
}

TEST_F(DBGridsServer, F9ReadsTheChangedRowsAndReturnsToTheRecordByItsKey) {
  Open();
  goods->Locate("ID", Variant(4), {});
  Exec("DELETE FROM goods WHERE id IN (1, 2); UPDATE goods SET name = 'Мёд гречишный' WHERE id = 4");
  SimulateKey(VK_F9, {}, 0, grid);
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(goods->FieldByName("NAME")->AsString(), "Мёд гречишный");
  EXPECT_EQ(goods->RecordCount(), 4);
}

TEST_F(DBGridsServer, AHeadingAmongTheFieldsGroupsTheTitlesBeforeIt) {
  Open("TITLED");
  ASSERT_EQ(grid->Columns()->Count(), 2) << "the heading is no column";
  TExtendedTitles* titles = grid->ExtendedTitles();
  ASSERT_EQ(titles->LevelCount(), 1);
  ASSERT_EQ(titles->TitleCount(0), 0);
  TExtendedTitle* total = titles->Titles(0, 0);
  EXPECT_EQ(total->Caption(), "Итого");
  EXPECT_EQ(total->Alignment(), taLeftJustify);
  EXPECT_EQ(total->VectorCount(), 2);
  EXPECT_EQ(total->FontSize(), grid->Font()->Size());
  EXPECT_EQ(grid->FixedItemCount(), 2);
}

TEST_F(DBGridsServer, ALineBreakInAFieldsLabelAddsAnEmptyLevel) {
  Open("TITLEDCR");
  TExtendedTitles* titles = grid->ExtendedTitles();
  ASSERT_EQ(titles->LevelCount(), 1);
  EXPECT_EQ(titles->Titles(0, 0)->Caption(), "");
  EXPECT_EQ(titles->Titles(0, 0)->VectorCount(), 2);
  EXPECT_EQ(grid->FixedItemCount(), 2);
}

namespace {

// The rights of the program as a test gives them.
struct ListGridRights : IRootApp {
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    return -1;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  IAccessObjects* GetAccessObjects() override { return &objects; }
  void Add(Integer key, bool allowed, Integer id, Integer parentId, const std::string& name) {
    auto* entry = Create<TQELAccessObject>();
    entry->FormID = 0;
    entry->Key = key;
    entry->Allowed = allowed;
    entry->ID = id;
    entry->ParentID = parentId;
    entry->ControlID = parentId == 0 ? TQELCustomDBGrid::kAccessGrid : 0;
    entry->Name = name;
    objects.AddEntry(entry);
  }
  TQELAccessObjects objects;
};

}  // namespace

TEST_F(DBGridsServer, RightsMakeColumnsReadOnlyHideThemOrHideTheGrid) {
  ListGridRights rights;
  RootApp = &rights;
  struct Reset {
    ~Reset() { RootApp = nullptr; }
  } reset;
  rights.Add(TQELCustomDBGrid::kAccessVisible, true, 10, 0, "Товары");
  rights.Add(TQELCustomDBGrid::kAccessEdit, false, 11, 10, "Наименование@name");
  rights.Add(TQELCustomDBGrid::kAccessVisible, false, 12, 10, "Цена@");
  Open();
  ASSERT_GE(VectorOf("PRICE"), 0);
  grid->SetAccessIdent("Товары");
  EXPECT_EQ(grid->AccessIdent(), "Товары");
  EXPECT_TRUE(grid->Visible());
  EXPECT_EQ(VectorOf("PRICE"), -1);
  EXPECT_FALSE(goods->FieldByName("PRICE")->Visible());
  ASSERT_GE(VectorOf("NAME"), 0);
  EXPECT_TRUE(grid->Column(VectorOf("NAME"))->GetReadOnly());
  EXPECT_FALSE(grid->Column(VectorOf("ID"))->GetReadOnly() && !goods->FieldByName("ID")->ReadOnly());
  // A name once set stays.
  grid->SetAccessIdent("Другие");
  EXPECT_EQ(grid->AccessIdent(), "Товары");

  rights.objects.Entry(0)->Allowed = false;
  grid->ApplyAccess();
  EXPECT_FALSE(grid->Visible());
}

TEST_F(DBGridsServer, DeletingAsksTheDeleteRight) {
  ListGridRights rights;
  RootApp = &rights;
  struct Reset {
    ~Reset() { RootApp = nullptr; }
  } reset;
  Open();
  EXPECT_TRUE(grid->CanDelete());
  rights.Add(TQELCustomDBGrid::kAccessDelete, false, 20, 0, "Товары");
  grid->SetAccessIdent("Товары");
  EXPECT_FALSE(grid->CanDelete());
  TIntfRef<IDataActions> actions = IntfOf<IDataActions>(grid);
  ASSERT_TRUE(actions);
  EXPECT_FALSE(actions->CanDelete());
  EXPECT_TRUE(IntfOf<IrMultiSelect>(grid));
  TIntfRef<IAccessControl> control = IntfOf<IAccessControl>(grid);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->GetAccessId(), -300200);
}

// The grid may edit as its data source allows: the source's edit action, and
// over an empty list its insert action; a letter typed on a cell opens the
// editor only then.
// A paste of characters windows-1251 has no form for into a text cell, as
// the user makes it: Ctrl+V on the cell, or Shift+Insert in the editor the
// user opened by typing. What windows-1251 holds goes in, the box names
// what was left out as itself and by its number (read from the box the
// screen would show), and the row the server keeps is what the cell shows.
// A text of which nothing is left is not put in: the cell keeps its text,
// and the box says so.
TEST_F(DBGridsServer, APasteIntoACellPutsInWhatTheProgramCanHoldAndTellsTheRest) {
  std::vector<std::u16string> boxes;
  const TModalHook previous = SetModalHook([&boxes](TModalRequest& request) {
    EXPECT_EQ(request.Caption, "Вставка");
    boxes.push_back(ShownMessageText(dynamic_cast<TForm*>(request.Subject)));
    return Integer{IDOK};
  });
  Open();
  const std::u16string partly = u"Вставлен текст без символов, которых нет в кодировке windows-1251: «😀» (U+1F600).";
  const std::u16string none =
      u"Текст не вставлен: ни одного его символа нет в кодировке windows-1251: «😀» (U+1F600), «茶» (U+8336).";
  // "Лор", a smiling face and "чай"; the face, the Chinese for tea and the
  // face again; in UTF-8.
  const char* const mixed = "\xD0\x9B\xD0\xBE\xD1\x80 \xF0\x9F\x98\x80 \xD1\x87\xD0\xB0\xD0\xB9";
  const char* const foreign = "\xF0\x9F\x98\x80\xE8\x8C\xB6\xF0\x9F\x98\x80";
  struct Case {
    const char* how;
    int id;
    char typedFirst;  // opens the editor with this key first; 0 none
    Word key;
    TShiftState shift;
    const char* pasted;
    const std::u16string& told;
    const char* shown;  // nil: the text the row had
  };
  const Case cases[] = {
      {"Ctrl+V on the cell", 1, 0, 'V', {ssCtrl}, mixed, partly, "Лор  чай"},
      {"Shift+Insert in the editor", 2, 'z', VK_INSERT, {ssShift}, mixed, partly, "zЛор  чай"},
      {"nothing left, Ctrl+V on the cell", 3, 0, 'V', {ssCtrl}, foreign, none, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    boxes.clear();
    const std::string name = "SELECT name FROM goods WHERE id = " + std::to_string(c.id);
    const std::string shown = c.shown ? c.shown : Scalar(name).AsString();
    ASSERT_TRUE(goods->Locate("ID", Variant(c.id), {}));
    grid->SetDataVector(VectorOf("NAME"));
    TWinControl* target = grid;
    if (c.typedFirst) {
      SimulateKey(0, {}, c.typedFirst, grid);
      ASSERT_TRUE(grid->EditorShowing());
      target = grid->InplaceEditor();
    }
    SetClipboardUtf8(c.pasted);
    SimulateKey(c.key, c.shift, 0, target);
    EXPECT_EQ(boxes, std::vector<std::u16string>{c.told});
    if (c.shown) {
      ASSERT_TRUE(grid->EditorShowing());
      EXPECT_EQ(grid->InplaceEditor()->Text(), shown);
    } else {
      if (grid->EditorShowing()) {
        EXPECT_EQ(grid->InplaceEditor()->Text(), shown);
      }
      EXPECT_EQ(goods->FieldByName("NAME")->AsString(), shown);
    }
    SimulateKey(VK_DOWN, {}, 0, grid);  // leaving the record posts it
    EXPECT_EQ(goods->State(), dsBrowse);
    EXPECT_EQ(Scalar(name).AsString(), shown);
  }
  SetModalHook(previous);
}

TEST_F(DBGridsServer, EditingFollowsTheDataSourcesActions) {
  goods = List("GOODS");
  goods->Open();
  auto* source = Create<TQELDataSource>(form);
  auto* edit = Create<TAction>(form);
  auto* insert = Create<TAction>(form);
  source->SetEditAction(edit);
  source->SetInsertAction(insert);
  source->SetDataSet(goods);
  grid = Put<TQELDBGrid>(600, 300);
  grid->SetDataSource(source);
  grid->SetFocus();
  TIntfRef<IDataActions> actions = IntfOf<IDataActions>(grid);
  ASSERT_TRUE(actions);
  struct Case {
    bool empty, editEnabled, insertEnabled, mayEdit;
  };
  const Case cases[] = {
      {false, true, true, true},
      {false, false, true, false},  // the edit action is off
      {false, true, false, true},   // rows to edit: the insert action does not count
      {true, true, true, true},     // an empty list is edited by inserting
      {true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "empty " << c.empty << ", edit " << c.editEnabled << ", insert "
                                    << c.insertEnabled);
    goods->Close();
    goods->Params()->ParamByName("FILTER")->SetAsString(c.empty ? "ID < 0" : "");
    goods->Open();
    edit->SetEnabled(c.editEnabled);
    insert->SetEnabled(c.insertEnabled);
    EXPECT_EQ(actions->CanEdit(), c.mayEdit);
    if (c.empty) continue;
    grid->SetDataVector(VectorOf("NAME"));
    SimulateKey(0, {}, 'Ч', grid);
    EXPECT_EQ(grid->EditorShowing(), c.mayEdit);
    SimulateKey(VK_ESCAPE, {}, 0, grid);
    if (goods->State() != dsBrowse) goods->Cancel();
  }
  EXPECT_EQ(Scalar("SELECT name FROM goods WHERE id = 1").AsString(), "Чай чёрный");
}

namespace {

struct ListGridHintAnswer : TObject {
  void Answer(Integer x, Integer, std::string& text) { text = "x=" + std::to_string(x); }
};

}  // namespace

TEST_F(DBGridsServer, TheCellHintIsTheDescriptorsHintWhereItSaysMore) {
  Open();
  TField* price = goods->FieldByName("PRICE");
  auto* desc = dynamic_cast<TDisplayedFieldDesc*>(GetPropControl(price)->GetFieldDescObject());
  ASSERT_NE(desc, nullptr);
  desc->SetFieldHint("Цена за единицу");
  const auto middleOf = [&](const std::string& field) {
    const TRect cell = grid->CellRect(grid->VectorToGridIndex(VectorOf(field)), grid->FixedItemCount());
    return TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
  };
  const TPoint overPrice = middleOf("PRICE");
  const TPoint overName = middleOf("NAME");
  SimulateMouseMove(grid, {}, overPrice.X, overPrice.Y);
  EXPECT_EQ(grid->Hint(), "Цена за единицу");
  EXPECT_TRUE(grid->ShowHint());
  SimulateMouseMove(grid, {}, overName.X, overName.Y);
  EXPECT_FALSE(grid->ShowHint()) << "a hint that only repeats the caption is none";
  // Over the titles there is no cell hint.
  std::string hint = "x";
  grid->GetCellHint(hint, overPrice.X, 2);
  EXPECT_EQ(hint, "");
  // The column's hint is kept until the mouse is over another column.
  grid->GetCellHint(hint, overPrice.X, overPrice.Y);
  desc->SetFieldHint("Другая");
  grid->GetCellHint(hint, overPrice.X, overPrice.Y);
  EXPECT_EQ(hint, "Цена за единицу");
  // A handler answers instead.
  ListGridHintAnswer answerer;
  grid->HintRequest = EventOf<&ListGridHintAnswer::Answer>(&answerer);
  grid->GetCellHint(hint, 7, 9);
  EXPECT_EQ(hint, "x=7");
}

// ---- The record grid's hint over the list definitions ---------------------------------------

namespace {

struct HintCall {
  std::string root;
  Integer tag;
  Integer number;
};
std::vector<HintCall> listGridHintCalls;

void ListGridCountingHint(std::string& result, TField* field, const std::string& root, Integer tag,
                          Integer number) {
  listGridHintCalls.push_back({root, tag, number});
  result = field->FieldName() + " " + root + ":" + std::to_string(tag) + "/" + std::to_string(number);
}

}  // namespace

TEST_F(DBGridsServer, TheRecordGridHintsAtAParameterReferenceOnceperReference) {
  const TParamHintProc saved = ParamHintHook;
  ParamHintHook = &ListGridCountingHint;
  struct Restore {
    TParamHintProc hook;
    ~Restore() { ParamHintHook = hook; }
  } restore{saved};
  listGridHintCalls.clear();
  TQELDBRecordGrid::ForgetParamHint();

  TQELZeosSPList* lists = List("фп_списки", ":ID, NULL, :FILTER, :ORDER", "ROOTID");
  lists->Open();
  auto* recGrid = Put<TQELDBRecGrid>(600, 200);
  recGrid->SetFirstColWidth(100);
  recGrid->SetDataSource(Source(lists));
  int row = -1;
  for (int i = 0; i < recGrid->Columns()->Count(); ++i)
    if (SameText(recGrid->Column(i)->FieldName(), "MODIFYSQL")) row = recGrid->VectorToGridIndex(i);
  ASSERT_GE(row, 0);
  const std::string value = lists->FieldByName("MODIFYSQL")->AsString();
  const TRect cell = recGrid->CellRect(1, row);
  // The middle of a character of the text, measured as the grid measures.
  auto xOf = [&](const std::string& prefix) {
    TBitmap measure;
    measure.Canvas()->Font()->Assign(recGrid->Column(0)->Font());
    return recGrid->ColWidths(0) + measure.Canvas()->TextWidth(prefix) + 2;
  };
  const Integer y = cell.Top + 3;
  std::string hint;
  recGrid->GetCellHint(hint, xOf("EXEC goods_i :1, :2, :1"), y);
  ASSERT_EQ(listGridHintCalls.size(), 1u);
  EXPECT_EQ(listGridHintCalls[0].root, "GOODS");
  EXPECT_EQ(listGridHintCalls[0].tag, 12);
  EXPECT_EQ(listGridHintCalls[0].number, 3);
  recGrid->GetCellHint(hint, xOf("EXEC goods_i :1, :2, :"), y);
  EXPECT_EQ(listGridHintCalls.size(), 1u) << "the same reference asks no query";

  recGrid->GetCellHint(hint, xOf("EXEC goods_i :1, :"), y);
  ASSERT_EQ(listGridHintCalls.size(), 2u);
  EXPECT_EQ(listGridHintCalls[1].tag, 2);
  EXPECT_EQ(listGridHintCalls[1].number, 2);
  EXPECT_EQ(hint, "modifysql GOODS:2/2");
  // A reference in the second statement counts its commas from the ";".
  recGrid->GetCellHint(hint, xOf(value.substr(0, value.find(":5"))), y);
  ASSERT_EQ(listGridHintCalls.size(), 3u);
  EXPECT_EQ(listGridHintCalls[2].tag, 5);
  EXPECT_EQ(listGridHintCalls[2].number, 1);
}

}  // namespace qel

namespace qel {

// A list data set made by the program's factory, as windows make theirs: the
// grid reads the list's setup through the factory's own select-procedure data
// sets on the server, and its row window follows the grid's height.
TEST_F(DBGridsServer, AFactoryListIsArrangedByItsStoredSetup) {
  UseTheProgramsFactory();
  TDataSet* list = CreateListDataSet(form, "Arranged", "ARRANGED", ":ID, NULL, :FILTER, :ORDER", "ID", nullptr);
  ASSERT_NE(list, nullptr);
  list->Open();
  grid = Put<TQELDBGrid>(600, 300);
  grid->SetDataSource(Source(list));
  ASSERT_NE(grid->View(), nullptr);
  std::vector<std::string> shown;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Column(i)->Visible()) shown.push_back(UpperCase(grid->Column(i)->FieldName()));
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "PRICE");
  EXPECT_EQ(shown[1], "NAME");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "ID"), 0);

  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());
  EXPECT_EQ(grid->DataItemCount(), 6);
  grid->SetBounds(0, 0, 600, 60);
  EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleItemCount());
  EXPECT_LT(grid->DataItemCount(), 6);
  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());
  grid->SetDataSource(nullptr);
}

}  // namespace qel
