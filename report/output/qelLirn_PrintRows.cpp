/*
 * Writes the heads, body rows, totals, texts and copied groups of a report into the lines of its
 * horizontal pages. A writer selects the page's columns, opens or closes the page's table, lets a
 * row template produce the markup and passes it to PutOnPage, which converts it and stores the
 * line. The columns are shared by all these rows: heads and totals change their properties, texts
 * and values for a while and must give them back, also on an exception, before the next body row.
 * Row counters move along with the rows, for frozen and through rows.
 */
#include "report/output/qelLirn_PrintRows.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_CodePages.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_SaveTtls.h"
#include "report/output/qelLirn_FlatODS.h"
#include "report/output/qelLirn_FormatString.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_VirRows.h"
#include "report/output/qelUTF8Case.h"

namespace qel {

namespace {

TReportPart& RowsPart(TRF* run) { return *run->FCurPart; }

// Pages count from 0, and at() throws for a number outside the list.
THLirnPage& RowsPage(TRF* run, std::int32_t page) {
  return run->FHPages->Pages.at(static_cast<size_t>(page));
}

TPartPageRecord& RowsRecord(TRF* run, std::int32_t page) {
  return RowsPart(run).FPageRecords.at(static_cast<size_t>(page));
}

// Text reports are the one type without tables; they get no table markup and no red numbers.
bool RowsTabular(TRF* run) { return run->FRepType != rtText; }

// A positive caseConv gives upper case and any other value lower case, so zero has to be handled
// by the caller, as ApplyLetterCase does.
std::string CaseOf(const std::string& text, std::int32_t caseConv, bool utf8) {
  if (utf8) return caseConv > 0 ? Utf8UpperCase(text) : Utf8LowerCase(text);
  return caseConv > 0 ? AnsiUpperCase(text) : AnsiLowerCase(text);
}

// The text outside tags and entity references of HTML or XML.
std::string CaseOutsideMarkup(const std::string& text, std::int32_t caseConv, bool utf8) {
  // Plain characters gather in run and are converted together at the next flush; converting byte
  // by byte would break UTF-8 letters of several bytes. Upper case turns "a&lt;b" into "A&lt;B".
  std::string out;
  std::string run;
  const auto flush = [&] {
    if (!run.empty()) out += CaseOf(run, caseConv, utf8);
    run.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Stays npos when the character is ordinary text. That includes a '<' with no '>' after it and
    // an '&' that begins no complete entity, as in "a & b" or "&;".
    size_t end = std::string::npos;
    if (c == '<') {
      end = text.find('>', i);
    } else if (c == '&') {
      size_t j = i + 1;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '#'))
        ++j;
      if (j < text.size() && text[j] == ';' && j > i + 1) end = j;
    }
    if (end == std::string::npos) {
      run += c;
      ++i;
      continue;
    }
    flush();
    out.append(text, i, end - i + 1);
    i = end + 1;
  }
  flush();
  return out;
}

// The text outside control words, control symbols and group braces of RTF.
std::string CaseOutsideRtf(const std::string& text, std::int32_t caseConv) {
  // Control words are case-sensitive in RTF, so they are copied as they stand and just the text
  // between them is converted.
  std::string out;
  std::string run;
  const auto flush = [&] {
    if (!run.empty()) out += CaseOf(run, caseConv, false);
    run.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '}') {
      flush();
      out += c;
      ++i;
      continue;
    }
    // A backslash at the very end has nothing to introduce and goes with the text.
    if (c != '\\' || i + 1 >= text.size()) {
      run += c;
      ++i;
      continue;
    }
    flush();
    size_t j = i + 1;
    // A control word is its letters, an optional minus with digits, and one space that ends it.
    // From "\fs24 text" the piece "\fs24 " is copied and conversion goes on at "text".
    if (std::isalpha(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
      if (j < text.size() && text[j] == '-') ++j;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (j < text.size() && text[j] == ' ') ++j;
    } else if (text[j] == '\'') {
      // A hexadecimal character such as \'e4 takes four bytes from the backslash on. The minimum
      // keeps a cut-off one inside the text.
      j = std::min(text.size(), j + 3);
    } else {
      // A control symbol, for example an escaped brace, is the backslash and one more character.
      ++j;
    }
    out.append(text, i, j - i);
    i = j;
  }
  flush();
  return out;
}

}  // namespace

std::string ApplyLetterCase(TRepType type, std::int32_t caseConv, const std::string& text) {
  if (caseConv == 0 || text.empty()) return text;
  // Flat ODS is converted as UTF-8 and the other types by the ANSI routines. Tags, entities and
  // control words must come through unchanged or the document would not be read properly.
  switch (type) {
    case rtHTML:
    case rtHExcel:
      return CaseOutsideMarkup(text, caseConv, false);
    case rtFlatODS:
      return CaseOutsideMarkup(text, caseConv, true);
    case rtRTF:
      return CaseOutsideRtf(text, caseConv);
    default:
      return CaseOf(text, caseConv, false);
  }
}

// ---- Pieces ------------------------------------------------------------------------

namespace {

// Whether a piece holds a line break other than the document's line end (a
// script's text, a value, an inserted text): each is made the document's
// own. RTF binary data (\bin) keeps its bytes.
bool NeedsLineEnds(TRF* run, const std::string& text) {
  // The count after \bin fixes how many raw bytes follow, so changing a line break among them
  // would shift the end of the data. A piece holding the word anywhere keeps its breaks as a
  // whole.
  if (!HasOtherLineBreaks(text, DocumentLineEnd(run->FRepType))) return false;
  return run->FRepType != rtRTF || text.find("\\bin") == std::string::npos;
}

// The text goes into the page's lines. Given the text as take, its memory may
// go with it (the text is left empty or holding a spare buffer), which saves
// copying every body row.
void PutOnPage(TRF* run, std::int32_t page, const std::string& text, std::string* take,
               TPrintLayerType kind) {
  TReportPart& part = RowsPart(run);
  TRepLines& lines = PageLines(run, page);
  // Stores a line and, while COPY records, keeps the same text for EndCopyGroup to write again.
  const auto add = [&](const std::string& line, bool lineBreak) {
    lines.Add(line, lineBreak);
    if (part.FCopyRecording) part.FCopyLines.push_back(line);
  };
  // The kind of the last output is followed on the first page alone. Technical pieces, such as the
  // end of a table, leave it as it was.
  if (kind != pltTechnical && page == 0 && kind != run->FLastOutputKind) {
    // In RTF a table that comes right after a break gets a paragraph in front. Its line-break flag
    // is true when FStick or FLineFeedsButTail is set.
    if (run->FRepType == rtRTF && run->FLastOutputKind == pltBreak && kind == pltTable)
      add("\\par", !(!part.FStick && !part.FLineFeedsButTail));
    run->FLastOutputKind = kind;
  }
  bool lineBreak = false;
  if (part.FStick) {
    lineBreak = true;
  } else if (part.FLineFeedsButTail) {
    // The first piece of a tail joins the line before it by taking that line's break away.
    // Clearing FInTail makes this happen once per tail, so its later pieces keep their lines
    // apart.
    if (run->FInTail) {
      lines.ClearLastBreak();
      run->FInTail = false;
    }
    lineBreak = true;
  }
  const bool recoded = part.FASCII && run->FRepType != rtFlatODS;
  const bool lineEnds = NeedsLineEnds(run, text);
  // The order matters: letter case works on ANSI bytes, so recoding to the DOS code page comes
  // last. A piece that needs none of the three steps skips the copying.
  if (part.FCaseConv != 0 || recoded || lineEnds) {
    std::string piece = ApplyLetterCase(run->FRepType, part.FCaseConv, text);
    if (lineEnds) piece = WithLineEnds(piece, DocumentLineEnd(run->FRepType));
    if (recoded) piece = RecodeStr(piece, eeAnsiToDOS);
    add(piece, lineBreak);
    return;
  }
  // Recorded before Take, because text and take may be the same string, as for body rows, and Take
  // may leave it empty.
  if (part.FCopyRecording) part.FCopyLines.push_back(text);
  if (take)
    lines.Take(*take, lineBreak);
  else
    lines.Add(text, lineBreak);
}

}  // namespace

