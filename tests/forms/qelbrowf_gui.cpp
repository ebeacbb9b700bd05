// The main window: its start as the login panel, the window sizes, the
// status bar and its log, the tabs, closing all windows; the main block's
// three modules made in order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/qel0dm.h"
#include "application/qellib99.h"
#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "forms/qelbrowf.h"
#include "forms/qelstatf.h"
#include "forms/qeldllintf.h"
#include "data/qeldbintf.h"
#include "grids/qeldbgrids.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/classes/intf.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {
namespace {

// Gives each test a main window of its own; tests that need the window made through Application,
// beside the two modules, use GuiTest directly.
class MainWindowTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    window = Own(Create<TBrowForm>(nullptr));
  }
  // The cast is unchecked, so the name must belong to a menu item the window owns.
  TMenuItem* Item(const char* name) { return static_cast<TMenuItem*>(window->FindComponent(name)); }

  TBrowForm* window = nullptr;
};

TEST_F(MainWindowTest, ItStartsAsTheLoginPanelWithTheWindowAreaBehindIt) {
  EXPECT_EQ(window->Name(), "BrowForm");
  // Creating the window is enough to set both globals; neither waits for Application->CreateForm.
  EXPECT_EQ(BrowForm, window);
  EXPECT_EQ(MainForm, window);
  EXPECT_TRUE(window->BrowFormPanel->Visible());
  EXPECT_FALSE(window->StatusBar->Visible());
  EXPECT_EQ(window->Width(), window->FormPanel->Width());
  EXPECT_EQ(window->Caption(), "Идентификация пользователя");
  ASSERT_NE(window->SelectAction, nullptr);
  EXPECT_EQ(window->SelectAction->Caption(), "Выбрать");
  EXPECT_EQ(window->SelectAction->ShortCut(), 118);
  EXPECT_FALSE(window->SelectAction->Enabled());
  EXPECT_FALSE(window->WizNextAction->Visible());
  EXPECT_TRUE(window->SearchAction->Enabled());
  EXPECT_EQ(window->CloseAction->ShortCut(), 16499);
  EXPECT_EQ(Item("SizeMenuItem480")->Caption(), "640x480");
  EXPECT_EQ(Item("SizeMenuItem576")->Caption(), "1024x576 (16:9)");
}

TEST_F(MainWindowTest, TheSizeItemsSetTheClientArea) {
  // The size is parsed from the item's caption, not from its name: "1024x576 (16:9)" yields 1024
  // and 576, and the text after the height is ignored.
  window->SizeMenuItemClick(Item("SizeMenuItem576"));
  EXPECT_EQ(window->ClientWidth(), 1024);
  EXPECT_EQ(window->ClientHeight(), 576);
  window->SizeMenuItemClick(Item("SizeMenuItem480"));
  EXPECT_EQ(window->ClientWidth(), 640);
  EXPECT_EQ(window->ClientHeight(), 480);
  window->SizeMenuItemClick(Item("SizeMenuItem"));  // no "x": nothing
  EXPECT_EQ(window->ClientWidth(), 640);
  // A caption with an "x" must have a number before it. "12a0" is not one, so the conversion error
  // reaches the caller instead of the click being ignored.
  Item("SizeMenuItem720")->SetCaption("12a0x720");
  EXPECT_THROW(window->SizeMenuItemClick(Item("SizeMenuItem720")), EConvertError);
}

TEST_F(MainWindowTest, TheStatusPanelsCountFromTheEndAndStayQuietWhileHidden) {
  IrStatusPanel* panel = window;
  EXPECT_EQ(panel->GetCount(), 3);
  // Text set while the bar is hidden does not read back, so a caller cannot use a hidden panel as
  // storage.
  panel->SetText(2, "hidden");
  EXPECT_EQ(panel->GetText(2), "");
  window->StatusBar->SetVisible(true);
  panel->SetText(2, "third");
  // A negative index is added to the count: with three panels, -1 means 3 - 1 = 2, the panel just
  // written. GetStatusText reads that same last panel.
  EXPECT_EQ(panel->GetText(-1), "third");
  EXPECT_EQ(panel->GetStatusText(), "third");
  // The handler is called directly, so the test need not wait for the timer. It fills panel 0 with
  // a date of 10 characters (two digits, then a dot) and panel 1 with a time of 8 (two digits,
  // then a colon).
  window->ClockTimerTimer(window->ClockTimer);
  EXPECT_EQ(panel->GetText(0).size(), 10u);
  EXPECT_EQ(panel->GetText(1).size(), 8u);
  EXPECT_EQ(panel->GetText(0)[2], '.');
  EXPECT_EQ(panel->GetText(1)[2], ':');
  EXPECT_GT(window->StatusBar->Panels()->Items(0)->Width(), window->StatusBar->Panels()->Items(1)->Width());
}

