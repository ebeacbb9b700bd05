/*
 * Checks text drawing by reading back the pixels of an offscreen bitmap, and the shared work
 * bitmap by acquiring and releasing it. The drawing test fills a bitmap with white, makes the
 * brush clear and then looks for changed pixels. The work bitmap test must start with no user left
 * over and ends with none.
 */
#include "core/qellib.h"

#include <gtest/gtest.h>

#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"

namespace qel {
namespace {

// Only the pixel is converted, so colour must already be a plain RGB value.
bool AnyPixelNot(TBitmap& bitmap, TColor colour) {
  for (Integer y = 0; y < bitmap.Height(); ++y)
    for (Integer x = 0; x < bitmap.Width(); ++x)
      if (ColorToRGB(bitmap.Canvas()->Pixels(x, y)) != colour) return true;
  return false;
}

struct DrawTextInRectTest : ::testing::Test {
  void SetUp() override { Application->Initialize(); }
};

TEST_F(DrawTextInRectTest, WritesInsideThePaddedRectangleOnly) {
  TBitmap bitmap;
  bitmap.SetSize(60, 30);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 60, 30));
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsClear);
  // Narrower than the padding: nothing.
  DrawTextInRect(canvas, Rect(10, 0, 10 + CellTextPadding, 30), "WWW", 0, 1);
  EXPECT_FALSE(AnyPixelNot(bitmap, clWhite));
  DrawTextInRect(canvas, Rect(0, 0, 60, 30), "WWW", 2, 1);
  EXPECT_TRUE(AnyPixelNot(bitmap, clWhite));
  // Right-aligned text keeps off the padding at the right edge.
  TBitmap right;
  right.SetSize(60, 30);
  right.Canvas()->Brush()->SetColor(clWhite);
  right.Canvas()->FillRect(Rect(0, 0, 60, 30));
  right.Canvas()->Brush()->SetStyle(bsClear);
  DrawTextInRect(right.Canvas(), Rect(0, 0, 60, 30), "W", 1, 0);
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 60 - CellTextPadding; x < 60; ++x)
      EXPECT_EQ(ColorToRGB(right.Canvas()->Pixels(x, y)), clWhite) << x << "," << y;
}

TEST_F(DrawTextInRectTest, TheWorkBitmapLivesWhileItHasUsers) {
  EXPECT_EQ(WorkBitmap(), nullptr);
  AcquireWorkBitmap();
  TBitmap* first = WorkBitmap();
  ASSERT_NE(first, nullptr);
  // A second user shares the first one's bitmap. The count runs 1, 2, 1, 0, and the bitmap goes
  // only at 0.
  AcquireWorkBitmap();
  EXPECT_EQ(WorkBitmap(), first);
  ReleaseWorkBitmap();
  EXPECT_EQ(WorkBitmap(), first);
  ReleaseWorkBitmap();
  EXPECT_EQ(WorkBitmap(), nullptr);
  ReleaseWorkBitmap();  // one release too many does nothing
  EXPECT_EQ(WorkBitmap(), nullptr);
}

}  // namespace
}  // namespace qel
