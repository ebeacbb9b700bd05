// The HTML and Excel-HTML documents: the head in its three forms (a single
// document, a sheet file of a workbook, the workbook's frameset), the
// worksheet and workbook settings a spreadsheet program reads from the XML
// island, protection, print titles, row breaks, the column list of a table,
// and the workbook of sheet files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "report/engine/qelLirn_RunState.h"

namespace qel {

// Inserts the head lines in front of the body already on the first page.
void WriteHtmlHead(TRF* run, bool multiSheet, bool sheetFile, bool frameset);
// The size the head of a single HTML or Excel-HTML document would take
// now, its line feeds counted; 0 for a workbook of sheet files and for any
// other type. The run is left as it was: the page styles and print titles
// an Excel head adds as it is made are taken back.
std::size_t HtmlHeadSize(TRF* run);

std::string WorksheetOptions(TRF* run);
std::string WorkbookOptions(TRF* run);
// The protection elements of a set of TProtectRepOption bits.
std::string WriteSheetProtection(std::int32_t protection);
std::string WriteWorkbookProtection(std::int32_t protection);
// Adds the Print_Titles name of a sheet (no name: the single document) when
// print-title columns or rows are set.
void AddPrintTitles(TRF* run, const std::string& sheetName, std::int32_t sheetIndex);
// The col elements of a page's output sub-columns (0-based page).
std::string WriteHtmlColumns(TRF* run, std::int32_t page);
// "f" + index + ".htm" in the folder.
std::string SheetFileName(const std::string& folder, std::int32_t index);

void ExcelRowBreak(TRF* run, TGroupBy* level, bool lastInPart);
void NewSheetBreak(TRF* run, TGroupBy* level, bool lastInPart);
void WriteWorkbookSheet(TRF* run, TGroupBy* level);
void FinishWorkbook(TRF* run);

}  // namespace qel