void WriteToPage(TRF* run, std::int32_t page, const std::string& text, TPrintLayerType kind) {
  PutOnPage(run, page, text, nullptr, kind);
}

// ---- Tables ------------------------------------------------------------------------

void OpenPageTable(TRF* run, std::int32_t page, std::int32_t level) {
  if (!RowsTabular(run)) return;
  THLirnPage& item = RowsPage(run, page);
  if (item.DeferOpen) {
    // The page's rows join the first page's table: the join opens it, and
    // this page's rows count as inside it.
    item.TableOpenRequested = true;
    item.DeferOpen = false;
    item.TableOpen = true;
    return;
  }
  // Makes the call repeatable: a row writer can ask for the table before its row without knowing
  // whether it is already open.
  if (item.TableOpen) return;
  std::string markup;
  const auto& special = LirnServices().PageTableMarkup;
  if (run->FRepType == rtRTF)
    markup = "\\intbl";
  else if (special && (run->FRepType == rtHExcel || run->FRepType == rtFlatODS)) {
    // The markup service is not given the level as an argument, so it is stored before the call.
    run->FTableOpenLevel = level;
    markup = special(run, page, true);
  } else {
    markup = "<table " + RowsPart(run).FTableAttrs + ">";
  }
  WriteToPage(run, page, markup, pltTable);
  // Set after the markup is on the page, so a failure in making or writing it does not leave the
  // page marked as open.
  item.TableOpen = true;
}

void ClosePageTable(TRF* run, std::int32_t page) {
  THLirnPage& item = RowsPage(run, page);
  // A deferred open with nothing written after it is cancelled.
  if (item.TableOpenRequested && item.TableOpen && PageLines(run, page).Count() == 0) {
    item.TableOpenRequested = false;
    item.DeferOpen = false;
    item.TableOpen = false;
    return;
  }
  if (!item.TableOpen) return;
  std::string markup;
  const auto& special = LirnServices().PageTableMarkup;
  if (run->FRepType == rtRTF)
    markup = "\\pard";
  else if (special && (run->FRepType == rtHExcel || run->FRepType == rtFlatODS))
    markup = special(run, page, false);
  else
    markup = "</table>";
  // Goes out as technical, so that closing a table does not count as table output in
  // FLastOutputKind.
  WriteToPage(run, page, markup, pltTechnical);
  item.TableOpen = false;
}

void CloseAllPageTables(TRF* run) {
  for (std::int32_t page = 0; page < run->FHPages->Count(); ++page) ClosePageTable(run, page);
}

// Gives 0 for the first page, 2 for the last and 1 for those between; a single page counts as the
// first. WriteLayerText uses the number to pick the text variant.
std::int32_t GetPageKind(TRF* run, std::int32_t page) {
  if (page == 0) return 0;
  return page == run->FHPages->Count() - 1 ? 2 : 1;
}

// Combines a layer's standing rule with the action asked for this group. Rule rhtHide with action
// rhtNone writes the row hidden, and rule rhtDel with action rhtHide writes nothing. An action
// outside the three named cases shows the row even against rhtDel.
TLayerDecision DecideLayerRow(TRowHideType rule, TRowHideType action, std::uint32_t layerSet,
                              TGroupLayer layer) {
  // An empty set means that the action holds for all layers. A set without this layer drops the
  // action, and the rule alone decides.
  if (layerSet != 0 && (layerSet & SetBit(layer)) == 0) action = rhtNone;
  switch (action) {
    case rhtNone:
      return {rule != rhtDel, rule == rhtHide};
    case rhtHide:
      return {rule != rhtDel, rule != rhtDel};
    case rhtDel:
      return {false, false};
    default:
      return {true, false};
  }
}

// ---- Columns of a page -------------------------------------------------------------

void SelectPageCols(TRF* run, std::int32_t page) {
  TCols& cols = RowsPart(run).FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    // IsOnPage is given page numbers from 1, while the callers here count from 0.
    col.OnPage = IsOnPage(col, page + 1);
  }
}

namespace {

// COPY records only what the first page gets.
class TCopyOnFirstPage {
public:
  // Has to be made inside the page loop and end before EndCopyGroup: its destructor puts the saved
  // flag back, which would otherwise turn recording on again.
  TCopyOnFirstPage(TRF* run, std::int32_t page)
      : FPart(RowsPart(run)), FSaved(FPart.FCopyRecording) {
    if (page > 0) FPart.FCopyRecording = false;
  }
  ~TCopyOnFirstPage() { FPart.FCopyRecording = FSaved; }
  TCopyOnFirstPage(const TCopyOnFirstPage&) = delete;
  TCopyOnFirstPage& operator=(const TCopyOnFirstPage&) = delete;

private:
  TReportPart& FPart;
  bool FSaved;
};

bool ValueIsEmpty(const TCol& col) {
  const Variant& value = *col.CurValue;
  for (const Variant& empty : col.EmptyValues) {
    // Null equals null and nothing else, so it is settled here and does not reach the comparison.
    // Values that cannot be compared count as different.
    if (empty.IsNull() || value.IsNull()) {
      if (empty.IsNull() && value.IsNull()) return true;
      continue;
    }
    try {
      if (VarEquals(value, empty)) return true;
    } catch (const Exception&) {
    }
  }
  return false;
}

bool IsNegative(const Variant& value) {
  // A number read from the value itself, as AsDouble would answer it: the
  // columns shown red are asked for every record.
  const Variant& held = value.Deref();
  if (held.VarType() == varDouble) return held.RawDouble() < 0;
  if (held.VarType() == varInteger) return held.RawInteger() < 0;
  // An amount is negative when its count of ten-thousandths is.
  if (held.VarType() == varCurrency) return held.RawInt64() < 0;
  // Other types are converted: a text that reads as a negative number counts as negative, and one
  // that is no number does not.
  if (value.IsNull() || value.IsEmpty()) return false;
  try {
    return value.AsDouble() < 0;
  } catch (const Exception&) {
    return false;
  }
}

// Must not run twice on a column without RestoreRed between: the second call would save the red as
// the column's own color.
void ShowRed(TCol& col) {
  col.SavedFontColor = col.Props.FontColor;
  col.Props.FontColor = 255;
  col.RedShown = true;
}

void RestoreRed(TCols& cols) {
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.RedShown) continue;
    col.Props.FontColor = col.SavedFontColor;
    col.RedShown = false;
  }
}

