// The object tree window's data modules on the server's tree fixture: the
// element list opened at a node, the one posted rebuild, and the client
// area built from the node's panel and form scripts.
#include <gtest/gtest.h>

#include "tests/forms/objdm_fixture.h"

#include "data/qeldsutil.h"
#include "platform/ui/graphics.h"
#include "data/qeldatasource.h"

namespace qel::test {

// Checks how moving the tree module to a node becomes a rebuilt client area. OpenAt reopens the
// element list, the module asks its window for a rebuild with AM_UPDATECLIENTS, and the window's
// handler passes the message's two objects to UpdateObjDMClients. A window with a handle gets the
// request at the next ProcessMessages; one without gets it inside OpenAt, so the tests choose the
// path by calling HandleNeeded or not. The results are read from AppliedIDs, PanelContent, the
// root's components and boxes_, which holds the error boxes shown. Some tests take the message
// away and call RefreshPanel themselves to look at a single rebuild.
QEL_RTTI(TObjDMWindow) {}
// Without this entry the message would not reach the handler, and updates and rebuilt would stay
// at 0.
QEL_MESSAGES(TObjDMWindow) { m.Handle<&TObjDMWindow::AMUpdateClients>(AM_UPDATECLIENTS); }

namespace {

TEST_F(ObjDMTest, TheElementListOpensAtTheNode) {
  // A set-up that skips before it creates the window leaves window, root and dm null, so the body
  // must not reach them.
  if (IsSkipped()) return;
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(dm->Name(), "TreeDM");
  EXPECT_EQ(TreeDM, dm);
  dm->OpenAt(Variant(Integer(131099)), false);
  ASSERT_TRUE(Table()->Active());
  EXPECT_EQ(Table()->FieldByName("NAME")->AsString(), "Организация");
  // The streamed text is evaluated only when the check fails, and then there is a first box, so
  // boxes_[0] is not read from an empty vector.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

// The after-open event of the table is the module's; the tests count the
// openings through the before-open event, which the module leaves free.
class TOpenCounter : public TObject {
public:
  int opened = 0;
  // The counter lives on the test's stack while the table keeps the event, so the table must not
  // be opened after the test body has ended.
  void Opening(TDataSet*) { ++opened; }
};

TEST_F(ObjDMTest, WithoutAWindowTheRebuildIsSentAtOnce) {
  if (IsSkipped()) return;
  // This is the precondition of the test: with no handle there is no queue to post to, so the
  // counts below are reached without ProcessMessages.
  ASSERT_FALSE(window->HandleAllocated());
  dm->OpenAt(Variant(Integer(131100)), false);
  EXPECT_EQ(window->updates, 1);
  EXPECT_EQ(window->rebuilt, 1);
  EXPECT_EQ(PanelContent(), (std::vector<std::string>{"BeforePanel", "PanelOne", "AfterPanel"}));
}

TEST_F(ObjDMTest, TwoOpeningsPostOneRebuildThatRunsThePanelScriptsInOrder) {
  if (IsSkipped()) return;
  // From here on requests wait in the queue, which lets the test count them before they are
  // delivered.
  window->HandleNeeded();
  dm->OpenAt(Variant(Integer(131100)), false);
  dm->OpenAt(Variant(Integer(131100)), true);
  EXPECT_TRUE(IsMessageWaiting(window, AM_UPDATECLIENTS));
  // The second opening is forced and reads the list again, yet the removal finds one message, not
  // two: a request already waiting serves both.
  EXPECT_EQ(RemovePostedMessages(window, 0), 1);
  // The waiting message was just removed, so another opening is needed to post a new one. The
  // removed one never arrived, hence updates is 1 afterwards.
  dm->OpenAt(Variant(Integer(131100)), true);
  Application->ProcessMessages();
  EXPECT_EQ(window->updates, 1);
  EXPECT_EQ(window->rebuilt, 1);
  EXPECT_EQ(PanelContent(), (std::vector<std::string>{"BeforePanel", "PanelOne", "AfterPanel"}));
  ASSERT_NE(dm->SplitterPanel(), nullptr);
  EXPECT_TRUE(dm->SplitterPanel()->Visible());
  EXPECT_EQ(dm->SplitterPanel()->Parent(), host);
  // The three identifiers are the list, the panel script and the form script, in that order. They
  // describe the row the client area was last built for.
  EXPECT_EQ(dm->AppliedIDs(), (TObjectIDs{"список1", "..Панель1", ""}));
  EXPECT_EQ(root->MasterListID(), "список1");
  EXPECT_EQ(root->ChangingComponent(), nullptr);
  EXPECT_TRUE(dm->ViewClientAction->Visible());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;

  // The same identifiers again: nothing posted, nothing rebuilt.
  TComponent* panelOne = dm->SplitterPanel()->Components(1);
  // Even a forced opening posts nothing when the row's identifiers equal the applied ones.
  // Comparing the pointer of the middle panel shows that it was kept, not replaced by one of the
  // same name.
  dm->OpenAt(Variant(Integer(131100)), true);
  EXPECT_FALSE(IsMessageWaiting(window, AM_UPDATECLIENTS));
  EXPECT_FALSE(dm->RefreshPanel(Table(), true));
  EXPECT_EQ(dm->SplitterPanel()->Components(1), panelOne);
  EXPECT_EQ(dm->SplitterPanel()->ComponentCount(), 3);
}

TEST_F(ObjDMTest, EachKindOfRowBuildsItsClientArea) {
  if (IsSkipped()) return;
  // A form belongs to the root and not to the splitter panel, so it is expected apart from the
  // panel names: row 131101 has no panels, yet it builds a form and shows the splitter.
  const struct {
    Integer node;
    TObjectIDs applied;
    std::vector<std::string> panel;
    bool splitterVisible;
    bool formBuilt;
  } cases[] = {
      {131100, {"список1", "..Панель1", ""}, {"BeforePanel", "PanelOne", "AfterPanel"}, true, false},
      {131101, {"список1", "", "Форма1"}, {}, true, true},
      {131102, {"список2", "..Панель2", "Форма1"}, {"BeforePanel", "PanelTwo", "AfterPanel"}, true, true},
      {131103, {"", "", ""}, {}, false, false},
      // Whatever the row names, the access elements' parent shows their panel.
      {131105, {"фп_справочник", "..ЭлементыДоступа", ""}, {"BeforePanel", "AccessPanel", "AfterPanel"}, true, false},
      // A panel script without a list builds nothing.
      {131109, {"", "..Панель1", ""}, {}, false, false},
      // A panel script that does not exist: the panels around it still come.
      {131107, {"список1", "..НетТакой", ""}, {"BeforePanel", "AfterPanel"}, true, false},
  };
  // The rows share one module, so each also tests the clearing of the one before. From 131102 to
  // 131103 the three panels must go, the applied identifiers become empty and the splitter panel
  // is hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    OpenNode(c.node);
    EXPECT_EQ(dm->AppliedIDs(), c.applied);
    EXPECT_EQ(PanelContent(), c.panel);
    if (dm->SplitterPanel()) {
      EXPECT_EQ(dm->SplitterPanel()->Visible(), c.splitterVisible);
    }
    // Deleting the form after the check means that a FormOne found in a later pass was built by
    // that pass; deleting null does nothing.
    TComponent* form = root->FindComponent("FormOne");
    EXPECT_EQ(form != nullptr, c.formBuilt);
    // The next row's form is a new one.
    delete form;
    EXPECT_EQ(root->ChangingComponent(), nullptr);
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

TEST_F(ObjDMTest, APanelScriptWithOneDotOpensAWindowOfItsOwn) {
  if (IsSkipped()) return;
  OpenNode(131100);
  window->HandleNeeded();
  const int roots = app_->RootCount();
  dm->OpenAt(Variant(Integer(131104)), false);
  // The request is taken out of the queue so that the direct calls below are the first to handle
  // this row.
  EXPECT_EQ(RemovePostedMessages(window, AM_UPDATECLIENTS), 1);
  // With build false the answer is already true, but no root is opened; the same call with true
  // then adds exactly one.
  EXPECT_TRUE(dm->RefreshPanel(Table(), false));
  EXPECT_EQ(app_->RootCount(), roots);
  EXPECT_TRUE(dm->RefreshPanel(Table(), true));
  ASSERT_EQ(app_->RootCount(), roots + 1);
  EXPECT_EQ(app_->LastRoot()->MasterListName(), "Отдельное окно");
  EXPECT_EQ(app_->LastRoot()->MasterListID(), "список1");
  // The separate window's root is tied to this module's data source through its master field.
  EXPECT_EQ(app_->LastRoot()->MasterField(), static_cast<TObject*>(dm->ObjDS));
  // The object window keeps its panel.
  EXPECT_EQ(dm->AppliedIDs(), (TObjectIDs{"список1", "..Панель1", ""}));
  EXPECT_EQ(PanelContent().size(), 3u);
}

TEST_F(ObjDMTest, WithoutBuildTheRebuildOnlySaysWhetherThereIsSomethingToBuild) {
  if (IsSkipped()) return;
  // A module without a host control posts and builds nothing.
  auto* hostless = Create<TTreeDM>(root);
  // The window has no handle yet, so a request would have been delivered at once and shown in
  // updates; 0 means that none was sent.
  hostless->OpenAt(Variant(Integer(131100)), false);
  EXPECT_EQ(window->updates, 0);
  EXPECT_FALSE(hostless->RefreshPanel(hostless->ObjTable(), false));
  EXPECT_FALSE(hostless->RefreshPanel(hostless->ObjTable(), true));
  delete hostless;
  window->HandleNeeded();
  dm->OpenAt(Variant(Integer(131100)), false);
  EXPECT_EQ(RemovePostedMessages(window, AM_UPDATECLIENTS), 1);
  // True says that row 131100 has something to build, while the panel content stays empty because
  // nothing was asked to be built. Row 131103 names no list, panel or form, so it gives false.
  EXPECT_TRUE(dm->RefreshPanel(Table(), false));
  EXPECT_TRUE(PanelContent().empty());
  dm->OpenAt(Variant(Integer(131103)), false);
  EXPECT_FALSE(dm->RefreshPanel(Table(), false));
}

TEST_F(ObjDMTest, AFailingScriptIsShownAndTheWindowKeepsWhatWasBuilt) {
  if (IsSkipped()) return;
  // A script that cannot be read: the script host shows it, the panels
  // around it are built.
  OpenNode(131106);
  // The identifiers are recorded although the panel script failed, so the row counts as applied.
  EXPECT_EQ(dm->AppliedIDs(), (TObjectIDs{"список1", "..Сбой", ""}));
  ASSERT_EQ(boxes_.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a test for the prefix; the rest
  // of the text is left open.
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка чтения:", 0), 0u) << boxes_[0].text;
  EXPECT_EQ(PanelContent(), (std::vector<std::string>{"BeforePanel", "AfterPanel"}));
  boxes_.clear();
  OpenNode(131108);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка чтения:", 0), 0u) << boxes_[0].text;
  // A form script that fails must not leave its form behind in the root.
  EXPECT_EQ(root->FindComponent("BrokenForm"), nullptr);

  // The window stays usable: the next node builds as always.
  boxes_.clear();
  OpenNode(131100);
  EXPECT_EQ(PanelContent(), (std::vector<std::string>{"BeforePanel", "PanelOne", "AfterPanel"}));
  EXPECT_EQ(root->ChangingComponent(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // Scripts the server refuses: the rebuild shows the failure and goes on.
  auto* unreadable = Create<TQELZeosQLocation>(app_);
  unreadable->SetConnection(treefixture::Connection());
  unreadable->SQL()->SetText("select * from treefixture_unreadable_scripts()");
  app_->AddScriptDataSet(unreadable);
  boxes_.clear();
  OpenNode(131102);
  // Row 131102 names both a panel and a form script. Each load fails and is reported by itself, so
  // a failed panel does not stop the form from being tried.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка загрузки панели:", 0), 0u) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find("Сценарии недоступны"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(boxes_[1].text.rfind("Ошибка загрузки формы:", 0), 0u) << boxes_[1].text;
  EXPECT_EQ(dm->AppliedIDs(), (TObjectIDs{"список2", "..Панель2", "Форма1"}));
  // Unlike the script that could not be read, a refused load leaves not even the panels before and
  // after.
  EXPECT_TRUE(PanelContent().empty());
  EXPECT_EQ(root->ChangingComponent(), nullptr);
}

TEST_F(ObjDMTest, AModuleOrDataSetFreedBeforeTheMessageArrivesIsLeftAlone) {
  if (IsSkipped()) return;
  window->HandleNeeded();
  dm->OpenAt(Variant(Integer(131100)), false);
  ASSERT_TRUE(IsMessageWaiting(window, AM_UPDATECLIENTS));
  // The waiting message still refers to the freed table. It is delivered, so updates becomes 1,
  // but UpdateObjDMClients must notice that the object is gone before using it, and rebuilt stays
  // 0.
  delete Table();
  Application->ProcessMessages();
  EXPECT_EQ(window->updates, 1);
  EXPECT_EQ(window->rebuilt, 0);
  EXPECT_TRUE(PanelContent().empty());

  // The first module has lost its table, so the case of a freed module needs a new one on the same
  // host. The counts run on, hence 2 below.
  auto* second = Create<TTreeDM>(root);
  second->SetParentComponent(host);
  second->OpenAt(Variant(Integer(131100)), false);
  ASSERT_TRUE(IsMessageWaiting(window, AM_UPDATECLIENTS));
  delete second;
  Application->ProcessMessages();
  EXPECT_EQ(window->updates, 2);
  EXPECT_EQ(window->rebuilt, 0);
}

TEST_F(ObjDMTest, TheRebuildLeavesTheControlsOfTheDataSetAsTheyAre) {
  if (IsSkipped()) return;
  dm->OpenAt(Variant(Integer(131100)), false);
  Table()->DisableControls();
  dm->RefreshPanel(Table(), true);
  EXPECT_TRUE(Table()->ControlsDisabled());
  // One EnableControls must balance the one DisableControls above. A refresh that left a disable
  // of its own would keep the controls disabled here.
  Table()->EnableControls();
  EXPECT_FALSE(Table()->ControlsDisabled());
}

TEST_F(ObjDMTest, ThePermissionsFollowTheRowsColumns) {
  if (IsSkipped()) return;
  OpenNode(131100);
  // Visible changes when the action is updated, not when the row does, so Update is needed after
  // each move. Row 131102 hides ObjDA and leaves ObjEA visible.
  dm->ObjDA->Update();
  EXPECT_TRUE(dm->ObjDA->Visible());
  OpenNode(131102);
  dm->ObjDA->Update();
  EXPECT_FALSE(dm->ObjDA->Visible());
  dm->ObjEA->Update();
  EXPECT_TRUE(dm->ObjEA->Visible());
}

// The main window's settings panel as the rebuild meets it: missing, or
// there and told which script to go to.
class TSetupPanelMainForm : public TComponent, public IrMainF, public IrSetupFr {
  QEL_CLASS(TSetupPanelMainForm, TComponent)
  QEL_INTERFACES

public:
  explicit TSetupPanelMainForm(TComponent* owner) : TComponent(owner) {}
  bool hasPanel = false;
  std::vector<std::string> goScripts;

  void SetSetupPanel(IrSetupFr*) override {}
  void ReleaseSetupPanel(IrSetupFr*) override {}
  bool HasSetupPanel() override { return hasPanel; }
  IrSetupFr* GetSetupPanel() override { return hasPanel ? this : nullptr; }
  // Asking with Need throws when the panel is missing, where Get returns null; this exception is
  // the one the test expects to come out of RefreshPanel.
  IrSetupFr* NeedSetupPanel() override {
    if (!hasPanel) throw Exception("Панель настроек не найдена");
    return this;
  }
  TObject* ShowModalActive() override { return nullptr; }
  TComponent* GetCurrentComponent() override { return nullptr; }
  void SetCurrentComponent(TComponent*) override {}
  void SetupPanelGoSetup(const std::string&) override {}
  void SetupPanelGoScript(const std::string& scriptName, Integer, const std::string& text) override {
    // Name and text are joined with a bar so that a test can check the script name by its prefix.
    goScripts.push_back(scriptName + "|" + text);
  }
  void SetupPanelPrepareProjectItems(TComponent*, TComponent*, const Variant&, bool) override {}
};
QEL_RTTI(TSetupPanelMainForm) {
  c.Implements<IrMainF>();
  c.Implements<IrSetupFr>();
}

TEST_F(ObjDMTest, AMissingSettingsPanelReachesTheErrorBoxAfterTheCleanUp) {
  if (IsSkipped()) return;
  auto* mainForm = Create<TSetupPanelMainForm>(window);
  Env()->MainF = static_cast<IrMainF*>(mainForm);
  // A script that failed keeps its name for the settings panel.
  dm->OpenAt(Variant(Integer(131103)), false);
  // The node is set directly in the list's first parameter, and AfterOpen is cleared before the
  // table opens. Otherwise the opening would ask for the rebuild itself, and the exception would
  // not come from the call under test.
  SetParamValue(Table(), 0, Variant(Integer(131106)), ftInteger);
  Table()->Close();
  Table()->AfterOpen = TDataSetNotifyEvent();
  Table()->Open();
  boxes_.clear();
  try {
    dm->RefreshPanel(Table(), true);
    ADD_FAILURE() << "the missing panel was not reported";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Панель настроек не найдена");
  }
  // The root's state, the cursor and the surrounding panels are checked after the exception, so
  // the clean-up must be done before it leaves RefreshPanel.
  EXPECT_EQ(root->ChangingComponent(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(PanelContent(), (std::vector<std::string>{"BeforePanel", "AfterPanel"}));

  // With the panel there, it is told the last kept script and all of them.
  mainForm->hasPanel = true;
  // Going through the empty row 131103 first clears the applied identifiers; 131106 would
  // otherwise equal them and not be built again. AfterOpen is still cleared, so each refresh is
  // called by hand.
  dm->OpenAt(Variant(Integer(131103)), false);
  dm->RefreshPanel(Table(), true);
  SetParamValue(Table(), 0, Variant(Integer(131106)), ftInteger);
  Table()->Close();
  Table()->Open();
  dm->RefreshPanel(Table(), true);
  ASSERT_EQ(mainForm->goScripts.size(), 1u);
  EXPECT_EQ(mainForm->goScripts[0].rfind("..Сбой|", 0), 0u) << mainForm->goScripts[0];
  Env()->MainF = nullptr;
}

// ---- The tree's lists ----------------------------------------------------------------------

TEST_F(ObjDMTest, TheElementListReopensOnlyWhenItsValueChangesOrIsForced) {
  if (IsSkipped()) return;
  TOpenCounter counter;
  Table()->BeforeOpen = EventOf<&TOpenCounter::Opening>(&counter);
  dm->OpenAt(Variant(Integer(131099)), false);
  EXPECT_EQ(counter.opened, 1);
  // An equal value without force leaves the count at 1; the same value with force raises it to 2.
  dm->OpenAt(Variant(Integer(131099)), false);
  EXPECT_EQ(counter.opened, 1);
  dm->OpenAt(Variant(Integer(131099)), true);
  EXPECT_EQ(counter.opened, 2);
  // An array longer than the list's four parameters does nothing.
  dm->OpenAt(VarArrayOf({Variant(Integer(131100)), Variant(), Variant(), Variant(), Variant()}), true);
  EXPECT_EQ(counter.opened, 2);
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 131099);
  // A shorter one sets the first parameters.
  dm->OpenAt(VarArrayOf({Variant(Integer(131100))}), false);
  EXPECT_EQ(counter.opened, 3);
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 131100);
  // The values of an array are compared too, so repeating the same one-element array does not
  // reopen the list.
  dm->OpenAt(VarArrayOf({Variant(Integer(131100))}), false);
  EXPECT_EQ(counter.opened, 3);
  // Null and empty values open nothing.
  dm->OpenAt(Variant::Null(), true);
  dm->OpenAt(Variant(), true);
  EXPECT_EQ(counter.opened, 3);
}

TEST_F(ObjDMTest, TheRootIdentZeroReopensTheTreeAtTheCurrentRoot) {
  if (IsSkipped()) return;
  TOpenCounter counter;
  Table()->BeforeOpen = EventOf<&TOpenCounter::Opening>(&counter);
  dm->SetRootIdent(255);
  EXPECT_EQ(dm->RootIdent(), 255);
  EXPECT_EQ(GetParamValue(dm->PathQ(), 0).AsInteger(), 255);
  EXPECT_EQ(counter.opened, 1);
  EXPECT_EQ(Table()->FieldByName("NAME")->AsString(), "Корень");
  // Zero is not taken as a node: the list opens a second time, though the root is the same, and
  // the row is still 255.
  dm->SetRootIdent(0);
  EXPECT_EQ(counter.opened, 2);
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 255);
}

TEST_F(ObjDMTest, ScrollingTheRootsReopensTheElementListAtTheNewRoot) {
  if (IsSkipped()) return;
  TOpenCounter counter;
  Table()->BeforeOpen = EventOf<&TOpenCounter::Opening>(&counter);
  // The parameter is set while the table stays closed, to a node that is neither root. Opening the
  // roots must not open the list; only moving between them does, to 131099 and back to 255.
  SetParamValue(Table(), 0, Variant(Integer(131100)), ftInteger);
  TDataSet* roots = dm->RootQ();
  SetParamValue(roots, 0, Variant(Integer(255)), ftInteger);
  roots->Open();
  EXPECT_EQ(counter.opened, 0);
  ASSERT_EQ(roots->RecordCount(), 2);
  roots->Next();
  EXPECT_EQ(counter.opened, 1);
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 131099);
  roots->Prior();
  EXPECT_EQ(counter.opened, 2);
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 255);
}

}  // namespace
}  // namespace qel::test
