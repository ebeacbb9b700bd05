/*
 * Puts a scrolling cell grid on Qt widgets and adds an in-place editor, a grid drawn by events and
 * a string grid with sparse cells. Columns and rows are two GridAxis objects holding count, fixed
 * lines, first scrolled line and custom sizes; painting, hit testing and scrolling take their
 * pixels from them. Changes of counts or sizes end in CountsChanged or Changed, which refresh the
 * bars, the cells and the editor's place. Keys, clicks and the wheel reach the current cell
 * through MoveCurrent, where derived grids can refuse. The scroll bars send scroll messages to the
 * grid, and afterwards take their position back from it.
 */
#include "platform/ui/grids.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

#include "platform/classes/reader.h"
#include "platform/classes/writer.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/forms.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

namespace {

constexpr char kIndexOutOfRange[] = "Grid index out of range";
constexpr char kFixedColTooBig[] = "Fixed column count must be less than column count";
constexpr char kFixedRowTooBig[] = "Fixed row count must be less than row count";
constexpr char kBadGridOperation[] = "Cannot insert or delete rows from grid";
// How far from a line's edge the mouse may be to size it.
constexpr Integer kSizingZone = 3;
// How far the mouse moves on a header before a click becomes a drag.
constexpr Integer kMoveThreshold = 4;
// One notch of the wheel: DoMouseWheel divides by it, so a delta of -240 gives two steps down.
constexpr Integer kWheelDelta = 120;

// Serves both as the constructor's start value and as the published default of Options, so a
// change here moves the two together.
const TGridOptions kDefaultOptions = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                                      goRangeSelect, goSmoothScroll};

}  // namespace

// ---- GridAxis ------------------------------------------------------------------------------------

namespace detail {

namespace {

// Visits lines from `from` upwards with their sizes until `visit` answers
// false, stepping through the custom sizes alongside.
template <class F>
void WalkUp(const GridAxis& axis, Integer from, F visit) {
  auto it = axis.sizes.lower_bound(from);
  for (Integer line = from; line < axis.count; ++line) {
    Integer size = axis.defaultSize;
    if (it != axis.sizes.end() && it->first == line) {
      size = it->second;
      ++it;
    }
    if (!visit(line, size)) return;
  }
}

// The same downwards from `from` to `to` (inclusive).
template <class F>
void WalkDown(const GridAxis& axis, Integer from, Integer to, F visit) {
  auto it = axis.sizes.upper_bound(from);
  for (Integer line = from; line >= to; --line) {
    Integer size = axis.defaultSize;
    if (it != axis.sizes.begin()) {
      auto prev = std::prev(it);
      if (prev->first == line) {
        size = prev->second;
        it = prev;
      }
    }
    if (!visit(line, size)) return;
  }
}

// The first line from which `line` shows wholly at the end of the view.
Integer FirstToShow(const GridAxis& axis, Integer line, Integer extent) {
  Integer room = extent - axis.FixedExtent();
  Integer used = 0;
  Integer result = line;
  WalkDown(axis, line, axis.fixed, [&](Integer l, Integer size) {
    used += size;
    if (used > room) return false;
    result = l;
    return true;
  });
  return result;
}

}  // namespace

// Does not check the range: a line without an entry, even one past the count, answers the default
// size. The public ColWidths and RowHeights check the index first.
Integer GridAxis::Size(Integer line) const {
  auto it = sizes.find(line);
  return it == sizes.end() ? defaultSize : it->second;
}

void GridAxis::SetSize(Integer line, Integer size) {
  // A size equal to the default is not stored, so the map holds just the deviations and its
  // emptiness can decide whether form text needs the sizes. A negative size means "back to the
  // default"; zero is kept and gives a line that takes no room.
  if (size < 0 || size == defaultSize) sizes.erase(line);
  else sizes[line] = size;
}

Integer GridAxis::FixedExtent() const {
  Integer extent = 0;
  WalkUp(*this, 0, [&](Integer line, Integer size) {
    if (line >= fixed) return false;
    extent += size;
    return true;
  });
  return extent;
}

// Stops at the first line that does not fit whole. When the fixed lines fill the extent, the room
// is zero or negative and a line of positive size no longer counts.
Integer GridAxis::FullyVisible(Integer extent) const {
  Integer room = extent - FixedExtent();
  Integer used = 0;
  Integer n = 0;
  WalkUp(*this, first, [&](Integer, Integer size) {
    if (used + size > room) return false;
    used += size;
    ++n;
    return true;
  });
  return n;
}

Integer GridAxis::LastVisible(Integer extent) const {
  Integer room = extent - FixedExtent();
  Integer used = 0;
  Integer last = first - 1;
  WalkUp(*this, first, [&](Integer line, Integer size) {
    if (used >= room) return false;
    used += size;
    last = line;
    return true;
  });
  return last;
}

Integer GridAxis::MaxFirst(Integer extent) const {
  if (count <= fixed) return fixed;
  return std::max(fixed, FirstToShow(*this, count - 1, extent));
}

// Finds a line's first pixel; `start` is written only when the answer is true. A line that is
// partly cut off at the end still counts as shown.
bool GridAxis::Start(Integer line, Integer extent, Integer& start) const {
  if (line < 0 || line >= count) return false;
  Integer pos = 0;
  // Fixed lines are measured from 0 whatever the scroll position, and are answered even when they
  // start past the extent.
  if (line < fixed) {
    WalkUp(*this, 0, [&](Integer l, Integer size) {
      if (l >= line) return false;
      pos += size;
      return true;
    });
    start = pos;
    return true;
  }
  if (line < first) return false;
  pos = FixedExtent();
  bool shown = true;
  WalkUp(*this, first, [&](Integer l, Integer size) {
    if (l >= line) return false;
    pos += size;
    // Ends the walk as soon as the position leaves the view, so asking for a far line costs no
    // more than the lines on screen.
    if (pos >= extent) {
      shown = false;
      return false;
    }
    return true;
  });
  // The second test catches `line == first` when the fixed lines alone fill the view: the walk
  // then stops before it adds anything, and `shown` is still true.
  if (!shown || pos >= extent) return false;
  start = pos;
  return true;
}

// Gives -1 outside the extent and behind the last line. A line of size zero is never hit, because
// no pixel is smaller than its end without belonging to an earlier line.
Integer GridAxis::LineAt(Integer pixel, Integer extent) const {
  if (pixel < 0 || pixel >= extent) return -1;
  Integer pos = 0;
  Integer found = -1;
  WalkUp(*this, 0, [&](Integer line, Integer size) {
    if (line >= fixed) return false;
    if (pixel < pos + size) {
      found = line;
      return false;
    }
    pos += size;
    return true;
  });
  if (found >= 0 || pos > pixel) return found;
  // Goes on from the position where the fixed lines ended, but with line `first`, so lines
  // scrolled out behind the fixed ones cannot be found.
  WalkUp(*this, first, [&](Integer line, Integer size) {
    if (pos >= extent) return false;
    if (pixel < pos + size) {
      found = line;
      return false;
    }
    pos += size;
    return true;
  });
  return found;
}

namespace {
// Rebuilds the custom sizes with their lines renumbered.
template <class F>
void Renumber(std::map<Integer, Integer>& sizes, Integer low, F map) {
  // The entries are all taken out before one is put back, since writing in place could overwrite a
  // line that has not been moved yet. A negative answer from `map` drops the size; lines below
  // `low` stay untouched, so `map` must leave those as they are.
  std::vector<std::pair<Integer, Integer>> moved;
  for (auto it = sizes.lower_bound(low); it != sizes.end();) {
    moved.push_back(*it);
    it = sizes.erase(it);
  }
  for (auto& [line, size] : moved) {
    Integer to = map(line);
    if (to >= 0) sizes[to] = size;
  }
}
}  // namespace

// The moved line takes its new number and the lines between close up by one. Move(2, 4) with sizes
// {2: 50, 4: 70} gives {3: 70, 4: 50}. MoveColRow and the string grid's ColRowMoved renumber by
// the same rule and must stay in step with it.
void GridAxis::Move(Integer from, Integer to) {
  if (from == to) return;
  Renumber(sizes, std::min(from, to), [&](Integer line) {
    if (line == from) return to;
    if (from < to && line > from && line <= to) return line - 1;
    if (from > to && line >= to && line < from) return line + 1;
    return line;
  });
}

// The removed line maps to -1, which makes Renumber drop its size; later lines move down by one.
void GridAxis::Remove(Integer line) {
  Renumber(sizes, line, [&](Integer l) { return l == line ? -1 : l > line ? l - 1 : l; });
}

// Lines from the new one upwards move up by one, so no entry is left at `line` and the new line
// has the default size.
void GridAxis::Insert(Integer line) {
  Renumber(sizes, line, [&](Integer l) { return l >= line ? l + 1 : l; });
}

// Forgets the sizes of lines that are gone, so that lines added again later start with the default
// size.
void GridAxis::Truncate(Integer newCount) { sizes.erase(sizes.lower_bound(newCount), sizes.end()); }

}  // namespace detail

// ---- TInplaceEdit ---------------------------------------------------------------------------------

namespace {
// A character that types itself into a cell: none of the control
// characters, DEL (0x7F) included.
bool IsTypedChar(char key) {
  // Where char is signed, letters above 127 are negative and would fail the test against 32; 0xC0
  // would be -64 instead of 192.
  const auto c = static_cast<unsigned char>(key);
  return c >= 32 && c != 127;
}
}  // namespace

QEL_RTTI(TInplaceEdit) {}

// An owner that is not a grid leaves grid_ null, and the key and text handlers test for that. The
// editor starts hidden and without a border; ShowEditor fills and places it before use.
TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomMaskEdit(owner), grid_(dynamic_cast<TCustomGrid*>(owner)) {
  InitVisible(false);
  SetTabStop(false);
  SetBorderStyle(TBorderStyle::bsNone);
  SetAutoSize(false);
}

void TInplaceEdit::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  PushAlignment();
}

void TInplaceEdit::InitializePeer() {
  TCustomMaskEdit::InitializePeer();
  PushAlignment();
}

// Does nothing while there is no line edit behind the control. InitializePeer calls it again, so
// an alignment set earlier is applied when the widget is made.
void TInplaceEdit::PushAlignment() {
  auto* edit = qobject_cast<QLineEdit*>(detail::WidgetOf<QWidget>(this));
  if (!edit) return;
  Qt::Alignment side = alignment_ == taRightJustify ? Qt::AlignRight
                       : alignment_ == taCenter     ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
  edit->setAlignment(side | Qt::AlignVCenter);
}

// Asks for all keys because KeyDown and KeyPress must see Enter and Escape themselves to hand them
// to the grid. Tab is asked for only when the grid wants it, so otherwise it can still move the
// focus on.
LRESULT TInplaceEdit::WantedKeys() const {
  LRESULT keys = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
  if (GridWantsTab()) keys |= DLGC_WANTTAB;
  return keys;
}

// The editor takes Tab when its grid does, and hands it on to the grid.
bool TInplaceEdit::GridWantsTab() const { return grid_ && (grid_->WantedKeys() & DLGC_WANTTAB) != 0;
}

