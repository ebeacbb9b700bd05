// The cell grids of the class library: TCustomGrid, which lays out, paints,
// scrolls and edits a table of cells and leaves their content to its
// descendants; TDrawGrid, whose cells the program paints (OnDrawCell); and
// TStringGrid, which keeps a text and an object per cell.
//
// Geometry. A grid has ColCount columns and RowCount rows; the first
// FixedCols columns and FixedRows rows stay in place while the rest scrolls.
// A column's width and a row's height include the grid line on their right
// and bottom edge, so CellRect(col, row) tiles the grid and a cell painter
// draws its own lines at Rect.Right - 1 and Rect.Bottom - 1. Only the sizes
// that differ from DefaultColWidth / DefaultRowHeight are kept, and the grid
// scrolls by whole rows and columns (TopRow, LeftCol), so a grid of ten
// million rows costs no more to open, paint or page through than one of a
// hundred: painting visits only the cells in the area being painted.
//
// What descendants override (the framework's grids derive from here):
//   - painting: Paint (all visible cells, then the focus rectangle),
//     DrawCell (one cell: PrepareCanvas, DefaultDrawCell, DrawCellGrid),
//     DrawFocusRect;
//   - the current cell: SelectCell (may refuse a cell), TopLeftChanged,
//     SizeChanged (ColCount or RowCount changed), ColRowMoved (MoveColRow,
//     also after a column or row was dragged), ColWidthsChanged,
//     RowHeightsChanged, HeaderClick and HeaderSized (a fixed cell clicked,
//     a column or row sized with the mouse);
//   - input: KeyDown, KeyPress, MouseDown, MouseMove, MouseUp,
//     DoMouseWheelDown / DoMouseWheelUp, and the scroll bar messages
//     WM_VSCROLL / WM_HSCROLL (QEL_MESSAGES; the scroll code in WParam, the
//     thumb position in LParam);
//   - the in-place editor: CanEditShow, EditorIsReadOnly (the cell may be
//     looked at but not changed), EditorCanAcceptKey (a typed character),
//     GetEditText / SetEditText / GetEditMask / GetEditLimit (the text
//     moves between cell and editor: SetEditText follows every change the
//     user makes, and Escape gives the cell its text back),
//     GetEditAlignment (the side the editor keeps the text on), SelectEditor
//     and CreateEditor (the editor to use).
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/ui/controls.h"
#include "platform/ui/mask.h"
#include "platform/ui/stdctrls.h"

namespace qel {

class TCustomGrid;

// Option bits as the library numbers them (a stored Options set keeps its
// meaning).
QEL_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
         goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing,
         goAutoAddRows, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking, goColSpanning,
         goRelaxedRowSelect, goDblClickAutoSize, goSmoothScroll, goFixedRowNumbering,
         goScrollKeepVisible, goHeaderHotTracking, goHeaderPushedLook, goSelectionActive,
         goFixedColSizing, goDontScrollPartCell, goCellHints, goTruncCellHints, goCellEllipsis,
         goAutoAddRowsSkipContentCheck, goRowHighlight)
QEL_SET(TGridOptions, TGridOption)

QEL_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed, gdHot, gdPushed, gdRowHighlight)
QEL_SET(TGridDrawState, TGridDrawStateItem)

// What the mouse is doing to the grid.
QEL_ENUM(TGridState, gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving,
         gsHeaderClicking, gsButtonColumnClicking)

struct TGridCoord {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A block of cells, both corners included.
struct TGridRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  bool Contains(Integer col, Integer row) const noexcept {
    return col >= Left && col <= Right && row >= Top && row <= Bottom;
  }
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

QEL_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

QEL_EVENT(TDrawCellEvent, void, TObject* Sender, Integer ACol, Integer ARow, const TRect& Rect,
          TGridDrawState State);
QEL_EVENT(TSelectCellEvent, void, TObject* Sender, Integer ACol, Integer ARow, bool& CanSelect);
QEL_EVENT(TGetEditEvent, void, TObject* Sender, Integer ACol, Integer ARow, std::string& Value);
QEL_EVENT(TSetEditEvent, void, TObject* Sender, Integer ACol, Integer ARow, const std::string& Value);
QEL_EVENT(TMovedEvent, void, TObject* Sender, Integer FromIndex, Integer ToIndex);
QEL_EVENT(THdrEvent, void, TObject* Sender, bool IsColumn, Integer Index);
QEL_EVENT(TOnPrepareCanvasEvent, void, TObject* Sender, Integer ACol, Integer ARow, TGridDrawState AState);

namespace detail {

// One axis of a grid, its columns or its rows: how many lines, how many are
// fixed, the sizes that differ from the default, and the first scrollable
// line shown. Walks cost the lines visited, never the line count.
class GridAxis {
public:
  Integer count = 0;
  Integer fixed = 0;
  Integer defaultSize = 0;
  Integer first = 0;  // TopRow / LeftCol
  std::map<Integer, Integer> sizes;