// Cells with formats of their own evaluate them for the row.
void EvaluateCellFormats(TRF* run, TCols& cols, std::string TCol::*target = &TCol::Text) {
  if (!RowsPart(run).FCellsOwnFormats) return;
  const auto& execute = LirnServices().ExecuteFormat;
  if (!execute) return;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    // Relies on OnPage being set for the page in hand. Columns without a format keep the text they
    // have in the target member.
    if (!col.OnPage || !col.Props.FormatRef) continue;
    // The reference is kept as an untyped constant pointer. It has to point to a TFormatCommands,
    // which the service takes as changeable.
    auto* format = static_cast<TFormatCommands*>(const_cast<void*>(col.Props.FormatRef));
    col.*target = execute(run, format, 2147483647, 2147483647, col.Width, 1, &col, i);
  }
}

// The first page's rows are always counted: flat ODS numbers its rows by
// them for the print-title marks, Excel-HTML places its row breaks by them.
void CountPageRows(TRF* run, std::int32_t page, std::int32_t rows) {
  if (page == 0) run->FHPages->FirstPageRows += rows;
  if (RowsPart(run).FCountsPageRows) RowsPage(run, page).Rows += rows;
}

// A template gives one row plus one for each level: a LevelCount of 2 gives 3 rows, and zero or a
// negative count gives 1.
std::int32_t TemplateRows(const TVirRow& row) { return std::max<std::int32_t>(0, row.LevelCount) + 1; }

}  // namespace

// ---- Body rows ---------------------------------------------------------------------

void WriteBodyRow(TRF* run) {
  // Runs the whole record through the pages one after another. A page shows its own columns of the
  // record, and it can leave the row out as empty while another page writes it.
  TReportPart& part = RowsPart(run);
  TCols& cols = part.FCols;
  run->FCurLayer = glBody;
  const bool tabular = RowsTabular(run);
  for (std::int32_t page = 0; page < run->FHPages->Count(); ++page) {
    // Saved by hand and put back on each way out of the page: an empty row, an exception and the
    // normal end.
    const bool savedRecording = part.FCopyRecording;
    part.FCopyRecording = savedRecording && page == 0 && part.FCopyGiven;
    OpenPageTable(run, page, part.FCurLevel);
    TVirRow& row = *RowsRecord(run, page).BodyRow;
    row.OutlineLevel = static_cast<std::int8_t>(part.FRowVisibility);
    row.Hidden = !part.FRowVisible;
    // The template is used again for each record, so cells hidden for an earlier record's nulls
    // must be shown before this record's are looked at.
    if (part.FSkipNullCols) row.ShowAllCells();
    // Starts true only when the part defines empty values and turns false at the first value that
    // is not one. From then on the columns are no longer tested.
    bool empty = part.FPageEmptyGiven;
    bool anyOnPage = false;
    // Whether a column of the page shows its number red in this row: the
    // columns are walked again to show them so only then, and most records
    // have no negative number.
    bool anyNegativeRed = false;
    // The page's columns are selected (as SelectPageCols does) in the same
    // pass that looks at their values: one pass over the columns per record.
    const int colCount = cols.Count();
    for (int i = 0; i < colCount; ++i) {
      TCol& col = *cols.GetItem(i);
      col.OnPage = IsOnPage(col, page + 1);
      if (!col.OnPage) continue;
      // A null takes the column off the page for this row and hides its cell. Such a column does
      // not count in anyOnPage.
      if (col.SkipNull && col.CurValue->IsNull()) {
        col.OnPage = false;
        if (TVirCell* cell = row.FindCellBySource(&col)) cell->Visible = false;
        continue;
      }
      anyOnPage = true;
      anyNegativeRed = anyNegativeRed || (tabular && col.NegativeRed && IsNegative(*col.CurValue));
      if (empty) {
        col.ValueEmpty = ValueIsEmpty(col);
        empty = col.ValueEmpty;
      }
    }
    // A page left with no column is not treated as empty; the row is skipped only when at least
    // one column was tested and all tested ones were empty.
    if (empty && anyOnPage) {
      part.FCopyRecording = savedRecording;
      continue;
    }
    // Only the columns this row shows red are restored after it, also when
    // its cells' own formats or its writing fail.
    bool anyShownRed = false;
    // The template's own buffer: its memory serves record after record. It
    // keeps the length of the line the page gave it back: the writer makes
    // the row anew, and one that sizes it for the row fills no more than it
    // grows by.
    std::string& out = row.Output;
    try {
      if (tabular) {
        if (anyNegativeRed)
          for (int i = 0; i < colCount; ++i) {
            TCol& col = *cols.GetItem(i);
            if (col.OnPage && col.NegativeRed && IsNegative(*col.CurValue)) {
              ShowRed(col);
              anyShownRed = true;
            }
          }
        // The table opened above stays open unless the cells' own formats,
        // which run scripts, closed it.
        if (part.FCellsOwnFormats) {
          EvaluateCellFormats(run, cols);
          OpenPageTable(run, page, part.FCurLevel);
        }
      } else {
        // With FUnderlineKind 5 the rule comes under rows 5, 10 and so on. Testing for at least 1
        // first keeps the remainder from dividing by zero.
        row.WriteBottomRule = part.FUnderlineKind >= 1 &&
                              part.FPartRowCounter % part.FUnderlineKind == 0;
      }
      row.Write(out);
    } catch (...) {
      if (anyShownRed) RestoreRed(cols);
      part.FCopyRecording = savedRecording;
      throw;
    }
    if (!out.empty()) PutOnPage(run, page, out, &out, pltTable);
    // The count comes from the template, so the markup need not be scanned. That matters here,
    // since PutOnPage may already have taken the text away.
    CountPageRows(run, page, TemplateRows(row));
    if (part.FMinMaxGiven) run->FRowsWritten += TemplateRows(row);
    if (anyShownRed) RestoreRed(cols);  // only this row's negative numbers are shown red
    part.FCopyRecording = savedRecording;
  }
}

