/*
 * Checks the functions that turn argument words into colours, alignments, modes, layers, field
 * types, report types and lengths. Most of the word lookups answer an unknown word with a neutral
 * or caller-given value instead of an error, and the tests fix that answer beside the normal ones.
 * Millimetre texts are the exception: a bad one throws.
 */
#include "report/engine/qelLirn_ArgWords.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// The text is tried as a name in any case and as a number, decimal or hexadecimal after "$".
// Leading blanks pass before a number but not before a name: "  12" is 12, " RED" is NoColor.
// Values hold red in the lowest byte, hence 0x000000FF for RED.
TEST(LirnArgWords, Colors) {
  struct Case {
    const char* text;
    std::int32_t color;
  } cases[] = {
      {"RED", 0x000000FF}, {"red", 0x000000FF}, {"Red", 0x000000FF}, {"SkyBlue", 0x00F0CAA6},
      {"MedGray", 0x00A4A0A0}, {"12", 12}, {"  12", 12}, {"$FF", 255}, {"536870911", NoColor},
      {"-1", -1}, {" RED", NoColor}, {"", NoColor}, {"clRed", NoColor}, {"Redd", NoColor},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorByName(c.text), c.color) << c.text;
}

TEST(LirnArgWords, PlainWordTables) {
  // AlignByName takes its fallback from the caller, which "middle" gets back; the horizontal
  // lookup has a fixed one, haNoSet.
  EXPECT_EQ(AlignByName("right", taCenter), taRightJustify);
  EXPECT_EQ(AlignByName("middle", taLeftJustify), taLeftJustify);
  EXPECT_EQ(HAlignByName("Center"), haCenter);
  EXPECT_EQ(HAlignByName("top"), haNoSet);
  EXPECT_EQ(VAlignByName("Bottom"), vaBottom);
  EXPECT_EQ(WrapModeByName("wrap"), wWrap);
  EXPECT_EQ(WrapModeByName(""), wNoWrap);
  EXPECT_EQ(WrapKindByName("Break"), cstBreak);
  EXPECT_EQ(WrapKindByName("wrap"), cstWrap);
  EXPECT_EQ(WrapKindByName("none"), cstNone);
  EXPECT_EQ(RowHideByName("NONE"), rhtNone);
  EXPECT_EQ(RowHideByName("Del"), rhtDel);
  EXPECT_EQ(RowHideByName("DelIfCantHide"), rhtDelIfCantHide);
  EXPECT_EQ(RowsKindByName("visible"), rekVisible);
  EXPECT_EQ(LineStyleByName("NONE"), lsNone);
  EXPECT_EQ(LineStyleByName("solid"), lsSolid);
  EXPECT_EQ(LineStyleByName("ThinSpaceThickSpaceThin"), lsThinSpaceThickSpaceThin);
  EXPECT_EQ(LineStyleByName("Engrave"), lsEngrave);
  EXPECT_EQ(RestoreValByName("Always"), rvkAllways);
  EXPECT_EQ(DlgMovesByName("onlyforward"), rvkOnlyForward);
  EXPECT_EQ(FieldTypeByWord("date"), ftDateTime);
  EXPECT_EQ(FieldTypeByWord("STRING"), ftString);
  EXPECT_EQ(BoolToWord(true), "true");
  EXPECT_EQ(BoolToWord(false), "false");
}

// The two tests are not opposites. "" and "1" are not true words and yet not false words either,
// so an optional switch turns out differently depending on which function reads it.
TEST(LirnArgWords, Switches) {
  for (const char* word : {"TRUE", "on", "yes", "Yes"}) EXPECT_TRUE(IsTrueWord(word)) << word;
  for (const char* word : {"1", "Y", "", " yes", "да"}) EXPECT_FALSE(IsTrueWord(word)) << word;
  for (const char* word : {"0", "false", "NO", "n", "Off"}) EXPECT_FALSE(IsNotFalseWord(word)) << word;
  for (const char* word : {"", "1", "nope", "нет"}) EXPECT_TRUE(IsNotFalseWord(word)) << word;
}