  Integer Size(Integer line) const;
  // A negative size goes back to the default.
  void SetSize(Integer line, Integer size);
  Integer FixedExtent() const;
  // The scrollable lines from `first` that fit wholly into `extent` pixels
  // after the fixed lines.
  Integer FullyVisible(Integer extent) const;
  // The last line shown at least in part (first - 1 when none).
  Integer LastVisible(Integer extent) const;
  // The largest first line that leaves no room after the last line.
  Integer MaxFirst(Integer extent) const;
  // Where a fixed or shown line starts; false for a line scrolled away.
  bool Start(Integer line, Integer extent, Integer& start) const;
  // The fixed or shown line at a pixel; -1 beyond the lines.
  Integer LineAt(Integer pixel, Integer extent) const;
  // The custom sizes follow their lines.
  void Move(Integer from, Integer to);
  void Remove(Integer line);
  void Insert(Integer line);
  void Truncate(Integer newCount);
};

}  // namespace detail

// ---- The in-place editor -------------------------------------------------------------------

// The editor a grid shows over its current cell. Keys that move around the
// grid (Up, Down, PgUp, PgDn, Tab with goTabs, Left at the start and Right
// at the end of the text) go to the grid; Enter and Escape too, so the grid
// decides whether editing ends.
class TInplaceEdit : public TCustomMaskEdit {
  QEL_CLASS(TInplaceEdit, TCustomMaskEdit)

public:
  explicit TInplaceEdit(TComponent* owner);
  TCustomGrid* Grid() const noexcept { return grid_; }
  // The side the text keeps while edited: the edited cell's.
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment value);
  // Pastes the clipboard's text over the selection when it fits the limit,
  // else as the grid answers (EditorTakesCutPaste).
  void PasteWithinLimit();

protected:
  friend class TCustomGrid;
  void InitializePeer() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void TextEdited(const std::string& text) override;
  LRESULT WantedKeys() const override;

private:
  void PushAlignment();
  bool GridWantsTab() const;

  TCustomGrid* grid_;
  TAlignment alignment_ = taLeftJustify;
};

// ---- TCustomGrid -----------------------------------------------------------------------------

class TCustomGrid : public TCustomControl {
  QEL_CLASS(TCustomGrid, TCustomControl)

public:
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;

  // ---- Size of the table
  Integer ColCount() const noexcept { return cols_.count; }
  void SetColCount(Integer value);
  Integer RowCount() const noexcept { return rows_.count; }
  void SetRowCount(Integer value);
  // EInvalidGridOperation "Fixed column count must be less than column
  // count" / "... row count" when not below the count.
  Integer FixedCols() const noexcept { return cols_.fixed; }
  void SetFixedCols(Integer value);
  Integer FixedRows() const noexcept { return rows_.fixed; }
  void SetFixedRows(Integer value);

  // ---- The current cell and the selection (EInvalidGridOperation "Grid
  // index out of range" outside the grid; SelectCell may refuse a cell)
  Integer Col() const noexcept { return current_.X; }
  void SetCol(Integer value);
  Integer Row() const noexcept { return current_.Y; }
  void SetRow(Integer value);
  // With goRangeSelect the block between the anchor and the current cell;
  // with goRowSelect whole rows; otherwise the current cell.
  TGridRect Selection() const;
  void SetSelection(const TGridRect& value);

  // ---- Scrolling
  Integer TopRow() const noexcept { return rows_.first; }
  void SetTopRow(Integer value);
  Integer LeftCol() const noexcept { return cols_.first; }
  void SetLeftCol(Integer value);
  // Scrollable rows and columns wholly visible (at least 1 while any
  // exists).
  Integer VisibleRowCount() const;
  Integer VisibleColCount() const;

