// The keys that decide which columns are shown and which fields form the
// record key of the report's rows, and the OPTIONS of the spreadsheet-like
// and word-processor documents: grid, headings, outline symbols, sheet tabs,
// scroll bars, fitting, scale, zoom, view, title, frozen and repeated rows
// and columns, protection. The column keys are recorded for the report
// model; the options set the run's document options at once.
#pragma once

namespace qel {

// Installs the handlers of these keys in the key table.
void RegisterLirnColsKeys();

}  // namespace qel
