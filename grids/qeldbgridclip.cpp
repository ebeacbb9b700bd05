// The data-bound grid and the clipboard: copying cells, rows and titles as
// tab-separated lines a spreadsheet reads, and taking such lines back as new
// records or one text as the value of a whole column. Every line the grid
// writes ends with a tab before its CR LF.
#include <vector>

#include "core/envhook.h"
#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "data/qelfieldutil.h"
#include "grids/qeldbgrid.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/clipbrd.h"

namespace qel {

namespace {

// The no-break space the display of numbers puts between thousands.
constexpr char kDbGridClipNbsp = '\xA0';

// A null field counts as not numeric, so callers may pass GetField() of a column without checking
// it first.
bool DbGridClipNumeric(TField* field) {
  if (!field) return false;
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
    case ftFMTBcd: return true;
    default: return false;
  }
}

std::string DbGridClipWithout(std::string text, const std::string& what) {
  return StringReplace(text, what, "", rfReplaceAll);
}

// Compares with '0' to '9' directly, so a sign, a separator or a no-break space makes the answer
// false, and so does an empty text.
bool DbGridClipAllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// Lines cut at CR LF; the last may end without it (an empty rest is no line).
std::vector<std::string> DbGridClipLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\n\r\nb" gives "a", "" and "b": an empty line in the middle is kept and becomes a record
  // of its own in PasteRows. "a\r\n" gives just "a", because start then equals the size and the
  // loop ends.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Gives one cell more than there are tabs: "a\tb\t" yields "a", "b" and "", and an empty line
// yields one empty cell. PasteRows cuts or pads the result to its number of columns.
std::vector<std::string> DbGridClipCells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cells;
}

}  // namespace

// ---- Copy -----------------------------------------------------------------------------------------

std::string TQELCustomDBGrid::ClipboardTitleLine(bool clean) {
  std::string line;
  // With grouped titles the caption comes from the extended titles; otherwise each column's own
  // title is used.
  const bool grouped = HasSumTitle() && ExtendedTitles()->LevelCount() > 0;
  for (int i = 0; i < Columns()->Count(); ++i) {
    TQELDBVector* vector = Column(i);
    if (grouped) {
      std::string caption;
      TExtendedTitle* title = nullptr;
      ExtendedTitles()->TitleAt(-2, i, caption, title);
      line += caption;
    } else {
      line += vector->Title()->Caption();
    }
    line += '\t';
  }
  if (clean) {
    // The hyphen goes together with its line break, so this must run before the bare "\r" is
    // removed: "Quan-\r\ntity" becomes "Quan\ntity" here and "Quantity" after the last step. In
    // the other order the hyphen would stay in the word.
    line = DbGridClipWithout(line, "-\r");
    line = DbGridClipWithout(line, "\r");
    line = DbGridClipWithout(line, "\n");
  }
  return line;
}

// Without all, just the selected cell is copied and the other three parameters have no effect.
// With all, the data set is walked from its first record and one line is built for each record
// taken.
void TQELCustomDBGrid::CopyToClipboard(bool all, bool withTitles, char decimalSeparator, bool selectedOnly) {
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  // The guard closes the clipboard on the early returns and on an exception too.
  ScopeExit close([&] { clipboard->Close(); });
  if (!all) {
    std::string text;
    if (TQELDBVector* vector = SelectedVector()) {
      vector->GetDisplayText(text);
      // Drops the grouping, so that a number shown as 1 234.5 is copied as 1234.5; the decimal
      // point stays as displayed.
      if (DbGridClipNumeric(vector->GetField())) text = DbGridClipWithout(text, std::string(1, kDbGridClipNbsp));
    }
    clipboard->SetAsText(text);
    return;
  }
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  std::string text;
  if (withTitles) text = ClipboardTitleLine(true) + "\r\n";
  dataSet->DisableControls();
  ScopeExit enable([&] { dataSet->EnableControls(); });
  // The wish for selected rows counts only where a multi-selection can exist; otherwise every
  // record is copied.
  const bool selection = selectedOnly && Options().Contains(dgMultiSelect) && IsDataActive();
  dataSet->First();
  while (!dataSet->Eof()) {
    if (!selection || bookmarks_->CurrentRowSelected()) {
      for (int i = 0; i < Columns()->Count(); ++i) {
        TQELDBVector* vector = Column(i);
        TField* field = vector->GetField();
        std::string cell;
        vector->GetDisplayText(cell);
        // A number loses its grouping and gets the wanted decimal separator: 1 234.5 with ','
        // becomes 1234,5. In a string field a text of 12 or more digits gets a no-break space at
        // its end instead; 11 digits are left as they are.
        if (DbGridClipNumeric(field)) {
          cell = DbGridClipWithout(cell, std::string(1, kDbGridClipNbsp));
          if (decimalSeparator != '.')
            cell = StringReplace(cell, ".", std::string(1, decimalSeparator), rfReplaceAll);
        } else if (field && field->DataType() == ftString && cell.size() > 11 && DbGridClipAllDigits(cell)) {
          // A spreadsheet keeps such a text as text, not as a rounded number.
          cell += kDbGridClipNbsp;
        }
        text += cell;
        text += '\t';
      }
      text += "\r\n";
    }
    dataSet->Next();
  }
  clipboard->SetAsText(text);
}

// ---- Paste ----------------------------------------------------------------------------------------

std::string TQELCustomDBGrid::CleanNumberText(const std::string& text, int vectorIndex) {
  TQELDBVector* vector = Column(vectorIndex);
  // Text for a column that isn't numeric goes through unchanged, spaces included. For a number "1
  // 234,5" becomes "1234,5"; the decimal separator is not converted.
  if (!vector || !DbGridClipNumeric(vector->GetField())) return text;
  std::string clean;
  for (char c : text)
    if (c != ' ' && c != kDbGridClipNbsp) clean += c;
  return clean;
}

