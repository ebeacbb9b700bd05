// Fonts measured on a real canvas, and the RTF font table they make.
#include "report/output/qelLirn_Styles.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {
namespace {

constexpr const char* kFace = "DejaVu Sans";

class LirnTextSizesGui : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    bitmap_.SetSize(10, 10);
    canvas_ = bitmap_.Canvas();
  }

  // The width the canvas gives a one-byte text in the font.
  Integer CanvasWidth(const std::string& name, Integer points, TFontStyles style,
                      const std::string& text) {
    canvas_->Font()->SetName(name);
    canvas_->Font()->SetSize(points);
    canvas_->Font()->SetStyle(style);
    return canvas_->TextWidth(text);
  }

  Integer CanvasHeightOfA(const std::string& name, Integer points, TFontStyles style) {
    canvas_->Font()->SetName(name);
    canvas_->Font()->SetSize(points);
    canvas_->Font()->SetStyle(style);
    return canvas_->TextHeight("A");
  }

  TBitmap bitmap_;
  TCanvas* canvas_ = nullptr;
};

TEST_F(LirnTextSizesGui, MeasuredWidthsAreTheCanvasWidthsInTwips) {
  canvas_->Font()->SetName("Sans");
  canvas_->Font()->SetSize(8);
  TTextSizes sizes(canvas_);
  TTextSize* bold = sizes.FindOrAdd(kFace, 21, 1, false, false);  // 10.5 pt: measured at 10
  TTextSize* italic = sizes.FindOrAdd(kFace, 40, 2 | 8, false, false);
  ASSERT_NE(bold, italic);
  bold->MeasureOnce();
  italic->MeasureOnce();

  // The canvas keeps the font it had before measuring.
  EXPECT_EQ(canvas_->Font()->Name(), "Sans");
  EXPECT_EQ(canvas_->Font()->Size(), 8);

  for (const char* text : {"W", "i", "Д", " ", "\x01"}) {
    EXPECT_EQ(bold->Widths[static_cast<unsigned char>(text[0])],
              CanvasWidth(kFace, 10, {fsBold}, text) * 20)
        << text;
    EXPECT_EQ(italic->Widths[static_cast<unsigned char>(text[0])],
              CanvasWidth(kFace, 20, {fsItalic, fsUnderline}, text) * 20)
        << text;
  }
  EXPECT_GT(bold->Widths['W'], bold->Widths['i']);
  EXPECT_EQ(italic->Height, (canvas_->Font()->SetSize(20), canvas_->TextHeight("A")));
  EXPECT_GT(italic->Height, bold->Height);
}

