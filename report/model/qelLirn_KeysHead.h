// The keys that switch on and shape the head and the tail of a table: the
// whole report's (grouping level 0) or, as parameters of GROUPBY, those of
// the new grouping level. Their parameters set visibility, row-count rules,
// separators, texts and frames before and after the table, the standard
// group text, recorded cell settings of the head and tail cells, and the two
// parts with cell properties of their own: the row of column numbers under
// the head and the legend cell of the totals row ("Итого:" by default).
// The handlers store settings in the grouping level; the report model
// builds the heads and tails from them.
#pragma once

#include <string>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// Stores a frame name or text in a layer slot of a grouping level: a text
// that is not empty first releases the slot's format object (freed unless
// another part of the same text still holds it), then replaces the target.
// Without a level only the target changes; an empty text changes nothing.
void SetLayerText(TRF* run, std::string& target, const std::string& text, TGroupBy* level,
                  bool head, bool text1, int variant);

// The totals legend of the current grouping level: "Итого:" unless a legend
// was given.
void EnsureTotalLegend(TRF* run);

// Installs the handlers of these keys in the key table.
void RegisterLirnHeadKeys();

}  // namespace qel
