// The mask and span keys run end to end: mask widths, outline levels and
// visibility of the mask columns, the united heads of COLSPAN and the
// row-span rules of ROWSPAN with the cell properties and borders their
// parameters write.
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Values.h"
#include "tests/report/engine/lirn_calc_fixture.h"

namespace qel {
namespace {

using LirnMaskKeysTest = test::LirnCalcRunTest;

TValOnDiaps Ranges(std::initializer_list<TValOnDiap> items) { return items; }

// Compares element by element in order, so an expected map checks the sorting of the ranges as
// well as their contents.
bool SameRanges(const TValOnDiaps& a, const TValOnDiaps& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Low != b[i].Low || a[i].High != b[i].High || a[i].Value != b[i].Value) return false;
  return true;
}

// ---- Masks ---------------------------------------------------------------------

struct TWidthCase {
  const char* list;
  TRepType type;
  std::vector<std::int32_t> widths;
};

TEST_F(LirnMaskKeysTest, MaskWidthesRepeatAndConvertByReportType) {
  const TWidthCase cases[] = {
      {"10 (3),,5", rtHTML, {566, 566, 566, -1, 283}},
      {"10 (3),,5", rtText, {10, 10, 10, -1, 5}},
      {"5 (0)", rtText, {}},
      {"5 (-2),1", rtText, {1}},
      {"5 (x),2 (2", rtText, {5, 2}},
      {"  ", rtText, {}},
      {"1cm", rtHTML, {566}},
  };
  for (const TWidthCase& c : cases) {
    RunScript(std::string("-MaskWidthes \"") + c.list + "\"", c.type);
    EXPECT_FALSE(LirnRunFailed) << c.list;
    EXPECT_EQ(Part().FMaskWidths, c.widths) << c.list;
  }
}

TEST_F(LirnMaskKeysTest, MaskRangesAreCutSplitAndKeptSorted) {
  // The later range wins where two meet. Column 5 falls inside 1-10, so that range is split into
  // 1-4 and 6-10, both keeping their old value, with the new one between them.
  RunScript("-MaskCols 1-10 Off -MaskCols 20-30 On -MaskCols 5 On");
  EXPECT_TRUE(SameRanges(Part().FMaskCols,
                         Ranges({{1, 4, 0}, {5, 5, 1}, {6, 10, 0}, {20, 30, 1}})));
  RunScript("-MaskLevels 3-8 1 -MaskLevels 5 2");
  EXPECT_TRUE(SameRanges(Part().FMaskLevels, Ranges({{3, 4, 1}, {5, 5, 2}, {6, 8, 1}})));
  // Blanks around the dash are read; unreadable items are skipped; any word
  // but the off words shows.
  RunScript("-MaskCols \"1 - 3,a-b,,7\" Maybe -MaskCols 2-7 No -MaskCols 0-9 Yes");
  EXPECT_TRUE(SameRanges(Part().FMaskCols, Ranges({{0, 9, 1}})));
  // The range 2-6 cuts 1-3 down to column 1 and ends just before 7, which therefore stays as it
  // was.
  RunScript("-MaskCols \"1 - 3,a-b,7\" Maybe -MaskCols 2-6 False");
  EXPECT_TRUE(SameRanges(Part().FMaskCols, Ranges({{1, 1, 1}, {2, 6, 0}, {7, 7, 1}})));
  RunScript("-NewHeadBy grp");
  EXPECT_EQ(run_->FNewHeadBy, "GRP");
}

// Traced by steps: 15-25 cuts 10-20 down to 10-14, then 8-12 cuts that to 13-14. Ranges never
// overlap afterwards, and one that is wholly covered disappears, as the last insert shows for the
// entire map.
TEST_F(LirnMaskKeysTest, InsertingARangeKeepsTheMapOrdered) {
  TValOnDiaps map;
  InsertValOnDiap(map, 10, 20, 1);
  InsertValOnDiap(map, 1, 3, 2);
  InsertValOnDiap(map, 15, 25, 3);
  InsertValOnDiap(map, 8, 12, 4);
  EXPECT_TRUE(SameRanges(map, Ranges({{1, 3, 2}, {8, 12, 4}, {13, 14, 1}, {15, 25, 3}})));
  InsertValOnDiap(map, 0, 100, 5);
  EXPECT_TRUE(SameRanges(map, Ranges({{0, 100, 5}})));
}

// ---- COLSPAN -------------------------------------------------------------------

TEST_F(LirnMaskKeysTest, ColSpanReferencesAndCreationValues) {
  // One column name serves as both ends of the span. The numbers stay at -1, which marks an end
  // given by name, and the pair is reported as a hot reference.
  RunScript("-ColSpan A \"Head\"");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(Part().FUnionCols.Count(), 1);
  const TUnionCol& head = *Part().FUnionCols.GetItem(0);
  EXPECT_EQ(head.FromRef, "A");
  EXPECT_EQ(head.ToRef, "A");
  EXPECT_EQ(head.FromNum, -1);
  EXPECT_EQ(head.ToNum, -1);
  EXPECT_EQ(hotRefs_, std::vector<std::string>{"A|A"});
  EXPECT_FALSE(Part().FHasNumHeads);
  // These values hold when the key has no parameters. A head is centred and wraps even so, while
  // its borders are those of DefaultCellProp.
  EXPECT_EQ(head.SepText, "--");
  EXPECT_EQ(head.SubRows, 1);
  EXPECT_EQ(head.Props.HAlign, haCenter);
  EXPECT_EQ(head.Props.VAlign, vaNoSet);
  EXPECT_EQ(head.Props.Wrap, wWrap);
  EXPECT_EQ(head.Props.BorderWidth, DefaultCellProp.BorderWidth);
  ASSERT_NE(head.HeadText, nullptr);
  EXPECT_EQ(Fake(head.HeadText)->text, "Head");
  EXPECT_TRUE(Fake(head.HeadText)->markup);

  // The pairs collect in the fixture, so the earlier A|A has to go before the next check.
  hotRefs_.clear();
  // Ends given as NUM: are kept as numbers and raise no hot reference, which leaves A|B as the
  // only pair.
  RunScript("-ColSpan \"NUM:2,NUM:4\" T -ColSpan \"A,B\" T");
  const TUnionCol& byNumber = *Part().FUnionCols.GetItem(0);
  EXPECT_EQ(byNumber.FromNum, 2);
  EXPECT_EQ(byNumber.ToNum, 4);
  EXPECT_TRUE(Part().FHasNumHeads);
  EXPECT_EQ(hotRefs_, std::vector<std::string>{"A|B"});
  // The prefix is read in any case. A missing or unreadable number gives -1, the same value as a
  // reference by name.
  EXPECT_EQ(ParseColNumRef("num:7"), 7);
  EXPECT_EQ(ParseColNumRef("NUM:x"), -1);
  EXPECT_EQ(ParseColNumRef("NUM:"), -1);
}

// Each parameter writes to the head of the latest -ColSpan, so the four heads stay independent. A
// side word after a border or margin parameter limits it to that side; elsewhere the same word
// sets the alignment of the text.
TEST_F(LirnMaskKeysTest, ColSpanParametersWriteTheHeadsFields) {
  RunScript(
      "-ColSpan A T SubRows 2 Sep \"==\" Cut Left Bottom Color red BgColor 255 Font Arial "
      "Size 9.25 Style BI Rotate 90 -ColSpan B T Right Top Wrap Middle Rotate x -ColSpan C T "
      "Border 1 -ColSpan D T Border 1 Top BorderColor red Left Marg 2 Right",
      rtHTML);
  EXPECT_FALSE(LirnRunFailed);
  const TCellProp& a = Part().FUnionCols.GetItem(0)->Props;
  EXPECT_EQ(Part().FUnionCols.GetItem(0)->SubRows, 2);
  EXPECT_EQ(Part().FUnionCols.GetItem(0)->SepText, "==");
  EXPECT_EQ(a.Wrap, wNoWrap);
  EXPECT_EQ(a.HAlign, haLeft);
  EXPECT_EQ(a.VAlign, vaBottom);
  EXPECT_EQ(a.FontColor, ColorByName("red"));
  EXPECT_EQ(a.BgColor, 255);
  EXPECT_EQ(a.FontName, "Arial");
  EXPECT_EQ(a.FontSize, 18);  // 18.5 to even
  EXPECT_EQ(a.FontStyle, 3);
  EXPECT_TRUE(a.StyleGiven);
  EXPECT_EQ(a.Rotation, 90);
  const TCellProp& b = Part().FUnionCols.GetItem(1)->Props;
  // Top and Middle are both given for this head, and the later word wins. The unreadable rotation
  // leaves 0 and does not stop the run.
  EXPECT_EQ(b.HAlign, haRight);
  EXPECT_EQ(b.VAlign, vaMiddle);
  EXPECT_EQ(b.Wrap, wWrap);
  EXPECT_EQ(b.Rotation, 0);
  const TCellProp& c = Part().FUnionCols.GetItem(2)->Props;
  // Without a side word the width goes to all four sides. One point is 20 twips.
  EXPECT_EQ(c.BorderWidth, (std::array<std::int16_t, 4>{20, 20, 20, 20}));
  const TCellProp& d = Part().FUnionCols.GetItem(3)->Props;
  // The sides are ordered left, top, right, bottom, and those not named keep their unset values.
  // In the same way the colour goes to the left side only and the margin of 2 points, 40 twips, to
  // the right one.
  EXPECT_EQ(d.BorderWidth, (std::array<std::int16_t, 4>{-1, 20, -1, -1}));
  EXPECT_EQ(d.BorderColor[0], ColorByName("red"));
  EXPECT_EQ(d.BorderColor[1], 0x1FFFFFFF);
  EXPECT_EQ(d.Margin, (std::array<std::int16_t, 4>{-1, -1, 40, -1}));
}

// ---- ROWSPAN -------------------------------------------------------------------

TEST_F(LirnMaskKeysTest, RowSpanModesLevelsAndOwnProperties) {
  // Each -RowSpan opens a new rule, and the parameters after it fill that rule until the next key.
  // Properties after HiddenText belong to the hidden text and turn on OwnProps, which tells them
  // from defaults.
  RunScript(
      "-RowSpan A Span -RowSpan B HideText Terminate last Equal 2 Include null "
      "-RowSpan C HideTextAndBorders Include x HiddenText \"[x]\" Color red "
      "-RowSpan D Other HiddenText y ChangeText off Align Right Wrap No");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FRowSpanDefs.size(), 4u);
  const TRowSpanPrevProp& a = run_->FRowSpanDefs[0];
  EXPECT_EQ(a.Mode, rstSpan);
  EXPECT_EQ(a.ColList, "A");
  EXPECT_TRUE(a.ChangeText);
  EXPECT_FALSE(a.HideBorders || a.OwnProps || a.IncludeEmpty);
  EXPECT_EQ(a.TerminateLevel, -1);
  EXPECT_EQ(a.EqualLevel, -1);
  EXPECT_EQ(a.HiddenText, "");
  const TRowSpanPrevProp& b = run_->FRowSpanDefs[1];
  EXPECT_EQ(b.Mode, rstHideText);
  // The word last becomes the largest 32-bit number, while -1 means that no level was given.
  EXPECT_EQ(b.TerminateLevel, 2147483647);
  EXPECT_EQ(b.EqualLevel, 2);
  EXPECT_TRUE(b.IncludeEmpty);
  const TRowSpanPrevProp& c = run_->FRowSpanDefs[2];
  // HideTextAndBorders has no mode of its own: it is the HideText mode with HideBorders set.
  // Include accepts null here, and the x given to this rule leaves IncludeEmpty off.
  EXPECT_EQ(c.Mode, rstHideText);
  EXPECT_TRUE(c.HideBorders);
  EXPECT_FALSE(c.IncludeEmpty);
  EXPECT_EQ(c.HiddenText, "[x]");  // raw: not evaluated
  EXPECT_TRUE(c.OwnProps);
  EXPECT_EQ(c.Props.FontColor, ColorByName("red"));
  const TRowSpanPrevProp& d = run_->FRowSpanDefs[3];
  // An unknown mode word gives rstNone without an error, and the parameters after it are still
  // stored.
  EXPECT_EQ(d.Mode, rstNone);
  EXPECT_FALSE(d.ChangeText);
  EXPECT_EQ(d.Props.HAlign, haRight);
  EXPECT_EQ(d.Props.Wrap, wNoWrap);
  EXPECT_TRUE(d.OwnProps);
}