// Keys that would leave the text go to the grid, the others stay with the editor. The inherited
// handler runs first, and a key it has set to 0 is finished.
void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == 0 || !grid_) return;
  bool ctrl = shift.Contains(ssCtrl);
  // Both paste shortcuts are taken here and the key is cleared, so the paste passes through the
  // length check of PasteWithinLimit.
  if ((key == 'V' && ctrl) || (key == VK_INSERT && shift.Contains(ssShift) && !ctrl)) {
    PasteWithinLimit();
    key = 0;
    return;
  }
  bool toGrid = false;
  Integer length = static_cast<Integer>(Text().size());
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
      toGrid = true;
      break;
    case VK_TAB:
      toGrid = !shift.Contains(ssAlt) && GridWantsTab();
      break;
    case VK_LEFT:
      // An arrow leaves the cell just from the end of the text and without a selection. In "abc"
      // with the caret at 1, Left moves within the text; with the caret at 0 it moves to the cell
      // on the left. Ctrl skips this test.
      toGrid = ctrl || (SelStart() == 0 && SelLength() == 0);
      break;
    case VK_RIGHT:
      toGrid = ctrl || (SelStart() >= length && SelLength() == 0);
      break;
    case VK_HOME:
    case VK_END:
      toGrid = ctrl;
      break;
    default:
      break;
  }
  if (!toGrid) return;
  // The grid may move to another cell here and fill this same editor with that cell's text, so
  // nothing read from the editor before holds afterwards. The key is cleared whether or not the
  // grid used it, so the editor does not act on it as well.
  grid_->KeyDown(key, shift);
  key = 0;
}

void TInplaceEdit::KeyPress(char& key) {
  if (!grid_) {
    TCustomMaskEdit::KeyPress(key);
    return;
  }
  // The grid sees the character first: on Enter it may close the editor and clear the key. What
  // remains is tested against the grid's rules; Backspace and other control characters are not
  // typed characters and skip that test.
  grid_->KeyPress(key);
  if (key == 0) return;
  if (IsTypedChar(key) && (grid_->EditorIsReadOnly() || !grid_->EditorCanAcceptKey(key))) key = 0;
  // Tab, Escape and Enter have done their work as key presses and must not end up in the text.
  if (key == '\t' || key == 27 || key == '\r') key = 0;
  if (key != 0) TCustomMaskEdit::KeyPress(key);
}

void TInplaceEdit::PasteWithinLimit() {
  if (ReadOnly()) return;
  // The clipboard belongs to the Qt application object, which therefore has to exist before it is
  // asked.
  EnsureQtApplication();
  // What windows-1251 holds of the clipboard's text; the box naming what
  // was left out comes after the text is in, since it takes the focus and
  // the grid closes its editor when that goes.
  std::vector<char32_t> leftOut;
  const std::string text = FromQStringLeavingOut(QGuiApplication::clipboard()->text(), leftOut);
  const auto pasted = static_cast<Integer>(text.size());
  // The selection will be replaced, so it does not count. With a limit of 10, a text of 8 with 3
  // selected and 6 characters pasted, 5 + 6 = 11 is over the limit and the grid is asked whether
  // to go on. A limit of 0 means there is none.
  const Integer kept = static_cast<Integer>(Text().size()) - SelLength();
  if (MaxLength() > 0 && kept + pasted > MaxLength() && grid_ && !grid_->EditorTakesCutPaste(MaxLength())) return;
  // Put in through the widget, so that the grid learns of the edit as of a
  // typed one. A text of which nothing is left changes nothing: the
  // selection it would have replaced stays.
  if (!text.empty() || leftOut.empty()) {
    if (auto* edit = qobject_cast<QLineEdit*>(detail::WidgetOf<QWidget>(this)))
      edit->insert(ToQString(text));
    else
      SetSelText(text);
  }
  TellLeftOutOfPaste(leftOut, text);
}

void TInplaceEdit::TextEdited(const std::string& text) {
  TCustomMaskEdit::TextEdited(text);
  // Each edit goes to the cell at once, so closing the editor has nothing to save and Escape has
  // to write the old text back. The target is the cell the editor was opened on, not the current
  // cell, and nothing is written while the editor is closed.
  if (grid_ && grid_->editorShown_) grid_->SetEditText(grid_->editorCell_.X, grid_->editorCell_.Y, Text());
}

// ---- TCustomGrid ------------------------------------------------------------------------------------

QEL_RTTI(TCustomGrid) {}

// The grid's own bars send these messages through Perform, so the bars and other senders meet in
// HandleScroll.
QEL_MESSAGES(TCustomGrid) {
  m.Handle<&TCustomGrid::WMHScroll>(WM_HSCROLL);
  m.Handle<&TCustomGrid::WMVScroll>(WM_VSCROLL);
}

TCustomGrid::TCustomGrid(TComponent* owner)
    : TCustomControl(owner), options_(kDefaultOptions), fixedColor_(clBtnFace), gridLineColor_(clSilver) {
  cols_.count = 5;
  rows_.count = 5;
  cols_.fixed = rows_.fixed = 1;
  cols_.first = rows_.first = 1;
  cols_.defaultSize = 64;
  rows_.defaultSize = 20;
  current_ = anchor_ = {1, 1};
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 200, 100);
}

TCustomGrid::~TCustomGrid() {
  // The editor goes first, while the grid it reports to is whole.
  TInplaceEdit* editor = editor_;
  // The members are cleared before the delete, so a focus or text event raised while the editor
  // goes finds a grid without an editor.
  editor_ = nullptr;
  editorShown_ = false;
  delete editor;
}

// ---- Size of the table

void TCustomGrid::CheckCoord(Integer col, Integer row) const {
  // Fixed cells pass this check; MoveCurrent is the one that refuses them as the current cell.
  if (col < 0 || col >= cols_.count || row < 0 || row >= rows_.count) throw EInvalidGridOperation(kIndexOutOfRange);
}

void TCustomGrid::SetColCount(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == cols_.count) return;
  Integer oldCols = cols_.count;
  // Keeps at least one scrolled column as long as there are columns: a count of 3 with 4 fixed
  // leaves 2 fixed, and a count of 1 leaves none. Count, fixed count and sizes are all settled
  // before CountsChanged looks at them.
  if (value <= cols_.fixed) cols_.fixed = std::max<Integer>(value - 1, 0);
  cols_.count = value;
  cols_.Truncate(value);
  CountsChanged(oldCols, rows_.count);
}

void TCustomGrid::SetRowCount(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == rows_.count) return;
  Integer oldRows = rows_.count;
  // The same rule as for columns: the fixed rows shrink so that one scrolled row remains, and a
  // count of 0 leaves no fixed rows.
  if (value <= rows_.fixed) rows_.fixed = std::max<Integer>(value - 1, 0);
  rows_.count = value;
  rows_.Truncate(value);
  CountsChanged(cols_.count, oldRows);
}

void TCustomGrid::SetFixedCols(Integer value) {
  if (value < 0) throw EInvalidGridOperation(kIndexOutOfRange);
  if (value == cols_.fixed) return;
  // One column has to stay unfixed, so a value equal to the count is refused too. The test for an
  // unchanged value comes first, which lets an empty grid accept the 0 it already has.
  if (value >= cols_.count) throw EInvalidGridOperation(kFixedColTooBig);
  cols_.fixed = value;
  CountsChanged(cols_.count, rows_.count);
}

void TCustomGrid::SetFixedRows(Integer value) {
  if (value < 0) throw EInvalidGridOperation(kIndexOutOfRange);
  if (value == rows_.fixed) return;
  if (value >= rows_.count) throw EInvalidGridOperation(kFixedRowTooBig);
  rows_.fixed = value;
  CountsChanged(cols_.count, rows_.count);
}

// Common end of changes to the counts and fixed counts. The current cell is clamped first, and the
// editor closes if its cell is gone or the current cell had to move. Changes of the fixed counts
// pass equal old and new counts, so SizeChanged is not called for them.
void TCustomGrid::CountsChanged(Integer oldColCount, Integer oldRowCount) {
  TGridCoord before = current_;
  ClampCurrent();
  if (editorShown_ && (editorCell_.X >= cols_.count || editorCell_.Y >= rows_.count || !(before == current_)))
    HideEditorWidget(true);
  UpdateScrollBars();
  Invalidate();
  if (oldColCount != cols_.count || oldRowCount != rows_.count) SizeChanged(oldColCount, oldRowCount);
  if (editorShown_) UpdateEditorPosition();
}

void TCustomGrid::ClampCurrent() {
  auto clamp = [](Integer v, const detail::GridAxis& a) {
    // The upper bound is raised to `fixed` because std::clamp needs its bounds in order; with no
    // lines, count - 1 is -1. An empty grid therefore has current cell {0, 0} although no such
    // cell exists, and MoveCurrent and ShowEditor check the bounds themselves.
    return std::clamp(v, a.fixed, std::max(a.fixed, a.count - 1));
  };
  current_ = {clamp(current_.X, cols_), clamp(current_.Y, rows_)};
  anchor_ = {clamp(anchor_.X, cols_), clamp(anchor_.Y, rows_)};
  cols_.first = std::clamp(cols_.first, cols_.fixed, std::max(cols_.fixed, cols_.count - 1));
  rows_.first = std::clamp(rows_.first, rows_.fixed, std::max(rows_.fixed, rows_.count - 1));
}

// ---- Current cell and selection

void TCustomGrid::SetCol(Integer value) {
  if (value == current_.X) return;
  CheckCoord(value, current_.Y);
  MoveCurrent(value, current_.Y, true, true);
}

void TCustomGrid::SetRow(Integer value) {
  if (value == current_.Y) return;
  CheckCoord(current_.X, value);
  MoveCurrent(current_.X, value, true, true);
}

