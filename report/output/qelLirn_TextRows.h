// The row writer of text reports: fixed-width lines of cells between their
// separators, word-wrapped, on levels, with rule lines above and below.
#pragma once

#include <cstdint>
#include <string>

#include "report/output/qelLirn_VirRows.h"

namespace qel {

// The lines of the row, joined by CR LF, with no line end after the last.
void WritePlainTextRow(TVirRow& row, std::string& out);
// The lines of a row already laid out to lineCount lines.
void WriteTextLines(TVirRow& row, std::string& out, std::int32_t lineCount);

}  // namespace qel
