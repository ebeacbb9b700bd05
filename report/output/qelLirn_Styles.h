// Cell styles of report documents: the style words that the writers put
// into their documents, and the CSS and OpenDocument texts of a cell record.
#pragma once

#include <string>

#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

// The suffix of the RTF border control word ("\brdr" + word) of a line
// style; no line writes as a solid one.
const char* LineStyleToRTF(TLineStyle style);
// The CSS and OpenDocument words of a line style, each ending in a blank.
const char* CssLineStyle(TLineStyle style);
const char* OdsLineStyle(TLineStyle style);

// Appends the length converted from one unit to the other, with "." as the
// decimal separator, followed by the unit word of the target ("PT" ...).
void AppendMeasure(std::string& out, double value, TMeasUnit from, TMeasUnit to,
                   std::int32_t charWidth);

// Appends the CSS declarations of a record: the body of its class in an
// HTML or Excel-HTML style sheet.
void CellStyleCss(std::string& out, const TCellProp& props);

// OpenDocument styles of a flat ODS document. Font and data-style names are
// escaped for the attribute they stand in.
std::string OdsTextProperties(const TCellProp& props);
std::string OdsTextStyle(const std::string& name, const TCellProp& props);
std::string OdsCellStyle(const std::string& name, const TCellProp& props);
// A table-row style; a negative height leaves the height to the reader.
void OdsRowStyle(std::string& out, const std::string& name, double heightMM, bool pageBreak);

// "&", "<" and double quotes as entities, for a text inside an XML
// attribute value.
std::string EscapeOdsAttribute(const std::string& text);

}  // namespace qel