TEST_F(MainWindowTest, TheStatusLogPutsTheNewestLineFirstAndKeeps4000) {
  window->StatusBar->SetVisible(true);
  window->SetStatusText("first");
  ASSERT_NE(StatusForm, nullptr);
  TStrings* lines = StatusForm->Memo->Lines();
  const std::string line = lines->Strings(0);
  // The stamp takes 10 + 1 + 12 = 23 characters and " : " three more, so the message starts at
  // index 26. The substr calls below rely on both offsets, and a change to the stamp format must
  // change them too.
  EXPECT_EQ(line.size(), std::string("dd.mm.yyyy hh:nn:ss.zzz : first").size());
  EXPECT_EQ(line.substr(23), " : first");
  EXPECT_EQ(window->GetStatusText(), "first");
  // With "first" this makes 4006 lines, six over the limit. The oldest six go, "first" and n0 to
  // n4, which leaves n4004 at the top and n5 at index 3999.
  for (int i = 0; i < 4005; ++i) StatusForm->AddLine("n" + std::to_string(i));
  EXPECT_EQ(lines->Count(), 4000);
  EXPECT_EQ(lines->Strings(0).substr(26), "n4004");
  EXPECT_EQ(lines->Strings(3999).substr(26), "n5");
}

TEST_F(MainWindowTest, NextAndPreviousWrapOverTheVisibleTabsAndACloseButtonFreesItsTab) {
  TPageControl* pages = window->PageControl;
  TTabSheet* a = pages->AddTabSheet();
  TTabSheet* b = pages->AddTabSheet();
  TTabSheet* hidden = pages->AddTabSheet();
  hidden->SetTabVisible(false);
  // The hidden tab comes after b, so the step forward must both skip it and wrap to reach a; the
  // step back from a must do the same in the other direction.
  pages->SetActivePage(b);
  window->NextWinActionExecute(nullptr);
  EXPECT_EQ(pages->ActivePage(), a);
  window->PrevWinActionExecute(nullptr);
  EXPECT_EQ(pages->ActivePage(), b);
  // The tab is given a child, so closing it is tried on a tab with content. PageCount includes
  // hidden tabs: three less the closed one leaves two.
  auto* content = new TPanel(b);
  content->SetParent(b);
  window->PageControlCloseTabClicked(b);
  EXPECT_EQ(pages->PageCount(), 2);
  window->PageControlCloseTabClicked(pages);  // not a tab: nothing
  EXPECT_EQ(pages->PageCount(), 2);
}

TEST_F(MainWindowTest, CloseAllAnsweredNoLeavesTheWindowsOpen) {
  TQELApp* app = GetQELApp();
  Variant result;
  // Roots may already be registered with the application object, so the count is compared with
  // this starting value, not with zero.
  const int before = app->RootCount();
  // The answer hook stands in for the user at a modal question: it receives the request and
  // returns the button pressed.
  answer = [](TModalRequest& request) {
    EXPECT_EQ(request.Text, "Закрыть все окна?");
    return Integer{IDNO};
  };
  // A root registers itself with the application object when created, which the count confirms
  // before anything is closed.
  auto* root = Create<TQELRoot>(nullptr);
  ASSERT_EQ(app->RootCount(), before + 1);
  window->CloseAllActionExecute(nullptr);
  EXPECT_EQ(app->RootCount(), before + 1);
  answer = [](TModalRequest&) { return Integer{IDYES}; };
  window->CloseAllActionExecute(nullptr);
  // Yes closes every root, including those counted in before, hence zero here and not before.
  EXPECT_EQ(app->RootCount(), 0);
  // The pointer is stale by now; it may only be handed to the liveness check, never dereferenced.
  EXPECT_FALSE(IsLiveObject(root));
}

