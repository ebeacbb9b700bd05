/*
 * Searches a run's executed keys and its prepared key arguments, from the newest back, for the
 * entry that decides about a column. An entry must pass three tests in turn: its key, its mask,
 * and a column list that names the column; just those that pass use up n. The getters build on the
 * two searches: they take the index found, or the one left in FLastPrepArgsIndex, and read the
 * arguments behind the column list.
 */
#include "report/model/qelLirn_ColLookup.h"

#include <algorithm>

#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

// Mask 20 passes allBits 4 but fails anyBits 3, since 20 & 3 is 0. An allBits of 0 lets any mask
// through, whereas an anyBits of 0 refuses every mask; NoKeyBits is what switches a test off.
bool ColLookupMaskPasses(std::int32_t mask, std::int32_t allBits, std::int32_t anyBits) {
  if (allBits != NoKeyBits && (mask & allBits) != allBits) return false;
  if (anyBits != NoKeyBits && (mask & anyBits) == 0) return false;
  return true;
}

// Counts matches down to the n-th; true once it is reached.
bool ColLookupCountMatch(int& n) {
  // n is the caller's own counter and carries over between matches: n = 2 skips two and accepts
  // the third.
  if (n > 0) {
    --n;
    return false;
  }
  return true;
}

}  // namespace

std::int32_t FindColKey(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                        int n, std::int32_t allBits, std::int32_t anyBits) {
  const TLirnPars* pars = run->FPars;
  if (!pars) return -1;
  const std::int32_t first = std::max<std::int32_t>(run->FHistoryStart, 0);
  // A history of fewer than two entries gives a negative start, so the loop does not run.
  for (std::int32_t i = static_cast<std::int32_t>(pars->History.size()) - 2; i >= first; --i) {
    const TIndOfKeys& occurrence = pars->History[static_cast<size_t>(i)];
    const TLirnPar* token = pars->GetPar(occurrence.ParIndex);
    if (!token || token->Kind != 0 || token->Key != key) continue;
    if (!ColLookupMaskPasses(occurrence.Flags, allBits, anyBits)) continue;
    bool included = true;
    // A negative result means the list does not name the column. An exclusion goes on with
    // included cleared: it uses up n like other matches, and once n is 0 it yields -1 instead of
    // falling back to an older key.
    if (FieldInList(0, 0, alias, name, pars->GetText(occurrence.ParIndex + 1), included) < 0)
      continue;
    if (!ColLookupCountMatch(n)) continue;
    run->FLastMaskIndex = occurrence.Flags;
    return included ? i : -1;
  }
  return -1;
}

std::int32_t GetColKeyArg(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                          int n, std::string& value, std::int32_t allBits, TSubstUse use) {
  const std::int32_t found = FindColKey(run, alias, name, key, n, allBits);
  if (found >= 0)
    value = run->FPars->GetText(run->FPars->History[static_cast<size_t>(found)].ParIndex + 2, use);
  return found;
}

bool GetColKeyArgs(TRF* run, const std::string& alias, const std::string& name, TKeys key, int n,
                   std::string& first, std::string& second, std::int32_t allBits) {
  const std::int32_t found = FindColKey(run, alias, name, key, n, allBits);
  if (found < 0) return false;
  const std::int32_t keyToken = run->FPars->History[static_cast<size_t>(found)].ParIndex;
  first = run->FPars->GetText(keyToken + 2);
  second = run->FPars->GetText(keyToken + 3);
  return true;
}

bool FindColPrepKey(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                    int n, std::int32_t allBits, std::int32_t anyBits) {
  const auto& items = run->FPrepArgsKeys;
  for (std::int32_t i = static_cast<std::int32_t>(items.size()) - 1; i >= 0; --i) {
    const TprepArgsKey& item = items[static_cast<size_t>(i)];
    if (item.Key != key || !ColLookupMaskPasses(item.Value, allBits, anyBits)) continue;
    bool included = true;
    if (FieldInList(0, 0, alias, name, item.Args[0], included) < 0) continue;
    if (!ColLookupCountMatch(n)) continue;
    run->FLastPrepArgsIndex = i;
    run->FLastMaskIndex = item.Value;
    return included;
  }
  return false;
}

bool GetColPrepKeyArg(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                      int n, std::string& value, std::int32_t allBits) {
  if (!FindColPrepKey(run, alias, name, key, n, allBits)) return false;
  // The index is valid here because the search just succeeded; a search without a match leaves
  // that of an earlier one.
  value = run->FPrepArgsKeys[static_cast<size_t>(run->FLastPrepArgsIndex)].Args[1];
  return true;
}

bool GetColPrepKeyArgs(TRF* run, const std::string& alias, const std::string& name, TKeys key,
                       int n, std::string& first, std::string& second, std::int32_t allBits) {
  if (!FindColPrepKey(run, alias, name, key, n, allBits)) return false;
  const TprepArgsKey& item = run->FPrepArgsKeys[static_cast<size_t>(run->FLastPrepArgsIndex)];
  first = item.Args[1];
  second = item.Args[2];
  return true;
}

}  // namespace qel
