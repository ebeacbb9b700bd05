// The grouping levels of a report part: the ROWSLESS rules that decide
// whether a group's head and tail are written, the layer texts a level holds,
// and the standard caption of a level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

// The ROWSLESS rules of the head (tail) against the row counts of a group:
// the visible-row rules when there are any, else the existing-row rules; the
// first rule applies below its limit (the tail's compares the count minus 1),
// else the second. Without an applying rule: action rhtNone, parts 0, true.
// False only for "Del" over every layer of the head (tail), which is then
// not written at all.
bool CheckHeadRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action);
bool CheckTailRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action);

// The format object of a head or tail text (text 1 before the table, text 2
// after it) for a piece of a split table (variant 0 first, 1 continuing, 2
// last); nil for another variant. Detach empties the slot.
TFormatCommands* GetLayerObject(TGroupBy& level, bool head, bool text1, int variant, bool detach);
// Whether a lower variant of the same text holds the same object.
bool SharesLayerObject(const TGroupBy& level, bool head, bool text1, int variant);

// The standard caption of a level grouped by the references ("A.REGION"):
// "[Cap" + reference + "]: [*" + reference + "]" per reference, joined by
// "; ", each reference escaped as text of a key script.
std::string GroupCaptionText(const std::vector<std::string>& references);

}  // namespace qel