// The border handlers are shared with COLSPAN, so this checks that they reach the rule of the
// latest -RowSpan. The second border must not touch the first rule, which keeps 20 on all sides.
TEST_F(LirnMaskKeysTest, HiddenTextBordersFillTheCurrentRule) {
  RunScript(
      "-RowSpan A Span HiddenText x Border 1 -RowSpan B Span HiddenText y Border 2 Bottom "
      "BorderStyle Double Font Arial Size 8 Style U Rotate 45",
      rtHTML);
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FRowSpanDefs.size(), 2u);
  EXPECT_EQ(run_->FRowSpanDefs[0].Props.BorderWidth,
            (std::array<std::int16_t, 4>{20, 20, 20, 20}));
  EXPECT_TRUE(run_->FRowSpanDefs[0].OwnProps);
  const TCellProp& b = run_->FRowSpanDefs[1].Props;
  EXPECT_EQ(b.BorderWidth, (std::array<std::int16_t, 4>{-1, -1, -1, 40}));
  EXPECT_EQ(b.BorderStyle[0], LineStyleByName("Double"));
  EXPECT_EQ(b.FontName, "Arial");
  // Font sizes are kept in half-points, so 8 becomes 16.
  EXPECT_EQ(b.FontSize, 16);
  EXPECT_EQ(b.FontStyle, 8);
  EXPECT_EQ(b.Rotation, 45);
}

