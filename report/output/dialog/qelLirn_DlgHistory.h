// Remembered entries of the report parameter dialog: the last value an
// element with DEFHISTORY gave, per script file, screen and variable, kept in
// the user's registry between runs.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// "Software\QEL\QELLirn\DefHistory\" + the first 100 characters of the
// script file name + "\"; empty (no key) for an empty name.
std::string HistoryReportKey(const std::string& scriptFileName);
// The report key + the screen's -Dialog position + "\"; empty without a
// report key.
std::string HistoryDialogKey(std::int32_t position, const std::string& scriptFileName);
// The screen key + VAR, else INVVAR; empty without a screen key or a name.
std::string HistoryCellKey(std::int32_t position, const std::string& scriptFileName,
                           const std::string& var, const std::string& invVar);

// Writes the element's entry ("Val1"). A store that cannot be written keeps
// nothing and says nothing: the element simply starts with DEF next time.
void SaveCellHistory(std::int32_t position, const std::string& value,
                     const std::string& scriptFileName, const std::string& var,
                     const std::string& invVar);
// Reads the element's entry; false when there is none (an empty value
// counts as none) or it cannot be read.
bool LoadCellHistory(std::int32_t position, const std::string& scriptFileName,
                     const std::string& var, const std::string& invVar, std::string& value);

// Delete a key with everything below it; nothing when there is no key.
void ClearHistoryAll(const std::string& scriptFileName);
void ClearHistoryForm(std::int32_t position, const std::string& scriptFileName);
void ClearHistoryCell(std::int32_t position, const std::string& scriptFileName,
                      const std::string& var, const std::string& invVar);

}  // namespace qel
