/*
 * Keeps the title levels above a grid's vectors and handles the grid's painting, editing and mouse
 * input. Painting starts in DrawCell, which turns a column and row into a vector and an item and
 * hands the cell to the indicator, title or data routine. The data has one position, so code that
 * asks about another item moves there with MoveToItem and must move back afterwards, even when an
 * exception passes. Title levels store only counts, and the place of a title or vector is found by
 * summing the counts before it. A pressed in-cell button lives in pressedCol_ and pressedRow_, set
 * by PressCellButton, read while drawing and reset by MouseUp.
 */
#include "grids/qelsimplegrid.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include <algorithm>

#include "platform/rtl/format.h"
#include "platform/ui/forms.h"

namespace qel {

// ---- TGridVector -----------------------------------------------------------------------------

QEL_RTTI(TGridVector) {}

TPropertyAttributes TGridVector::GetAttributes() {
  return ReadOnly() ? TPropertyAttributes{paReadOnly} : TPropertyAttributes{};
}

// ---- TExtendedTitles -------------------------------------------------------------------------

QEL_RTTI(TExtendedTitle) {}
QEL_RTTI(TExtendedTitles) {}

// levels_ and heights_ run in parallel, one entry per level, so both must be emptied together.
void TExtendedTitles::Clear() {
  levels_.clear();
  heights_.clear();
  changed_ = false;
}

// An existing level without titles also gives -1. Callers that need the number of titles add 1:
// three titles give 2 here.
Integer TExtendedTitles::TitleCount(Integer level) const {
  return ValidLevel(level) ? static_cast<Integer>(levels_[static_cast<std::size_t>(level)].size()) - 1 : -1;
}

TExtendedTitle* TExtendedTitles::Titles(Integer level, Integer index) const {
  if (!ValidLevel(level) || index < 0 || index > TitleCount(level)) return nullptr;
  return levels_[static_cast<std::size_t>(level)][static_cast<std::size_t>(index)].get();
}

void TExtendedTitles::AddTitle(Integer level, Integer index, TExtendedTitle* title) {
  // Ownership is taken first, so each early return below frees the title. After the move into the
  // level the raw pointer is still good, because the level then holds the same object.
  std::unique_ptr<TExtendedTitle> owned(title);
  if (level < 0 || level > LevelCount()) return;
  if (level == LevelCount()) {
    levels_.emplace_back();
    // A height of 0 marks a level that has not been measured yet; ApplyHeights skips it.
    heights_.push_back(0);
  }
  Level& titles = levels_[static_cast<std::size_t>(level)];
  if (index < 0 || index > static_cast<Integer>(titles.size())) return;
  titles.insert(titles.begin() + index, std::move(owned));
  if (title->childCount_ == -1) {
    if (level == 0) {
      title->childCount_ = 1;
    } else {
      // The title takes the children that the titles before it leave over. With five titles on the
      // level below and a first title covering 2, a title added at index 1 gets 6 - 1 - 2 = 3. The
      // result never drops below 0.
      Integer left = TitleCount(level - 1) + 1;
      for (Integer i = 0; i < index; ++i) left -= std::max<Integer>(titles[static_cast<std::size_t>(i)]->childCount_, 0);
      title->childCount_ = std::max<Integer>(left, 0);
    }
  }
  // This must follow the child count, which it builds on. At level 0 the children are the vectors
  // themselves; higher up the vector counts of the covered children are added, so children with 2
  // and 3 vectors give 5.
  if (title->vectorCount_ == 0) {
    if (level == 0) {
      title->vectorCount_ = title->childCount_;
    } else {
      const Integer first = FirstChild(level, index);
      Integer vectors = 0;
      for (Integer i = first; i < first + title->childCount_; ++i)
        if (TExtendedTitle* child = Titles(level - 1, i)) vectors += child->vectorCount_;
      title->vectorCount_ = vectors;
    }
  }
}

// Sums the child counts of the titles before the index. With counts 2, 3 and 1, the title at index
// 2 starts at child 5. A count still at -1 adds nothing.
Integer TExtendedTitles::FirstChild(Integer level, Integer index) const {
  Integer first = 0;
  for (Integer i = 0; i < index; ++i)
    if (TExtendedTitle* title = Titles(level, i)) first += std::max<Integer>(title->childCount_, 0);
  return first;
}

Integer TExtendedTitles::ChildrenAt(Integer level, Integer index) const {
  TExtendedTitle* title = Titles(level, index);
  return title ? std::max<Integer>(title->childCount_, 0) : 0;
}

// Walks the spans until their running end passes the vector. With spans of 2 and 3 vectors, vector
// 1 is below the first end 2 and gives 0, vector 2 gives 1, and vector 7 falls through to the last
// title, 1. A level without titles gives -1.
Integer TExtendedTitles::TitleIndex(Integer level, Integer vectorIndex) const {
  if (!ValidLevel(level))
    throw Exception("TExtendedTitles.TitleIndex: Level out of bounds(" + std::to_string(level) + ")");
  if (vectorIndex < 0) return -1;
  const Level& titles = levels_[static_cast<std::size_t>(level)];
  Integer end = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    end += titles[i]->vectorCount_;
    if (vectorIndex < end) return static_cast<Integer>(i);
  }
  return static_cast<Integer>(titles.size()) - 1;
}

