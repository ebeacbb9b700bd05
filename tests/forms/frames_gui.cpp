// The frame chain on real widgets: placement on page controls and tab
// frames, captions, short-cuts, the view actions, the data sets opened and
// closed when a frame is shown, the action bar, the all-fields switch, the
// grid's space key, and the tab and tool frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelctrls.h"
#include "forms/qeldbgbfr.h"
#include "forms/qeltabfr.h"
#include "forms/qeltoolfr.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/scopeguard.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "platform/ui/uitest.h"

namespace qel {

// A main window that records the action lists it is handed.
class TFramesMainForm : public TForm, public IXQELActionLists {
  QEL_CLASS(TFramesMainForm, TForm)
  QEL_INTERFACES

public:
  explicit TFramesMainForm(TComponent* owner) : TForm(owner) {}
  // Both vectors keep call order and repeats, so removed.back() is the latest list taken away. The
  // pointers are stored for comparison only; a list may be gone by the time a test looks at them.
  void AddActionList(TCustomActionList* list) override { added.push_back(list); }
  void RemoveActionList(TCustomActionList* list) override { removed.push_back(list); }
  std::vector<TCustomActionList*> added, removed;
};

// An action bar: records what it is asked to place.
class TFramesBar : public TComponent, public IXQELActionBar {
  QEL_CLASS(TFramesBar, TComponent)
  QEL_INTERFACES

public:
  explicit TFramesBar(TComponent* owner) : TComponent(owner) {}
  // The object list is ignored. Placement order is kept, because the action bar test compares the
  // whole vector with the order of the frame's action list.
  void PlaceAction(TBasicAction* action, TObjList*) override { placed.push_back(action); }
  std::vector<TBasicAction*> placed;
};

// A frame whose cell action takes every click and space.
class TFramesGreedyFrame : public TDBGroupBoxFrame {
  QEL_CLASS(TFramesGreedyFrame, TDBGroupBoxFrame)

public:
  explicit TFramesGreedyFrame(TComponent* owner) : TDBGroupBoxFrame(owner) {}
  int actions = 0;

protected:
  // Returning true claims the key, so the grid must not start an edit; the counter shows how many
  // times the frame was asked.
  bool DoCellAction(TQELCustomDBGrid*, TQELDBVector*) override {
    ++actions;
    return true;
  }
};

// A form whose text puts frames on a page control and on one of its sheets.
class TFramesHostForm : public TForm {
  QEL_CLASS(TFramesHostForm, TForm)

public:
  explicit TFramesHostForm(TComponent* owner) : TForm(owner) {}
  TPageControl* Pages = nullptr;
};

QEL_RTTI(TFramesMainForm) { c.Implements<IXQELActionLists>(); }
QEL_RTTI(TFramesBar) { c.Implements<IXQELActionBar>(); }
QEL_RTTI(TFramesGreedyFrame) {}
// The field is registered under the name the page control has in the form text, and the test reads
// host->Pages as soon as Create returns. Renaming one without the other would break that link.
QEL_RTTI(TFramesHostForm) { c.Field("Pages", &TFramesHostForm::Pages); }

namespace {

// ListFrame lies straight on the page control and has no sheet written for it, while SheetFrame
// lies inside a written sheet. The sheet's caption differs from its frame's so that a test can
// tell which one wins, and only ListFrame has an image.
const TFormText framesHostFormText("TFramesHostForm", R"(object FramesHostForm: TFramesHostForm
  Left = 0
  Top = 0
  Width = 640
  Height = 480
  object Pages: TPageControl
    Left = 0
    Top = 0
    Width = 640
    Height = 480
    Align = alClient
    object ListFrame: TGroupBoxFrame
      Caption = 'Список'
      ImageIndex = 7
    end
    object SheetOne: TTabSheet
      Caption = 'Первая'
      object SheetFrame: TGroupBoxFrame
        Caption = 'Лист'
      end
    end
  end
end)");

// Returns an open set with IDs 1 to rows, so MakeTable(3) gives "name 1" to "name 3". It has no
// component owner: the unique_ptr alone frees it. First() moves the cursor back from the last
// appended record.
std::unique_ptr<TMemDataSet> MakeTable(int rows) {
  auto table = std::make_unique<TMemDataSet>(nullptr);
  table->FieldDefs()->Add("ID", ftInteger);
  table->FieldDefs()->Add("NAME", ftString, 20);
  table->CreateDataSet();
  for (int i = 1; i <= rows; ++i) table->AppendRecord({Variant(i), Variant("name " + std::to_string(i))});
  table->First();
  return table;
}

struct Frames : ::testing::Test {
  // The units are initialized before the first widget is made. The form is left hidden here; tests
  // that depend on layout, focus or clicks show a window themselves.
  Frames() {
    InitializeUnits();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 480);
  }
  // Deleting the form also frees the components it owns, so tests leave most widgets undeleted.
  // AdminMode outlives a test, and the view-all test ends with it true, so it is put back here for
  // the next one.
  ~Frames() override {
    delete form;
    AdminMode = false;
  }
  // Owner and parent are separate arguments because the owner matters later: a frame created on
  // the page control ends up owned by the page control's owner.
  TPageControl* NewPages(TComponent* owner, TWinControl* parent) {
    auto* pages = Create<TPageControl>(owner);
    pages->SetParent(parent);
    pages->SetAlign(alClient);
    return pages;
  }
  TForm* form;
};

TEST_F(Frames, AFrameOnAPageControlGetsATabOfItsOwnNamedByItsCaption) {
  auto* pages = NewPages(form, form);
  // The page control is passed as owner, yet it only marks where the frame goes: the frame gets a
  // new sheet as parent and the form as owner.
  auto* frame = Create<TGroupBoxFrame>(pages);
  frame->SetCaption("Список");

  ASSERT_EQ(pages->PageCount(), 1);
  TTabSheet* sheet = pages->Pages(0);
  EXPECT_EQ(frame->OwnTabSheet(), sheet);
  EXPECT_EQ(frame->Parent(), sheet);
  EXPECT_EQ(frame->Owner(), form);  // the page control's owner, not the sheet
  EXPECT_EQ(sheet->Owner(), form);
  EXPECT_TRUE(sheet->TabVisible());
  EXPECT_EQ(sheet->Caption(), "Список");
  // On a tab the caption goes to the sheet, and the group box gets "&" instead, the same caption
  // that hides the view action of a frame standing elsewhere.
  EXPECT_EQ(frame->GroupBox->FilterCaption(), "&");
  EXPECT_FALSE(frame->ViewFrameAction->Visible());

  // A second frame is a second tab; a frame moved elsewhere goes back to
  // its own tab when its caption changes.
  auto* second = Create<TDBGroupBoxFrame>(pages);
  second->SetCaption("Второй");
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(1)->Caption(), "Второй");
  auto* third = Create<TDBGroupBoxFrame>(pages);  // a name of its own beside its twin
  EXPECT_NE(third->Name(), second->Name());
  EXPECT_EQ(third->Owner(), form);
  // Only the parent changes here. The frame still remembers its sheet, which keeps index 1 because
  // third was added behind it, and SetCaption uses that link to move the frame back.
  second->SetParent(form);
  second->SetCaption("Снова");
  EXPECT_EQ(second->Parent(), pages->Pages(1));
  EXPECT_EQ(pages->Pages(1)->Caption(), "Снова");
}

