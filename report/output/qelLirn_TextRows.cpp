#include "report/output/qelLirn_TextRows.h"

#include <algorithm>
#include <cstring>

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

// A line of text of the cell between its separators, padded to the text
// width by the cell's alignment.
void AppendTextPiece(std::string& out, const TVirCell& cell, const std::string& text) {
  const std::string& left = TextLeftSep(cell);
  const std::string& right = TextRightSep(cell);
  const std::int32_t width = cell.TextWidth;
  if (width <= 0) {
    out += left;
    out += right;
    return;
  }
  // A value wider than its column (see KeepsTextWhole) is written whole,
  // the line growing past the column.
  if (text.size() > static_cast<size_t>(width)) {
    out += left;
    out += text;
    out += right;
    return;
  }
  // The piece is laid down as blanks in one append, and the separators and
  // the text are copied over them: the text padded, centring with the odd
  // blank on the right.
  const size_t length = text.size();
  const size_t missing = static_cast<size_t>(width) - length;
  const THAlign align = cell.CellProps().HAlign;
  const size_t before = align == haRight ? missing : align == haCenter ? missing / 2 : 0;
  const size_t start = out.size();
  out.append(left.size() + static_cast<size_t>(width) + right.size(), ' ');
  char* piece = out.data() + start;
  std::memcpy(piece, left.data(), left.size());
  std::memcpy(piece + left.size() + before, text.data(), length);
  std::memcpy(piece + left.size() + static_cast<size_t>(width), right.data(), right.size());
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

// Whether the row is one line of cells each showing its text as that line:
// a row on one level without rules, each visible cell without rules or a
// span, its text its one line (see TextIsOneLine) in a column of some
// width. Most body rows are: they need no layout.
bool IsOneLineRow(const TVirRow& row) {
  if (!row.LaidOut || !row.SingleLevel || row.HasLevelBoundCells || row.HasThresholdCells ||
      (row.WriteTopRule && !row.TopRule.empty()) || (row.WriteBottomRule && !row.BottomRule.empty()))
    return false;
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    if (cell.Visible && (cell.Spans() || cell.HasTopRule || cell.HasBottomRule ||
                         cell.TextWidth <= 0 || !TextIsOneLine(cell)))
      return false;
  }
  return true;
}

}  // namespace

void WritePlainTextRow(TVirRow& row, std::string& out) {
  out.clear();
  // The line that laying the row out would give: every visible cell's text
  // in its place, at the top of the cell's one line.
  if (IsOneLineRow(row)) {
    for (int i = 0; i < row.CellCount(); ++i) {
      TVirCell& cell = row.Cell(i);
      if (!cell.Visible) continue;
      AppendTextPiece(out, cell, cell.CellText());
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