// With spans of 2 and 3 vectors, title 0 ends at vector 1 and title 1 at vector 4. An index past
// the end counts as the last title, and a negative one gives -1.
Integer TExtendedTitles::FieldIndex(Integer level, Integer titleIndex) const {
  if (!ValidLevel(level))
    throw Exception("TExtendedTitles.FieldIndex: TitleIndex or Level out of bounds(" + std::to_string(titleIndex) +
                    ", " + std::to_string(level) + ")");
  const Level& titles = levels_[static_cast<std::size_t>(level)];
  const Integer last = std::min<Integer>(titleIndex, static_cast<Integer>(titles.size()) - 1);
  Integer sum = 0;
  for (Integer i = 0; i <= last; ++i) sum += titles[static_cast<std::size_t>(i)]->vectorCount_;
  return sum - 1;
}

void TExtendedTitles::TitleAt(Integer levelCode, Integer vectorIndex, std::string& caption,
                              TExtendedTitle*& title) const {
  caption.clear();
  title = nullptr;
  // The code is the item number of the title row: -2 gives level 0 and -3 gives level 1, while the
  // vector titles' own -1 gives the invalid level -1 and so an empty answer.
  const Integer level = -levelCode - 2;
  if (!ValidLevel(level) || vectorIndex < 0 || levels_[static_cast<std::size_t>(level)].empty()) return;
  // TitleIndex answers with the last title for vectors beyond all spans, so they are turned away
  // here and get no caption.
  if (vectorIndex > FieldIndex(level, TitleCount(level))) return;
  const Integer index = TitleIndex(level, vectorIndex);
  title = Titles(level, index);
  const Integer start = index > 0 ? FieldIndex(level, index - 1) + 1 : 0;
  // The position is kept in the title itself, so every lookup overwrites the one before. With
  // spans 2 and 3, vector 3 lies in title 1, which starts at 2, and gets position 2.
  // DrawExtendedTitle uses it to find the first cell of the span.
  title->position_ = vectorIndex - start + 1;
  if (!title->caption_.empty() && title->caption_[0] == '-') title->caption_.clear();
  caption = title->caption_;
}

Integer TExtendedTitles::EmptyLevelsAbove(Integer levelCode, Integer vectorIndex) const {
  Integer count = 0;
  // Codes fall as the rows go up. From the vector titles (-1) with two levels it tries -2 and -3
  // and stops at -4, whose level 2 does not exist.
  for (Integer code = levelCode - 1; -code - 2 < LevelCount(); --code) {
    std::string caption;
    TExtendedTitle* title = nullptr;
    TitleAt(code, vectorIndex, caption, title);
    if (!caption.empty()) break;
    ++count;
  }
  return count;
}

TTextGrid* TExtendedTitles::Grid() const { return vectors_ ? vectors_->Grid() : nullptr; }

void TExtendedTitles::AdjustHeights() {
  TTextGrid* grid = Grid();
  if (!grid) return;
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  // Works from the top row down, because a lower title may reach up over empty rows, and their
  // heights must be settled before they are counted as available.
  for (Integer level = LevelCount() - 1; level >= 0; --level) {
    // With two levels and three fixed items, level 1 lands on row 0 and level 0 on row 1, leaving
    // row 2 for the vector titles.
    const Integer row = grid->FixedItemCount() - level - 2;
    if (row < 0 || row >= grid->RowCount()) continue;
    Integer first = 0;
    for (const auto& title : levels_[static_cast<std::size_t>(level)]) {
      const Integer vector = first;
      // The running start must advance before titles without a caption are skipped, or the titles
      // after them would be looked up at the wrong vector.
      first += title->vectorCount_;
      if (title->caption_.empty()) continue;
      canvas->Font()->Assign(grid->FixedFormat()->Font());
      if (title->fontSize_ > 0) canvas->Font()->SetSize(title->fontSize_);
      const Integer needed = canvas->TextHeight("Wg") + 3;
      Integer available = grid->RowHeights(row);
      const Integer above = EmptyLevelsAbove(-level - 2, vector);
      for (Integer r = row - above; r < row; ++r)
        if (r >= 0) available += grid->RowHeights(r);
      // Only the missing part is added. If 19 pixels are needed and the row has 17, it grows to
      // 19; with an empty row of 17 above it, 34 are available and nothing changes.
      if (available < needed) grid->SetRowHeights(row, grid->RowHeights(row) + needed - available);
    }
    heights_[static_cast<std::size_t>(level)] = grid->RowHeights(row);
  }
}

