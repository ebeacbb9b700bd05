// Cell styles of report documents: the style words that the writers put
// into their documents.
#pragma once

#include "report/engine/qelLirn_Types.h"

namespace qel {

// The suffix of the RTF border control word ("\brdr" + word) of a line
// style; no line writes as a solid one.
const char* LineStyleToRTF(TLineStyle style);

}  // namespace qel
