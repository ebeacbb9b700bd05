// Packs glue the values of several records or rows into one text or one
// number: the rules that decide whether a value continues a range of values,
// and which BETWEEN text joins the next element.
#pragma once

#include <string>

#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

// Whether `next` continues the range that ends with `last`. Texts (or a text
// after no value) are compared as texts: of different lengths never; when
// the last text is a number, as numbers; otherwise by a running difference of
// character codes. Anything else by its numeric difference (no value counts
// as 0): within 0 .. range for a range above 0, within range .. 0 otherwise;
// equal values always. Never raises: a value that is no number is out of
// range of a number.
bool PackInRange(const Variant& last, const Variant& next, double range);

// The BETWEEN text before element `count`: of the pack's entries, from the
// last to the first, the text of the first whose element count divides it;
// empty when none does. An entry of 0 elements or fewer never divides.
std::string PackBetweenText(const TPackField& pack, std::int32_t count);

}  // namespace qel
