// The keys that group a report part's rows in levels and give each level
// its page, sheet or file breaks, its least and most number of rows, its
// place in the outline, the visibility of its rows (also by conditions), the
// layers the outline spans, and whether the end of a group continues with
// the next part of a composite report. Level 0 is the whole report; each
// GROUPBY adds the next level. The handlers only store settings in the
// levels; the grouping module uses them when the report is built.
#pragma once

namespace qel {

// Installs the handlers of these keys in the key table.
void RegisterLirnGroupKeys();

}  // namespace qel
