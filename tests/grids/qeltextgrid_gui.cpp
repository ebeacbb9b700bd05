/*
 * Puts text grids on the fixture's form and checks what they paint, hold and store. The paint
 * tests set up columns through Vec(), show the form and then grab the grid into a bitmap, so that
 * CellRect can locate the pixels to look at. Vec(0) is grid column 1 and texts[0] is row 1, since
 * column 0 and row 0 hold the fixed cells. The remaining tests look at the built-in glyph list and
 * at the text form of a grid.
 */
#include "grids/qeltextgrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "grid_fixture.h"
#include "platform/classes/formtext.h"
#include "platform/ui/uitest.h"

namespace qel {
namespace {

// The right and bottom edges are exclusive, so an empty rectangle yields false. Negative colours
// are skipped before their channels are read. All three channels must be under 60, so pure red
// (255, 0, 0) does not count as dark.
bool HasDarkPixel(TBitmap* bitmap, Integer left, Integer top, Integer right, Integer bottom) {
  for (Integer y = top; y < bottom; ++y)
    for (Integer x = left; x < right; ++x) {
      const TColor c = bitmap->Canvas()->Pixels(x, y);
      if (c >= 0 && GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60) return true;
    }
  return false;
}

TEST_F(GridTest, TheTenGlyphsAreBuiltInWithOliveTransparent) {
  auto* grid = Put(1, 1);
  TImageList* glyphs = grid->Glyphs();
  ASSERT_EQ(glyphs->Count(), Glyph::Count);
  EXPECT_EQ(glyphs->Width(), 11);
  TBitmap canvas;
  canvas.SetSize(11, 11);
  // The white ground tells a transparent pixel from a painted one: the corner must still be white
  // after the glyph is drawn over it.
  canvas.Canvas()->Brush()->SetColor(clWhite);
  canvas.Canvas()->FillRect(Rect(0, 0, 11, 11));
  glyphs->Draw(canvas.Canvas(), 0, 0, Glyph::Plus);
  EXPECT_EQ(ColorToRGB(canvas.Canvas()->Pixels(0, 0)), clWhite);  // transparent corner
  EXPECT_EQ(ColorToRGB(canvas.Canvas()->Pixels(1, 1)), clBlack);  // the box
}

TEST_F(GridTest, SortMarkersSitAtTheTitlesRightEdge) {
  auto* grid = Put(2, 2);
  grid->Vec(0)->Title()->SetCaption("A");
  grid->Vec(0)->Title()->SetIndIndex(Glyph::SortedAZ);
  grid->Vec(1)->Title()->SetCaption("B");
  form->Show();
  std::unique_ptr<TBitmap> image = GrabControl(grid);
  const TRect first = grid->CellRect(1, 0);
  const TRect second = grid->CellRect(2, 0);
  // The strip covers the ten pixels from Right - 12 to Right - 3 and keeps two pixels off the top
  // and bottom edges. The second title has a caption but no marker, so its clear strip shows that
  // caption text does not reach there.
  EXPECT_TRUE(HasDarkPixel(image.get(), first.Right - 12, first.Top + 2, first.Right - 2, first.Bottom - 2));
  EXPECT_FALSE(HasDarkPixel(image.get(), second.Right - 12, second.Top + 2, second.Right - 2, second.Bottom - 2));
}

TEST_F(GridTest, AnImageVectorDrawsItsImageAndTextThatIsNoNumberAsText) {
  auto* grid = Put(1, 2);
  auto* images = Create<TImageList>(form);
  images->SetWidth(8);
  images->SetHeight(8);
  TBitmap red, green;
  red.SetSize(8, 8);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 8, 8));
  green.SetSize(8, 8);
  green.Canvas()->Brush()->SetColor(clLime);
  green.Canvas()->FillRect(Rect(0, 0, 8, 8));
  // Three red images take indexes 0 to 2, so only the cell text "3" leads to the green one; an
  // index off by one would paint red or nothing.
  for (int i = 0; i < 3; ++i) images->Add(&red, nullptr);
  images->Add(&green, nullptr);  // image 3
  grid->SetImages(images);
  grid->Vec(0)->SetImageDisplay(true);
  grid->Vec(0)->texts = {"3", "no number"};
  form->Show();
  std::unique_ptr<TBitmap> image = GrabControl(grid);
  auto hasGreen = [&](Integer row) {
    const TRect cell = grid->CellRect(1, row);
    for (Integer y = cell.Top; y < cell.Bottom; ++y)
      for (Integer x = cell.Left; x < cell.Right; ++x)
        if (ColorToRGB(image->Canvas()->Pixels(x, y)) == clLime) return true;
    return false;
  };
  EXPECT_TRUE(hasGreen(1));
  EXPECT_FALSE(hasGreen(2));
  const TRect textCell = grid->CellRect(1, 2);
  EXPECT_TRUE(HasDarkPixel(image.get(), textCell.Left, textCell.Top, textCell.Right, textCell.Bottom));
  delete images;
  EXPECT_EQ(grid->Images(), nullptr);  // told when the list goes
}

