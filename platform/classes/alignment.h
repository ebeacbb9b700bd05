// The class library's alignment of text in a control, numbered as the library
// numbers it (stored form text and scripts see the numbers).
#pragma once

namespace qel {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

}  // namespace qel