// One word sets one direction and leaves the other alone: "middle" changes v and keeps the haLeft
// set before it, and an unknown word changes neither.
TEST(LirnArgWords, CellAlignAndRowSpan) {
  THAlign h = haNoSet;
  TVAlign v = vaNoSet;
  CellAlignByName("Left", h, v);
  CellAlignByName("middle", h, v);
  EXPECT_EQ(h, haLeft);
  EXPECT_EQ(v, vaMiddle);
  CellAlignByName("sideways", h, v);
  EXPECT_EQ(h, haLeft);
  EXPECT_EQ(v, vaMiddle);

  bool hide = true;
  EXPECT_EQ(RowSpanModeByName("HideTextAndBorders", hide), rstHideText);
  EXPECT_TRUE(hide);
  // The flag is written anew on each call, so the true left by the call before is cleared. It is
  // also what separates HideTextAndBorders from hidetext, as both return rstHideText.
  EXPECT_EQ(RowSpanModeByName("None", hide), rstNone);
  EXPECT_FALSE(hide);
  EXPECT_EQ(RowSpanModeByName("span", hide), rstSpan);
  EXPECT_EQ(RowSpanModeByName("hidetext", hide), rstHideText);
  EXPECT_FALSE(hide);
}

// The text is a layer name with an optional "+number". The halves are read apart: "+3" keeps its 3
// without a layer, and "body+xy" keeps its layer with number 0. A colon is no separator, so
// "BODY:2" is an unknown name.
TEST(LirnArgWords, Layers) {
  struct Case {
    const char* text;
    TGroupLayer layer;
    std::int32_t number;
  } cases[] = {
      {"BODY+2", glBody, 2}, {"body+xy", glBody, 0}, {"+3", glNone, 3}, {"BODY:2", glNone, 0},
      {"THead", glTHead, 0}, {"ttext2+-1", glTText2, -1}, {"", glNone, 0},
  };
  for (const Case& c : cases) {
    // Starting at 99 shows that number is set even when the text has none.
    std::int32_t number = 99;
    EXPECT_EQ(LayerByName(c.text, number), c.layer) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
}

TEST(LirnArgWords, FieldTypeLettersAndReportTypes) {
  TFieldType type = ftBoolean;
  EXPECT_TRUE(FieldTypeByLetter("date", type));
  EXPECT_EQ(type, ftDateTime);
  EXPECT_TRUE(FieldTypeByLetter("I", type));
  EXPECT_EQ(type, ftInteger);
  // A failed lookup still writes the type: the ftInteger of the call before becomes ftString.
  EXPECT_FALSE(FieldTypeByLetter("", type));
  EXPECT_EQ(type, ftString);
  EXPECT_FALSE(FieldTypeByLetter("x", type));
  EXPECT_EQ(type, ftString);

  // Names and extensions are separate tables: "Excel" is rtHExcel while ".xls" is rtExcel, and
  // rtLirn is reached by the extension ".rep" but not by the name "LIRN". An extension needs its
  // dot.
  EXPECT_EQ(RepTypeByName("Excel"), rtHExcel);
  EXPECT_EQ(RepTypeByName("HExcel"), rtHExcel);
  EXPECT_EQ(RepTypeByName("LIRN"), rtNone);
  EXPECT_EQ(RepTypeByName("flatods"), rtFlatODS);
  EXPECT_EQ(RepTypeByName("text"), rtText);
  EXPECT_EQ(RepTypeByName("pdf"), rtNone);
  EXPECT_EQ(RepTypeByExt(".htm"), rtHTML);
  EXPECT_EQ(RepTypeByExt(".xls"), rtExcel);
  EXPECT_EQ(RepTypeByExt(".Rep"), rtLirn);
  EXPECT_EQ(RepTypeByExt("xls"), rtNone);
  EXPECT_EQ(RepTypeByExt(""), rtNone);
}

// An inch is 1440 twips or 25.4 mm, and the result is cut towards zero: 10 mm is 566.9, giving
// 566, and -1 mm gives -56. Only whole numbers are accepted.
TEST(LirnArgWords, MillimetresToTwips) {
  struct Case {
    const char* text;
    std::int32_t twips;
  } cases[] = {{"10", 566}, {"1", 56}, {"-1", -56}, {"127", 7200}, {"0", 0}, {"254", 14400}};
  for (const Case& c : cases) EXPECT_EQ(MmToTwips(c.text), c.twips) << c.text;
  for (const char* bad : {"", "1.5", "10mm", "ten"}) EXPECT_THROW(MmToTwips(bad), EConvertError) << bad;
}

}  // namespace
}  // namespace qel
