/*
 * Puts the frame around a report's body: the head before it, the end after it, and the page, sheet
 * and file breaks within it. The engine reaches this code through service entries set at start-up,
 * and the spreadsheet steps go on to entries that other units fill. A level's break kind becomes a
 * writer by report type, and the writer first checks FLastOutputKind. A file break, or the end of
 * the last part, closes the open table, saves the document and clears page 0's lines.
 * ResetSheetState then prepares the run for the next sheet or file.
 */
#include "report/output/qelLirn_Docs.h"

#include "core/qelunits.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_CodePages.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/output/qelLirn_CellMarkup.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_RepFiles.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

namespace {

// A run without a current part counts as not ASCII.
bool DocsASCII(TRF* run) { return run->FCurPart && run->FCurPart->FASCII; }

// The guard of every break: nothing written since the start, a break or a
// section, sheet or file start.
bool DocsWrittenSinceBreak(const TRF* run) {
  const std::int32_t kind = run->FLastOutputKind;
  return kind != pltStart && kind != pltBreak && kind != pltRTFSectionOrNewFile;
}

// Excel-HTML without FMultiSheet is not a workbook: it is framed and saved like plain HTML.
bool DocsIsWorkbook(const TRF* run) { return run->FRepType == rtHExcel && run->FMultiSheet; }

void DocsCloseFirstTable(TRF* run) {
  if (run->FHPages->Count() > 0) ClosePageTable(run, 0);
}

// The document as one file: head, end, saved, and its lines gone.
void DocsSaveDocument(TRF* run) {
  // The head comes after the body is collected, because it holds what the body has gathered, such
  // as the settings of closed flat ODS tables. The lines may be cleared only after the save.
  WriteDocumentHead(run);
  WriteDocumentEnd(run);
  SaveReportFile(run);
  PageLines(run, 0).Clear();
}

// A new file keeps only the fixed styles; the end of a part keeps none.
void DocsDropStyles(TRF* run, bool lastInPart) {
  TRepStyles* styles = run->FStyles;
  if (!styles) return;
  // Runs from the last style down, since a deletion shifts the later ones: with fixed, other,
  // fixed, index 1 goes and index 0 is still the first style.
  for (int i = styles->Count() - 1; i >= 0; --i)
    if (lastInPart || styles->GetItem(i)->Kind != rstFix) styles->Delete(i);
}

template <typename... Args, typename Entry>
void DocsCallEntry(const Entry& entry, Args... args) {
  // An entry that no unit has filled is empty, and the step is then skipped silently.
  if (entry) entry(args...);
}

void DocsExcelRowBreak(TRF* run, TGroupBy* level, bool last) {
  DocsCallEntry(LirnServices().ExcelRowBreak, run, level, last);
}
void DocsNewSheetBreak(TRF* run, TGroupBy* level, bool last) {
  DocsCallEntry(LirnServices().NewSheetBreak, run, level, last);
}
void DocsOdsPageBreak(TRF* run, TGroupBy* level, bool last) {
  DocsCallEntry(LirnServices().OdsPageBreak, run, level, last);
}
void DocsNewOdsTableBreak(TRF* run, TGroupBy* level, bool last) {
  DocsCallEntry(LirnServices().NewOdsTableBreak, run, level, last);
}

}  // namespace

// ---- Heads and ends -----------------------------------------------------------------

std::string RTFDocumentHead(TRF* run) {
  const bool ascii = DocsASCII(run);
  // The code page named here has to match the bytes of the text, which is why the title is recoded
  // below when the part is ASCII.
  std::string head = std::string("{\\rtf1\\ansi\\ansicpg") + (ascii ? "866" : "1251") + " ";
  RunColors(run)->WriteColorTable(head);
  head += RunTextSizes(run)->GetFontTableRTF();
  if (!run->FTitle.empty()) {
    // A brace or backslash of the title would end the group early and lose
    // the document for the reader.
    std::string title = RTFEscapeText(WithoutDataMarks(run->FTitle));
    if (ascii) title = RecodeStr(title, eeAnsiToDOS);
    head += "{\\windowcaption " + title + "}";
  }
  return head;
}

void WriteDocumentHead(TRF* run) {
  const TLirnServices& services = LirnServices();
  switch (run->FRepType) {
    case rtHTML:
    case rtHExcel:
      DocsCallEntry(services.WriteHtmlHead, run, false, false, false);
      break;
    case rtRTF:
      PageLines(run, 0).InsertHead(RTFDocumentHead(run), true);
      break;
    case rtFlatODS:
      DocsCallEntry(services.WriteOdsHead, run);
      break;
    default:
      break;
  }
}

void WriteDocumentEnd(TRF* run) {
  const char* end = nullptr;
  switch (run->FRepType) {
    case rtHTML:
    case rtHExcel:
      end = "</BODY></HTML>";
      break;
    case rtRTF:
      // Closes the group that RTFDocumentHead opens with "{\rtf1".
      end = "}";
      break;
    case rtFlatODS:
      end = "</office:spreadsheet></office:body></office:document>";
      break;
    default:
      return;
  }
  WriteToPage(run, 0, end, pltTechnical);
}

