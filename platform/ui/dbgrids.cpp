/*
 * Shows the records of a data set as rows and its fields as columns, and lets the user move, edit,
 * insert and delete there. The grid holds no records: a data link buffers as many as fit under the
 * titles and reports changes, which the grid answers by resetting its row count, row and editor.
 * User actions run the other way, through MoveBy to the data set, and the grid's row follows.
 * Typed text waits in the grid until UpdateData writes it to the selected field. Two counters,
 * layoutLock_ and syncing_, keep the grid's own adjustments from being taken for the user's.
 */
#include "platform/ui/dbgrids.h"
#include "platform/ui/dbgridsource.h"

#include <algorithm>

#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/published_p.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

namespace {

// Static initialisation runs the lambda; the bool is there only to give it a place to run, so its
// value is not read.
[[maybe_unused]] const bool dbgridsClassesRegistered = [] {
  RegisterClasses({TDBGrid::StaticClass(), TColumn::StaticClass()});
  return true;
}();

constexpr Integer kIndicatorWidth = 11;

const TDBGridOptions kDefaultDBOptions = {dgEditing,   dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                          dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};

// The cell grid's options that the grid's own options stand for.
TGridOptions GridOptionsOf(TDBGridOptions options, TGridOptions current) {
  // Starts by removing the cell grid options this function decides on, so one that was switched
  // off does not linger from current; other options in current pass through. With the default set
  // the result gains the four line options, goColSizing, goColMoving, goTabs and goEditing.
  TGridOptions result = current - TGridOptions{goFixedVertLine, goVertLine, goFixedHorzLine, goHorzLine, goColSizing,
                                               goColMoving, goTabs, goRowSelect, goEditing, goAlwaysShowEditor};
  if (options.Contains(dgColLines)) result = result + TGridOptions{goFixedVertLine, goVertLine};
  if (options.Contains(dgRowLines)) result = result + TGridOptions{goFixedHorzLine, goHorzLine};
  if (options.Contains(dgColumnResize)) result = result + TGridOptions{goColSizing, goColMoving};
  if (options.Contains(dgTabs)) result.Include(goTabs);
  // Row selection and editing exclude each other: with dgRowSelect neither goEditing nor
  // goAlwaysShowEditor is passed on, whatever else the set holds.
  if (options.Contains(dgRowSelect)) {
    result.Include(goRowSelect);
  } else {
    if (options.Contains(dgEditing)) result.Include(goEditing);
    if (options.Contains(dgAlwaysShowEditor)) result.Include(goAlwaysShowEditor);
  }
  return result;
}

// Runs f with the counter raised, lowering it in all cases.
template <class F>
void WithCounter(int& counter, F&& f) {
  // A counter rather than a flag lets calls nest: UpdateRowCount raises syncing_ and then SyncRow
  // raises it again on its own. The scope guard lowers it even when f throws; a counter left
  // raised would switch off layout or cell selection for good.
  ++counter;
  ScopeExit lower([&] { --counter; });
  f();
}

}  // namespace

// ---- TColumnTitle ----------------------------------------------------------------------------------

