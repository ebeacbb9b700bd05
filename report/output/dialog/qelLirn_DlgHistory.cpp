/*
 * Builds nested registry paths for remembered dialog values and writes, reads or deletes what lies
 * under them in HKEY_CURRENT_USER. The three key builders stack on one another, report then screen
 * then element, and an empty result at one level passes through to the next, so a caller needs a
 * single test for an empty key. Exceptions from the registry calls are swallowed on saving,
 * loading and deleting, so a failing store does not stop the report.
 */
#include "report/output/dialog/qelLirn_DlgHistory.h"

#include <string>
#include <vector>

#include "platform/classes/registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Files.h"

namespace qel {

namespace {

// Two script names that agree in their first 100 characters share one history.
constexpr int historyFileNameLength = 100;
// Saving and loading have to use the same prefix, or stored entries are not found again.
const char* const historyValuePrefix = "Val";

}  // namespace

std::string HistoryReportKey(const std::string& scriptFileName) {
  if (scriptFileName.empty()) return {};
  return "Software\\QEL\\QELLirn\\DefHistory\\" + Copy(scriptFileName, 1, historyFileNameLength) +
         "\\";
}

std::string HistoryDialogKey(std::int32_t position, const std::string& scriptFileName) {
  const std::string report = HistoryReportKey(scriptFileName);
  if (report.empty()) return {};
  return report + std::to_string(position) + "\\";
}

// Script "a.txt", position 2 and VAR "City" give the report key for a.txt followed by "2\City".
// Unlike the report and screen keys, this one has no closing backslash.
std::string HistoryCellKey(std::int32_t position, const std::string& scriptFileName,
                           const std::string& var, const std::string& invVar) {
  const std::string dialog = HistoryDialogKey(position, scriptFileName);
  const std::string& name = var.empty() ? invVar : var;
  if (dialog.empty() || name.empty()) return {};
  return dialog + name;
}

void SaveCellHistory(std::int32_t position, const std::string& value,
                     const std::string& scriptFileName, const std::string& var,
                     const std::string& invVar) {
  const std::string key = HistoryCellKey(position, scriptFileName, var, invVar);
  if (key.empty()) return;
  try {
    SaveRegHistory(HKEY_CURRENT_USER, key, historyValuePrefix, 0, true, value, "", false);
  } catch (const Exception&) {
    // The entry is a convenience: a store that cannot be written costs the
    // user the remembered value, never the report.
  }
}

bool LoadCellHistory(std::int32_t position, const std::string& scriptFileName,
                     const std::string& var, const std::string& invVar, std::string& value) {
  const std::string key = HistoryCellKey(position, scriptFileName, var, invVar);
  if (key.empty()) return false;
  std::vector<std::string> entries;
  try {
    entries = LoadRegHistory(HKEY_CURRENT_USER, key, historyValuePrefix, 1);
  } catch (const Exception&) {
    return false;  // as with no entry: the element starts with DEF
  }
  // The caller's value is assigned after this test, so on false it keeps what it held.
  if (entries.empty() || entries.front().empty()) return false;
  value = entries.front();
  return true;
}

namespace {

void DeleteHistoryKey(const std::string& key) {
  // An empty key has to stop here: passed on, it would name no subkey of HKEY_CURRENT_USER at all.
  if (key.empty()) return;
  try {
    RegDeleteKey(HKEY_CURRENT_USER, key);
  } catch (const Exception&) {
    // What cannot be deleted stays; the script goes on as with no key.
  }
}

}  // namespace

void ClearHistoryAll(const std::string& scriptFileName) {
  DeleteHistoryKey(HistoryReportKey(scriptFileName));
}

void ClearHistoryForm(std::int32_t position, const std::string& scriptFileName) {
  DeleteHistoryKey(HistoryDialogKey(position, scriptFileName));
}

void ClearHistoryCell(std::int32_t position, const std::string& scriptFileName,
                      const std::string& var, const std::string& invVar) {
  DeleteHistoryKey(HistoryCellKey(position, scriptFileName, var, invVar));
}

}  // namespace qel
