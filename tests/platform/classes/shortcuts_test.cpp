/*
 * Checks the conversion between key codes and their texts. Each pair in the table must convert
 * exactly in both directions. The second test covers looser spellings, texts that name no key and
 * read as 0, and codes that have no text.
 */
#include "platform/classes/shortcuts.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(ShortCuts, TextAndCodeBothWays) {
  struct Case {
    TShortCut code;
    const char* text;
  } cases[] = {
      {VK_F4, "F4"},
      {scCtrl + VK_F4, "Ctrl+F4"},
      {scAlt + VK_HOME, "Alt+Home"},
      {scShift + scCtrl + VK_SPACE, "Shift+Ctrl+Space"},
      {scCtrl + 'R', "Ctrl+R"},
      {16467, "Ctrl+S"},
      {VK_INSERT, "Ins"},
      {scShift + VK_DELETE, "Shift+Del"},
      {VK_RETURN, "Enter"},
      {VK_ESCAPE, "Esc"},
      {VK_BACK, "BkSp"},
      {VK_PRIOR, "PgUp"},
      {scAlt + VK_DOWN, "Alt+Down"},
      {VK_0 + 7, "7"},
      {VK_F24, "F24"},
      {scShift + scCtrl + scAlt + VK_Z, "Shift+Ctrl+Alt+Z"},
  };
  // A code is the key plus its modifier values, so 16467 is scCtrl (16384) plus 'S' (83).
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCutToText(c.code), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.code) << c.text;
  }
}

TEST(ShortCuts, ReadingIsLenient) {
  EXPECT_EQ(TextToShortCut("ctrl+shift+space"), scShift + scCtrl + VK_SPACE);
  EXPECT_EQ(TextToShortCut("^S"), scCtrl + VK_S);
  EXPECT_EQ(TextToShortCut("alt+f10"), scAlt + VK_F10);
  EXPECT_EQ(TextToShortCut("NumPad 5"), 0);
  EXPECT_EQ(TextToShortCut(""), 0);
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut("Ctrl+F25"), 0);
  // Without the plus sign nothing is read, not even the F4.
  EXPECT_EQ(TextToShortCut("Ctrl F4"), 0);
  // The keypad digits share the main digits' names; text gives the main ones.
  EXPECT_EQ(ShortCutToText(VK_NUMPAD5), "5");
  EXPECT_EQ(TextToShortCut("5"), VK_0 + 5);
  // A key without a name gives no text at all, not a lone "Ctrl+".
  EXPECT_EQ(ShortCutToText(scCtrl + VK_OEM_1), "");
  EXPECT_EQ(ShortCutToText(0), "");
}

}  // namespace
}  // namespace qel
