// The keys that declare a cross expansion of the current report part: the
// head fields whose values become column groups, the body fields copied per
// case, the cases given by hand, taken from a table or closed by a
// catch-all, and the order, arrangement, direction and count limits of the
// expanded columns. The handlers only describe the expansion; the report
// model finds the cases and clones the columns.
#pragma once

#include <string>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// Adds a case to the expansion being declared: with isElse the head text is
// "AutoCross" (cases from the data), "AllInOne:" and head texts, or head
// texts; otherwise the conditions are pieces "sign:value" separated by ";".
// A piece without a known sign ends the run with a bad-condition report.
void AddCrossCase(TRF* run, bool isElse, const std::string& conditions,
                  const std::string& head);

// Installs the handlers of these keys in the key table.
void RegisterLirnCrossKeys();

}  // namespace qel
