/*
 * Runs the report's control helpers against real controls on a form. The fixture creates a form
 * for each test, and the tests attach list boxes, panels, memos and paint boxes to it. They check
 * the summed list height, the search up the parent chain, the replacement of rich text and the
 * measuring of text. A last test needs no form and checks that the memo class can be found by
 * name.
 */
#include "report/engine/qelLirn_Controls.h"

#include <gtest/gtest.h>

#include "platform/classes/stringlist.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"

namespace qel {
namespace {

// Measures item i as 10 + i pixels high.
class TMeasurer : public TComponent {
  QEL_CLASS(TMeasurer, TComponent)

public:
  explicit TMeasurer(TComponent* owner) : TComponent(owner) {}
  // Heights differ per item, so a sum that used one height for all of them would not match.
  void Measure(TWinControl*, Integer index, Integer& height) { height = 10 + index; }
};

QEL_RTTI(TMeasurer) {}

class ReportControls : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    form = new TForm(nullptr, 0);
  }
  // Controls are created with the form as owner and are not deleted by the tests; deleting the
  // form frees them.
  void TearDown() override { delete form; }

  TForm* form = nullptr;
};

TEST_F(ReportControls, ListHeightSumsTheMeasuredItemsAndTheBorder) {
  auto* list = new TListBox(form);
  list->SetParent(form);
  auto* measurer = new TMeasurer(form);
  list->OnMeasureItem = EventOf<&TMeasurer::Measure>(measurer);
  for (const char* item : {"a", "b", "c"}) list->Items()->Add(item);

  // The items add up to 33, and the default border adds 2.
  EXPECT_EQ(ListItemsHeight(list), 10 + 11 + 12 + 2);
  list->SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_EQ(ListItemsHeight(list), 33);
  list->Items()->Clear();
  // With the border already off, an empty list has no height at all.
  EXPECT_EQ(ListItemsHeight(list), 0);
}

TEST_F(ReportControls, ParentOfAClassSkipsTheControlItself) {
  auto* outer = new TPanel(form);
  outer->SetParent(form);
  auto* inner = new TPanel(form);
  inner->SetParent(outer);
  auto* memo = new TRichEdit(form);
  memo->SetParent(inner);

  EXPECT_EQ(FindParentOfClass(memo, TPanel::StaticClass()), inner);
  EXPECT_EQ(FindParentOfClass(inner, TPanel::StaticClass()), outer);
  // A class matches its descendants too: the form is found as a TCustomForm.
  EXPECT_EQ(FindParentOfClass(memo, TCustomForm::StaticClass()), form);
  // The form has no parent, so the search ends with null; a null control gives null as well.
  EXPECT_EQ(FindParentOfClass(form, TPanel::StaticClass()), nullptr);
  EXPECT_EQ(FindParentOfClass(nullptr, TPanel::StaticClass()), nullptr);
}

TEST_F(ReportControls, RichTextReplacesTheLines) {
  auto* memo = new TRichEdit(form);
  memo->SetParent(form);
  memo->Lines()->Add("старое");
  // The earlier line is gone, and the line break splits the new text into two lines without
  // leaving an empty one.
  SetRichText(memo, "Отчёт\r\nготов", true);
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(0), "Отчёт");
  EXPECT_EQ(memo->Lines()->Strings(1), "готов");
}

TEST_F(ReportControls, TextExtentTakesTheFont) {
  auto* box = new TPaintBox(form);
  box->SetParent(form);
  // A font has no owner, so it is deleted by hand below.
  auto* big = new TFont();
  big->SetSize(30);
  std::int32_t width = 0, height = 0, bigWidth = 0, bigHeight = 0;
  TextExtentOfFont(box->Canvas(), form->Font(), "Итого", width, height);
  TextExtentOfFont(box->Canvas(), big, "Итого", bigWidth, bigHeight);
  delete big;
  EXPECT_GT(width, 0);
  // Only the relation is checked, since exact pixel sizes depend on the installed fonts.
  EXPECT_GT(bigWidth, width);
  EXPECT_GT(bigHeight, height);
}

TEST(ReportControlClasses, TheMemoClassIsKnownByName) {
  EXPECT_EQ(GetClass("TRichEdit"), TRichEdit::StaticClass());
  EXPECT_TRUE(TRichEdit::StaticClass()->InheritsFrom(TMemo::StaticClass()));
}

}  // namespace
}  // namespace qel
