/*
 * Checks the object designer from single property texts up to the forms that open it. Two sample
 * components publish properties, which the text functions read and write through their property
 * records; the designer form then builds a tree from its DesignedObject and sorts the selected
 * object's properties into grids. DesignedObject has to be set before FormShow, and a node's
 * children exist only after its parent is expanded. The form's handlers are mostly called
 * directly, and modal windows are caught by a hook. DesignerForm, AdminMode and the modal hook are
 * shared by the program, so the tests put back or clear what they change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/qeldsgnf.h"
#include "application/qelmdm.h"
#include "forms/qelrootf.h"
#include "core/qelcls.h"
#include "platform/classes/component.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/forms.h"
#include "core/qelunits.h"
#include "grids/qeltextstyles.h"

namespace qel {

// The order counts: the writing test passes the ordinal 2 and expects dsDim.
QEL_ENUM(TDsgnShade, dsLight, dsDark, dsDim)
QEL_SET(TDsgnShades, TDsgnShade)

// A component with one published property of every kind the designer shows.
class TDsgnSample : public TComponent {
  QEL_CLASS(TDsgnSample, TComponent)

public:
  // The sample owns its string list and deletes it in the destructor; the designer only gets the
  // pointer.
  explicit TDsgnSample(TComponent* owner) : TComponent(owner), lines(new TStringList) {}
  ~TDsgnSample() override { delete lines; }
  void Clicked(TObject*) {}
  void SetSecret(const std::string& value) { secret = value; }

  bool flag = true;
  TDsgnShade shade = dsDark;
  TDsgnShades shades;
  double ratio = 1234.5;
  std::string title = "Окно";
  Integer count = 7;
  TNotifyEvent onClick;
  TStrings* lines;
  // Stays null so that an object property without an object can be shown next to Lines, which has
  // one.
  TObject* nothing = nullptr;
  std::string secret;
};

QEL_RTTI(TDsgnSample) {
  c.Property("Flag", &TDsgnSample::flag, &TDsgnSample::flag);
  c.Property("Shade", &TDsgnSample::shade, &TDsgnSample::shade);
  c.Property("Shades", &TDsgnSample::shades, &TDsgnSample::shades);
  c.Property("Ratio", &TDsgnSample::ratio, &TDsgnSample::ratio);
  c.Property("Title", &TDsgnSample::title, &TDsgnSample::title);
  c.Property("Count", &TDsgnSample::count, &TDsgnSample::count);
  c.Property("OnClick", &TDsgnSample::onClick, &TDsgnSample::onClick);
  // Lines and Nothing are registered with one accessor, for reading, while Secret below has only a
  // setter. The designer must therefore show Secret without trying to read it.
  c.Property("Lines", &TDsgnSample::lines);
  c.Property("Nothing", &TDsgnSample::nothing);
  c.WriteOnlyProperty("Secret", &TDsgnSample::SetSecret);
  c.Method<&TDsgnSample::Clicked>("Clicked");
}

namespace {

// The name must be one published by the object's class, as the record found is dereferenced. The
// result is a reference to that record, which is why its address can be handed to Bind.
const TPropInfo& Prop(TObject* object, const char* name) {
  const TPropInfo* prop = GetPropInfo(object, name);
  EXPECT_NE(prop, nullptr) << name;
  return *prop;
}

TEST(Designer, PropertyTexts) {
  // Numbers are shown with the current format settings, which the program's
  // units change when they start; the expected texts are the library's.
  FormatSettingsScope librarySettings(LibraryFormatSettings());
  TDsgnSample sample(nullptr);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"Flag", "1"},
      {"Shade", "dsDark"},
      {"Shades", "(TDsgnShades)"},
      {"Ratio", "1,234.50"},
      {"Title", "'Окно'"},
      {"Count", "7"},
      {"OnClick", "(TNotifyEvent) = nil"},
      {"Lines", "(TStrings) <> nil"},
      {"Nothing", "(TObject) = nil"},
      {"Secret", "Write Only !!! (AnsiString)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesignerPropText(&sample, Prop(&sample, c.name)), c.text) << c.name;
  // The same property is read again with a handler assigned, which turns nil into <> nil.
  sample.onClick = EventOf<&TDsgnSample::Clicked>(&sample);
  EXPECT_EQ(DesignerPropText(&sample, Prop(&sample, "OnClick")), "(TNotifyEvent) <> nil");
}

TEST(Designer, WritingByKind) {
  TDsgnSample sample(nullptr);
  TCollection items(TPropValue::StaticClass());
  // The value is an item of the collection, which creates it and frees it, so the test deletes
  // nothing.
  auto* value = static_cast<TPropValue*>(items.Add());
  value->Bind(&sample, &Prop(&sample, "Flag"));
  EXPECT_EQ(value->EditText(), "1");
  // Write takes the edit text: "0" clears the flag in the sample itself, and Text then reads the
  // new state back.
  value->Write("0");
  EXPECT_FALSE(sample.flag);
  EXPECT_EQ(value->Text(), "0");
  // An enumeration is written here by its ordinal although it is displayed by its name.
  DesignerWritePropText(&sample, Prop(&sample, "Shade"), "2");
  EXPECT_EQ(sample.shade, dsDim);
  DesignerWritePropText(&sample, Prop(&sample, "Title"), "Новое");
  EXPECT_EQ(sample.title, "Новое");
  DesignerWritePropText(&sample, Prop(&sample, "Ratio"), "2.5");
  EXPECT_DOUBLE_EQ(sample.ratio, 2.5);
  // Kinds that cannot be edited are left alone.
  DesignerWritePropText(&sample, Prop(&sample, "Shades"), "[dsLight]");
  EXPECT_TRUE(sample.shades.Empty());
  EXPECT_EQ(DesignerPropEditText(&sample, Prop(&sample, "Lines")), "");
  // A text that is no number raises and changes nothing.
  value->Bind(&sample, &Prop(&sample, "Count"));
  EXPECT_THROW(value->Write("семь"), EConvertError);
  EXPECT_EQ(sample.count, 7);
  // Text still gives 7 because the failed write left the property as it was; the rejected text is
  // not kept.
  EXPECT_EQ(value->Text(), "7");
  EXPECT_THROW(DesignerWritePropText(&sample, Prop(&sample, "Ratio"), "x"), EConvertError);
  EXPECT_DOUBLE_EQ(sample.ratio, 2.5);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// A component with a published collection.
class TDsgnHolder : public TComponent {
  QEL_CLASS(TDsgnHolder, TComponent)

public:
  // The holder owns the collection. Its items are plain TCollectionItem objects, enough to be
  // counted as nodes.
  explicit TDsgnHolder(TComponent* owner) : TComponent(owner), items(new TCollection(TCollectionItem::StaticClass())) {}
  ~TDsgnHolder() override { delete items; }
  TCollection* items;
};

}  // namespace

QEL_RTTI(TDsgnHolder) { c.Property("Items", &TDsgnHolder::items); }

namespace {

// The form has no owner, so the fixture deletes it. It is never really shown; the tests call
// FormShow themselves, which builds the tree.
struct DesignerTree : ::testing::Test {
  DesignerTree() : form(new TQELSysDesignerForm(nullptr)) {}
  ~DesignerTree() override { delete form; }
  TQELSysDesignerForm* form;
};

TEST_F(DesignerTree, CollectionsShowOnlyWithItems) {
  TDsgnHolder empty(nullptr);
  empty.SetName("Empty");
  form->DesignedObject = &empty;
  form->FormShow(form);
  ASSERT_EQ(form->QELAppTreeView->Items()->RootCount(), 1);
  // The empty collection gets no node at all, so the root has no child.
  EXPECT_EQ(form->QELAppTreeView->Items()->GetFirstNode()->Count(), 0);
  TDsgnHolder full(nullptr);
  full.SetName("Full");
  full.items->Add();
  full.items->Add();
  // Showing the same form again with another object must replace the old tree, since the next
  // lines expect the root to belong to the second holder.
  form->DesignedObject = &full;
  form->FormShow(form);
  TTreeNode* root = form->QELAppTreeView->Items()->GetFirstNode();
  ASSERT_EQ(root->Count(), 1);
  TTreeNode* items = root->Item(0);
  EXPECT_NE(items->Text().find("Items"), std::string::npos);
  // One level is built at a time: the items come when the root expands.
  EXPECT_EQ(items->Count(), 0);
  bool allow = true;
  // The second round shows that expanding after a collapse builds two items again and not four.
  // Collapsing the root removes the nodes below items but keeps the items node itself, so the
  // pointer stays usable.
  for (int round = 0; round < 2; ++round) {
    form->QELAppTreeViewExpanding(form, root, allow);
    EXPECT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Item(0)->Count(), 0);
    form->QELAppTreeViewCollapsing(form, root, allow);
    EXPECT_EQ(items->Count(), 0);
  }
  // The loop ended collapsed, so the root is expanded once more to bring back the item nodes
  // selected next.
  form->QELAppTreeViewExpanding(form, root, allow);
  // The path joins the node texts.
  form->QELAppTreeViewChange(form, items->Item(1));
  // The separator follows each text, the last one too, so the path ends with it.
  EXPECT_EQ(form->QELAppPath->Caption(), root->Text() + " ... " + items->Text() + " ... " + items->Item(1)->Text() + " ... ");
}

TEST_F(DesignerTree, PropertiesGoToTheirGrids) {
  TDsgnSample sample(nullptr);
  sample.SetName("Sample");
  form->DesignedObject = &sample;
  form->FormShow(form);
  form->QELAppTreeViewChange(form, form->QELAppTreeView->Items()->GetFirstNode());
  // Finds a property by the name in column 0. The search starts at 1 because row 0 is the heading,
  // and a missing name gives -1, which fails the checks for a row above 0.
  auto rowOf = [](TStringGrid* grid, const std::string& name) {
    for (Integer r = 1; r < grid->RowCount(); ++r)
      if (grid->Cells(0, r) == name) return r;
    return Integer(-1);
  };
  EXPECT_GT(rowOf(form->PropGrid, "Flag"), 0);
  EXPECT_GT(rowOf(form->PropGrid, "Secret"), 0);
  EXPECT_GT(rowOf(form->MethodGrid, "OnClick"), 0);
  const Integer lines = rowOf(form->UnknownGrid, "Lines");
  ASSERT_GT(lines, 0);
  // The cell keeps the object itself beside its text, which gives the double click something to
  // open.
  EXPECT_EQ(form->UnknownGrid->Objects(1, lines), sample.lines);
  EXPECT_EQ(form->PropGrid->Cells(1, 0), "(TDsgnSample)");
  // A double click on the object's row opens the designer on it.
  std::string opened;
  // The hook answers in place of a modal window. The caption is copied inside it, while the form
  // is sure to exist, and mrCancel ends the request at once.
  auto previous = SetModalHook([&](TModalRequest& request) -> Integer {
    if (request.Kind == TModalKind::Form) opened = static_cast<TCustomForm*>(request.Subject)->Caption();
    return mrCancel;
  });
  // The row is set first because the handler is given only the grid and has to work from its
  // current row.
  form->UnknownGrid->SetRow(lines);
  form->UnknownGridDblClick(form->UnknownGrid);
  SetModalHook(previous);
  EXPECT_EQ(opened, "Lines(TStrings) <> nil");
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(FrameworkDesigner, ReplacesTheClassAndAddsItsRoots) {
  InitializeUnits();
  EXPECT_EQ(DesignerFormClass, TQELDesignerForm::StaticClass());
  EXPECT_EQ(MainDMForms().DesignerFormClass, TQELDesignerForm::StaticClass());
  // The styles are created before the form builds its tree, so that TextStyles exists to be added
  // as a root.
  CreateTextStyles();
  TQELDesignerForm form(nullptr);
  // No DesignedObject is set, so the tree starts from the program's own roots, with Application
  // first.
  form.FormShow(&form);
  TTreeNodes* nodes = form.QELAppTreeView->Items();
  ASSERT_GE(nodes->RootCount(), 2);
  EXPECT_EQ(static_cast<TObject*>(nodes->GetFirstNode()->Data()), Application);
  bool styles = false;
  // Only a node without a parent counts; the styles appearing somewhere deeper would not satisfy
  // the check.
  for (int i = 0; i < nodes->Count(); ++i)
    styles = styles || (nodes->Item(i)->Parent() == nullptr && nodes->Item(i)->Data() == TextStyles);
  EXPECT_TRUE(styles);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(FrameworkDesigner, ShownWithoutModalityAtTheTopLeftAndForgottenWhenClosed) {
  TDsgnSample sample(nullptr);
  ShowDesigner(&sample, "Образец");
  ASSERT_NE(DesignerForm, nullptr);
  EXPECT_EQ(DesignerForm->Caption(), "Образец");
  EXPECT_EQ(DesignerForm->Left(), 0);
  EXPECT_EQ(DesignerForm->Top(), 0);
  EXPECT_EQ(static_cast<TObject*>(DesignerForm->QELAppTreeView->Items()->GetFirstNode()->Data()), &sample);
  // FormClose clears DesignerForm, so the pointer is kept here for the checks and the delete.
  TQELSysDesignerForm* shown = DesignerForm;
  TCloseAction action = caHide;
  shown->FormClose(shown, action);
  // The handler only asks for the form to be freed. Called directly, it has no closing code behind
  // it to do so, hence the delete at the end.
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(DesignerForm, nullptr);
  delete shown;
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// What the root form's designer items open: the designer with no object,
// on the form, or beside the screen on the control under the mouse.
TEST(FrameworkDesigner, TheRootFormsItemsOpenItForTheAdministrator) {
  InitializeUnits();
  // AdminMode is shared by the program, so its value is saved here and put back at the end.
  const bool savedAdmin = AdminMode;
  std::unique_ptr<TRootForm> root(Create<TRootForm>(nullptr));
  std::vector<TObject*> designed;
  auto previous = SetModalHook([&](TModalRequest& request) -> Integer {
    // The cast passes over requests that are not for a designer, and the null entry expected below
    // is a designer opened with no object.
    if (auto* designer = dynamic_cast<TQELSysDesignerForm*>(request.Subject))
      designed.push_back(designer->DesignedObject);
    return mrCancel;
  });
  AdminMode = false;
  // Without the administrator mode the item must open nothing, so the list stays empty.
  root->PopUpFormDesignerMIClick(nullptr);
  EXPECT_TRUE(designed.empty());
  AdminMode = true;
  root->PopUpDesignerMIClick(nullptr);
  root->PopUpFormDesignerMIClick(nullptr);
  EXPECT_EQ(designed, (std::vector<TObject*>{nullptr, root.get()}));
  // This item opens the designer without a modal request, so it is found through DesignerForm
  // instead of the list.
  root->PopUpShowDesignerMIClick(nullptr);
  ASSERT_NE(DesignerForm, nullptr);
  EXPECT_EQ(DesignerForm->DesignedObject, root.get());
  // The designer is deleted while the form it shows still exists; root is freed only when the test
  // ends.
  delete DesignerForm;
  SetModalHook(previous);
  AdminMode = savedAdmin;
}

}  // namespace
}  // namespace qel
