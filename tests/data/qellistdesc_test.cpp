/*
 * Checks how list descriptions present their fields: which list views a field appears in, in what
 * order, and with which titles, styles and captions. The fixture makes its lists of a local class
 * whose fields are displayed field descriptions, so lists and fields can be created by name and
 * cast directly. Tests change a field's view and read the result back as a comma-separated order
 * from the list view. A last test tries the list class for moves in a collection of its own.
 */
#include "data/qellistdesc.h"

#include <gtest/gtest.h>

#include <string>

#include "data/qelmovesdesc.h"
#include "platform/classes/intf.h"
#include "platform/classes/stringlist.h"

namespace qel {
namespace {

// A viewed list whose fields carry captions and styles.
class TShownList : public TViewedListDesc {
  QEL_CLASS(TShownList, TViewedListDesc)

public:
  explicit TShownList(TCollection* collection) : TViewedListDesc(collection) {}

protected:
  // Sets the class of the items that Props() creates. The unchecked casts in the fixture's Field
  // and NewField depend on it being TDisplayedFieldDesc.
  TFieldDescList* CreateProps() override {
    return Create<TViewedFieldDescList>(this, TDisplayedFieldDesc::StaticClass());
  }
};

}  // namespace

QEL_RTTI(TShownList) {}

namespace {

class ViewsTest : public ::testing::Test {
protected:
  ViewsTest() : saved_(DefaultDescList) { DefaultDescList = &lists_; }
  ~ViewsTest() override { DefaultDescList = saved_; }

  // The cast holds because lists_ is constructed with TShownList as its list class.
  TShownList* List() { return static_cast<TShownList*>(lists_.GetOrAdd("L")); }
  TDisplayedFieldDesc* Field(const std::string& name) {
    return static_cast<TDisplayedFieldDesc*>(List()->Props()->GetOrAdd(name));
  }
  // A field added even when one of that name exists.
  TDisplayedFieldDesc* NewField(const std::string& name) {
    // Add skips the search by name that GetOrAdd does, which is the way to get two fields of the
    // same name.
    auto* field = static_cast<TDisplayedFieldDesc*>(List()->Props()->Add());
    field->SetName(name);
    return field;
  }
  // Joins the field names in the order of the given list view. ViewAt adds list views up to the
  // position asked for, so a high number enlarges the list's Views().
  std::string Order(int listView = 0) {
    std::string names;
    TViewFields* fields = List()->Views()->ViewAt(listView)->Fields();
    for (int i = 0; i < fields->Count(); ++i) names += (i ? "," : "") + fields->Items(i)->Field()->Name();
    return names;
  }

