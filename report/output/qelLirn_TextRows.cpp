#include "report/output/qelLirn_TextRows.h"

#include <algorithm>

#include "platform/rtl/inplace.h"

namespace qel {

namespace {

const std::string& TextLeftSep(const TVirCell& cell) {
  return cell.AltSeps ? cell.AltLeftSep : cell.LeftSep;
}
const std::string& TextRightSep(const TVirCell& cell) {
  return cell.AltSeps ? cell.AltRightSep : cell.RightSep;
}

bool CoversLine(const TVirCell& cell, std::int32_t line) {
  return cell.TopOffset <= line && line < cell.TopOffset + cell.LineCount;
}

bool PassesThreshold(std::int32_t threshold, const TVirCell& cell) {
  return threshold >= 0 && threshold < cell.Lines.Count();
}

void AppendBlankOrRuleLine(std::string& out, const TVirCell& cell, std::int32_t k) {
  if (k == 0 && cell.HasTopRule && cell.PartsWritten <= 0) {
    out += cell.TopRuleLine;
    return;
  }
  if (k == cell.LineCount - 1 && cell.HasBottomRule && (!cell.Spans() || cell.InLastPart())) {
    out += cell.BottomRuleLine;
    return;
  }
  out += TextLeftSep(cell);
  if (cell.TextWidth > 0) out.append(static_cast<size_t>(cell.TextWidth), ' ');
  out += TextRightSep(cell);
}

// The size of a line of text of the cell between its separators: the text
// padded to the text width, or whole where it is wider (see KeepsTextWhole),
// the line growing past the column.
size_t TextPieceSize(const TVirCell& cell, const std::string& text) {
  const size_t width = static_cast<size_t>(std::max(cell.TextWidth, 0));
  return TextLeftSep(cell).size() + std::max(width, text.size()) + TextRightSep(cell).size();
}

// That line put over TextPieceSize blanks at piece: the separators and the
// text are copied over them, the text placed by the cell's alignment,
// centring with the odd blank on the right. Answers the piece's end.
// Inline: a body row puts one for every cell of every record.
[[gnu::always_inline]] inline char* PutTextPiece(char* piece, const TVirCell& cell,
                                                 const std::string& text) {
  const std::string& left = TextLeftSep(cell);
  const std::string& right = TextRightSep(cell);
  const size_t width = static_cast<size_t>(std::max(cell.TextWidth, 0));
  const size_t length = text.size();
  const size_t missing = width > length ? width - length : 0;
  const THAlign align = cell.CellProps().HAlign;
  const size_t before = align == haRight ? missing : align == haCenter ? missing / 2 : 0;
  piece = PutPiece(piece, left);
  PutPiece(piece + before, text);
  return PutPiece(piece + std::max(width, length), right);
}

// A line of text of the cell between its separators; a cell without width
// shows its separators alone.
void AppendTextPiece(std::string& out, const TVirCell& cell, const std::string& text) {
  static const std::string kNoText;
  const std::string& shown = cell.TextWidth > 0 ? text : kNoText;
  const size_t start = out.size();
  out.append(TextPieceSize(cell, shown), ' ');
  PutTextPiece(out.data() + start, cell, shown);
}

void AppendCellPiece(std::string& out, const TVirCell& cell, std::int32_t line) {
  const std::int32_t k = line - cell.TopOffset;
  if (k < cell.VOffset || k >= cell.VOffset + cell.Lines.Count())
    AppendBlankOrRuleLine(out, cell, k);
  else
    AppendTextPiece(out, cell, cell.Lines[k - cell.VOffset]);
}

void AppendSingleLevelLine(std::string& out, const TVirRow& row, std::int32_t line) {
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    if (cell.Visible && CoversLine(cell, line)) AppendCellPiece(out, cell, line);
  }
}

// From the left: the cell that starts at the next column and covers the
// line; the line ends at the first gap.
void AppendMultiLevelLine(std::string& out, const TVirRow& row, std::int32_t line) {
  std::int32_t col = 0;
  while (col < row.ColCount()) {
    const TVirCell* found = nullptr;
    for (int i = 0; i < row.CellCount() && !found; ++i) {
      const TVirCell& cell = row.Cell(i);
      if (cell.Visible && cell.FirstCol == col && CoversLine(cell, line)) found = &cell;
    }
    if (!found) break;
    AppendCellPiece(out, *found, line);
    col = std::max(found->LastCol, found->FirstCol) + 1;
  }
}

void AppendUnlaidLine(std::string& out, const TVirRow& row) {
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    out += cell.LeftSep;
    out += cell.CellText();
    out += cell.RightSep;
  }
}

