// The data grid of the class library: a cell grid whose rows are the
// records of a data set and whose columns are its fields (all visible fields,
// or the columns of its Columns collection).
//
// The grid holds no records itself: its data link keeps a window of as many
// buffered records as rows fit into the grid, and the grid's rows are that
// window. Moving in the grid moves the data set's cursor and the other way
// round; scrolling moves the cursor, so painting and scrolling cost the same
// for a hundred rows and for millions. A cell is edited through the in-place
// editor: the first change puts the data set into edit state, and the text is
// written into the field when the data set posts (on Post, on moving to
// another record, or when the link asks for pending edits).
#pragma once

#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/db/datasource.h"
#include "platform/ui/grids.h"

namespace qel {

class TCustomDBGrid;
class TDBGridColumns;
class TField;

QEL_ENUM(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
         dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
QEL_SET(TDBGridOptions, TDBGridOption)
// Whether the columns follow the data set's fields (csDefault) or were
// given (csCustomized).
QEL_ENUM(TDBGridColumnsState, csDefault, csCustomized)

class TColumn;

QEL_EVENT(TDrawColumnCellEvent, void, TObject* Sender, const TRect& Rect, Integer DataCol, TColumn* Column,
          TGridDrawState State);
QEL_EVENT(TDBGridClickEvent, void, TColumn* Column);

// ---- Columns ------------------------------------------------------------------------------------

class TColumnTitle : public TPersistent {
  QEL_CLASS(TColumnTitle, TPersistent)

public:
  explicit TColumnTitle(TColumn* column) : column_(column) {}

  // The field's display label unless a caption was given.
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  bool IsCaptionStored() const noexcept { return captionAssigned_; }
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);

  void Assign(TPersistent* source) override;
  TPersistent* GetOwner() const override;

private:
  TColumn* column_;
  std::string caption_;
  bool captionAssigned_ = false;
  TAlignment alignment_ = taLeftJustify;
};

class TColumn : public TCollectionItem {
  QEL_CLASS(TColumn, TCollectionItem)

public:
  explicit TColumn(TCollection* collection);
  ~TColumn() override;

  TCustomDBGrid* Grid() const;
  const std::string& FieldName() const noexcept { return fieldName_; }
  void SetFieldName(const std::string& name);
  // The field of the grid's data set named FieldName; nil when none.
  TField* Field() const;
  TColumnTitle* Title() const noexcept { return title_; }
  void SetTitle(TColumnTitle* title) { title_->Assign(title); }
  // Pixels; the field's display width in characters unless given.
  Integer Width() const;
  void SetWidth(Integer width);
  bool IsWidthStored() const noexcept { return width_ >= 0; }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible);
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // The field's alignment unless given.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);
  bool IsAlignmentStored() const noexcept { return alignmentAssigned_; }

  std::string GetDisplayName() const override;
  void Assign(TPersistent* source) override;

private:
  friend class TCustomDBGrid;
  std::string fieldName_;
  mutable TField* field_ = nullptr;  // found again after every layout change
  mutable bool fieldFound_ = false;
  TColumnTitle* title_;  // owned
  Integer width_ = -1;
  bool visible_ = true;
  bool readOnly_ = false;
  TAlignment alignment_ = taLeftJustify;
  bool alignmentAssigned_ = false;
};

class TDBGridColumns : public TCollection {
  QEL_CLASS(TDBGridColumns, TCollection)

public:
  explicit TDBGridColumns(TCustomDBGrid* grid);

  TCustomDBGrid* Grid() const noexcept { return grid_; }
  TColumn* Items(int index) const;
  TColumn* Add();
  TDBGridColumnsState State() const noexcept { return state_; }
  // csDefault drops the given columns and follows the fields again.
  void SetState(TDBGridColumnsState state);
  // Columns for the data set's visible fields, in field order.
  void RebuildColumns();

  TPersistent* GetOwner() const override;

protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
  friend class TCustomDBGrid;
  TCustomDBGrid* grid_;
  TDBGridColumnsState state_ = csDefault;
  bool building_ = false;
};

// ---- The grid -----------------------------------------------------------------------------------

