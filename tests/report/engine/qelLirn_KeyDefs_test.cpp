/*
 * Pins the key table that classification depends on: its size, the nesting of its rows, the links
 * by which one key borrows rows of another, and the handler slots. The first tests walk KeyDefs
 * and compare totals, so adding or moving a row means updating the counts and row numbers here.
 * ResolveKeyLink is then tried on known links and on rows that are not links. The last test writes
 * to the global KeyHandlers table and does not restore it.
 */
#include "report/engine/qelLirn_KeyDefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

const TKeyDef& Row(int k) { return KeyDefs[static_cast<size_t>(k)]; }

TEST(LirnKeyTable, ShapeOfTheTable) {
  ASSERT_EQ(KeyCount, 686);
  EXPECT_EQ(keyDB, 0);
  EXPECT_EQ(keyDialog, 497);
  EXPECT_EQ(parrMark, 542);
  EXPECT_EQ(keyCopyFiles, 685);
  EXPECT_STREQ(Row(keyDialog).Word, "?");
  EXPECT_STREQ(Row(parrMark).Word, ">");
  EXPECT_STREQ(Row(keyDebugMode).Word, "MODE");
  EXPECT_STREQ(Row(parNOSHOWHEAD).Word, "HIDE");
  EXPECT_STREQ(KeyName(keyReplaceInVar), "keyReplaceInVar");
  EXPECT_STREQ(KeyName(686), "?");

  // A negative ArgCount marks a link row, which has no word of its own except where the loop below
  // would fail. The slot counters add up to the whole table: 480 + 81 + 1 + 124 = 686.
  int links = 0, withArgs = 0;
  int slots[4] = {};
  for (int k = 0; k < KeyCount; ++k) {
    const TKeyDef& row = Row(k);
    ASSERT_GE(row.Level, 0);
    ASSERT_LE(row.Level, 4);
    // Levels may drop by any amount but rise by one at most; a larger jump would leave a row
    // without a parent.
    if (k == 0 || row.Level == 0) {
      EXPECT_EQ(row.Level, 0) << k;
    } else {
      // A row's parent is the nearest preceding row one level up.
      EXPECT_LE(row.Level, Row(k - 1).Level + 1) << KeyName(k);
    }
    if (row.ArgCount < 0) {
      ++links;
      EXPECT_STREQ(row.Word, "") << KeyName(k);
    } else {
      EXPECT_STRNE(row.Word, "") << KeyName(k);
      for (const char* p = row.Word; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << row.Word;
    }
    if (row.Args) ++withArgs;
    ++slots[row.Slots];
  }
  EXPECT_EQ(links, 68);
  EXPECT_EQ(withArgs, 37);
  EXPECT_EQ(slots[khsKey], 480);
  EXPECT_EQ(slots[khsKeyEnd], 81);
  EXPECT_EQ(slots[khsEnd], 1);
  EXPECT_EQ(slots[khsNone], 124);
  EXPECT_EQ(Row(keyPAGE).Slots, khsEnd);
  EXPECT_EQ(Row(parHeadFramesHeadTextsHFirst).Slots, khsKey);  // the one link row with a handler
}

TEST(LirnKeyTable, RowsAsWritten) {
  struct Case {
    TKeys key;
    const char* word;
    int level, argCount;
  } cases[] = {
      {keyDB, "DB", 0, 3},
      {keyReplaceInVar, "REPLACEINVAR", 0, 3},
      {parPageMarg, "", 1, -10332},
      {parHeadBorderColorBorderLeft, "", 2, -85},
      {parRQRFCellsDataEncodingDateBinaryFormat, "DATEBINARYFORMAT", 4, 1},
      {parGroupByLevel, "", 1, -463},
      {parrWhenSetDisables, "SETDISABLES", 4, 2},
      {parInterfaceRunningTitle, "RUNNINGTITLE", 1, 3},
      {keyCopyFiles, "COPYFILES", 0, 2},
  };
  // A link keeps its target in ArgCount: -85 is a run link to row 85, and -10332 is a single link
  // to row 332, with 10000 added to tell the two forms apart.
  for (const Case& c : cases) {
    EXPECT_STREQ(Row(c.key).Word, c.word) << KeyName(c.key);
    EXPECT_EQ(Row(c.key).Level, c.level) << KeyName(c.key);
    EXPECT_EQ(Row(c.key).ArgCount, c.argCount) << KeyName(c.key);
  }
}

TEST(LirnKeyTable, EveryLinkLeadsToAPlainRowAtTheLinksLevel) {
  for (int k = 0; k < KeyCount; ++k) {
    if (!IsLinkRow(k)) continue;
    // The row number goes in and the target comes out through the same variable, so k itself must
    // stay untouched for the messages.
    std::int32_t target = k, level = -1;
    bool single = false;
    // Run links may lead to a run that starts with another link; single links
    // always name a plain row.
    ASSERT_TRUE(ResolveKeyLink(target, single, level)) << KeyName(k);
    ASSERT_GE(target, 0);
    ASSERT_LT(target, KeyCount);
    EXPECT_EQ(level, Row(target).Level);
    if (single) {
      EXPECT_FALSE(IsLinkRow(target)) << KeyName(k);
    }
  }
}

TEST(LirnKeyTable, ResolveKeyLink) {
  struct Case {
    TKeys link;
    int target;
    bool single;
    int level;
  } cases[] = {
      {parPageMarg, 332, true, 1},  // MARG of COLSPAN lent to PAGE
      {parGroupByHead, 59, true, 0},
      {parGroupByTail, 111, true, 0},
      {parGroupByBreak, 452, true, 0},
      {parGroupByMin, 454, true, 0},
      {parGroupByLevel, 463, false, 0},  // LEVEL and every later key
      {parHeadBorderColorBorderLeft, 85, false, 2},
      {keyCellWrapPars, 291, false, 1},  // itself a run link to row 620
      {parCellFormatColorHead, 620, false, 1},
  };
  for (const Case& c : cases) {
    std::int32_t key = c.link, level = -1;
    // Starts as the opposite of the expected flag, so a call that forgets to set it fails.
    bool single = !c.single;
    EXPECT_TRUE(ResolveKeyLink(key, single, level)) << KeyName(c.link);
    EXPECT_EQ(key, c.target) << KeyName(c.link);
    EXPECT_EQ(single, c.single) << KeyName(c.link);
    EXPECT_EQ(level, c.level) << KeyName(c.link);
  }
  // For a row that is not a link, the key and level must come back as they went in; 7 is a level
  // no row has, so a stray write would show.
  std::int32_t key = keyHEAD, level = 7;
  bool single = true;
  EXPECT_FALSE(ResolveKeyLink(key, single, level));
  EXPECT_EQ(key, keyHEAD);
  EXPECT_EQ(level, 7);
  key = -1;
  EXPECT_FALSE(ResolveKeyLink(key, single, level));
  key = KeyCount;
  EXPECT_FALSE(ResolveKeyLink(key, single, level));
  // Rows 85 to 88 are the four sides that BORDERCOLOR of HEAD borrows.
  for (int k = 85; k <= 88; ++k) EXPECT_EQ(Row(k).Level, 2);
  EXPECT_EQ(Row(89).Level, 1);
}

void HandlerA(TRF*) {}
void HandlerB(TRF*) {}

// Registrations stay in the global table, so the null check has to come before the first one, and
// later steps build on the handlers set by earlier ones.
TEST(LirnKeyTable, HandlerRegistration) {
  // Rows whose handler units are not linked into this test: safe to wire here.
  EXPECT_EQ(KeyHandlers[keyWHATVER].OnKey, nullptr);
  RegisterKeyHandlers(keyWHATVER, HandlerA, nullptr);
  EXPECT_EQ(KeyHandlers[keyWHATVER].OnKey, &HandlerA);
  RegisterKeyHandlers(keyWHATVER, HandlerA, nullptr);  // the same pair again
  EXPECT_THROW(RegisterKeyHandlers(keyWHATVER, HandlerB, nullptr), EArgumentException);
  EXPECT_THROW(RegisterKeyHandlers(keyWHATVER, nullptr, HandlerA), EArgumentException);  // no OnEnd slot
  EXPECT_THROW(RegisterKeyHandlers(keyEnd, HandlerA, nullptr), EArgumentException);      // a marker row
  EXPECT_THROW(RegisterKeyHandlers(static_cast<TKeys>(686), HandlerA, nullptr), EArgumentException);

  // A refused call changes neither slot.
  RegisterKeyHandlers(keyTAIL, HandlerA, nullptr);
  // Only the OnKey argument conflicts here, since OnEnd is still empty. Both slots must be checked
  // before either is written, or HandlerB would be left in OnEnd.
  EXPECT_THROW(RegisterKeyHandlers(keyTAIL, HandlerB, HandlerB), EArgumentException);
  EXPECT_EQ(KeyHandlers[keyTAIL].OnKey, &HandlerA);
  EXPECT_EQ(KeyHandlers[keyTAIL].OnEnd, nullptr);

  // keyTAIL is still listed because its OnEnd slot is empty even though OnKey is filled. keyEnd is
  // a marker row with no slot to fill, so it does not count as missing.
  const std::vector<TKeys> missing = KeysMissingHandlers();
  EXPECT_EQ(std::count(missing.begin(), missing.end(), keyWHATVER), 0);
  EXPECT_EQ(std::count(missing.begin(), missing.end(), keyTAIL), 1);
  EXPECT_EQ(std::count(missing.begin(), missing.end(), keyEnd), 0);
  // The PAGE row has an OnEnd slot and no OnKey slot, hence the null first argument.
  RegisterKeyHandlers(keyPAGE, nullptr, HandlerB);
  EXPECT_EQ(KeyHandlers[keyPAGE].OnEnd, &HandlerB);
}

}  // namespace
}  // namespace qel