TEST_F(Frames, FormTextPlacesFramesOnNewTabsAndOnTheirSheets) {
  std::unique_ptr<TFramesHostForm> host(Create<TFramesHostForm>(nullptr));
  TPageControl* pages = host->Pages;
  // Two pages, not three: one is made for ListFrame, and SheetFrame takes over the written
  // SheetOne instead of adding another.
  ASSERT_EQ(pages->PageCount(), 2);
  // The lookup by name on the host works because both frames are owned by the host, although they
  // sit on sheets.
  auto* listFrame = dynamic_cast<TGroupBoxFrame*>(host->FindComponent("ListFrame"));
  auto* sheetFrame = dynamic_cast<TGroupBoxFrame*>(host->FindComponent("SheetFrame"));
  ASSERT_NE(listFrame, nullptr);
  ASSERT_NE(sheetFrame, nullptr);

  TTabSheet* listSheet = listFrame->OwnTabSheet();
  ASSERT_NE(listSheet, nullptr);
  EXPECT_EQ(listSheet->PageControl(), pages);
  EXPECT_EQ(listSheet->Caption(), "Список");
  EXPECT_EQ(listSheet->ImageIndex(), 7);
  EXPECT_EQ(listFrame->GroupBox->FilterCaption(), "&");

  // The sheet of the form text becomes the frame's own; its caption moves
  // onto that tab.
  EXPECT_EQ(sheetFrame->OwnTabSheet(), host->FindComponent("SheetOne"));
  EXPECT_EQ(sheetFrame->OwnTabSheet()->Caption(), "Лист");
  for (TGroupBoxFrame* frame : {listFrame, sheetFrame}) {
    EXPECT_TRUE(frame->OwnTabSheet()->TabVisible());
    EXPECT_EQ(frame->Owner(), host.get());
  }
  // The caption hides the view action on a tab; an image shows it again.
  EXPECT_FALSE(sheetFrame->ViewFrameAction->Visible());
  EXPECT_TRUE(listFrame->ViewFrameAction->Visible());
}

