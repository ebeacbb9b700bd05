// Which column-addressed key names a column. Keys such as WIDTH, FONT or
// NULL do nothing when they run; the preparation of a part asks here, column
// by column, for the latest key of a kind whose column list names the
// column. Two sources are searched: the key occurrences executed since the
// part began (keys without a handler of their own) and the prepared key
// arguments (TOTAL, TOTALLEVEL, COLSIF, CELLFORMAT, CELLWRAP), both from the
// newest back. An exclusion item ("-Name") ends the search for its column.
#pragma once

#include <cstdint>
#include <string>

#include "report/engine/qelLirn_KeyTypes.h"
#include "report/engine/qelLirn_Keys.h"

namespace qel {

class TRF;

// A filter value that filters nothing.
constexpr std::int32_t NoKeyBits = 2147483647;

// The index of the n-th (from 0) occurrence of the key, newest first, whose
// mask holds every bit of allBits and one of anyBits, and whose column list
// names the column; -1 when there is none or the deciding list excludes the
// column. The key that started the build is never considered. A decision
// stores the occurrence's mask in the run's FLastMaskIndex.
std::int32_t FindColKey(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                        int n, std::int32_t allBits = NoKeyBits,
                        std::int32_t anyBits = NoKeyBits);
inline bool HasColKey(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                      int n, std::int32_t allBits = NoKeyBits,
                      std::int32_t anyBits = NoKeyBits) {
  return FindColKey(run, alias, name, key, n, allBits, anyBits) >= 0;
}
// As FindColKey; on success value is the key's first argument after the
// column list, unescaped, variables substituted for the use. On failure
// value stays.
std::int32_t GetColKeyArg(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                          int n, std::string& value, std::int32_t allBits = NoKeyBits,
                          TSubstUse use = suText);
// The two arguments after the column list.
bool GetColKeyArgs(TRF* run, const std::string& alias, const std::string& name, TKeys key, int n,
                   std::string& first, std::string& second, std::int32_t allBits = NoKeyBits);

// The same over the run's prepared key arguments; true when the n-th match
// includes the column. The match and its mask are remembered in the run
// (FLastPrepArgsIndex, FLastMaskIndex).
bool FindColPrepKey(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                    int n, std::int32_t allBits = NoKeyBits, std::int32_t anyBits = NoKeyBits);
bool GetColPrepKeyArg(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                      int n, std::string& value, std::int32_t allBits = NoKeyBits);
bool GetColPrepKeyArgs(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                       int n, std::string& first, std::string& second,
                       std::int32_t allBits = NoKeyBits);

}  // namespace qel
