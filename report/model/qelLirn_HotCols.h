// Hot column references: items of a key's column list that hold a tilde
// ("L~Amount", "2~B.Qty", "=2024~Amount", "CurColHeadVal(0) > 5~Amount").
// They name the case columns of a cross body field, which exist only once
// the data is read, so they are recorded while the script runs and applied
// whenever the part's columns are laid out.
#pragma once

#include <cstdint>
#include <string>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// The text of a reference into its choice and body field; a formula spec
// is compiled (a formula that does not compile is reported).
void ParseSpecField(TRF* run, const std::string& text, TSpecField& data);
// A new reference of the current part for the current key, parsed, with
// the key's further arguments as they are now.
TSpecField* AddSpecField(TRF* run, const std::string& text);
// The cross and the body index of the reference's field; false when no
// cross with cases has it among its body fields.
bool FindSpecField(TRF* run, const TSpecField& data, int& cross, int& bodyIndex);
// Chooses the reference's column(s); the last chosen is left as the run's
// current column. With apply, the key is applied to each. False when no
// column was chosen.
bool ResolveSpecField(TRF* run, bool apply, const TSpecField& data);
// The key of the reference applied to the run's current column.
void ApplyHotKey(TRF* run, const TSpecField& data);
// Every column starts from the properties it had at the first layout, and
// the part's references are applied again.
void ApplySpecFields(TRF* run);

void InstallLirnHotColsServices();

}  // namespace qel