  // ---- Sizes (a negative size sets the default back)
  Integer DefaultColWidth() const noexcept { return cols_.defaultSize; }
  // Every column takes the new default.
  void SetDefaultColWidth(Integer value);
  Integer DefaultRowHeight() const noexcept { return rows_.defaultSize; }
  void SetDefaultRowHeight(Integer value);
  Integer ColWidths(Integer col) const;
  void SetColWidths(Integer col, Integer width);
  Integer RowHeights(Integer row) const;
  void SetRowHeights(Integer row, Integer height);
  Integer GridLineWidth() const noexcept { return gridLineWidth_; }
  void SetGridLineWidth(Integer value);
  TColor GridLineColor() const noexcept { return gridLineColor_; }
  void SetGridLineColor(TColor value);
  // The width and height of the cells shown (fixed ones included).
  Integer GridWidth() const;
  Integer GridHeight() const;

  // ---- Look and behaviour
  TGridOptions Options() const noexcept { return options_; }
  void SetOptions(TGridOptions value);
  TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  bool DefaultDrawing() const noexcept { return defaultDrawing_; }
  void SetDefaultDrawing(bool value);
  TColor FixedColor() const noexcept { return fixedColor_; }
  void SetFixedColor(TColor value);
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TGridState GridState() const noexcept { return gridState_; }

  // ---- Cells on the screen
  // The cell's rectangle in client coordinates, its grid lines included; an
  // empty rectangle for a cell scrolled away.
  TRect CellRect(Integer col, Integer row) const;
  // The cell under a client point; -1, -1 outside the cells.
  void MouseToCell(Integer x, Integer y, Integer& col, Integer& row) const;
  TGridCoord MouseCoord(Integer x, Integer y) const;
  // The cells are the client area: invalidating and updating the grid
  // repaints them, not the frame and scroll bars around them, which repaint
  // themselves when they change. Updating paints what is invalid now and
  // nothing when all is painted, so a grid that painted as it scrolled is
  // not painted again by its caller's update.
  void Invalidate() override;
  void Update() override;
  void InvalidateCell(Integer col, Integer row);
  void InvalidateRow(Integer row);
  void InvalidateCol(Integer col);
  void InvalidateGrid() { Invalidate(); }
  // Moves a column (row) to another index; the current cell, the sizes and
  // the cells' content go along. ColRowMoved follows.
  void MoveColRow(bool isColumn, Integer fromIndex, Integer toIndex);
  // Removes or inserts one column (row); the lines after it shift.
  void DeleteColRow(bool isColumn, Integer index);
  void InsertColRow(bool isColumn, Integer index);

  // ---- The in-place editor
  bool EditorMode() const noexcept { return editorMode_; }
  void SetEditorMode(bool value);
  void ShowEditor();
  void HideEditor();
  // The editor in use (made on first need); nil before.
  TInplaceEdit* InplaceEditor() const noexcept { return editor_; }
  // Whether the editor is shown now.
  bool EditorShowing() const;
  // The text of the editor shown now, written back to the cell (descendants
  // that keep edits pending call it before they post).
  void EditorTextChanged();

  bool Focused() const override;
  void SetFocus() override;
  TRect ClientRect() const override;
  void Loaded() override;
  void DefineProperties(TFiler& filer) override;

  // Scroll bar messages (registered; descendants replace them with
  // QEL_MESSAGES and reach these through InheritedMessage).
  void WMHScroll(TMessage& message);
  void WMVScroll(TMessage& message);

protected:
  friend class TInplaceEdit;