// Puts the anchor and the current cell in order: anchor {3, 5} and current {1, 2} give columns 1
// to 3 and rows 2 to 5. Row selection covers all unfixed columns, over several rows only with
// goRangeSelect. Without either option the selection is the current cell.
TGridRect TCustomGrid::Selection() const {
  TGridRect r;
  if (options_.Contains(goRangeSelect) && !options_.Contains(goRowSelect)) {
    r = {std::min(anchor_.X, current_.X), std::min(anchor_.Y, current_.Y), std::max(anchor_.X, current_.X),
         std::max(anchor_.Y, current_.Y)};
  } else if (options_.Contains(goRowSelect)) {
    Integer top = options_.Contains(goRangeSelect) ? std::min(anchor_.Y, current_.Y) : current_.Y;
    Integer bottom = options_.Contains(goRangeSelect) ? std::max(anchor_.Y, current_.Y) : current_.Y;
    r = {cols_.fixed, top, std::max(cols_.fixed, cols_.count - 1), bottom};
  } else {
    r = {current_.X, current_.Y, current_.X, current_.Y};
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& value) {
  // The old selection has to be read before the corners change, so that its rows can be repainted.
  // Both corners are checked before anything is stored, so a throw leaves the selection as it was.
  // SelectCell is not asked here.
  TGridRect before = Selection();
  CheckCoord(value.Left, value.Top);
  CheckCoord(value.Right, value.Bottom);
  anchor_ = {value.Left, value.Top};
  current_ = {value.Right, value.Bottom};
  ScrollToCell(current_.X, current_.Y);
  InvalidateSelection(before);
}

// Takes the selection from before the change and repaints the rows of the old and the new one.
// Callers that pass the present selection, as DoEnter and DoExit do, get just the current cell
// repainted.
void TCustomGrid::InvalidateSelection(const TGridRect& before) {
  TGridRect after = Selection();
  if (before == after) {
    InvalidateCell(current_.X, current_.Y);
    return;
  }
  // Only the rows on screen are touched, whatever the blocks span.
  auto rows = [&](const TGridRect& r) {
    Integer top = std::max(r.Top, rows_.first);
    Integer bottom = std::min(r.Bottom, rows_.LastVisible(ClientExtentY()));
    for (Integer row = top; row <= bottom; ++row) InvalidateRow(row);
  };
  rows(before);
  rows(after);
}

// Moves the current cell; false means that the target is fixed or outside, or that SelectCell
// refused, and nothing has changed. With moveAnchor false the anchor stays and the selection
// grows. A move to the same cell still pulls the anchor in, which reduces a block to one cell.
bool TCustomGrid::MoveCurrent(Integer col, Integer row, bool moveAnchor, bool show) {
  if (col < cols_.fixed || col >= cols_.count || row < rows_.fixed || row >= rows_.count) return false;
  if (!SelectCell(col, row)) return false;
  TGridRect before = Selection();
  bool cellChanged = !(TGridCoord{col, row} == current_);
  // The editor closes while current_ still names its cell. An editor that is always shown reopens
  // below, so the grid need not take the focus in between. HideEditor also clears editorMode_, so
  // an editor closed that way does not reopen on the new cell.
  if (cellChanged && editorShown_) {
    if (options_.Contains(goAlwaysShowEditor)) HideEditorWidget(false);
    else HideEditor();
  }
  current_ = {col, row};
  if (moveAnchor || !options_.Contains(goRangeSelect)) anchor_ = current_;
  // Scrolling comes before the repaint, because InvalidateSelection works out the rows on screen
  // from the new view.
  if (show) ScrollToCell(col, row);
  InvalidateSelection(before);
  if (cellChanged && (editorMode_ || options_.Contains(goAlwaysShowEditor))) ShowEditor();
  return true;
}

// ---- Scrolling

Integer TCustomGrid::VisibleRowCount() const {
  Integer n = rows_.FullyVisible(ClientExtentY());
  return n == 0 && rows_.count > rows_.first ? 1 : n;
}

Integer TCustomGrid::VisibleColCount() const {
  Integer n = cols_.FullyVisible(ClientExtentX());
  return n == 0 && cols_.count > cols_.first ? 1 : n;
}

Integer TCustomGrid::MaxTopRow() const { return rows_.MaxFirst(ClientExtentY()); }
Integer TCustomGrid::MaxLeftCol() const { return cols_.MaxFirst(ClientExtentX()); }

void TCustomGrid::SetTopRow(Integer value) { SetTopLeft(cols_.first, value); }
void TCustomGrid::SetLeftCol(Integer value) { SetTopLeft(value, rows_.first); }

// The one place that scrolls on request. Wishes out of range are clamped, so callers may pass
// first - 1 or the count, and an unchanged view returns without notice. TopLeftChanged comes last,
// when the bars and the editor already match the new position.
void TCustomGrid::SetTopLeft(Integer left, Integer top) {
  left = std::clamp(left, cols_.fixed, std::max(cols_.fixed, MaxLeftCol()));
  top = std::clamp(top, rows_.fixed, std::max(rows_.fixed, MaxTopRow()));
  if (left == cols_.first && top == rows_.first) return;
  cols_.first = left;
  rows_.first = top;
  UpdateScrollBars();
  Invalidate();
  UpdateEditorPosition();
  TopLeftChanged();
}

// Pulls the view back when a larger window or fewer lines would leave a gap after the last line.
// UpdateScrollBars calls it, and it does not report through TopLeftChanged.
void TCustomGrid::ClampTopLeft() {
  cols_.first = std::clamp(cols_.first, cols_.fixed, std::max(cols_.fixed, MaxLeftCol()));
  rows_.first = std::clamp(rows_.first, rows_.fixed, std::max(rows_.fixed, MaxTopRow()));
}

// Scrolls as little as possible. With first row 1 and four whole rows in view, row 4 changes
// nothing, and row 5 makes row 2 the first if the rows are equally high. A fixed index leaves its
// direction alone.
void TCustomGrid::ScrollToCell(Integer col, Integer row) {
  Integer left = cols_.first;
  Integer top = rows_.first;
  if (col >= cols_.fixed) {
    if (col < left) left = col;
    else if (col >= left + cols_.FullyVisible(ClientExtentX())) left = detail::FirstToShow(cols_, col, ClientExtentX());
  }
  if (row >= rows_.fixed) {
    if (row < top) top = row;
    else if (row >= top + rows_.FullyVisible(ClientExtentY())) top = detail::FirstToShow(rows_, row, ClientExtentY());
  }
  SetTopLeft(left, top);
}

void TCustomGrid::WMHScroll(TMessage& message) { HandleScroll(false, message.WParam, message.LParam); }
void TCustomGrid::WMVScroll(TMessage& message) { HandleScroll(true, message.WParam, message.LParam); }

void TCustomGrid::HandleScroll(bool vertical, WPARAM code, LPARAM pos) {
  const detail::GridAxis& axis = vertical ? rows_ : cols_;
  Integer page = vertical ? VisibleRowCount() : VisibleColCount();
  Integer first = axis.first;
  switch (code) {
    case SB_LINEUP: first -= 1; break;
    case SB_LINEDOWN: first += 1; break;
    case SB_PAGEUP: first -= std::max<Integer>(page, 1); break;
    case SB_PAGEDOWN: first += std::max<Integer>(page, 1); break;
    case SB_THUMBPOSITION: first = axis.fixed + static_cast<Integer>(pos); break;
    case SB_THUMBTRACK:
      if (!options_.Contains(goThumbTracking)) return;
      first = axis.fixed + static_cast<Integer>(pos);
      break;
    case SB_TOP: first = axis.fixed; break;
    case SB_BOTTOM: first = axis.count; break;
    default: return;
  }
  if (vertical) SetTopRow(first);
  else SetLeftCol(first);
}

// ---- Sizes

void TCustomGrid::SetDefaultColWidth(Integer value) {
  value = std::max<Integer>(value, 0);
  // The same value still goes on when there are custom widths, because setting the default also
  // clears those.
  if (value == cols_.defaultSize && cols_.sizes.empty()) return;
  cols_.defaultSize = value;
  cols_.sizes.clear();
  Changed();
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == rows_.defaultSize && rows_.sizes.empty()) return;
  rows_.defaultSize = value;
  rows_.sizes.clear();
  Changed();
  RowHeightsChanged();
}

Integer TCustomGrid::ColWidths(Integer col) const {
  if (col < 0 || col >= cols_.count) throw EInvalidGridOperation(kIndexOutOfRange);
  return cols_.Size(col);
}

Integer TCustomGrid::RowHeights(Integer row) const {
  if (row < 0 || row >= rows_.count) throw EInvalidGridOperation(kIndexOutOfRange);
  return rows_.Size(row);
}

void TCustomGrid::SetColWidths(Integer col, Integer width) {
  if (col < 0 || col >= cols_.count) throw EInvalidGridOperation(kIndexOutOfRange);
  // Resolved before the comparison, so asking for the default width on a column that already has
  // it causes neither a repaint nor a call of ColWidthsChanged.
  if (width < 0) width = cols_.defaultSize;
  if (width == cols_.Size(col)) return;
  cols_.SetSize(col, width);
  Changed();
  ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(Integer row, Integer height) {
  if (row < 0 || row >= rows_.count) throw EInvalidGridOperation(kIndexOutOfRange);
  if (height < 0) height = rows_.defaultSize;
  if (height == rows_.Size(row)) return;
  rows_.SetSize(row, height);
  Changed();
  RowHeightsChanged();
}

// Common end of size changes. The bars go first since they may shift the first visible line, and
// the editor's position depends on that line.
void TCustomGrid::Changed() {
  UpdateScrollBars();
  Invalidate();
  UpdateEditorPosition();
}

void TCustomGrid::SetGridLineWidth(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == gridLineWidth_) return;
  gridLineWidth_ = value;
  Invalidate();
}

void TCustomGrid::SetGridLineColor(TColor value) {
  if (value == gridLineColor_) return;
  gridLineColor_ = value;
  Invalidate();
}

// Gives the right edge of the last column in view, which may lie beyond the client area. In a
// client 200 wide with all columns 64 and one fixed, column 3 starts at 192 and the answer is 256.
// With no scrolled column in view it is the width of the fixed ones.
Integer TCustomGrid::GridWidth() const {
  Integer last = cols_.LastVisible(ClientExtentX());
  if (last < cols_.first) return cols_.FixedExtent();
  Integer start = 0;
  return cols_.Start(last, ClientExtentX(), start) ? start + cols_.Size(last) : cols_.FixedExtent();
}

Integer TCustomGrid::GridHeight() const {
  Integer last = rows_.LastVisible(ClientExtentY());
  if (last < rows_.first) return rows_.FixedExtent();
  Integer start = 0;
  return rows_.Start(last, ClientExtentY(), start) ? start + rows_.Size(last) : rows_.FixedExtent();
}

// ---- Look and behaviour

void TCustomGrid::SetOptions(TGridOptions value) {
  // Row selection and an editor that is always open exclude each other. The option is dropped
  // before the comparison, so passing both again does not count as a change.
  if (value.Contains(goRowSelect)) value.Exclude(goAlwaysShowEditor);
  if (value == options_) return;
  options_ = value;
  // Without goEditing the editor must close. With it, a user's open editing mode is left alone,
  // and otherwise goAlwaysShowEditor decides.
  if (!options_.Contains(goEditing)) HideEditor();
  else if (!editorMode_) {
    if (options_.Contains(goAlwaysShowEditor)) ShowEditor();
    else HideEditor();
  }
  // Drops the block's width in columns, so it does not come back when row selection is switched
  // off again.
  if (options_.Contains(goRowSelect)) anchor_.X = current_.X;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
  if (value == defaultDrawing_) return;
  defaultDrawing_ = value;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value) {
  if (value == fixedColor_) return;
  fixedColor_ = value;
  Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  // The border changes the room for the cells, so the bars are worked out again. UpdateScrollBars
  // lays the widgets out only when a bar appears or goes, hence the separate LayoutPeer.
  UpdateScrollBars();
  LayoutPeer();
  Invalidate();
}

// The width of one side; ClientRect, UpdateScrollBars and LayoutPeer each take it off twice.
Integer TCustomGrid::BorderPixels() const { return borderStyle_ == TBorderStyle::bsSingle ? 2 : 0; }

// Worked out from the control's size and the bar flags rather than read from a widget, so it also
// answers before there is a peer. With width 200, a border of 2 and a bar of 17, the width is 200
// - 4 - 17 = 179. LayoutPeer has to use the same arithmetic.
TRect TCustomGrid::ClientRect() const {
  Integer b = BorderPixels();
  Integer extent = vertBar_ || horzBar_ ? ScrollBarExtent() : 0;
  Integer w = Width() - 2 * b - (vertBar_ ? extent : 0);
  Integer h = Height() - 2 * b - (horzBar_ ? extent : 0);
  return Rect(0, 0, std::max<Integer>(w, 0), std::max<Integer>(h, 0));
}

// ---- Cells on the screen

TRect TCustomGrid::CellRect(Integer col, Integer row) const {
  Integer x = 0, y = 0;
  if (!cols_.Start(col, ClientExtentX(), x) || !rows_.Start(row, ClientExtentY(), y)) return TRect{};
  return Bounds(x, y, cols_.Size(col), rows_.Size(row));
}

void TCustomGrid::MouseToCell(Integer x, Integer y, Integer& col, Integer& row) const {
  col = cols_.LineAt(x, ClientExtentX());
  row = rows_.LineAt(y, ClientExtentY());
}

TGridCoord TCustomGrid::MouseCoord(Integer x, Integer y) const {
  TGridCoord c;
  MouseToCell(x, y, c.X, c.Y);
  return c;
}

namespace {
void UpdateArea(TControl* control, const TRect& r) {
  if (r.IsEmpty() || !control->Peer() || !control->Peer()->paintWidget) return;
  control->Peer()->paintWidget->update(ToQRect(r));
}
}  // namespace

void TCustomGrid::Invalidate() {
  if (!Peer() || !Peer()->paintWidget) return TWinControl::Invalidate();
  // Notes that cells wait for painting. Paint clears the flag, and Update uses it to tell whether
  // the pending paint has already been delivered.
  paintPending_ = true;
  Peer()->paintWidget->update();
}

void TCustomGrid::Update() {
  if (!Peer() || !Peer()->paintWidget) return TWinControl::Update();
  QWidget* cells = Peer()->paintWidget;
  if (!cells->isVisible()) return;
  // The window's pending paint request paints exactly the invalid parts of
  // its widgets; where the toolkit delivers that request otherwise, the
  // cells still invalid are painted here.
  QCoreApplication::sendPostedEvents(cells->window(), QEvent::UpdateRequest);
  if (paintPending_) cells->repaint();
}

