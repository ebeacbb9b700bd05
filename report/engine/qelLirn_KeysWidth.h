// The keys that give columns their widths, captions, alignments, Excel
// formulas and formats, wrapping and splitting, and the row-height rules.
// All but ROWHEIGHT and TEXTSPLIT are recorded keys: they leave flags in
// their history entry, and the report model applies them to each column it
// names when it prepares the part.
#pragma once

#include <string>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// FOR of page headers, page footers and row heights: the report format for
// which the declaration being read applies.
void KeyFormatFor(TRF* run);

// Appends a row-height rule made of the three texts of -RowHeight: the
// comma list of layer codes, the condition, and the height in millimetres.
// Exclusions ("-" in front) come first; a code naming single rows of a layer
// sets the part's single-row flag. A height that is not a measure raises
// EConvertError, with the rule already in the list.
void AddRowHeightRule(TRF* run, const std::string& codes, const std::string& condition,
                      const std::string& height);

// Installs the handlers of these keys in the key table.
void RegisterLirnWidthKeys();

}  // namespace qel
