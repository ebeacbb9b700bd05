/*
 * Checks the colour table of an RTF document and the cell borders that refer to it. A colour gets
 * its zero-based number the first time it is asked for and keeps it, so references written into
 * the body stay valid while the table grows. The table's text therefore has to be written after
 * the last reference is made. The writers append to the string they are given, and the last test
 * fixes the border word of each line style.
 */
#include "report/output/qelLirn_RepClasses.h"

#include <gtest/gtest.h>

#include <string>

#include "report/engine/qelLirn_ArgWords.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {
namespace {

TEST(LirnRepColors, NoColorIsNeverStored) {
  TRepColors colors;
  // NoColor gives a null pointer and no entry, so a caller must check the result before using it.
  EXPECT_EQ(colors.FindOrAdd(NoColor), nullptr);
  EXPECT_EQ(colors.Count(), 0);
  TRepColor* red = colors.FindOrAdd(255);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->Color, 255);
  EXPECT_EQ(colors.FindOrAdd(255), red);
  EXPECT_EQ(colors.FindOrAdd(NoColor), nullptr);
  EXPECT_EQ(colors.Count(), 1);
}

TEST(LirnRepColors, AColourKeepsItsNumber) {
  TRepColors colors;
  // Asking for a number is enough to add the colour; AppendColorRef below does the same with
  // 0x123456, which becomes number 2.
  EXPECT_EQ(colors.IndexText(0x00FF00), "0");
  EXPECT_EQ(colors.IndexText(0xFF0000), "1");
  EXPECT_EQ(colors.IndexText(0x00FF00), "0");
  EXPECT_EQ(colors.Count(), 2);
  std::string text = "x";
  colors.AppendColorRef(text, 0xFF0000);
  colors.AppendColorRef(text, 0x123456);
  EXPECT_EQ(text, "x\\cf1\\cf2");
  EXPECT_EQ(colors.Count(), 3);
  EXPECT_EQ(colors.GetItem(2)->Color, 0x123456);
}

TEST(LirnRepColors, TableWritesRedFromTheLowByte) {
  TRepColors colors;
  std::string text;
  colors.WriteColorTable(text);
  // An empty table is still written as a group. Its first colour follows without an empty entry
  // before it, which is why numbering starts at \cf0.
  EXPECT_EQ(text, "{\\colortbl}");
  colors.FindOrAdd(255);
  text.clear();
  colors.WriteColorTable(text);
  EXPECT_EQ(text, "{\\colortbl\\red255\\green0\\blue0;}");
  // The bytes run blue, green, red from high to low: 0x30, 0x20, 0x10 come out as red 16, green
  // 32, blue 48.
  colors.FindOrAdd(0x00302010);
  text = "<";
  colors.WriteColorTable(text);
  EXPECT_EQ(text, "<{\\colortbl\\red255\\green0\\blue0;\\red16\\green32\\blue48;}");
}

TEST(LirnRepColors, ManyColoursAreWrittenOnceEach) {
  TRepColors colors;
  // The second round asks for the same 10000 values and must add none. Colour 0 is a colour like
  // the others, not a sign of absence.
  for (int round = 0; round < 2; ++round)
    for (int c = 0; c < 10000; ++c) colors.FindOrAdd(c * 7);
  EXPECT_EQ(colors.Count(), 10000);
  std::string text;
  colors.WriteColorTable(text);
  size_t entries = 0;
  for (size_t at = text.find("\\red"); at != std::string::npos; at = text.find("\\red", at + 1))
    ++entries;
  EXPECT_EQ(entries, 10000u);
  EXPECT_EQ(colors.IndexText(9999 * 7), "9999");
}

TEST(LirnRepColors, CellBordersSideBySide) {
  struct Case {
    const char* name;
    void (*set)(TCellProp&);
    const char* expected;
  };
  // Sides are written in the order left, top, right, bottom, each followed by a blank even when it
  // has nothing to say, hence four blanks for a cell without borders. Width and colour are
  // independent: a side of width 0 still writes its colour reference.
  const Case cases[] = {
      {"none", [](TCellProp&) {}, "    "},
      {"left solid red",
       [](TCellProp& p) {
         p.BorderWidth[0] = 20;
         p.BorderStyle[0] = lsSolid;
         p.BorderColor[0] = 255;
       },
       "\\clbrdrl\\brdrs\\brdrw20\\brdrcf0    "},
      {"width 0 with a colour",
       [](TCellProp& p) {
         p.BorderWidth[1] = 0;
         p.BorderColor[1] = 255;
       },
       " \\brdrcf0   "},
      {"double bottom without colour",
       [](TCellProp& p) {
         p.BorderWidth[3] = 15;
         p.BorderStyle[3] = lsDouble;
       },
       "   \\clbrdrb\\brdrdb\\brdrw15 "},
      {"no line counts as solid",
       [](TCellProp& p) {
         p.BorderWidth[2] = 10;
         p.BorderStyle[2] = lsNone;
       },
       "  \\clbrdrr\\brdrs\\brdrw10  "},
  };
  for (const Case& c : cases) {
    // A fresh table for each case makes the first colour used number 0.
    TRepColors colors;
    TCellProp props;
    c.set(props);
    std::string text;
    colors.WriteCellBorders(text, props);
    EXPECT_EQ(text, c.expected) << c.name;
  }
  // Colours already in the table keep their numbers; new ones are appended.
  TRepColors colors;
  colors.FindOrAdd(1);
  TCellProp props;
  props.BorderWidth = {10, 10, 10, 10};
  props.BorderStyle = {lsDotted, lsHair, lsEngrave, lsThinSpaceThickSpaceThin};
  // Colour 1 already holds number 0, so 2 becomes number 1 at the left side and is reused at the
  // bottom; the right side writes no reference.
  props.BorderColor = {2, 1, NoColor, 2};
  std::string text;
  colors.WriteCellBorders(text, props);
  EXPECT_EQ(text,
            "\\clbrdrl\\brdrdash\\brdrw10\\brdrcf1 \\clbrdrt\\brdrdot\\brdrw10\\brdrcf0 "
            "\\clbrdrr\\brdrengrave\\brdrw10 \\clbrdrb\\brdrtnthtnlg\\brdrw10\\brdrcf1 ");
  EXPECT_EQ(colors.Count(), 2);
}

TEST(LirnStyles, RtfBorderWordOfEveryLineStyle) {
  // Indexed by the value of the style, so a style inserted into the enumeration needs its word at
  // the same place here. The words lack the \brdr that precedes them in a cell's borders.
  const char* words[] = {"s",      "s",      "dot",      "dash",   "dashdd",    "dashd",
                         "dashsm", "dashdotstr", "db",   "wavy",   "wavydb",    "triple",
                         "tnthsg", "thtnsg", "tnthtnsg", "tnthlg", "thtnlg",    "tnthtnlg",
                         "emboss", "engrave"};
  for (int style = lsNone; style <= lsEngrave; ++style)
    EXPECT_STREQ(LineStyleToRTF(static_cast<TLineStyle>(style)), words[style]) << style;
}

}  // namespace
}  // namespace qel