void TCustomGrid::InvalidateCell(Integer col, Integer row) {
  paintPending_ = true;
  UpdateArea(this, CellRect(col, row));
}

// Covers the whole client width, fixed columns included. A row out of view has no start and needs
// no repaint.
void TCustomGrid::InvalidateRow(Integer row) {
  paintPending_ = true;
  Integer y = 0;
  if (!rows_.Start(row, ClientExtentY(), y)) return;
  UpdateArea(this, Bounds(0, y, ClientExtentX(), rows_.Size(row)));
}

void TCustomGrid::InvalidateCol(Integer col) {
  paintPending_ = true;
  Integer x = 0;
  if (!cols_.Start(col, ClientExtentX(), x)) return;
  UpdateArea(this, Bounds(x, 0, cols_.Size(col), ClientExtentY()));
}

void TCustomGrid::ScrollRect(const TRect& rect, Integer dx, Integer dy) {
  if (!Peer() || !Peer()->paintWidget) return;
  paintPending_ = true;
  // Shifts the pixels already drawn, so that Qt has to paint just the strip uncovered by the move.
  Peer()->paintWidget->scroll(dx, dy, ToQRect(rect));
}

void TCustomGrid::MoveColRow(bool isColumn, Integer fromIndex, Integer toIndex) {
  detail::GridAxis& axis = isColumn ? cols_ : rows_;
  if (fromIndex < 0 || fromIndex >= axis.count || toIndex < 0 || toIndex >= axis.count)
    throw EInvalidGridOperation(kIndexOutOfRange);
  if (fromIndex == toIndex) return;
  // Closes the widget but keeps editorMode_, which is how the last line knows that the editor
  // should reopen.
  HideEditorWidget(true);
  axis.Move(fromIndex, toIndex);
  auto follow = [&](Integer& line) {
    if (line == fromIndex) line = toIndex;
    else if (fromIndex < toIndex && line > fromIndex && line <= toIndex) --line;
    else if (fromIndex > toIndex && line >= toIndex && line < fromIndex) ++line;
  };
  follow(isColumn ? current_.X : current_.Y);
  follow(isColumn ? anchor_.X : anchor_.Y);
  ClampCurrent();
  Invalidate();
  // Must run before ShowEditor below: the string grid moves its texts in this hook, and the editor
  // then reads the text of its cell.
  ColRowMoved(isColumn, fromIndex, toIndex);
  if (editorMode_ || options_.Contains(goAlwaysShowEditor)) ShowEditor();
}

void TCustomGrid::DeleteColRow(bool isColumn, Integer index) {
  detail::GridAxis& axis = isColumn ? cols_ : rows_;
  if (index < 0 || index >= axis.count) throw EInvalidGridOperation(kIndexOutOfRange);
  // The last unfixed line cannot be deleted. A fixed line may go, and then the fixed count shrinks
  // with it.
  if (axis.count <= axis.fixed + 1 && index >= axis.fixed) throw EInvalidGridOperation(kBadGridOperation);
  HideEditorWidget(true);
  Integer oldCols = cols_.count, oldRows = rows_.count;
  axis.Remove(index);
  --axis.count;
  if (index < axis.fixed) --axis.fixed;
  // The current cell keeps its content when an earlier line goes. If its own line is deleted, the
  // index stays and the next line takes its place; CountsChanged clamps it at the end.
  Integer& line = isColumn ? current_.X : current_.Y;
  if (line > index) --line;
  // Has to come before CountsChanged, although the count is already lower. The string grid
  // renumbers its cells here and drops those beyond the count in SizeChanged; the other way round,
  // the last line's texts would be lost before they moved up.
  ColRowDeleted(isColumn, index);
  CountsChanged(oldCols, oldRows);
}

void TCustomGrid::InsertColRow(bool isColumn, Integer index) {
  detail::GridAxis& axis = isColumn ? cols_ : rows_;
  // An index equal to the count is allowed and appends a line.
  if (index < 0 || index > axis.count) throw EInvalidGridOperation(kIndexOutOfRange);
  HideEditorWidget(true);
  Integer oldCols = cols_.count, oldRows = rows_.count;
  axis.Insert(index);
  ++axis.count;
  Integer& line = isColumn ? current_.X : current_.Y;
  // A line inserted at or before the current one in the scrolled part pushes the current cell
  // along with its content.
  if (line >= index && index >= axis.fixed) ++line;
  ColRowInserted(isColumn, index);
  CountsChanged(oldCols, oldRows);
}

// ---- Painting

TGridDrawState TCustomGrid::CellState(Integer col, Integer row) const {
  return CellState(col, row, Focused(), Selection());
}

// Takes focus and selection as arguments so that Paint can work them out once for all cells. A
// fixed cell carries gdFixed alone, never focus or selection.
TGridDrawState TCustomGrid::CellState(Integer col, Integer row, bool focused, const TGridRect& selection) const {
  TGridDrawState state;
  if (col < cols_.fixed || row < rows_.fixed) {
    state.Include(gdFixed);
    return state;
  }
  if (focused && TGridCoord{col, row} == current_) state.Include(gdFocused);
  if (selection.Contains(col, row)) state.Include(gdSelected);
  return state;
}

void TCustomGrid::Paint() {
  paintPending_ = false;
  TCanvas* canvas = Canvas();
  TRect clip = canvas->ClipRect();
  Integer cw = ClientExtentX();
  Integer ch = ClientExtentY();
  // The columns on screen, once; then every row on screen crosses them.
  struct Span {
    Integer line, start, size;
  };
  std::vector<Span> columns;
  // Lists the lines in view, fixed ones first and then those from `first`, with one running
  // position. This is the arithmetic of GridAxis::Start, so painted cells and CellRect agree.
  auto collect = [](const detail::GridAxis& axis, Integer extent, std::vector<Span>& spans) {
    Integer pos = 0;
    for (Integer line = 0; line < axis.fixed && line < axis.count && pos < extent; ++line) {
      Integer size = axis.Size(line);
      spans.push_back({line, pos, size});
      pos += size;
    }
    Integer last = axis.LastVisible(extent);
    for (Integer line = axis.first; line <= last && pos < extent; ++line) {
      Integer size = axis.Size(line);
      spans.push_back({line, pos, size});
      pos += size;
    }
  };
  collect(cols_, cw, columns);
  std::vector<Span> rows;
  collect(rows_, ch, rows);

  bool focused = Focused();
  TGridRect selection = Selection();
  for (const Span& r : rows) {
    // Skips rows outside the area being painted and rows of height zero, so repainting one cell
    // does not draw the whole grid.
    if (r.start >= clip.Bottom || r.start + r.size <= clip.Top || r.size <= 0) continue;
    for (const Span& c : columns) {
      if (c.start >= clip.Right || c.start + c.size <= clip.Left || c.size <= 0) continue;
      DrawCell(c.line, r.line, Bounds(c.start, r.start, c.size, r.size), CellState(c.line, r.line, focused, selection));
    }
  }
  // Drawn after the cells, so that no neighbour paints over the dotted frame. An open editor or a
  // selected row already marks the place and needs no frame.
  if (defaultDrawing_ && focused && !EditorShowing() && !options_.Contains(goRowSelect)) {
    TRect r = CellRect(current_.X, current_.Y);
    if (!r.IsEmpty()) DrawFocusRect(current_.X, current_.Y, r);
  }
}

// The order matters: colours first, then background and content, and the grid lines last, so that
// the content cannot cover them.
void TCustomGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  PrepareCanvas(col, row, state);
  if (defaultDrawing_) DefaultDrawCell(col, row, rect, state);
  DrawCellGrid(col, row, rect, state);
}

void TCustomGrid::PrepareCanvas(Integer, Integer, TGridDrawState state) {
  TCanvas* canvas = Canvas();
  // Font and brush are set anew for each cell, which undoes what an event handler changed for the
  // cell before.
  canvas->SetFont(Font());
  canvas->Brush()->SetStyle(bsSolid);
  if (state.Contains(gdFixed)) {
    canvas->Brush()->SetColor(fixedColor_);
  } else if (state.Contains(gdSelected) &&
             (!state.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) || options_.Contains(goRowSelect))) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  } else {
    canvas->Brush()->SetColor(Color());
  }
}

void TCustomGrid::DefaultDrawCell(Integer, Integer, const TRect& rect, TGridDrawState) {
  Canvas()->FillRect(rect);
}

// The lines lie inside the cell, along its right and bottom edges, so neighbours share one line. A
// cell from 0 to 64 with width 1 has its vertical line at pixel 63. The brush colour is put back
// afterwards.
void TCustomGrid::DrawCellGrid(Integer, Integer, const TRect& rect, TGridDrawState state) {
  if (gridLineWidth_ <= 0) return;
  bool fixed = state.Contains(gdFixed);
  bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
  bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
  if (!vert && !horz) return;
  TCanvas* canvas = Canvas();
  TColor saved = canvas->Brush()->Color();
  canvas->Brush()->SetColor(fixed ? clBtnShadow : gridLineColor_);
  if (vert) canvas->FillRect(Rect(rect.Right - gridLineWidth_, rect.Top, rect.Right, rect.Bottom));
  if (horz) canvas->FillRect(Rect(rect.Left, rect.Bottom - gridLineWidth_, rect.Right, rect.Bottom));
  canvas->Brush()->SetColor(saved);
}

void TCustomGrid::DrawFocusRect(Integer, Integer, const TRect& rect) {
  // Leaves the grid lines out, so the frame surrounds the cell's content rather than lying on the
  // lines.
  TRect r = Rect(rect.Left, rect.Top, rect.Right - gridLineWidth_, rect.Bottom - gridLineWidth_);
  Canvas()->DrawFocusRect(r);
}

// ---- Hooks

bool TCustomGrid::SelectCell(Integer, Integer) { return true; }
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::SizeChanged(Integer, Integer) {}
void TCustomGrid::ColRowMoved(bool, Integer, Integer) {}
void TCustomGrid::ColRowDeleted(bool, Integer) {}
void TCustomGrid::ColRowInserted(bool, Integer) {}
void TCustomGrid::ColWidthsChanged() {}
void TCustomGrid::RowHeightsChanged() {}
void TCustomGrid::HeaderClick(bool, Integer) {}
void TCustomGrid::HeaderSized(bool, Integer) {}

// ---- Keys

LRESULT TCustomGrid::WantedKeys() const {
  LRESULT keys = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (options_.Contains(goTabs)) keys |= DLGC_WANTTAB;
  return keys;
}

// A step past the end lands on the last line: from row 95 of 100, a page of 10 ends on row 99.
// When the cell does not change, it is just scrolled into view, and neither SelectCell nor the
// anchor is involved.
void TCustomGrid::MoveBy(Integer dcol, Integer drow, TShiftState shift) {
  Integer col = std::clamp(current_.X + dcol, cols_.fixed, std::max(cols_.fixed, cols_.count - 1));
  Integer row = std::clamp(current_.Y + drow, rows_.fixed, std::max(rows_.fixed, rows_.count - 1));
  bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
  if (col == current_.X && row == current_.Y) {
    ScrollToCell(col, row);
    return;
  }
  MoveCurrent(col, row, !extend, true);
}

void TCustomGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // An event handler run by the inherited method may have used up the key or destroyed the grid.
  // Below, a `return` leaves the key to others, while `break` leads to clearing it as handled.
  if (key == 0 || !IsLiveObject(this)) return;
  bool ctrl = shift.Contains(ssCtrl);
  bool rowSelect = options_.Contains(goRowSelect);
  Integer lastCol = std::max(cols_.fixed, cols_.count - 1);
  Integer lastRow = std::max(rows_.fixed, rows_.count - 1);
  switch (key) {
    case VK_UP: MoveBy(0, -1, shift); break;
    case VK_DOWN: MoveBy(0, 1, shift); break;
    case VK_LEFT:
      // With whole rows selected the column of the current cell means little, so the horizontal
      // keys scroll the view.
      if (rowSelect) SetLeftCol(cols_.first - 1);
      else MoveBy(-1, 0, shift);
      break;
    case VK_RIGHT:
      if (rowSelect) SetLeftCol(cols_.first + 1);
      else MoveBy(1, 0, shift);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      Integer page = VisibleRowCount();
      if (ctrl) {
        // With Ctrl the view stays and the cell goes to its first or last whole row: with first
        // row 5 and 4 rows in view, that is row 5 or row 8.
        Integer target = key == VK_PRIOR ? rows_.first : rows_.first + std::max<Integer>(page - 1, 0);
        MoveBy(0, target - current_.Y, shift);
        break;
      }
      Integer delta = key == VK_PRIOR ? -page : page;
      // The view moves by a page before the cell does, so the cell keeps its place on the screen
      // except near the ends of the table.
      SetTopRow(rows_.first + delta);
      MoveBy(0, delta, shift);
      break;
    }
    case VK_HOME:
      if (ctrl || rowSelect) MoveBy(rowSelect ? 0 : cols_.fixed - current_.X, rows_.fixed - current_.Y, shift);
      else MoveBy(cols_.fixed - current_.X, 0, shift);
      break;
    case VK_END:
      if (ctrl || rowSelect) MoveBy(rowSelect ? 0 : lastCol - current_.X, lastRow - current_.Y, shift);
      else MoveBy(lastCol - current_.X, 0, shift);
      break;
    case VK_TAB: {
      if (!options_.Contains(goTabs) || shift.Contains(ssAlt)) return;
      Integer col = current_.X, row = current_.Y;
      // Tab runs through the unfixed cells row by row and wraps round: from the last column to the
      // first of the next row, and from the last cell to the first. With Shift it goes the other
      // way.
      if (shift.Contains(ssShift)) {
        if (--col < cols_.fixed) {
          col = lastCol;
          if (--row < rows_.fixed) row = lastRow;
        }
      } else if (++col > lastCol) {
        col = cols_.fixed;
        if (++row > lastRow) row = rows_.fixed;
      }
      MoveCurrent(col, row, true, true);
      break;
    }
    case VK_F2:
      if (!options_.Contains(goEditing)) return;
      ShowEditor();
      break;
    case VK_ESCAPE:
      if (!EditorShowing()) return;
      // Edits reach the cell while they are typed, so cancelling means writing the text from
      // before the editing back.
      if (editor_->Text() != editorOriginal_) SetEditText(editorCell_.X, editorCell_.Y, editorOriginal_);
      if (options_.Contains(goAlwaysShowEditor)) {
        detail::PeerUpdate update(editor_);
        editor_->SetText(editorOriginal_);
        editor_->SelectAll();
      } else {
        HideEditor();
      }
      break;
    default:
      return;
  }
  key = 0;
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == 0 || !IsLiveObject(this)) return;
  // Enter opens and closes the editor, unless goAlwaysShowEditor keeps it open.
  if (key == '\r' && !options_.Contains(goAlwaysShowEditor) && options_.Contains(goEditing)) {
    if (EditorShowing()) HideEditor();
    else ShowEditor();
    key = 0;
    return;
  }
  // A character typed on a closed cell opens the editor with that character in place of the old
  // text. If the editor cannot open, the key is left for others.
  if (IsTypedChar(key) && options_.Contains(goEditing) && !EditorShowing()) {
    ShowEditorChar(key);
    if (EditorShowing()) key = 0;
  }
}

// ---- Mouse

TCustomGrid::MouseHit TCustomGrid::HitTest(Integer x, Integer y) const {
  MouseHit hit;
  MouseToCell(x, y, hit.col, hit.row);
  Integer cw = ClientExtentX(), ch = ClientExtentY();
  // Sizing zones lie along the lines' far edges within the fixed headers.
  if (options_.Contains(goColSizing) && hit.row >= 0 && hit.row < rows_.fixed) {
    // Just right of an edge the pixel already belongs to the next column, so the columns beside it
    // are tried too. If column 1 ends at 128 and the mouse is at 130, pixel 130 finds column 2
    // with its edge far off, but 127 finds column 1, whose edge is 2 away.
    for (Integer dx : {0, -kSizingZone, kSizingZone}) {
      Integer col = cols_.LineAt(x + dx, cw);
      if (col < 0) continue;
      Integer start = 0;
      if (!cols_.Start(col, cw, start)) continue;
      Integer edge = start + cols_.Size(col);
      // Fixed columns can be sized just with goFixedColSizing; for fixed rows there is no such
      // option and their borders do not respond.
      if (std::abs(x - edge) <= kSizingZone && (col >= cols_.fixed || options_.Contains(goFixedColSizing))) {
        hit.kind = Hit::ColBorder;
        hit.col = col;
        return hit;
      }
    }
  }
  if (options_.Contains(goRowSizing) && hit.col >= 0 && hit.col < cols_.fixed) {
    for (Integer dy : {0, -kSizingZone, kSizingZone}) {
      Integer row = rows_.LineAt(y + dy, ch);
      if (row < 0) continue;
      Integer start = 0;
      if (!rows_.Start(row, ch, start)) continue;
      Integer edge = start + rows_.Size(row);
      if (std::abs(y - edge) <= kSizingZone && row >= rows_.fixed) {
        hit.kind = Hit::RowBorder;
        hit.row = row;
        return hit;
      }
    }
  }
  if (hit.col >= 0 && hit.row >= 0) hit.kind = Hit::Cell;
  return hit;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (!IsLiveObject(this)) return;
  if (!Focused() && CanFocus() && Showing()) SetFocus();
  // The second press of a double click does not start a selection, a drag or a sizing.
  if (button != mbLeft || shift.Contains(ssDouble)) return;
  MouseHit hit = HitTest(x, y);
  mouseDownPos_ = {x, y};
  mouseMoved_ = false;
  switch (hit.kind) {
    case Hit::ColBorder: {
      gridState_ = gsColSizing;
      sizingIndex_ = hit.col;
      // Keeps the column's left edge; MouseMove takes the new width as the distance from it.
      cols_.Start(hit.col, ClientExtentX(), sizingOrigin_);
      return;
    }
    case Hit::RowBorder: {
      gridState_ = gsRowSizing;
      sizingIndex_ = hit.row;
      rows_.Start(hit.row, ClientExtentY(), sizingOrigin_);
      return;
    }
    case Hit::Cell:
      break;
    default:
      return;
  }
  if (hit.col < cols_.fixed || hit.row < rows_.fixed) {
    gridState_ = gsHeaderClicking;
    // Stays -1 for the corner where fixed rows and columns meet, which has no line to drag.
    moveFrom_ = -1;
    if (hit.row < rows_.fixed && hit.col >= cols_.fixed) moveFrom_ = hit.col;
    else if (hit.col < cols_.fixed && hit.row >= rows_.fixed) moveFrom_ = hit.row;
    // The two sizing fields are used again here to remember the header for MouseUp: the line's
    // index, and whether it is a column.
    sizingIndex_ = hit.row < rows_.fixed ? hit.col : hit.row;
    sizingOrigin_ = hit.row < rows_.fixed ? 1 : 0;  // 1: a column header
    return;
  }
  // Has to be read before MoveCurrent changes the current cell. The first click on a cell selects
  // it, and a click on the cell that is already current opens the editor.
  bool wasCurrent = hit.col == current_.X && hit.row == current_.Y;
  bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
  if (!MoveCurrent(hit.col, hit.row, !extend, true)) return;
  gridState_ = options_.Contains(goRangeSelect) ? gsSelecting : gsNormal;
  if (wasCurrent && options_.Contains(goEditing) && !EditorShowing()) ShowEditor();
}

void TCustomGrid::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!IsLiveObject(this)) return;
  // Once set, this stays until the next press, so coming back to the starting point does not turn
  // a drag into a click. With a press at 100, position 104 is still a click and 105 is a drag.
  if (std::abs(x - mouseDownPos_.X) > kMoveThreshold || std::abs(y - mouseDownPos_.Y) > kMoveThreshold)
    mouseMoved_ = true;
  switch (gridState_) {
    case gsColSizing:
      // Keeps at least one pixel, so dragging cannot make the column disappear.
      SetColWidths(sizingIndex_, std::max<Integer>(x - sizingOrigin_, 1));
      return;
    case gsRowSizing:
      SetRowHeights(sizingIndex_, std::max<Integer>(y - sizingOrigin_, 1));
      return;
    case gsHeaderClicking:
      if (!mouseMoved_ || moveFrom_ < 0 || !shift.Contains(ssLeft)) return;
      if (sizingOrigin_ == 1 && options_.Contains(goColMoving)) gridState_ = gsColMoving;
      else if (sizingOrigin_ == 0 && options_.Contains(goRowMoving)) gridState_ = gsRowMoving;
      else return;
      // The drag starts with this very movement: the fall through lets the same position set the
      // target line.
      moveTo_ = moveFrom_;
      [[fallthrough]];
    case gsColMoving:
    case gsRowMoving: {
      bool cols = gridState_ == gsColMoving;
      const detail::GridAxis& axis = cols ? cols_ : rows_;
      Integer line = axis.LineAt(cols ? x : y, cols ? ClientExtentX() : ClientExtentY());
      // Outside the lines, a position before the start means the first unfixed line and one past
      // the end means the last line in view.
      if (line < 0) line = (cols ? x : y) < 0 ? axis.fixed : axis.LastVisible(cols ? ClientExtentX() : ClientExtentY());
      moveTo_ = std::clamp(line, axis.fixed, std::max(axis.fixed, axis.count - 1));
      return;
    }
    case gsSelecting: {
      if (!shift.Contains(ssLeft)) return;
      Integer col = std::clamp(cols_.LineAt(x, ClientExtentX()), cols_.fixed, std::max(cols_.fixed, cols_.count - 1));
      Integer row = std::clamp(rows_.LineAt(y, ClientExtentY()), rows_.fixed, std::max(rows_.fixed, rows_.count - 1));
      // LineAt gives -1 outside the cells, which the clamp above would turn into the first unfixed
      // line. Keeping the current index stops the selection from jumping there. Positions over the
      // headers are real lines and are clamped to the first unfixed one.
      if (cols_.LineAt(x, ClientExtentX()) < 0) col = current_.X;
      if (rows_.LineAt(y, ClientExtentY()) < 0) row = current_.Y;
      if (col != current_.X || row != current_.Y) MoveCurrent(col, row, false, true);
      return;
    }
    default:
      break;
  }
  // Feedback over the sizing zones.
  if (QWidget* viewport = Peer() ? Peer()->paintWidget : nullptr) {
    MouseHit hit = HitTest(x, y);
    if (hit.kind == Hit::ColBorder) viewport->setCursor(Qt::SplitHCursor);
    else if (hit.kind == Hit::RowBorder) viewport->setCursor(Qt::SplitVCursor);
    else viewport->unsetCursor();
  }
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // The state is taken and reset before the hooks run, so a handler that shows a window or causes
  // mouse events finds the grid at rest.
  TGridState state = gridState_;
  gridState_ = gsNormal;
  if (button == mbLeft) {
    switch (state) {
      case gsColSizing: HeaderSized(true, sizingIndex_); break;
      case gsRowSizing: HeaderSized(false, sizingIndex_); break;
      case gsColMoving:
      case gsRowMoving:
        // The line moves only now; during the drag just its target was recorded. A drop on the
        // starting place does nothing.
        if (moveTo_ >= 0 && moveTo_ != moveFrom_) MoveColRow(state == gsColMoving, moveFrom_, moveTo_);
        break;
      case gsHeaderClicking:
        if (!mouseMoved_) HeaderClick(sizingOrigin_ == 1, sizingIndex_);
        break;
      default: break;
    }
  }
  moveFrom_ = moveTo_ = -1;
  if (IsLiveObject(this)) TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // A small delta still makes one step: 60 / 120 is 0 and becomes 1, while 360 gives 3. The wheel
  // moves the current cell, and the view follows it. Each step may run handlers, so the grid is
  // checked before the next one.
  Integer notches = std::max<Integer>(1, std::abs(wheelDelta) / kWheelDelta);
  for (Integer i = 0; i < notches && IsLiveObject(this); ++i) {
    if (wheelDelta < 0) DoMouseWheelDown(shift, mousePos);
    else DoMouseWheelUp(shift, mousePos);
  }
  return true;
}

