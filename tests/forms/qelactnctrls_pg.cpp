// A form's selection actions over the program's own data grid on the goods
// list of the server: the grid reports the column the user is in, and a
// column linked to another list picks its value from that list through the
// application object. (The test database comes with qelmainf_pg.cpp of this
// program.)
#include <memory>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qellinkdesc.h"
#include "data/qelmenus.h"
#include "forms/qelActnCtrls.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "script/qelsteps.h"
#include "tests/grids/searchgrid_server.h"

namespace qel {
namespace {

// The application object as the select sees it: each root it is asked to
// open is recorded, and the user's answer (a value, or nothing) is parked
// as the select form parks it.
struct ChoosingApp : IrApp {
  struct Opened {
    std::string root, list;
    TObject* sender;
    TObject* control;
  };
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    return -1;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void OpenRoot(Variant&, TObject* sender, const std::string& root, const std::string& list,
                TObject* control) override {
    opened.push_back({root, list, sender, control});
    const std::size_t turn = opened.size() - 1;
    const Variant answer = turn < answers.size() ? answers[turn] : Variant();
    SetParkedArgs(answer.IsEmpty() ? nullptr : TYA::CreateArgs({TVarRec(answer)}));
  }
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetScriptCalls() override { return nullptr; }
  Integer GetScriptErrorLine() override { return 0; }
  bool GetAppRoot(IrAppRoot*& root) override {
    root = nullptr;
    return false;
  }
  bool GetAppRootOf(IrAppRoot*& root, TComponent*) override {
    root = nullptr;
    return false;
  }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }

  std::vector<Variant> answers;  // one per root opened; empty: nothing chosen
  std::vector<Opened> opened;
};

class GridSelection : public searchtest::SearchServer {
protected:
  void SetUp() override {
    InitializeUnits();
    SearchServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RootEnv->App = &app;
    goods = GoodsList();
    goods->Locate("ID", Variant(3), {});  // "Сахар", group 2
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 600, 300);
    for (const char* name : {"SearchAction", "CopyRecAction", "SelectAction", "CopyContAction"})
      (new TAction(form))->SetName(name);
    source = Create<TQELDataSource>(form);
    source->SetDataSet(goods);
    grid = Create<TQELDBGrid>(form);
    grid->SetParent(form);
    grid->SetAlign(alClient);
    grid->SetDataSource(source);
    refs = new TXQELFormRefs;
    refs->AddRef();
    // The grid was made before the refs were bound, as a form's text makes it.
    refs->Bind(form);
    form->Show();
  }
  void TearDown() override {
    if (refs) refs->Release();
    delete form;
    SetParkedArgs(nullptr);
    if (RootEnv) RootEnv->App = nullptr;
    SearchServer::TearDown();
  }

  // Makes the grid's column of that field current, as a click or a Tab
  // does; answers whether SelectAction may run there.
  bool Enter(const std::string& fieldName) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (SameText(grid->Column(i)->FieldName(), fieldName)) {
        // From another column, so that the column is entered.
        grid->SetDataVector(i == 0 ? 1 : 0);
        grid->SetDataVector(i);
        return refs->GetAction(saSelect)->Enabled();
      }
    ADD_FAILURE() << "no column " << fieldName;
    return false;
  }
  TObject* PropControlOf(const std::string& field) {
    IrPropControl* control = GetPropControl(goods->FieldByName(field));
    return control ? control->GetPropControlObject() : nullptr;
  }
  TLinkDesc* GroupLink() { return Goods()->FindPropDesc("GROUPID")->Owner()->Link(); }
  Integer Group() { return goods->FieldByName("GROUPID")->AsInteger(); }

  ChoosingApp app;
  TQELZeosSPList* goods = nullptr;
  TForm* form = nullptr;
  TQELDataSource* source = nullptr;
  TQELDBGrid* grid = nullptr;
  TXQELFormRefs* refs = nullptr;
};