  TDBDescList* saved_;
  TLinkedDescList lists_{TShownList::StaticClass()};
};

// A list starts with two list views and no fixed order. The default view of a field joins the
// first list view at the end, so its index equals the order of joining.
TEST_F(ViewsTest, DefaultViewsJoinTheFirstListView) {
  EXPECT_EQ(List()->Views()->Count(), 2);
  EXPECT_EQ(List()->FieldOrder(), nullptr);
  TFieldView* a = Field("A")->Field();
  TFieldView* b = Field("B")->Field();
  EXPECT_TRUE(a->Is<TDefaultFieldView>());
  EXPECT_EQ(Field("A")->Field(), a);
  EXPECT_TRUE(a->Indexed());
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(a->PropertyVisible());
  EXPECT_EQ(a->DisplayWidth(), 0);
  EXPECT_EQ(Order(), "A,B");

  delete Field("A");
  // Freeing a field also takes its view out of the list view.
  EXPECT_EQ(Order(), "B");
}

TEST_F(ViewsTest, IndexOrdersByIndexThenName) {
  TFieldView* x = Field("X")->Field();
  TFieldView* y = Field("Y")->Field();
  TFieldView* z = Field("Z")->Field();
  // Z moves from 2 to 1 and ties with Y, and the tie is settled by name: X, Y, Z. Z keeps index 1
  // although it stands third, so an index is a sort key and not a position. With index 0 it ties
  // with X and passes Y.
  z->SetIndex(1);
  y->SetIndex(1);
  x->SetIndex(0);
  EXPECT_EQ(Order(), "X,Y,Z");
  EXPECT_EQ(z->Index(), 1);
  z->SetIndex(0);
  EXPECT_EQ(Order(), "X,Z,Y");

  // The twin joins at the end without complaint. At index 0 it equals X in both index and name,
  // letter case aside, so no order can be decided and the move throws.
  TFieldView* twin = NewField("x")->Field();
  EXPECT_EQ(Order(), "X,Z,Y,x");
  try {
    twin->SetIndex(0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Дублирование представления поля");
  }
  EXPECT_EQ(Order(), "X,Z,Y");  // left out of the list view
}

// A field outside a list has an unindexed view. Placed in the list view by hand, it cannot be
// compared when A looks for its new place, so SetIndex throws.
TEST_F(ViewsTest, UnindexedViewsStopTheSearch) {
  TFieldView* a = Field("A")->Field();
  auto* loose = Create<TDisplayedFieldDesc>(nullptr);
  loose->SetName("LOOSE");
  TFieldView* looseView = loose->Field();
  EXPECT_FALSE(looseView->Indexed());
  List()->Views()->ViewAt(0)->Fields()->Add(looseView);
  try {
    a->SetIndex(3);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Представление должно быть проиндексировано");
  }
  delete loose;
  // A was taken out before the search failed and was not put back, and freeing the loose field
  // removed the other view.
  EXPECT_EQ(Order(), "");
}

// A blank text sets no order at all; otherwise the names are trimmed and put in upper case. Listed
// fields ignore SetIndex, so NAME stays at 0 despite the 7. Other fields are shifted past the
// listed ones: 2 plus three names gives 5.
TEST_F(ViewsTest, FieldOrderFixesListedFields) {
  List()->SetFieldOrder("  ");
  EXPECT_EQ(List()->FieldOrder(), nullptr);
  List()->SetFieldOrder(" id;name;code ");
  ASSERT_NE(List()->FieldOrder(), nullptr);
  EXPECT_EQ(List()->FieldOrder()->CommaText(), "ID,NAME,CODE");

  TFieldView* name = Field("Name")->Field();
  name->SetIndex(7);
  EXPECT_EQ(name->Index(), 0);
  TFieldView* other = Field("OTHER")->Field();
  other->SetIndex(2);
  EXPECT_EQ(other->Index(), 5);

  // A field without a name or a list is left alone.
  auto* loose = Create<TDisplayedFieldDesc>(nullptr);
  loose->Field()->SetIndex(4);
  // An index of -1 marks a view that was not placed in any order.
  EXPECT_EQ(loose->Field()->Index(), -1);
  delete loose;
}

TEST_F(ViewsTest, ViewForAddsViewsLikeTheDefault) {
  TDisplayedFieldDesc* field = Field("A");
  field->Field()->SetVisible(false);
  field->Field()->SetDisplayWidth(12);
  TListDescView* third = List()->Views()->ViewAt(2);
  EXPECT_EQ(List()->Views()->Count(), 3);
  // Asking for the third list view fills the gap too: the field gets views at positions 1 and 2,
  // both taking visibility and width from the default view. PropertyVisible is separate and stays
  // true although the view is hidden.
  TFieldView* view = field->ViewFor(third);
  EXPECT_EQ(field->FieldViews()->Count(), 3);
  EXPECT_EQ(field->FieldViews()->Items(2), view);
  for (int i = 1; i < 3; ++i) {
    TFieldView* v = field->FieldViews()->Items(i);
    EXPECT_FALSE(v->Visible());
    EXPECT_TRUE(v->PropertyVisible());
    EXPECT_EQ(v->DisplayWidth(), 12);
  }
  EXPECT_EQ(Order(1), "A");
  EXPECT_EQ(Order(2), "A");
  EXPECT_EQ(field->ViewFor(nullptr), field->Field());
  EXPECT_EQ(third->FieldView("a"), view);
  EXPECT_EQ(third->FieldView("none"), nullptr);
  EXPECT_EQ(third->GetListDesc(), List());

  Field("B")->Field()->SetDisplayWidth(3);
  TListDescView* fourth = List()->Views()->ViewAt(3);
  // A already has three views, so its copy lands at position 3. B has only its default one, so its
  // copy lands at position 1 and shows up in the second list view, not the fourth.
  fourth->CopyFieldViews(List()->Views()->ViewAt(0));
  // Each copy is the field's next view, in the list view of that position.
  EXPECT_EQ(Order(3), "A");
  EXPECT_EQ(Order(1), "A,B");
  EXPECT_EQ(Field("B")->FieldViews()->Items(1)->DisplayWidth(), 3);
}

// A leading minus makes a field a title, and the end of its name sets the look: in "-xCB12" C
// centres, B is bold and 12 is the font size, while "-yRIU" means right, italic, underlined and no
// size. A new title gathers the title just before it, so nested titles depend on the order of
// creation.
TEST_F(ViewsTest, TitleFieldsReadTheirFontAndGather) {
  Field("A");
  TDisplayedFieldDesc* title = Field("-xCB12");
  EXPECT_EQ(title->FontSize(), 12);
  EXPECT_TRUE(title->FontStyle().Contains(fsBold));
  EXPECT_FALSE(title->FontStyle().Contains(fsItalic));
  EXPECT_EQ(title->Alignment(), taCenter);
  ASSERT_NE(title->TitleGroup(), nullptr);
  EXPECT_EQ(title->GroupFieldNames(), "");  // an ordinary field before it

  TDisplayedFieldDesc* right = Field("-yRIU");
  EXPECT_EQ(right->Alignment(), taRightJustify);
  EXPECT_EQ(right->FontSize(), 0);
  EXPECT_TRUE(right->FontStyle().Contains(fsItalic));
  EXPECT_TRUE(right->FontStyle().Contains(fsUnderline));
  EXPECT_EQ(right->GroupFieldNames(), "-xCB12");
  EXPECT_EQ(title->GroupField(), right);

  TDisplayedFieldDesc* top = Field("-TOP");
  EXPECT_EQ(top->GroupFieldNames(), "-yRIU");
  EXPECT_EQ(right->GroupField(), top);
  // Naming an ordinary field changes nothing; the title keeps the group it had.
  top->SetGroupFieldNames("A");
  EXPECT_EQ(top->GroupFieldNames(), "-yRIU");
  EXPECT_EQ(Field("A")->GroupFieldNames(), "");

  // A member freed leaves its group; a title freed frees its members.
  delete right;
  EXPECT_EQ(top->GroupFieldNames(), "");
  EXPECT_EQ(title->GroupField(), nullptr);
}

TEST_F(ViewsTest, StylePartsAndCaptions) {
  TDisplayedFieldDesc* field = Field("NAME");
  // The parts go to the flipped, plain and search cells in that order. A text with a single part
  // reaches only the flipped cell, the one GetCellDesc(true) returns.
  field->SetStandardStyleName("flip;cell;search");
  field->SetTitleStyleName("only");
  EXPECT_EQ(field->CellDesc(TFieldCellDesc::ckFlipped)->GetStyleName(cdtStandard), "flip");
  EXPECT_EQ(field->CellDesc(TFieldCellDesc::ckCell)->GetStyleName(cdtStandard), "cell");
  EXPECT_EQ(field->CellDesc(TFieldCellDesc::ckSearch)->GetStyleName(cdtStandard), "search");
  EXPECT_EQ(field->GetCellDesc(true)->GetStyleName(cdtTitle), "only");
  EXPECT_EQ(field->GetCellDesc(false)->GetStyleName(cdtTitle), "");
  EXPECT_EQ(field->CellDesc(TFieldCellDesc::ckSearch)->GetStyleName(cdtSumTitle), "");

  // Label and hint follow the caption until set apart.
  field->SetDisplayName("Имя");
  EXPECT_EQ(field->DisplayLabel(), "Имя");
  EXPECT_EQ(field->GetFieldHint(), "Имя");
  // Empty label and hint do not blank them; both go on following the new name.
  field->SetCaptions("Название", "", "");
  EXPECT_EQ(field->DisplayName(), "Название");
  EXPECT_EQ(field->DisplayLabel(), "Название");
  // From here the label has a text of its own, so the next SetDisplayName changes the name and the
  // hint but not the label.
  field->SetDisplayLabel("Метка");
  field->SetDisplayName("Третье");
  EXPECT_EQ(field->DisplayLabel(), "Метка");
  EXPECT_EQ(field->FieldHint(), "Третье");
  EXPECT_EQ(field->GetCellDesc(false)->GetDisplayLabel(), "Метка");
  // The flipped cell is labelled with the full name, the plain cell with the label.
  EXPECT_EQ(field->GetCellDesc(true)->GetDisplayLabel(), "Третье");

  TDisplayedFieldDesc* copy = Field("COPY");
  copy->CopyCaptions(field);
  EXPECT_EQ(copy->DisplayName(), "Третье");
  EXPECT_EQ(copy->DisplayLabel(), "Метка");

  IrDisplayedFieldDesc* shown = nullptr;
  // The cast to TObject makes the query start from the base class, so the interface has to be
  // found through the object itself.
  ASSERT_TRUE(Supports(static_cast<TObject*>(field), &shown));
  EXPECT_EQ(shown->GetName(), "NAME");
  EXPECT_EQ(shown->GetFieldHint(), "Третье");
  IrSearchCellDesc* search = nullptr;
  ASSERT_TRUE(Supports(static_cast<TObject*>(field), &search));
  EXPECT_EQ(search->GetStyleName(cdtStandard), "search");
}

TEST_F(ViewsTest, MovesListsKeepTheirNames) {
  // A collection made with another list class; the fixture's lists_ remains the default meanwhile.
  TLinkedDescList moves(TMovesListDesc::StaticClass());
  auto* list = static_cast<TMovesListDesc*>(moves.GetOrAdd("M"));
  EXPECT_EQ(list->Views()->Count(), 2);
  EXPECT_EQ(list->PricePropDesc(), nullptr);
  list->SetVCSSUMFieldNames("QTY;SUM");
  EXPECT_EQ(list->VCSSUMFieldNames(), "QTY;SUM");
  EXPECT_EQ(list->Groups()->Count(), 0);
}

}  // namespace
}  // namespace qel