class TCustomDBGrid : public TCustomGrid {
  QEL_CLASS(TCustomDBGrid, TCustomGrid)

public:
  explicit TCustomDBGrid(TComponent* owner);
  ~TCustomDBGrid() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataLink* DataLink() const noexcept { return link_; }
  TDBGridColumns* Columns() const noexcept { return columns_; }
  void SetColumns(TDBGridColumns* columns);
  bool IsColumnsStored() const noexcept { return columns_->State() == csCustomized; }
  TDBGridOptions Options() const noexcept { return dbOptions_; }
  void SetOptions(TDBGridOptions value);
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool value);

  // The visible columns, in the order shown.
  int VisibleColumnCount() const { return static_cast<int>(shown_.size()); }
  TColumn* VisibleColumn(int index) const;
  // The field of the current column (nil when none); setting it makes the
  // column showing the field current.
  TField* SelectedField() const;
  void SetSelectedField(TField* field);
  // The current column among the visible ones (-1 when none).
  Integer SelectedIndex() const;
  void SetSelectedIndex(Integer index);
  // The column shown in a grid column (nil for the indicator).
  TColumn* ColumnAt(Integer col) const;
  // The grid column of a data column, and back.
  Integer DataToRawColumn(Integer dataCol) const { return dataCol + IndicatorOffset(); }
  Integer RawToDataColumn(Integer col) const { return col - IndicatorOffset(); }

  // Draws a data cell as the grid does (for OnDrawColumnCell handlers).
  void DefaultDrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state);

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TMovedEvent OnColumnMoved;
  TDrawColumnCellEvent OnDrawColumnCell;
  TDBGridClickEvent OnCellClick;
  TDBGridClickEvent OnTitleClick;

  void WMVScroll(TMessage& message);

protected:
  friend class TDBGridColumns;
  friend class TColumn;
  class Link;

  // Columns, counts and sizes follow the data set's fields or Columns.
  virtual void LayoutChanged();
  // The record window follows the grid's height.
  void UpdateRowCount();
  Integer IndicatorOffset() const { return dbOptions_.Contains(dgIndicator) ? 1 : 0; }
  Integer TitleOffset() const { return dbOptions_.Contains(dgTitles) ? 1 : 0; }
  bool DataActive() const;

  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
  // The current cell (its row with dgRowSelect) is highlighted while the
  // grid has the focus, and keeps the highlight when the focus goes
  // elsewhere only with dgAlwaysShowSelection.
  void PrepareCanvas(Integer col, Integer row, TGridDrawState state) override;
  // The bar stands for the whole data set: the active record among all when
  // the data set numbers its records, else only top, middle or bottom.
  TVertBarState VertBarState(Integer clientHeight) const override;
  virtual void DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state);
  void DrawIndicator(const TRect& rect, bool current);
  bool SelectCell(Integer col, Integer row) override;
  void ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) override;
  void ColWidthsChanged() override;
  void HeaderClick(bool isColumn, Integer index) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheelDown(TShiftState shift, const TPoint& mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, const TPoint& mousePos) override;
  void Resize() override;
  void DoExit() override;

  bool CanEditShow() override;
  bool EditorIsReadOnly() override;
  bool EditorCanAcceptKey(char key) override;
  std::string GetEditText(Integer col, Integer row) override;
  void SetEditText(Integer col, Integer row, const std::string& value) override;
  std::string GetEditMask(Integer col, Integer row) override;
  Integer GetEditLimit() override;
  // The column's alignment: an amount stays on the right while edited.
  TAlignment GetEditAlignment(Integer col, Integer row) override;

  // ---- What the link reports
  void LinkActive(bool active);
  void DataChanged();
  void Scrolled(int distance);
  void EditingChanged();
  void RecordChanged(TField* field);
  void UpdateData();
  // Escape: a pending cell edit is forgotten first, then the record's
  // changes are cancelled.
  void ResetEdit();

private:
  // Moves the grid's current row to the data set's active record.
  void SyncRow();
  // Moves the data set (and so the grid) by `distance` records.
  void MoveBy(int distance);
  void ColumnEnter(Integer oldIndex);
  Integer DefaultColumnWidth(TColumn* column);
  bool FieldEditable(TField* field, TColumn* column) const;

  TDataLink* link_;  // owned (a Link)
  TDBGridColumns* columns_;  // owned
  std::vector<TColumn*> shown_;  // the visible columns in order
  TDBGridOptions dbOptions_;
  bool readOnly_ = false;
  int syncing_ = 0;     // the grid moves itself: SelectCell lets it
  int layoutLock_ = 0;
  bool editModified_ = false;  // a cell edit waits to be written
  mutable Integer lastBarPosition_ = 0;  // the vertical bar's, kept while a record is inserted
  std::string editText_;
};

class TDBGrid : public TCustomDBGrid {
  QEL_CLASS(TDBGrid, TCustomDBGrid)

public:
  explicit TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}
};

}  // namespace qel