// The captions are set on one frame in sequence, so "&" is tried both on a new frame and after a
// caption that showed the action. An empty caption does not count as "&": the action is visible
// for it.
TEST_F(Frames, CaptionOffAPageControlShowsTheViewActionUnlessItIsTheAmpersand) {
  auto* frame = Create<TGroupBoxFrame>(form);
  frame->SetParent(form);
  const struct {
    const char* caption;
    bool visible;
  } cases[] = {{"&", false}, {"Перечень", true}, {"&", false}, {"", true}};
  for (const auto& c : cases) {
    frame->SetCaption(c.caption);
    EXPECT_EQ(frame->ViewFrameAction->Visible(), c.visible) << c.caption;
    EXPECT_EQ(frame->Caption(), c.caption);
    EXPECT_EQ(frame->GroupBox->FilterCaption(), c.caption);
  }
  frame->SetImageIndex(12);
  EXPECT_EQ(frame->ImageIndex(), 12);
  EXPECT_TRUE(frame->ViewFrameAction->Visible());
}

// A short-cut is the key code plus modifier bits: Ctrl+B is 16384 + 66 = 16450, and Shift+F3 is
// 8192 + 114 = 8306. Text that names no key must give 0 and read back empty, without an exception.
TEST_F(Frames, ShortCutTextsThatNameNoShortCutGiveNone) {
  auto* frame = Create<TGroupBoxFrame>(form);
  const struct {
    const char* text;
    TShortCut shortCut;
    const char* readBack;
  } cases[] = {
      {"Ctrl+B", 16450, "Ctrl+B"}, {"", 0, ""}, {"Ctrl+Nowhere", 0, ""}, {"Shift+F3", 8306, "Shift+F3"}, {"+++", 0, ""},
  };
  for (const auto& c : cases) {
    // A valid short-cut is set before each case, so that a result of 0 proves the bad text cleared
    // the old value rather than leaving it in place.
    frame->SetShortCut("F9");
    EXPECT_NO_THROW(frame->SetShortCut(c.text)) << c.text;
    EXPECT_EQ(frame->ViewFrameAction->ShortCut(), c.shortCut) << c.text;
    EXPECT_EQ(frame->ShortCut(), c.readBack) << c.text;
  }
}

// For a frame whose parent is a panel, the action switches the panel's visibility, and its check
// mark follows. The panel starts visible, so the first Execute hides it and the second brings it
// back.
TEST_F(Frames, TheViewActionOfAFrameOnAPanelHidesAndShowsThePanel) {
  auto* panel = Create<TPanel>(form);
  panel->SetParent(form);
  auto* frame = Create<TGroupBoxFrame>(panel);
  frame->SetParent(panel);
  frame->SetCaption("Панель");
  frame->ViewFrameAction->Execute();
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(frame->ViewFrameAction->Checked());
  frame->ViewFrameAction->Execute();
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(frame->ViewFrameAction->Checked());
}