TEST_F(MainWindowTest, ActionListsAreAddedOnceAndForgottenWhenFreed) {
  auto* list = new TActionList(nullptr);
  IXQELActionLists* lists = nullptr;
  ASSERT_TRUE(Supports(window, &lists));
  lists->AddActionList(list);
  lists->AddActionList(list);
  EXPECT_EQ(window->ActionLists().size(), 1u);
  // The list has no owner, so the test frees it. The window must drop its entry at that moment, or
  // it would keep a pointer to a freed object.
  delete list;
  EXPECT_TRUE(window->ActionLists().empty());
}

// A data grid as the all-fields switch sees it: a published VisibleFields.
class TVisibleFieldsProbe : public TComponent {
  QEL_CLASS(TVisibleFieldsProbe, TComponent)

public:
  explicit TVisibleFieldsProbe(TComponent* owner) : TComponent(owner) {}
  std::string visibleFields = "ID;NAME";
  const std::string& VisibleFields() const { return visibleFields; }
  void SetVisibleFields(const std::string& value) { visibleFields = value; }
};
// The window cannot know this test class, so the property has to be published under exactly this
// name to be found.
QEL_RTTI(TVisibleFieldsProbe) {
  c.Property("VisibleFields", &TVisibleFieldsProbe::VisibleFields, &TVisibleFieldsProbe::SetVisibleFields);
}

TEST_F(MainWindowTest, AllFieldsSwitchesEveryOwnedGridToAllFieldsAndBack) {
  // The probes are plain components with no parent; ownership by the window is all that leads the
  // switch to them.
  auto* grid = new TVisibleFieldsProbe(window);
  auto* other = new TVisibleFieldsProbe(window);
  // Without administrator mode the click handler does nothing, as the next test shows.
  AdminMode = true;
  window->PopUpShowAllFieldsClick(window->PopUpShowAllFields);
  EXPECT_EQ(grid->visibleFields, "*");
  EXPECT_EQ(other->visibleFields, "*");
  window->PopUpShowAllFieldsClick(window->PopUpShowAllFields);
  // Switching back writes an empty string; the "ID;NAME" the probe started with is not restored.
  EXPECT_EQ(grid->visibleFields, "");
  // AdminMode is global and outlives the window, so it is put back for the tests that follow.
  AdminMode = false;
}

TEST_F(MainWindowTest, TheDesignerAndAllFieldsItemsAreTheAdministratorsAlone) {
  AdminMode = false;
  window->UpdateActions();
  EXPECT_FALSE(window->PopUpShowAllFields->Enabled());
  // Calling the handler directly bypasses the disabled item, which proves that the handler checks
  // the mode itself.
  window->PopUpShowAllFieldsClick(window->PopUpShowAllFields);
  EXPECT_FALSE(window->PopUpShowAllFields->Checked());
  AdminMode = true;
  window->UpdateActions();
  EXPECT_TRUE(window->PopUpDesignerMI->Enabled());
  window->PopUpShowAllFieldsClick(window->PopUpShowAllFields);
  EXPECT_TRUE(window->PopUpShowAllFields->Checked());
  window->PopUpShowAllFieldsClick(window->PopUpShowAllFields);
  EXPECT_FALSE(window->PopUpShowAllFields->Checked());
  AdminMode = false;
}

// ---- "Полная копия" ----

