// Access rights: matching by name prefix, form and control numbers, the
// search below a base entry (cycles included), and the control walk.
#include "application/qelaccessobj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/rtti.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// A form that tells the access rights its number, as the forms layer's
// client forms do.
class TAccessTestForm : public TForm, public IXQELClientForm {
  QEL_CLASS(TAccessTestForm, TForm)
  QEL_INTERFACES

public:
  explicit TAccessTestForm(TComponent* owner) : TForm(owner, 0) {}
  TRootEnv* GetRootEnv() override { return nullptr; }
  void ClientFormReserved2() override {}
  void ClientFormReserved3() override {}
  void ClientFormReserved4() override {}
  void ClientFormReserved5() override {}
  Integer GetObjectID() override { return FormID; }
  std::string GetObjectText() override { return {}; }
  void SetBoundsAndShow(Integer, Integer, Integer, Integer) override {}
  void RefreshTree() override {}
  // Tests write their entries for form 7, this default; setting another number makes the same
  // entries miss.
  Integer FormID = 7;
};

// A restrictable control that records that it applied its rights.
class TAccessTestControl : public TPanel, public IAccessControl {
  QEL_CLASS(TAccessTestControl, TPanel)
  QEL_INTERFACES

public:
  explicit TAccessTestControl(TComponent* owner) : TPanel(owner) {}
  // A count rather than a flag, so a walk that visited a control twice would show.
  void ApplyAccess() override { ++Applied; }
  Integer GetAccessId() override { return AccessId; }
  int Applied = 0;
  Integer AccessId = 3;
};

// A windowed control whose class name the walk skips.
class TCustomButtonControl : public TPanel {
  QEL_CLASS(TCustomButtonControl, TPanel)

public:
  explicit TCustomButtonControl(TComponent* owner) : TPanel(owner) {}
};

// The number of a form is asked for through this interface. A form class that does not implement
// it counts as number 0.
QEL_RTTI(TAccessTestForm) { c.Implements<IXQELClientForm>(); }
QEL_RTTI(TAccessTestControl) { c.Implements<IAccessControl>(); }
QEL_RTTI(TCustomButtonControl) {}

namespace {

// The fields stand in the order of the braces in the tests: {7, 1, false, 10, 0, 3, "Grid"} is
// form 7, key 1, refused, entry 10 with no parent, control 3, name "Grid".
struct EntrySpec {
  Integer formId, key;
  bool allowed;
  Integer id, parentId, controlId;
  const char* name;
};

class AccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    list_.reset(Create<TQELAccessObjects>());
    form_ = Create<TAccessTestForm>(nullptr);
    // The classes whose captions name a group of controls are one list shared by the whole
    // program, so TearDown has to empty it again for the tests that follow.
    AccessCaptionClasses() = {TGroupBox::StaticClass(), TTabSheet::StaticClass(),
                              TCustomForm::StaticClass()};
  }
  void TearDown() override {
    delete form_;
    AccessCaptionClasses().clear();
  }

  void Add(std::initializer_list<EntrySpec> specs) {
    for (const EntrySpec& spec : specs) {
      auto* entry = Create<TQELAccessObject>();
      entry->FormID = spec.formId;
      entry->Key = spec.key;
      entry->Allowed = spec.allowed;
      entry->ID = spec.id;
      entry->ParentID = spec.parentId;
      entry->ControlID = spec.controlId;
      entry->Name = spec.name;
      list_->AddEntry(entry);
    }
  }
  // A restrictable control on the form, placed in the parent.
  TAccessTestControl* Control(TWinControl* parent) {
    // The form owns the control and frees it in TearDown; the parent only decides where it sits,
    // and with that which caption lies above it.
    auto* control = Create<TAccessTestControl>(form_);
    control->SetParent(parent);
    return control;
  }

  std::unique_ptr<TQELAccessObjects> list_;
  TAccessTestForm* form_ = nullptr;
};

// Entries only restrict: where no entry is found, each of the three questions is answered with
// yes.
TEST_F(AccessTest, AnEmptyListAllowsEverything) {
  TAccessTestControl* control = Control(form_);
  EXPECT_EQ(list_->FindEntry(control, "Grid", 1), nullptr);
  EXPECT_TRUE(list_->IsAllowed(control, "Grid", 1));
  EXPECT_TRUE(list_->IsAllowedByCaption(control, "Grid", 1));
  EXPECT_TRUE(list_->IsNameAllowed("Base", "Grid", 3, 1));
}

