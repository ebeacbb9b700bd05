/*
 * Checks form controls on a 400 by 300 form: filter group boxes, splitters and their panels,
 * controls under access rules, tab sheets and the database navigator. A test typically builds its
 * controls with the form as owner, changes a property or simulates a click, and reads the result
 * back. The fixtures build on each other: Controls makes the form, SplitterTest adds a laid-out
 * splitter, and Access points the global RootApp at a fake that answers permission questions. The
 * in-memory data sets are locals of the tests, so they are gone before the fixture deletes the
 * form.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "application/qelappIntf.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "forms/qelaccessctrls.h"
#include "forms/qelctrls.h"
#include "forms/qeldbnavigator.h"
#include "platform/db/memdataset.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"

namespace qel {

// A list data set that knows its search condition.
class TSearchMemData : public TMemDataSet, public ISearchDataSet {
  QEL_CLASS(TSearchMemData, TMemDataSet)
  QEL_INTERFACES

public:
  explicit TSearchMemData(TComponent* owner) : TMemDataSet(owner) {}
  std::string GetSearchText() override { return search; }
  void SetSearchText(const std::string& text) override { search = text; }
  std::string search;
};

// The interface in the base list is named here once more, for the class's run-time information.
QEL_RTTI(TSearchMemData) { c.Implements<ISearchDataSet>(); }

namespace {

// Returns an open data set with the integer field ID and the rows 0 to records - 1. The caller
// owns it; it has no component owner that would free it a second time.
std::unique_ptr<TSearchMemData> MakeList(int records, const std::string& search) {
  auto data = std::make_unique<TSearchMemData>(nullptr);
  data->FieldDefs()->Add("ID", ftInteger);
  data->CreateDataSet();
  for (int i = 0; i < records; ++i) data->AppendRecord({Variant(i)});
  data->search = search;
  return data;
}

struct Controls : ::testing::Test {
  Controls() : form(new TForm(nullptr)) { form->SetBounds(0, 0, 400, 300); }
  // Controls created with the form as owner go with it, which is why the tests do not delete them.
  ~Controls() override { delete form; }
  TForm* form;
};

TEST_F(Controls, FilterGroupBoxTitles) {
  // The expected title is the caption, then " [count]" if counts are shown, then two spaces and
  // the condition if the filter is shown. A closed data set leaves the bare caption, and the
  // caption "&" gives an empty title whatever the flags say.
  struct Case {
    const char* caption;
    bool active, recCount, filter;
    const char* title;
  } cases[] = {
      {"Перечень", true, true, true, "Перечень [42]  (Имя = 'a*')"},
      {"&", true, true, true, ""},
      {"Перечень", false, true, true, "Перечень"},
      {"Перечень", true, false, true, "Перечень  (Имя = 'a*')"},
      {"Перечень", true, true, false, "Перечень [42]"},
      {"Перечень", true, false, false, "Перечень"},
  };
  for (const Case& c : cases) {
    auto data = MakeList(42, "(Имя = 'a*')");
    if (!c.active) data->Close();
    TDataSource source(nullptr);
    source.SetDataSet(data.get());
    TQELFilterGroupBox box(nullptr);
    box.SetRecCountVisible(c.recCount);
    box.SetFilterVisible(c.filter);
    box.SetDataSource(&source);
    box.SetFilterCaption(c.caption);
    EXPECT_EQ(box.Caption(), c.title) << c.caption << c.active << c.recCount << c.filter;
    // Detaches the box while the source and the data set still exist; both are locals of this loop
    // pass.
    box.SetDataSource(nullptr);
  }
}

// The caption has to change without any call on the box: appending a row turns [2] into [3], and
// closing the data set drops the count. The flags are left at their defaults, which show both
// parts. An empty condition still adds its two separating spaces, hence the trailing blanks in the
// expected titles.
TEST_F(Controls, FilterGroupBoxFollowsItsData) {
  auto data = MakeList(2, "");
  auto* source = new TDataSource(nullptr);
  source->SetDataSet(data.get());
  auto* box = new TQELFilterGroupBox(form);
  box->SetDataSource(source);
  box->SetFilterCaption("Список");
  EXPECT_EQ(box->Caption(), "Список [2]  ");
  data->AppendRecord({Variant(7)});
  EXPECT_EQ(box->Caption(), "Список [3]  ");
  data->Close();
  EXPECT_EQ(box->Caption(), "Список");
  // A freed data source leaves the box without one.
  source->Free();
  EXPECT_EQ(box->DataSource(), nullptr);
}

struct SplitterTest : Controls {
  // A left neighbour of 100, the splitter, the client panel. The neighbour
  // is a graphic control like the splitter, so that collapsed to a width of
  // 0 it still aligns before the splitter (controls of one kind keep their
  // order on equal positions).
  SplitterTest() {
    left = new TBevel(form);
    left->SetParent(form);
    left->SetAlign(alLeft);
    left->SetWidth(100);
    splitter = new TQELSplitter(form);
    splitter->SetParent(form);
    // The position has to be set before the alignment: 101 lies beyond the neighbour's right edge
    // at 100, so the splitter is lined up second and then closes up to 100.
    splitter->SetLeft(101);
    splitter->SetAlign(alLeft);
    splitter->SetWidth(6);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    form->Show();
  }
  TBevel* left;
  TQELSplitter* splitter;
};

TEST_F(SplitterTest, MarkersAreDrawnInTheColourExclusiveOr555555) {
  splitter->SetColor(0x00FFFFFF);
  auto image = GrabControl(splitter);
  // Exclusive or of white with 0x555555 gives 0x00AAAAAA, so the marker differs from the
  // splitter's own colour.
  const TColor marker = 0x00FFFFFF ^ 0x555555;
  // The start marker's triangle (Right-1, T), (Left, 2T-1), (Right-1, 3T-2).
  EXPECT_EQ(image->Canvas()->Pixels(4, 11), marker);
  // The end marker near the bottom.
  const Integer l = splitter->Height();
  EXPECT_EQ(image->Canvas()->Pixels(1, l - 2 * 6), marker);
  // Halfway down there must be no marker, or a splitter filled with the marker colour would pass
  // the checks above.
  EXPECT_NE(image->Canvas()->Pixels(3, l / 2), marker);
}

TEST_F(SplitterTest, StartMarkerCollapsesAndRestores) {
  ASSERT_EQ(splitter->Left(), 100);
  SimulateClick(splitter, 3, 5);
  EXPECT_EQ(splitter->Left(), 0);
  EXPECT_EQ(left->Width(), 0);
  // The centre is kept, not the left edge: 100 + 6 / 2 = 103. Restoring goes back from 103 to the
  // left edge 100 and resets the memory to 0, which stands for nothing remembered.
  EXPECT_EQ(splitter->RememberedCentre(), 103);
  EXPECT_EQ(left->Left(), 0);
  SimulateClick(splitter, 3, 5);
  EXPECT_EQ(splitter->Left(), 100);
  EXPECT_EQ(left->Width(), 100);
  EXPECT_EQ(splitter->RememberedCentre(), 0);
}

// A second jump, from one end to the other, must not overwrite the remembered centre. It stays 103
// from the first click, so the original position is not lost.
TEST_F(SplitterTest, EndMarkerOfACollapsedSplitterGoesToTheFarEnd) {
  SimulateClick(splitter, 3, 5);
  ASSERT_EQ(splitter->Left(), 0);
  SimulateClick(splitter, 3, splitter->Height() - 3);
  EXPECT_GT(splitter->Left(), 300);
  EXPECT_EQ(splitter->RememberedCentre(), 103);
}

TEST_F(Controls, SplitterPanelBringsItsSplitter) {
  auto* panel = new TSplitterPanel(form);
  EXPECT_EQ(panel->Parent(), form);
  EXPECT_EQ(panel->Splitter(), nullptr);
  // The size comes before the alignment, because setting the alignment is what creates the
  // splitter. It belongs to the panel's owner, the form, and not to the panel.
  panel->SetWidth(80);
  panel->SetHeight(50);
  panel->SetAlign(alLeft);
  ASSERT_NE(panel->Splitter(), nullptr);
  EXPECT_EQ(panel->Splitter()->Owner(), form);
  EXPECT_EQ(panel->Splitter()->Align(), alLeft);
  EXPECT_EQ(panel->Splitter()->Width(), 4);
  EXPECT_TRUE(panel->Splitter()->Visible());
  panel->SetVisible(false);
  // A hidden panel shrinks to a width of 1 and hides its splitter; the former width of 80 must
  // come back when it is shown again.
  EXPECT_EQ(panel->Width(), 1);
  EXPECT_FALSE(panel->Splitter()->Visible());
  panel->SetVisible(true);
  EXPECT_EQ(panel->Width(), 80);
  EXPECT_TRUE(panel->Splitter()->Visible());
  // A freed splitter is forgotten.
  panel->Splitter()->Free();
  EXPECT_EQ(panel->Splitter(), nullptr);
}

TEST_F(Controls, SplitterPanelOfSizeZeroMakesNoSplitter) {
  auto* panel = new TSplitterPanel(form);
  panel->SetHeight(0);
  panel->SetAlign(alTop);
  EXPECT_EQ(panel->Splitter(), nullptr);
  // Going through alNone makes the next alignment a real change. The second half repeats the check
  // with a negative width in place of a zero height.
  panel->SetAlign(alNone);
  panel->SetWidth(-5);
  panel->SetAlign(alRight);
  EXPECT_EQ(panel->Splitter(), nullptr);
}

TEST_F(Controls, SplitterPanelLoadedParentsWhatItOwns) {
  auto* panel = new TSplitterPanel(form);
  auto* child = new TPanel(panel);
  EXPECT_EQ(child->Parent(), nullptr);
  // Called by hand here. Ownership alone gives the child no parent; Loaded turns the owned control
  // into a child of the panel.
  panel->Loaded();
  EXPECT_EQ(child->Parent(), panel);
}

// Access objects that allow everything but the names listed.
struct FakeAccess : IRootApp, IAccessObjects {
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    return -1;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  IAccessObjects* GetAccessObjects() override { return this; }
  TQELAccessObject* FindEntry(TComponent*, const std::string&, Integer) override { return nullptr; }
  // Logs the name and checks the key, so a control that asks with another key fails the running
  // test. The presence of a name in denied is what counts: an entry set to false would deny as
  // well.
  bool IsAllowed(TComponent*, const std::string& name, Integer key) override {
    asked.push_back(name);
    EXPECT_EQ(key, -9997521);
    return !denied.count(name);
  }
  TQELAccessObject* FindChildEntry(TQELAccessObject*, const std::string&, Integer) override { return nullptr; }
  // Goes through IsAllowed so that questions by caption land in the same log and obey the same
  // denials.
  bool IsAllowedByCaption(TControl*, const std::string& name, Integer key) override {
    return IsAllowed(nullptr, name, key);
  }
  bool IsNameAllowed(const std::string&, const std::string&, Integer, Integer) override { return true; }
  std::map<std::string, bool> denied;
  std::vector<std::string> asked;
};

struct Access : Controls {
  Access() {
    InitializeUnits();
    RootApp = static_cast<IRootApp*>(&access);
  }
  // RootApp is cleared before the member access is destroyed. The form is deleted later still, in
  // the base destructor, when no access object can be reached through RootApp.
  ~Access() override { RootApp = nullptr; }
  FakeAccess access;
};

TEST_F(Access, PageControlHidesItselfAndItsSplitterPanel) {
  auto* holder = new TSplitterPanel(form);
  auto* pages = new TQELPageControl(form);
  pages->SetParent(holder);
  // The page control has been given no identifier yet, so it asks under this default name. The
  // refusal hides the splitter panel that holds it too.
  access.denied["Закладки"] = true;
  pages->ApplyAccess();
  EXPECT_EQ(access.asked.back(), "Закладки");
  EXPECT_FALSE(pages->Visible());
  EXPECT_FALSE(holder->Visible());
  EXPECT_EQ(pages->GetAccessId(), -300300);
  // Setting the identifier asks again at once, and the permitted name makes the pages visible. The
  // identifier can be given once: the later "Другие" is ignored.
  pages->SetAccessIdent("Страницы");
  EXPECT_EQ(access.asked.back(), "Страницы");
  EXPECT_TRUE(pages->Visible());
  pages->SetAccessIdent("Другие");
  EXPECT_EQ(pages->AccessIdent(), "Страницы");
}

// A refusal shows differently by control: the sheet loses its tab, the button panel disappears,
// and the speed button stays visible but disabled. Sheet and button ask by caption, the panel by a
// fixed name.
TEST_F(Access, TabSheetButtonPanelAndSpeedButton) {
  auto* pages = new TQELPageControl(form);
  pages->SetParent(form);
  auto* sheet = new TQELTabSheet(form);
  sheet->SetPageControl(pages);
  sheet->SetCaption("Секрет");
  access.denied["Секрет"] = true;
  sheet->ApplyAccess();
  EXPECT_FALSE(sheet->TabVisible());
  auto* buttons = new TQELButtonPanel(form);
  buttons->SetParent(form);
  buttons->ApplyAccess();
  EXPECT_EQ(access.asked.back(), "Кнопки");
  EXPECT_EQ(buttons->GetAccessId(), -300480);
  access.denied["Кнопки"] = true;
  buttons->ApplyAccess();
  EXPECT_FALSE(buttons->Visible());
  auto* button = new TQELSpeedButton(form);
  button->SetParent(form);
  button->SetCaption("Удалить");
  access.denied["Удалить"] = true;
  button->ApplyAccess();
  EXPECT_FALSE(button->Enabled());
  EXPECT_EQ(button->GetAccessId(), -300490);
}

// Fixes the order of three neighbouring entries and leaves open where in the list they start.
TEST_F(Access, TheUnitAddsItsCaptionClassesInOrder) {
  const auto& classes = AccessCaptionClasses();
  auto at = std::find(classes.begin(), classes.end(), TQELGroupBox::StaticClass());
  ASSERT_NE(at, classes.end());
  ASSERT_LT(at + 2, classes.end() + 0);
  EXPECT_EQ(*(at + 1), TTabSheet::StaticClass());
  EXPECT_EQ(*(at + 2), TForm::StaticClass());
}

// Runs on the plain fixture, where RootApp is not set: applying access must then leave the control
// as it was.
TEST_F(Controls, WithoutAccessObjectsNothingChanges) {
  auto* pages = new TQELPageControl(form);
  pages->SetParent(form);
  pages->ApplyAccess();
  EXPECT_TRUE(pages->Visible());
  EXPECT_EQ(pages->AccessIdent(), "");
}

TEST_F(Controls, TabSheetActiveFalseOnTheLastPageSelectsTheFirst) {
  auto* pages = new TQELPageControl(form);
  pages->SetParent(form);
  TQELTabSheet* sheets[3];
  // The loop variable is a reference to the pointer, so each new sheet is stored in the array.
  for (auto*& sheet : sheets) {
    sheet = new TQELTabSheet(form);
    sheet->SetPageControl(pages);
  }
  sheets[2]->SetActive(true);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  sheets[2]->SetActive(false);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  sheets[2]->SetActive(false);  // not the active page: nothing
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  sheets[0]->SetActive(false);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  // A sheet without a page control must accept the call as well.
  TQELTabSheet loose(nullptr);
  loose.SetActive(true);
}

// A data source whose answers the test sets.
class TAskingSource : public TDataSource, public IDataActions {
  QEL_CLASS(TAskingSource, TDataSource)
  QEL_INTERFACES

public:
  explicit TAskingSource(TComponent* owner) : TDataSource(owner) {}
  bool CanDelete() override { return canDelete; }
  bool CanEdit() override { return canEdit; }
  bool CanInsert() override { return canInsert; }
  bool canDelete = true, canEdit = true, canInsert = true;
};

}  // namespace

QEL_RTTI(TAskingSource) { c.Implements<IDataActions>(); }

namespace {

TEST_F(Controls, NavigatorAsksItsDataSource) {
  auto data = MakeList(3, "");
  auto* source = new TAskingSource(form);
  source->SetDataSet(data.get());
  auto* navigator = new TQELDBNavigator(form);
  navigator->SetParent(form);
  navigator->SetDataSource(source);
  navigator->UpdateButtons();
  EXPECT_TRUE(navigator->Buttons(nbInsert)->Enabled());
  EXPECT_TRUE(navigator->Buttons(nbDelete)->Enabled());
  EXPECT_TRUE(navigator->Buttons(nbEdit)->Enabled());
  source->canInsert = false;
  source->canDelete = false;
  // The changed flags are picked up by UpdateButtons. Refusing insert and delete must leave the
  // edit button enabled.
  navigator->UpdateButtons();
  EXPECT_FALSE(navigator->Buttons(nbInsert)->Enabled());
  EXPECT_FALSE(navigator->Buttons(nbDelete)->Enabled());
  EXPECT_TRUE(navigator->Buttons(nbEdit)->Enabled());
  EXPECT_FALSE(navigator->CanInsert());
  source->canEdit = false;
  navigator->UpdateButtons();
  EXPECT_FALSE(navigator->Buttons(nbEdit)->Enabled());
  // The navigator belongs to the form and outlives data, so it lets go of the source first.
  navigator->SetDataSource(nullptr);
}

}  // namespace
}  // namespace qel
