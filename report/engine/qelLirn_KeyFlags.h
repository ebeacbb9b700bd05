// Column keys that take effect only when the report model prepares a part:
// by then the columns are known, long after the key ran. Their handlers
// compute nothing. The executor has recorded the key in its history; the
// handlers collect what the key's parameters said as bits in that entry's
// Flags, register the hot column references of the key's first argument,
// and for a few keys store the arguments for the preparation.
//
// A parameter only ORs its bit in; the key's end fills a group of bits that
// is still empty with the group's default. Bits by group:
//   layers              HEAD 0x1, TOTAL 0x2, BODY 0x4
//   cell-format types   STRING 0x8, FLOAT 0x10, INTEGER 0x20, BOOLEAN 0x40,
//                       DATETIME 0x80
//   border sides        LEFT 0x8, TOP 0x10, RIGHT 0x20, BOTTOM 0x40
//   alignment words     the sides, CENTER 0x80, MIDDLE 0x100
//   null-text types     STRING 0x1, FLOAT 0x2, INTEGER 0x4, BOOLEAN 0x8,
//                       DATETIME 0x10
#pragma once

#include <cstdint>

namespace qel {

class TRF;

constexpr std::int32_t FlagHead = 0x1;
constexpr std::int32_t FlagTotal = 0x2;
constexpr std::int32_t FlagBody = 0x4;
constexpr std::int32_t FlagLayers = FlagHead | FlagTotal | FlagBody;
constexpr std::int32_t FlagString = 0x8;
constexpr std::int32_t FlagFloat = 0x10;
constexpr std::int32_t FlagInteger = 0x20;
constexpr std::int32_t FlagBoolean = 0x40;
constexpr std::int32_t FlagDateTime = 0x80;
constexpr std::int32_t FlagTypes = 0xF8;
constexpr std::int32_t FlagLeft = 0x8;
constexpr std::int32_t FlagTop = 0x10;
constexpr std::int32_t FlagRight = 0x20;
constexpr std::int32_t FlagBottom = 0x40;
constexpr std::int32_t FlagSides = 0x78;
constexpr std::int32_t FlagCenter = 0x80;
constexpr std::int32_t FlagMiddle = 0x100;
constexpr std::int32_t FlagNullTypes = 0x1F;

// The Flags of the history entry of the key being run; nil when there is no
// such entry, and then every operation below does nothing.
std::int32_t* CurrentKeyFlags(TRF* run);
void SetKeyFlags(TRF* run, std::int32_t flags);
void OrKeyFlags(TRF* run, std::int32_t bits);
void ClearKeyFlags(TRF* run, std::int32_t bits);
// Sets the default bits when none of the group's bits is set.
void DefaultKeyFlags(TRF* run, std::int32_t group, std::int32_t defaults);

// ---- Shared handlers --------------------------------------------------------------

// OnKey: the hot references, flags 0, the arguments skipped.
void KeyMarkHotArgs(TRF* run);
// OnKey of CELLFORMAT and CELLWRAP: the hot references, both arguments stored
// evaluated as a prepared item, flags 0.
void KeyMarkAndStore(TRF* run);
// OnKey of CELLSPLIT: flags 0, the arguments skipped.
void KeyMarkOnly(TRF* run);
// OnKey of HIDE, COLS, COLSLEVEL, NOVISIBLE: the hot references, the
// arguments skipped; the flags stay 0 and the references are never stamped.
void KeyHotArgsOnly(TRF* run);

// OnEnd handlers; each but the cell-split end gives the hot references the
// final flags.
void KeyLayersAllEnd(TRF* run);    // no layer: all three
void KeyLayersBodyEnd(TRF* run);   // no layer: BODY
void KeyCellFormatEnd(TRF* run);   // no layer: TOTAL and BODY; no type: all five; flags stored
void KeyCellSplitEnd(TRF* run);    // no layer: all three; no type: all five
void KeyNullEnd(TRF* run);         // no type: all five null-text types
void KeyBorderEnd(TRF* run);       // no layer: all three; no side: all four

// The handler of a parameter word that sets one bit.
template <std::int32_t Bit>
void KeySetFlag(TRF* run) {
  OrKeyFlags(run, Bit);
}

// Installs the handlers of the layer, type, side and alignment words (the
// rows shared by every recorded cell-property key) in the key table.
void RegisterLirnKeyFlags();

}  // namespace qel
