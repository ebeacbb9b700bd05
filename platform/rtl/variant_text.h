// Text Variants made straight from bytes held elsewhere.
#pragma once

#include <string_view>

#include "platform/rtl/variant.h"

namespace qel {

// A text Variant of these bytes, copied once into its block (a block given
// up before, where there is one, with room for them already): a value read
// from where a list keeps it becomes a script's value without a text of its
// own in between.
Variant TextVariant(std::string_view text);

}  // namespace qel
