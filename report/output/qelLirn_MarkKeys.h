// Marks: conditional formatting of rows, columns and group heads and tails.
// The MARK keys declare a formula and its cases; for every row the formula's
// value is looked up among the case values and the matching cases lay their
// cell properties over the columns they list, or hide or delete the row.
// Level marks are evaluated when the row changes groups and stay in force,
// for the heads and totals of their levels, until their level changes again.
#pragma once

#include <cstdint>
#include <string>

#include "report/engine/qelLirn_Types.h"

namespace qel {

class TRF;
struct TMark;
struct MarkTarget;

// The levels of a target's list: empty gives the mark's own level, "*"
// every grouping level of the part, otherwise the numbers of the list that
// are not negative.
void ParseMarkLevels(TRF* run, const TMark& mark, const std::string& text, MarkTarget& target);
// The layers of a target's list as bits by TGroupLayer: empty gives the
// heads and totals rows; "*" anywhere starts from those and the body; an
// item "-word" takes its layer away, any other adds it; unknown words are
// passed over.
std::uint32_t ParseMarkLayers(const std::string& text);

// Resets every column's properties in effect to its own, then evaluates
// and applies the row's marks: the level marks when the row changed groups,
// the body marks without a FOR list, then the FOR body marks column by
// column. The time spent is added to the run's mark time.
void ApplyMarks(TRF* run);
// Overlays the level targets applied since their levels changed, whose
// layers hold the layer, on the columns: for a head or tail row of level
// (from 0) only the targets listing that level, into the level-mark record;
// for the body (-1) into the body-mark record.
void ApplyLevelMarks(TRF* run, std::int32_t level, TGroupLayer layer);

// Installs the key handlers and the service entries of marks.
void InstallLirnMarkServices();

}  // namespace qel