bool TCustomGrid::DoMouseWheelDown(TShiftState, const TPoint&) {
  if (current_.Y < rows_.count - 1) MoveCurrent(current_.X, current_.Y + 1, true, true);
  // True even on the last row, so the wheel counts as handled there.
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState, const TPoint&) {
  if (current_.Y > rows_.fixed) MoveCurrent(current_.X, current_.Y - 1, true, true);
  return true;
}

// ---- Focus and size

bool TCustomGrid::Focused() const {
  return TCustomControl::Focused() || (editor_ && editorShown_ && editor_->Focused());
}

void TCustomGrid::SetFocus() {
  TCustomControl::SetFocus();
  // Passes the focus on, so that keys go straight to an editor that is already open.
  if (EditorShowing() && !editor_->Focused() && editor_->CanFocus()) editor_->SetFocus();
}

void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  if (options_.Contains(goAlwaysShowEditor) && options_.Contains(goEditing)) ShowEditor();
  else if (EditorShowing() && editor_->CanFocus() && !editor_->Focused()) editor_->SetFocus();
  InvalidateSelection(Selection());
}

void TCustomGrid::DoExit() {
  {
    // While the focus is leaving, this flag stops HideEditorWidget and UpdateEditorPosition from
    // taking it back to the grid when the editor closes.
    ValueRestorer exiting(exiting_, true);
    TCustomControl::DoExit();
  }
  InvalidateSelection(Selection());
}

void TCustomGrid::Resize() {
  TCustomControl::Resize();
  UpdateScrollBars();
  UpdateEditorPosition();
}

void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  // The properties arrive one by one from the form text, so cell, view and bars are brought into
  // agreement once they are all there.
  ClampCurrent();
  UpdateScrollBars();
}

// ---- The in-place editor

bool TCustomGrid::EditorShowing() const { return editor_ && editorShown_; }

void TCustomGrid::SetEditorMode(bool value) {
  if (value) ShowEditor();
  else HideEditor();
}

// Needs editorMode_ to be set already, which is why ShowEditor sets it before asking. The grid
// also qualifies without the focus if it, or its editor, is the form's active control, for
// instance in a window that is not active.
bool TCustomGrid::CanEditShow() {
  if (!options_.Contains(goEditing) || options_.Contains(goRowSelect) || !editorMode_) return false;
  if (ComponentState().Contains(csDesigning) || !HandleAllocated()) return false;
  if (options_.Contains(goAlwaysShowEditor)) return true;
  if (Focused()) return true;
  TCustomForm* form = GetParentForm(this);
  return form && (form->ActiveControl() == this || (editor_ && form->ActiveControl() == editor_));
}

bool TCustomGrid::EditorIsReadOnly() { return false; }
bool TCustomGrid::EditorCanAcceptKey(char) { return true; }
bool TCustomGrid::EditorTakesCutPaste(Integer) { return true; }
std::string TCustomGrid::GetEditText(Integer, Integer) { return {}; }
void TCustomGrid::SetEditText(Integer, Integer, const std::string&) {}
std::string TCustomGrid::GetEditMask(Integer, Integer) { return {}; }
// 0 means no limit, as in PasteWithinLimit.
Integer TCustomGrid::GetEditLimit() { return 0; }
TAlignment TCustomGrid::GetEditAlignment(Integer, Integer) { return taLeftJustify; }

TInplaceEdit* TCustomGrid::CreateEditor() { return Create<TInplaceEdit>(this); }

// The editor is made on first use and then moves from cell to cell. CreateEditor lets a derived
// grid supply its own kind.
void TCustomGrid::SelectEditor() {
  if (!editor_) {
    editor_ = CreateEditor();
    editor_->SetParent(this);
  }
}

void TCustomGrid::ShowEditor() {
  if (current_.X < cols_.fixed || current_.Y < rows_.fixed || current_.X >= cols_.count || current_.Y >= rows_.count)
    return;
  // Records the wish even if the editor cannot show now; MoveCurrent tries again on the next move
  // while the mode is set.
  editorMode_ = true;
  if (!CanEditShow()) return;
  SelectEditor();
  if (!editor_) return;
  // An editor already open on this cell is left alone, so the text being typed is not replaced.
  if (editorShown_ && editorCell_ == current_) return;
  if (editorShown_) HideEditorWidget(false);
  editorCell_ = current_;
  // The cell must be in view before the editor is placed, as UpdateEditorPosition hides an editor
  // whose cell has no rectangle.
  ScrollToCell(current_.X, current_.Y);
  std::string text = GetEditText(current_.X, current_.Y);
  editorOriginal_ = text;
  {
    detail::PeerUpdate update(editor_);
    // Mask and limit belong to the new cell and are set before its text, so that the text does not
    // meet those of the cell before.
    editor_->SetEditMask(GetEditMask(current_.X, current_.Y));
    editor_->SetMaxLength(GetEditLimit());
    editor_->SetReadOnly(EditorIsReadOnly());
    editor_->SetFont(Font());
    editor_->SetAlignment(GetEditAlignment(current_.X, current_.Y));
    editor_->SetText(text);
    editor_->SetModified(false);
  }
  // Set after the filling: TextEdited passes text to the grid only with this flag on, so loading a
  // cell cannot write into it.
  editorShown_ = true;
  UpdateEditorPosition();
  editor_->Show();
  InvalidateCell(current_.X, current_.Y);
  if (Focused() || TCustomControl::Focused()) {
    if (editor_->CanFocus()) editor_->SetFocus();
  }
  // With all of the text selected, the next character typed replaces it.
  editor_->SelectAll();
}

void TCustomGrid::ShowEditorChar(char key) { ShowEditorText(std::string(1, key)); }

void TCustomGrid::ShowEditorText(const std::string& typed) {
  ShowEditor();
  if (!EditorShowing() || EditorIsReadOnly()) return;
  // One refused character leaves the editor open with the cell's own text, and nothing of `typed`
  // is taken.
  for (char key : typed)
    if (!EditorCanAcceptKey(key)) return;
  {
    detail::PeerUpdate update(editor_);
    editor_->SetText(typed);
    editor_->SetSelStart(static_cast<Integer>(typed.size()));
    editor_->SetSelLength(0);
    editor_->SetModified(true);
  }
  // Stores what the editor holds now rather than `typed`, since the editor has its own mask and
  // limit.
  SetEditText(editorCell_.X, editorCell_.Y, editor_->Text());
}

// Ends the editing mode, so moving to another cell does not reopen the editor. HideEditorWidget
// alone closes the widget and leaves the mode as it is.
void TCustomGrid::HideEditor() {
  editorMode_ = false;
  HideEditorWidget(true);
}

void TCustomGrid::HideEditorWidget(bool keepFocus) {
  if (!editorShown_ || hidingEditor_) return;
  {
    // Hiding a widget that has the focus causes focus events that can lead back here; the flag
    // ends such a second call at once.
    ValueRestorer hiding(hidingEditor_, true);
    editorShown_ = false;
    // Has to be read before Hide, which takes the focus away.
    bool hadFocus = editor_ && editor_->Focused();
    if (editor_) editor_->Hide();
    // Calls the inherited SetFocus, since the grid's own would try to pass the focus on to the
    // editor.
    if (hadFocus && keepFocus && !exiting_ && CanFocus() && Showing()) TCustomControl::SetFocus();
  }
  InvalidateCell(editorCell_.X, editorCell_.Y);
}

void TCustomGrid::EditorTextChanged() {
  if (EditorShowing()) SetEditText(editorCell_.X, editorCell_.Y, editor_->Text());
}

void TCustomGrid::UpdateEditorPosition() {
  if (!EditorShowing()) return;
  TRect r = CellRect(editorCell_.X, editorCell_.Y);
  if (r.IsEmpty()) {
    // Scrolled away: the editor waits, hidden, until its cell comes back.
    // The focus it had stays with the grid rather than passing to whatever
    // control the window system picks next.
    if (editor_->Visible()) {
      const bool hadFocus = editor_->Focused();
      editor_->Hide();
      if (hadFocus && !exiting_ && CanFocus() && Showing()) TCustomControl::SetFocus();
    }
    return;
  }
  // Leaves the grid lines visible beside the editor and keeps at least one pixel for narrow cells.
  editor_->SetBounds(r.Left, r.Top, std::max<Integer>(r.Width() - gridLineWidth_, 1),
                     std::max<Integer>(r.Height() - gridLineWidth_, 1));
  if (!editor_->Visible()) editor_->Show();
}

// ---- Form text: the sizes that differ from the defaults

namespace {
// Every line's size, the default ones too.
void WriteSizes(TWriter& writer, const detail::GridAxis& axis) {
  writer.WriteListBegin();
  for (Integer i = 0; i < axis.count; ++i) writer.WriteInteger(axis.Size(i));
  writer.WriteListEnd();
}
}  // namespace

void TCustomGrid::DefineProperties(TFiler& filer) {
  TCustomControl::DefineProperties(filer);
  // Written when at least one size differs, and then for all columns, because the reader assigns
  // by position. Five columns of 64 with column 2 at 100 are stored as 64 64 100 64 64, and
  // SetSize leaves out the default ones again when reading.
  filer.DefineProperty(
      "ColWidths", [this](TReader& r) { ReadSizes(r, cols_); }, [this](TWriter& w) { WriteSizes(w, cols_); },
      !cols_.sizes.empty());
  filer.DefineProperty(
      "RowHeights", [this](TReader& r) { ReadSizes(r, rows_); }, [this](TWriter& w) { WriteSizes(w, rows_); },
      !rows_.sizes.empty());
}

// Sizes beyond the lines the grid has are passed over.
void TCustomGrid::ReadSizes(TReader& reader, detail::GridAxis& axis) {
  reader.ReadListBegin();
  // The count and the default size must be in place before this: sizes past the count are lost,
  // and setting a default size later clears them all.
  for (Integer i = 0; !reader.EndOfList(); ++i) {
    Integer size = reader.ReadInteger();
    if (i < axis.count) axis.SetSize(i, size);
  }
  reader.ReadListEnd();
  Changed();
}

// ---- The peer: a frame around the cells' viewport, and the scroll bars

namespace {
QScrollBar* Bar(detail::QtPeer* peer, bool vertical) {
  if (!peer) return nullptr;
  return vertical ? peer->vertScrollBar.data() : peer->horzScrollBar.data();
}
}  // namespace

