// The grid frame and its kin on real widgets over in-memory lists: the
// pop-up over each kind of cell, rounding, the group-heading names, the
// hidden-columns menu, copying, pasting and selecting through the items,
// the maker's items, and tree nodes dropped on the grid.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldblistctrls.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "forms/qelrecgridfr.h"
#include "forms/qeltreefr.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "grids/qeltextstyles.h"
#include "platform/classes/datamodule.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/menus.h"
#include "platform/ui/uitest.h"

namespace qel {

// The main window's settings panel as the go-to items reach it.
class TGridFramesMainF : public TComponent, public IrMainF, public IrSetupFr {
  QEL_CLASS(TGridFramesMainF, TComponent)
  QEL_INTERFACES

public:
  explicit TGridFramesMainF(TComponent* owner) : TComponent(owner) {}
  void SetSetupPanel(IrSetupFr*) override {}
  void ReleaseSetupPanel(IrSetupFr*) override {}
  bool HasSetupPanel() override { return hasPanel; }
  // Hands out the object itself as the panel, since the class implements both interfaces, or null
  // once a test clears hasPanel.
  IrSetupFr* GetSetupPanel() override { return hasPanel ? this : nullptr; }
  IrSetupFr* NeedSetupPanel() override {
    // Where GetSetupPanel answers null, this one throws. The maker's test clears hasPanel and then
    // expects exactly this message from a script item.
    if (!hasPanel) throw Exception("Панель настроек не найдена");
    return this;
  }
  TObject* ShowModalActive() override { return nullptr; }
  TComponent* GetCurrentComponent() override { return nullptr; }
  void SetCurrentComponent(TComponent*) override {}
  void SetupPanelGoSetup(const std::string& name) override { calls.push_back("setup " + name); }
  // Joins the arguments with single blanks, so the name "ТоварыОкно", the number 0 and the text
  // "0" are logged as "script ТоварыОкно 0 0".
  void SetupPanelGoScript(const std::string& name, Integer number, const std::string& text) override {
    calls.push_back("script " + name + " " + std::to_string(number) + " " + text);
  }
  void SetupPanelPrepareProjectItems(TComponent*, TComponent*, const Variant&, bool) override {}
  bool hasPanel = true;
  // The go-to calls in the order they came, as plain strings, so that a test can compare the whole
  // sequence at once.
  std::vector<std::string> calls;
};

// A window hosting frames that names its script.
class TGridFramesClientForm : public TForm, public IXQELClientForm {
  QEL_CLASS(TGridFramesClientForm, TForm)
  QEL_INTERFACES

public:
  explicit TGridFramesClientForm(TComponent* owner) : TForm(owner, 0) {}
  TRootEnv* GetRootEnv() override { return nullptr; }
  void ClientFormReserved2() override {}
  void ClientFormReserved3() override {}
  void ClientFormReserved4() override {}
  void ClientFormReserved5() override {}
  Integer GetObjectID() override { return 0; }
  // The script name a frame reads from its window. An empty one stands for a window without a
  // script, and the go-to-script item must then stay hidden.
  std::string GetObjectText() override { return scriptName; }
  void SetBoundsAndShow(Integer, Integer, Integer, Integer) override {}
  void RefreshTree() override {}
  std::string scriptName;
};

// A grid frame whose grid counts as having three title rows.
class TGridFramesTallFrame : public TGridFrame {
  QEL_CLASS(TGridFramesTallFrame, TGridFrame)

public:
  explicit TGridFramesTallFrame(TComponent* owner) : TGridFrame(owner) {}

protected:
  // Replaces the count the frame would take from its grid, which gives the hidden-columns menu a
  // second heading level without a list that has nested headings.
  Integer TitleRowCount() const override { return 3; }
};

QEL_RTTI(TGridFramesMainF) {
  c.Implements<IrMainF>();
  c.Implements<IrSetupFr>();
}
QEL_RTTI(TGridFramesClientForm) { c.Implements<IXQELClientForm>(); }
QEL_RTTI(TGridFramesTallFrame) {}

namespace {

// The fixture swaps the program's globals (RootEnv, DefaultDescList) for its own and puts them
// back afterwards. A test that needs rows calls Open before Frame, because Frame attaches whatever
// source holds at that moment. Without Open that is null, and the frame stands on no data.
struct GridFrames : ::testing::Test {
  TDBDescList* savedDefault = nullptr;
  TQELDescList* registry = nullptr;
  TRootEnv* savedEnv = nullptr;
  TRootEnv* env = nullptr;
  TListDesc* list = nullptr;
  TGridFramesClientForm* form = nullptr;
  TMemDataSet* table = nullptr;
  TDataSource* source = nullptr;
  std::vector<TModalRequest> asked;