  // ---- Painting
  void Paint() override;
  // One cell: PrepareCanvas, DefaultDrawCell, DrawCellGrid.
  virtual void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state);
  // The canvas's brush and font for the cell (fixed colour, selection).
  virtual void PrepareCanvas(Integer col, Integer row, TGridDrawState state);
  // Fills the cell with the brush.
  virtual void DefaultDrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state);
  // The cell's grid lines along its right and bottom edges.
  virtual void DrawCellGrid(Integer col, Integer row, const TRect& rect, TGridDrawState state);
  virtual void DrawFocusRect(Integer col, Integer row, const TRect& rect);
  // The state a cell is drawn in.
  TGridDrawState CellState(Integer col, Integer row) const;
  // Moves the pixels of a client rectangle by (dx, dy) and repaints what
  // they uncover (a descendant that knows its content only moved).
  void ScrollRect(const TRect& rect, Integer dx, Integer dy);

  // EInvalidGridOperation "Grid index out of range" outside the grid.
  void CheckCoord(Integer col, Integer row) const;

  // ---- Current cell and scrolling
  virtual bool SelectCell(Integer col, Integer row);
  virtual void TopLeftChanged();
  virtual void SizeChanged(Integer oldColCount, Integer oldRowCount);
  virtual void ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex);
  virtual void ColRowDeleted(bool isColumn, Integer index);
  virtual void ColRowInserted(bool isColumn, Integer index);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  // A fixed cell was clicked: a column header (IsColumn, the column) or a
  // row header (the row).
  virtual void HeaderClick(bool isColumn, Integer index);
  // The user sized a column or row with the mouse.
  virtual void HeaderSized(bool isColumn, Integer index);
  // Makes (col, row) current (SelectCell first; false when refused), moves
  // the anchor with it unless extending, and scrolls it into view.
  bool MoveCurrent(Integer col, Integer row, bool moveAnchor, bool show);
  // Scrolls so that the cell is wholly visible.
  void ScrollToCell(Integer col, Integer row);
  // The largest TopRow and LeftCol.
  Integer MaxTopRow() const;
  Integer MaxLeftCol() const;
  void UpdateScrollBars();

  // Whether the vertical bar shows and what it shows: the grid's own rows by
  // default. A grid whose rows are a window on something longer (a data
  // set) answers for that instead.
  struct TVertBarState {
    bool needed = false;
    Integer max = 0;       // positions run 0..max
    Integer page = 1;
    Integer position = 0;
  };
  virtual TVertBarState VertBarState(Integer clientHeight) const;

  // ---- Input
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) override;
  virtual bool DoMouseWheelDown(TShiftState shift, const TPoint& mousePos);
  virtual bool DoMouseWheelUp(TShiftState shift, const TPoint& mousePos);
  LRESULT WantedKeys() const override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;

  // ---- The in-place editor
  virtual bool CanEditShow();
  virtual bool EditorIsReadOnly();
  virtual bool EditorCanAcceptKey(char key);
  virtual std::string GetEditText(Integer col, Integer row);
  virtual void SetEditText(Integer col, Integer row, const std::string& value);
  virtual std::string GetEditMask(Integer col, Integer row);
  // The most characters the editor takes (0: no limit).
  virtual Integer GetEditLimit();
  // A pasted text longer than the editor has room for within its limit:
  // answers whether the editor takes the part that fits, as the class
  // library's editor does; a grid that will not lose characters without a
  // word tells the user and answers false, and nothing is pasted.
  virtual bool EditorTakesCutPaste(Integer limit);
  // The side the editor keeps the text on in that cell (left by default).
  virtual TAlignment GetEditAlignment(Integer col, Integer row);
  // Chooses the editor before it shows; the default is the grid's own
  // in-place editor (made by CreateEditor).
  virtual void SelectEditor();
  virtual TInplaceEdit* CreateEditor();
  // Shows the editor with the typed character as its text.
  void ShowEditorChar(char key);
  // Shows the editor with the typed characters as its text, the caret at
  // its end.
  void ShowEditorText(const std::string& typed);
  // Places the editor over the current cell (after scrolling or sizing).
  void UpdateEditorPosition();

  // ---- The peer
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerGeometry() override;

private:
  enum class Hit { None, Cell, ColBorder, RowBorder };
  struct MouseHit {
    Hit kind = Hit::None;
    Integer col = -1;
    Integer row = -1;
  };

  Integer ClientExtentX() const { return ClientRect().Width(); }
  Integer ClientExtentY() const { return ClientRect().Height(); }
  void Changed();
  void SetTopLeft(Integer left, Integer top);
  void ClampTopLeft();
  void ClampCurrent();
  void CountsChanged(Integer oldColCount, Integer oldRowCount);
  void InvalidateSelection(const TGridRect& before);
  MouseHit HitTest(Integer x, Integer y) const;
  void MoveBy(Integer dcol, Integer drow, TShiftState shift);
  void ScrollBarEvent(bool vertical, int action);
  void HandleScroll(bool vertical, WPARAM code, LPARAM pos);
  void LayoutPeer();
  void HideEditorWidget(bool keepFocus);
  void ReadSizes(TReader& reader, detail::GridAxis& axis);
  Integer BorderPixels() const;
  bool NeedsHorzBar(Integer clientWidth) const;
  // CellState with the focus and the selection taken once for many cells.
  TGridDrawState CellState(Integer col, Integer row, bool focused, const TGridRect& selection) const;

  detail::GridAxis cols_;
  detail::GridAxis rows_;
  TGridCoord current_;
  TGridCoord anchor_;
  TGridOptions options_;
  TScrollStyle scrollBars_ = ssBoth;
  bool defaultDrawing_ = true;
  bool paintPending_ = false;  // invalidated since the cells were last painted
  TColor fixedColor_;
  TColor gridLineColor_;
  Integer gridLineWidth_ = 1;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  TGridState gridState_ = gsNormal;
  bool vertBar_ = false;  // the scroll bars shown now
  bool horzBar_ = false;

  // Mouse tracking: sizing, moving and header clicks.
  Integer sizingIndex_ = -1;
  Integer sizingOrigin_ = 0;  // where the line being sized starts
  Integer moveFrom_ = -1;
  Integer moveTo_ = -1;
  TPoint mouseDownPos_;
  bool mouseMoved_ = false;

  // The editor.
  TInplaceEdit* editor_ = nullptr;  // owned (a child component)
  bool editorMode_ = false;
  bool editorShown_ = false;
  TGridCoord editorCell_;
  std::string editorOriginal_;
  bool hidingEditor_ = false;
  bool exiting_ = false;

  int updatingBars_ = 0;
};