// An entry is measured when first asked, in its own font whatever the
// canvas shows by then, and once: the canvas keeps its font.
TEST_F(LirnTextSizesGui, AnEntryIsMeasuredWhenFirstAskedInItsOwnFont) {
  TTextSizes sizes(canvas_);
  TTextSize* entry = sizes.FindOrAdd(kFace, 30, 1, false, false);
  EXPECT_EQ(entry->Widths['W'], 0);
  EXPECT_EQ(entry->Height, 0);

  canvas_->Font()->SetName("Sans");
  canvas_->Font()->SetSize(7);
  canvas_->Font()->SetStyle({fsItalic});
  const std::string text = "WW i";
  const std::int32_t expected = 20 * (2 * CanvasWidth(kFace, 15, {fsBold}, "W") +
                                      CanvasWidth(kFace, 15, {fsBold}, " ") +
                                      CanvasWidth(kFace, 15, {fsBold}, "i"));
  canvas_->Font()->SetName("Sans");
  canvas_->Font()->SetSize(7);
  canvas_->Font()->SetStyle({fsItalic});
  EXPECT_EQ(HtmlTextWidth(*entry, 0, text), expected);
  EXPECT_EQ(canvas_->Font()->Name(), "Sans");
  EXPECT_EQ(canvas_->Font()->Size(), 7);
  EXPECT_TRUE(canvas_->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(entry->Height, CanvasHeightOfA(kFace, 15, {fsBold}));

  // Measured once: asking again finds the widths taken.
  EXPECT_FALSE(entry->Measurer);
  EXPECT_EQ(RtfTextWidth(*entry, 0, text), expected);
}

TEST_F(LirnTextSizesGui, FindsEntriesByNameSizeAndStyleAndListsEachNameOnce) {
  TTextSizes sizes(canvas_);
  TTextSize* arial = sizes.FindOrAdd("Arial", 20, 0, false, false);
  EXPECT_EQ(sizes.FindOrAdd("Arial", 20, 0, false, false), arial);
  TTextSize* larger = sizes.FindOrAdd("Arial", 24, 0, false, false);
  TTextSize* bold = sizes.FindOrAdd("Arial", 20, 1, false, false);
  EXPECT_NE(larger, arial);
  EXPECT_NE(bold, arial);
  EXPECT_FALSE(arial->ListedDuplicate);
  EXPECT_TRUE(larger->ListedDuplicate);
  EXPECT_EQ(sizes.GetFontTableRTF(), "{\\fonttbl\\f0 Arial;}");
  EXPECT_EQ(sizes.FontNumberRTF(larger), 0);

  // A name-only entry of a measured name is a second entry, listed again;
  // the name keeps the number of its first listing.
  TTextSize* named = sizes.AddFontName("Arial");
  EXPECT_NE(named, arial);
  EXPECT_TRUE(named->NameOnly);
  EXPECT_EQ(sizes.AddFontName("Arial"), named);
  EXPECT_EQ(sizes.GetFontTableRTF(), "{\\fonttbl\\f0 Arial;\\f1 Arial;}");
  EXPECT_EQ(sizes.FontIndexRTF("Arial"), "0");
  EXPECT_EQ(sizes.FontIndexRTF("arial"), "");
  EXPECT_EQ(sizes.FontNumberRTF(nullptr), 0);
  EXPECT_EQ(sizes.Count(), 4);
}

// The report's default font is registered in front, so it is font 0 however
// many fonts came before it, found or new.
TEST_F(LirnTextSizesGui, AnEntryInFrontBecomesFontZero) {
  TTextSizes sizes(canvas_);
  sizes.FindOrAdd("Arial", 20, 0, false, false);
  sizes.AddFontName("Courier New");
  TTextSize* face = sizes.FindOrAdd(kFace, 20, 0, false, true);
  EXPECT_EQ(sizes.Items(0), face);
  EXPECT_EQ(sizes.GetFontTableRTF(), "{\\fonttbl\\f0 DejaVu Sans;\\f1 Arial;\\f2 Courier New;}");
  EXPECT_EQ(sizes.FontIndexRTF("Courier New"), "2");

  TTextSize* arial = sizes.FindOrAdd("Arial", 20, 0, false, true);
  EXPECT_EQ(sizes.Items(0), arial);
  EXPECT_EQ(sizes.Items(1), face);
  EXPECT_EQ(sizes.FontIndexRTF("Arial"), "0");
  EXPECT_EQ(sizes.FontNumberRTF(face), 1);
}

// A run measures on its own window's canvas, with one table for the run.
TEST_F(LirnTextSizesGui, ARunMeasuresOnItsWindowCanvas) {
  TRF* run = Create<TRF>(nullptr);
  TTextSizes* sizes = RunTextSizes(run);
  EXPECT_EQ(RunTextSizes(run), sizes);
  TTextSize* entry = sizes->FindOrAdd(kFace, 24, 0, false, false);
  run->Canvas()->Font()->SetName(kFace);
  run->Canvas()->Font()->SetSize(12);
  run->Canvas()->Font()->SetStyle({});
  entry->MeasureOnce();
  EXPECT_EQ(entry->Widths['M'], run->Canvas()->TextWidth("M") * 20);
  delete run->FTextSizes;
  run->FTextSizes = nullptr;
  delete run;
}

}  // namespace
}  // namespace qel