// An in-memory list: it answers as a list data set does.
class TCopyContList : public TMemDataSet, public IListControl {
  QEL_CLASS(TCopyContList, TMemDataSet)

public:
  explicit TCopyContList(TComponent* owner) : TMemDataSet(owner) {}
  // This lookup raises an error for an unknown name, while FindFieldOrProp below returns null.
  TField* FieldByNameOrError(const std::string& name) override { return FieldByName(name); }
  TField* FindFieldOrProp(const std::string& name) override { return FindField(name); }
  IrListDesc* GetListDesc() override { return nullptr; }
  std::intptr_t GetScrollInfo() override { return 0; }
  void SetChangedField(TField*) override {}
  void ApplyDefaults(const std::string&) override {}
  bool HasListDesc() override { return false; }
  void CopyRecordToAppended() override {}
  void CopyRecordToInserted() override {}
  std::intptr_t GetLastScrollInfo() override { return 0; }
  // Passing the event on keeps the bound data sources informed; swallowing it here would cut the
  // grid off from changes.
  void DataEvent(TDataEvent event, std::intptr_t info) override { TMemDataSet::DataEvent(event, info); }
  TObject* GetControlObject() override { return this; }
  TObject* GetListDescResolved() override { return nullptr; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMemDataSet::QueryInterface(iid, out);
  }
  // The constant -1 means no reference counting: interface pointers do not keep the list alive,
  // its owner decides.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};
QEL_RTTI(TCopyContList) {
  // QueryInterface above only forwards to the base class, so the list interfaces are made known
  // here.
  c.Implements<IListControl>();
  c.Implements<IrListControl>();
}

// A grid on the window over a data set of ID, BASEID and TYPEID, active.
TDataSet* ShowCopyContGrid(TBrowForm* window, TDataSet* dataSet, TQELDBGrid*& grid) {
  // The definitions must be complete before CreateDataSet builds the fields from them, and records
  // can be appended only after that.
  dataSet->FieldDefs()->Add("ID", ftInteger);
  dataSet->FieldDefs()->Add("BASEID", ftInteger);
  dataSet->FieldDefs()->Add("TYPEID", ftInteger);
  // The cast is unchecked: callers must pass a TMemDataSet or a descendant, though the parameter
  // type is wider.
  static_cast<TMemDataSet*>(dataSet)->CreateDataSet();
  // The first record has an identifier to copy from; the second has ID 0, which counts as none.
  // TYPEID is 7 in both, so a cleared value can be told from an untouched one.
  dataSet->AppendRecord({Variant(42), Variant(), Variant(7)});
  dataSet->AppendRecord({Variant(0), Variant(), Variant(7)});
  auto* source = Create<TDataSource>(window);
  source->SetDataSet(dataSet);
  grid = Create<TQELDBGrid>(window);
  grid->SetParent(window->BrowFormPanel);
  grid->SetDataSource(source);
  // The copy command looks at the active control, so the grid must be made active or the command
  // stays disabled.
  window->SetActiveControl(grid);
  return dataSet;
}

TEST_F(MainWindowTest, FullCopyIsForAnEditableGridOverAListAndPointsTheRecordAtItsOrigin) {
  TQELDBGrid* grid = nullptr;
  TDataSet* list = ShowCopyContGrid(window, Create<TCopyContList>(window), grid);
  window->UpdateActions();
  EXPECT_TRUE(window->CopyContAction->Enabled());
  // Appending left the cursor on the second record, so the test moves back to the one with ID 42.
  list->First();
  list->Edit();
  window->CopyContActionExecute(window->CopyContAction);
  // BASEID goes from null to the record's own ID, 42, and TYPEID from 7 to 0. The Cancel below
  // undoes both, so the later steps start from the original values.
  EXPECT_EQ(list->FieldByName("BASEID")->AsInteger(), 42);
  EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 0);
  list->Cancel();
  // A record without an identifier is left alone.
  list->Last();
  list->Edit();
  window->CopyContActionExecute(window->CopyContAction);
  EXPECT_TRUE(list->FieldByName("BASEID")->IsNull());
  EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 7);
  list->Cancel();
  // Not in edit mode, the data set's own error is what the user sees.
  list->First();
  EXPECT_THROW(window->CopyContActionExecute(window->CopyContAction), EDatabaseError);
  // A read-only grid disables the command.
  grid->SetReadOnly(true);
  // The enabled state is recomputed only in the update pass, so it has to be run after the grid
  // changes.
  window->UpdateActions();
  EXPECT_FALSE(window->CopyContAction->Enabled());
}

TEST_F(MainWindowTest, FullCopyIsOffOverADataSetThatIsNoList) {
  TQELDBGrid* grid = nullptr;
  TDataSet* plain = ShowCopyContGrid(window, Create<TMemDataSet>(window), grid);
  window->UpdateActions();
  EXPECT_FALSE(window->CopyContAction->Enabled());
  // The data set is put in edit mode so that the untouched BASEID shows the command declining, not
  // a refused write.
  plain->Edit();
  window->CopyContActionExecute(window->CopyContAction);
  EXPECT_TRUE(plain->FieldByName("BASEID")->IsNull());
  plain->Cancel();
  window->SetActiveControl(nullptr);
  window->UpdateActions();
  EXPECT_FALSE(window->CopyContAction->Enabled());
}

