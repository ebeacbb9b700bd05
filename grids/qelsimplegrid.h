// The simple grid paints and edits vectors without knowing where their data
// comes from. For every cell the class library asks it to draw it decides
// whether the cell is the indicator, a title (maybe one of several title
// levels above the vectors) or a data cell, which format, glyph and text it
// shows and which events it raises; editing, keys and the mouse go to the
// vectors. The data, the current record, the selection and the editor's
// state are asked through virtual methods that the custom grid and the
// data-bound grids answer.
//
// Extended titles are title levels above the vector titles: level 0 is the
// row just above them, level n grid row FixedItemCount - n - 2. Each title
// covers a run of titles of the level below (ChildCount) and so a run of
// vectors (VectorCount); moving a column keeps the groups whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "grids/qeltextgrid.h"

namespace qel {

QEL_ENUM(TPropertyAttribute, paValueList, paSubProperties, paDialog, paMultiSelect, paAutoUpdate, paSortList,
         paReadOnly, paRevertable, paFullWidthName, paVolatileSubProperties, paVCL, paNotNestable)
QEL_SET(TPropertyAttributes, TPropertyAttribute)

// The vector of a simple grid; the data-bound vector answers for its data.
class TGridVector : public TTextVector {
  QEL_CLASS(TGridVector, TTextVector)

public:
  explicit TGridVector(TCollection* collection) : TTextVector(collection) {}

  virtual bool CanModify() { return !ReadOnly(); }
  virtual TPropertyAttributes GetAttributes();
  virtual void GetEditMask(std::string& text) { text.clear(); }
  virtual void GetEditText(std::string& text) { GetDisplayText(text); }
  virtual void GetDisplayText(std::string& text) { text.clear(); }
  virtual bool AcceptsKey(char) { return true; }
  virtual char GetPasswordChar() { return '\0'; }
  virtual void SetEditText(const std::string&) {}
};

QEL_EVENT(TFirstMovedEvent, void, TObject* Sender, Integer FromIndex, Integer ToIndex);
QEL_EVENT(TQELDrawIndicatorColumnEvent, void, TObject* Sender, const TRect& Rect, bool IsActiveRecord,
          Integer RecordState);
QEL_EVENT(TQELGridClickEvent, void, TGridVector* Column);
QEL_EVENT(TQELDrawColumnCellEvent, void, TObject* Sender, const TRect& Rect, Integer DataCol, TGridVector* Column,
          TGridDrawState State);
QEL_EVENT(TQELDrawTitleCellEvent, void, TObject* Sender, const TRect& Rect, const std::string& Caption,
          TGridVector* Column);

class TGridVectors;

// One title above the vector titles.
class TExtendedTitle : public TObject {
  QEL_CLASS(TExtendedTitle, TObject)

public:
  TExtendedTitle(const std::string& caption, TAlignment alignment, Integer childCount)
      : alignment_(alignment), caption_(caption), childCount_(childCount) {}

  Integer FontSize() const noexcept { return fontSize_; }
  // Never negative; 0 keeps the grid's size.
  void SetFontSize(Integer size) noexcept { fontSize_ = size < 0 ? 0 : size; }
  TAlignment Alignment() const noexcept { return alignment_; }
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  // How many vectors the title covers (0: still to be computed).
  Integer VectorCount() const noexcept { return vectorCount_; }
  void SetVectorCount(Integer count) noexcept { vectorCount_ = count; }
  // The 1-based place of the vector last looked up in the title's span.
  Integer Position() const noexcept { return position_; }
  // How many titles of the level below it covers (-1: still to be computed).
  Integer ChildCount() const noexcept { return childCount_; }
  void SetChildCount(Integer count) noexcept { childCount_ = count; }
  TFontStyles FontStyle() const noexcept { return fontStyle_; }
  void SetFontStyle(TFontStyles style) noexcept { fontStyle_ = style; }

private:
  friend class TExtendedTitles;
  Integer fontSize_ = 0;
  TAlignment alignment_;
  std::string caption_;
  Integer vectorCount_ = 0;
  Integer position_ = 0;
  Integer childCount_;
  TFontStyles fontStyle_;
};

class TExtendedTitles : public TObject {
  QEL_CLASS(TExtendedTitles, TObject)

public:
  explicit TExtendedTitles(TGridVectors* vectors) : vectors_(vectors) {}

