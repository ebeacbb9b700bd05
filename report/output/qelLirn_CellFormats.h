// The number formats of spreadsheet cells. An Excel workbook written as HTML
// takes an Excel format code into the cell's style; a flat OpenDocument
// spreadsheet takes the name of a data style, which is built here from a
// small description language and registered among the run's frame styles
// (the texts its style sheet writes unchanged). The key CELLFORMAT chooses
// the format per column and layer; without one the column's type does.
#pragma once

#include <cstdint>
#include <string>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRepStyles;
class TRF;

// The number format of a cell record of the column for the layer (head 1,
// totals 2, body 4) and the column's type-class bit (CELLFORMAT's STRING 8
// .. DATETIME 128), for an HExcel or flat ODS run; any other type leaves the
// record without one. A flat ODS date column without a CELLFORMAT shows its
// cells as their texts do: by its display format, else by its field's type
// (see TCol::OdsDateStyle).
void SetCellNumberFormat(TCellProp& props, TRF* run, TCol& col, std::int32_t layer,
                         std::int32_t typeBit);
// The data style that a cell of such a date column takes when its value has
// a time of day, registered when first asked for.
const std::string& OdsDateTimeStyleOf(TRF* run, TCol& col);

// A data style of the registry from a date picture ("DD.MM.YYYY": letters
// Y M D h n s, quoted literal text), or from a number description
// ("dec=2,sep=1|...": positive, negative, zero and text sections); the
// style's name, "" when there is nothing to register.
std::string MakeDateStyle(TRepStyles& registry, const std::string& picture);
std::string MakeNumberStyle(TRepStyles& registry, const std::string& description);
// Registers a data style body of a kind ("date", "number") unless an equal
// one exists (names left aside), under the fixed name or "cf" + the number
// of styles; its name.
std::string RegisterNumberStyle(TRepStyles& registry, const std::string& body,
                                const std::string& kind, const std::string& fixedName);
// The elements of one section of a number description; with wrap a number
// style of that name, with force even for an empty section.
std::string BuildNumberSection(const std::string& section, const std::string& styleName,
                               bool wrap, bool force);

}  // namespace qel
