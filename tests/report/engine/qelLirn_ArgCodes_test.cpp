/*
 * Checks how a word given as a key argument becomes a code, a switch, an integer or a set of bits.
 * Each lookup names the key row and the argument position, which pick the vocabulary the word is
 * matched against, so one word can have different results at different places. The tables pair
 * words with expected results, unknown and empty words included, because callers depend on what a
 * miss returns.
 */
#include "report/engine/qelLirn_ArgCodes.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// Words match without regard to case but must match whole: "Summ" and " Sum" both miss. A miss is
// not one value for all arguments: keyTotal's argument 1 answers 0, while keyMin's argument 0
// answers -4 for "lines", so a caller has to know which it asked.
TEST(LirnArgCodes, CodeIndexes) {
  struct Case {
    TKeys row;
    int arg;
    const char* word;
    int index;
  } cases[] = {
      {keyTotal, 1, "sum", 1},          {keyTotal, 1, "SUM", 1},       {keyTotal, 1, "Sum", 1},
      {keyTotal, 1, "CalcNotShow", 12}, {keyTotal, 1, "Summ", 0},      {keyTotal, 1, " Sum", 0},
      {keyMin, 0, "subrows", 1},        {keyMin, 0, "lines", -4},      {parGroupByMax, 0, "x", -4},
      {parGroupByMax, 2, "del", 3},     {parGroupByMax, 2, "x", 0},    {keyRec, 1, "First", 2},
      {keyColsIf, 2, "DelIfCantHide", 2}, {parrShowKind, 0, "OkAndExit", 5}, {parEqualHide, 0, "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyArgCodeIndex(c.row, c.arg, c.word), c.index) << c.word;
}

// An unknown word falls back to a value that belongs to the argument: "maybe" is true for
// parHeadShowing and false for parHeadShowingTotal.
TEST(LirnArgCodes, Switches) {
  struct Case {
    TKeys row;
    const char* word;
    bool value;
  } cases[] = {
      {parRowSpanInclude, "Null", true},    {parRowSpanInclude, "null", true},  {parRowSpanInclude, "", false},
      {parRowSpanInclude, "Yes", false},    {keyBreakPage, "MayBeNext", true},  {keyBreakPage, "x", false},
      {parGroupByContinue, "NextPart", true}, {parGroupByContinue, "", false},  {parTestMode, "HIDDEN", true},
      {parTestMode, "Shown", false},        {parHeadShowing, "off", false},     {parHeadShowing, "maybe", true},
      {parHeadShowingTotal, "yes", true},   {parHeadShowingTotal, "maybe", false},
      {parCrossOrder, "desc", false},       {parCrossOrder, "?", true},         {parAutoWidthStyle, "?", false},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyArgCodeValue(c.row, 0, c.word), c.value) << KeyName(c.row) << " " << c.word;
  EXPECT_TRUE(KeyArgCodeValue(keyMaskCols, 1, "On"));

  // The second argument is what comes back when the word is no switch word; 7 can be neither
  // answer, so it shows the fallback. "1" is not a switch word here.
  EXPECT_EQ(KeyArgBoolWord("TRUE", 7), 1);
  EXPECT_EQ(KeyArgBoolWord("no", 7), 0);
  EXPECT_EQ(KeyArgBoolWord("", 7), 7);
  EXPECT_EQ(KeyArgBoolWord("1", 7), 7);
}

TEST(LirnArgCodes, CodesOrIntegers) {
  // Code words give negative numbers, which keeps them apart from a plain count such as "3"; text
  // that is neither gives -4.
  EXPECT_EQ(KeyArgCodeOrInt(keyREPDEL, 0, "current"), -1);
  EXPECT_EQ(KeyArgCodeOrInt(keyREPDEL, 0, "AllBefore"), -3);
  EXPECT_EQ(KeyArgCodeOrInt(keyREPDEL, 0, "3"), 3);
  EXPECT_EQ(KeyArgCodeOrInt(keyREPDEL, 0, "three"), -4);
}

// The word may be a code followed by more text, and the remainder comes back in rest. The colon
// after a code is dropped, but "AfterAll2" shows that none is needed. Without a code the whole
// text is the rest, and the value depends on the argument: 2 for parELSE, 0 for keyBreak.
TEST(LirnArgCodes, CodesWithPrefixes) {
  struct Case {
    TKeys row;
    int arg;
    const char* word;
    int value;
    const char* rest;
  } cases[] = {
      {parELSE, 0, "AllInOne:A,B", 2, "A,B"}, {parELSE, 0, "allinone:", 2, ""}, {parELSE, 0, "A,B", 2, "A,B"},
      {parELSE, 0, "AutoCross", 1, ""},       {keyBreak, 1, "Sheet", 2, ""},     {keyBreak, 1, "Sheet:Totals", 2, "Totals"},
      {keyBreak, 1, "file", 3, ""},           {keyBreak, 1, "Pages", 0, "Pages"}, {keyBreak, 0, "AfterAll2", 1, "2"},
      {keyBreak, 0, "none", 0, ""},
  };
  for (const Case& c : cases) {
    // The stale text proves that rest is overwritten even when nothing follows the code.
    std::string rest = "stale";
    EXPECT_EQ(KeyArgCodeOrPref(c.row, c.arg, c.word, rest), c.value) << c.word;
    EXPECT_EQ(rest, c.rest) << c.word;
  }
}

// Code n sets bit n, so Head (0) and Total (1) make 3. An unknown item turns the result false but
// the known ones stay set, and each call starts from an empty set: the 3 becomes 1 at the next
// call.
TEST(LirnArgCodes, CodeSets) {
  TArgCodeSet set{};
  EXPECT_TRUE(KeyArgCodeSet(parAutoWidthExclude, 0, "Head,Total", set));
  EXPECT_EQ(set[0], 3u);
  EXPECT_FALSE(KeyArgCodeSet(parAutoWidthExclude, 0, "Head,Foot", set));
  EXPECT_EQ(set[0], 1u);
  EXPECT_FALSE(KeyArgCodeSet(parAutoWidthExclude, 0, "Head, Total", set));  // items are not trimmed
  EXPECT_EQ(set[0], 1u);
  EXPECT_TRUE(KeyArgCodeSet(parOptionsProtect, 0, "allowscenarios,Contents", set));
  EXPECT_EQ(set[0], (1u << 20) | 1u);
  EXPECT_FALSE(KeyArgCodeSet(parOptionsProtect, 0, "", set));
  EXPECT_EQ(set[0], 0u);
}

TEST(LirnArgCodes, ArgumentsWithoutWordsAreRefused) {
  EXPECT_THROW(KeyArgCodeIndex(keySTOP, 0, "1"), EArgumentException);      // an integer argument
  EXPECT_THROW(KeyArgCodeIndex(keyTotal, 0, "A.X"), EArgumentException);   // a field list
  EXPECT_THROW(KeyArgCodeIndex(keyTotal, 2, "Sum"), EArgumentException);   // no third argument
  EXPECT_THROW(KeyArgCodeIndex(keyHEAD, 0, "x"), EArgumentException);      // no descriptors
  // Rows run from 0 to KeyCount - 1; both neighbours of that range must throw.
  EXPECT_THROW(KeyArgCodeIndex(-1, 0, "x"), EArgumentException);
  EXPECT_THROW(KeyArgCodeIndex(KeyCount, 0, "x"), EArgumentException);
  EXPECT_EQ(KeyArgVocab(keyTotal, 1).Count, 13);
}

}  // namespace
}  // namespace qel