TEST_F(Frames, SwitchingTabsClosesTheLeftFrameOnlyWhenItAsksAndOpensTheShownOne) {
  for (bool closeLeft : {false, true}) {
    SCOPED_TRACE(closeLeft);
    // Declared before the window so that they are destroyed after it: the data sources and
    // controls go while the sets still exist.
    auto left = MakeTable(3), shown = MakeTable(4), nodes = MakeTable(2);
    std::unique_ptr<TForm> window(new TForm(nullptr));
    auto* pages = NewPages(window.get(), window.get());
    auto* leftSource = Create<TDataSource>(window.get());
    auto* shownSource = Create<TDataSource>(window.get());
    leftSource->SetDataSet(left.get());
    shownSource->SetDataSet(shown.get());
    auto* leftFrame = Create<TDBGroupBoxFrame>(pages);
    auto* shownFrame = Create<TDBGroupBoxFrame>(pages);
    leftFrame->SetCaption("Левый");
    shownFrame->SetCaption("Правый");
    leftFrame->SetDataSource(leftSource);
    shownFrame->SetDataSource(shownSource);
    leftFrame->SetCloseDataSets(closeLeft);
    // With this flag on, the second Execute below has a set it could close, which makes the check
    // that shown stays open meaningful.
    shownFrame->SetCloseDataSets(true);
    auto* nodeSource = Create<TDataSource>(window.get());
    nodeSource->SetDataSet(nodes.get());
    // The tree has a data source of its own, different from the frame's. It shows that opening a
    // frame also opens the sets of trees placed inside its group box.
    auto* tree = Create<TDBTreeView>(shownFrame);
    tree->SetParent(shownFrame->GroupBox);
    tree->SetDataSource(nodeSource);
    // Both sets on the right start closed so that opening can be seen; left stays open so that
    // closing can be seen.
    shown->Close();
    nodes->Close();
    // The left page has to be active first, since it is the frame being left whose CloseDataSets
    // flag decides. With the flag false left stays open after the switch, with true it is closed.
    pages->SetActivePage(leftFrame->OwnTabSheet());
    ASSERT_TRUE(left->Active());

    shownFrame->ViewFrameAction->Execute();
    EXPECT_EQ(pages->ActivePage(), shownFrame->OwnTabSheet());
    EXPECT_EQ(left->Active(), !closeLeft);
    EXPECT_TRUE(shown->Active());
    EXPECT_TRUE(nodes->Active());
    // The source set on the frame is handed on to its group box, where the controls below can find
    // it.
    EXPECT_EQ(shownFrame->GroupBox->DataSource(), shownSource);

    // The active page's own frame is never closed by its own action.
    shownFrame->ViewFrameAction->Execute();
    EXPECT_TRUE(shown->Active());
    // The controls let go of their sources while the tables and sources are all still alive.
    leftFrame->SetDataSource(nullptr);
    shownFrame->SetDataSource(nullptr);
    tree->SetDataSource(nullptr);
  }
}

// One source hangs on the group box itself and the other on a grid two levels down, inside a
// panel. Both sets come open from MakeTable, so a walk that stopped at the first level would leave
// inGrid active.
TEST_F(Frames, ClosingWalksEveryDataSourceBelowTheFrame) {
  auto inBox = MakeTable(2), inGrid = MakeTable(2);
  auto* frame = Create<TGroupBoxFrame>(form);
  frame->SetParent(form);
  auto* boxSource = Create<TDataSource>(form);
  auto* gridSource = Create<TDataSource>(form);
  boxSource->SetDataSet(inBox.get());
  gridSource->SetDataSet(inGrid.get());
  frame->GroupBox->SetDataSource(boxSource);
  auto* panel = Create<TPanel>(frame);
  panel->SetParent(frame->GroupBox);
  auto* grid = Create<TQELDBGrid>(frame);
  grid->SetParent(panel);
  grid->SetDataSource(gridSource);
  SetFrameDataSetsActive(frame, false);
  EXPECT_FALSE(inBox->Active());
  EXPECT_FALSE(inGrid->Active());
  // Opening touches the trees alone.
  SetFrameDataSetsActive(frame, true);
  EXPECT_FALSE(inBox->Active());
  EXPECT_FALSE(inGrid->Active());
  // The tables are locals and die when the test body ends, but the form lives on until the fixture
  // is destroyed, so its controls are detached here.
  grid->SetDataSource(nullptr);
  frame->GroupBox->SetDataSource(nullptr);
}

TEST_F(Frames, ActionsReachTheBarAndTheListLeavesTheMainWindowWithTheFrame) {
  std::unique_ptr<TFramesMainForm> main(new TFramesMainForm(nullptr));
  auto* bar = Create<TFramesBar>(main.get());
  // The frame is given the bar as owner and no parent, and the bar belongs to the main window.
  // That ownership chain is enough for the actions to reach the bar and for the main window to
  // hear of the list.
  auto* frame = Create<TGroupBoxFrame>(bar);
  std::vector<TBasicAction*> expected;
  for (int i = 0; i < frame->ActionList->ActionCount(); ++i) expected.push_back(frame->ActionList->Actions(i));
  ASSERT_EQ(expected.size(), 2u);  // ViewAllAction, ViewFrameAction
  EXPECT_EQ(bar->placed, expected);
  // Taken now because the frame cannot be asked after its deletion; afterwards the pointer is
  // compared, not dereferenced.
  TCustomActionList* list = frame->ActionList;
  delete frame;
  ASSERT_FALSE(main->removed.empty());
  EXPECT_EQ(main->removed.back(), list);
}