// ---- Texts ---------------------------------------------------------------------------

void WriteTextRow(TRF* run, std::int32_t page, const std::string& text, std::int32_t placement,
                  std::int32_t outlineLevel, bool hidden, bool countRows) {
  // Tested before the placement, so an empty text neither closes nor opens a table.
  if (text.empty()) return;
  std::string out;
  // Placement 0 puts the text outside the table. Other values keep it inside: 1 writes it through
  // the page's text-row template if there is one, and otherwise the text goes in as its own
  // markup.
  if (placement == 0) {
    ClosePageTable(run, page);
  } else {
    OpenPageTable(run, page, RowsPart(run).FCurLevel);
  }
  TPartPageRecord& record = RowsRecord(run, page);
  if (placement == 1 && record.TextRow) {
    TGrpRows& rows = PageGrpRows(run, page);
    // Write takes nothing but the output string, so the text is handed to the template through the
    // page's group rows.
    rows.TextRowText = text;
    TVirRow& row = *record.TextRow;
    if (outlineLevel >= 0) row.OutlineLevel = static_cast<std::int8_t>(outlineLevel);
    row.Hidden = hidden;
    // Set for this one write and cleared on both ways out, because the template serves later texts
    // too.
    row.NoColSpans = run->FRepType == rtFlatODS;
    try {
      row.Write(out);
    } catch (...) {
      row.NoColSpans = false;
      throw;
    }
    row.NoColSpans = false;
  } else {
    out = text;
    // A text without a template has no Hidden member to set, so the style is put into its markup.
    // A negative outline level counts as 0.
    if (hidden && (run->FRepType == rtHTML || run->FRepType == rtHExcel ||
                   run->FRepType == rtFlatODS))
      SetRowOutlineStyle(out, std::max(0, outlineLevel), true);
  }
  if (countRows && run->FRepType == rtFlatODS) UpdateOdsHeaderRows(run, out);
  if (!out.empty()) WriteToPage(run, page, out, pltText);
}

void WritePageText(TRF* run, std::int32_t page, TFormatCommands* format, std::int32_t placement,
                   std::int32_t outlineLevel, std::int32_t totalsLevel, bool hidden,
                   bool countRows) {
  if (!format) return;
  const auto& execute = LirnServices().ExecuteFormat;
  if (!execute) return;
  const std::int32_t firstWidth = run->FHPages->Pages.front().Width;
  const std::int32_t pageWidth = RowsPage(run, page).Width;
  const std::int32_t saved = RowsPart(run).FTotalsLevel;
  // Holds while the format runs and is put back on both ways out, so a text written inside another
  // level's output does not change that level.
  RowsPart(run).FTotalsLevel = totalsLevel;
  std::string text;
  try {
    text = execute(run, format, firstWidth, pageWidth, 2147483647, 0, nullptr, -1);
  } catch (...) {
    RowsPart(run).FTotalsLevel = saved;
    throw;
  }
  RowsPart(run).FTotalsLevel = saved;
  WriteTextRow(run, page, text, placement, outlineLevel, hidden, countRows);
}

// ---- Row counts of the workbook --------------------------------------------------------

namespace {

// Whether a layer of a level lies above (or at) a marked layer of a marked
// level: every layer of an outer level, and of the level itself those up to
// the mark (or before it).
bool LayerBefore(std::int32_t level, TGroupLayer layer, std::int32_t markLevel,
                 std::int32_t markLayer, bool inclusive) {
  // With a mark at level 1, layer 3, all layers of level 0 count. At level 1 layer 2 counts, layer
  // 3 only when inclusive, and level 2 does not count. The comparison relies on the enum listing
  // the layers in their order of output.
  if (markLayer == glNone) return false;
  if (level < markLevel) return true;
  if (level > markLevel) return false;
  return inclusive ? layer <= markLayer : layer < markLayer;
}

void AddToCounters(TRF* run, TGroupLayer layer, std::int32_t level, std::int32_t rows,
                   bool titles) {
  // The first through counter stops before the first marked layer and the second includes the
  // last. With 2 rows above and 3 rows in the marked layers they end at 2 and 5, so the through
  // rows are 3 to 5.
  TDocOptions& options = run->FDocOptions;
  if (LayerBefore(level, layer, run->FFreezeRowsLevel, options.FreezeRowsLayer, true))
    options.FreezeRows += rows;
  if (!titles) return;
  if (LayerBefore(level, layer, run->FThroughRowsFirstLevel, options.ThroughRowsFirstLayer, false))
    run->FThroughRowCounters[0] += rows;
  if (LayerBefore(level, layer, run->FThroughRowsLastLevel, options.ThroughRowsLastLayer, true))
    run->FThroughRowCounters[1] += rows;
}

}  // namespace

// Looks at the page's last line alone, so it must be called right after the text is written,
// before another line is added.
void CountLayerRows(TRF* run, std::int32_t page, TGroupLayer layer, std::int32_t level) {
  const TRepLine* last = PageLines(run, page).Last();
  if (!last) return;
  const std::int32_t rows = CountMarkupRows(run->FRepType == rtFlatODS, last->Text);
  CountPageRows(run, page, rows);
  if (page == 0) AddToCounters(run, layer, level, rows, run->FRepType == rtHExcel);
}

// For rows whose number is known from the template. Both this and CountLayerRows feed the workbook
// counters from the first page only, since adding the other pages would count the same layer
// again.
void AddLayerRows(TRF* run, std::int32_t page, TGroupLayer layer, std::int32_t level,
                  std::int32_t rows) {
  CountPageRows(run, page, rows);
  if (page == 0) AddToCounters(run, layer, level, rows, true);
}

// ---- Totals ------------------------------------------------------------------------------

