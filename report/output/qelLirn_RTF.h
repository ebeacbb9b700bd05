// A scanner of RTF text that finds control words carrying a numeric
// parameter, so that the colour numbers of an RTF fragment can be renumbered
// into the colour table of the report it is merged into.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qel {

// The class of a byte.
enum TRTFCharType : std::int32_t {
  rtfctKey,           // "g" .. "z"
  rtfctBig,           // "G" .. "Z"
  rtfctText,          // every byte not listed elsewhere
  rtfctSpace,         // the blank
  rtfctBreakLine,     // LF, CR
  rtfctBracketOpen,   // "{"
  rtfctBracketClose,  // "}"
  rtfctSlash,         // "\"
  rtfctDigit,         // "0" .. "9", "-"
  rtfctBigHex,        // "A" .. "F"
  rtfctSmallHex,      // "a" .. "f"
  rtfctApostrophe,    // "'"
  rtfctTerminator,    // no byte
};
constexpr int RTFCharTypeCount = rtfctTerminator + 1;

enum TRTFState : std::int32_t {
  rtfsText,
  rtfsSep,
  rtfsBracketOpen,
  rtfsBracketClose,
  rtfsSlash,
  rtfsKey,       // inside a control word
  rtfsSkipKey,   // inside a symbol that is not a plain lower-case control word
  rtfsVal,       // inside a control word's numeric parameter
  rtfsSpecSymb,  // an escaped "{", "}" or "\"
  rtfsHexStart,  // after "\'"
  rtfsHexChar1,
  rtfsHexChar2,
  rtfsTerminator,
};
constexpr int RTFStateCount = rtfsTerminator + 1;

extern const std::array<TRTFCharType, 256> RTFCharTypes;
// [state][class of the next byte] -> the next state.
extern const std::array<std::array<TRTFState, RTFCharTypeCount>, RTFStateCount> RTFTransitions;

// The control words that refer to colours, sorted by length as MatchWord
// requires.
constexpr int RTFColorWordCount = 14;
extern const std::array<const char*, RTFColorWordCount> RTFColorWords;

// The index of the word equal to text[first .. last] (1-based, bytes compared
// exactly) in words[0 .. lastIndex], which are sorted by length; -1 when none
// or when the piece lies outside the text.
int MatchWord(const std::string& text, std::int32_t first, std::int32_t last,
              const char* const* words, int lastIndex);

// Scans from pos (1-based) in the state given for the next control word of
// the table that has a numeric parameter. Found: the word's index, param is
// the parameter (digits and "-") and pos its last byte. At the end of the
// text -1; a parameter that runs to the end of the text is not returned.
int FindControlWord(std::string& param, const std::string& text, std::int32_t& pos,
                    TRTFState startState, const char* const* words, int lastIndex);

}  // namespace qel
