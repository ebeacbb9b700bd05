#include "report/output/qelLirn_TextRows.h"

#include <algorithm>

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

// The text aligned into the width without a temporary: cut when longer,
// padded with blanks, centring with the odd blank on the right.
void AppendAligned(std::string& out, const std::string& text, std::int32_t width, THAlign align) {
  if (width <= 0) return;
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  if (length >= width) {
    out.append(text, 0, static_cast<size_t>(width));
    return;
  }
  const std::int32_t missing = width - length;
  const std::int32_t before = align == haRight ? missing : align == haCenter ? missing / 2 : 0;
  out.append(static_cast<size_t>(before), ' ');
  out += text;
  out.append(static_cast<size_t>(missing - before), ' ');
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

void AppendCellPiece(std::string& out, const TVirCell& cell, std::int32_t line) {
  const std::int32_t k = line - cell.TopOffset;
  if (k < cell.VOffset || k >= cell.VOffset + cell.Lines.Count()) {
    AppendBlankOrRuleLine(out, cell, k);
    return;
  }
  out += TextLeftSep(cell);
  AppendAligned(out, cell.Lines[k - cell.VOffset], cell.TextWidth, cell.CellProps().HAlign);
  out += TextRightSep(cell);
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
    out += "\r\n";
  } else if (row.HasThresholdCells) {
    if (const TVirCell* cell = ChooseSeparators(row, true)) {
      out += cell->ExtraRuleBefore;
      out += "\r\n";
    }
  }
  for (std::int32_t line = 0; line < lineCount; ++line) {
    if (line > 0) out += "\r\n";
    if (row.SingleLevel)
      AppendSingleLevelLine(out, row, line);
    else
      AppendMultiLevelLine(out, row, line);
  }
  if (row.WriteBottomRule && !row.BottomRule.empty()) {
    out += "\r\n";
    out += row.BottomRule;
  } else if (row.HasThresholdCells) {
    if (const TVirCell* cell = ChooseSeparators(row, false)) {
      out += "\r\n";
      out += cell->ExtraRuleAfter;
    }
  }
}

void WritePlainTextRow(TVirRow& row, std::string& out) {
  out.clear();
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