namespace {

// A total that is calculated but not shown still appears when the column has a total format.
bool ShowsTotal(const TCol& col) {
  return (col.TotalKind != ttNone && col.TotalKind != ttCalcNotShow) || !col.TotalFormat.empty();
}

bool IsCountKind(TTtlType kind) {
  return kind == ttCount || kind == ttCountExist || kind == ttCountNotNull ||
         kind == ttCountNotZero;
}

std::int32_t LevelRows(TRF* run, std::int32_t level) {
  return GetRowCounter(run, false, level, 1);
}

bool LevelHasTailText(TGroupBy& level) {
  // Goes through the three page kinds of GetPageKind, since a text may exist for just one of them.
  for (int variant = 0; variant <= 2; ++variant)
    if (GetLayerObject(level, false, true, variant, false) ||
        GetLayerObject(level, false, false, variant, false))
      return true;
  return false;
}

// The values LoadLevelTotals replaced, given back when the tail is done.
struct TLoadedTotals {
  // Holds the values as copies, to be put back through the column's own CurValue. Restore empties
  // the list, so calling it again changes nothing.
  std::vector<std::pair<TCol*, Variant>> Saved;
  void Restore() {
    for (auto& [col, value] : Saved) *col->CurValue = value;
    Saved.clear();
  }
};

// Puts the totals where texts and cell templates read the current values. The caller must call
// Restore afterwards, or the next reader would take a total for a record's value.
void LoadLevelTotals(TRF* run, std::int32_t levelIndex, TLoadedTotals& loaded) {
  TReportPart& part = RowsPart(run);
  TGroupBy& level = *part.FGroupBys.GetItem(levelIndex);
  const bool ods = run->FRepType == rtFlatODS;
  // Without a total format, a tail text or flat ODS the replaced values are not needed, and the
  // pass over the columns is saved.
  if (!part.FTotalFormat && !LevelHasTailText(level) && !ods) return;
  const std::int32_t rows = LevelRows(run, levelIndex);
  TCols& cols = part.FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (col.TotalKind != ttNone) {
      loaded.Saved.emplace_back(&col, *col.CurValue);
      *col.CurValue = Variant(GetTotal(col, levelIndex, rows));
    } else if (ods && !IsGroupCaptionColumn(run, levelIndex, i)) {
      loaded.Saved.emplace_back(&col, *col.CurValue);
      *col.CurValue = Variant::Null();
    }
  }
}

}  // namespace

// Tries the sources in order: the column's total format, a listed text for the value, a whole
// number for counts, then the field type. A type that is not numeric gives an empty text.
std::string GetTotalText(TRF* run, TCol& col, std::int32_t level) {
  if (!col.TotalFormat.empty()) {
    const auto& eval = LirnServices().EvalFormatString;
    if (!eval) return "";
    TCol* saved = run->FCurCol;
    // The format may refer to the current column, so this one takes its place for the evaluation
    // and the former one comes back even after an exception.
    run->FCurCol = &col;
    std::string text;
    try {
      text = eval(run, col.TotalFormat, 2147483647, 2147483647, col.Width, 1, level, false, false);
    } catch (...) {
      run->FCurCol = saved;
      throw;
    }
    run->FCurCol = saved;
    return text;
  }
  const double total = GetTotal(col, level, LevelRows(run, level));
  // The two lists may differ in length; entries without a partner are ignored.
  const size_t pairs = std::min(col.ListValues.size(), col.ListTexts.size());
  for (size_t i = 0; i < pairs; ++i) {
    double listed = 0;
    // Values are compared as numbers, and a listed value that does not parse is passed over.
    if (TryStrToFloat(col.ListValues[i], listed) && listed == total) return col.ListTexts[i];
  }
  // Tested before the field type, because a count over a text column is still a number and would
  // otherwise come out empty.
  if (IsCountKind(col.TotalKind)) return FormatFloat("0", total);
  switch (col.FieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return FormatFloat("0", total);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return col.DisplayFormat.empty() ? FloatToStr(total) : FormatFloat(col.DisplayFormat, total);
    default:
      return "";
  }
}

// Builds a temporary span over the covered columns so that FitSpanCellProps can work out the
// properties; the result alone is kept, on the page's group rows.
void MergeLegendCell(TRF* run, TGrpRows& rows, const TGroupBy& level,
                     const std::vector<const TCol*>& covered, const TCol* before) {
  TSpanTextRow legend;
  legend.OwnProps = level.LegendProps;
  legend.Cols = covered;
  legend.Before = before;
  FitSpanCellProps(run, legend);
  rows.LegendProps = legend.Props;
}