void TExtendedTitles::ApplyHeights() {
  TTextGrid* grid = Grid();
  if (!grid) return;
  for (Integer level = 0; level < LevelCount(); ++level) {
    const Integer row = grid->FixedItemCount() - level - 2;
    const Integer height = heights_[static_cast<std::size_t>(level)];
    if (height != 0 && row >= 0 && row < grid->RowCount()) grid->SetRowHeights(row, height);
  }
}

void TExtendedTitles::MoveTitle(Integer level, Integer fromIndex, Integer toIndex) {
  changed_ = true;
  if (fromIndex == toIndex) return;
  if (level < 0) {
    if (vectors_ && fromIndex >= 0 && fromIndex < vectors_->Count() && toIndex >= 0 && toIndex < vectors_->Count())
      vectors_->Items(fromIndex)->SetIndex(toIndex);
    return;
  }
  if (!ValidLevel(level)) return;
  Level& titles = levels_[static_cast<std::size_t>(level)];
  const Integer count = static_cast<Integer>(titles.size());
  if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count) return;
  // The block of the level below goes first, one child at a time: to the
  // end of the target's children when moving right, to their start when
  // moving left.
  const Integer children = ChildrenAt(level, fromIndex);
  // Both positions come from the child counts of this level, which the moves below do not touch,
  // so they hold for the whole loop. This level's own title must therefore move last.
  const Integer from = FirstChild(level, fromIndex);
  if (fromIndex < toIndex) {
    const Integer target = FirstChild(level, toIndex) + ChildrenAt(level, toIndex) - 1;
    // After each move the next child slides into the same start, so both indexes stay fixed.
    // Moving a title of 2 past one of 3 moves 0 to 4 twice: a b c d e becomes b c d e a, then c d
    // e a b.
    for (Integer k = 0; k < children; ++k) MoveTitle(level - 1, from, target);
  } else {
    const Integer target = FirstChild(level, toIndex);
    // To the left nothing slides into the start, so both indexes advance. Moving the title of 3
    // before the title of 2 moves 2 to 0, 3 to 1 and 4 to 2, which turns a b c d e into c d e a b.
    for (Integer k = 0; k < children; ++k) MoveTitle(level - 1, from + k, target + k);
  }
  auto moved = std::move(titles[static_cast<std::size_t>(fromIndex)]);
  titles.erase(titles.begin() + fromIndex);
  // toIndex is the final place, counted after the title was taken out. As it is below the old
  // count, it is at most the end of the shortened list.
  titles.insert(titles.begin() + toIndex, std::move(moved));
}

// ---- TGridVectors ----------------------------------------------------------------------------

QEL_RTTI(TGridVectors) {}

// The titles object keeps a plain pointer back to this collection, through which it reaches the
// grid and moves vectors.
TGridVectors::TGridVectors(TTextGrid* grid, TClass itemClass)
    : TTextVectors(grid, itemClass), extendedTitles_(new TExtendedTitles(this)) {}

TGridVectors::~TGridVectors() {
  // The vectors are cleared while the titles object still exists, so ExtendedTitles() stays usable
  // until Clear has finished.
  Clear();
  delete extendedTitles_;
}

// ---- TSimpleGrid -----------------------------------------------------------------------------

QEL_RTTI(TSimpleGrid) {
  // The defaults given here match the initial values of the fields in the class; change both
  // together.
  c.Property("NullIsFalse", &TSimpleGrid::NullIsFalse, &TSimpleGrid::SetNullIsFalse).Default(false);
  c.Property("DefaultDrawingTitle", &TSimpleGrid::DefaultDrawingTitle, &TSimpleGrid::SetDefaultDrawingTitle)
      .Default(true);
  c.Property("OnDrawIndicatorColumn", &TSimpleGrid::OnDrawIndicatorColumn, &TSimpleGrid::OnDrawIndicatorColumn);
  c.Property("OnVectorMoved", &TSimpleGrid::OnVectorMoved, &TSimpleGrid::OnVectorMoved);
}

TSimpleGrid::TSimpleGrid(TComponent* owner) : TTextGrid(owner) {
  // Turns off the base grid's own cell drawing, since DrawCell paints the whole cell. The
  // qualified call leaves this class's defaultDrawing_ alone, which has its own meaning and starts
  // as true.
  TCustomGrid::SetDefaultDrawing(false);
  HideEditor();
}

// GridVectors() casts the collection without a check, so an override must also return a
// TGridVectors or a class derived from it.
TTextVectors* TSimpleGrid::CreateVectors() { return new TGridVectors(this, TGridVector::StaticClass()); }

void TSimpleGrid::SetDefaultDrawing(bool value) {
  if (defaultDrawing_ == value) return;
  defaultDrawing_ = value;
  Invalidate();
}

void TSimpleGrid::SetDefaultDrawingTitle(bool value) {
  if (defaultDrawingTitle_ == value) return;
  defaultDrawingTitle_ = value;
  Invalidate();
}

// ---- Questions with an answer here

