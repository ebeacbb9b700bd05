// The row writer of text reports: fixed-width lines of cells between their
// separators, word-wrapped, on levels, with rule lines above and below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/output/qelLirn_VirRows.h"

namespace qel {

// What ends every line of a text document: its rows' lines and the lines
// of the document alike.
inline constexpr std::string_view TextLineEnd = "\r\n";

// The lines of the row, joined by CR LF, with no line end after the last.
void WritePlainTextRow(TVirRow& row, std::string& out);
// The lines of a row already laid out to lineCount lines.
void WriteTextLines(TVirRow& row, std::string& out, std::int32_t lineCount);

}  // namespace qel