// The frame is the control's outer widget and the viewport inside it holds the cells. The viewport
// is painted on, watched for events and used as the container for child controls, so the editor's
// position and the cells share one origin.
detail::QtPeer* TCustomGrid::CreatePeer() {
  auto* frame = new QFrame;
  auto* viewport = new QWidget(frame);
  auto* peer = new detail::QtPeer(this, frame);
  peer->SetContainer(viewport);
  peer->paintWidget = viewport;
  peer->Watch(viewport);
  frame->setFocusPolicy(Qt::StrongFocus);
  // Keeps mouse events that the widgets leave unhandled from going on to the parent widget.
  frame->setAttribute(Qt::WA_NoMousePropagation);
  viewport->setAttribute(Qt::WA_NoMousePropagation);
  for (bool vertical : {false, true}) {
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, frame);
    // A click on a bar leaves the focus with the grid or its editor, so scrolling does not end the
    // editing.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    (vertical ? peer->vertScrollBar : peer->horzScrollBar) = bar;
    // Qt sends this for the user's actions, with the slider position already moved but the value
    // not yet. `updating` filters out changes made by the grid itself, and the comparison ignores
    // a peer that has been replaced.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, peer, vertical](int action) {
      if (peer->updating || Peer() != peer) return;
      detail::GuardEvent(this, [&] { ScrollBarEvent(vertical, action); });
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, peer, vertical, bar] {
      if (peer->updating || Peer() != peer) return;
      detail::GuardEvent(this, [&] {
        // Delivers the final position when the thumb was not tracked during the drag. Each message
        // may run handlers that destroy the grid, hence the checks before the next step; the last
        // one puts the thumb where the grid really is.
        Perform(vertical ? WM_VSCROLL : WM_HSCROLL, SB_THUMBPOSITION, bar->sliderPosition());
        if (IsLiveObject(this)) Perform(vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
        if (IsLiveObject(this)) UpdateScrollBars();
      });
    });
  }
  return peer;
}

void TCustomGrid::ScrollBarEvent(bool vertical, int action) {
  QScrollBar* bar = Bar(Peer(), vertical);
  if (!bar) return;
  WPARAM code;
  LPARAM pos = bar->sliderPosition();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove:
      // Dragging the thumb tracks (goThumbTracking) or waits for the
      // release; a wheel over the bar moves at once.
      if (bar->isSliderDown()) {
        if (!options_.Contains(goThumbTracking)) return;
        code = SB_THUMBTRACK;
      } else {
        code = SB_THUMBPOSITION;
      }
      break;
    default: return;
  }
  // Sent as a message rather than called directly, so that message handlers of derived classes
  // take part.
  Perform(vertical ? WM_VSCROLL : WM_HSCROLL, code, pos);
  if (!IsLiveObject(this) || !Peer()) return;
  // The grid decides where the view is, and a grid over a data set where
  // the record is; the bar follows.
  UpdateScrollBars();
}

void TCustomGrid::InitializePeer() {
  TCustomControl::InitializePeer();
  UpdateScrollBars();
  LayoutPeer();
}

void TCustomGrid::UpdatePeerGeometry() {
  TCustomControl::UpdatePeerGeometry();
  LayoutPeer();
}

// The need is judged for the height passed in, which UpdateScrollBars varies, while range and page
// follow the present client area. With 20 rows of 20, one fixed, in a height of 100, the furthest
// first row is 16 and the bar runs from 0 to 15.
TCustomGrid::TVertBarState TCustomGrid::VertBarState(Integer clientHeight) const {
  TVertBarState state;
  if (scrollBars_ != ssVertical && scrollBars_ != ssBoth) return state;
  state.needed = rows_.MaxFirst(clientHeight) > rows_.fixed;
  state.max = std::max<Integer>(MaxTopRow() - rows_.fixed, 0);
  state.page = std::max<Integer>(VisibleRowCount(), 1);
  state.position = rows_.first - rows_.fixed;
  return state;
}

bool TCustomGrid::NeedsHorzBar(Integer clientWidth) const {
  if (scrollBars_ != ssHorizontal && scrollBars_ != ssBoth) return false;
  return cols_.MaxFirst(clientWidth) > cols_.fixed;
}

void TCustomGrid::UpdateScrollBars() {
  // The work below can lead back here through a layout or resize; the counter turns such nested
  // calls away.
  if (updatingBars_) return;
  ++updatingBars_;
  Integer b = BorderPixels();
  Integer extent = ScrollBarExtent();
  Integer w = Width() - 2 * b;
  Integer h = Height() - 2 * b;
  bool vert = false, horz = false;
  // Each bar takes room from the other's view: settle in two rounds.
  for (int round = 0; round < 2; ++round) {
    Integer cw = w - (vert ? extent : 0);
    Integer ch = h - (horz ? extent : 0);
    vert = VertBarState(ch).needed;
    horz = NeedsHorzBar(cw);
  }
  bool layout = vert != vertBar_ || horz != horzBar_;
  // The flags go first, because ClientRect reads them and the clamping that follows depends on the
  // client area.
  vertBar_ = vert;
  horzBar_ = horz;
  ClampTopLeft();
  if (detail::QtPeer* peer = Peer()) {
    // Marks the peer as updating while the bars are set, so their handlers do not take the new
    // values for the user's actions.
    detail::PeerUpdate update(this);
    if (QScrollBar* bar = Bar(peer, false)) {
      bar->setRange(0, std::max<Integer>(MaxLeftCol() - cols_.fixed, 0));
      bar->setPageStep(std::max<Integer>(VisibleColCount(), 1));
      bar->setSingleStep(1);
      // The bar's value does not follow the thumb during a drag; the grid scrolls by its messages
      // and sets the value itself.
      bar->setTracking(false);
      bar->setValue(cols_.first - cols_.fixed);
    }
    if (QScrollBar* bar = Bar(peer, true)) {
      const TVertBarState state = VertBarState(h - (horz ? extent : 0));
      bar->setRange(0, state.max);
      bar->setPageStep(state.page);
      bar->setSingleStep(1);
      bar->setTracking(false);
      bar->setValue(state.position);
    }
    if (layout) LayoutPeer();
  }
  --updatingBars_;
}

// Places viewport and bars with the same numbers as ClientRect. Painting and hit testing go by
// ClientRect, so a difference would cut cells off or leave a gap beside them. The corner between
// two visible bars stays empty.
void TCustomGrid::LayoutPeer() {
  detail::QtPeer* peer = Peer();
  if (!peer || !peer->Widget()) return;
  detail::PeerUpdate update(this);
  auto* frame = static_cast<QFrame*>(peer->Widget());
  Integer b = BorderPixels();
  if (borderStyle_ == TBorderStyle::bsSingle) frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  else frame->setFrameStyle(QFrame::NoFrame);
  Integer extent = ScrollBarExtent();
  Integer w = Width() - 2 * b;
  Integer h = Height() - 2 * b;
  Integer cw = std::max<Integer>(w - (vertBar_ ? extent : 0), 0);
  Integer ch = std::max<Integer>(h - (horzBar_ ? extent : 0), 0);
  peer->Container()->setGeometry(b, b, cw, ch);
  if (QScrollBar* vbar = Bar(peer, true)) {
    vbar->setGeometry(b + cw, b, extent, ch);
    vbar->setVisible(vertBar_);
  }
  if (QScrollBar* hbar = Bar(peer, false)) {
    hbar->setGeometry(b, b + ch, cw, extent);
    hbar->setVisible(horzBar_);
  }
}

// ---- TCustomDrawGrid ------------------------------------------------------------------------------

QEL_RTTI(TCustomDrawGrid) {}

void TCustomDrawGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  if (!OnDrawCell) {
    TCustomGrid::DrawCell(col, row, rect, state);
    return;
  }
  // Repeats the steps of the base class in order to put the event between them: the handler draws
  // over the default content and under the grid lines.
  PrepareCanvas(col, row, state);
  if (DefaultDrawing()) DefaultDrawCell(col, row, rect, state);
  OnDrawCell(this, col, row, rect, state);
  DrawCellGrid(col, row, rect, state);
}

void TCustomDrawGrid::PrepareCanvas(Integer col, Integer row, TGridDrawState state) {
  TCustomGrid::PrepareCanvas(col, row, state);
  // The event comes after the default colours are set, so a handler can change them for this cell.
  OnPrepareCanvas(this, col, row, state);
}

bool TCustomDrawGrid::SelectCell(Integer col, Integer row) {
  // A cell may be selected unless a handler says otherwise.
  bool canSelect = true;
  OnSelectCell(this, col, row, canSelect);
  return canSelect;
}

void TCustomDrawGrid::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  OnTopLeftChanged(this);
}

void TCustomDrawGrid::ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) {
  TCustomGrid::ColRowMoved(isColumn, fromIndex, toIndex);
  if (isColumn) OnColumnMoved(this, fromIndex, toIndex);
  else OnRowMoved(this, fromIndex, toIndex);
}

void TCustomDrawGrid::HeaderClick(bool isColumn, Integer index) {
  TCustomGrid::HeaderClick(isColumn, index);
  OnHeaderClick(this, isColumn, index);
}

void TCustomDrawGrid::HeaderSized(bool isColumn, Integer index) {
  TCustomGrid::HeaderSized(isColumn, index);
  OnHeaderSized(this, isColumn, index);
}

std::string TCustomDrawGrid::GetEditText(Integer col, Integer row) {
  std::string value;
  OnGetEditText(this, col, row, value);
  return value;
}

void TCustomDrawGrid::SetEditText(Integer col, Integer row, const std::string& value) {
  OnSetEditText(this, col, row, value);
}

std::string TCustomDrawGrid::GetEditMask(Integer col, Integer row) {
  std::string value;
  OnGetEditMask(this, col, row, value);
  return value;
}

