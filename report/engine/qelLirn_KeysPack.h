// The keys that set up packed columns (the values of several rows of a group
// glued or summed into one cell) and pack variables (script variables built
// by the same rules), and the separator rules of text cells that wrap to
// several lines. The handlers store settings; the model builds the packed
// values and the text writer applies the rules.
#pragma once

namespace qel {

// Installs the handlers of these keys in the key table.
void RegisterLirnPackKeys();

}  // namespace qel