// Each visible cell picks its separators; the first cell past its extra-
// rule threshold names the rule (before or after) that the row gets.
const TVirCell* ChooseSeparators(TVirRow& row, bool before) {
  const TVirCell* ruleCell = nullptr;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    if (before) cell.AltSeps = PassesThreshold(cell.AltThreshold, cell);
    const std::string& rule = before ? cell.ExtraRuleBefore : cell.ExtraRuleAfter;
    if (!ruleCell && PassesThreshold(cell.ExtraRuleThreshold, cell) && !rule.empty())
      ruleCell = &cell;
  }
  return ruleCell;
}

}  // namespace

void WriteTextLines(TVirRow& row, std::string& out, std::int32_t lineCount) {
  if (!row.LaidOut) {
    AppendUnlaidLine(out, row);
    return;
  }
  if (row.WriteTopRule && !row.TopRule.empty()) {
    out += row.TopRule;
    out += TextLineEnd;
  } else if (row.HasThresholdCells) {
    if (const TVirCell* cell = ChooseSeparators(row, true)) {
      out += cell->ExtraRuleBefore;
      out += TextLineEnd;
    }
  }
  for (std::int32_t line = 0; line < lineCount; ++line) {
    if (line > 0) out += TextLineEnd;
    if (row.SingleLevel)
      AppendSingleLevelLine(out, row, line);
    else
      AppendMultiLevelLine(out, row, line);
  }
  if (row.WriteBottomRule && !row.BottomRule.empty()) {
    out += TextLineEnd;
    out += row.BottomRule;
  } else if (row.HasThresholdCells) {
    if (const TVirCell* cell = ChooseSeparators(row, false)) {
      out += TextLineEnd;
      out += cell->ExtraRuleAfter;
    }
  }
}

namespace {

constexpr size_t kNotOneLine = static_cast<size_t>(-1);

// The size of the row's line when the row is one line of cells each showing
// its text as that line: a row on one level without rules, each visible
// cell without rules or a span, its text its one line (see TextIsOneLine) in
// a column of some width. Most body rows are: they need no layout. Else
// kNotOneLine.
size_t OneLineRowSize(const TVirRow& row) {
  if (!row.LaidOut || !row.SingleLevel || row.HasLevelBoundCells || row.HasThresholdCells ||
      (row.WriteTopRule && !row.TopRule.empty()) || (row.WriteBottomRule && !row.BottomRule.empty()))
    return kNotOneLine;
  size_t size = 0;
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    if (cell.Spans() || cell.HasTopRule || cell.HasBottomRule || cell.TextWidth <= 0 ||
        !TextIsOneLine(cell))
      return kNotOneLine;
    size += TextPieceSize(cell, cell.CellText());
  }
  return size;
}

}  // namespace

void WritePlainTextRow(TVirRow& row, std::string& out) {
  out.clear();
  // The line that laying the row out would give: every visible cell's text
  // in its place, at the top of the cell's one line. The line is laid down
  // as blanks in one piece and every cell's piece copied over its place.
  if (const size_t size = OneLineRowSize(row); size != kNotOneLine) {
    out.assign(size, ' ');
    char* piece = out.data();
    for (int i = 0; i < row.CellCount(); ++i) {
      TVirCell& cell = row.Cell(i);
      if (!cell.Visible) continue;
      piece = PutTextPiece(piece, cell, cell.CellText());
      cell.TopOffset = cell.VOffset = 0;
      cell.LineCount = 1;
    }
    return;
  }
  std::int32_t lineCount = 1;
  if (row.LaidOut) {
    for (int i = 0; i < row.CellCount(); ++i) MeasureCellLines(row.Cell(i));
    lineCount = LayoutTextLines(row);
  }
  WriteTextLines(row, out, lineCount);
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (cell.Visible && cell.Spans()) ConsumeCellLines(cell);
  }
}

}  // namespace qel
