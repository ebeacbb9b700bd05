/*
 * Turns a menu shortcut number into text and back. Both directions rest on one function that names
 * a key code: writing puts the modifier prefixes before that name, while reading strips the
 * prefixes and then tries the key codes in turn until a name matches. A key without a name can
 * therefore be neither written nor read.
 */
#include "platform/classes/shortcuts.h"

#include <cctype>

namespace qel {
namespace {

std::string KeyName(Word key) {
  static const char* const editing[] = {"Space", "PgUp", "PgDn", "End", "Home",
                                        "Left",  "Up",   "Right", "Down"};
  switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    default: break;
  }
  // The table follows the code order from VK_SPACE (0x20) to VK_DOWN (0x28), so VK_HOME, 0x24,
  // takes entry 4, "Home".
  if (key >= VK_SPACE && key <= VK_DOWN) return editing[key - VK_SPACE];
  if (key >= VK_0 && key <= VK_9) return std::string(1, static_cast<char>('0' + key - VK_0));
  if (key >= VK_A && key <= VK_Z) return std::string(1, static_cast<char>('A' + key - VK_A));
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
    return std::string(1, static_cast<char>('0' + key - VK_NUMPAD0));
  if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
  return std::string();
}

// Removes a leading Front from Text when it is there, without regard to case.
bool TakeFront(std::string& text, const std::string& front) {
  if (text.size() < front.size()) return false;
  for (size_t i = 0; i < front.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(front[i])))
      return false;
  text.erase(0, front.size());
  return true;
}

bool SameAscii(const std::string& a, const std::string& b) {
  std::string rest = a;
  // Equal lengths turn the test of a prefix into a test of the whole text.
  return rest.size() == b.size() && TakeFront(rest, b);
}

}  // namespace

std::string ShortCutToText(TShortCut shortCut) {
  std::string name = KeyName(shortCut & 0xFF);
  // Without a key name the modifiers are dropped too, so the result is empty rather than a bare
  // "Ctrl+".
  if (name.empty()) return name;
  std::string result;
  if (shortCut & scShift) result += "Shift+";
  if (shortCut & scCtrl) result += "Ctrl+";
  if (shortCut & scAlt) result += "Alt+";
  return result + name;
}

TShortCut TextToShortCut(const std::string& text) {
  std::string rest = text;
  TShortCut shift = 0;
  // Each round strips one prefix: "^shift+a" leaves "a" with 0x6000 gathered, and the result is
  // 0x6041.
  for (;;) {
    if (TakeFront(rest, "Shift+"))
      shift |= scShift;
    else if (TakeFront(rest, "^") || TakeFront(rest, "Ctrl+"))
      shift |= scCtrl;
    else if (TakeFront(rest, "Alt+"))
      shift |= scAlt;
    else
      break;
  }
  if (rest.empty()) return 0;
  // The first key whose name matches: digits name the main keys, not the keypad's.
  for (Word key = VK_BACK; key <= 0xFF; ++key) {
    std::string name = KeyName(key);
    if (!name.empty() && SameAscii(rest, name)) return static_cast<TShortCut>(key | shift);
  }
  return 0;
}

}  // namespace qel
