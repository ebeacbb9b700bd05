// The keys of the mask columns (the narrow sheet columns a report column may
// span in the spreadsheet formats): their widths, outline levels and
// visibility; the united heads over several columns (COLSPAN) and the
// merging of equal cells of consecutive rows (ROWSPAN) with the cell
// properties of their texts; and the grouping that starts a new table head
// (NEWHEADBY). The handlers store settings; the model and the writers use
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

// Puts the range low..high with the value into a sorted map of
// non-overlapping ranges: ranges inside it go, ranges overlapping its ends
// are cut, a range around it is split in two, and the map stays sorted.
void InsertValOnDiap(TValOnDiaps& map, std::int32_t low, std::int32_t high,
                     std::int32_t value);

// Installs the handlers of these keys in the key table.
void RegisterLirnMaskKeys();

}  // namespace qel
