/*
 * Builds the HTML head, the spreadsheet settings and the files of a workbook. The body of a
 * document or sheet is collected on page 0 first, and its head is made last, because the head
 * lists the styles and row breaks the body brought. For a workbook, each sheet break saves one
 * file and records its name and print titles in the run; finishing then writes a frameset document
 * that lists these sheets, so it must come after all of them. The rest of the program reaches this
 * code through the service table filled at start-up.
 */
#include "report/output/qelLirn_HExcel.h"

#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_CodePages.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/output/qelLirn_Docs.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_RepFiles.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

namespace {

const char* const HExcelQ = "\"";

// The protection value is a set of bits and the option is a bit's number, not a mask: option 3
// tests the bit worth 8.
bool HExcelHas(std::int32_t protection, TProtectRepOption option) {
  return (protection >> option) & 1;
}

const char* HExcelBool(bool value) { return value ? "True" : "False"; }

// The value goes in as it stands, so a text that may hold markup characters has to be escaped by
// the caller.
std::string HExcelElement(const char* name, const std::string& value) {
  return std::string("<x:") + name + ">" + value + "</x:" + name + ">";
}

// Sheet names and print ranges can come from the data; a "&", "<" or quote
// in one would make the workbook unreadable, and a "-->" would end the
// comment that holds the workbook's settings.
std::string HExcelEscape(const std::string& text) {
  // The ">" is replaced last: its replacement contains a "&", which an escape of "&" run
  // afterwards would escape again.
  return ReplaceAll(EscapeOdsAttribute(text), ">", "&gt;");
}

// Width × 2.437587 with a decimal point, exactly: the factor has six
// decimals, so integer arithmetic gives every digit.
std::string HExcelAltWidth(std::int32_t width) {
  // The product needs 64 bits, as 32 would overflow from a width of 881 on. Width 100 gives
  // 243758700, so 243 and the rest 758700, written as "243.7587". The width must not be negative,
  // which the caller checks.
  const std::int64_t micro = static_cast<std::int64_t>(width) * 2437587;
  std::string fraction = IntToStr(micro % 1000000);
  // Leading zeros of the fraction are lost in the number and put back here: width 16 gives
  // 39001392, whose rest 1392 becomes "001392" and the result "39.001392".
  fraction.insert(0, 6 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return IntToStr(micro / 1000000) + (fraction.empty() ? "" : "." + fraction);
}

// True once something other than a start or a break was put out last. The break procedures ask
// this first, so a break at the very beginning, or a second one straight after another, adds
// neither a row break nor an empty sheet.
bool HExcelWritten(const TRF* run) {
  const std::int32_t kind = run->FLastOutputKind;
  return kind != pltStart && kind != pltBreak && kind != pltRTFSectionOrNewFile;
}

// Rows repeated on each printed page are given only when they are set as a range; as soon as
// either layer is named, the result is empty and no title rows are written.
std::string HExcelTitleRows(const TRF* run) {
  const TDocOptions& options = run->FDocOptions;
  if (options.ThroughRowsFirstLayer != glNone || options.ThroughRowsLastLayer != glNone) return "";
  return options.ThroughRows;
}

// Trailing separators go first, since a path that ends in one would give an empty name:
// "out/book/" becomes "book". The name alone keeps the links in the workbook relative to its own
// place.
std::string HExcelFolderName(const std::string& folder) {
  std::string name = folder;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  return ExtractFileName(name);
}

}  // namespace

// ---- Settings blocks ----------------------------------------------------------------

std::string WorksheetOptions(TRF* run) {
  const TDocOptions& o = run->FDocOptions;
  const std::int32_t paper = run->FHPages->Settings.PaperCode;
  std::string out;
  // In these options a negative number means not set, while 0 is a value and is written. Fitting
  // to pages needs this flag in front of the print block as well as the counts inside it.
  if (o.FitWidth >= 0 || o.FitHeight >= 0) out += "<x:FitToPage/>";
  out += "<x:Print><x:ValidPrinterInfo/>";
  if (o.BlackAndWhite) out += "<x:BlackAndWhite/>";
  if (o.PrintScale >= 0) out += HExcelElement("Scale", IntToStr(o.PrintScale));
  if (paper >= 0) out += HExcelElement("PaperSizeIndex", IntToStr(paper));
  if (o.FitWidth >= 0) out += HExcelElement("FitWidth", IntToStr(o.FitWidth));
  if (o.FitHeight >= 0) out += HExcelElement("FitHeight", IntToStr(o.FitHeight));
  out += "</x:Print>";
  // In the page break view the zoom goes into an element of its own, so the ordinary Zoom is
  // written only for the other views.
  if (o.View == 1) {
    out += "<x:ShowPageBreakZoom/>";
    if (o.Zoom >= 0) out += HExcelElement("PageBreakZoom", IntToStr(o.Zoom));
  } else if (o.Zoom >= 0) {
    out += HExcelElement("Zoom", IntToStr(o.Zoom));
  }
  if (!o.GridShown) out += "<x:DoNotDisplayGridlines/>";
  if (!o.HeadingsShown) out += "<x:DoNotDisplayHeadings/>";
  if (!o.OutlineSymbols) out += "<x:DoNotDisplayOutline/>";
  if (o.SummaryRowsAbove) out += "<x:NoSummaryRowsBelowDetail/>";
  if (!o.SummaryColsRight) out += "<x:NoSummaryColumnsRightDetail/>";
  const std::int32_t rows = o.FreezeRows;
  const std::int32_t cols = run->FFreezeCols;
  if (rows > 0 || cols > 0) {
    out += "<x:FreezePanes/>";
    // The split and the first row of the lower pane are the same number because rows count from 0
    // there: with 2 frozen rows the lower pane starts at row 2, the third one.
    if (rows > 0)
      out += HExcelElement("SplitHorizontal", IntToStr(rows)) +
             HExcelElement("TopRowBottomPane", IntToStr(rows));
    if (cols > 0)
      out += HExcelElement("SplitVertical", IntToStr(cols)) +
             HExcelElement("LeftColumnRightPane", IntToStr(cols));
    // Panes are numbered 0 lower right, 1 upper right, 2 lower left. The active one is the pane
    // that scrolls: 0 with both rows and columns frozen, 1 with columns only, 2 with rows only.
    const std::string pane = rows > 0 && cols > 0 ? "0" : cols > 0 ? "1" : "2";
    out += HExcelElement("ActivePane", pane) + "<x:Panes>\n<x:Pane><x:Number>" + pane +
           "</x:Number><x:ActiveRow>0</x:ActiveRow><x:ActiveCol>0</x:ActiveCol></x:Pane>"
           "</x:Panes>";
  }
  return out;
}

std::string WorkbookOptions(TRF* run) {
  const TDocOptions& o = run->FDocOptions;
  // An explicit choice wins; without one the tabs are shown only for a workbook of several sheets.
  const bool tabs = o.TabsGiven ? o.TabsShown : run->FMultiSheet;
  std::string out;
  if (!tabs) out += "<x:HideWorkbookTabs/>";
  if (!o.HScrollBar) out += "<x:HideHorizontalScrollBar/>";
  if (!o.VScrollBar) out += "<x:HideVerticalScrollBar/>";
  return out;
}

std::string WriteSheetProtection(std::int32_t p) {
  // The words stand in the order of the options from proAllowFormatCells to
  // proAllowUsePivotTables, as the loop below takes them by the distance from the first. An option
  // added within that range needs its word at the same place, or the later ones shift and the last
  // reads past the table.
  static const char* const allows[] = {
      "AllowFormatCells", "AllowSizeCols",   "AllowSizeRows",         "AllowInsertCols",
      "AllowInsertRows",  "AllowInsertHyperlinks", "AllowDeleteCols", "AllowDeleteRows",
      "AllowSort",        "AllowFilter",     "AllowUsePivotTables"};
  std::string out = HExcelElement("ProtectContents", HExcelBool(HExcelHas(p, proContents))) +
                    HExcelElement("ProtectObjects", HExcelBool(HExcelHas(p, proAllowObjects))) +
                    HExcelElement("ProtectScenarios", HExcelBool(HExcelHas(p, proAllowScenarios)));
  // When both bits are set, forbidding selection wins over allowing unlocked cells.
  if (HExcelHas(p, proNoSelection) || HExcelHas(p, proSelectUnlock))
    out += HExcelElement("EnableSelection",
                         HExcelHas(p, proNoSelection) ? "NoSelection" : "UnlockedCells");
  for (std::int32_t bit = proAllowFormatCells; bit <= proAllowUsePivotTables; ++bit)
    if ((p >> bit) & 1) out += std::string("<x:") + allows[bit - proAllowFormatCells] + "/>";
  return out;
}

std::string WriteWorkbookProtection(std::int32_t p) {
  return HExcelElement("ProtectStructure", HExcelBool(HExcelHas(p, proStructure))) +
         HExcelElement("ProtectWindows", HExcelBool(HExcelHas(p, proWindows)));
}

void AddPrintTitles(TRF* run, const std::string& sheetName, std::int32_t sheetIndex) {
  const std::string& cols = run->FPrintTitleCols;
  const std::string rows = HExcelTitleRows(run);
  if (cols.empty() && rows.empty()) return;
  // A quoted sheet name of a formula doubles its apostrophes. The ranges
  // may come from data: the whole formula is the element's text.
  const std::string name = sheetName.empty() ? "" : "'" + ReplaceAll(sheetName, "'", "''") + "'";
  // For a sheet Q1 with columns $A:$B and rows $1:$2 this makes 'Q1'!$A:$B,'Q1'!$1:$2. Without a
  // sheet name each range starts with the bare "!".
  std::string formula;
  if (!cols.empty()) formula = name + "!" + cols;
  if (!cols.empty() && !rows.empty()) formula += ",";
  if (!rows.empty()) formula += name + "!" + rows;
  // The names of all sheets gather in one text of the run, which the head of the single document
  // or of the frameset writes out; the sheet index counts from 1.
  run->FDefinedNames += "<x:ExcelName><x:Name>Print_Titles</x:Name><x:SheetIndex>" +
                        IntToStr(sheetIndex) + "</x:SheetIndex><x:Formula>=" + HExcelEscape(formula) +
                        "</x:Formula></x:ExcelName>";
}

// Reads the sub-columns left by the page's layout, so it gives nothing before that, for a page out
// of range or in a report without tables.
std::string WriteHtmlColumns(TRF* run, std::int32_t page) {
  if (run->FNoTableMode || !run->FCurPart) return "";
  const auto& records = run->FCurPart->FPageRecords;
  if (page < 0 || static_cast<size_t>(page) >= records.size() || !records[page].SubCols) return "";
  const TMaskSubCols& cols = *records[page].SubCols;
  std::string out;
  for (int i = 0; i < cols.Count(); ++i) {
    const TMaskSubCol& col = *cols.GetItem(i);
    std::string style;
    if (!col.Visible) style += "display:none;";
    if (col.OutlineLevel > 0) style += "mso-outline-level:" + IntToStr(col.OutlineLevel) + ";";
    if (col.WidthSet && col.Width >= 0)
      style += "mso-width-source:userset;mso-width-alt:" + HExcelAltWidth(col.Width) + ";";
    // A column without settings still gets its element: these count by position, and a missing one
    // would move every later style one column to the left.
    out += style.empty() ? "<col>" : "<col style='" + style + "'>";
  }
  return out;
}

// A separator is added only where one is needed: "book" and "book/" both give "book/f1.htm" for
// index 1, and an empty folder gives "f1.htm".
std::string SheetFileName(const std::string& folder, std::int32_t index) {
  const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  return folder + (ends || folder.empty() ? "" : "/") + "f" + IntToStr(index) + ".htm";
}

// ---- The head -------------------------------------------------------------------------

namespace {

// The head's lines, in the document's code page. Only an Excel head changes
// the run (its page styles, its print titles) as it is made.
std::vector<std::string> HtmlHeadLines(TRF* run, bool multiSheet, bool sheetFile, bool frameset) {
  // The flags are used in three combinations: all off for a single document, multiSheet with
  // sheetFile for one sheet, multiSheet with frameset for the workbook.
  const bool excel = run->FRepType == rtHExcel;
  const bool ascii = run->FCurPart && run->FCurPart->FASCII;
  const std::string q = HExcelQ;
  std::vector<std::string> lines;
  // The title's data values are text of the page; the script's own words
  // may be its markup.
  const std::string& titleText = !run->FTitleTag.empty() ? run->FTitleTag : run->FTitle;
  const std::string title =
      titleText.empty() ? "" : "<TITLE>" + PlaceMarkedData(titleText, HExcelEscape) + "</TITLE>";
  if (excel)
    lines.push_back("<HTML xmlns:o=" + q + "urn:schemas-microsoft-com:office:office" + q +
                    " xmlns:x=" + q + "urn:schemas-microsoft-com:office:excel" + q + ">");
  else
    lines.push_back("<HTML>");
  const std::string headTag = run->FCurPart ? run->FCurPart->FHeadTag : "";
  lines.push_back("<HEAD>" + headTag + title);
  if (frameset) lines.push_back("<meta name=" + q + "Excel Workbook Frameset" + q + ">");
  // The character set named here has to agree with the recoding at the end, which depends on the
  // same flag.
  std::string meta = "<META http-equiv=Content-Type CONTENT=" + q + "text/html; charset=" +
                     (ascii ? "cp866" : "windows-1251") + q + ">";
  if (frameset)
    meta += "<link rel=File-List href=" + q + HExcelEscape(HExcelFolderName(run->FFilesFolder)) +
            "/" + q + ">";
  lines.push_back(meta);
  if (!frameset) {
    TRepStyles* styles = RunCellStyles(run);
    // The page styles must be in the list before the style sheet is written from it, or they would
    // be missing there.
    if (excel)
      AddPageStyles(*styles, run->FHPages->Settings, run->FDefFontName, run->FDefFontSize);
    std::string sheet;
    WriteStyleSheet(*styles, sheet, run->FRepType);
    lines.push_back(sheet);
  }
  if (excel) {
    lines.push_back("<!--[if gte mso 9]><xml>");
    // A single document leaves its worksheet element open here: the sheet's options follow inside
    // it, and the closing tags come in the last block. A sheet file writes the options alone.
    if (!sheetFile) {
      std::string book = "<x:ExcelWorkbook><x:ExcelWorksheets>";
      if (!multiSheet) {
        book += "<x:ExcelWorksheet><x:Name>Лист</x:Name>";
      } else if (run->FSheetNames) {
        const std::string folder = HExcelFolderName(run->FFilesFolder);
        // The links count from 1, as the files were numbered when the sheets were saved, so the
        // order of the names must not change in between.
        for (int i = 0; i < run->FSheetNames->Count(); ++i)
          book += "<x:ExcelWorksheet><x:Name>" + HExcelEscape(run->FSheetNames->Strings(i)) +
                  "</x:Name><x:WorksheetSource HRef=" + q +
                  HExcelEscape(SheetFileName(folder, i + 1)) + q + "/></x:ExcelWorksheet>";
      }
      lines.push_back(book);
    }
    if (!frameset) {
      std::string sheet = "<x:WorksheetOptions>" + WorksheetOptions(run) +
                          "<x:Panes><x:Pane><x:Number>3</x:Number><x:ActiveRow>0</x:ActiveRow>"
                          "<x:ActiveCol>0</x:ActiveCol></x:Pane></x:Panes>" +
                          WriteSheetProtection(run->FDocOptions.Protection) +
                          "</x:WorksheetOptions>";
      if (!run->FRowBreaks.empty()) {
        sheet += "<x:PageBreaks><x:RowBreaks>";
        for (std::int32_t row : run->FRowBreaks)
          sheet += "<x:RowBreak><x:Row>" + IntToStr(row) + "</x:Row></x:RowBreak>";
        sheet += "</x:RowBreaks></x:PageBreaks>";
      }
      lines.push_back(sheet);
    }
    if (!sheetFile) {
      std::string end = std::string(frameset ? "" : "</x:ExcelWorksheet>") +
                        "</x:ExcelWorksheets>" + WorkbookOptions(run) +
                        WriteWorkbookProtection(run->FDocOptions.Protection) +
                        "</x:ExcelWorkbook>";
      // A workbook's sheets added their titles as they were saved. The single document does it
      // here, and only while there are no names yet, so that a head made again does not repeat
      // them.
      if (!multiSheet && run->FDefinedNames.empty()) AddPrintTitles(run, "", 1);
      if (!run->FDefinedNames.empty())
        end += run->FDefinedNames;
      lines.push_back(end);
    }
    lines.push_back("</xml><![endif]-->");
  }
  lines.push_back("</HEAD>");
  if (frameset)
    lines.push_back("</HTML>");
  else
    lines.push_back("<BODY " + (run->FCurPart ? run->FCurPart->FBodyTag : std::string()) + ">");
  // A script's texts in the head (its TAG HEAD, its styles) end their lines
  // as the document does.
  for (std::string& line : lines) {
    if (HasOtherLineBreaks(line, DocumentLineEnd(run->FRepType)))
      line = WithLineEnds(line, DocumentLineEnd(run->FRepType));
    // Recoding comes last, when the line is complete, so that the script's texts and the words
    // added here end up in one code page.
    if (ascii) line = RecodeStr(line, eeAnsiToDOS);
  }
  return lines;
}

}  // namespace

void WriteHtmlHead(TRF* run, bool multiSheet, bool sheetFile, bool frameset) {
  TRepLines& page = PageLines(run, 0);
  // Head lines are kept apart from the body and saved before it, in the order they are added. A
  // second call for the same document would therefore leave two heads.
  for (const std::string& line : HtmlHeadLines(run, multiSheet, sheetFile, frameset))
    page.InsertHead(line, true);
}

namespace {

// What making an Excel head adds to the run: the page styles behind the
// styles the body has met, and the print titles among the defined names.
// Kept when a head is made for its size alone and put back afterwards, so
// that the head saved later finds the run as it would have without it.
class THtmlHeadTrial {
public:
  explicit THtmlHeadTrial(TRF* run)
      : run_(run),
        styles_(RunCellStyles(run)),
        styleCount_(styles_->Count()),
        definedNames_(run->FDefinedNames) {}
  ~THtmlHeadTrial() {
    // Deleting from the end keeps the remaining indexes valid; the styles up to the remembered
    // count belong to the body and stay.
    for (int i = styles_->Count() - 1; i >= styleCount_; --i) styles_->Delete(i);
    run_->FDefinedNames = definedNames_;
  }
  THtmlHeadTrial(const THtmlHeadTrial&) = delete;
  THtmlHeadTrial& operator=(const THtmlHeadTrial&) = delete;

private:
  TRF* run_;
  TRepStyles* styles_;
  int styleCount_;
  std::string definedNames_;
};

}  // namespace

std::size_t HtmlHeadSize(TRF* run) {
  // A workbook's sheets take heads of other forms, each saved as a file of
  // its own.
  if (run->FRepType != rtHTML && (run->FRepType != rtHExcel || run->FMultiSheet)) return 0;
  // Must live until the size is summed, since its destructor takes back what making the lines
  // adds.
  const THtmlHeadTrial trial(run);
  std::size_t size = 0;
  // The one byte is the line feed after each line. The size has to be exact: the body may be
  // spooled behind room of just this size, and a head of another size makes it be copied when
  // saved.
  for (const std::string& line : HtmlHeadLines(run, false, false, false)) size += line.size() + 1;
  return size;
}

// ---- Breaks and the workbook ------------------------------------------------------------

void ExcelRowBreak(TRF* run, TGroupBy* level, bool) {
  if (!HExcelWritten(run)) return;
  // The break lies after the rows counted so far, moved by the level's offset: 40 rows and an
  // offset of 1 give 41. Without a level there is no offset.
  run->FRowBreaks.push_back(run->FHPages->FirstPageRows + (level ? level->BreakOffset : 0));
  run->FLastOutputKind = pltBreak;
}

void WriteWorkbookSheet(TRF* run, TGroupBy*) {
  // The name the closing group level gave the sheet, used once.
  std::string name = run->FSheetName;
  run->FSheetName.clear();
  if (!run->FSheetNames) run->FSheetNames = new TSheetNames;
  if (name.empty()) name = "Лист" + IntToStr(run->FSheetNames->Count() + 1);
  // The list may have to change a name already taken, so the name it returns is the one the print
  // titles must use.
  name = run->FSheetNames->AddUnique(name);
  // Taken after the name is added, the count is this sheet's number from 1. It ties together the
  // file name, the print titles and the link in the frameset.
  const std::int32_t index = run->FSheetNames->Count();
  AddPrintTitles(run, name, index);
  if (run->FFilesFolder.empty()) MakeFilesFolder(run);
  const std::string file = SheetFileName(run->FFilesFolder, index);
  if (run->FReports) run->FReports->AddFileToLast(file);
  // An open table is closed while the body is still being written; the head goes in front
  // afterwards, and the document's end behind.
  if (run->FHPages->Count() > 0) ClosePageTable(run, 0);
  WriteHtmlHead(run, true, true, false);
  WriteDocumentEnd(run);
  TRepLines& lines = PageLines(run, 0);
  MoveLinesToFile(run, file, lines);
}

void NewSheetBreak(TRF* run, TGroupBy* level, bool lastInPart) {
  if (HExcelWritten(run)) WriteWorkbookSheet(run, level);
  // At the end of a part all styles go; between sheets of one part the frame styles are kept. Both
  // wait until the sheet is saved, because its head has just listed them.
  if (TRepStyles* styles = run->FStyles) {
    if (lastInPart)
      styles->Clear();
    else
      styles->DeleteNonFrame();
  }
  ResetSheetState(run);
}

void FinishWorkbook(TRF* run) {
  if (run->FRepFile.empty()) MakeFilesFolder(run);
  TRepLines& lines = PageLines(run, 0);
  // Reads the sheet names and the files folder, so both are released only after it. Clearing them
  // lets a later workbook of the run start with a new list and folder.
  WriteHtmlHead(run, true, false, true);
  MoveLinesToFile(run, run->FRepFile, lines);
  run->FFilesFolder.clear();
  delete run->FSheetNames;
  run->FSheetNames = nullptr;
}

// ---- Start-up -----------------------------------------------------------------------------

namespace {

void InitializeQelLirnHExcel() {
  TLirnServices& services = LirnServices();
  services.WriteHtmlHead = &WriteHtmlHead;
  services.ExcelRowBreak = &ExcelRowBreak;
  services.NewSheetBreak = &NewSheetBreak;
  services.WriteWorkbookSheet = &WriteWorkbookSheet;
  services.FinishWorkbook = &FinishWorkbook;
  // Flat ODS may install its own tables: this one answers for Excel-HTML and
  // hands the rest on.
  services.PageTableMarkup = [next = services.PageTableMarkup](TRF* run, std::int32_t page,
                                                               bool open) -> std::string {
    if (run->FRepType != rtHExcel)
      return next ? next(run, page, open) : open ? "<table " + run->FCurPart->FTableAttrs + ">"
                                                 : std::string("</table>");
    if (!open) return "</table>";
    // The column elements have to follow the opening tag directly, ahead of the first row.
    return "<table " + run->FCurPart->FTableAttrs + ">" + WriteHtmlColumns(run, page);
  };
}

// Nothing reads this constant: its initialisation registers the unit before the program's main
// part runs.
[[maybe_unused]] const bool qelLirnHExcelRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_HExcel", &InitializeQelLirnHExcel, nullptr});

}  // namespace

}  // namespace qel
