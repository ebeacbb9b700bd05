// The reader of READFILE: matches a whole data file, byte by byte, against
// the file format of the rules; its data area is read cell by cell, each
// cell tied to a field by order or by the name written in it, its value
// decoded by the field's encoding and type, and the records appended to
// the rules' hand table. Parts of known length are cut by their length;
// a part of unknown length ends where the following part first matches,
// found by trying it at each byte in turn, so the time is linear in the
// bytes passed over and no recursion depends on the file. Every byte read
// is bound-checked.
#pragma once

namespace qel {

class TRulesReadData;
struct TCellParts;
struct TAddFieldInfo;

// Chooses every part's length type for the list: for a field's own format
// (info set) or a common one (nil), and for a null-cell format.
void BindCellParts(TRulesReadData& rules, TCellParts& parts, TAddFieldInfo* info, bool null);

}  // namespace qel