bool TSimpleGrid::CanAcceptKey(char key) {
  TGridVector* vector = IsDataActive() ? CurrentGridVector() : nullptr;
  return vector && vector->AcceptsKey(key);
}

// EditorIsReadOnly answers with the opposite of this. Editing needs the grid's permission, active
// data and a current vector that agrees to be modified.
bool TSimpleGrid::CanEditCell() {
  if (!allowEditing_ || GetReadOnly() || !IsDataActive()) return false;
  TGridVector* vector = CurrentGridVector();
  return vector && vector->CanModify();
}

void TSimpleGrid::DoCellClick(TGridVector* column) {
  if (OnCellClick) OnCellClick(column);
}

void TSimpleGrid::DoTitleClick(TGridVector* column) {
  if (OnTitleClick) OnTitleClick(column);
}

void TSimpleGrid::DoDrawTitleCell(TObject* sender, const TRect& rect, const std::string& caption,
                                  TGridVector* column) {
  if (OnDrawTitleCell) OnDrawTitleCell(sender, rect, caption, column);
}

void TSimpleGrid::DoDrawColumnCell(const TRect& rect, Integer dataCol, TGridVector* column, TGridDrawState state) {
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TSimpleGrid::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TSimpleGrid::DoEllipsisClick() {
  if (OnEllipsisClick) OnEllipsisClick(this);
}

void TSimpleGrid::GetCellText(std::string& text, TGridVector* vector, Integer, Integer) {
  vector->GetDisplayText(text);
  const char mask = vector->GetPasswordChar();
  // The mask replaces the text one for one and keeps its length, so a value of "abc" with mask '*'
  // shows as "***".
  if (mask != '\0') text.assign(text.size(), mask);
}

// Vectors are columns only while the grid is not flipped. Grid columns also count the indicator,
// so both ends are converted to vector indexes first.
void TSimpleGrid::ColumnMoved(Integer fromCol, Integer toCol) {
  if (!flipped_) VectorMoved(GridIndexToVector(fromCol), GridIndexToVector(toCol));
}

void TSimpleGrid::RowMoved(Integer fromRow, Integer toRow) {
  if (flipped_) VectorMoved(fromRow, toRow);
}

void TSimpleGrid::ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) {
  if (isColumn)
    ColumnMoved(fromIndex, toIndex);
  else
    RowMoved(fromIndex, toIndex);
}

void TSimpleGrid::VectorMoved(Integer fromIndex, Integer toIndex) {
  TExtendedTitles* titles = ExtendedTitles();
  const Integer levels = titles->LevelCount();
  if (levels > 0) {
    // The lowest level whose two blocks share a title one level up moves;
    // without one the top level's blocks move.
    Integer level = levels - 1;
    // With one level and spans of 2 and 3 vectors, dragging vector 0 to 1 stays inside a title and
    // moves just the vector (level -1). Dragging 0 to 3 leaves the title, so level stays 0 and
    // title 0 moves to 1 with both its vectors.
    for (Integer l = -1; l < levels - 1; ++l)
      if (titles->TitleIndex(l + 1, fromIndex) == titles->TitleIndex(l + 1, toIndex)) {
        level = l;
        break;
      }
    if (level < 0)
      titles->MoveTitle(-1, fromIndex, toIndex);
    else
      titles->MoveTitle(level, titles->TitleIndex(level, fromIndex), titles->TitleIndex(level, toIndex));
  }
  if (OnVectorMoved) OnVectorMoved(this, fromIndex, toIndex);
}

// ---- Painting

void TSimpleGrid::DrawCell(Integer col, Integer row, const TRect& cellRect, TGridDrawState state) {
  if (!CanPaint() || IsLoading() || !IsDataActive() || Vectors()->Count() == 0) return;
  TCanvas* canvas = Canvas();
  TRect rect = cellRect;
  const bool fixed = state.Contains(gdFixed);
  // The lines are drawn here along the bottom and right edges, and the rectangle then shrinks by a
  // pixel each way so that the content does not paint over them.
  if (!fixed && Options().Contains(goVertLine) && Options().Contains(goHorzLine)) {
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(GridLineColor());
    canvas->MoveTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Right, rect.Bottom - 1);
    canvas->MoveTo(rect.Right - 1, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Bottom);
    --rect.Right;
    --rect.Bottom;
  }
  Integer vectorIndex = 0, item = 0;
  // The signs decide the branch: a negative vector in a fixed cell is the indicator, item -1 the
  // vector titles, and items from -2 down the extended title levels.
  ColRowToVectorItem(col, row, vectorIndex, item);
  TTextFormat* format = fixed ? FixedFormat() : Format();
  if (fixed && vectorIndex < 0) {
    DrawIndicatorCell(item, rect, format);
    return;
  }
  TGridVector* vector = GridVectorAt(vectorIndex);
  if (!vector || !vector->Visible()) return;
  if (item < 0) {
    DrawTitleCell(vector, col, row, item, vectorIndex, rect, format, state);
    return;
  }
  format = vector->GetFormatOfKind(FormatKind::Data);
  // In the active item the focused current cell is highlighted unless it is being edited. Its
  // other cells get a format of their own only in a flipped grid.
  if (item == GetActiveItem()) {
    if (vectorIndex == GetDataVector() && Focused() && !IsEditingCell())
      format = vector->GetFormatOfKind(FormatKind::Highlight);
    else if (flipped_)
      format = vector->GetFormatOfKind(FormatKind::FlippedCurrent);
  }
  DrawDataCell(vector, col, row, item, vectorIndex, rect, format, state);
  TCustomForm* form = GetParentForm(this);
  // Comes after DrawDataCell so that the cell's content does not cover the focus rectangle.
  if (defaultDrawing_ && state.Contains(gdSelected) && Focused() && !IsDesigning() &&
      !Options().Contains(goRowSelect) && form && form->ActiveControl() == this && IsLayoutReady())
    canvas->DrawFocusRect(rect);
}

