/*
 * Checks the gradient drawing from its arithmetic up to the controls that use it. The colour
 * functions are tested on plain numbers first, then DrawGradient on a white bitmap whose pixels
 * are read back, and last the panel, select box and radio group on a form. The bitmap tests rely
 * on white meaning "not painted". The panel tests share one form, made anew for each test, which
 * owns the controls and frees them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "forms/PanelGrad.h"
#include "forms/QELUtilsLib.h"
#include "forms/RadioGroupEx.h"
#include "forms/SelectBox.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"

namespace qel {
namespace {

// The delta is added to the three colour bytes separately: 0x80FF plus 1 gives 0x0181FF, where FF
// stays at its limit and nothing carries over. The top byte is dropped even for a delta of 0, as
// 0x7F102030 shows.
TEST(ColorLib, BrightnessClampsEachChannel) {
  struct Case {
    TColor color;
    Integer delta;
    TColor expected;
  } cases[] = {
      {0x000080FF, 1, 0x000181FF},  {0x000080FF, -300, 0},        {0x7F102030, 0, 0x00102030},
      {0x00FFFFFF, 5, 0x00FFFFFF},  {0x00102030, -16, 0x00001020}, {0x00102030, 16, 0x00203040},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorAddBrightness(c.color, c.delta), c.expected) << c.delta;
}

TEST(ColorLib, GradientColourFollowsTheDensity) {
  const TColor c1 = 0x000000, c2 = 0x0000FF;
  // A length of 0 gives the first colour, so an empty span needs no division.
  EXPECT_EQ(GradientColor(c1, c2, 0, 5, 50), c1);
  EXPECT_EQ(GradientColor(c1, c2, 100, 100, 50), c2);
  // Halfway at density 50 is linear: 255 * 50 / 100 = 127, which is 0x7F.
  EXPECT_EQ(GradientColor(c1, c2, 100, 50, 50), 0x7F);
  for (Integer p = 0; p <= 95; ++p) EXPECT_EQ(GradientColor(c1, c2, 100, p, 100), c1) << p;
  // P = 99 is shaped to 36: 255 * 36 / 100.
  EXPECT_EQ(GradientColor(c1, c2, 100, 99, 100), (36 * 255) / 100);
  // A density outside 0 .. 100 behaves as its nearest bound.
  EXPECT_EQ(GradientColor(c1, c2, 100, 99, 127), GradientColor(c1, c2, 100, 99, 100));
  EXPECT_EQ(GradientColor(c1, c2, 100, 1, -128), GradientColor(c1, c2, 100, 1, 0));
}

struct Canvas : ::testing::Test {
  Canvas() {
    bitmap.SetSize(40, 40);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, 40, 40));
  }
  TColor At(Integer x, Integer y) { return bitmap.Canvas()->Pixels(x, y); }
  TBitmap bitmap;
};

TEST_F(Canvas, PlainFillsAndNothingBeyondTheLastKind) {
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clLime);
  // With gkNone the fill uses the canvas's brush and neither gradient colour. The right and bottom
  // bounds are included: (9, 9) is painted and (10, 10) is not.
  DrawGradient(canvas, Rect(0, 0, 9, 9), clRed, clBlue, gkNone, 50);
  EXPECT_EQ(At(0, 0), clLime);
  EXPECT_EQ(At(9, 9), clLime);
  EXPECT_EQ(At(10, 10), clWhite);
  // Two equal colours give a plain fill of that colour, whatever the kind.
  DrawGradient(canvas, Rect(20, 20, 29, 29), clRed, clRed, gkHorizontal, 50);
  EXPECT_EQ(At(20, 20), clRed);
  EXPECT_EQ(At(29, 29), clRed);
  DrawGradient(canvas, Rect(10, 10, 19, 19), clRed, clBlue, 15, 50);
  EXPECT_EQ(At(15, 15), clWhite);
  // Degenerate and inverted rectangles draw without harm.
  DrawGradient(canvas, Rect(5, 5, 5, 5), clRed, clBlue, gkCenterSquare, 50);
  DrawGradient(canvas, Rect(30, 30, 20, 20), clRed, clBlue, gkRightDown, 50);
  DrawGradient(canvas, Rect(30, 30, 20, 20), clRed, clBlue, gkCornerLeftTop, 50);
}

TEST_F(Canvas, LineKindsPutTheirColoursInTheirCorners) {
  const TColor c1 = clRed, c2 = clBlue;
  struct Case {
    // The value -1 marks a corner that is not compared, as its colour lies somewhere between the
    // two.
    Integer kind;
    TColor topLeft, topRight, bottomLeft, bottomRight;
  } cases[] = {
      {gkHorizontal, c1, c2, c1, c2},      {gkVertical, c1, c1, c2, c2},       {gkRightDown, c1, -1, -1, c2},
      {gkRightUp, -1, c2, c1, -1},         {gkDiagRightDown, -1, -1, c1, -1},  {gkDiagRightUp, c1, -1, -1, -1},
      {gkCornerLeftTop, c1, c1, -1, c2},   {gkCornerRightTop, c1, c1, c2, c1}, {gkCornerRightBottom, -1, c1, c1, -1},
      {gkCornerLeftBottom, c1, c2, c1, c1}, {gkCenterSquare, c1, c1, c1, c1},
  };
  for (const Case& c : cases) {
    // Repainting in white keeps the pixels of the previous kind from satisfying the checks of this
    // one.
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, 40, 40));
    DrawGradient(bitmap.Canvas(), Rect(0, 0, 20, 20), c1, c2, c.kind, 50);
    const TColor got[] = {At(0, 0), At(20, 0), At(0, 20), At(20, 20)};
    const TColor want[] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
    for (int i = 0; i < 4; ++i)
      if (want[i] != -1) {
        EXPECT_EQ(got[i], want[i]) << "kind " << c.kind << " corner " << i;
      }
    EXPECT_EQ(At(21, 21), clWhite) << "kind " << c.kind;
  }
}

TEST_F(Canvas, CentreRhombSplitsAfterTheMiddle) {
  // The inclusive bounds make eleven pixels a side, 0 to 10, with 5 in the middle. One step past
  // it along a single axis, at (6, 5) or (5, 6), the colour is still C2.
  DrawGradient(bitmap.Canvas(), Rect(0, 0, 10, 10), clRed, clBlue, gkCenterRhomb, 50);
  // Each quarter reaches C2 at the middle and starts again at C1 beyond it.
  EXPECT_EQ(At(0, 0), clRed);
  EXPECT_EQ(At(5, 5), clBlue);
  EXPECT_EQ(At(6, 5), clBlue);
  EXPECT_EQ(At(10, 0), clRed);
  EXPECT_EQ(At(0, 10), clRed);
  EXPECT_EQ(At(10, 10), clRed);
  EXPECT_EQ(At(5, 6), clBlue);
}

struct Panels : ::testing::Test {
  Panels() : form(new TForm(nullptr)) { form->SetBounds(0, 0, 300, 200); }
  ~Panels() override { delete form; }
  TForm* form;
};

TEST_F(Panels, DefaultsAndChangeMessages) {
  auto* panel = new TPanelGrad(form);
  panel->SetParent(form);
  EXPECT_EQ(panel->GradKind(), gkNone);
  EXPECT_EQ(panel->Color1(), panel->Color());
  EXPECT_EQ(panel->GradDensityPercent(), 50);
  EXPECT_EQ(panel->HotColor, clNone);
  EXPECT_EQ(panel->SaveSelfWidth, -1);
  int changes = 0;
  // The replacement procedure counts the change message and passes everything on to WndProc, so
  // the panel goes on working as usual.
  panel->WindowProc = [&](TMessage& m) {
    if (m.Msg == 45069) ++changes;
    panel->WndProc(m);
  };
  panel->SetColor1(clRed);
  panel->SetColor1(clRed);
  panel->SetColor2(clBlue);
  panel->SetGradKind(gkVertical);
  panel->SetGradDensityPercent(20);
  // Five setter calls but four messages: setting Color1 to the red it already has sends none.
  EXPECT_EQ(changes, 4);
  panel->SetBounds(0, 0, 50, 60);
  // Switching this on records the current sizes in place of the initial -1, so the bounds have to
  // be set first.
  panel->SetResizeParent(true);
  EXPECT_EQ(panel->SaveSelfWidth, 50);
  EXPECT_EQ(panel->SaveParentWidth, form->Width());
}

struct HotListener : TObject {
  void Hot(TObject*, THotType type, bool& allow) {
    ++calls;
    lastType = type;
    allowSeen = allow;
  }
  int calls = 0;
  THotType lastType = htEnter;
  // Starts true so that the first check, which expects false, can only pass if the event delivered
  // that value.
  bool allowSeen = true;
};

TEST_F(Panels, MouseLeaveRaisesOnHotAndPutsTheLightOut) {
  auto* panel = new TPanelGrad(form);
  panel->SetParent(form);
  HotListener listener;
  panel->OnHot = EventOf<&HotListener::Hot>(&listener);
  // The event's allow argument comes in matching the light: false for an unlit panel, true for a
  // lit one. As the listener leaves it true, the second leave puts the light out.
  panel->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_FALSE(listener.allowSeen);
  panel->SetIlluminated(true);
  panel->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(listener.allowSeen);
  EXPECT_FALSE(panel->Illuminated());
}

TEST_F(Panels, ChildrenKeepTheOrderOfTheFirstAlignment) {
  // The side lists are built by the first alignment: hold it until the
  // children are there.
  auto* panel = new TPanelGrad(form);
  panel->DisableAlign();
  panel->SetBevelOuter(bvNone);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 100);
  // The bounds are set before the parent and the alignment, so that a child enters the panel with
  // the position it is to be sorted by.
  auto add = [&](Integer left, TAlign align) {
    auto* c = new TPanel(form);
    c->SetBounds(left, 0, 30, 30);
    c->SetParent(panel);
    c->SetAlign(align);
    return c;
  };
  // Made in the reverse of their positions: b at 50 comes before a at 10, so the result shows
  // sorting by Left, not by creation. With children 30 wide the places are 0, 30 and later 60.
  TPanel* b = add(50, alLeft);
  TPanel* a = add(10, alLeft);
  panel->EnableAlign();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 30);
  // Moving b to the front does not reorder the listed children.
  b->SetLeft(0);
  panel->Realign();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 30);
  // A child that came later goes by its position: after a (at 0), before b.
  TPanel* late = add(5, alLeft);
  panel->Realign();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(late->Left(), 30);
  EXPECT_EQ(b->Left(), 60);
}

TEST_F(Panels, SelectBoxPlacesAndDrawsItsEightBlocks) {
  auto* box = new TSelectBox(form);
  box->SetParent(form);
  EXPECT_EQ(box->BorderWidth(), 6);
  EXPECT_EQ(box->GradKind(), gkCenterRhomb);
  EXPECT_EQ(box->Color(), 0xFF0000);
  EXPECT_TRUE(box->RoundBlock());
  // The box extends half its border of 6 beyond the rectangle on all sides: left 100 - 3 = 97,
  // width 20 + 6 = 26.
  box->SurroundRect(100, 50, 20, 10);
  EXPECT_EQ(box->Left(), 97);
  EXPECT_EQ(box->Top(), 47);
  EXPECT_EQ(box->Width(), 26);
  EXPECT_EQ(box->Height(), 16);
  box->PlaceAtRect(10, 10, 60, 40);
  const auto blocks = box->BlockRects();
  ASSERT_EQ(blocks.size(), 8u);
  // Block positions are relative to the box. Centred in a width of 60 a block of 6 starts at (60 -
  // 6) / 2 = 27, in a height of 40 at 17, and the right-hand one at 60 - 6 = 54.
  EXPECT_EQ(blocks[1].Left, 27);
  EXPECT_EQ(blocks[3].Top, 17);
  EXPECT_EQ(blocks[4].Left, 54);
  // With both colours red the gradient cannot shift the expected pixel. The probe lies 2 pixels
  // inside each block, away from the rounded corners.
  box->SetColor1(clRed);
  box->SetColor2(clRed);
  form->Show();
  auto image = GrabControl(box);
  for (const TRect& r : blocks) EXPECT_EQ(image->Canvas()->Pixels(r.Left + 2, r.Top + 2), clRed);
  // Nothing is painted between the blocks.
  EXPECT_NE(image->Canvas()->Pixels(15, 2), clRed);
}

TEST_F(Panels, RadioGroupExPublishesItsItems) {
  auto* group = new TRadioGroupEx(form);
  // The properties are looked up by name at run time, so a null result would mean they are not
  // published under these names.
  EXPECT_NE(GetPropInfo(group, "Items"), nullptr);
  EXPECT_NE(GetPropInfo(group, "Align"), nullptr);
}

}  // namespace
}  // namespace qel