  void Clear();
  Integer LevelCount() const noexcept { return static_cast<Integer>(levels_.size()); }
  // The last title index of the level; -1 for a level that does not exist.
  Integer TitleCount(Integer level) const;
  // Nil out of range.
  TExtendedTitle* Titles(Integer level, Integer index) const;
  // Takes the title. A level one past the last is made; an index one past
  // the last appends. A title that lands nowhere is freed. Counts left to be
  // computed are computed from the level below.
  void AddTitle(Integer level, Integer index, TExtendedTitle* title);
  // The title of the level whose span covers the vector; the last one for a
  // vector beyond all spans; -1 for a negative vector.
  Integer TitleIndex(Integer level, Integer vectorIndex) const;
  // The last vector covered by titles 0 .. titleIndex of the level.
  Integer FieldIndex(Integer level, Integer titleIndex) const;
  // levelCode -2 is level 0, -3 level 1 ... A caption beginning with "-" is
  // a placeholder: the caption reads empty and the title's is cleared.
  void TitleAt(Integer levelCode, Integer vectorIndex, std::string& caption, TExtendedTitle*& title) const;
  // Title rows above levelCode that show nothing for the vector, up to a
  // caption or the top.
  Integer EmptyLevelsAbove(Integer levelCode, Integer vectorIndex) const;
  // Makes each level's row high enough for its captions and remembers it.
  void AdjustHeights();
  void ApplyHeights();
  Integer Heights(Integer level) const { return heights_[static_cast<std::size_t>(level)]; }
  // Level -1 moves a vector in its collection; a higher level moves the
  // block the title covers, then the title.
  void MoveTitle(Integer level, Integer fromIndex, Integer toIndex);
  bool Changed() const noexcept { return changed_; }

private:
  using Level = std::vector<std::unique_ptr<TExtendedTitle>>;
  bool ValidLevel(Integer level) const noexcept { return level >= 0 && level < LevelCount(); }
  // The first child (title of the level below, or vector at level 0) that a
  // title covers.
  Integer FirstChild(Integer level, Integer index) const;
  Integer ChildrenAt(Integer level, Integer index) const;
  TTextGrid* Grid() const;

  std::vector<Integer> heights_;
  std::vector<Level> levels_;
  bool changed_ = false;
  TGridVectors* vectors_;
};

class TGridVectors : public TTextVectors {
  QEL_CLASS(TGridVectors, TTextVectors)

public:
  TGridVectors(TTextGrid* grid, TClass itemClass);
  ~TGridVectors() override;
  TExtendedTitles* ExtendedTitles() const noexcept { return extendedTitles_; }
  TGridVector* Items(int index) const { return dynamic_cast<TGridVector*>(ItemAt(index)); }

private:
  TExtendedTitles* extendedTitles_;  // owned
};

class TSimpleGrid : public TTextGrid {
  QEL_CLASS(TSimpleGrid, TTextGrid)

public:
  explicit TSimpleGrid(TComponent* owner);

  TTextVectors* CreateVectors() override;
  TGridVectors* GridVectors() { return static_cast<TGridVectors*>(Vectors()); }
  TExtendedTitles* ExtendedTitles() { return GridVectors()->ExtendedTitles(); }
  // Nil out of range.
  TGridVector* GridVectorAt(Integer index) { return GridVectors()->Items(index); }
  TGridVector* CurrentGridVector() { return GridVectorAt(GetDataVector()); }

  // ---- The virtual questions (the custom and data-bound grids answer)
  virtual bool CanAcceptKey(char key);
  virtual bool CanEditCell();
  virtual void DoCellClick(TGridVector* column);
  virtual TColor GetCellFontColor(TGridVector*) { return -1; }
  virtual void ColumnMoved(Integer fromCol, Integer toCol);
  virtual void DrawIndicatorCell(Integer item, TRect rect, TTextFormat* format);
  virtual void DrawTitleCell(TGridVector* vector, Integer col, Integer row, Integer item, Integer vectorIndex,
                             TRect rect, TTextFormat* format, TGridDrawState state);
  virtual void DrawDataCell(TGridVector* vector, Integer col, Integer row, Integer item, Integer vectorIndex,
                            TRect rect, TTextFormat* format, TGridDrawState state);
  virtual void DoDrawTitleCell(TObject* sender, const TRect& rect, const std::string& caption,
                               TGridVector* column);
  virtual void GetCellText(std::string& text, TGridVector* vector, Integer item, Integer vectorIndex);
  virtual void DoDrawColumnCell(const TRect& rect, Integer dataCol, TGridVector* column, TGridDrawState state);
  virtual bool IsComboCell(Integer, Integer) { return false; }
  virtual void DoEditButtonClick();
  virtual void DoEllipsisClick();
  // The data item of the data's current record.
  virtual Integer GetActiveItem() { return -1; }
  // The glyph of the current record's state.
  virtual Integer GetIndicatorGlyph() { return -1; }
  virtual Integer GetDataVector() { return DataVector(); }
  // The title line shows totals instead of captions.
  virtual bool HasSumTitle() { return false; }
  virtual bool IsDataActive() = 0;
  virtual bool HasCellButton(Integer) { return false; }
  // Whether the item the data is positioned on is selected.
  virtual bool IsItemSelected() { return false; }
  virtual void RowMoved(Integer fromRow, Integer toRow);
  // Positions the data on an item for painting.
  virtual void MoveToItem(Integer) {}
  virtual void SetDataVector(Integer vector) { TFlippedGrid::SetDataVector(vector); }
  virtual void DoTitleClick(TGridVector* column);
  virtual bool IsLayoutReady() { return true; }
  virtual void VectorMoved(Integer fromIndex, Integer toIndex);
  virtual bool IsEditingCell() { return false; }
  // The in-cell button of a cell: -1 released, 1 pressed, 0 pressed when it
  // is the cell being pressed.
  virtual void DrawCellButton(Integer col, Integer row, Integer pressed);