Integer TSimpleGrid::IndicatorGlyphOf(Integer item) {
  const Integer active = GetActiveItem();
  bool selected = false;
  if (item >= 0) {
    // IsItemSelected answers for the item the data is positioned on, so the data visits the item
    // and returns to the active one on both paths. Negative items are no data and cause no move.
    MoveToItem(item);
    try {
      selected = IsItemSelected();
    } catch (...) {
      MoveToItem(active);
      throw;
    }
    MoveToItem(active);
  }
  if (item != active && !selected) return -1;
  const Integer glyph = GetIndicatorGlyph();
  if (glyph == Glyph::Arrow && selected) return item == active ? Glyph::MultiArrow : Glyph::MultiDot;
  return glyph;
}

void TSimpleGrid::DrawIndicatorCell(Integer item, TRect rect, TTextFormat* format) {
  const Integer active = GetActiveItem();
  if (item == active) {
    format = SunkFixedFormat();
    indicatorRow_ = ItemToGridIndex(item);
  }
  const Integer glyph = IndicatorGlyphOf(item);
  // The indicator cells of all title rows paint one shared rectangle, from the top of the grid to
  // the end of the fixed rows, and so look like a single cell.
  if (!flipped_ && item < 0) {
    rect.Top = 0;
    rect.Bottom = TitleRowsHeight(0, FixedRows() - 1, 0);
  }
  if (OnDrawIndicatorColumn)
    OnDrawIndicatorColumn(this, rect, item == active, GetEditState());
  else
    DrawFormattedText(rect, format, "", glyph, 0);
}

void TSimpleGrid::DrawDataCell(TGridVector* vector, Integer col, Integer row, Integer item, Integer vectorIndex,
                               TRect rect, TTextFormat* format, TGridDrawState state) {
  const Integer remembered = GetActiveItem();
  // The text, the font colour and the draw event all read the data at its current position, so the
  // move comes before them and is undone only after the event. The position to return to was taken
  // beforehand.
  MoveToItem(item);
  try {
    const bool focusedCurrent = item == remembered && vectorIndex == GetDataVector() && Focused();
    const TColor fontColor = focusedCurrent ? -1 : GetCellFontColor(vector);
    std::string text;
    GetCellText(text, vector, item, vectorIndex);
    if (defaultDrawing_) {
      // HasCellButton counts from the first vector, so the indicator column is taken off.
      // PressCellButton makes the same conversion, and the two must agree.
      const Integer buttonLine = flipped_ ? row : col - 1;
      const bool button = item == remembered && HasCellButton(buttonLine) &&
                          (flipped_ || rect.Right - buttonWidth_ <= ClientWidth());
      // No glyph, and no glyph level either: the text starts at the cell's
      // edge, and ends where the cell's button begins, so that the button
      // never hides the value.
      TRect textRect = rect;
      // The text is drawn in a narrowed rectangle, so the whole cell is filled first. With a
      // button 16 wide, a cell ending at 180 leaves its text up to 164.
      if (button) {
        Canvas()->Brush()->SetColor(format->Color());
        Canvas()->FillRect(rect);
        textRect.Right = std::max<Integer>(textRect.Left, textRect.Right - buttonWidth_);
      }
      DrawCellText(textRect, format, vector, text, -1, -1, fontColor, vector->Alignment());
      if (button) DrawCellButton(col, row, 0);
    }
    DoDrawColumnCell(rect, vectorIndex, vector, state);
  } catch (...) {
    MoveToItem(remembered);
    throw;
  }
  MoveToItem(remembered);
}

TRect TSimpleGrid::ButtonRect(Integer col, Integer row) const {
  TRect rect = CellRect(col, row);
  rect.Left = rect.Right - buttonWidth_;
  return rect;
}

