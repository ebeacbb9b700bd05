// The frame of every report document: its head in front of the body and
// its end, the section starts of RTF, the breaks a grouping level asks for
// (page, sheet, file) as each report type writes them, and the end of the
// document when a build is over.
#pragma once
#include <cstdint>
#include <string>
#include "report/engine/qelLirn_RunState.h"

namespace qel {

// The head lines in front of the body collected so far; text has none.
void WriteDocumentHead(TRF* run);
// The closing markup, as a structure piece; text has none.
void WriteDocumentEnd(TRF* run);

// The one RTF head line: code page, colour and font tables, window caption.
std::string RTFDocumentHead(TRF* run);
// The page settings of the current section as RTF control words.
std::string GetRTFSectionSettings(TRF* run);
bool SamePageSettings(const THLirnPageSettings& a, const THLirnPageSettings& b);
// Called when an RTF output pass starts, and after a file break that does
// not end the part: the first section of a file writes its settings, a
// later one a page break when one is pending, or a new section when the
// page settings changed.
void WriteRTFSectionBreak(TRF* run);

// The break writers; each does nothing when nothing was written since the
// last break or start, so no empty page, sheet or file comes out.
using TBreakWriter = void (*)(TRF* run, TGroupBy* level, bool lastInPart);
void RTFPageBreak(TRF* run, TGroupBy* level, bool lastInPart);
void TextPageBreak(TRF* run, TGroupBy* level, bool lastInPart);
void TextFileBreak(TRF* run, TGroupBy* level, bool lastInPart);
void FileBreak(TRF* run, TGroupBy* level, bool lastInPart);
// The writer a level keeps for its break kind in a report of the type; sheet
// is whether the level breaks into sheets. Nil when the type writes none.
TBreakWriter GetBreakWriter(TRepType type, TBreakType kind, bool sheet);

// The first page's row count, the row breaks and, for the spreadsheets, the
// frozen and print-title state back to what the keys gave, for a new sheet
// or file.
void ResetSheetState(TRF* run);
// The end of the build of a part: the last sheet of a workbook, and after
// the last part the document saved.
void FinishDocument(TRF* run);

}  // namespace qel
