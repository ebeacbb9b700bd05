// The coded argument words of the report keys: the vocabularies hanging off
// the key table's argument descriptors, and the lookups by which key handlers
// turn an argument word into its code. Words are compared with the whole
// argument, untrimmed, without regard to ASCII case; an unknown word gives the
// vocabulary's default, never an error.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "report/engine/qelLirn_KeyTypes.h"

namespace qel {

// Argument descriptors of the rows that have them (the key table points here).
extern const TPropKeyArgs KeyArgs_keySTOP, KeyArgs_keyProgress, KeyArgs_parHeadShowing,
    KeyArgs_parShowingGroup, KeyArgs_parTailShowing, KeyArgs_parInterfaceRepShowing,
    KeyArgs_parHeadShowingTotal, KeyArgs_parTailShowingHead, KeyArgs_keyRec, KeyArgs_keyREPDEL,
    KeyArgs_parCrossOrderBy, KeyArgs_parCrossOrder, KeyArgs_parCrossCasesByTable, KeyArgs_parELSE,
    KeyArgs_parEqualHide, KeyArgs_parAutoWidthExclude, KeyArgs_parAutoWidthStyle,
    KeyArgs_keyMaskLevels, KeyArgs_keyMaskCols, KeyArgs_parColSpanSubRows, KeyArgs_parRowSpanInclude,
    KeyArgs_keyTotal, KeyArgs_keyNOTOTAL, KeyArgs_keyTotalLevel, KeyArgs_keyColsIf,
    KeyArgs_parColsIfLevel, KeyArgs_parOptionsProtect, KeyArgs_keyBreak, KeyArgs_keyBreakPage,
    KeyArgs_keyMin, KeyArgs_parGroupByMax, KeyArgs_parGroupByContinue, KeyArgs_parrShowKind,
    KeyArgs_parTestMode, KeyArgs_parInterfaceParam, KeyArgs_keyDeleteFiles, KeyArgs_keyCopyFiles;

// 256 bits: bit i is bit i mod 32 of word i div 32.
using TArgCodeSet = std::array<std::uint32_t, 8>;

// The vocabulary of argument `arg` (0-based) of a row; raises
// EArgumentException when that argument has none (a caller's mistake).
const TArgVocab& KeyArgVocab(std::int32_t row, std::int32_t arg);

// Index of the first entry equal to word, else the vocabulary's Default itself
// (-4 for the row measure of MIN and MAX).
std::int16_t KeyArgCodeIndex(std::int32_t row, std::int32_t arg, const std::string& word);
// Value of the first entry equal to word, else the Value of entry Default.
bool KeyArgCodeValue(std::int32_t row, std::int32_t arg, const std::string& word);
// Value of the first entry equal to word, else word as an integer, else Default.
std::int32_t KeyArgCodeOrInt(std::int32_t row, std::int32_t arg, const std::string& word);
// 1 for On, True, Yes; 0 for Off, False, No; else defaultValue.
std::uint8_t KeyArgBoolWord(const std::string& word, std::uint8_t defaultValue);
// Entries in order: a prefix entry matches a word beginning with it (rest is
// what follows), another entry an equal word (rest empty). Without a match:
// Default, and rest is the whole word.
std::int16_t KeyArgCodeOrPref(std::int32_t row, std::int32_t arg, const std::string& word,
                              std::string& rest);
// The bits of the entries named in a comma list (items not trimmed); false
// when some item names no entry (the others are set all the same).
bool KeyArgCodeSet(std::int32_t row, std::int32_t arg, const std::string& list, TArgCodeSet& set);

}  // namespace qel