TEST_F(Frames, ViewAllSwitchesTheGridsAndBelongsToTheAdministrator) {
  for (bool admin : {false, true}) {
    // The mode is set before the frame is made, and the frame is deleted before the next pass, so
    // each frame is checked under a single mode.
    AdminMode = admin;
    auto* frame = Create<TActionFrame>(form);
    EXPECT_EQ(frame->ViewAllAction->Enabled(), admin);
    delete frame;
  }
  auto* frame = Create<TGroupBoxFrame>(form);
  std::vector<TQELDBGrid*> owned{Create<TQELDBGrid>(frame), Create<TQELDBGrid>(frame)};
  // One grid starts with an explicit field list and the other without. The first call gives both
  // "*", the second gives both an empty list: the earlier "ID;NAME" is not brought back.
  owned[0]->SetVisibleFields("ID;NAME");
  frame->ViewAllActionExecute(nullptr);
  for (TQELDBGrid* grid : owned) EXPECT_EQ(grid->VisibleFields(), "*");
  EXPECT_TRUE(frame->ViewAllAction->Checked());
  frame->ViewAllActionExecute(nullptr);
  for (TQELDBGrid* grid : owned) EXPECT_EQ(grid->VisibleFields(), "");
  EXPECT_FALSE(frame->ViewAllAction->Checked());
}

TEST_F(Frames, ASpaceTypedIntoAFramesGridReachesTheGridUnlessTheCellActionTakesIt) {
  for (bool greedy : {false, true}) {
    SCOPED_TRACE(greedy);
    auto table = MakeTable(3);
    std::unique_ptr<TForm> window(new TForm(nullptr));
    window->SetBounds(0, 0, 640, 480);
    auto* source = Create<TDataSource>(window.get());
    source->SetDataSet(table.get());
    TDBGroupBoxFrame* frame =
        greedy ? Create<TFramesGreedyFrame>(window.get()) : Create<TDBGroupBoxFrame>(window.get());
    frame->SetParent(window.get());
    auto* grid = Create<TQELDBGrid>(frame);
    grid->SetParent(frame->GroupBox);
    grid->SetAlign(alClient);
    // The frame's handler is wired to the grid by hand. Typed characters pass through it first,
    // and DoCellAction, overridden in the greedy frame, decides whether the grid still gets them.
    grid->OnKeyPress = EventOf<&TActionFrame::DBGridKeyPress>(frame);
    grid->SetDataSource(source);
    // The window is shown and the grid focused before the keys are sent, so that they travel the
    // path of real typing.
    window->Show();
    grid->SetFocus();
    SimulateKey(VK_RIGHT, {}, 0, grid);  // onto NAME
    SimulateKey(VK_SPACE, {}, ' ', grid);
    // A space that reaches the grid puts the table into edit state. In the greedy pass the table
    // stays out of it, and the count of 1 shows that the arrow key was not offered as a cell
    // action.
    EXPECT_EQ(table->State() == dsEdit, !greedy);
    if (greedy) {
      EXPECT_EQ(static_cast<TFramesGreedyFrame*>(frame)->actions, 1);
    }
    // Ends the edit begun by the space before the grid is cut off from its source.
    table->Cancel();
    grid->SetDataSource(nullptr);
  }
}

TEST_F(Frames, FreeingTheSheetOrTheFrameFirstLeavesNothingBehind) {
  auto* pages = NewPages(form, form);
  auto* first = Create<TGroupBoxFrame>(pages);
  auto* second = Create<TGroupBoxFrame>(pages);
  // The frame outlives its sheet, because the form owns it, and its link to the sheet must be
  // cleared; a later caption change would otherwise try to move it back to a deleted tab.
  delete first->OwnTabSheet();
  EXPECT_EQ(first->OwnTabSheet(), nullptr);
  first->SetCaption("Без листа");  // no tab to go back to
  EXPECT_TRUE(first->ViewFrameAction->Visible());
  // The sheet is remembered before second is deleted, since the frame is the only route to it used
  // here. The sheet itself stays on the page control, without its frame.
  TTabSheet* sheet = second->OwnTabSheet();
  auto* third = Create<TGroupBoxFrame>(pages);
  delete second;
  EXPECT_EQ(sheet->PageControl(), pages);
  // The sheet that stays shows without reaching the frame that went.
  pages->SetActivePage(third->OwnTabSheet());
  // Another page was activated just before, so this is a real change of page and the orphaned
  // sheet goes through being shown.
  pages->SetActivePage(sheet);
  EXPECT_EQ(pages->ActivePage(), sheet);
}

