// The general functions of report formulas, which do not read the report:
// dates, substitutions, words of separated lists, rounding, amounts in
// words and file tests.
#pragma once

#include <span>
#include <string>

#include "report/model/qelLirn_Funcs.h"

namespace qel {

// Declares the general functions after the report ones, each with its help
// text.
void RegisterGeneralFunctions();
// The general functions, in registration order.
std::span<const TLirnFuncDef> GeneralFunctionTable();

// The word after `previous` in a list of words separated by `separator`
// (the first word when previous is empty); empty when previous is not a
// whole word of the list or is its last.
std::string GetNextWord(const std::string& list, const std::string& previous,
                        const std::string& separator);
// Word number `index` (from 1) of the list; empty for an index of 0 or less
// or past the last word.
std::string GetWordByOrder(const std::string& list, int index, const std::string& separator);

}  // namespace qel
