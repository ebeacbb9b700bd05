// Setting, merging and comparing cell-property records.
#include "report/engine/qelLirn_RunState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qel {
namespace {

using Margins = std::array<std::int16_t, 4>;

// Starts from the default record, whose fields mean "not set", so a test names only the fields it
// cares about.
TCellProp Props(const std::function<void(TCellProp&)>& set) {
  TCellProp props = DefaultCellProp;
  set(props);
  return props;
}

// The result starts as the default record, so a field the merge does not touch shows up with its
// default value.
TCellProp Merged(TRepType type, const TCellProp& base, const TCellProp& over) {
  TCellProp result = DefaultCellProp;
  MergeCellPropsOfType(type, result, base, over);
  return result;
}

// What counts as not set differs by field: 0 for the font size, lsNone for a border line, an empty
// text for names and formats, and StyleGiven being false for the font style. A border width of 0
// is a real value and replaces the base's 10, because its unset mark is -1.
TEST(LirnCellProps, MergeTakesWhatTheOverrideSets) {
  const TCellProp base = Props([](TCellProp& p) {
    p.FontSize = 20;
    p.FontName = "Arial";
    p.BorderStyle = {lsDouble, lsDotted, lsSolid, lsHair};
    p.BorderWidth = {10, 10, 10, 10};
    p.StyleGiven = true;
    p.FontStyle = 1;
    p.NumberFormat = "0.00";
    p.SplitWidth = 7;
  });
  const struct {
    const char* what;
    std::function<void(TCellProp&)> set;
    std::function<void(const TCellProp&)> check;
  } cases[] = {
      {"size 0 keeps the base's", [](TCellProp& p) { p.FontSize = 0; },
       [](const TCellProp& r) { EXPECT_EQ(r.FontSize, 20); }},
      {"a set size wins", [](TCellProp& p) { p.FontSize = 24; },
       [](const TCellProp& r) { EXPECT_EQ(r.FontSize, 24); }},
      {"lsNone keeps the base's line", [](TCellProp& p) { p.BorderStyle[0] = lsNone; p.BorderStyle[1] = lsSolid; },
       [](const TCellProp& r) {
         EXPECT_EQ(r.BorderStyle[0], lsDouble);
         EXPECT_EQ(r.BorderStyle[1], lsSolid);
       }},
      {"a given style wins, even none", [](TCellProp& p) { SetCellFontStyleBits(p, 0); },
       [](const TCellProp& r) {
         // SetCellFontStyleBits marks the style as given along with the bits, so an explicit 0
         // clears the base's 1.
         EXPECT_TRUE(r.StyleGiven);
         EXPECT_EQ(r.FontStyle, 0);
       }},
      {"a style not given keeps the base's", [](TCellProp& p) { p.FontStyle = 2; },
       [](const TCellProp& r) {
         // Here the bits were written without StyleGiven, so the 2 is ignored and the base's 1
         // stays.
         EXPECT_TRUE(r.StyleGiven);
         EXPECT_EQ(r.FontStyle, 1);
       }},
      {"width 0 is set", [](TCellProp& p) { p.BorderWidth[2] = 0; },
       [](const TCellProp& r) { EXPECT_EQ(r.BorderWidth, (Margins{10, 10, 0, 10})); }},
      {"empty texts keep the base's", [](TCellProp&) {},
       [](const TCellProp& r) {
         EXPECT_EQ(r.FontName, "Arial");
         EXPECT_EQ(r.NumberFormat, "0.00");
         EXPECT_EQ(r.SplitWidth, 7);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The override is built afresh from the defaults for each case, so no case sees the settings
    // of another.
    c.check(Merged(rtHTML, base, Props(c.set)));
  }
}

// The value text, its type and the Excel formula belong to the cell, not to its style, so the
// merge leaves the destination's own and does not take "other". The destination is also passed as
// the base here, so the merge must not clear or overwrite fields it has yet to read.
TEST(LirnCellProps, MergeLeavesTheTypedValueAndAllowsAliasing) {
  TCellProp result = Props([](TCellProp& p) {
    p.ValueText = "1.5";
    p.ValueType = 6;
    p.ExcelFormula = "=A1";
    p.FontColor = 5;
  });
  const TCellProp over = Props([](TCellProp& p) {
    p.ValueText = "other";
    p.BgColor = 9;
  });
  MergeCellPropsOfType(rtHTML, result, result, over);
  EXPECT_EQ(result.ValueText, "1.5");
  EXPECT_EQ(result.ValueType, 6);
  EXPECT_EQ(result.ExcelFormula, "=A1");
  EXPECT_EQ(result.FontColor, 5);
  EXPECT_EQ(result.BgColor, 9);
}

// In RTF an override laid over a turned base is turned to match it. At 90 degrees side 0 moves to
// side 1, so the 9 lands in the second place; at -90 it moves to side 3.
TEST(LirnCellProps, RtfMergeOverARotatedBaseTurnsTheOverride) {
  const TCellProp base = Props([](TCellProp& p) {
    p.Rotation = 90;
    p.Margin = {1, 2, 3, 4};
    p.SplitWidth = 7;
  });
  TCellProp result = Merged(rtRTF, base, Props([](TCellProp& p) { p.Margin[0] = 9; }));
  EXPECT_EQ(result.Margin, (Margins{1, 9, 3, 4}));
  EXPECT_EQ(result.Rotation, 90);
  EXPECT_EQ(result.SplitWidth, 2147483647);  // RTF does not merge the split

  // Other formats merge the margins side by side.
  EXPECT_EQ(Merged(rtHTML, base, Props([](TCellProp& p) { p.Margin[0] = 9; })).Margin,
            (Margins{9, 2, 3, 4}));

  const TCellProp aligned = Props([](TCellProp& p) {
    p.HAlign = haRight;
    p.VAlign = vaTop;
  });
  // At 90 degrees the two alignments change places: the override's right becomes bottom and its
  // top becomes right. At -90 the same pair gives top and left.
  result = Merged(rtRTF, base, aligned);
  EXPECT_EQ(result.VAlign, vaBottom);
  EXPECT_EQ(result.HAlign, haRight);
  TCellProp minus90 = base;
  minus90.Rotation = -90;
  result = Merged(rtRTF, minus90, aligned);
  EXPECT_EQ(result.VAlign, vaTop);
  EXPECT_EQ(result.HAlign, haLeft);
  result = Merged(rtRTF, minus90, Props([](TCellProp& p) { p.Margin[0] = 9; }));
  EXPECT_EQ(result.Margin, (Margins{1, 2, 3, 9}));
}

// When the override brings the rotation, the base's settings are turned instead. At 90 each margin
// moves one side on, {1,2,3,4} to {4,1,2,3}; at -90 one side back; at 180 two sides. The
// alignments follow: left and bottom become top and left at 90, and at 180 each flips to its
// opposite.
TEST(LirnCellProps, RtfMergeOfARotatingOverrideTurnsTheBase) {
  const TCellProp base = Props([](TCellProp& p) {
    p.Rotation = 0;
    p.Margin = {1, 2, 3, 4};
    p.HAlign = haLeft;
    p.VAlign = vaBottom;
  });
  const struct {
    std::int16_t rotation;
    Margins margins;
    THAlign hAlign;
    TVAlign vAlign;
  } cases[] = {
      {90, {4, 1, 2, 3}, haLeft, vaTop},
      {-90, {2, 3, 4, 1}, haRight, vaBottom},
      {180, {3, 4, 1, 2}, haRight, vaTop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    const TCellProp result =
        Merged(rtRTF, base, Props([&](TCellProp& p) { p.Rotation = c.rotation; }));
    EXPECT_EQ(result.Rotation, c.rotation);
    EXPECT_EQ(result.Margin, c.margins);
    EXPECT_EQ(result.HAlign, c.hAlign);
    EXPECT_EQ(result.VAlign, c.vAlign);
  }
  // What the override sets is kept as it is.
  const TCellProp result = Merged(rtRTF, base, Props([](TCellProp& p) {
                                    p.Rotation = 90;
                                    p.Margin[0] = 9;
                                    p.VAlign = vaMiddle;
                                  }));
  // The base's margins turn to {4,1,2,3} first and then the override's 9 replaces side 0 unturned.
  // The left alignment comes from the base's bottom, as the override set only the vertical one.
  EXPECT_EQ(result.Margin, (Margins{9, 1, 2, 3}));
  EXPECT_EQ(result.VAlign, vaMiddle);
  EXPECT_EQ(result.HAlign, haLeft);
}

// Turns a record by its own Rotation. At -90 the horizontal centre becomes the vertical middle and
// top becomes left; at 90 left becomes top and top becomes right. Both new alignments have to be
// worked out from the old pair, since each one is the source of the other.
TEST(LirnCellProps, RotateCellMarginsTurnsAlignmentsAndMargins) {
  TCellProp props = Props([](TCellProp& p) {
    p.Rotation = -90;
    p.HAlign = haCenter;
    p.VAlign = vaTop;
    p.Margin = {1, 2, 3, 4};
  });
  RotateCellMargins(props);
  EXPECT_EQ(props.VAlign, vaMiddle);
  EXPECT_EQ(props.HAlign, haLeft);
  EXPECT_EQ(props.Margin, (Margins{2, 3, 4, 1}));

  props = Props([](TCellProp& p) {
    p.Rotation = 90;
    p.HAlign = haLeft;
    p.VAlign = vaTop;
    p.Margin = {1, 2, 3, 4};
  });
  RotateCellMargins(props);
  EXPECT_EQ(props.VAlign, vaTop);
  EXPECT_EQ(props.HAlign, haRight);
  EXPECT_EQ(props.Margin, (Margins{4, 1, 2, 3}));

  // Unset alignments are not mapped; other rotations change nothing.
  props = Props([](TCellProp& p) {
    p.Rotation = 90;
    p.VAlign = vaBottom;
  });
  RotateCellMargins(props);
  // Bottom turned by 90 gives left, but the horizontal alignment was unset, so there is nothing to
  // map onto the vertical one and it keeps bottom.
  EXPECT_EQ(props.HAlign, haLeft);
  EXPECT_EQ(props.VAlign, vaBottom);
  props = Props([](TCellProp& p) {
    p.Rotation = 45;
    p.HAlign = haLeft;
    p.Margin = {1, 2, 3, 4};
  });
  const TCellProp before = props;
  RotateCellMargins(props);
  EXPECT_EQ(props, before);
}

// CellPropsEqual asks whether two cells can share a style, so it skips the value fields and counts
// the font style bits only when they are given. The plain == compares those fields too, which is
// why the same pair is unequal there.
TEST(LirnCellProps, StyleIdentityIgnoresTheValueAndAnUngivenStyle) {
  const TCellProp a = Props([](TCellProp& p) {
    p.ValueText = "1";
    p.ValueType = 6;
    p.ExcelFormula = "=A1";
    p.FontStyle = 1;
  });
  const TCellProp b = Props([](TCellProp& p) {
    p.ValueText = "2";
    p.ValueType = 11;
    p.FontStyle = 2;
  });
  EXPECT_TRUE(CellPropsEqual(a, b));
  EXPECT_FALSE(a == b);
  TCellProp givenA = a, givenB = b;
  // The same bits, 1 and 2, now tell the records apart because both styles are given.
  givenA.StyleGiven = givenB.StyleGiven = true;
  EXPECT_FALSE(CellPropsEqual(givenA, givenB));
  TCellProp other = a;
  other.FontName = "arial";
  EXPECT_FALSE(CellPropsEqual(a, other));
  other = a;
  other.SplitWidth = 3;
  EXPECT_FALSE(CellPropsEqual(a, other));
}

// Every field that makes the style, each side of the four-sided ones and
// both ends of the borders-to-alignments run, tells two records apart.
TEST(LirnCellProps, StyleIdentityTellsEveryStyleFieldApart) {
  EXPECT_TRUE(CellPropBoxIsPacked(DefaultCellProp));
  using Change = void (*)(TCellProp&);
  // Each change must move its field away from the default, or the comparison below would rightly
  // find the records equal. A new field that is part of the style needs a line here.
  std::vector<Change> changes = {
      [](TCellProp& p) { p.FontColor = 0; },
      [](TCellProp& p) { p.BgColor = 0xFFFFFF; },
      [](TCellProp& p) { p.FontName = "Arial"; },
      [](TCellProp& p) { p.FontSize = 20; },
      [](TCellProp& p) { p.StyleGiven = true; },
      [](TCellProp& p) { p.HAlign = haRight; },
      [](TCellProp& p) { p.VAlign = vaBottom; },
      [](TCellProp& p) { p.NumberFormat = "0.00"; },
      [](TCellProp& p) { p.Wrap = wNoWrap; },
      [](TCellProp& p) { p.Rotation = 90; },
      [](TCellProp& p) { p.SplitType = cstBreak; },
      [](TCellProp& p) { p.SplitWidth = 10; },
      [](TCellProp& p) { p.BorderColor[0] = 0; },
      [](TCellProp& p) { p.BorderColor[3] = 0; },
      [](TCellProp& p) { p.BorderStyle[0] = lsSolid; },
      [](TCellProp& p) { p.BorderStyle[3] = lsDouble; },
      [](TCellProp& p) { p.BorderWidth[0] = 0; },
      [](TCellProp& p) { p.BorderWidth[3] = 20; },
      [](TCellProp& p) { p.Margin[0] = 0; },
      [](TCellProp& p) { p.Margin[3] = 40; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    TCellProp changed = DefaultCellProp;
    changes[i](changed);
    // Compared both ways round, and then against a copy, so that a comparison that always says
    // "different" would fail as well.
    EXPECT_FALSE(CellPropsEqual(changed, DefaultCellProp)) << "change " << i;
    EXPECT_FALSE(CellPropsEqual(DefaultCellProp, changed)) << "change " << i;
    const TCellProp copy = changed;
    EXPECT_TRUE(CellPropsEqual(copy, changed)) << "change " << i;
  }
  // Names of the same length differing in their last letter.
  TCellProp a = DefaultCellProp, b = DefaultCellProp;
  a.FontName = "Times New Roman";
  b.FontName = "Times New Romax";
  EXPECT_FALSE(CellPropsEqual(a, b));
  b.FontName = a.FontName;
  a.NumberFormat = "#,##0.00";
  b.NumberFormat = "#,##0.0#";
  EXPECT_FALSE(CellPropsEqual(a, b));
}

// Texts of every length up to past the word-sized compare, equal, and
// differing in one character at each place or in its case.
TEST(LirnCellProps, SameBytesComparesEveryCharacter) {
  // Starting at 0 covers the empty text, where the inner loop does not run and only the length
  // checks apply.
  for (size_t length = 0; length <= 20; ++length) {
    std::string a;
    for (size_t i = 0; i < length; ++i) a += static_cast<char>('a' + i);
    const std::string copy = a;
    EXPECT_TRUE(SameBytes(a, copy)) << a;
    // The shorter text is a prefix of the longer one, so only the length can tell them apart,
    // whichever comes first.
    EXPECT_FALSE(SameBytes(a, a + "x")) << a;
    EXPECT_FALSE(SameBytes(a + "x", a)) << a;
    for (size_t at = 0; at < length; ++at) {
      std::string other = a;
      other[at] = static_cast<char>(other[at] - 'a' + 'A');
      EXPECT_FALSE(SameBytes(a, other)) << a << " at " << at;
      // A byte above 127 is negative where char is signed, so this also covers characters outside
      // ASCII.
      other[at] = '\xE0';
      EXPECT_FALSE(SameBytes(other, a)) << a << " at " << at;
    }
  }
  EXPECT_FALSE(SameBytes("arial", "Arial"));
  EXPECT_TRUE(SameBytes("", ""));
}

TEST(LirnCellProps, SettersReadKeyArguments) {
  TCellProp props = DefaultCellProp;
  // Font sizes are kept in half points, so 10.5 becomes 21.
  SetCellFontSize(props, "10.5");
  EXPECT_EQ(props.FontSize, 21);
  // The mask picks the sides by bit, so 1 | 4 sets sides 0 and 2 and the others keep the unset -1.
  // Lengths are kept in twentieths of a point: 1 point gives 20, and the inch below gives 1440.
  SetCellBorderWidths(props, "1", 1 | 4, 100);
  EXPECT_EQ(props.BorderWidth, (Margins{20, -1, 20, -1}));
  SetCellMargins(props, "1in", 2 | 8, 100);
  EXPECT_EQ(props.Margin, (Margins{-1, 1440, -1, 1440}));
  SetCellColor(props, "$FF");
  EXPECT_EQ(props.FontColor, 255);
  // Bit 8 is side 3; side 0 still holds 0x1FFFFFFF, the mark of an unset colour.
  SetCellBorderColors(props, "$FF00", 8);
  EXPECT_EQ(props.BorderColor[3], 0xFF00);
  EXPECT_EQ(props.BorderColor[0], 0x1FFFFFFF);
  SetCellFontStyle(props, "bi");
  EXPECT_TRUE(props.StyleGiven);
  EXPECT_EQ(props.FontStyle, 0);
}

// The lowest byte of a colour is red, so 0x123456 is red 56, green 34 and blue 12 and is written
// "563412". Only the low three bytes are used, which turns the unset mark 0x1FFFFFFF into white.
TEST(LirnCellProps, ColorToRGBSwapsRedAndBlue) {
  EXPECT_EQ(ColorToHexRGB(255), "FF0000");
  EXPECT_EQ(ColorToHexRGB(0x123456), "563412");
  EXPECT_EQ(ColorToHexRGB(0), "000000");
  EXPECT_EQ(ColorToHexRGB(0x1FFFFFFF), "FFFFFF");
}

}  // namespace
}  // namespace qel