namespace {

// One list for both published grid classes. The defaults have to match what the constructor sets,
// or a grid left unchanged would not match its form text. The two visible counts have no setter
// and are read-only.
template <class T>
void PublishGrid(TClassBuilder<T>& c) {
  published::CommonWinControl(c, true);
  c.Property("BorderStyle", &TCustomGrid::BorderStyle, &TCustomGrid::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::BorderWidth(c);
  published::Color(c, clWindow);
  c.Property("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount).Default(5);
  c.Property("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth).Default(64);
  c.Property("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing).Default(true);
  c.Property("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight).Default(20);
  c.Property("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor)
      .Type(ColorTypeInfo())
      .Default(clBtnFace);
  c.Property("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols).Default(1);
  c.Property("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows).Default(1);
  published::Font(c);
  c.Property("GridLineColor", &TCustomGrid::GridLineColor, &TCustomGrid::SetGridLineColor)
      .Type(ColorTypeInfo())
      .Default(clSilver);
  c.Property("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth).Default(1);
  c.Property("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions).Default(kDefaultOptions);
  c.Property("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount).Default(5);
  c.Property("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars).Default(ssBoth);
  c.Property("VisibleColCount", &TCustomGrid::VisibleColCount);
  c.Property("VisibleRowCount", &TCustomGrid::VisibleRowCount);
  published::Resize(c);
  c.Property("OnDrawCell", &T::OnDrawCell, &T::OnDrawCell);
  c.Property("OnGetEditMask", &T::OnGetEditMask, &T::OnGetEditMask);
  c.Property("OnGetEditText", &T::OnGetEditText, &T::OnGetEditText);
  c.Property("OnColumnMoved", &T::OnColumnMoved, &T::OnColumnMoved);
  c.Property("OnHeaderClick", &T::OnHeaderClick, &T::OnHeaderClick);
  c.Property("OnHeaderSized", &T::OnHeaderSized, &T::OnHeaderSized);
  c.Property("OnPrepareCanvas", &T::OnPrepareCanvas, &T::OnPrepareCanvas);
  c.Property("OnRowMoved", &T::OnRowMoved, &T::OnRowMoved);
  c.Property("OnSelectCell", &T::OnSelectCell, &T::OnSelectCell);
  c.Property("OnSetEditText", &T::OnSetEditText, &T::OnSetEditText);
  c.Property("OnTopLeftChanged", &T::OnTopLeftChanged, &T::OnTopLeftChanged);
}

}  // namespace

QEL_RTTI(TDrawGrid) { PublishGrid(c); }

// ---- TCustomStringGrid ------------------------------------------------------------------------------

// A column or row of a string grid seen as a list of texts.
class TStringGridStrings : public TStrings {
  QEL_CLASS(TStringGridStrings, TStrings)

public:
  // Holds no texts of its own: reads and writes go to the grid's cells, so the view is up to date
  // at any time. It stands for a position, so after lines have moved it shows whatever is at that
  // index.
  TStringGridStrings(TCustomStringGrid* grid, bool isColumn, Integer index)
      : grid_(grid), isColumn_(isColumn), index_(index) {}

  std::string Get(int index) const override {
    CheckIndex(index);
    return isColumn_ ? grid_->Cells(index_, index) : grid_->Cells(index, index_);
  }
  // The length is the grid's row or column count, fixed cells included.
  int GetCount() const override { return isColumn_ ? grid_->RowCount() : grid_->ColCount(); }
  void Put(int index, const std::string& s) override {
    CheckIndex(index);
    if (isColumn_) grid_->SetCells(index_, index, s);
    else grid_->SetCells(index, index_, s);
  }
  TObject* GetObject(int index) const override {
    CheckIndex(index);
    return isColumn_ ? grid_->Objects(index_, index) : grid_->Objects(index, index_);
  }
  void PutObject(int index, TObject* object) override {
    CheckIndex(index);
    if (isColumn_) grid_->SetObjects(index_, index, object);
    else grid_->SetObjects(index, index_, object);
  }
  // Empties texts and objects, but the number of lines stays, since it belongs to the grid.
  void Clear() override {
    for (int i = 0; i < GetCount(); ++i) {
      Put(i, std::string());
      PutObject(i, nullptr);
    }
  }
  // Adding or removing an entry would change the length of a single line of the grid, so both are
  // refused.
  void Delete(int) override { throw EInvalidGridOperation(kBadGridOperation); }
  void Insert(int, const std::string&) override { throw EInvalidGridOperation(kBadGridOperation); }
  // Fills the line from its start; what the source lacks is emptied.
  void Assign(TPersistent* source) override {
    auto* strings = dynamic_cast<TStrings*>(source);
    if (!strings) {
      TStrings::Assign(source);
      return;
    }
    // The grid's size decides: five rows filled from three strings get two empty cells at the end,
    // and strings beyond the last row are ignored.
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
      Put(i, i < strings->Count() ? strings->Strings(i) : std::string());
      PutObject(i, i < strings->Count() ? strings->Objects(i) : nullptr);
    }
  }

private:
  void CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) throw EInvalidGridOperation(kIndexOutOfRange);
  }
  TCustomStringGrid* grid_;
  bool isColumn_;
  Integer index_;
};

QEL_RTTI(TStringGridStrings) {}
QEL_RTTI(TCustomStringGrid) {}

TCustomStringGrid::TCustomStringGrid(TComponent* owner) : TCustomDrawGrid(owner) {}

TCustomStringGrid::~TCustomStringGrid() {
  // The grid owns the lists that Cols and Rows hand out, so pointers to them are invalid once it
  // is gone.
  for (auto& [key, view] : lineViews_) delete view;
}

// A cell without an entry gives an empty text, and so does an index outside the grid; SetCells
// throws for the latter.
std::string TCustomStringGrid::Cells(Integer col, Integer row) const {
  auto it = cells_.find(Key(col, row));
  return it == cells_.end() ? std::string() : it->second.text;
}

void TCustomStringGrid::SetCells(Integer col, Integer row, const std::string& value) {
  CheckCoord(col, row);
  auto it = cells_.find(Key(col, row));
  if (it == cells_.end()) {
    // Only cells with a text or an object have an entry. Setting an empty text on a missing cell
    // creates none, and emptying the text removes the entry unless an object still uses it.
    if (value.empty()) return;
    cells_[Key(col, row)].text = value;
  } else {
    if (it->second.text == value) return;
    it->second.text = value;
    if (value.empty() && !it->second.object) cells_.erase(it);
  }
  InvalidateCell(col, row);
}

TObject* TCustomStringGrid::Objects(Integer col, Integer row) const {
  auto it = cells_.find(Key(col, row));
  return it == cells_.end() ? nullptr : it->second.object;
}

void TCustomStringGrid::SetObjects(Integer col, Integer row, TObject* value) {
  CheckCoord(col, row);
  auto it = cells_.find(Key(col, row));
  if (it == cells_.end()) {
    if (value) cells_[Key(col, row)].object = value;
    return;
  }
  // Just the pointer is exchanged here; the object it named before is not deleted.
  it->second.object = value;
  if (!value && it->second.text.empty()) cells_.erase(it);
}

TStrings* TCustomStringGrid::Cols(Integer index) {
  if (index < 0 || index >= ColCount()) throw EInvalidGridOperation(kIndexOutOfRange);
  // Made on first request and kept, so repeated calls give the same list as long as the column
  // exists. The bool in the key separates columns from rows with the same index.
  auto& view = lineViews_[{true, index}];
  if (!view) view = new TStringGridStrings(this, true, index);
  return view;
}

TStrings* TCustomStringGrid::Rows(Integer index) {
  if (index < 0 || index >= RowCount()) throw EInvalidGridOperation(kIndexOutOfRange);
  auto& view = lineViews_[{false, index}];
  if (!view) view = new TStringGridStrings(this, false, index);
  return view;
}

// Removes texts and objects of all cells, the headers included; the counts and sizes stay.
void TCustomStringGrid::Clean() {
  cells_.clear();
  Invalidate();
}

void TCustomStringGrid::DefaultDrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  TCustomDrawGrid::DefaultDrawCell(col, row, rect, state);
  auto it = cells_.find(Key(col, row));
  if (it == cells_.end() || it->second.text.empty()) return;
  // Leaves the grid lines out of the text's rectangle. The background was filled by the inherited
  // method, so the text is drawn without one of its own.
  TRect inner = Rect(rect.Left, rect.Top, rect.Right - GridLineWidth(), rect.Bottom - GridLineWidth());
  TTextStyle style = Canvas()->TextStyle();
  style.Clipping = true;
  style.Opaque = false;
  style.SingleLine = true;
  Canvas()->TextRect(inner, inner.Left + 2, inner.Top + 2, it->second.text, style);
}

std::string TCustomStringGrid::GetEditText(Integer col, Integer row) {
  std::string value = Cells(col, row);
  // The handler starts with the cell's text and may replace it for the editor.
  OnGetEditText(this, col, row, value);
  return value;
}

void TCustomStringGrid::SetEditText(Integer col, Integer row, const std::string& value) {
  // Stored before the event, so a handler that reads the cell finds the new text.
  SetCells(col, row, value);
  TCustomDrawGrid::SetEditText(col, row, value);
}

// Renumbers the cells through a new map, because in the old one a moved cell could overwrite one
// still waiting. A false answer from `map` drops the cell, and two cells must not be given the
// same place. The key holds the column in the upper 32 bits: 0x0000000200000005 is column 2, row
// 5.
void TCustomStringGrid::RemapCells(const std::function<bool(Integer& col, Integer& row)>& map) {
  std::unordered_map<std::uint64_t, Cell> moved;
  moved.reserve(cells_.size());
  for (auto& [key, cell] : cells_) {
    Integer col = static_cast<Integer>(key >> 32);
    Integer row = static_cast<Integer>(key & 0xFFFFFFFFu);
    if (map(col, row)) moved[Key(col, row)] = std::move(cell);
  }
  cells_.swap(moved);
}

void TCustomStringGrid::SizeChanged(Integer oldColCount, Integer oldRowCount) {
  TCustomDrawGrid::SizeChanged(oldColCount, oldRowCount);
  // A grid that only grew has nothing to drop.
  if (ColCount() >= oldColCount && RowCount() >= oldRowCount) return;
  Integer cols = ColCount(), rows = RowCount();
  RemapCells([cols, rows](Integer& col, Integer& row) { return col < cols && row < rows; });
  for (auto it = lineViews_.begin(); it != lineViews_.end();) {
    // Lists for lines that no longer exist are deleted, so a pointer from Cols or Rows must not be
    // kept across a reduction of the counts.
    if (it->first.second >= (it->first.first ? cols : rows)) {
      delete it->second;
      it = lineViews_.erase(it);
    } else {
      ++it;
    }
  }
}

void TCustomStringGrid::ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) {
  // Gives the texts the same new numbers as GridAxis::Move gives the sizes. The inherited call
  // comes after, so the event handlers already see the cells in their new places.
  RemapCells([&](Integer& col, Integer& row) {
    Integer& line = isColumn ? col : row;
    if (line == fromIndex) line = toIndex;
    else if (fromIndex < toIndex && line > fromIndex && line <= toIndex) --line;
    else if (fromIndex > toIndex && line >= toIndex && line < fromIndex) ++line;
    return true;
  });
  TCustomDrawGrid::ColRowMoved(isColumn, fromIndex, toIndex);
}

void TCustomStringGrid::ColRowDeleted(bool isColumn, Integer index) {
  // Runs with the count already lowered and before SizeChanged, so the last line's cells can move
  // up before cells beyond the count are dropped.
  RemapCells([&](Integer& col, Integer& row) {
    Integer& line = isColumn ? col : row;
    if (line == index) return false;
    if (line > index) --line;
    return true;
  });
  TCustomDrawGrid::ColRowDeleted(isColumn, index);
}

void TCustomStringGrid::ColRowInserted(bool isColumn, Integer index) {
  RemapCells([&](Integer& col, Integer& row) {
    Integer& line = isColumn ? col : row;
    // The cells from the new line onwards move up by one, which leaves the new line without
    // entries and thus empty.
    if (line >= index) ++line;
    return true;
  });
  TCustomDrawGrid::ColRowInserted(isColumn, index);
}

void TCustomStringGrid::DefineProperties(TFiler& filer) {
  TCustomDrawGrid::DefineProperties(filer);
  // Stored only if some cell holds a text. Objects do not count, as they are not written.
  filer.DefineProperty(
      "Cells", [this](TReader& r) { ReadCells(r); }, [this](TWriter& w) { WriteCells(w); },
      std::any_of(cells_.begin(), cells_.end(), [](const auto& e) { return !e.second.text.empty(); }));
}

// Cells are stored as a list: the count of cells, then column, row and
// text of each cell that holds a text.
void TCustomStringGrid::ReadCells(TReader& reader) {
  reader.ReadListBegin();
  Integer count = reader.ReadInteger();
  // Both the stored count and the end of the list stop the loop, so a count larger than the list
  // does no harm.
  for (Integer i = 0; i < count && !reader.EndOfList(); ++i) {
    Integer col = reader.ReadInteger();
    Integer row = reader.ReadInteger();
    std::string text = reader.ReadString();
    // Cells outside the present grid are read and passed over; SetCells would throw for them.
    if (col >= 0 && col < ColCount() && row >= 0 && row < RowCount()) SetCells(col, row, text);
  }
  reader.ReadListEnd();
}

void TCustomStringGrid::WriteCells(TWriter& writer) {
  // Holds pointers to the texts instead of copies, so cells_ must not change until they are
  // written.
  std::vector<std::pair<std::uint64_t, const std::string*>> texts;
  for (const auto& [key, cell] : cells_)
    if (!cell.text.empty()) texts.emplace_back(key, &cell.text);
  // Row by row, column by column, so equal grids write equal text.
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
    auto rowA = a.first & 0xFFFFFFFFu, rowB = b.first & 0xFFFFFFFFu;
    return rowA != rowB ? rowA < rowB : (a.first >> 32) < (b.first >> 32);
  });
  writer.WriteListBegin();
  writer.WriteInteger(static_cast<Int64>(texts.size()));
  for (const auto& [key, text] : texts) {
    writer.WriteInteger(static_cast<Int64>(key >> 32));
    writer.WriteInteger(static_cast<Int64>(key & 0xFFFFFFFFu));
    writer.WriteString(*text);
  }
  writer.WriteListEnd();
}

QEL_RTTI(TStringGrid) { PublishGrid(c); }

namespace {
// Runs when the program starts, so that the two classes are known by name before a form is read.
// The variable exists just to trigger the call.
[[maybe_unused]] const bool gridsClassesRegistered =
    (RegisterClasses({TDrawGrid::StaticClass(), TStringGrid::StaticClass()}), true);
}  // namespace

}  // namespace qel