// ---- RTF sections ---------------------------------------------------------------------

std::string GetRTFSectionSettings(TRF* run) {
  // A size, zoom or view of 0 or less means not given, and its word is left out. Landscape adds
  // its own word and does not swap the paper width and height.
  const THLirnPageSettings& page = run->FHPages->Settings;
  const TDocOptions& options = run->FDocOptions;
  std::string out;
  if (page.PaperWidth > 0) out += "\\paperw" + IntToStr(page.PaperWidth);
  if (page.PaperHeight > 0) out += "\\paperh" + IntToStr(page.PaperHeight);
  if (options.Zoom > 0) out += "\\viewscale" + IntToStr(options.Zoom);
  if (options.View > 0) out += "\\viewkind" + IntToStr(options.View);
  if (options.BlackAndWhite) out += "\\prcolbl";
  if (options.Mirror) out += "\\margmirror";
  if (page.Landscape) out += "\\lndscpsxn";
  // The script's own header is RTF as written; its data values are text.
  RTFHeaderWord(out, "header", page.HeaderSpace, PlaceMarkedData(page.HeaderText, RTFEscapeText));
  RTFHeaderWord(out, "footer", page.FooterSpace, PlaceMarkedData(page.FooterText, RTFEscapeText));
  // The letters follow the order of Margins: left, top, right, bottom.
  static const char* const sides[4] = {"l", "t", "r", "b"};
  for (size_t side = 0; side < 4; ++side) RTFPageMarginWord(out, sides[side], page.Margins[side]);
  return out;
}

bool SamePageSettings(const THLirnPageSettings& a, const THLirnPageSettings& b) {
  // Compares each page field that GetRTFSectionSettings writes. A field added there has to be
  // added here too, or a change of it would not start a new section.
  return a.PaperWidth == b.PaperWidth && a.PaperHeight == b.PaperHeight &&
         a.HeaderText == b.HeaderText && a.FooterText == b.FooterText &&
         a.HeaderSpace == b.HeaderSpace && a.FooterSpace == b.FooterSpace &&
         a.Margins == b.Margins && a.Landscape == b.Landscape;
}

void WriteRTFSectionBreak(TRF* run) {
  ++run->FSectionCount;
  // The first section needs no break in front of it. For example, a second section with unchanged
  // settings gives "\page" if a break is pending and nothing otherwise; with a changed margin it
  // gives "\sect" and the full settings.
  if (run->FSectionCount <= 1) {
    WriteToPage(run, 0, GetRTFSectionSettings(run), pltTechnical);
  } else if (SamePageSettings(run->FHPages->Settings, run->FHPages->Carried)) {
    if (run->FPageBreakPending) WriteToPage(run, 0, "\\pard\\page", pltBreak);
  } else {
    // "\sectd" clears the previous section's properties, so the settings have to follow in full.
    // The new section starts on a new page by default, so a pending page break needs no word of
    // its own.
    WriteToPage(run, 0, "\\pard\\sect\\sectd\n" + GetRTFSectionSettings(run),
                pltRTFSectionOrNewFile);
  }
  run->FPageBreakPending = false;
}

// ---- Breaks -----------------------------------------------------------------------------

void RTFPageBreak(TRF* run, TGroupBy*, bool lastInPart) {
  if (!DocsWrittenSinceBreak(run)) return;
  // At the end of a part the next section start decides between a page
  // break and a new section.
  if (lastInPart)
    run->FPageBreakPending = true;
  else
    WriteToPage(run, 0, "\\pard\\page", pltBreak);
}

void TextPageBreak(TRF* run, TGroupBy*, bool) {
  if (DocsWrittenSinceBreak(run)) WriteToPage(run, 0, "\f", pltBreak);
}

void TextFileBreak(TRF* run, TGroupBy*, bool) {
  if (!DocsWrittenSinceBreak(run)) return;
  // Text has no head, end or table to close, so its lines are saved as they stand.
  SaveReportFile(run);
  PageLines(run, 0).Clear();
  run->FRepFile.clear();
  run->FSectionCount = 0;
  ResetSheetState(run);
}

void FileBreak(TRF* run, TGroupBy* level, bool lastInPart) {
  if (!DocsWrittenSinceBreak(run)) return;
  // A workbook gets its current sheet first and is then finished; other types save page 0's lines
  // as one document.
  if (DocsIsWorkbook(run)) {
    const TLirnServices& services = LirnServices();
    DocsCallEntry(services.WriteWorkbookSheet, run, level);
    DocsCallEntry(services.FinishWorkbook, run);
  } else {
    DocsCloseFirstTable(run);
    DocsSaveDocument(run);
  }
  // Styles go after the save, because the head of the saved file may still list them.
  DocsDropStyles(run, lastInPart);
  run->FRepFile.clear();
  // The count has to be 0 before the section start below, so that the new file begins with its
  // settings and not with a break.
  run->FSectionCount = 0;
  if (!lastInPart && run->FRepType == rtRTF) WriteRTFSectionBreak(run);
  // Comes last so that FLastOutputKind says "new file" whatever the section settings left there; a
  // break that follows at once then writes nothing.
  ResetSheetState(run);
}