// ---- Bad numbers ------------------------------------------------------------------

TEST_F(LirnMaskKeysTest, BadNumbersRaiseTheConversionErrorNamingTheToken) {
  // The expected message comes from running the same conversion on the same word, so the test does
  // not depend on its wording. The last argument gives the index and text of the token before the
  // bad word, with the key itself as 0.
  ExpectConversionError("-MaskWidthes abc",
                        ConversionMessage([] { StrToMeasure("abc", muMM, muTwip, 89); }),
                        "0 -MaskWidthes");
  ExpectConversionError("-MaskLevels 1-2 x", ConversionMessage([] { StrToInt("x"); }), "1 1-2");
  ExpectConversionError("-ColSpan A T SubRows x", ConversionMessage([] { StrToInt("x"); }),
                        "3 SubRows");
  ExpectConversionError("-ColSpan A T Size big", ConversionMessage([] { StrToFloatDot("big"); }),
                        "3 Size");
  ExpectConversionError("-RowSpan A Span Terminate x", ConversionMessage([] { StrToInt("x"); }),
                        "3 Terminate");
  // The record stays as far as it was filled.
  ASSERT_EQ(run_->FRowSpanDefs.size(), 1u);
  EXPECT_EQ(run_->FRowSpanDefs[0].Mode, rstSpan);
}

}  // namespace
}  // namespace qel