TEST_F(GridSelection, TheGridTellsTheColumnItIsInAndWhatCanBePickedThere) {
  struct Case {
    const char* column;
    bool selectable;
  } cases[] = {
      {"NAME", false},      // a plain text
      {"GROUPID", true},    // linked to the groups
      {"GROUPNAME", true},  // a lookup, picked through its key GROUPID
      {"PRICE", true},      // a number: the calculator
      {"DOCDATE", true},    // a date: the calendar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Enter(c.column), c.selectable) << c.column;
    EXPECT_EQ(refs->Grid() != nullptr, c.selectable) << c.column;
  }
  // The grid answers for its data and its state.
  auto* asGrid = static_cast<IXQELDataGrid*>(grid);
  EXPECT_EQ(asGrid->GetGridDataSource(), source);
  EXPECT_TRUE(asGrid->GetGridEditing());
  EXPECT_FALSE(asGrid->GetGridReadOnly());
}

TEST_F(GridSelection, AValueChosenFromTheLinkedListGoesIntoTheRecord) {
  struct Case {
    const char* column;
    const char* entryKey;     // of the linked list's menu entry
    const char* rootOpened;
  } cases[] = {
      {"GROUPID", "", ".Выбор"},
      {"GROUPNAME", "", ".Выбор"},
      // A key that begins with a blank names the root to open instead.
      {"GROUPID", " Группы.Выбор", " Группы.Выбор"},
  };
  TQELEntryDesc* entry = registry_->FindListDesc("GROUPS")->EntryDesc();
  const std::string savedKey = entry->Key();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column + std::string(" / '") + c.entryKey + "'");
    entry->SetKey(c.entryKey);
    app.opened.clear();
    app.answers = {Variant(1)};
    ASSERT_TRUE(Enter(c.column));
    refs->Select();
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(app.opened[0].root, c.rootOpened);
    EXPECT_EQ(app.opened[0].list, "GROUPS");
    EXPECT_EQ(app.opened[0].sender, static_cast<TObject*>(refs));
    EXPECT_EQ(app.opened[0].control, PropControlOf("GROUPID"));
    EXPECT_EQ(goods->State(), dsEdit);
    EXPECT_EQ(Group(), 1);
    goods->Cancel();
    EXPECT_EQ(Group(), 2);
  }
  entry->SetKey(savedKey);
}

TEST_F(GridSelection, NothingChosenCancelsOnlyAnEditTheSelectBegan) {
  // From browsing: the record goes back to browsing as it was.
  ASSERT_TRUE(Enter("GROUPID"));
  refs->Select();
  ASSERT_EQ(app.opened.size(), 1u);
  EXPECT_EQ(goods->State(), dsBrowse);
  EXPECT_EQ(Group(), 2);
  // While the user was already editing, the edit stays.
  goods->Edit();
  goods->FieldByName("NAME")->SetAsString("Сахар-песок");
  refs->Select();
  EXPECT_EQ(goods->State(), dsEdit);
  EXPECT_EQ(goods->FieldByName("NAME")->AsString(), "Сахар-песок");
  goods->Cancel();
}

TEST_F(GridSelection, AChainedLinkGoesOnToItsNextFieldAtOnce) {
  TLinkDesc* link = GroupLink();
  const std::string savedNext = link->NextFieldName();
  // The next field's own link asks again: chosen, then nothing.
  link->SetNextFieldName("GROUPID");
  app.answers = {Variant(3)};
  ASSERT_TRUE(Enter("GROUPID"));
  refs->Select();
  link->SetNextFieldName(savedNext);
  EXPECT_EQ(app.opened.size(), 2u);
  // The second answer was nothing: the edit the first choice made stays.
  EXPECT_EQ(goods->State(), dsEdit);
  EXPECT_EQ(Group(), 3);
  goods->Cancel();
}

TEST_F(GridSelection, AReadOnlyColumnTakesNoValue) {
  grid->SetReadOnlyFields("GROUPID");
  app.answers = {Variant(1)};
  ASSERT_TRUE(Enter("GROUPID"));
  EXPECT_TRUE(static_cast<IXQELDataGrid*>(grid)->GetSelectedReadOnly());
  refs->Select();
  EXPECT_EQ(app.opened.size(), 1u);
  EXPECT_EQ(Group(), 2);
  goods->Cancel();
}

}  // namespace
}  // namespace qel
