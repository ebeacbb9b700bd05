// The keys that describe the page and the document around the report table:
// named text frames, the character width, the paper with its orientation,
// margins, header and footer, the columns repeated on every horizontal page
// or kept together, the empty-row rules, the limits that split a too wide
// report into horizontal pages, and the DOS code page. Their handlers only
// store settings; the page layout and the writers use them later.
//
// Also the border and margin parameters that several keys share (the united
// heads of COLSPAN, the hidden text of ROWSPAN, the numbering row and the
// legend of heads and tails, the margins of PAGE): each reads one value,
// collects the side words after it, and when it ends writes the value into
// the named sides of the record its key is filling.
#pragma once

#include <array>
#include <cstdint>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// ---- Border and margin parameters --------------------------------------------------

// OnKey: the pending border value of the run becomes the argument (a length
// in points unless a unit follows, in twips; a colour; a line style), and
// the side bits of the key's flags are cleared, so that every parameter
// collects its own sides.
void KeyBorderWidth(TRF* run);
void KeyBorderColor(TRF* run);
void KeyBorderStyle(TRF* run);

// OnEnd: no side named means all four; then the pending value goes into the
// record chosen by the key being run (the page margins of PAGE, the current
// united head of COLSPAN, the current rule of ROWSPAN, otherwise the legend
// of the current grouping level).
void KeyBorderWidthEnd(TRF* run);
void KeyBorderColorEnd(TRF* run);
void KeyBorderStyleEnd(TRF* run);

// Write the pending value into each slot whose side bit (LEFT 0x8, TOP 0x10,
// RIGHT 0x20, BOTTOM 0x40) is set in the key's flags. A width outside the
// 16-bit slots is clipped to -32768..32767.
void ApplyBorderWidths(TRF* run, std::array<std::int16_t, 4>& slots);
void ApplyBorderColors(TRF* run, std::array<std::int32_t, 4>& slots);
void ApplyBorderStyles(TRF* run, std::array<TLineStyle, 4>& slots);

// Installs the handlers of these keys in the key table.
void RegisterLirnPageKeys();

}  // namespace qel