// Writes the totals row of a level for one page, either in the tail or, with isTail false, inside
// the head. The columns must already be selected for the page, since OnPage is read throughout.
void WriteTailRow(TRF* run, std::int32_t page, std::int32_t levelIndex, bool isTail, bool hidden) {
  TReportPart& part = RowsPart(run);
  TGroupBy& level = *part.FGroupBys.GetItem(levelIndex);
  TCols& cols = part.FCols;
  TGrpRows& rows = PageGrpRows(run, page);
  // The page may hold fewer row templates than the part has levels; such a level has no totals row
  // there.
  if (static_cast<size_t>(levelIndex) >= rows.Items.size()) return;
  TVirRow* row = rows.Items[static_cast<size_t>(levelIndex)].TotalsRow.get();
  if (!row) return;
  const auto& execute = LirnServices().ExecuteFormat;
  if (level.LegendSet && level.LegendFormat && execute)
    rows.LegendText = execute(run, level.LegendFormat, run->FHPages->Pages.front().Width,
                              RowsPage(run, page).Width, 2147483647, 0, nullptr, -1);
  // The totals row shows its texts in the cells of the body, which get
  // theirs back afterwards (a head showing totals comes before the body).
  std::vector<TCellProp> savedProps;
  std::vector<std::string> savedTexts;
  savedProps.reserve(static_cast<size_t>(cols.Count()));
  savedTexts.reserve(static_cast<size_t>(cols.Count()));
  const bool tabular = RowsTabular(run);
  // The legend covers the columns the page's template gave it.
  std::int32_t legendFrom = 0, legendTo = -1;
  // The range from 0 to -1 contains no number, so no column falls under the legend and all those
  // on the page show their totals.
  if (!PickLegendCols(run, level, legendFrom, legendTo)) {
    legendFrom = 0;
    legendTo = -1;
  }
  std::vector<const TCellProp*> savedMarked;
  std::vector<const TCol*> legendCols;  // the legend's columns on the page
  const TCol* beforeLegend = nullptr;   // the visible column left of them
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    // Saved ahead of the OnPage test, so that index i of the saved lists is column i when they are
    // put back.
    savedProps.push_back(col.Props);
    savedTexts.push_back(col.Text);
    // The row's marks stay with the body row: the totals row starts from
    // its own properties, which level marks may overlay.
    savedMarked.push_back(col.MarkedProps);
    col.MarkedProps = nullptr;
    if (!col.OnPage) continue;
    if (static_cast<size_t>(levelIndex) < col.TailProps.size())
      MergeCellProps(run, col.Props, col.Props, col.TailProps[static_cast<size_t>(levelIndex)]);
    const bool inLegend = col.VisibleNo >= legendFrom && col.VisibleNo <= legendTo;
    // The legend covers these cells, so they get no total text and no red.
    if (inLegend) {
      legendCols.push_back(&col);
      continue;
    }
    if (col.VisibleNo < legendFrom) beforeLegend = &col;
    col.Text = ShowsTotal(col) ? GetTotalText(run, col, levelIndex) : std::string();
    if (tabular && col.NegativeRed && ShowsTotal(col) &&
        GetTotal(col, levelIndex, LevelRows(run, levelIndex)) < 0)
      ShowRed(col);
  }
  // Red is undone first. After the properties were put back, RestoreRed would overwrite the body's
  // font color with the one saved from the totals row. It is needed besides, as it clears
  // RedShown.
  const auto restore = [&] {
    RestoreRed(cols);
    for (int i = 0; i < cols.Count(); ++i) {
      cols.GetItem(i)->Props = savedProps[static_cast<size_t>(i)];
      cols.GetItem(i)->MarkedProps = savedMarked[static_cast<size_t>(i)];
      cols.GetItem(i)->Text = std::move(savedTexts[static_cast<size_t>(i)]);
    }
  };
  try {
    // Comes after the totals texts were set, so a cell's own format replaces them.
    EvaluateCellFormats(run, cols);
    // Marks come after the tail properties were merged, since their overlay is built on the
    // column's current properties.
    if (part.FMarkForLevelGiven)
      if (const auto& marks = LirnServices().ApplyLevelMarks)
        marks(run, levelIndex, isTail ? glTTotal : glHTotal);
    // Opened after the cell formats have run, because a format can write output of its own and
    // close the table.
    OpenPageTable(run, page, levelIndex);
    row->Hidden = hidden;
    row->OutlineLevel = static_cast<std::int8_t>(
        level.LayerOutline[static_cast<size_t>(isTail ? glTTotal : glHTotal)]);
    // Waits for the marks, so the covered columns are passed on with their final properties.
    if (level.LegendSet) MergeLegendCell(run, rows, level, legendCols, beforeLegend);
    std::string& out = row->Output;
    out.clear();
    row->Write(out);
    if (!out.empty()) WriteToPage(run, page, out, pltTable);
    // Totals inside a head can lie among the frozen or through rows and feed those counters.
    // Totals in a tail add to the page's rows alone.
    if (!isTail)
      AddLayerRows(run, page, glHTotal, levelIndex, TemplateRows(*row));
    else
      CountPageRows(run, page, TemplateRows(*row));
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- Heads and tails -----------------------------------------------------------------------

namespace {

// Changes the columns' properties in place and does not undo it: WriteGroupHead saves them before
// the page loop and puts them back after it.
void PrepareHeadCells(TRF* run, std::int32_t page, std::int32_t levelIndex, bool isHead) {
  SelectPageCols(run, page);
  TCols& cols = RowsPart(run).FCols;
  const auto& execute = LirnServices().ExecuteFormat;
  const std::int32_t firstWidth = run->FHPages->Pages.front().Width;
  const std::int32_t pageWidth = RowsPage(run, page).Width;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.OnPage) continue;
    // Without a head text, or without the format service, the plain caption is shown.
    if (col.HeadText && execute)
      col.HeadCellText = execute(run, col.HeadText, pageWidth, firstWidth, col.Width, 0, &col, i);
    else
      col.HeadCellText = col.Caption;
    if (static_cast<size_t>(levelIndex) < col.HeadProps.size()) {
      const TCellProp& head = col.HeadProps[static_cast<size_t>(levelIndex)];
      MergeCellProps(run, col.Props, col.Props, head);
      // A spreadsheet shows a head's title through the head's own data
      // style, never the body's: a number style without a text section
      // shows a title as nothing.
      if (run->FRepType == rtFlatODS) col.Props.NumberFormat = head.NumberFormat;
    }
    col.MarkedProps = nullptr;  // level marks overlay the head's own properties
  }
  EvaluateCellFormats(run, cols, &TCol::HeadCellText);
  if (RowsPart(run).FMarkForLevelGiven)
    if (const auto& marks = LirnServices().ApplyLevelMarks)
      marks(run, levelIndex, isHead ? glHHead : glTHead);
}

TRowHideType LayerRule(const TGroupBy& level, TGroupLayer layer) {
  return level.LayerHide[static_cast<size_t>(layer)];
}

// Whether the text was written.
bool WriteLayerText(TRF* run, std::int32_t page, TGroupBy& level, bool head, bool text1,
                    TGroupLayer layer, std::int32_t levelIndex, std::int32_t totalsLevel,
                    bool hidden, bool count) {
  // The page kind picks the first, middle or last variant of the text. If the level has none for
  // it, nothing is written.
  const int variant = GetPageKind(run, page);
  TFormatCommands* format = GetLayerObject(level, head, text1, variant, false);
  if (!format) return false;
  // A slot that shows the group's caption takes its content from the columns, and the format is
  // told so before it runs.
  if (variant >= 0 && variant <= 2 &&
      level.LayerSlots[static_cast<size_t>(LayerSlotIndex(head ? 0 : 1, text1 ? 0 : 1, variant))]
          .GroupCaption)
    format->ReadsColumns = true;
  // The placements are kept in the order head text 1, head text 2, tail text 1, tail text 2, as 0
  // to 3.
  const size_t slot = static_cast<size_t>(head ? (text1 ? 0 : 1) : (text1 ? 2 : 3));
  run->FCurLayer = layer;
  const std::int32_t before = PageLines(run, page).Count();
  WritePageText(run, page, format, level.TextModes[slot],
                level.LayerOutline[static_cast<size_t>(layer)], totalsLevel, hidden, count);
  // An empty text writes nothing, and nothing is counted.
  if (PageLines(run, page).Count() == before) return false;
  if (count) CountLayerRows(run, page, layer, levelIndex);
  return true;
}

}  // namespace