TBreakWriter GetBreakWriter(TRepType type, TBreakType kind, bool sheet) {
  // For types other than text, only btFile is told apart by kind; page or sheet is decided by the
  // sheet flag, which matters to the two spreadsheet types alone. HTML has no page break, so it
  // gets no writer.
  if (kind == btNone) return nullptr;
  const bool file = kind == btFile;
  switch (type) {
    case rtText:
      return file ? &TextFileBreak : &TextPageBreak;
    case rtHTML:
      return file ? &FileBreak : nullptr;
    case rtRTF:
      return file ? &FileBreak : &RTFPageBreak;
    case rtHExcel:
      if (file) return &FileBreak;
      return sheet ? &DocsNewSheetBreak : &DocsExcelRowBreak;
    case rtFlatODS:
      if (file) return &FileBreak;
      return sheet ? &DocsNewOdsTableBreak : &DocsOdsPageBreak;
    default:
      return nullptr;
  }
}

namespace {

// The grouping levels hand over the kind of break they chose; the writer is
// the one of the report type.
void DocsWriteLevelBreak(TRF* run, TGroupBy* level, std::int32_t kind, bool lastInPart) {
  // A kind not listed below is taken as a page break. A sheet break in RTF or text also ends as a
  // page break, since their writers ignore the sheet flag.
  TBreakType breakType = btPage;
  bool sheet = false;
  switch (kind) {
    case lbkFile:
      breakType = btFile;
      break;
    case lbkSheet:
    case lbkODSTable:
      breakType = btSheet;
      sheet = true;
      break;
    default:
      break;
  }
  if (TBreakWriter writer = GetBreakWriter(run->FRepType, breakType, sheet))
    writer(run, level, lastInPart);
}

}  // namespace

// ---- Sheets and the end of the build --------------------------------------------------

void ResetSheetState(TRF* run) {
  if (run->FRepType == rtHExcel || run->FRepType == rtFlatODS) {
    // Title row numbers are set to 0 as they are used up while rows are written, so each new sheet
    // takes them afresh from the saved key values.
    run->FDocOptions.TakeSheetRows(run->FSheetKeyOptions);
    run->FPrintTitleRowFirst = run->FSheetKeyTitleRowFirst;
    run->FPrintTitleRowLast = run->FSheetKeyTitleRowLast;
    run->FThroughRowCounters = run->FSheetKeyThroughCounters;
    run->FFreezeCols = run->FFreezeColsSaved;
    // The pending columns serve one sheet: they move into place here and are cleared, so the next
    // reset leaves none unless new ones were given.
    run->FPrintTitleCols = run->FPrintTitleColsPending;
    run->FPrintTitleColsPending.clear();
  }
  run->FHPages->FirstPageRows = 0;
  run->FRowBreaks.clear();
  // Set for each report type, so that a break right after the reset finds nothing written.
  run->FLastOutputKind = pltRTFSectionOrNewFile;
}

void FinishDocument(TRF* run) {
  // A run without a current part is treated as being at its last part.
  const bool lastPart = !run->FCurPart || run->FCurPart->FLastPart;
  const bool workbook = DocsIsWorkbook(run);
  // The last sheet has had no break after it, so it is written here. Before the last part this
  // happens only if the first level breaks into sheets; otherwise the rows stay in page 0 for the
  // next part.
  if (workbook && run->FHPages->Count() > 0 && PageLines(run, 0).Count() > 0) {
    const TGroupBys* levels = run->FCurPart ? &run->FCurPart->FGroupBys : nullptr;
    TGroupBy* first = levels && levels->Count() > 0 ? levels->GetItem(0) : nullptr;
    if (lastPart || (first && first->BreakKind == btSheet))
      DocsNewSheetBreak(run, first, true);
  }
  // Saving waits for the last part, so several parts can share one document.
  if (!lastPart) return;
  if (!workbook) {
    // The last table ends with the document, as at a file break: an open
    // flat ODS table would leave the file unreadable.
    DocsCloseFirstTable(run);
    DocsSaveDocument(run);
  } else if (run->FSheetNames && run->FSheetNames->Count() > 0) {
    DocsCallEntry(LirnServices().FinishWorkbook, run);
  }
}

// ---- Start-up -----------------------------------------------------------------------------

namespace {

void InitializeQelLirnDocs() {
  TLirnServices& services = LirnServices();
  // These entries let the engine call the frame without including this unit's header.
  services.WriteRTFSectionBreak = &WriteRTFSectionBreak;
  services.WriteLevelBreak = &DocsWriteLevelBreak;
  services.FinishDocument = &FinishDocument;
  services.ResetSheetState = &ResetSheetState;
}

// The constant exists for the call that gives it its value, which registers the unit while statics
// are initialised.
[[maybe_unused]] const bool qelLirnDocsRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_Docs", &InitializeQelLirnDocs, nullptr});

}  // namespace

}  // namespace qel
