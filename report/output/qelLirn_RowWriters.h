// The row writers of HTML, Excel-HTML, flat ODS and RTF documents: a filled
// virtual row becomes the markup that the page writers place into a
// document. Every table line an HTML or Excel-HTML row opens is closed
// with its last cell, so that a spreadsheet reads each line as one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The text of a typed value, put together where the cell writer can take
// it without a string of its own: every typed cell of a report has one.
struct TTypedValueText {
  std::array<char, 64> Text;  // past the longest general-format number
  std::size_t Size = 0;
  std::string_view View() const { return {Text.data(), Size}; }
};

// The typed value of a flat ODS cell from the column it shows: the value
// type (5 Boolean, 6 number, 11 date; 0 for no column or a Null or empty
// value) and the value text.
std::int32_t PutTypedValue(TTypedValueText& text, const TCol* col);
void SetTypedValue(TCellProp& props, const TCol* col);

}  // namespace qel