TEST_F(AccessTest, NamesMatchByPrefixWithCaseCounted) {
  TAccessTestControl* control = Control(form_);
  // The second entry has an empty name, which would begin every name. "Gri" still finds nothing,
  // so an empty entry name must match nothing.
  Add({{7, 1, false, 10, 0, 3, "Grid"}, {7, 1, true, 11, 0, 3, ""}});
  struct {
    const char* name;
    bool found;
  } cases[] = {{"Grid", true}, {"Grid1", true}, {"grid", false}, {"Gri", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list_->FindEntry(control, c.name, 1) != nullptr, c.found);
    // The one entry that can be found is a refusal, so found and allowed are opposites here.
    EXPECT_EQ(list_->IsAllowed(control, c.name, 1), !c.found);
  }
  // Another key, form or control number does not match.
  EXPECT_TRUE(list_->IsAllowed(control, "Grid", 2));
  // The numbers must be equal, not merely close. The form goes back to 7 before the control's
  // number changes, so each mismatch is tried alone.
  form_->FormID = 8;
  EXPECT_TRUE(list_->IsAllowed(control, "Grid", 1));
  form_->FormID = 7;
  control->AccessId = 4;
  EXPECT_TRUE(list_->IsAllowed(control, "Grid", 1));
}

TEST_F(AccessTest, AComponentOnNoFormIsAllowed) {
  Add({{0, 1, false, 10, 0, 0, "Grid"}});
  std::unique_ptr<TAccessTestControl> loose(Create<TAccessTestControl>(nullptr));
  // With form 0 and control 0 in the entry, this control would match if a missing form counted as
  // form 0. It must not: no form means no entry at all.
  loose->AccessId = 0;
  EXPECT_EQ(list_->FindEntry(loose.get(), "Grid", 1), nullptr);
  EXPECT_TRUE(list_->IsAllowed(loose.get(), "Grid", 1));
  EXPECT_TRUE(list_->IsAllowedByCaption(loose.get(), "Grid", 1));
}

TEST_F(AccessTest, AFormWithoutClientFormInterfaceHasNumberZero) {
  std::unique_ptr<TForm> plain(Create<TForm>(nullptr));
  auto* control = Create<TAccessTestControl>(plain.get());
  control->SetParent(plain.get());
  Add({{0, 1, false, 10, 0, 3, "Grid"}});
  // In contrast to a component on no form, this one has a form, only without a number, so the
  // entry for form 0 applies and refuses.
  EXPECT_FALSE(list_->IsAllowed(control, "Grid", 1));
}

TEST_F(AccessTest, AControlUnderATabSheetLooksBelowTheEntryOfItsCaption) {
  auto* pages = Create<TPageControl>(form_);
  pages->SetParent(form_);
  auto* sheet = Create<TTabSheet>(form_);
  sheet->SetPageControl(pages);
  sheet->SetCaption("&Word");
  TAccessTestControl* control = Control(sheet);
  EXPECT_EQ(GetAccessCaption(control), "Word");
  // The base entry's name begins the caption; the right lies below it.
  Add({{7, 0, true, 1, 0, 3, "Wo"}, {7, 1, false, 2, 1, 0, "Grid"}});
  // The caption "Word" starts with "Wo", so entry 1 is the base. Entry 2 has parent 1 and key 1,
  // and "Grid" begins "Grid1": refused. Key 2 and the name "Tree" miss entry 2 and stay allowed.
  EXPECT_FALSE(list_->IsAllowedByCaption(control, "Grid1", 1));
  EXPECT_TRUE(list_->IsAllowedByCaption(control, "Grid1", 2));
  EXPECT_TRUE(list_->IsAllowedByCaption(control, "Tree", 1));
  // A base whose name does not begin the caption is no base.
  list_->Entry(0)->Name = "&Wo";
  // The ampersand is taken out of the caption but not out of an entry's name, so "&Wo" cannot
  // begin "Word". Entry 2 still fits the name and key, yet without a base it refuses nothing.
  EXPECT_TRUE(list_->IsAllowedByCaption(control, "Grid1", 1));
}

