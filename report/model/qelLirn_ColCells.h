// The cell properties of a part's columns: the body record and, per
// grouping level, the head and total records, filled from the column keys
// (COLOR, FONT, BORDER, MARG, ALIGN, CELLWRAP, CELLFORMULA ...), from the
// run's default font and from the cell settings of each level's HEAD and
// TAIL keys; then adjusted for the report type and registered as styles.
#pragma once

#include <cstdint>

#include "platform/db/fieldtypes.h"

namespace qel {

class TCol;
class TRF;
struct TCellProp;

// The record of a layer (head 1, totals 2, body 4) at level 0.
TCellProp& ColLayerProps(TCol& col, std::int32_t layer);
// The type-class bit of CELLFORMAT, CELLWRAP and CELLSPLIT for a field
// type: STRING 8 (also variants and other kinds), FLOAT 16, INTEGER 32,
// BOOLEAN 64, DATETIME 128.
std::int32_t ColTypeClassBit(TFieldType type);

// Per new column, for its three layers.
void SetColumnCellColors(TRF* run, TCol& col);
void SetColumnCellFonts(TRF* run, TCol& col);
void SetColumnCellBorders(TRF* run, TCol& col);
void SetColumnCellMargins(TRF* run, TCol& col);
// Per layer.
void SetColumnAlignment(TRF* run, TCol& col, std::int32_t layer);
void SetColumnCellTextRules(TRF* run, TCol& col, std::int32_t layer);

// Once per part, in this order.
// The head and total records of every level from level 0's, then the
// HEAD and TAIL cell settings of each level over them.
void ApplyGroupCellStyles(TRF* run);
// Text separators (text reports), border reaches, HTML's single borders
// between neighbours, and the head and total records as "r" styles.
void FinishColumnCellsForType(TRF* run);
// The part's default cell record, which the cell of its text rows takes.
void SetPartDefaultCellProps(TRF* run);
// RTF: records rotated by 90 or -90 degrees get their margins turned.
void TurnRotatedMargins(TRF* run);

}  // namespace qel
