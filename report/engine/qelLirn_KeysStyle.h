// The keys that give columns their colours, fonts, sizes, styles, rotation,
// borders and margins, separately for the head, the totals and the body, and
// the report's default font. The column keys are recorded cell-property
// keys; the default-font keys set the run at once.
#pragma once

namespace qel {

// Installs the handlers of these keys in the key table.
void RegisterLirnStyleKeys();

}  // namespace qel