TEST_F(AccessTest, AnEntryTwoLevelsBelowTheBaseIsFound) {
  // The parents run 3, 2, 1, so "Deep" lies two levels below "Base". Entry 4 names a parent 99
  // that is not in the list and so lies below nothing.
  Add({{0, 0, true, 1, 0, 5, "Base"},
       {0, 0, true, 2, 1, 0, "Middle"},
       {0, 1, false, 3, 2, 0, "Deep"},
       {0, 1, false, 4, 99, 0, "Elsewhere"}});
  // The base is found by name prefix and control number 5. Its own key is 0 while key 1 is asked
  // for: the key counts for the entry below, not for the base. Control 6 or an empty base name
  // finds no base, and everything is allowed.
  EXPECT_FALSE(list_->IsNameAllowed("Base1", "Deep", 5, 1));
  EXPECT_TRUE(list_->IsNameAllowed("Base1", "Deep", 6, 1));
  EXPECT_TRUE(list_->IsNameAllowed("Base1", "Elsewhere", 5, 1));
  EXPECT_TRUE(list_->IsNameAllowed("", "Deep", 5, 1));
  EXPECT_TRUE(list_->LiesBelow(list_->Entry(2), list_->Entry(0)));
  EXPECT_FALSE(list_->LiesBelow(list_->Entry(0), list_->Entry(2)));
  // FindChildEntry looks at direct children only: entry 3 has parent 2, so it is found from entry
  // 2 but not from entry 1, although LiesBelow holds for both.
  EXPECT_EQ(list_->FindChildEntry(list_->Entry(1), "Deeper", 1), list_->Entry(2));
  EXPECT_EQ(list_->FindChildEntry(list_->Entry(0), "Deeper", 1), nullptr);
}

TEST_F(AccessTest, ParentLinksInACycleEndTheSearch) {
  // 1 -> 2 -> 3 -> 2 ...: the name searched for lies nowhere below.
  Add({{0, 0, true, 1, 0, 5, "Base"},
       {0, 0, true, 2, 3, 0, "A"},
       {0, 0, true, 3, 2, 0, "B"},
       {0, 0, true, 4, 1, 0, "C"},
       {0, 1, false, 5, 77, 0, "Missing"}});
  // Entries 2 and 3 began as each other's parent. With these two changes the parents run 1, 3, 2
  // and back to 1, so a climb without a stop would never end.
  list_->Entry(1)->ParentID = 1;
  list_->Entry(0)->ParentID = 3;  // the base itself hangs in the cycle
  EXPECT_TRUE(list_->IsNameAllowed("Base", "Missing", 5, 1));
  // A long chain ends too, without deep recursion.
  for (Integer id = 100; id < 10100; ++id) Add({{0, 0, true, id, id + 1, 0, "Chain"}});
  // The last entry added has number 10099; pointing it at 100 closes a ring of 10000 entries.
  list_->Entry(list_->Count() - 1)->ParentID = 100;
  EXPECT_TRUE(list_->IsNameAllowed("Chain", "Missing", 0, 1));
}

TEST_F(AccessTest, ApplyingAccessWalksWindowedChildrenButNotButtons) {
  auto* pages = Create<TPageControl>(form_);
  pages->SetParent(form_);
  auto* sheet = Create<TTabSheet>(form_);
  sheet->SetPageControl(pages);
  auto* panel = Create<TPanel>(form_);
  panel->SetParent(sheet);
  TAccessTestControl* grid = Control(panel);
  auto* button = Create<TCustomButtonControl>(form_);
  button->SetParent(form_);
  // This control could apply its rights, so its count of 0 shows that the walk leaves out
  // everything below a skipped class, not just the button itself.
  TAccessTestControl* inButton = Control(button);
  TAccessTestControl* outer = Control(form_);
  // Having applied its rights, a control is still searched for children: both the outer one and
  // the one nested in it are reached.
  TAccessTestControl* nested = Control(outer);
  ApplyAccessToControls(form_);
  EXPECT_EQ(grid->Applied, 1);
  EXPECT_EQ(inButton->Applied, 0);
  EXPECT_EQ(outer->Applied, 1);
  EXPECT_EQ(nested->Applied, 1);
  // A null control is accepted and does nothing.
  ApplyAccessToControls(nullptr);
}

TEST_F(AccessTest, ShowParentOfClassChangesTheNearestParentOfTheClass) {
  auto* group = Create<TGroupBox>(form_);
  group->SetParent(form_);
  auto* panel = Create<TPanel>(form_);
  panel->SetParent(group);
  TAccessTestControl* control = Control(panel);
  // The search climbs from the control past the panel to the group box, and changes only the group
  // box.
  ShowParentOfClass(control, TGroupBox::StaticClass(), false);
  EXPECT_FALSE(group->Visible());
  EXPECT_TRUE(panel->Visible());
  ShowParentOfClass(control, TTabSheet::StaticClass(), false);  // none: nothing
  ShowParentOfClass(control, TGroupBox::StaticClass(), true);
  // Hiding does not break the chain of parents, so the hidden group is found again and can be
  // shown.
  EXPECT_TRUE(group->Visible());
}

}  // namespace
}  // namespace qel