// ---- TCustomDrawGrid / TDrawGrid ----------------------------------------------------------------

// A grid whose events stand for its virtual methods.
class TCustomDrawGrid : public TCustomGrid {
  QEL_CLASS(TCustomDrawGrid, TCustomGrid)

public:
  explicit TCustomDrawGrid(TComponent* owner) : TCustomGrid(owner) {}

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;
  TNotifyEvent OnTopLeftChanged;
  THdrEvent OnHeaderClick;
  THdrEvent OnHeaderSized;
  TOnPrepareCanvasEvent OnPrepareCanvas;

protected:
  // With OnDrawCell: the default look first when DefaultDrawing, then the
  // event, then the grid lines; without it the inherited drawing.
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
  void PrepareCanvas(Integer col, Integer row, TGridDrawState state) override;
  bool SelectCell(Integer col, Integer row) override;
  void TopLeftChanged() override;
  void ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) override;
  void HeaderClick(bool isColumn, Integer index) override;
  void HeaderSized(bool isColumn, Integer index) override;
  std::string GetEditText(Integer col, Integer row) override;
  void SetEditText(Integer col, Integer row, const std::string& value) override;
  std::string GetEditMask(Integer col, Integer row) override;
};

class TDrawGrid : public TCustomDrawGrid {
  QEL_CLASS(TDrawGrid, TCustomDrawGrid)

public:
  explicit TDrawGrid(TComponent* owner) : TCustomDrawGrid(owner) {}
};

// ---- TCustomStringGrid / TStringGrid --------------------------------------------------------------

class TStringGridStrings;

// A grid that keeps a text and an object per cell (only for the cells that
// hold something) and draws the texts.
class TCustomStringGrid : public TCustomDrawGrid {
  QEL_CLASS(TCustomStringGrid, TCustomDrawGrid)

public:
  explicit TCustomStringGrid(TComponent* owner);
  ~TCustomStringGrid() override;

  std::string Cells(Integer col, Integer row) const;
  void SetCells(Integer col, Integer row, const std::string& value);
  TObject* Objects(Integer col, Integer row) const;
  void SetObjects(Integer col, Integer row, TObject* value);
  // A column's or row's texts as a list (the list's objects are the cells'
  // objects); assigning to it fills the line from its start.
  TStrings* Cols(Integer index);
  TStrings* Rows(Integer index);
  // Empties every cell.
  void Clean();

  void DefineProperties(TFiler& filer) override;

protected:
  friend class TStringGridStrings;
  void DefaultDrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
  std::string GetEditText(Integer col, Integer row) override;
  void SetEditText(Integer col, Integer row, const std::string& value) override;
  void SizeChanged(Integer oldColCount, Integer oldRowCount) override;
  void ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) override;
  void ColRowDeleted(bool isColumn, Integer index) override;
  void ColRowInserted(bool isColumn, Integer index) override;

private:
  struct Cell {
    std::string text;
    TObject* object = nullptr;
  };
  static std::uint64_t Key(Integer col, Integer row) noexcept {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(col)) << 32) |
           static_cast<std::uint32_t>(row);
  }
  void RemapCells(const std::function<bool(Integer& col, Integer& row)>& map);
  void ReadCells(TReader& reader);
  void WriteCells(TWriter& writer);

  std::unordered_map<std::uint64_t, Cell> cells_;
  std::map<std::pair<bool, Integer>, TStringGridStrings*> lineViews_;  // owned
};

class TStringGrid : public TCustomStringGrid {
  QEL_CLASS(TStringGrid, TCustomStringGrid)

public:
  explicit TStringGrid(TComponent* owner) : TCustomStringGrid(owner) {}
};

}  // namespace qel