// Writes a level's head in the order text 1, column titles, column numbers, totals, text 2. With
// isHead false it repeats just the titles and numbers inside a tail; force shows the titles even
// if the level keeps them off.
void WriteGroupHead(TRF* run, std::int32_t levelIndex, bool force, bool isHead,
                    std::uint32_t layerSet, TRowHideType action) {
  TReportPart& part = RowsPart(run);
  TGroupBy& level = *part.FGroupBys.GetItem(levelIndex);
  run->FWritingHead = isHead;
  // The flag ends with the head: body rows written after it keep their
  // cells' types.
  struct TEndOfHead {
    TRF* run;
    ~TEndOfHead() { run->FWritingHead = false; }
  } endOfHead{run};
  // The row-count rules are asked for a real head only. A head repeated in a tail takes over the
  // set and action the tail has already decided.
  if (isHead) {
    std::uint32_t parts = 0;
    TRowHideType refined = rhtNone;
    if (!CheckHeadRowsLess(level, level.RowCounters[1], level.RowCounters[2], parts, refined))
      return;
    if (refined != rhtNone) {
      layerSet = parts;
      action = refined;
    }
  }
  run->FCurLayerLevel = levelIndex;
  // Once the saved totals are begun they must be ended again, which both the normal way out and
  // the exception path do.
  const bool useTotal = level.UseTotal && part.FSaveTtls;
  TLevelRows shown{};
  if (useTotal)
    BeginLevelTotals(part.FCols, *part.FSaveTtls, part.FSaveTtlsCursor, levelIndex, shown,
                     run->FRepType == rtFlatODS, GroupCaptionColumn(run, levelIndex));
  const std::int32_t totalsLevel = level.UseTotal ? levelIndex : -1;
  std::vector<TCellProp> savedProps;
  std::vector<const TCellProp*> savedMarked;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    savedProps.push_back(part.FCols.GetItem(i)->Props);
    savedMarked.push_back(part.FCols.GetItem(i)->MarkedProps);
  }
  // The body row written after the heads keeps the marks of its row.
  const auto restoreProps = [&] {
    for (int i = 0; i < part.FCols.Count() && i < static_cast<int>(savedProps.size()); ++i) {
      part.FCols.GetItem(i)->Props = savedProps[static_cast<size_t>(i)];
      part.FCols.GetItem(i)->MarkedProps = savedMarked[static_cast<size_t>(i)];
    }
  };
  // Stands before the first layer, so that recording covers the head from its first line.
  if (part.FCopyGiven && levelIndex == part.FCopyLevel) BeginCopyGroup(run, levelIndex);
  try {
    for (std::int32_t page = 0; page < run->FHPages->Count(); ++page) {
      TCopyOnFirstPage copy(run, page);
      PrepareHeadCells(run, page, levelIndex, isHead);
      if (isHead) {
        const TLayerDecision text1 =
            DecideLayerRow(LayerRule(level, glHText1), action, layerSet, glHText1);
        if (text1.Write)
          WriteLayerText(run, page, level, true, true, glHText1, levelIndex, totalsLevel,
                         text1.Hidden, true);
      }
      TGrpRows& rows = PageGrpRows(run, page);
      TGrpRow* grp = static_cast<size_t>(levelIndex) < rows.Items.size()
                         ? &rows.Items[static_cast<size_t>(levelIndex)]
                         : nullptr;
      if ((level.HeadShown || force) && grp && grp->HeadRow) {
        const TGroupLayer layer = isHead ? glHHead : glTHead;
        const TLayerDecision decision =
            DecideLayerRow(LayerRule(level, layer), action, layerSet, layer);
        if (decision.Write) {
          run->FCurLayer = layer;
          OpenPageTable(run, page, levelIndex);
          TVirRow& row = *grp->HeadRow;
          row.Hidden = decision.Hidden;
          row.OutlineLevel = static_cast<std::int8_t>(level.LayerOutline[static_cast<size_t>(layer)]);
          if (part.FUnionCols.Count() > 0)
            if (const auto& inherit = LirnServices().InheritCellProps) inherit(run, page, levelIndex);
          std::string& out = row.Output;
          out.clear();
          // Covers the writing of this one row and is cleared on an exception too, so other rows
          // are not taken for head rows.
          run->FInHeadRow = true;
          try {
            row.Write(out);
          } catch (...) {
            run->FInHeadRow = false;
            throw;
          }
          run->FInHeadRow = false;
          if (!out.empty()) WriteToPage(run, page, out, pltTable);
          AddLayerRows(run, page, glHHead, levelIndex, TemplateRows(row));
        }
      }
      if (level.ShowNumCols && grp && grp->NumColsRow) {
        const TGroupLayer layer = isHead ? glHNumCols : glTNumCols;
        const TLayerDecision decision =
            DecideLayerRow(LayerRule(level, layer), action, layerSet, layer);
        if (decision.Write) {
          run->FCurLayer = layer;
          OpenPageTable(run, page, levelIndex);
          TVirRow& row = *grp->NumColsRow;
          row.Hidden = decision.Hidden;
          row.OutlineLevel =
              static_cast<std::int8_t>(level.LayerOutline[static_cast<size_t>(layer)]);
          std::string& out = row.Output;
          out.clear();
          row.Write(out);
          if (!out.empty()) WriteToPage(run, page, out, pltTable);
          // The row of column numbers is a single line whatever the template's level count, so 1
          // is passed and not TemplateRows.
          if (isHead)
            AddLayerRows(run, page, glHNumCols, levelIndex, 1);
          else
            CountPageRows(run, page, 1);
        }
      }
    }
    // Stands outside the page loop because WriteGroupTail goes through the pages itself. The
    // totals therefore follow the titles and numbers on each page.
    if (level.ShowTotalInHead && isHead) {
      run->FCurLayer = glHTotal;
      WriteGroupTail(run, levelIndex, false, layerSet, action);
      // The call above sets the level to -1 when it finishes, and the second head text still needs
      // it.
      run->FCurLayerLevel = levelIndex;
    }
    if (isHead) {
      const TLayerDecision text2 =
          DecideLayerRow(LayerRule(level, glHText2), action, layerSet, glHText2);
      if (text2.Write)
        for (std::int32_t page = 0; page < run->FHPages->Count(); ++page) {
          TCopyOnFirstPage copy(run, page);
          // Selected again, since the loops before this one left the columns set for the last
          // page.
          SelectPageCols(run, page);
          WriteLayerText(run, page, level, true, false, glHText2, levelIndex, totalsLevel,
                         text2.Hidden, true);
        }
    }
  } catch (...) {
    restoreProps();
    if (useTotal) EndLevelTotals(part.FCols, *part.FSaveTtls, levelIndex);
    run->FCurLayerLevel = -1;
    throw;
  }
  restoreProps();
  if (useTotal) EndLevelTotals(part.FCols, *part.FSaveTtls, levelIndex);
  run->FCurLayerLevel = -1;
}