  void SetUp() override {
    InitializeUnits();
    CreateTextStyles();
    // Saved before the new environment takes its place, so that TearDown can put back what the
    // previous test or the program had.
    savedEnv = RootEnv;
    env = Create<TRootEnv>();
    RootEnv = env;
    RegisterListDescClasses();
    savedDefault = DefaultDescList;
    // Cleared before GetDescList is asked, so that the registry does not start from the default
    // list of the program. Its own lists become the default right after.
    DefaultDescList = nullptr;
    registry = GetDescList();
    DefaultDescList = registry->Lists();
    list = registry->AddListDesc("GOODS");
    // The order counts, since a heading covers the properties before it. ID, NAME, PRICE and NOTE
    // get the indexes 0 to 3 and fall under "-Цены" at index 4, while WEIGHT at 5 follows the
    // heading and stays outside it. The expected menu tags are built from that 4.
    for (const char* name : {"ID", "NAME", "PRICE", "NOTE", "-Цены", "WEIGHT"})
      FindOrAddPropDesc(list->Owner(), name)->Field();
    form = Create<TGridFramesClientForm>(nullptr);
    form->SetBounds(0, 0, 640, 480);
    // Answers 0 to each modal request and keeps a copy, so that no dialog can stop the run waiting
    // for a user.
    SetModalHook([this](TModalRequest& request) -> Integer {
      asked.push_back(request);
      return 0;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to go before the fixture does.
    SetModalHook({});
    // The window owns the frames, the table and the source, so they go here, while the registry
    // whose descriptors they use still exists.
    delete form;
    FreeQELApp();  // the application object adopts the registry once it exists
    // The registry may already have gone with the application object. Deleting it without asking
    // would then free it twice.
    if (IsLiveObject(registry)) delete registry;
    DefaultDescList = savedDefault;
    RootEnv = savedEnv;
    delete env;
    // A global that the maker's test leaves set after its last pass. The next test would otherwise
    // see the maker's menu.
    MakerUser = false;
  }

  // GOODS with three rows: ID, NAME, PRICE (a float), NOTE, WEIGHT.
  void Open() {
    // The fields must be defined before CreateDataSet, and the list is bound before the rows
    // arrive. The heading "-Цены" has no field of its own here, as it is a property of the list
    // alone.
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 30);
    table->FieldDefs()->Add("PRICE", ftFloat);
    table->FieldDefs()->Add("NOTE", ftString, 30);
    table->FieldDefs()->Add("WEIGHT", ftInteger);
    table->CreateDataSet();
    auto* control = Create<TListControl>(table);
    control->SetObjectDescByName("GOODS");
    // Needs the list chosen on the line before: it ties the fields to the properties of GOODS by
    // way of the control. The rounding test relies on this when it expects a format set on PRICE
    // to show up in the property too.
    control->BindPropControls();
    // Row 2, for example, is ID 2, "row2", 2.5, "n" and WEIGHT 2. The binary fractions of 1.25 are
    // exact, so the display texts need no tolerance.
    for (int i = 1; i <= 3; ++i)
      table->AppendRecord({Variant(i), Variant("row" + std::to_string(i)), Variant(i * 1.25), Variant("n"), Variant(i)});
    // Appending leaves the cursor on the last row. The tests count on the first one being current,
    // as when the copied cell must read "1".
    table->First();
    source = Create<TDataSource>(form);
    source->SetDataSet(table);
  }
  template <class F = TGridFrame>
  F* Frame() {
    auto* frame = Create<F>(form);
    frame->SetParent(form);
    // Replaces whatever source the frame found for itself when it was created.
    frame->SetDataSource(source);
    // The pop-up is placed by cell rectangles and screen coordinates, so the window is shown
    // before a test asks for them.
    form->Show();
    return frame;
  }
  // Pops the grid's menu up over the middle of a cell (column 0: the
  // indicator).
  // Over the first row of data, below however many title rows the grouped
  // headings make.
  static Integer FirstDataRow(TGridFrame* frame) { return frame->DBGrid->FixedRows(); }
  static void PopupOver(TGridFrame* frame, Integer col, Integer row) {
    const TRect cell = frame->DBGrid->CellRect(col, row);
    // Takes the middle of the cell, so that rounding at a border cannot pick its neighbour, and
    // turns it into screen coordinates, which Popup expects. A cell from 20 to 100 is hit at 60.
    const TPoint at = frame->DBGrid->ClientToScreen(Point((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    frame->DBGridPopupMenu->Popup(at.X, at.Y);
  }
  // Gives the grid's column number, in which 0 is the indicator, hence the added 1: the first data
  // column is 1. Callers that need the index among the data columns take 1 off again.
  static Integer ColumnOf(TGridFrame* frame, const std::string& field) {
    for (int i = 0; i < frame->DBGrid->Columns()->Count(); ++i)
      if (frame->DBGrid->Column(i)->FieldName() == field) return i + 1;
    // No column shows the field. The value is not a valid column, so a caller must know that the
    // field is in the grid.
    return -1;
  }
};

TEST_F(GridFrames, EveryKinReadsItsFormTextAndPlacesItsGrid) {
  // The frames are made without data and the window is not shown, so what is checked is the state
  // the form texts leave behind.
  auto* grid = Create<TGridFrame>(form);
  auto* record = Create<TRecGridFrame>(form);
  auto* tree = Create<TTreeFrame>(form);
  EXPECT_EQ(grid->GroupBox->FilterCaption(), "Перечень");
  EXPECT_EQ(record->GroupBox->FilterCaption(), "Элемент");
  EXPECT_FALSE(record->GroupBox->FilterVisible());
  EXPECT_FALSE(record->GroupBox->RecCountVisible());
  EXPECT_EQ(grid->DBGrid->Parent(), grid->GroupBox);
  EXPECT_EQ(grid->DBGrid->Align(), alClient);
  EXPECT_EQ(grid->DBGrid->PopupMenu(), grid->DBGridPopupMenu);
  EXPECT_TRUE(grid->DBGrid->TabOnReturn());
  EXPECT_EQ(record->DBGrid->PopupMenu(), record->GridPopupMenu);
  // One record as a property grid that asks before it deletes.
  auto* objGrid = dynamic_cast<TQELObjGrid*>(record->DBGrid);
  // Stops the test here if the record frame holds another kind of grid, as the next lines use the
  // pointer.
  ASSERT_NE(objGrid, nullptr);
  EXPECT_TRUE(objGrid->ConfirmDelete());
  EXPECT_TRUE(objGrid->DBOptions().Contains(dgEditing));
  EXPECT_TRUE(tree->DBTreeView->ReadOnly());
  EXPECT_TRUE(tree->DBTreeView->RightClickSelect());
  EXPECT_EQ(tree->DBTreeView->FieldTextStyle(), "TEXTSTYLE");
}

TEST_F(GridFrames, WithoutASourceTheGridsTakeTheObjectTableOfTheCurrentRoot) {
  // The case without a root runs first, since the root made in the second pass would still be the
  // current one afterwards.
  for (bool withRoot : {false, true}) {
    SCOPED_TRACE(withRoot);
    TDataSource* objects = nullptr;
    if (withRoot) {
      auto* root = Create<TQELRoot>(nullptr);
      auto* module = Create<TDataModule>(root);
      // The two names are what the frames have to go by: nothing else connects them to this
      // source.
      module->SetName("ObjDM");
      objects = Create<TDataSource>(module);
      objects->SetName("ObjDS");
    }
    auto* grid = Create<TGridFrame>(form);
    auto* record = Create<TRecGridFrame>(form);
    EXPECT_EQ(grid->DataSource(), objects);
    EXPECT_EQ(grid->DBGrid->DataSource(), objects);
    EXPECT_EQ(record->DBGrid->DataSource(), objects);
    delete grid;
    delete record;
  }
}

TEST_F(GridFrames, TheRecordGridTakesItsCaptionFromTheMastersCaption) {
  const struct {
    const char* caption;  // nil: the master has no CAPTION field
    // An empty caption and a missing field both give an empty text, but by different ways: in the
    // last case the master has no CAPTION field and no row at all, and reading it must not fail.
    const char* expected;
  } cases[] = {{"Товар", "Товар"}, {"", ""}, {nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption ? c.caption : "none");
    auto* root = Create<TQELRoot>(nullptr);
    auto* module = Create<TDataModule>(root);
    module->SetName("ObjDM");
    auto* master = Create<TMemDataSet>(module);
    master->FieldDefs()->Add("ID", ftInteger);
    if (c.caption) master->FieldDefs()->Add("CAPTION", ftString, 30);
    master->CreateDataSet();
    if (c.caption) master->AppendRecord({Variant(1), Variant(c.caption)});
    auto* masterSource = Create<TDataSource>(module);
    masterSource->SetDataSet(master);
    auto* detail = Create<TMemDataSet>(module);
    detail->FieldDefs()->Add("ID", ftInteger);
    detail->CreateDataSet();
    // The grid gets the detail table, not the master, so the caption can be reached only by
    // following this link from the detail's side.
    detail->SetMasterSource(masterSource);
    auto* objects = Create<TDataSource>(module);
    objects->SetName("ObjDS");
    objects->SetDataSet(detail);
    auto* frame = Create<TRecGridFrame>(form);
    EXPECT_EQ(frame->DBGrid->DataSource(), objects);
    EXPECT_EQ(frame->DBGrid->Caption(), c.expected);
    // The frame goes first because its grid still points to a source that the root owns.
    delete frame;
    delete root;
  }
}

TEST_F(GridFrames, ThePopupOverEachKindOfCell) {
  Open();
  TGridFrame* frame = Frame();
  // The three data columns have the same group caption and differ in rounding, which is offered
  // for the float PRICE and not for the text NAME or the integer ID.
  const struct {
    const char* field;  // nil: the indicator
    bool hideEnabled;
    const char* hide;
    bool rounding;
  } cases[] = {
      {nullptr, false, "Скрыть", false},
      // The heading "-Цены" that follows them groups these columns, so the
      // grid has two title rows and the item names the group.
      {"PRICE", true, "Скрыть \"Цены\"", true},
      {"NAME", true, "Скрыть \"Цены\"", false},
      {"ID", true, "Скрыть \"Цены\"", false},
  };
  // Rows are counted from 0, so with two title rows the first record sits in grid row 2. A wrong
  // count here would pop the menu up over a heading.
  ASSERT_EQ(FirstDataRow(frame), 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field ? c.field : "indicator");
    PopupOver(frame, c.field ? ColumnOf(frame, c.field) : 0, FirstDataRow(frame));
    EXPECT_EQ(frame->HideGridColumnMI->Enabled(), c.hideEnabled);
    EXPECT_EQ(frame->HideGridColumnMI->Caption(), c.hide);
    EXPECT_EQ(frame->OkruglDataMI->Visible(), c.rounding);
    if (c.field) {
      // The tag packs the heading level and the property index as level * 1024 + index. For
      // "-Цены", level 1 and index 4, that makes 1028.
      EXPECT_EQ(frame->HideGridColumnMI->Tag(), 1024 + list->FindPropDesc("-Цены")->Index());
    }
    // Not the maker's user: no go-to items, the user's own setup items.
    EXPECT_FALSE(frame->GoSetup->Visible());
    EXPECT_FALSE(frame->GoScript->Visible());
    EXPECT_EQ(frame->SaveSetupMI->Caption(), "Сохранить настройки");
    EXPECT_TRUE(frame->RestoreDefaultSetupMI->Visible());
  }
}

TEST_F(GridFrames, RoundingSetsTheDisplayAndEditFormats) {
  Open();
  TGridFrame* frame = Frame();
  // The tag is the power of ten to round to, so its zeros give the decimals: 1 leaves none, 100
  // gives ",0.00". The display format has a leading comma for the thousands separator, which the
  // edit format goes without.
  const struct {
    Integer tag;
    const char* display;
    const char* edit;
  } cases[] = {
      {1, ",0", "0"},         {10, ",0.0", "0.0"},           {100, ",0.00", "0.00"},
      {1000, ",0.000", "0.000"}, {1000000, ",0.000000", "0.000000"},
  };
  TField* price = table->FieldByName("PRICE");
  TPropDesc* prop = list->FindPropDesc("PRICE");
  for (const auto& c : cases) {
    // The menu is popped up anew on every pass, because the items work on the field it was last
    // opened over.
    PopupOver(frame, ColumnOf(frame, "PRICE"), FirstDataRow(frame));
    ASSERT_EQ(frame->PopupField(), price);
    TMenuItem* item = nullptr;
    // Finds the item by its tag, so that the order of the sub-menu does not matter to the test.
    for (int i = 0; i < frame->OkruglDataMI->Count(); ++i)
      if (frame->OkruglDataMI->Items(i)->Tag() == c.tag) item = frame->OkruglDataMI->Items(i);
    ASSERT_NE(item, nullptr) << c.tag;
    item->Click();
    EXPECT_EQ(static_cast<TNumericField*>(price)->DisplayFormat(), c.display) << c.tag;
    // The format has to reach the list's property as well as the field, or the two would disagree
    // about the same column.
    EXPECT_EQ(prop->DisplayFormat(), c.display) << c.tag;
    EXPECT_EQ(prop->EditFormat(), c.edit) << c.tag;
  }
  // The last case leaves six decimals, so the first row's 1.25 is shown with four zeros added.
  // There are no thousands for the comma to separate.
  EXPECT_EQ(price->DisplayText(), "1.250000");
}

TEST_F(GridFrames, GroupHeadingNamesFollowTheWalkOverTheDescriptors) {
  // As the cases show, the walk goes on from the column and takes up to row + 1 headings, but no
  // more than titleRows - 1. With three title rows, row 0 gives "In" and rows 1 and 2 give "Out /
  // In", outer name first. A bare "-" uses up a level without adding a name. In the last case "-X"
  // is passed over, being a first-level heading of B, and "-Out" right after it is the second
  // level for A too.
  const struct {
    std::vector<const char*> layout;  // the column's property first
    Integer titleRows, row;
    const char* name;  // "": no heading
    Integer tag;
  } cases[] = {
      {{"A", "-G", "B"}, 2, 1, "G", 1024 + 1},
      {{"A", "-G", "B"}, 2, 0, "G", 1024 + 1},
      {{"A", "B"}, 2, 1, "", 0},
      {{"A", "-In", "-Out", "B"}, 3, 2, "Out / In", 2048 + 2},
      {{"A", "-In", "-Out", "B"}, 3, 1, "Out / In", 2048 + 2},
      {{"A", "-In", "-Out", "B"}, 3, 0, "In", 1024 + 1},
      {{"A", "-", "-Out", "B"}, 3, 2, "Out", 2048 + 2},
      {{"A", "-G1", "B", "-G2"}, 2, 1, "G1", 1024 + 1},
      {{"A", "-In", "B", "-X", "-Out"}, 3, 2, "Out / In", 2048 + 4},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A list of its own for each case, LAYOUT1, LAYOUT2 and so on, so that the properties of
    // earlier cases cannot join the walk.
    TListDesc* layout = registry->AddListDesc("LAYOUT" + std::to_string(++n));
    for (const char* name : c.layout) FindOrAddPropDesc(layout->Owner(), name);
    // Starts at 0, the value expected when no heading is found. Otherwise it comes back as level *
    // 1024 + index, such as 2048 + 4 for a second-level heading at index 4.
    Integer tag = 0;
    EXPECT_EQ(GridHeadingName(layout->PropList(), 0, c.titleRows, c.row, tag), c.name) << "case " << n;
    EXPECT_EQ(tag, c.tag) << "case " << n;
  }
}

TEST_F(GridFrames, TheHiddenColumnsMenu) {
  Open();
  TGridFrame* flat = Frame();
  // With every column visible there is nothing to offer, and the menu is left with its cancel
  // item.
  flat->DBGrid->SetVisibleFields("*");
  flat->ShowGridColumnsMIClick(nullptr);
  ASSERT_EQ(flat->ShowGridColumnsMI->Count(), 1);
  EXPECT_EQ(flat->ShowGridColumnsMI->Items(0)->Caption(), "Отменить");
  EXPECT_TRUE(flat->ShowGridColumnsMI->Items(0)->Default());

  flat->DBGrid->SetHiddenFields("*");  // the columns of the visible list only
  flat->DBGrid->SetVisibleFields("ID;NAME");
  flat->ShowGridColumnsMIClick(nullptr);
  std::vector<std::string> captions;
  // Starts at 1, as the first item is not a column. It is checked separately below.
  for (int i = 1; i < flat->ShowGridColumnsMI->Count(); ++i)
    captions.push_back(flat->ShowGridColumnsMI->Items(i)->Caption());
  // From the last property to the first; the heading "-Цены" gives the grid
  // two title rows, so the hidden columns before it go under it.
  EXPECT_EQ(captions, (std::vector<std::string>{"WEIGHT", "Цены"}));
  EXPECT_NE(flat->ShowGridColumnsMI->Items(0)->Caption(), "Отменить");
  EXPECT_EQ(flat->ShowGridColumnsMI->Tag(), -1);

  // With three title rows the columns before a heading go under it, and a
  // sub-menu of several items offers them all first.
  auto* tall = Frame<TGridFramesTallFrame>();
  tall->DBGrid->SetHiddenFields("*");
  tall->DBGrid->SetVisibleFields("ID");
  tall->ShowGridColumnsMIClick(nullptr);
  TMenuItem* menu = tall->ShowGridColumnsMI;
  ASSERT_EQ(menu->Count(), 3);  // the first item, WEIGHT, "Цены"
  EXPECT_EQ(menu->Items(1)->Caption(), "WEIGHT");
  TMenuItem* prices = menu->Items(2);
  EXPECT_EQ(prices->Caption(), "Цены");
  // Level 2 this time, and still index 4 of "-Цены", which makes 2052.
  EXPECT_EQ(prices->Tag(), 2 * 1024 + 4);
  std::vector<std::string> under;
  for (int i = 0; i < prices->Count(); ++i) under.push_back(prices->Items(i)->Caption());
  // Again from the last property to the first. ID is missing because it is visible, and WEIGHT
  // because it comes after the heading and has its own item in the main menu.
  EXPECT_EQ(under, (std::vector<std::string>{"Показать все", "-", "NOTE", "PRICE", "NAME"}));
  // The item that shows the whole group carries the tag of the group's menu, not that of a single
  // column.
  EXPECT_EQ(prices->Items(0)->Tag(), prices->Tag());
}

TEST_F(GridFrames, TheCopyPasteAndSelectionItemsDriveTheGrid) {
  Open();
  TGridFrame* frame = Frame();
  // Adds to the options the grid has instead of replacing them. Selecting the rows further down
  // needs this one.
  frame->DBGrid->SetOptions(frame->DBGrid->Options() + TQELDBGridOptions{dgMultiSelect});
  frame->DBGrid->SetFocus();
  frame->DBGrid->SetDataVector(0);
  // Emptied first, so that the "1" below can only come from the copy: it is the ID of the first
  // row.
  Clipboard()->SetAsText("");
  frame->CopyCellMI->Click();
  EXPECT_EQ(Clipboard()->AsText(), "1");
  frame->CopyGridMI->Click();
  const std::string without = Clipboard()->AsText();
  frame->CopyTGridMI->Click();
  const std::string with = Clipboard()->AsText();
  EXPECT_NE(without.find("row3"), std::string::npos);
  EXPECT_GT(with.size(), without.size());
  // The copy with titles must end in exactly the text of the copy without them. Whatever is longer
  // stands in front.
  EXPECT_EQ(with.substr(with.size() - without.size()), without);

  // Ctrl+D: the clipboard's value into the current column of every row.
  frame->DBGrid->SetDataVector(ColumnOf(frame, "NOTE") - 1);
  Clipboard()->SetAsText("all");
  table->First();
  frame->PasteAllMI->Click();
  // Walks the whole table, as pasting into the current row alone would pass a check of one record.
  for (table->First(); !table->Eof(); table->Next()) EXPECT_EQ(table->FieldByName("NOTE")->AsString(), "all");

  frame->MIMSAll->Click();
  EXPECT_EQ(frame->DBGrid->Bookmarks()->Count(), 3);
  frame->MIMSClear->Click();
  EXPECT_EQ(frame->DBGrid->Bookmarks()->Count(), 0);
}

TEST_F(GridFrames, TheMakersUserGoesToTheSetupAndTheScript) {
  Open();
  // Lives on the stack while env keeps a plain pointer to it, so the pointer is cleared at the end
  // of the test.
  TGridFramesMainF mainF(nullptr);
  env->MainF = static_cast<IrMainF*>(&mainF);
  TGridFrame* frame = Frame();
  TRecGridFrame* record = Create<TRecGridFrame>(form);
  // The record frame is not made through Frame, so it needs its source set by hand.
  record->DBGrid->SetDataSource(source);
  for (const char* script : {"", "ТоварыОкно"}) {
    SCOPED_TRACE(script);
    form->scriptName = script;
    for (bool maker : {false, true}) {
      MakerUser = maker;
      // Cell 1, 1 is in the second title row. That is enough here, since the go-to items depend on
      // the user and the window, not on the cell.
      PopupOver(frame, 1, 1);
      record->GridPopupMenu->Popup(0, 0);
      for (TMenuItem* item : {frame->GoSetup, record->GoSetupMI}) {
        EXPECT_EQ(item->Visible(), maker);
        if (maker) {
          // The setup name and the list name (none: an in-memory table) differ.
          EXPECT_EQ(item->Caption(), "Перейти на GOODS()");
        }
      }
      for (TMenuItem* item : {frame->GoScript, record->GoScriptMI}) {
        // The first character tells whether the script name is empty. Both conditions must hold:
        // the maker's user and a window that names a script.
        EXPECT_EQ(item->Visible(), maker && *script);
        if (maker && *script) {
          EXPECT_EQ(item->Caption(), std::string("Перейти на ") + script);
        }
      }
      EXPECT_EQ(frame->SaveSetupMI->Caption(), maker ? "Редактировать настройки" : "Сохранить настройки");
      EXPECT_EQ(frame->RestoreDefaultSetupMI->Visible(), !maker);
    }
  }
  // The loops end with the maker's user and the script "ТоварыОкно", and the expected calls rest
  // on that state.
  frame->GoSetupClick(nullptr);
  record->GoScriptMIClick(nullptr);
  EXPECT_EQ(mainF.calls, (std::vector<std::string>{"setup GOODS", "script ТоварыОкно 0 0"}));
  mainF.hasPanel = false;
  try {
    frame->GoScriptClick(nullptr);
    // Reached only if the click went through. A plain check for a throw would not let the test
    // compare the message.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Панель настроек не найдена");
  }
  env->MainF = nullptr;
}

TEST_F(GridFrames, ATreeNodeDroppedOnTheGridAddsARecordNamingIt) {
  Open();
  TGridFrame* frame = Frame();
  auto* tree = Create<TDBTreeView>(form);
  tree->SetParent(form);
  auto* node = static_cast<TDBTreeNode*>(tree->Items()->Add(nullptr, "узел"));
  // The value 77 occurs in no row of the table, so finding it in WEIGHT proves that it came from
  // the node.
  SetNodeObject(node, new TDBNodeObject(Variant(77)));
  tree->SetSelected(node);
  // Without a field to drop into, the drag is refused and a drop that happens all the same adds
  // nothing. The second pass adds one record, so the three rows become 4.
  for (const char* dropField : {"", "WEIGHT"}) {
    SCOPED_TRACE(dropField);
    frame->SetDropFieldName(dropField);
    bool accept = true;
    frame->DBGridDragOver(frame->DBGrid, tree, 10, 10, dsDragMove, accept);
    EXPECT_EQ(accept, *dropField != 0);
    frame->DBGridDragDrop(frame->DBGrid, tree, 10, 10);
  }
  EXPECT_EQ(table->RecordCount(), 4);
  EXPECT_TRUE(table->Active());
  // Reads the current record, which has to be the one just added.
  EXPECT_EQ(table->FieldByName("WEIGHT")->AsInteger(), 77);
  // A source that is not a tree, or a tree without a selected node, is refused.
  bool accept = true;
  frame->DBGridDragOver(frame->DBGrid, frame, 10, 10, dsDragMove, accept);
  EXPECT_FALSE(accept);
  tree->SetSelected(nullptr);
  frame->DBGridDragOver(frame->DBGrid, tree, 10, 10, dsDragMove, accept);
  EXPECT_FALSE(accept);
  delete tree;  // the frame forgets the node it kept
  frame->DBGridDragDrop(frame->DBGrid, nullptr, 10, 10);
  EXPECT_EQ(table->RecordCount(), 4);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST_F(GridFrames, EmptyGridsListsWithoutDescriptorsAndNodesWithoutIdentifiers) {
  // A grid with no data: the pop-up disables the hide item, the
  // hidden-columns menu offers nothing.
  TGridFrame* empty = Frame();
  // One cell right of the indicator and one row down, in a grid that has neither fields nor
  // records behind it.
  PopupOver(empty, 1, 1);
  EXPECT_FALSE(empty->HideGridColumnMI->Enabled());
  EXPECT_FALSE(empty->OkruglDataMI->Visible());
  empty->ShowGridColumnsMIClick(nullptr);
  ASSERT_EQ(empty->ShowGridColumnsMI->Count(), 1);
  EXPECT_EQ(empty->ShowGridColumnsMI->Items(0)->Caption(), "Отменить");

  // A table that no list describes: the column's title names it.
  auto* bare = Create<TMemDataSet>(form);
  bare->FieldDefs()->Add("ID", ftInteger);
  bare->FieldDefs()->Add("AMOUNT", ftFloat);
  bare->CreateDataSet();
  bare->AppendRecord({Variant(1), Variant(2.5)});
  // Replaces the fixture's source, since Frame takes the data from there.
  source = Create<TDataSource>(form);
  source->SetDataSet(bare);
  TGridFrame* frame = Frame();
  // Row 1 is the first record here: without a list there are no headings and the grid has one
  // title row.
  PopupOver(frame, ColumnOf(frame, "AMOUNT"), 1);
  EXPECT_EQ(frame->HideGridColumnMI->Caption(), "Скрыть \"AMOUNT\"");
  EXPECT_TRUE(frame->OkruglDataMI->Visible());
  frame->OkruglDataMI->Items(2)->Click();  // "до 0.01": the field alone
  EXPECT_EQ(static_cast<TNumericField*>(bare->FieldByName("AMOUNT"))->DisplayFormat(), ",0.00");
  frame->DBGrid->SetHiddenFields("*");
  frame->DBGrid->SetVisibleFields("ID");
  frame->ShowGridColumnsMIClick(nullptr);
  // AMOUNT is hidden and yet not offered: the items come from the list's properties, and this
  // table has none.
  EXPECT_EQ(frame->ShowGridColumnsMI->Count(), 1);

  // A node without an identifier adds nothing.
  auto* tree = Create<TDBTreeView>(form);
  tree->SetParent(form);
  tree->SetSelected(tree->Items()->Add(nullptr, "пустой"));
  frame->SetDropFieldName("ID");
  // Starts as false, so the handler itself must set it. Dragging over accepts the node without
  // asking for its identifier, and it is the drop that turns it down.
  bool accept = false;
  frame->DBGridDragOver(frame->DBGrid, tree, 5, 5, dsDragMove, accept);
  EXPECT_TRUE(accept);
  frame->DBGridDragDrop(frame->DBGrid, tree, 5, 5);
  EXPECT_EQ(bare->RecordCount(), 1);
  // The drop must not leave a half-made record open in insert mode, which the record count alone
  // would not show.
  EXPECT_EQ(bare->State(), dsBrowse);
}

}  // namespace
}  // namespace qel