TEST_F(GuiTest, TheMainBlockMakesTheImageModuleTheDataModuleAndTheMainWindow) {
  TQELMainDM* images = nullptr;
  TMainDM* actions = nullptr;
  TBrowForm* window = nullptr;
  // CreateForm stores the new object in the variable passed to it. The modules come first, so they
  // exist when the window is created.
  Application->CreateForm(images);
  Application->CreateForm(actions);
  Application->CreateForm(window);
  Own(images);
  Own(actions);
  Own(window);
  EXPECT_NE(Application->MainForm(), nullptr);
  EXPECT_EQ(QELMainDM, images);
  EXPECT_EQ(MainDM, actions);
  EXPECT_FALSE(actions->DesignAction->Enabled());
  IXQELSelection* selection = nullptr;
  IQELPanelList* panels = nullptr;
  EXPECT_TRUE(Supports(window, &selection));
  EXPECT_TRUE(Supports(window, &panels));
  // A successful Supports hands out a reference, which is released here before the window is
  // deleted.
  if (selection) selection->Release();
  if (panels) panels->Release();
  window->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(window->FormPanel->Showing());
  // Deletion runs in the reverse order of creation, so the window goes while both modules still
  // exist.
  delete window;
  delete actions;
  delete images;
}

// ---- The idle pass ----

// What an action tells the clients bound to it; each property it sets
// reaches them.
class TTellingCounter : public TActionLink {
  QEL_CLASS(TTellingCounter, TActionLink)

public:
  explicit TTellingCounter(TObject* client) : TActionLink(client) {}
  int told = 0;

protected:
  void Change() override { ++told; }
};
QEL_RTTI(TTellingCounter) {}

// One counter on each action of the components' own.
std::vector<std::unique_ptr<TTellingCounter>> CountTheActionsOf(std::initializer_list<TComponent*> owners) {
  std::vector<std::unique_ptr<TTellingCounter>> counters;
  for (TComponent* owner : owners)
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (auto* action = ClassOrNil<TCustomAction>(owner->Components(i))) {
        // The link has no client to update; it exists only to be notified, and SetAction is what
        // registers it with the action.
        counters.emplace_back(Create<TTellingCounter>(nullptr));
        counters.back()->SetAction(action);
      }
  return counters;
}

// The selection update would give "Полная копия" the state of "Копировать"
// and the main window's own rule another one: over the login panel (no grid,
// "Копировать" enabled) and over an editable list whose "Копировать" is
// hidden. The window's rule is the last word, and an idle pass over the
// window as it stands then changes no action and builds no menu bar.
TEST_F(GuiTest, AnIdlePassOverAnUnchangedMainWindowSetsNoActionAndBuildsNoMenuBar) {
  TQELMainDM* images = nullptr;
  TMainDM* actions = nullptr;
  TBrowForm* window = nullptr;
  Application->CreateForm(images);
  Application->CreateForm(actions);
  Application->CreateForm(window);
  Own(images);
  Own(actions);
  Own(window);
  window->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(window->Showing());
  ASSERT_NE(window->Menu(), nullptr);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool fullCopy;
  };
  // Both cases run on the same window in this order, so the second builds on the state the first
  // left.
  const Case cases[] = {
      {"the login panel", [] {}, false},
      {"an editable list, its copy command hidden",
       [window] {
         TQELDBGrid* grid = nullptr;
         ShowCopyContGrid(window, Create<TCopyContList>(window), grid);
         window->CopyRecAction->SetVisible(false);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    // Changes caused by the arrangement are settled here, before the counters are attached, so
    // that they are not counted.
    Application->Idle();  // the window comes to its state
    EXPECT_EQ(window->CopyContAction->Enabled(), c.fullCopy);
    const auto counters = CountTheActionsOf({window, actions});
    // With no counters the loop below would pass without checking anything, so a minimum number of
    // actions is required.
    ASSERT_GE(counters.size(), 10u);
    const int builds = MenuBarBuilds();
    // Two rules overwriting each other would end every pass in the same state and look stable from
    // outside; the counters expose the changes in between.
    for (int pass = 0; pass < 3; ++pass) Application->Idle();
    for (const auto& counter : counters)
      EXPECT_EQ(counter->told, 0) << counter->Action()->Name();
    EXPECT_EQ(MenuBarBuilds(), builds);
    EXPECT_EQ(window->CopyContAction->Enabled(), c.fullCopy);
  }
}

}  // namespace
}  // namespace qel