// ---- The tab frame

struct TabFrames : Frames {
  // A tab frame on a panel of the given height with two frames on it.
  void Make(TAlign hostAlign, Integer height = 200) {
    host = Create<TPanel>(form);
    host->SetParent(form);
    host->SetAlign(hostAlign);
    host->SetHeight(height);
    tabs = Create<TTabFrame>(host);
    first = Create<TGroupBoxFrame>(tabs);
    second = Create<TGroupBoxFrame>(tabs);
    first->SetCaption("Первая");
    second->SetCaption("Вторая");
    form->Show();
    first->SetVisible(true);
  }
  // A real click is sent because clicking the tab that is already selected has a meaning of its
  // own, which setting ActivePage could not express. The rectangle is read anew each time, as the
  // host may have changed size.
  void ClickTab(int index) {
    const TRect tab = tabs->PageControl->TabRect(index);
    SimulateClick(tabs->PageControl, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
  }
  // These stay null until Make runs, so a test has to call it first.
  TPanel* host = nullptr;
  TTabFrame* tabs = nullptr;
  TGroupBoxFrame* first = nullptr;
  TGroupBoxFrame* second = nullptr;
};

TEST_F(TabFrames, FramesOnATabFrameBecomeItsPages) {
  Make(alTop);
  EXPECT_EQ(tabs->Parent(), host);
  EXPECT_EQ(tabs->PageControl->Style(), tsFlatButtons);
  ASSERT_EQ(tabs->PageControl->PageCount(), 2);
  EXPECT_EQ(first->Parent(), tabs->PageControl->Pages(0));
  // The frames belong to the tab frame, not to the form: the page control's owner becomes theirs,
  // and here that is the tab frame.
  EXPECT_EQ(second->Owner(), tabs);
  EXPECT_EQ(tabs->PageControl->Pages(1)->Caption(), "Вторая");
  EXPECT_EQ(host->Color(), clBtnFace);
  EXPECT_TRUE(tabs->ViewTabAction->Checked());
}

TEST_F(TabFrames, ClickingTheSelectedTabCollapsesTheHostAndAnyTabRestoresIt) {
  Make(alTop);
  ClickTab(0);
  // Collapsing shrinks the host from 200 to 28 and keeps the 200 in SavedHeight, from which the
  // next click restores it.
  EXPECT_EQ(host->Height(), 28);
  EXPECT_EQ(tabs->SavedHeight(), 200);
  // While collapsed, a click on the other tab does two things at once: it restores the height and
  // switches the page.
  ClickTab(1);
  EXPECT_EQ(host->Height(), 200);
  EXPECT_EQ(tabs->PageControl->ActivePage(), second->OwnTabSheet());
  ClickTab(0);  // another tab: nothing collapses
  EXPECT_EQ(host->Height(), 200);
  ClickTab(0);
  EXPECT_EQ(host->Height(), 28);
  ClickTab(0);  // the same tab again restores as well
  EXPECT_EQ(host->Height(), 200);
}

TEST_F(TabFrames, AHostAlignedToItsClientAreaNeverCollapses) {
  Make(alClient);
  // Read after layout, since alignment replaces the 200 passed by Make. The height is compared
  // after every click, because a collapse followed by a restore would go unnoticed if only the end
  // were checked.
  const Integer height = host->Height();
  for (int i = 0; i < 3; ++i) {
    ClickTab(0);
    EXPECT_EQ(host->Height(), height);
  }
}

// This action hides the tab frame itself, unlike the view action of a frame on a panel, which
// hides the panel.
TEST_F(TabFrames, TheViewTabActionHidesAndShowsTheFrame) {
  Make(alTop);
  tabs->ViewTabAction->Execute();
  EXPECT_FALSE(tabs->Visible());
  tabs->ViewTabAction->Execute();
  EXPECT_TRUE(tabs->Visible());
  EXPECT_TRUE(tabs->ViewTabAction->Checked());
}

// ---- The tool frame

TEST_F(Frames, TheToolBarActionHidesAndShowsTheBars) {
  // What the action hides depends on the content of ToolFormPanel. With another control in it only
  // ToolBarPanel may go, or that control would vanish too; without one the whole ToolFormPanel
  // goes.
  for (bool crowded : {false, true}) {
    SCOPED_TRACE(crowded);
    auto* frame = Create<TToolFrame>(form);
    frame->SetParent(form);
    EXPECT_TRUE(frame->ToolBarViewAction->Checked());
    EXPECT_FALSE(frame->ToolBarViewAction->Enabled());
    EXPECT_TRUE(frame->ToolBar->ShowCaptions());
    EXPECT_TRUE(frame->RightToolBar->List());
    EXPECT_TRUE(frame->ToolBar->EdgeBorders().Empty());
    if (crowded) Create<TPanel>(frame)->SetParent(frame->ToolFormPanel);
    TPanel* hidden = crowded ? frame->ToolBarPanel : frame->ToolFormPanel;
    // The action starts disabled, so it is enabled before Execute is tried.
    frame->ToolBarViewAction->SetEnabled(true);
    frame->ToolBarViewAction->Execute();
    EXPECT_FALSE(hidden->Visible());
    EXPECT_FALSE(frame->ToolBarViewAction->Checked());
    frame->ToolBarViewAction->Execute();
    EXPECT_TRUE(hidden->Visible());
    EXPECT_TRUE(frame->ToolBarViewAction->Checked());
    delete frame;
  }
}


// Buttons that a command shows later stay in the bar's one row: the left
// bar's panel widens to hold them (within what the right bar leaves) and
// narrows again when they go.
TEST_F(Frames, TheLeftToolBarWidensForTheButtonsItShows) {
  auto* frame = Create<TToolFrame>(form);
  frame->SetParent(form);
  frame->SetAlign(alClient);
  std::vector<TToolButton*> buttons;
  for (const char* caption : {"Дерево", "Отбор", "Выгрузить", "Сохранить", "Отменить"}) {
    auto* button = Create<TToolButton>(frame);
    button->SetParent(frame->ToolBar);
    button->SetCaption(caption);
    buttons.push_back(button);
  }
  // The last two buttons are hidden before the first fit, which makes narrow the width for three
  // buttons.
  buttons[3]->SetVisible(false);
  buttons[4]->SetVisible(false);
  form->Show();
  frame->FitToolBars();
  // Lets pending layout messages run, so that the widths and button positions read next are
  // settled.
  Application->ProcessMessages();
  const Integer narrow = frame->ToolBarSecPanel->Width();
  // The first button is never hidden and serves as the reference: a visible button with another
  // Top has wrapped, and one whose right edge passes the client width is cut off. Hidden buttons
  // are skipped, as their positions say nothing.
  auto oneRow = [&] {
    for (TToolButton* button : buttons)
      if (button->Visible() && (button->Top() != buttons[0]->Top() ||
                                button->Left() + button->Width() > frame->ToolBar->ClientWidth()))
        return false;
    return true;
  };
  EXPECT_TRUE(oneRow());
  buttons[3]->SetVisible(true);
  buttons[4]->SetVisible(true);
  frame->FitToolBars();
  Application->ProcessMessages();
  EXPECT_GT(frame->ToolBarSecPanel->Width(), narrow);
  EXPECT_TRUE(oneRow());
  EXPECT_LE(frame->ToolBarSecPanel->Width() + frame->RightToolBarSecPanel->Width(),
            frame->ToolBarPanel->ClientWidth());
  buttons[3]->SetVisible(false);
  buttons[4]->SetVisible(false);
  frame->FitToolBars();
  // Narrowing must return to exactly the first width, so repeated showing and hiding cannot make
  // the panel creep wider.
  EXPECT_EQ(frame->ToolBarSecPanel->Width(), narrow);
  // A window too narrow for the buttons leaves the right bar its room.
  form->SetWidth(200);
  Application->ProcessMessages();
  buttons[3]->SetVisible(true);
  buttons[4]->SetVisible(true);
  frame->FitToolBars();
  // Only the shared limit is checked at this width; whether the buttons still fit in one row is
  // left open.
  EXPECT_LE(frame->ToolBarSecPanel->Width() + frame->RightToolBarSecPanel->Width(),
            frame->ToolBarPanel->ClientWidth());
  delete frame;
}

}  // namespace
}  // namespace qel