  // The indicator's glyph for an item: the state glyph of the current
  // record for the active item and for a selected one; a browsed record
  // that is selected shows the selection glyphs instead. -1 for none.
  Integer IndicatorGlyphOf(Integer item);

  // ---- Editing
  void ApplyEditText();
  bool EditTextChanged();
  const std::string& EditText() const noexcept { return editText_; }
  // Follows the data's current record with the current cell.
  void SyncActiveItem();
  void InvalidateCurrentVector() { InvalidateVector(CurrentVector()); }
  bool EditorFocused() const;
  // The heights of grid rows from .. to, with mode 1 one pixel per line
  // between them.
  Integer TitleRowsHeight(Integer from, Integer to, Integer mode) const;

  // ---- Published state
  bool AllowEditing() const noexcept { return allowEditing_; }
  void SetAllowEditing(bool value) noexcept { allowEditing_ = value; }
  bool DefaultDrawing() const noexcept { return defaultDrawing_; }
  void SetDefaultDrawing(bool value);
  bool DefaultDrawingTitle() const noexcept { return defaultDrawingTitle_; }
  void SetDefaultDrawingTitle(bool value);
  Integer ButtonWidth() const noexcept { return buttonWidth_; }
  Integer IndicatorRow() const noexcept { return indicatorRow_; }
  bool NullIsFalse() const noexcept { return nullIsFalse_; }
  void SetNullIsFalse(bool value) noexcept { nullIsFalse_ = value; }
  Integer FixedDataVecs() const noexcept { return fixedDataVecs_; }
  void SetFixedDataVecs(Integer value) noexcept { fixedDataVecs_ = value; }

  TQELGridClickEvent OnCellClick;
  TQELDrawColumnCellEvent OnDrawColumnCell;
  TQELDrawTitleCellEvent OnDrawTitleCell;
  TQELDrawIndicatorColumnEvent OnDrawIndicatorColumn;
  TNotifyEvent OnEditButtonClick;
  TNotifyEvent OnEllipsisClick;
  TQELGridClickEvent OnTitleClick;
  TFirstMovedEvent OnVectorMoved;

protected:
  using TTextGrid::DrawTitleCell;

  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
  // The focus rectangle is drawn by DrawCell, only while the layout is ready.
  void DrawFocusRect(Integer, Integer, const TRect&) override {}
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyPress(char& key) override;
  bool CanEditShow() override;
  void ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) override;
  bool EditorCanAcceptKey(char key) override { return CanAcceptKey(key); }
  bool EditorIsReadOnly() override { return !CanEditCell(); }
  std::string GetEditMask(Integer col, Integer row) override;
  std::string GetEditText(Integer col, Integer row) override;
  void SetEditText(Integer col, Integer row, const std::string& value) override;
  void HeaderClick(bool isColumn, Integer index) override;
  void TopLeftChanged() override;

  // Holds down the in-cell button under the point when the cell shows one;
  // its release over the button is the ellipsis click.
  bool PressCellButton(Integer x, Integer y);

  // The data-bound grid's mouse-down handling records where it went down.
  bool mouseDownHere_ = false;
  Integer pressedCol_ = -1;
  Integer pressedRow_ = -1;

private:
  TGridVector* VectorOfLine(Integer col, Integer row);
  TRect ButtonRect(Integer col, Integer row) const;
  // The nearest row below `row` that shows a caption for the vector, at the
  // latest the vector title line.
  Integer RowWithCaptionBelow(Integer row, Integer vectorIndex) const;
  Integer HeightOfRowsAbove(Integer row, Integer count) const;
  void DrawExtendedTitle(TGridVector* vector, Integer col, Integer row, Integer item, Integer vectorIndex,
                         TRect rect, TGridDrawState state);

  bool allowEditing_ = true;
  bool defaultDrawing_ = true;
  bool defaultDrawingTitle_ = true;
  std::string editText_;
  Integer buttonWidth_ = 16;
  Integer indicatorRow_ = 0;
  bool nullIsFalse_ = false;
  Integer fixedDataVecs_ = 0;
};

}  // namespace qel
