/*
 * Scans RTF with a table-driven state machine: RTFCharTypes reduces a byte to its class, and
 * RTFTransitions gives the next state from the current one and that class. FindControlWord runs
 * the machine and acts only when the state changes, noting where a word and then its parameter
 * begin, and MatchWord looks the word up in a length-sorted list. Nothing is kept between calls
 * except the position the caller holds.
 */
#include "report/output/qelLirn_RTF.h"

#include <cstring>

namespace qel {

namespace {

constexpr std::array<TRTFCharType, 256> MakeRTFCharTypes() {
  std::array<TRTFCharType, 256> types{};
  // Value-initialised entries are 0, which is rtfctKey, so the whole table is first set to
  // rtfctText; bytes from 128 up keep it.
  for (auto& type : types) type = rtfctText;
  for (int c = 'g'; c <= 'z'; ++c) types[c] = rtfctKey;
  for (int c = 'G'; c <= 'Z'; ++c) types[c] = rtfctBig;
  for (int c = 'a'; c <= 'f'; ++c) types[c] = rtfctSmallHex;
  for (int c = 'A'; c <= 'F'; ++c) types[c] = rtfctBigHex;
  for (int c = '0'; c <= '9'; ++c) types[c] = rtfctDigit;
  // The minus sign counts as a digit, so a negative parameter is read whole.
  types['-'] = rtfctDigit;
  types[' '] = rtfctSpace;
  types['\n'] = rtfctBreakLine;
  types['\r'] = rtfctBreakLine;
  types['{'] = rtfctBracketOpen;
  types['}'] = rtfctBracketClose;
  types['\\'] = rtfctSlash;
  types['\''] = rtfctApostrophe;
  return types;
}

using TRTFRow = std::array<TRTFState, RTFCharTypeCount>;

// Outside a control word: text, separators, brackets and the ends of
// escaped symbols and hexadecimal characters.
constexpr TRTFRow RTFPlainRow = {
    rtfsText, rtfsText, rtfsText, rtfsText, rtfsSep,  rtfsBracketOpen, rtfsBracketClose,
    rtfsSlash, rtfsText, rtfsText, rtfsText, rtfsText, rtfsTerminator};

// The two bytes after \' are consumed whatever their class, so a bracket or backslash there starts
// nothing.
constexpr TRTFRow RTFUniformRow(TRTFState next) {
  TRTFRow row{};
  for (auto& state : row) state = next;
  row[rtfctTerminator] = rtfsTerminator;
  return row;
}

}  // namespace

const std::array<TRTFCharType, 256> RTFCharTypes = MakeRTFCharTypes();

// Columns follow the order of TRTFCharType and rows that of TRTFState, so a change to either
// enumeration must be made here too. rtfsKey is entered only from rtfsSlash; in \\cf1 the second
// backslash leads to rtfsSpecSymb and the letters after it are text.
const std::array<std::array<TRTFState, RTFCharTypeCount>, RTFStateCount> RTFTransitions = {{
    RTFPlainRow,  // rtfsText
    RTFPlainRow,  // rtfsSep
    RTFPlainRow,  // rtfsBracketOpen
    RTFPlainRow,  // rtfsBracketClose
    // rtfsSlash
    {rtfsKey, rtfsSkipKey, rtfsSep, rtfsSep, rtfsSep, rtfsSpecSymb, rtfsSpecSymb, rtfsSpecSymb,
     rtfsSep, rtfsSkipKey, rtfsKey, rtfsHexStart, rtfsTerminator},
    // rtfsKey
    {rtfsKey, rtfsSkipKey, rtfsSkipKey, rtfsSep, rtfsSep, rtfsBracketOpen, rtfsBracketClose,
     rtfsSlash, rtfsVal, rtfsSkipKey, rtfsKey, rtfsText, rtfsTerminator},
    // rtfsSkipKey
    {rtfsSkipKey, rtfsSkipKey, rtfsText, rtfsSep, rtfsSep, rtfsBracketOpen, rtfsBracketClose,
     rtfsSlash, rtfsSkipKey, rtfsSkipKey, rtfsSkipKey, rtfsText, rtfsTerminator},
    // rtfsVal
    {rtfsText, rtfsText, rtfsText, rtfsSep, rtfsSep, rtfsBracketOpen, rtfsBracketClose,
     rtfsSlash, rtfsVal, rtfsText, rtfsText, rtfsText, rtfsTerminator},
    RTFPlainRow,                   // rtfsSpecSymb
    RTFUniformRow(rtfsHexChar1),   // rtfsHexStart
    RTFUniformRow(rtfsHexChar2),   // rtfsHexChar1
    RTFPlainRow,                   // rtfsHexChar2
    RTFPlainRow,                   // rtfsTerminator
}};

const std::array<const char*, RTFColorWordCount> RTFColorWords = {
    "cb",      "cf",      "acf",     "pncf",      "cfpat",      "cbpat",      "brdrcf",
    "clcbpat", "clcfpat", "chcfpat", "chcbpat", "highlight", "clcbpatraw", "clcfpatraw",
};

int MatchWord(const std::string& text, std::int32_t first, std::int32_t last,
              const char* const* words, int lastIndex) {
  if (lastIndex < 0 || first < 1 || last < first || last > static_cast<std::int32_t>(text.size()))
    return -1;
  const size_t length = static_cast<size_t>(last - first + 1);
  // The first and last words give the shortest and longest length, 2 and 10 for RTFColorWords;
  // other lengths fail at once.
  if (length < std::strlen(words[0]) || length > std::strlen(words[lastIndex])) return -1;
  const char* piece = text.data() + (first - 1);
  for (int i = 0; i <= lastIndex; ++i) {
    const size_t wordLength = std::strlen(words[i]);
    if (wordLength > length) break;
    if (wordLength == length && std::memcmp(words[i], piece, length) == 0) return i;
  }
  return -1;
}

// For "\cf12 " scanned from 1 in rtfsText, the c sets mark to 2, the digit at 4 matches bytes 2 to
// 3 and moves mark to 4, and the blank at 6 yields index 1, "12" and pos 5. When nothing is found,
// param and pos stay unchanged.
int FindControlWord(std::string& param, const std::string& text, std::int32_t& pos,
                    TRTFState startState, const char* const* words, int lastIndex) {
  const auto size = static_cast<std::int32_t>(text.size());
  TRTFState state = startState >= 0 && startState < RTFStateCount ? startState : rtfsText;
  std::int32_t mark = 0;  // the first byte of the control word, then of its parameter
  int found = -1;
  for (std::int32_t at = pos < 1 ? 1 : pos; at <= size; ++at) {
    const TRTFState next =
        RTFTransitions[state][RTFCharTypes[static_cast<unsigned char>(text[at - 1])]];
    if (next != state) {
      if (next == rtfsKey) {
        mark = at;
      } else if (next == rtfsVal) {
        // A scan started inside a word still has mark 0, which MatchWord refuses, so a half-seen
        // word is not matched.
        found = MatchWord(text, mark, at - 1, words, lastIndex);
        if (found >= 0) mark = at;
      } else if (state == rtfsVal && found >= 0) {
        param.assign(text, static_cast<size_t>(mark - 1), static_cast<size_t>(at - mark));
        pos = at - 1;
        return found;
      }
    }
    state = next;
  }
  return -1;
}

}  // namespace qel