// Returns true only when the point is on a visible button, with right and bottom edges excluded:
// for a cell ending at 180, x from 164 to 179 hits. The cell is then remembered and repainted as
// pressed until MouseUp releases it.
bool TSimpleGrid::PressCellButton(Integer x, Integer y) {
  const TGridCoord cell = MouseCoord(x, y);
  if (cell.X < 0 || cell.Y < 0) return false;
  Integer vectorIndex = 0, item = 0;
  MouseToVectorItem(x, y, vectorIndex, item);
  // Only the active item's cells show their buttons (as they are drawn).
  if (item < 0 || item != GetActiveItem() || !HasCellButton(flipped_ ? cell.Y : cell.X - 1)) return false;
  const TRect button = ButtonRect(cell.X, cell.Y);
  if (!flipped_ && button.Left > ClientWidth()) return false;
  if (x < button.Left || x >= button.Right || y < button.Top || y >= button.Bottom) return false;
  pressedCol_ = cell.X;
  pressedRow_ = cell.Y;
  InvalidateCell(cell.X, cell.Y);
  return true;
}

void TSimpleGrid::DrawCellButton(Integer col, Integer row, Integer pressed) {
  if (!CanPaint()) return;
  TRect rect = CellRect(col, row);
  const Integer left = rect.Right - buttonWidth_;
  if (left > ClientWidth()) return;
  const bool down = pressed > 0 || (pressed == 0 && col == pressedCol_ && row == pressedRow_);
  TCanvas* canvas = Canvas();
  // One pixel is left free at the right and bottom of the cell.
  const TRect button = Rect(left, rect.Top, rect.Right - 1, rect.Bottom - 1);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(button);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  if (IsComboCell(col, row)) {
    // A small arrow pointing down, pushed down a pixel while pressed.
    const Integer cx = (button.Left + button.Right) / 2 + (down ? 1 : 0);
    const Integer cy = (button.Top + button.Bottom) / 2 + (down ? 1 : 0);
    canvas->Brush()->SetColor(clBtnText);
    canvas->Pen()->SetColor(clBtnText);
    canvas->Polygon({Point(cx - 3, cy - 1), Point(cx + 3, cy - 1), Point(cx, cy + 2)});
    return;
  }
  if (!down) {
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(button.Left, button.Bottom - 1);
    canvas->LineTo(button.Left, button.Top);
    canvas->LineTo(button.Right, button.Top);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->MoveTo(button.Right - 1, button.Top);
    canvas->LineTo(button.Right - 1, button.Bottom - 1);
    canvas->LineTo(button.Left - 1, button.Bottom - 1);
  } else {
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(button);
  }
  // The dots scale with the row height. A cell 17 high gives 18 / 8 = 2, and a button 16 wide
  // gives offset 7, so released dots of 2 pixels start at 3, 7 and 11 from the button's left edge.
  const Integer size = std::max<Integer>((rect.Bottom - rect.Top + 1) / 8, 1);
  const Integer offset = buttonWidth_ / 2 - 1 + (down ? 1 : 0);
  canvas->Brush()->SetColor(clBtnText);
  canvas->Pen()->SetColor(clBtnText);
  for (Integer x : {left + offset, left + offset - 2 * size, left + offset + 2 * size})
    canvas->Ellipse(x, rect.Top + offset, x + size, rect.Top + offset + size);
}

// Rows outside the grid are cut off and an empty range gives 0. Rows 0 to 2 of 17 pixels each make
// 51, or 53 with mode 1.
Integer TSimpleGrid::TitleRowsHeight(Integer from, Integer to, Integer mode) const {
  from = std::max<Integer>(from, 0);
  to = std::min<Integer>(to, RowCount() - 1);
  Integer height = 0;
  for (Integer row = from; row <= to; ++row) height += RowHeights(row);
  if (mode == 1 && to >= from) height += to - from;
  return height;
}

Integer TSimpleGrid::HeightOfRowsAbove(Integer row, Integer count) const {
  return count > 0 ? TitleRowsHeight(row - count, row - 1, 0) : 0;
}

Integer TSimpleGrid::RowWithCaptionBelow(Integer row, Integer vectorIndex) const {
  TExtendedTitles* titles = const_cast<TSimpleGrid*>(this)->ExtendedTitles();
  const Integer titleLine = ItemToGridIndex(-1);
  // Searches downwards and ends at the vector title line, so it finds a row even when no level has
  // a caption for the vector.
  for (Integer r = row + 1; r < titleLine; ++r) {
    std::string caption;
    TExtendedTitle* title = nullptr;
    titles->TitleAt(GridIndexToItem(r), vectorIndex, caption, title);
    if (!caption.empty()) return r;
  }
  return titleLine;
}