QEL_RTTI(TColumnTitle) {
  c.Property("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment).Default(taLeftJustify);
  c.Property("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Stored(&TColumnTitle::IsCaptionStored);
}

std::string TColumnTitle::Caption() const {
  // A flag, not an empty string, tells whether a caption was given, so a caption deliberately set
  // to empty stays empty instead of falling back to the field's name.
  if (captionAssigned_) return caption_;
  if (TField* field = column_->Field()) return field->DisplayName();
  return column_->FieldName();
}

void TColumnTitle::SetCaption(const std::string& caption) {
  caption_ = caption;
  captionAssigned_ = true;
  if (TCustomDBGrid* grid = column_->Grid()) grid->Invalidate();
}

void TColumnTitle::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (TCustomDBGrid* grid = column_->Grid()) grid->Invalidate();
}

void TColumnTitle::Assign(TPersistent* source) {
  if (auto* title = dynamic_cast<TColumnTitle*>(source)) {
    // Copies the assigned flag together with the text, so a title that follows its field goes on
    // doing so in the copy. No repaint is asked for here; TColumn::Assign calls Changed once the
    // whole column is copied.
    caption_ = title->caption_;
    captionAssigned_ = title->captionAssigned_;
    alignment_ = title->alignment_;
    return;
  }
  TPersistent::Assign(source);
}

TPersistent* TColumnTitle::GetOwner() const { return column_; }

// ---- TColumn ---------------------------------------------------------------------------------------

QEL_RTTI(TColumn) {
  c.Property("Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(&TColumn::IsAlignmentStored);
  c.Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
  c.Property("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Default(false);
  c.Property("Title", &TColumn::Title, &TColumn::SetTitle);
  c.Property("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true);
  c.Property("Width", &TColumn::Width, &TColumn::SetWidth).Stored(&TColumn::IsWidthStored);
}

TColumn::TColumn(TCollection* collection) : TCollectionItem(collection), title_(new TColumnTitle(this)) {}

// The column leaves its collection while it is still a whole column, so the
// grid's layout that follows sees only the others.
TColumn::~TColumn() {
  SetCollection(nullptr);
  delete title_;
}

TCustomDBGrid* TColumn::Grid() const {
  // The result is null for a column in no collection or in one of another type, so callers check
  // for it before using the grid.
  auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

void TColumn::SetFieldName(const std::string& name) {
  fieldName_ = name;
  // The cached field belongs to the old name and has to be dropped before Changed, since the
  // layout that may follow asks for the field again.
  fieldFound_ = false;
  Changed(true);
}

TField* TColumn::Field() const {
  // Looks the field up once and remembers the answer, including a null one. The cache is reset by
  // SetFieldName, Assign and the grid's LayoutChanged, which is why the opening or closing of the
  // data set must lead to a layout: otherwise a stale pointer or a stale null would be returned.
  if (!fieldFound_) {
    TCustomDBGrid* grid = Grid();
    TDataSet* dataSet = grid ? grid->DataLink()->DataSet() : nullptr;
    field_ = dataSet && dataSet->Active() && !fieldName_.empty() ? dataSet->FindField(fieldName_) : nullptr;
    fieldFound_ = true;
  }
  return field_;
}

Integer TColumn::Width() const {
  // A negative width_ means no width was set, so the width is worked out from the field and title
  // on each call. Zero counts as a set width. Without a grid there is no canvas to measure on,
  // hence the fixed 64.
  if (width_ >= 0) return width_;
  TCustomDBGrid* grid = Grid();
  return grid ? grid->DefaultColumnWidth(const_cast<TColumn*>(this)) : 64;
}

void TColumn::SetWidth(Integer width) { ChangeField(width_, width, false); }

void TColumn::SetVisible(bool visible) { ChangeField(visible_, visible, true); }

// Needs no layout or repaint: FieldEditable reads the flag anew whenever the editor asks whether
// it may change the cell.
void TColumn::SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

TAlignment TColumn::Alignment() const {
  if (alignmentAssigned_) return alignment_;
  TField* field = Field();
  return field ? field->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  // From here on the column keeps its own alignment, even one equal to the field's, and no longer
  // follows the field.
  alignmentAssigned_ = true;
  Changed(false);
}

std::string TColumn::GetDisplayName() const {
  return fieldName_.empty() ? TCollectionItem::GetDisplayName() : fieldName_;
}

void TColumn::Assign(TPersistent* source) {
  if (auto* column = dynamic_cast<TColumn*>(source)) {
    fieldName_ = column->fieldName_;
    fieldFound_ = false;
    title_->Assign(column->title_);
    width_ = column->width_;
    visible_ = column->visible_;
    readOnly_ = column->readOnly_;
    alignment_ = column->alignment_;
    alignmentAssigned_ = column->alignmentAssigned_;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(source);
}

// ---- TDBGridColumns -----------------------------------------------------------------------------------

QEL_RTTI(TDBGridColumns) {}

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid) : TCollection(TColumn::StaticClass()), grid_(grid) {}

TColumn* TDBGridColumns::Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }

// The first column added by code replaces the columns made for the fields.
TColumn* TDBGridColumns::Add() {
  if (state_ == csDefault && !building_ && Count() > 0) {
    {
      // With building_ raised, Clear does not set off a layout for the emptied collection. The
      // flag is restored before the real Add below, so that Notify still sees the new column as
      // one added by code and marks the columns customized.
      ValueRestorer building(building_, true);
      Clear();
    }
  }
  return static_cast<TColumn*>(TCollection::Add());
}

// A column added by code or form text makes the columns the grid's own.
void TDBGridColumns::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  // The state is written directly because SetState would run the layout at once, in the middle of
  // the notification.
  if (action == cnAdded && !building_) state_ = csCustomized;
}

TPersistent* TDBGridColumns::GetOwner() const { return grid_; }

void TDBGridColumns::SetState(TDBGridColumnsState state) {
  if (state == state_) return;
  state_ = state;
  // Going back to csDefault discards the custom columns, since LayoutChanged then calls
  // RebuildColumns.
  grid_->LayoutChanged();
}

void TDBGridColumns::RebuildColumns() {
  TDataSet* dataSet = grid_->DataLink()->DataSet();
  // Raised for the whole rebuild: Add then does not clear the columns already made, Notify leaves
  // the state at csDefault, and Update does not call back into the grid's layout.
  building_ = true;
  BeginUpdate();
  try {
    Clear();
    // With a closed or absent data set the collection simply stays empty; LayoutChanged still
    // keeps one blank column on the screen.
    if (dataSet && dataSet->Active())
      for (TField* field : *dataSet->Fields())
        if (field->Visible()) Add()->SetFieldName(field->FieldName());
  } catch (...) {
    EndUpdate();
    building_ = false;
    throw;
  }
  // The update ends while building_ is still raised, here as in the catch block, so an Update it
  // triggers does not start another layout.
  EndUpdate();
  building_ = false;
}

void TDBGridColumns::Update(TCollectionItem*) {
  if (!building_) grid_->LayoutChanged();
}

// ---- The grid's link ----------------------------------------------------------------------------------

class TCustomDBGrid::Link : public TDataLink {
public:
  explicit Link(TCustomDBGrid* grid) : grid_(grid) {}

protected:
  // The overrides only forward the link's reports to the grid's methods, where the row, editor and
  // repaint work is done.
  void ActiveChanged() override { grid_->LinkActive(Active()); }
  void DataSetChanged() override { grid_->DataChanged(); }
  void DataSetScrolled(int distance) override { grid_->Scrolled(distance); }
  void EditingChanged() override { grid_->EditingChanged(); }
  void LayoutChanged() override { grid_->LayoutChanged(); }
  void RecordChanged(TField* field) override { grid_->RecordChanged(field); }
  void UpdateData() override { grid_->UpdateData(); }
  void FocusControl(TField** field) override {
    if (!field || !*field) return;
    // Has no effect when no visible column shows the field, which is why the selected field is
    // compared again before the focus is taken.
    grid_->SetSelectedField(*field);
    // A grid on a window not shown now leaves the field to the others.
    const TCustomForm* form = GetParentForm(grid_);
    if (form && !(form->Visible() && form->Enabled())) return;
    if (grid_->SelectedField() == *field && grid_->CanFocus()) {
      *field = nullptr;
      // The caller's pointer is cleared before the focus moves, marking the request as taken; it
      // stays set when this grid cannot show the field or take the focus.
      grid_->SetFocus();
    }
  }

private:
  TCustomDBGrid* grid_;
};

// ---- TCustomDBGrid ------------------------------------------------------------------------------------

QEL_RTTI(TCustomDBGrid) {}

QEL_MESSAGES(TCustomDBGrid) { m.Handle<&TCustomDBGrid::WMVScroll>(WM_VSCROLL); }

TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomGrid(owner), link_(new Link(this)), columns_(new TDBGridColumns(this)), dbOptions_(kDefaultDBOptions) {
  columns_->SetPropName("Columns");
  // Calls the base directly, because this class's SetOptions returns early when the value equals
  // dbOptions_, which already holds the defaults, and the cell grid would never receive its
  // matching options.
  TCustomGrid::SetOptions(GridOptionsOf(dbOptions_, TCustomGrid::Options()));
  SetColCount(2);
  SetRowCount(2);
  SetColWidths(0, kIndicatorWidth);
  SetDefaultRowHeight(18);
}

TCustomDBGrid::~TCustomDBGrid() {
  delete link_;
  // Must be null before the columns go: deleting them can call LayoutChanged, and that, like
  // Notification and DataActive, tests link_ to tell that the grid is being destroyed.
  link_ = nullptr;
  delete columns_;
}

void TCustomDBGrid::SetDataSource(TDataSource* source) {
  if (source == link_->DataSource()) return;
  link_->SetDataSource(source);
  // Asks to be told when the source is destroyed; Notification then detaches the link, so it does
  // not keep a dangling pointer.
  if (source) source->FreeNotification(this);
  // Called directly so that columns and rows are redone for the new source, or for none, whatever
  // the link itself reports about the change.
  LinkActive(link_->Active());
}

void TCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomGrid::Notification(component, operation);
  if (operation == opRemove && link_ && component == link_->DataSource()) link_->SetDataSource(nullptr);
}

void TCustomDBGrid::SetColumns(TDBGridColumns* columns) { columns_->Assign(columns); }

void TCustomDBGrid::SetOptions(TDBGridOptions value) {
  // Editing options are dropped before the comparison, so asking for dgRowSelect with dgEditing
  // twice is seen as no change the second time, and Options never returns both.
  if (value.Contains(dgRowSelect)) value = value - TDBGridOptions{dgEditing, dgAlwaysShowEditor};
  if (value == dbOptions_) return;
  dbOptions_ = value;
  TCustomGrid::SetOptions(GridOptionsOf(value, TCustomGrid::Options()));
  LayoutChanged();
}

void TCustomDBGrid::SetReadOnly(bool value) {
  readOnly_ = value;
  if (value && EditorShowing()) HideEditor();
}

bool TCustomDBGrid::DataActive() const { return link_ && link_->Active() && link_->DataSet(); }

TColumn* TCustomDBGrid::VisibleColumn(int index) const {
  return index >= 0 && index < VisibleColumnCount() ? shown_[static_cast<std::size_t>(index)] : nullptr;
}

TColumn* TCustomDBGrid::ColumnAt(Integer col) const { return VisibleColumn(RawToDataColumn(col)); }

Integer TCustomDBGrid::SelectedIndex() const {
  // The index counts visible columns only and is -1 when the current cell is not in one, for
  // example when the grid shows just its blank column. VisibleColumn turns that -1 into null.
  Integer index = RawToDataColumn(Col());
  return index >= 0 && index < VisibleColumnCount() ? index : -1;
}

void TCustomDBGrid::SetSelectedIndex(Integer index) {
  if (index < 0 || index >= VisibleColumnCount()) return;
  SetCol(DataToRawColumn(index));
}

TField* TCustomDBGrid::SelectedField() const {
  TColumn* column = VisibleColumn(SelectedIndex());
  return column ? column->Field() : nullptr;
}

void TCustomDBGrid::SetSelectedField(TField* field) {
  for (int i = 0; i < VisibleColumnCount(); ++i)
    if (shown_[static_cast<std::size_t>(i)]->Field() == field) {
      SetSelectedIndex(i);
      return;
    }
}

Integer TCustomDBGrid::DefaultColumnWidth(TColumn* column) {
  TField* field = column->Field();
  Integer charWidth = Canvas()->TextWidth("0");
  if (charWidth <= 0) charWidth = 7;
  // A field 10 characters wide with a digit width of 7 gives 10 * 7 + 4 = 74 pixels; if titles are
  // shown and the caption measures 90, the column becomes 94. A column without a field starts from
  // 64.
  Integer width = field ? field->DisplayWidth() * charWidth + 4 : 64;
  if (dbOptions_.Contains(dgTitles)) width = std::max(width, Canvas()->TextWidth(column->Title()->Caption()) + 4);
  return width;
}

// ---- Layout -------------------------------------------------------------------------------------------

void TCustomDBGrid::LayoutChanged() {
  // The lock stops re-entry, since rebuilding columns or setting widths below can report a layout
  // change again. While the form is loading nothing is done; Loaded runs the layout once all
  // properties are in.
  if (layoutLock_ || !link_ || ComponentState().Contains(csLoading)) return;
  WithCounter(layoutLock_, [&] {
    WithCounter(syncing_, [&] {
      // The rebuild frees the former default columns, so the pointers in shown_ are stale after
      // it; shown_ has to be cleared and refilled before anything reads it.
      if (columns_->State() == csDefault) columns_->RebuildColumns();
      shown_.clear();
      for (int i = 0; i < columns_->Count(); ++i) {
        // A column still being made joins its collection before it is one.
        auto* column = dynamic_cast<TColumn*>(columns_->TCollection::Items(i));
        if (!column) continue;
        // Forgets the cached field, so the column finds it anew in the data set as it is now.
        column->fieldFound_ = false;
        if (column->Visible()) shown_.push_back(column);
      }
      Integer fixedCols = IndicatorOffset();
      Integer fixedRows = TitleOffset();
      // Fixed counts go to zero first and are set again last, so that no step in between has more
      // fixed columns or rows than the grid holds.
      SetFixedCols(0);
      SetFixedRows(0);
      // At least one column besides the indicator always remains: three visible columns with an
      // indicator make 4, no visible columns make 2.
      SetColCount(std::max<Integer>(fixedCols + static_cast<Integer>(shown_.size()), fixedCols + 1));
      SetRowCount(std::max<Integer>(RowCount(), fixedRows + 1));
      SetFixedCols(fixedCols);
      SetFixedRows(fixedRows);
      if (fixedCols) SetColWidths(0, kIndicatorWidth);
      for (std::size_t i = 0; i < shown_.size(); ++i)
        SetColWidths(fixedCols + static_cast<Integer>(i), shown_[i]->Width());
    });
    // Runs with layoutLock_ still raised but outside the inner block, as it raises syncing_
    // itself.
    UpdateRowCount();
  });
  Invalidate();
}

void TCustomDBGrid::UpdateRowCount() {
  if (!link_) return;
  Integer titles = TitleOffset();
  WithCounter(syncing_, [&] {
    if (DataActive()) {
      // As many records as rows fit under the titles.
      Integer height = ClientHeight() - (titles ? RowHeights(0) : 0);
      // With a client height of 218, a title row of 18 and rows of 18, (218 - 18) / 18 gives 11
      // records to buffer. The inner max avoids division by zero, the outer one keeps one record
      // in a grid too low for a whole row.
      Integer rows = std::max<Integer>(height / std::max<Integer>(DefaultRowHeight(), 1), 1);
      link_->SetBufferCount(rows);
      // Asked after the buffer was resized, as the link may now hold more or fewer records. Four
      // records under titles make 5 rows; an empty data set still gets one blank row.
      SetRowCount(titles + std::max(link_->RecordCount(), 1));
    } else {
      SetRowCount(titles + 1);
    }
    // The rows themselves do not scroll: the link's buffer moves over the data set, and the first
    // record row stays at the top.
    SetTopRow(titles);
  });
  SyncRow();
}

void TCustomDBGrid::SyncRow() {
  if (!DataActive()) return;
  // A negative active record, as with no records, is taken as the first row.
  Integer row = TitleOffset() + std::max(link_->ActiveRecord(), 0);
  if (row >= RowCount()) return;
  // With syncing_ raised SelectCell accepts the row without moving the data set, which is already
  // on that record; otherwise the grid and the data set would drive each other.
  WithCounter(syncing_, [&] {
    if (row != Row()) SetRow(row);
  });
}

void TCustomDBGrid::Loaded() {
  TCustomGrid::Loaded();
  LayoutChanged();
}

void TCustomDBGrid::Resize() {
  TCustomGrid::Resize();
  // During a layout this is skipped, because LayoutChanged calls UpdateRowCount itself when the
  // columns are ready.
  if (!layoutLock_) UpdateRowCount();
}

// ---- What the link reports ------------------------------------------------------------------------------

void TCustomDBGrid::LinkActive(bool active) {
  if (!active) HideEditor();
  // Text typed but not yet written belonged to the former state of the data set and is dropped, so
  // UpdateData cannot put it into another record.
  editModified_ = false;
  LayoutChanged();
  if (active && dbOptions_.Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TCustomDBGrid::DataChanged() {
  editModified_ = false;
  UpdateRowCount();
  UpdateScrollBars();
  Invalidate();
  if (EditorShowing()) {
    // The cell's text may have changed under the editor.
    HideEditor();
    if (dbOptions_.Contains(dgAlwaysShowEditor)) ShowEditor();
  }
}

void TCustomDBGrid::Scrolled(int distance) {
  // The editor goes before the row changes, since it shows the text of the record being left.
  if (EditorShowing()) HideEditor();
  SetRowCount(TitleOffset() + std::max(link_->RecordCount(), 1));
  SyncRow();
  // Rows moved: what each row shows changed (the current one only, when the
  // window stayed where it was).
  if (distance != 0) Invalidate();
  else InvalidateRow(Row());
  if (dbOptions_.Contains(dgIndicator)) InvalidateCol(0);
  UpdateScrollBars();
  if (dbOptions_.Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TCustomDBGrid::EditingChanged() {
  if (dbOptions_.Contains(dgIndicator)) InvalidateCell(0, Row());
}

void TCustomDBGrid::RecordChanged(TField* field) {
  InvalidateRow(Row());
  // Text the user has typed wins over a change reported from outside: the editor is refreshed only
  // while it holds nothing unsaved. A null field refreshes it whichever field is selected.
  if (!EditorShowing() || editModified_) return;
  if (field && field != SelectedField()) return;
  // The editor shows the field's new value.
  HideEditor();
  ShowEditor();
}

void TCustomDBGrid::UpdateData() {
  if (!editModified_) return;
  TField* field = SelectedField();
  // Cleared before SetText, so that a RecordChanged caused by the write finds no pending text and
  // can reload the editor with the value as the field holds it.
  editModified_ = false;
  if (field) field->SetText(editText_);
}

void TCustomDBGrid::ResetEdit() {
  if (!DataActive()) return;
  // Works in two stages: the first call only drops the typed text, and the next one, with nothing
  // pending, cancels the data set's changes to the record.
  if (editModified_) {
    editModified_ = false;
    InvalidateRow(Row());
    return;
  }
  link_->DataSet()->Cancel();
}

// ---- Moving ---------------------------------------------------------------------------------------------

void TCustomDBGrid::MoveBy(int distance) {
  if (!DataActive() || distance == 0) return;
  link_->MoveBy(distance);
}

bool TCustomDBGrid::SelectCell(Integer col, Integer row) {
  // Moves made by the grid itself are accepted unchecked; only a move coming from outside goes on
  // to move the data set.
  if (syncing_) return true;
  if (col < IndicatorOffset() || RawToDataColumn(col) >= VisibleColumnCount()) return false;
  Integer oldIndex = SelectedIndex();
  if (DataActive() && row != Row()) {
    // With titles shown, choosing row 4 means buffered record 3; if record 1 is active, the data
    // set is moved by 2.
    Integer target = row - TitleOffset();
    MoveBy(static_cast<int>(target - link_->ActiveRecord()));
    // The data set moved the grid to its record; another cell than the one
    // asked for means the data set stopped short.
    if (link_->ActiveRecord() != target) return false;
  }
  // Comes after the row move, so a refused move raises no column events.
  if (col != Col()) ColumnEnter(oldIndex);
  return true;
}

void TCustomDBGrid::ColumnEnter(Integer oldIndex) {
  if (oldIndex >= 0) {
    // Must run while Col is still the old column, because UpdateData writes the typed text to the
    // field selected at that moment.
    UpdateData();
    OnColExit(this);
  }
  // The column changes after SelectCell answers; OnColEnter sees it done
  // in HeaderClick/KeyDown callers, here it announces the coming column.
  OnColEnter(this);
}

void TCustomDBGrid::KeyDown(Word& key, TShiftState shift) {
  if (!DataActive()) {
    TCustomGrid::KeyDown(key, shift);
    return;
  }
  TDataSet* dataSet = link_->DataSet();
  bool ctrl = shift.Contains(ssCtrl);
  bool canModify = !readOnly_ && !link_->ReadOnly() && dataSet->CanModify() && dbOptions_.Contains(dgEditing);
  switch (key) {
    case VK_UP:
      // An untouched record appended at the end is thrown away by Up rather than posted by moving
      // off it.
      if (dataSet->State() == dsInsert && !dataSet->Modified() && !editModified_ && dataSet->Eof()) dataSet->Cancel();
      else MoveBy(-1);
      break;
    case VK_DOWN:
      if (dataSet->State() == dsInsert && !dataSet->Modified() && !editModified_) {
        // On a blank new record at the end Down does nothing, so holding the key does not append
        // one empty record after another.
        if (dataSet->Eof()) break;
        dataSet->Cancel();
      } else {
        MoveBy(1);
        // Reaching the end by moving down starts a new record, but only where the grid and the
        // data set allow changes.
        if (canModify && dataSet->Eof()) dataSet->Append();
      }
      break;
    case VK_PRIOR: MoveBy(-std::max<Integer>(VisibleRowCount(), 1)); break;
    case VK_NEXT: MoveBy(std::max<Integer>(VisibleRowCount(), 1)); break;
    case VK_HOME:
    case VK_END:
      // Without Ctrl these keys are left to the cell grid; with it they go to the first or last
      // record.
      if (!ctrl) {
        TCustomGrid::KeyDown(key, shift);
        return;
      }
      if (key == VK_HOME) dataSet->First();
      else dataSet->Last();
      break;
    case VK_INSERT:
      // Returns with the key untouched, so whoever handles it next still sees it.
      if (!canModify || ctrl || shift.Contains(ssShift)) return;
      dataSet->Insert();
      break;
    case VK_DELETE:
      if (!ctrl || !canModify || dataSet->IsEmpty()) {
        TCustomGrid::KeyDown(key, shift);
        return;
      }
      if (!dbOptions_.Contains(dgConfirmDelete) ||
          MessageDlg("Удалить запись?", mtConfirmation, mbOKCancel) != mrCancel)
        dataSet->Delete();
      break;
    case VK_ESCAPE:
      if (EditorShowing()) TCustomGrid::KeyDown(key, shift);
      // Typed text, if there is any, is dropped first; the record's own changes are cancelled only
      // by an Escape with no text pending.
      ResetEdit();
      if (!dbOptions_.Contains(dgAlwaysShowEditor)) HideEditor();
      break;
    default:
      TCustomGrid::KeyDown(key, shift);
      return;
  }
  // Marks the key as used up. Branches that hand the key to the base class return before this line
  // and leave the decision to it.
  key = 0;
}

void TCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // Read before the base call, which may end a column resize or move; otherwise the release that
  // finishes such a drag could count as a cell click.
  TGridState state = GridState();
  TCustomGrid::MouseUp(button, shift, x, y);
  if (state != gsNormal || button != mbLeft) return;
  TGridCoord cell = MouseCoord(x, y);
  TColumn* column = ColumnAt(cell.X);
  if (column && cell.Y >= TitleOffset()) OnCellClick(column);
}

bool TCustomDBGrid::DoMouseWheelDown(TShiftState shift, const TPoint& mousePos) {
  if (!DataActive()) return TCustomGrid::DoMouseWheelDown(shift, mousePos);
  MoveBy(1);
  return true;
}

bool TCustomDBGrid::DoMouseWheelUp(TShiftState shift, const TPoint& mousePos) {
  if (!DataActive()) return TCustomGrid::DoMouseWheelUp(shift, mousePos);
  MoveBy(-1);
  return true;
}

namespace {

// A data set that cannot number its records gets a bar of five positions.
constexpr Integer UnnumberedBarMax = 4;

// A record being inserted has no number yet; its data set still numbers the
// others. A data set that would have to read the rest of its rows to count
// them gets the five positions until it has read them.
bool NumbersRecords(TDataSet* dataSet) {
  // The order matters: RecordCount is asked only when the count is already known, as asking
  // earlier could make the data set read all its rows.
  return dataSet->RecordCountKnown() && dataSet->RecordCount() > 0 &&
         (dataSet->RecNo() > 0 || dataSet->State() == dsInsert);
}

}  // namespace

TCustomGrid::TVertBarState TCustomDBGrid::VertBarState(Integer clientHeight) const {
  if (!DataActive()) return TCustomGrid::VertBarState(clientHeight);
  TVertBarState state;
  // The state is returned as constructed when the grid's scroll bar setting leaves out the
  // vertical bar.
  if (ScrollBars() != ssVertical && ScrollBars() != ssBoth) return state;
  TDataSet* dataSet = link_->DataSet();
  state.needed = true;
  state.page = std::max<Integer>(VisibleRowCount(), 1);
  if (NumbersRecords(dataSet)) {
    // Positions count from zero and records from one: with 100 records max is 99, and record 40
    // puts the thumb at 39.
    state.max = dataSet->RecordCount() - 1;
    // While a record is inserted the thumb stays where it was.
    if (dataSet->RecNo() > 0) lastBarPosition_ = dataSet->RecNo() - 1;
    // The remembered position may lie beyond a count that has shrunk since; 99 kept from before
    // with 50 records now becomes 49.
    state.position = std::min(lastBarPosition_, state.max);
  } else {
    state.max = UnnumberedBarMax;
    // Without numbers the thumb knows three places: 0 at the beginning, 4 at the end and 2
    // anywhere between.
    state.position = dataSet->Bof() ? 0 : dataSet->Eof() ? UnnumberedBarMax : UnnumberedBarMax / 2;
  }
  return state;
}

// The vertical bar moves the data set, not the grid's rows.
void TCustomDBGrid::WMVScroll(TMessage& message) {
  if (!DataActive()) {
    TCustomGrid::WMVScroll(message);
    return;
  }
  TDataSet* dataSet = link_->DataSet();
  switch (message.WParam) {
    case SB_LINEUP: MoveBy(-1); break;
    case SB_LINEDOWN: MoveBy(1); break;
    case SB_PAGEUP: MoveBy(-std::max<Integer>(VisibleRowCount(), 1)); break;
    case SB_PAGEDOWN: MoveBy(std::max<Integer>(VisibleRowCount(), 1)); break;
    case SB_TOP: dataSet->First(); break;
    case SB_BOTTOM: dataSet->Last(); break;
    case SB_THUMBPOSITION:
      // Undoes the offset used in VertBarState, so position 39 goes to record 40. On the
      // five-position bar 0 goes to the first record and 4 to the last, while a stop between them
      // moves nothing.
      if (NumbersRecords(dataSet) && dataSet->State() != dsInsert)
        dataSet->SetRecNo(static_cast<int>(message.LParam) + 1);
      else if (message.LParam <= 0) dataSet->First();
      else if (message.LParam >= UnnumberedBarMax) dataSet->Last();
      break;
    default: break;
  }
}

void TCustomDBGrid::HeaderClick(bool isColumn, Integer index) {
  TCustomGrid::HeaderClick(isColumn, index);
  if (isColumn)
    if (TColumn* column = ColumnAt(index)) OnTitleClick(column);
}

void TCustomDBGrid::ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) {
  TCustomGrid::ColRowMoved(isColumn, fromIndex, toIndex);
  if (!isColumn) return;
  // Both columns are looked up before any index changes, while shown_ still has the order the two
  // grid indexes refer to.
  TColumn* moved = ColumnAt(fromIndex);
  TColumn* target = ColumnAt(toIndex);
  if (!moved || !target) return;
  if (columns_->State() == csDefault && moved->Field() && target->Field()) {
    // Default columns follow the fields: the field moves, the layout follows.
    moved->Field()->SetIndex(target->Field()->Index());
  } else {
    // Uses the target's index in the collection, not its place on the screen, so hidden columns
    // are counted: with A, hidden B and C, dropping C on A gives it index 0.
    moved->SetIndex(target->Index());
  }
  // For default columns this frees and remakes them, so moved and target must not be used
  // afterwards; the event gets plain indexes instead.
  LayoutChanged();
  OnColumnMoved(this, RawToDataColumn(fromIndex), RawToDataColumn(toIndex));
}

void TCustomDBGrid::ColWidthsChanged() {
  TCustomGrid::ColWidthsChanged();
  // Widths set by the layout itself must not come back here, or automatic widths would be stored
  // as if the user had chosen them.
  if (layoutLock_ || syncing_) return;
  WithCounter(layoutLock_, [&] {
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      Integer width = ColWidths(IndicatorOffset() + static_cast<Integer>(i));
      // Only a column whose width really differs gets a stored one; the others keep following
      // their field and title. The raised lock keeps SetWidth from starting a layout in the middle
      // of the loop.
      if (width != shown_[i]->Width()) shown_[i]->SetWidth(width);
    }
  });
}

void TCustomDBGrid::DoExit() {
  if (DataActive()) {
    try {
      TDataSet* dataSet = link_->DataSet();
      // A new record nobody has touched is discarded on leaving; in other cases UpdateRecord has
      // the pending text written to the field.
      if (dbOptions_.Contains(dgCancelOnExit) && dataSet->State() == dsInsert && !dataSet->Modified() &&
          !editModified_)
        dataSet->Cancel();
      else
        link_->UpdateRecord();
    } catch (...) {
      // When the text cannot be stored, the focus comes back to the grid and the exception goes
      // on, so the base class's DoExit does not run.
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  TCustomGrid::DoExit();
}

// ---- Painting -------------------------------------------------------------------------------------------

namespace {

// A title's or a field's text, kept off the cell's side edges and centred
// from top to bottom; a text too long for the cell ends in an ellipsis.
void DrawCellText(TCanvas* canvas, const TRect& rect, const std::string& text, TAlignment alignment) {
  TTextStyle style = canvas->TextStyle();
  style.Alignment = alignment;
  style.Layout = tlCenter;
  style.Clipping = true;
  style.SingleLine = true;
  style.EndEllipsis = true;
  // The text is inset by two pixels left and right, so it does not touch the grid lines.
  canvas->TextRect(Rect(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom), rect.Left + 2, rect.Top, text, style);
}

}  // namespace

void TCustomDBGrid::PrepareCanvas(Integer col, Integer row, TGridDrawState state) {
  // The cell grid highlights a selected cell only without the focus; here
  // the focus decides the other way round.
  TGridDrawState shown = state;
  shown.Exclude(gdFocused);
  if (!Focused() && !dbOptions_.Contains(dgAlwaysShowSelection)) shown.Exclude(gdSelected);
  TCustomGrid::PrepareCanvas(col, row, shown);
}

void TCustomDBGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  PrepareCanvas(col, row, state);
  TCanvas* canvas = Canvas();
  Integer titles = TitleOffset();
  if (col < IndicatorOffset() || row < titles) {
    canvas->FillRect(rect);
    if (row < titles) {
      if (TColumn* column = ColumnAt(col))
        DrawCellText(canvas, rect, column->Title()->Caption(), column->Title()->Alignment());
    } else if (DataActive()) {
      // The marker belongs to the row whose buffered record is the active one; row 3 under titles
      // stands for record 2.
      DrawIndicator(rect, row - titles == link_->ActiveRecord());
    }
    DrawCellGrid(col, row, rect, state);
    return;
  }
  Integer record = row - titles;
  // The blank row kept for an empty data set has no record behind it and is only filled with the
  // background.
  if (DataActive() && record < link_->RecordCount()) {
    // Each row reads its record by making it the link's active one for the
    // moment of drawing.
    int saved = link_->ActiveRecord();
    link_->SetActiveRecord(static_cast<int>(record));
    try {
      DrawColumnCell(rect, RawToDataColumn(col), ColumnAt(col), state);
    } catch (...) {
      link_->SetActiveRecord(saved);
      throw;
    }
    link_->SetActiveRecord(saved);
  } else {
    canvas->FillRect(rect);
  }
  DrawCellGrid(col, row, rect, state);
}

void TCustomDBGrid::DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state) {
  // With default drawing on, the handler paints over the finished cell; with it off, the handler
  // does all the painting. The default is still drawn when no handler is set.
  if (DefaultDrawing() || !OnDrawColumnCell) DefaultDrawColumnCell(rect, dataCol, column, state);
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, Integer, TColumn* column, TGridDrawState) {
  TCanvas* canvas = Canvas();
  canvas->FillRect(rect);
  TField* field = column ? column->Field() : nullptr;
  if (field) DrawCellText(canvas, rect, field->DisplayText(), column->Alignment());
}

// The current record's mark: an arrow while browsing, an I-beam while
// editing, a star while inserting.
void TCustomDBGrid::DrawIndicator(const TRect& rect, bool current) {
  if (!current) return;
  TCanvas* canvas = Canvas();
  TColor color = clBtnText;
  canvas->Pen()->SetColor(color);
  canvas->Brush()->SetColor(color);
  Integer cx = (rect.Left + rect.Right) / 2;
  Integer cy = (rect.Top + rect.Bottom) / 2;
  switch (link_->DataSet()->State()) {
    case dsEdit:
      canvas->MoveTo(cx - 2, cy - 4);
      // LineTo stops short of its end point, so ending at cx + 3 paints up to cx + 2 and the bar
      // is symmetrical around cx.
      canvas->LineTo(cx + 3, cy - 4);
      canvas->MoveTo(cx, cy - 4);
      canvas->LineTo(cx, cy + 4);
      canvas->MoveTo(cx - 2, cy + 4);
      canvas->LineTo(cx + 3, cy + 4);
      break;
    case dsInsert:
      canvas->MoveTo(cx - 3, cy);
      canvas->LineTo(cx + 4, cy);
      canvas->MoveTo(cx, cy - 3);
      canvas->LineTo(cx, cy + 4);
      canvas->MoveTo(cx - 2, cy - 2);
      canvas->LineTo(cx + 3, cy + 3);
      canvas->MoveTo(cx + 2, cy - 2);
      canvas->LineTo(cx - 3, cy + 3);
      break;
    default:
      canvas->Polygon({{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}});
      break;
  }
}

// ---- The in-place editor --------------------------------------------------------------------------------

bool TCustomDBGrid::FieldEditable(TField* field, TColumn* column) const {
  // Any one of the grid, the link, the column or the field can forbid the change; a missing column
  // forbids nothing.
  return field && !readOnly_ && !link_->ReadOnly() && !(column && column->ReadOnly()) && field->CanModify();
}

bool TCustomDBGrid::CanEditShow() {
  // Refused during a layout, when shown_ and the cell grid's columns may not match yet, and where
  // the current column has no field to edit.
  return DataActive() && !layoutLock_ && SelectedField() && TCustomGrid::CanEditShow();
}

bool TCustomDBGrid::EditorIsReadOnly() {
  return !DataActive() || !FieldEditable(SelectedField(), VisibleColumn(SelectedIndex()));
}

// The first character typed puts the data set into edit state; a data set
// that does not go there refuses the character.
bool TCustomDBGrid::EditorCanAcceptKey(char) {
  if (EditorIsReadOnly()) return false;
  // Asking for edit state may be refused, so the answer is taken from Editing afterwards.
  link_->Edit();
  return link_->Editing();
}

std::string TCustomDBGrid::GetEditText(Integer, Integer) {
  TField* field = SelectedField();
  // The cell coordinates are ignored: the text comes from the selected field in the active record,
  // which is the cell the editor stands on.
  return field && DataActive() ? field->Text() : std::string();
}

void TCustomDBGrid::SetEditText(Integer, Integer, const std::string& value) {
  if (!DataActive() || EditorIsReadOnly()) return;
  // Text can arrive without a key having been typed, by pasting for instance, so edit state is
  // requested here too; the character passed is not looked at.
  if (!link_->Editing() && !EditorCanAcceptKey(0)) return;
  // Only kept here. UpdateData writes it to the field later, when the column is left or the link
  // asks for it.
  editText_ = value;
  editModified_ = true;
}

std::string TCustomDBGrid::GetEditMask(Integer, Integer) {
  TField* field = SelectedField();
  return field ? field->EditMask() : std::string();
}

TAlignment TCustomDBGrid::GetEditAlignment(Integer col, Integer) {
  TColumn* column = ColumnAt(col);
  return column ? column->Alignment() : taLeftJustify;
}

Integer TCustomDBGrid::GetEditLimit() {
  TField* field = SelectedField();
  // Only string fields limit the length by their size; other types return zero.
  if (field && (field->DataType() == ftString || field->DataType() == ftWideString)) return field->Size();
  return 0;
}

// ---- TDBGrid --------------------------------------------------------------------------------------------

QEL_RTTI(TDBGrid) {
  published::CommonWinControl(c, true);
  c.Property("BorderStyle", &TDBGrid::BorderStyle, &TDBGrid::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::Color(c, clWindow);
  c.Property("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns).Stored(&TDBGrid::IsColumnsStored);
  c.Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
  c.Property("DefaultDrawing", &TDBGrid::DefaultDrawing, &TDBGrid::SetDefaultDrawing).Default(true);
  c.Property("FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor).Type(ColorTypeInfo()).Default(clBtnFace);
  published::Font(c);
  // The declared default is the same constant the constructor starts from, and the two have to
  // stay equal.
  c.Property("Options", &TDBGrid::Options, &TDBGrid::SetOptions).Default(kDefaultDBOptions);
  c.Property("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false);
  c.Property("ScrollBars", &TDBGrid::ScrollBars, &TDBGrid::SetScrollBars).Default(ssBoth);
  c.Property("OnCellClick", &TDBGrid::OnCellClick, &TDBGrid::OnCellClick);
  c.Property("OnColEnter", &TDBGrid::OnColEnter, &TDBGrid::OnColEnter);
  c.Property("OnColExit", &TDBGrid::OnColExit, &TDBGrid::OnColExit);
  c.Property("OnColumnMoved", &TDBGrid::OnColumnMoved, &TDBGrid::OnColumnMoved);
  c.Property("OnDrawColumnCell", &TDBGrid::OnDrawColumnCell, &TDBGrid::OnDrawColumnCell);
  c.Property("OnTitleClick", &TDBGrid::OnTitleClick, &TDBGrid::OnTitleClick);
}

TDataSource* EditableDBGridDataSource(TObject* control) {
  auto* grid = dynamic_cast<TCustomDBGrid*>(control);
  // Null tells the caller there is nothing to edit through this control: it is no such grid, is
  // read-only, or lacks dgEditing, which SetOptions also removes for dgRowSelect. A grid that
  // passes may still have no source and give null.
  if (!grid || grid->ReadOnly() || !grid->Options().Contains(dgEditing)) return nullptr;
  return grid->DataSource();
}

}  // namespace qel
