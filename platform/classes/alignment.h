// The class library's alignment of text in a control, numbered as the library
// numbers it (stored form text and scripts see the numbers).
#pragma once

#include "platform/classes/rtti.h"

namespace qel {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
QEL_ENUM_TYPEINFO(TAlignment, taLeftJustify, taRightJustify, taCenter)

}  // namespace qel