void TSimpleGrid::DrawTitleCell(TGridVector* vector, Integer col, Integer row, Integer item, Integer vectorIndex,
                                TRect rect, TTextFormat* format, TGridDrawState state) {
  TExtendedTitles* titles = ExtendedTitles();
  if (item < -1) {
    if (!flipped_ && titles->LevelCount() > 0) DrawExtendedTitle(vector, col, row, item, vectorIndex, rect, state);
    return;
  }
  TTextTitle* title = vector->Title();
  const std::string caption = title->Caption();
  if (defaultDrawingTitle_) {
    // The title reaches up over the empty levels directly above it. With one empty row of 17
    // pixels, the top moves up by 17 and the caption is placed in the joined area.
    if (!flipped_ && titles->LevelCount() > 0 && FixedRows() > 1)
      rect.Top -= HeightOfRowsAbove(row, titles->EmptyLevelsAbove(item, vectorIndex));
    if (!HasSumTitle())
      DrawTitleCell(rect, format, title, caption, title->IndIndex(), -1, title->Alignment());
    else
      DrawTitleCell(rect, vector->GetFormatOfKind(FormatKind::Sum), title, caption, -1, -1, taRightJustify);
  }
  DoDrawTitleCell(this, rect, caption, vector);
}

void TSimpleGrid::DrawExtendedTitle(TGridVector* vector, Integer col, Integer row, Integer item,
                                    Integer vectorIndex, TRect rect, TGridDrawState state) {
  TExtendedTitles* titles = ExtendedTitles();
  std::string caption;
  TExtendedTitle* title = nullptr;
  titles->TitleAt(item, vectorIndex, caption, title);
  // Read right after the lookup, because later TitleAt calls may overwrite the title's position.
  const Integer position = title ? title->Position() : 1;
  // TitleAt gives a caption only together with a title, so past this branch title is not null.
  if (caption.empty()) {
    // The cell belongs to a lower title that reaches up over it.
    const Integer below = RowWithCaptionBelow(row, vectorIndex);
    // Going back through DrawCell paints the lower title as a whole, including the part that
    // reaches up over this cell. The recursion ends because each step goes to a lower row, at the
    // latest the vector titles.
    DrawCell(col, below, CellRect(col, below), state);
    return;
  }
  if (position >= 2) {
    // A later vector of the span: the span is drawn from its first cell.
    const Integer first = col - (position - 1);
    TRect firstRect = rect;
    // Steps back over the widths of the columns before this one. At position 3 in column 4 the
    // span starts at column 2; with columns of 50 and a left edge of 200, its first cell runs from
    // 100 to 150.
    for (Integer c = first; c < col; ++c) firstRect.Left -= ColWidths(c);
    firstRect.Right = firstRect.Left + ColWidths(first) - 1;
    DrawCell(first, row, Rect(firstRect.Left, firstRect.Top, firstRect.Right + 1, firstRect.Bottom + 1), state);
    return;
  }
  rect.Top -= HeightOfRowsAbove(row, titles->EmptyLevelsAbove(item, vectorIndex));
  // Only the first cell of a span gets here, and it widens to cover all the vectors of the title,
  // but not past the last column.
  for (Integer c = col + 1; c < col + title->VectorCount() && c < ColCount(); ++c) rect.Right += ColWidths(c);
  TTextFormat* format = vector->GetFormatOfKind(FormatKind::Fixed);
  TFont* font = format->Font();
  TFont saved;
  saved.Assign(font);
  const TNotifyEvent onChange = font->OnChange;
  // The format's font is only borrowed for this title. Its change event is detached so that
  // neither the temporary style nor the restoring of the font raises it, and it goes back only
  // after the font is restored, also on an exception.
  font->OnChange = nullptr;
  font->SetStyle(title->FontStyle());
  if (title->FontSize() > 0) font->SetSize(title->FontSize());
  try {
    const Integer glyph = HasSumTitle() ? vector->Title()->IndIndex() : -1;
    DrawTitleCell(rect, format, vector->Title(), caption, glyph, -1, title->Alignment());
  } catch (...) {
    font->Assign(&saved);
    font->OnChange = onChange;
    throw;
  }
  font->Assign(&saved);
  font->OnChange = onChange;
}

// ---- Editing

TGridVector* TSimpleGrid::VectorOfLine(Integer col, Integer row) {
  return GridVectorAt(GridIndexToVector(flipped_ ? row : col));
}

std::string TSimpleGrid::GetEditMask(Integer col, Integer row) {
  std::string text;
  if (IsDataActive())
    if (TGridVector* vector = VectorOfLine(col, row)) vector->GetEditMask(text);
  return text;
}

std::string TSimpleGrid::GetEditText(Integer col, Integer row) {
  std::string text;
  if (IsDataActive())
    if (TGridVector* vector = VectorOfLine(col, row)) vector->GetEditText(text);
  // editText_ is the one buffer for the cell being edited. It is filled here, overwritten by
  // SetEditText, compared by EditTextChanged and written to the current vector by ApplyEditText.
  // While the data is inactive it becomes empty.
  editText_ = text;
  return text;
}

void TSimpleGrid::SetEditText(Integer, Integer, const std::string& value) { editText_ = value; }

void TSimpleGrid::ApplyEditText() {
  if (TGridVector* vector = CurrentGridVector()) vector->SetEditText(editText_);
}