// Writes a level's tail or, called from WriteGroupHead with isTail false, just the totals row
// inside the head. A tail goes in the order text 1, repeated head, totals, text 2.
void WriteGroupTail(TRF* run, std::int32_t levelIndex, bool isTail, std::uint32_t layerSet,
                    TRowHideType action) {
  TReportPart& part = RowsPart(run);
  TGroupBy& level = *part.FGroupBys.GetItem(levelIndex);
  run->FWritingHead = !isTail;
  if (isTail) {
    std::uint32_t parts = 0;
    TRowHideType refined = rhtNone;
    if (!CheckTailRowsLess(level, level.RowCounters[1], level.RowCounters[2], parts, refined))
      return;
    if (refined != rhtNone) {
      layerSet = parts;
      action = refined;
    }
  }
  run->FCurLayerLevel = levelIndex;
  run->FInTail = isTail;
  TLoadedTotals loaded;
  // Totals in a head come before the group's rows are read, so they are taken from the saved ones.
  // With UseTotal the head has already switched to them and must not do it twice.
  const bool switchTotals = !isTail && !level.UseTotal && part.FSaveTtls;
  TLevelRows shown{};
  // Undoes the steps in reverse: the loaded values go back first, then the saved totals are ended.
  // Runs on both ways out.
  const auto finish = [&] {
    loaded.Restore();
    if (switchTotals) EndLevelTotals(part.FCols, *part.FSaveTtls, levelIndex);
    run->FInTail = false;
    run->FCurLayerLevel = -1;
  };
  try {
    if (isTail) {
      // Loaded before the first text, because the texts of a tail read the totals as current
      // values.
      LoadLevelTotals(run, levelIndex, loaded);
      const TLayerDecision text1 =
          DecideLayerRow(LayerRule(level, glTText1), action, layerSet, glTText1);
      if (text1.Write)
        for (std::int32_t page = 0; page < run->FHPages->Count(); ++page) {
          TCopyOnFirstPage copy(run, page);
          SelectPageCols(run, page);
          if (WriteLayerText(run, page, level, false, true, glTText1, levelIndex, levelIndex,
                             text1.Hidden, false))
            CountPageRows(run, page,
                          CountMarkupRows(run->FRepType == rtFlatODS,
                                          PageLines(run, page).Last()->Text));
        }
      if (level.ShowHeadInTail) WriteGroupHead(run, levelIndex, true, false, layerSet, action);
      // The repeated head sets the level to -1 when it ends, so it is set again for the layers
      // that follow.
      run->FCurLayerLevel = levelIndex;
    } else if (switchTotals) {
      BeginLevelTotals(part.FCols, *part.FSaveTtls, part.FSaveTtlsCursor, levelIndex, shown,
                       run->FRepType == rtFlatODS, GroupCaptionColumn(run, levelIndex));
      LoadLevelTotals(run, levelIndex, loaded);
    } else if (!level.UseTotal) {
      LoadLevelTotals(run, levelIndex, loaded);
    }
    for (std::int32_t page = 0; page < run->FHPages->Count(); ++page) {
      TCopyOnFirstPage copy(run, page);
      SelectPageCols(run, page);
      if (level.TailShown || !isTail) {
        const TGroupLayer layer = isTail ? glTTotal : glHTotal;
        const TLayerDecision decision =
            DecideLayerRow(LayerRule(level, layer), action, layerSet, layer);
        run->FCurLayer = layer;
        if (decision.Write) WriteTailRow(run, page, levelIndex, isTail, decision.Hidden);
      }
      if (isTail) {
        const TLayerDecision text2 =
            DecideLayerRow(LayerRule(level, glTText2), action, layerSet, glTText2);
        if (text2.Write)
          WriteLayerText(run, page, level, false, false, glTText2, levelIndex, levelIndex,
                         text2.Hidden, false);
      }
    }
    // Comes after the last layer on the pages, so that the copies contain the whole tail.
    if (isTail && part.FCopyGiven && levelIndex == part.FCopyLevel) EndCopyGroup(run);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---- COPY ----------------------------------------------------------------------------------

void BeginCopyGroup(TRF* run, std::int32_t levelIndex) {
  TReportPart& part = RowsPart(run);
  // Off while the leading text is written, since that text stands once in front of the group and
  // is not part of the copies.
  part.FCopyRecording = false;
  part.FCopyLines.clear();
  if (part.FCopyTextFirst) WritePageText(run, 0, part.FCopyTextFirst, 0, -1, levelIndex, false, false);
  part.FCopyBetweenText.clear();
  // Evaluated once here; the same result is then used between all copies.
  if (part.FCopyTextBetween)
    if (const auto& execute = LirnServices().ExecuteFormat)
      part.FCopyBetweenText = execute(run, part.FCopyTextBetween, RowsPage(run, 0).Width,
                                      run->FHPages->Pages.front().Width, 2147483647, 0, nullptr,
                                      -1);
  // Turned on last, so the record starts with the head of the group.
  part.FCopyRecording = true;
}

void EndCopyGroup(TRF* run) {
  TReportPart& part = RowsPart(run);
  // Turned off before anything is written, or the copies would be added to the record again.
  part.FCopyRecording = false;
  const std::vector<std::string> record = std::move(part.FCopyLines);
  part.FCopyLines.clear();
  THLirnPage& first = RowsPage(run, 0);
  // The recorded lines carry their own table markup and bypass OpenPageTable, while the text
  // between copies closes the table. After each copy the flag is therefore set to what it was at
  // the end of the group.
  const bool tableOpen = first.TableOpen;
  // FCopies includes the group already written: 3 writes the record two more times, and 1 or less
  // writes none.
  for (std::int32_t copy = 1; copy < part.FCopies; ++copy) {
    if (!part.FCopyBetweenText.empty())
      WriteTextRow(run, 0, part.FCopyBetweenText, 0, -1, false, false);
    for (const std::string& line : record) WriteToPage(run, 0, line, pltTable);
    first.TableOpen = tableOpen;
  }
  if (part.FCopyTextLast) WritePageText(run, 0, part.FCopyTextLast, 0, -1, -1, false, false);
}

// ---- Start-up --------------------------------------------------------------------------------

namespace {

// The build chain asks for a level's head and tail; the ROWSLESS rules of
// the level refine them.
void WriteGroupHeadEntry(TRF* run, std::int32_t level) {
  // An empty layer set with rhtNone asks for no restriction, so the layers' own rules decide
  // unless the row-count check refines them.
  WriteGroupHead(run, level, false, true, 0, rhtNone);
}

void WriteGroupTailEntry(TRF* run, std::int32_t level) {
  WriteGroupTail(run, level, true, 0, rhtNone);
}

// The service passes a page and a format only. The text goes outside the table, with no outline or
// totals level, and its rows are not counted.
void WritePageTextEntry(TRF* run, std::int32_t page, TFormatCommands* format) {
  WritePageText(run, page, format, 0, -1, -1, false, false);
}

void InitializeQelLirnPrintRows() {
  // The rest of the engine calls the row writers through these entries. The group and page-text
  // ones need adapters, because the functions take more arguments than the service offers.
  TLirnServices& services = LirnServices();
  services.WriteBodyRow = &WriteBodyRow;
  services.WriteGroupHead = &WriteGroupHeadEntry;
  services.WriteGroupTail = &WriteGroupTailEntry;
  services.WritePageText = &WritePageTextEntry;
  services.CloseAllPageTables = &CloseAllPageTables;
}

// Kept for the side effect of its initializer, which registers the unit at program start; the
// entries are filled when the registered function runs.
[[maybe_unused]] const bool qelLirnPrintRowsRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_PrintRows", &InitializeQelLirnPrintRows, nullptr});

}  // namespace

}  // namespace qel
