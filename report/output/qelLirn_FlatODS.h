// The flat OpenDocument spreadsheet around its rows: the document head with
// its settings and style sheet, the tables with their per-table settings,
// page layouts, headers and footers, the print-title header rows, and the
// page and table breaks between groups. Every table of a report is one
// table:table of the one document; table N has the table style "ta" + N,
// the page layout "pm" + N and the master page "mp" + N.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TGroupBy;

// Millimetres of a length in twips, rounded to two decimals, with a point
// and no trailing zeros ("20", "19.98").
std::string OdsMillimetres(double twips);

// The head of the document as its lines, in order: the XML declaration, the
// document start tag, the settings, the style sheet and the body start.
std::vector<std::string> OdsHeadLines(TRF* run);
// The bytes the head would take if it were written now.
std::size_t OdsHeadSize(TRF* run);
// The same once the table being written has closed.
std::size_t OdsHeadSizeOnceClosed(TRF* run);
// The head lines inserted in front of the first page's lines.
void WriteOdsHead(TRF* run);
// What ends the document.
const char* OdsDocumentEnd();

// The markup that opens a page's table: the calculation settings, the
// table start under the next unique table name and the page's columns. The
// table name comes from the sheet-name format of the level (below 0: the
// last grouping level) or numbers the tables.
std::string OdsTableStart(TRF* run, std::int32_t page, std::int32_t level);
// The markup that closes the table (open header rows and row groups
// first); the closed table's settings, page layout, header and footer are
// collected for the head.
std::string OdsTableEnd(TRF* run);

// Per-table pieces of the current table, as the head places them.
std::string OdsTableSettings(const TRF* run);
std::string OdsPageLayoutProps(const THLirnPageSettings& page, const TDocOptions& options);
// Collects the settings entry, page layout, header and footer of the table
// just closed.
void AddOdsTableStyles(TRF* run);

// Puts the print-title header-row marks into a text row that counts rows.
void UpdateOdsHeaderRows(TRF* run, std::string& text);

// The break writers of flat ODS between groups of a level.
void OdsPageBreak(TRF* run, TGroupBy* level, bool lastInPart);
void NewOdsTableBreak(TRF* run, TGroupBy* level, bool lastInPart);

}  // namespace qel