TEST_F(GridTest, BadValuesPaintWithoutHarm) {
  auto* grid = Put(4, 3, 300, 200);
  grid->Vec(0)->texts = {std::string(10000, 'W'), "", std::string(10000, 'Ж')};
  grid->Vec(1)->Title()->SetIndIndex(99);
  grid->Vec(1)->Title()->SetCaption(std::string(10000, 'x'));
  grid->Vec(2)->SetWidth(-50);
  grid->Vec(3)->SetWidth(1'000'000);
  grid->stateGlyph = 42;
  for (Integer c = 1; c < grid->ColCount(); ++c) grid->SetColWidths(c, 2);
  grid->SetDataItemCount(5'000'000);
  TExtendedTitles* titles = grid->ExtendedTitles();
  // None of the three titles may be kept: level 0 still exists afterwards but holds no title.
  titles->AddTitle(-3, 0, new TExtendedTitle("x", taCenter, -1));
  titles->AddTitle(0, 7, new TExtendedTitle("x", taCenter, -1));
  titles->AddTitle(0, 0, new TExtendedTitle(std::string(10000, 'y'), taCenter, 9));
  EXPECT_EQ(titles->LevelCount(), 1);
  EXPECT_EQ(titles->TitleCount(0), 0);
  grid->SetFixedItemCount(2);
  form->Show();
  GrabControl(grid);
  // The same bad values are painted a second time after the flip, so both layouts of the grid run
  // through them.
  grid->Flip();
  GrabControl(grid);
  SUCCEED();
}

TEST_F(GridTest, FormTextStoresOnlyChangedFormatsAndLoadsNullIsFalse) {
  // The reader finds the class by the name in the text, so TestGrid must be registered before
  // Grid2 is read.
  RegisterClasses({TestGrid::StaticClass()});
  auto* grid = Put(0, 0);
  grid->SetName("Grid1");
  std::string text = WriteComponentToText(grid);
  EXPECT_EQ(text.find("Format."), std::string::npos) << text;
  grid->HighlightFormat()->SetColor(clRed);
  text = WriteComponentToText(grid);
  EXPECT_NE(text.find("HighlightFormat.Color = clRed"), std::string::npos) << text;
  EXPECT_EQ(text.find("FixedFormat"), std::string::npos) << text;

  const std::string source =
      "object Grid2: TestGrid\n"
      "  NullIsFalse = True\n"
      "  SunkFormat.Color = clLime\n"
      "  SunkFormat.Name = 'NoSuchStyle'\n"
      "end\n";
  // The unknown style name must neither stop the reading nor undo the colour set on the line
  // before it. The caller owns the component that comes back.
  auto* read = static_cast<TestGrid*>(ReadComponentFromText(source));
  EXPECT_TRUE(read->NullIsFalse());
  EXPECT_EQ(read->SunkFormat()->Color(), clLime);
  EXPECT_TRUE(read->IsFormatStored(GridFormat::Sunk));
  delete read;
}

}  // namespace
}  // namespace qel
