// The row writers of HTML, Excel-HTML, flat ODS and RTF documents: a filled
// virtual row becomes the markup that the page writers place into a
// document. HTML rows end with no closing tags, as the documents always
// were written.
#pragma once

#include <cstdint>
#include <string>

#include "report/output/qelLirn_VirRows.h"

namespace qel {

void WriteHtmlRow(TVirRow& row, std::string& out);
void WriteHExcelRow(TVirRow& row, std::string& out);
void WriteOdsRow(TVirRow& row, std::string& out);
void WriteRtfRow(TVirRow& row, std::string& out);

// Appends "<tr" with the hidden style and the outline level, then ">".
void HtmlRowStart(std::string& out, bool hidden, std::int32_t outlineLevel);
// "ColSpan=n" and "RowSpan=n", or the flat ODS spanned attributes.
void ColSpanAttr(std::string& out, bool ods, std::int32_t count);
void RowSpanAttr(std::string& out, bool ods, std::int32_t count);

// Appends the height suffix of a flat ODS row style: "_h" and the height
// in millimetres with "_" for the decimal point.
void OdsRowHeightStyle(std::string& name, double heightMM);

// The typed value of a flat ODS cell from the column it shows: the value
// type and the value text, none for no column or a Null or empty value.
void SetTypedValue(TCellProp& props, const TCol* col);

}  // namespace qel