// Fills from the current record down to the end, so records above it keep their values, and leaves
// the data set at Eof. The caller has to restore the place. LookupKeysOfName throws for an unknown
// or ambiguous name before the first Edit, so in that case no record has been changed.
void TQELCustomDBGrid::FillColumn(TField* field, const std::string& text) {
  TDataSet* dataSet = DataSet();
  // A lookup column is filled with the keys of the name, found once.
  const Variant keys = field->Lookup() ? LookupKeysOfName(field, text) : Variant();
  while (!dataSet->Eof()) {
    dataSet->Edit();
    if (field->Lookup())
      WriteLookupKeys(field, keys);
    else
      field->SetAsString(text);
    dataSet->Post();
    dataSet->Next();
  }
}

void TQELCustomDBGrid::PasteFromClipboard(TShiftState flags) {
  // The editor's paste tells what it left out, once its text is in.
  std::string text = Clipboard()->AsTextUntold();
  const bool ctrl = flags.Contains(ssCtrl);
  const bool fill = flags.Contains(ssAlt) && ctrl;
  // Ctrl+Shift forces the text into one cell even if it has several lines, and it wins over
  // Ctrl+Alt because single is tested first. Without these keys the text decides: "a\tb" goes into
  // the cell, "a\tb\r\n" becomes a new record.
  const bool single = (flags.Contains(ssShift) && ctrl) || (!fill && text.find("\r\n") == std::string::npos);
  TQELDBVector* vector = SelectedVector();
  TDataSet* dataSet = DataSet();
  if (!vector || !dataSet) return;
  if (single) {
    if (((!vector->ReadOnly() && CanEdit()) || AdminMode) && !EditorShowing()) SetEditorMode(true);
    // The editor takes the text over its selection (the whole cell when it
    // has just opened), within the field's length.
    if (EditorShowing() && InplaceEditor()) InplaceEditor()->PasteWithinLimit();
    return;
  }
  // Filling writes one column, so the rights of that column are checked here. Pasting rows checks
  // each column in PasteRows.
  if (fill && (vector->ReadOnly() || (!CanEdit() && !AdminMode))) return;
  text = Clipboard()->AsText();

  // Controls are disabled during the paste, except when filling a column whose link has several
  // display fields, that is, a space in their list.
  bool disable = true;
  if (fill)
    if (IrPropControl* control = GetPropControl(vector->GetField()))
      if (IrPropDesc* prop = control->GetPropDesc())
        if (IrLinkDesc* link = prop->GetLinkDesc()) disable = link->GetDisplayFields().find(' ') == std::string::npos;
  Variant keyValue;
  // FillColumn runs to the end of the data set, so the key of the starting record is taken now to
  // find it again.
  if (fill) keyValue = DataSetKeyValue(dataSet);
  if (disable) dataSet->DisableControls();
  TIntfRef<IBatchUpdateControl> batch = IntfOf<IBatchUpdateControl>(dataSet);
  if (batch) batch->SetBatchMode(true);
  // Also runs when a paste throws. Batch mode ends before the controls are enabled, and the return
  // to the starting record comes last; it is skipped when there are no key fields or no key value.
  ScopeExit done([&] {
    if (batch) batch->SetBatchMode(false);
    if (disable) dataSet->EnableControls();
    if (fill) {
      const std::string keyFields = DataSetKeyFields(dataSet);
      if (!keyFields.empty() && !VarIsEmpty(keyValue)) dataSet->Locate(keyFields, keyValue, {});
    }
  });
  if (fill)
    FillColumn(vector->GetField(), text);
  else
    PasteRows(text);
}

void TQELCustomDBGrid::PasteRows(const std::string& text) {
  TDataSet* dataSet = DataSet();
  std::vector<std::string> lines = DbGridClipLines(text);
  const std::string title = ClipboardTitleLine(false);
  // A first line equal to the grid's titles is taken as a heading and not as a record. The second
  // comparison accepts it without the tab at its end.
  if (!lines.empty() && (lines.front() == title || lines.front() + '\t' == title)) lines.erase(lines.begin());
  // Cells go into the current column and those to its right: with 5 columns and the current index
  // 2, count is 3.
  const int first = DataVector();
  const int count = Columns()->Count() - first;
  if (count <= 0) return;
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) names.push_back(Column(first + k)->FieldName());
  TRootEnv* env = GetRootEnv();
  const bool refreshEach = env && env->Aliases && IsOracle();
  TIntfRef<IBatchUpdateControl> batch = IntfOf<IBatchUpdateControl>(dataSet);
  for (const std::string& line : lines) {
    std::vector<std::string> cells = DbGridClipCells(line);
    // With count 3, "a\tb" becomes "a", "b", "" and the empty text is written as well; in
    // "a\tb\tc\td" the "d" is dropped.
    cells.resize(static_cast<std::size_t>(count));
    dataSet->Insert();
    for (int k = 0; k < count; ++k) {
      TQELDBVector* vector = Column(first + k);
      // The cell of a read-only column is skipped but still uses up its place, so the cells after
      // it stay under their own columns.
      if (vector->ReadOnly()) continue;
      TField* field = ListFieldByName(dataSet, names[static_cast<std::size_t>(k)]);
      const std::string& cell = cells[static_cast<std::size_t>(k)];
      if (field->Lookup())
        WriteLookupName(field, cell);
      else
        field->SetAsString(CleanNumberText(cell, first + k));
    }
    dataSet->Post();
    // Where refreshEach holds, the rows are refreshed after each posted record, even though the
    // caller has batch mode on.
    if (refreshEach && batch) batch->RefreshRows();
  }
}

}  // namespace qel