bool TSimpleGrid::EditTextChanged() {
  TGridVector* vector = CurrentGridVector();
  if (!vector) return false;
  std::string text;
  // Asks the vector for its text again, so the comparison is with what the data holds now, not
  // with what the editor started from.
  vector->GetEditText(text);
  return text != editText_;
}

bool TSimpleGrid::CanEditShow() { return IsLayoutReady() && inherited::CanEditShow(); }

bool TSimpleGrid::EditorFocused() const {
  TInplaceEdit* editor = InplaceEditor();
  return editor && EditorShowing() && editor->Focused();
}

// Does nothing without a window, during loading, or when the data has no active item. Otherwise
// the editor closes before the current cell moves, unless it is always shown.
void TSimpleGrid::SyncActiveItem() {
  if (!IsDataActive() || !HandleAllocated() || IsLoading()) return;
  const Integer active = GetActiveItem();
  const Integer current = DataItem();
  if (active == current || active < 0) return;
  if (!Options().Contains(goAlwaysShowEditor)) HideEditor();
  MoveColRow(flipped_, ItemToGridIndex(current), ItemToGridIndex(active));
}

void TSimpleGrid::KeyPress(char& key) {
  TGridVector* vector = CurrentGridVector();
  // A read-only vector swallows every key, Enter included, so neither the editor nor the inherited
  // handling sees it.
  if (vector && vector->ReadOnly()) {
    key = 0;
    SetEditorMode(false);
    return;
  }
  // Enter switches the editor on and off and is consumed by setting the key to 0. When the editor
  // is always shown, Enter takes the inherited path.
  if (key == '\r' && !Options().Contains(goAlwaysShowEditor)) {
    if (EditorShowing()) {
      HideEditor();
    } else {
      ShowEditor();
      if (TInplaceEdit* editor = InplaceEditor(); editor && EditorShowing()) editor->SelectAll();
    }
    key = 0;
    return;
  }
  inherited::KeyPress(key);
}

void TSimpleGrid::HeaderClick(bool isColumn, Integer index) {
  if (!isColumn) return;
  if (TGridVector* vector = GridVectorAt(GridIndexToVector(index))) DoTitleClick(vector);
}

void TSimpleGrid::TopLeftChanged() {
  inherited::TopLeftChanged();
  // Changing the number of fixed vectors may shift the current item, so it is noted here and put
  // back at the end.
  const Integer current = CurrentItem();
  if (LeftCol() > 1) fixedDataVectors_ = fixedDataVecs_;
  // The extra one stands for the indicator: two fixed data vectors make a count of 3. The
  // comparison avoids setting a count that is already in place.
  if (FixedVectorCount() > 0 && FixedVectorCount() != fixedDataVectors_ + 1)
    SetFixedVectorCount(fixedDataVectors_ + 1);
  if (CurrentItem() != current) SetCurrentItem(current);
}

void TSimpleGrid::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // Taken before the inherited call, which may end a sizing drag. The check further down needs the
  // earlier state, so that resizing a row or column is not reported as a cell click.
  const TGridState before = GridState();
  inherited::MouseUp(button, shift, x, y);
  // A release counts only when the press was recorded in this grid.
  if (!mouseDownHere_) return;
  mouseDownHere_ = false;
  if (button == mbLeft && pressedCol_ != -1 && pressedRow_ != -1) {
    // The cell is copied and the fields are reset before the click event, so a repaint during the
    // handler shows the button released.
    const Integer col = pressedCol_, row = pressedRow_;
    InvalidateCell(col, row);
    const TGridCoord cell = MouseCoord(x, y);
    const TRect button = ButtonRect(col, row);
    const bool inButton = x >= button.Left && x < button.Right && y >= button.Top && y < button.Bottom;
    pressedCol_ = pressedRow_ = -1;
    if (!IsComboCell(cell.X, cell.Y) && inButton) DoEllipsisClick();
  }
  if (before == gsRowSizing || before == gsColSizing) return;
  // A release over the open editor belongs to the editor and raises no cell click.
  if (TInplaceEdit* editor = InplaceEditor(); editor && EditorShowing()) {
    const TRect area = editor->BoundsRect();
    if (x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom) return;
  }
  Integer vector = 0, item = 0;
  MouseToVectorItem(x, y, vector, item);
  if (button == mbLeft && vector >= 0 && item >= 0) DoCellClick(CurrentGridVector());
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {

// Form text and scripts name these classes.
void InitializeSimpleGrid() {
  RegisterClasses({TSimpleGrid::StaticClass(), TGridVector::StaticClass(), TGridVectors::StaticClass()});
  RegisterScriptClasses({TSimpleGrid::StaticClass(), TGridVector::StaticClass(), TGridVectors::StaticClass()});
}

// The constant exists for its initialiser: it runs during static initialisation and hands the
// function above to the unit registry.
[[maybe_unused]] const bool simpleGridRegistered = RegisterUnit({UnitRank::qeltextstyles + 20, "qelsimplegrid", &InitializeSimpleGrid, nullptr});

}  // namespace

}  // namespace qel
