/*
 * Shows a data set's records in a grid that holds only a window of rows. The data link receives
 * the data set's events and passes them to the grid, which rebuilds its columns, counts rows,
 * repaints and moves the focus; edits go back through the link's UpdateData. Columns are either
 * defined by the user or made from the data through the link's field map, which RebuildVectors
 * compares with the existing ones. Fast scrolling holds the data set's controls disabled until a
 * timer fires, so whatever changes the data source or destroys the grid must release them first.
 */
#include "grids/qeldbgrid.h"

#include <algorithm>
#include <cctype>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldblists.h"
#include "grids/qelgridsetup.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/messages.h"

namespace qel {

// ---- TQELGridDataLink -------------------------------------------------------------------------

QEL_RTTI(TQELGridDataLink) {}

// Goes from a column position through the map to a field index and then to the field. Null comes
// back for a position out of range, for a column mapped to -1, and for an index the data set no
// longer has.
TField* TQELGridDataLink::Fields(int index) const {
  TDataSet* dataSet = DataSet();
  if (!dataSet || index < 0 || index >= FieldCount()) return nullptr;
  const int field = map_[static_cast<std::size_t>(index)];
  if (field < 0 || field >= dataSet->FieldCount()) return nullptr;
  return dataSet->Fields()->Fields(field);
}

int TQELGridDataLink::MapIndexOf(const TField* field) const {
  if (!field) return -1;
  // The lookup compares the resolved fields, so a stale map entry cannot match. With a field
  // mapped twice the first position is returned.
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i) == field) return i;
  return -1;
}

void TQELGridDataLink::AddFieldMapping(TField* field) {
  if (FieldCount() >= kMaxMapCount) throw Exception("Too many columns");
  // The capacity doubles from 8 to 16 to 32 and so on, cut off at kMaxMapCount. ClearMapping
  // leaves it standing, so a rebuild of the same width does not reserve again.
  if (FieldCount() >= capacity_) {
    int grown = capacity_ == 0 ? 8 : capacity_ * 2;
    grown = std::max(grown, FieldCount() + 1);
    capacity_ = std::min(grown, kMaxMapCount);
    map_.reserve(static_cast<std::size_t>(capacity_));
  }
  // A missing field still takes its place as -1, which keeps map positions equal to column
  // positions.
  map_.push_back(field ? field->Index() : -1);
}

void TQELGridDataLink::AddMapping(const std::string& fieldName) {
  TDataSet* dataSet = DataSet();
  AddFieldMapping(dataSet ? dataSet->FindField(fieldName) : nullptr);
}

void TQELGridDataLink::ClearMapping() { map_.clear(); }

bool TQELGridDataLink::DefaultFields() const {
  TDataSet* dataSet = DataSet();
  // Without a data set the answer is true, which lets RebuildVectors clear the columns made from
  // the data.
  return !dataSet || dataSet->DefaultFields();
}

void TQELGridDataLink::ActiveChanged() { grid_->LinkActive(Active()); }

void TQELGridDataLink::DataSetChanged() {
  // The order matters: the row count must fit the new data before RestoreRowPosition compares it
  // with the record number. The modified flag falls before that, as restoring moves the cursor and
  // a move would ask for pending text.
  grid_->DataChanged();
  modified_ = false;
  grid_->RestoreRowPosition();
  if (Active() && grid_->Focused()) grid_->RefreshFocusEntry();
}

void TQELGridDataLink::DataSetScrolled(int distance) { grid_->ScrollFollowUp(distance); }

void TQELGridDataLink::EditingChanged() { grid_->EditingChanged(); }

void TQELGridDataLink::FocusControl(TField** field) { grid_->FocusField(field); }

void TQELGridDataLink::LayoutChanged() {
  grid_->LinkLayoutChanged();
  TDataLink::LayoutChanged();
}

void TQELGridDataLink::RecordChanged(TField* field) {
  grid_->RecordChanged(field);
  modified_ = false;
}

// The data set asks for pending edits whenever it posts (a move to another
// record among others): the editor's text is written then, with the flag
// standing while it is written.
void TQELGridDataLink::UpdateData() {
  // Only the call that raised the flag lowers it. When RunUpdateData has raised it already, it
  // stays up until that method ends.
  const bool outer = !inUpdateData_;
  inUpdateData_ = true;
  ScopeExit done([&] {
    if (outer) inUpdateData_ = false;
  });
  // If the text cannot be written, the exception skips the next line, so the edit still counts as
  // pending.
  if (modified_) grid_->ApplyEditText();
  modified_ = false;
}

// The grid's own way to have pending text written, used when the column changes or the focus
// leaves. The scope exit lowers the flag even if writing fails.
void TQELGridDataLink::RunUpdateData() {
  inUpdateData_ = true;
  ScopeExit done([&] { inUpdateData_ = false; });
  UpdateRecord();
}

// Escape: the first one drops the cell's pending text (the link's own
// record change clears the flag, also after the text failed to convert or to
// save), the next one cancels the record.
void TQELGridDataLink::Reset() {
  if (modified_) {
    RecordChanged(nullptr);
    return;
  }
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  // The reference is declared before the scope exit below and so outlives it; the clean-up can
  // still use the flags.
  TIntfRef<ICanceledDataSet> canceled = IntfOf<ICanceledDataSet>(dataSet);
  ICanceledDataSet* flags = canceled.Get();
  if (flags) {
    // The data set can see during Cancel that the user asked for it, and whether a new record is
    // being dropped. The flags are lowered again even when Cancel throws.
    flags->SetCanceled(true);
    if (dataSet->State() == dsInsert) flags->SetCanceledInsert(true);
  }
  ScopeExit clear([&] {
    if (!flags) return;
    flags->SetCanceled(false);
    flags->SetCanceledInsert(false);
  });
  dataSet->Cancel();
}

// ---- TQELDBBookmarkList -----------------------------------------------------------------------

QEL_RTTI(TQELDBBookmarkList) {}

TQELDBBookmarkList::TQELDBBookmarkList(TQELCustomDBGrid* grid) : TQELBookmarkList(grid), dbGrid_(grid) {}

TDataSet* TQELDBBookmarkList::DataSet() const { return dbGrid_->DataSet(); }

// Without a data set no bookmark is valid.
bool TQELDBBookmarkList::BookmarkValid(const std::string& bookmark) {
  TDataSet* dataSet = DataSet();
  return dataSet && dataSet->BookmarkValid(bookmark);
}

void TQELDBBookmarkList::EnableControls() {
  if (TDataSet* dataSet = DataSet()) dataSet->EnableControls();
}

void TQELDBBookmarkList::CursorPosChanged() {
  if (TDataSet* dataSet = DataSet()) dataSet->UpdateCursorPos();
}

void TQELDBBookmarkList::DisableControls() {
  if (TDataSet* dataSet = DataSet()) dataSet->DisableControls();
}

void TQELDBBookmarkList::CheckBrowseMode() {
  if (TDataSet* dataSet = DataSet()) dataSet->CheckBrowseMode();
}

void TQELDBBookmarkList::DeleteBookmark(const std::string& bookmark) {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  // Deleting needs the record to be current, so the cursor moves there and is not brought back; a
  // caller that wants its old place must save it.
  dataSet->GotoBookmark(bookmark);
  dataSet->Delete();
}

int TQELDBBookmarkList::Compare(const std::string& a, const std::string& b) {
  TDataSet* dataSet = DataSet();
  // Without a data set the bookmarks are compared as plain strings, which still gives the list a
  // steady order.
  return dataSet ? dataSet->CompareBookmarks(a, b) : a.compare(b);
}

std::string TQELDBBookmarkList::CurrentBookmark() {
  // The base is called for its effect alone; its result is dropped and the data set's bookmark is
  // returned.
  TQELBookmarkList::CurrentBookmark();
  TDataSet* dataSet = DataSet();
  return dataSet ? dataSet->Bookmark() : std::string();
}

// ---- TQELCustomDBGrid: creation ----------------------------------------------------------------

QEL_RTTI(TQELCustomDBGrid) {
  c.Implements<IDataActions>();
  c.Implements<IAccessControl>();
  c.Implements<IrMultiSelect>();
  c.Implements<IXQELDataGrid>();
}

TQELCustomDBGrid::TQELCustomDBGrid(TComponent* owner) : TQELCustomGrid(owner) {
  dataLink_ = new TQELGridDataLink(this);
  bookmarks_ = new TQELDBBookmarkList(this);
  // Scroll bars start off, and UpdateRecordScrollBar does nothing until a vertical one is chosen.
  SetScrollBars(ssNone);
  SetFixedVectorCount(1);
  SetFixedItemCount(1);
  SetFixedDataVecs(0);
}

TQELCustomDBGrid::~TQELCustomDBGrid() {
  // The bookmark list reaches its data set through the grid's link, so it goes first. Both
  // pointers are set to null because the accessors test dataLink_ and may still be called while
  // the base is torn down.
  delete bookmarks_;
  bookmarks_ = nullptr;
  delete dataLink_;
  dataLink_ = nullptr;
}

void TQELCustomDBGrid::BeforeDestruction() {
  // This happens while the object is still whole: the data set gets its controls back, and
  // unhooking the source may call into the grid.
  ReleaseControls();
  if (dataLink_) dataLink_->SetDataSource(nullptr);
  TQELCustomGrid::BeforeDestruction();
}

TTextVectors* TQELCustomDBGrid::CreateVectors() {
  return new TQELDBGridVectors(this, TQELDBVector::StaticClass());
}

// ---- Binding -------------------------------------------------------------------------------------

TDataSource* TQELCustomDBGrid::DataSource() const { return dataLink_ ? dataLink_->DataSource() : nullptr; }

TDataSet* TQELCustomDBGrid::DataSet() const { return dataLink_ ? dataLink_->DataSet() : nullptr; }

void TQELCustomDBGrid::SetDataSource(TDataSource* value) {
  if (value == DataSource()) return;
  // Selection and held controls belong to the old data set, so both are let go before the link
  // changes; afterwards DataSet() would name the new one.
  ClearSelection();
  ReleaseControls();
  dataLink_->SetDataSource(value);
  // The grid does not own the source. This request brings the removal notice on which Notification
  // unhooks it.
  if (value) value->FreeNotification(this);
  LinkActive(IsDataActive());
}

bool TQELCustomDBGrid::IsDataActive() {
  // An open link is not enough: it must also have an active record. Callers rely on this test to
  // use DataSet() without a null check.
  return dataLink_ && dataLink_->Active() && dataLink_->ActiveRecord() >= 0 && DataSource() && DataSet();
}

void TQELCustomDBGrid::LinkActive(bool value) {
  // The editor is hidden before the columns are rebuilt, and shown again only at the end, when the
  // new ones stand.
  if (!value) HideEditor();
  // The setup in force is read when the data opens.
  if (value && !IsLoading()) ReadGridSetup();
  bookmarks_->SetActive(value);
  LayoutChanged();
  UpdateRecordScrollBar();
  if (value) {
    if (Options().Contains(dgAlwaysShowEditor)) ShowEditor();
    RefreshFocusEntry();
  }
}

bool TQELCustomDBGrid::GetSelectedReadOnly() {
  TQELDBVector* vector = SelectedVector();
  // With no column selected the answer is read-only, so nothing can be typed.
  return !vector || vector->ReadOnly();
}

void TQELCustomDBGrid::HookSelection(const TNotifyEvent& selectionChanged, const TNotifyEvent& ellipsisClick,
                                     TCustomImageList* images) {
  // Entering the grid and changing the column raise the same handler, since either one changes
  // what is selected. Handlers set earlier are replaced.
  OnEnter = selectionChanged;
  OnColEnter = selectionChanged;
  OnEllipsisClick = ellipsisClick;
  // Without the program's image lists (a grid outside the program) the
  // grid keeps its own.
  if (images) SetImages(images);
}

void TQELCustomDBGrid::ReadGridSetup() {
  SetView(FindGridSetup(DataSource(), this, setupIndex_, flipped_));
}

void TQELCustomDBGrid::RefreshFocusEntry() {
  if (!HandleAllocated() || !Focused()) return;
  if (Options().Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TQELCustomDBGrid::ScrollRecords(const TMessage& message, const std::function<void(int)>& moveBy) {
  TQELGridDataLink* link = DataLink();
  TDataSet* dataSet = DataSet();
  if (!link || !link->Active() || !dataSet || !dataSet->Active()) return;
  const int page = std::max<Integer>(VisibleItemCount(), 1);
  switch (message.WParam) {
    // The distance leads just outside the window, so the view scrolls by one row. With 10 records
    // in the window and the active one at 3, up moves by -4 to the record above the top, down by 7
    // to the one below the bottom.
    case SB_LINEUP: moveBy(-(link->ActiveRecord() + 1)); break;
    case SB_LINEDOWN: moveBy(link->RecordCount() - link->ActiveRecord()); break;
    case SB_PAGEUP: moveBy(-page); break;
    case SB_PAGEDOWN: moveBy(page); break;
    case SB_THUMBPOSITION: {
      const auto position = static_cast<int>(message.LParam);
      // The thumb of the flat grid's bar stands where VertBarState put it;
      // the record grid's runs over its columns.
      const bool numbered = Flipped() ? dataSet->RecNo() > 0 : BarNumbersRecords(dataSet);
      if (numbered) {
        // The position is a record number here. The ends go through First and Last, which also
        // reach the data set's true ends.
        if (position <= 1)
          dataSet->First();
        else if (position < dataSet->RecordCount())
          dataSet->SetRecNo(position);
        else
          dataSet->Last();
      } else {
        // These are the five places that VertBarState sets up: 0 is the start, 4 the end, 1 and 3
        // a page either way. Place 2 is where the thumb rests in the middle, so dropping it there
        // moves nothing.
        switch (position) {
          case 0: dataSet->First(); break;
          case 1: moveBy(-page); break;
          case 3: moveBy(page); break;
          case 4: dataSet->Last(); break;
          default: break;
        }
      }
      break;
    }
    case SB_TOP: dataSet->First(); break;
    case SB_BOTTOM: dataSet->Last(); break;
    default: break;
  }
}

bool TQELCustomDBGrid::BarNumbersRecords(TDataSet* dataSet) {
  // Counting the records of a result still being read would read all of it:
  // until its rows end the bar makes do with the five positions.
  return dataSet->RecordCountKnown() && dataSet->RecNo() > 0;
}

TCustomGrid::TVertBarState TQELCustomDBGrid::VertBarState(Integer clientHeight) const {
  TDataSet* dataSet = dataLink_ && dataLink_->Active() ? dataLink_->DataSet() : nullptr;
  if (Flipped() || !dataSet || !dataSet->Active()) return TQELCustomGrid::VertBarState(clientHeight);
  TVertBarState state;
  // Without a vertical bar the default state is returned untouched.
  if (ScrollBars() != ssVertical && ScrollBars() != ssBoth) return state;
  if (BarNumbersRecords(dataSet)) {
    // With 500 records, 20 visible rows and record 120 current, the bar runs to 500 with a page of
    // 20 and stands at 120. With 15 records in the same window it is not needed.
    const int count = dataSet->RecordCount();
    state.needed = count > std::max<Integer>(VisibleItemCount(), 1);
    state.max = count;
    state.page = std::max<Integer>(VisibleRowCount(), 1);
    state.position = dataSet->RecNo();
  } else {
    // The thumb is one of five places, not a share of a length nobody knows.
    state.needed = !(dataSet->Bof() && dataSet->Eof());
    state.max = 4;
    state.page = 1;
    state.position = dataSet->Bof() ? 0 : dataSet->Eof() ? 4 : 2;
  }
  return state;
}

void TQELCustomDBGrid::UpdateRecordScrollBar() {
  switch (ScrollBars()) {
    case ssVertical:
    case ssBoth:
      if (HandleAllocated()) UpdateScrollBars();
      break;
    default:
      break;
  }
}

void TQELCustomDBGrid::DataChanged() {
  // Before the window handle exists there is nothing to measure or paint; InitializePeer does the
  // counting once it is made.
  if (!HandleAllocated()) return;
  // Rows are counted first, because the bar's state and the active row both depend on the count.
  UpdateRowCount();
  UpdateRecordScrollBar();
  SyncActiveItem();
  Invalidate();
}

void TQELCustomDBGrid::RecordChanged(TField* field) {
  if (!HandleAllocated()) return;
  // Only the active record's row is repainted, cell by cell, and only where the value may have
  // changed.
  const Integer item = ItemToGridIndex(GetActiveItem());
  bool first = true;
  for (int i = 0; i < Columns()->Count(); ++i) {
    TQELDBVector* vector = Column(i);
    if (!vector) continue;
    TField* shown = vector->FieldObject();
    // Calculated and lookup values follow the fields they are made from.
    bool repaint = shown == field || !shown || shown->Calculated() || shown->Lookup();
    // A field that is neither the changed one nor computed is still repainted when its descriptor
    // says that its value changed.
    if (!repaint && shown)
      if (IrPropControl* control = GetPropControl(shown))
        if (IrPropDesc* desc = control->GetPropDesc()) repaint = desc->GetValueChanged();
    if (!repaint) continue;
    const Integer line = VectorToGridIndex(i);
    if (flipped_)
      InvalidateCell(item, line);
    else
      InvalidateCell(line, item);
    // The fixed cells of the row are repainted once, with the first changed cell, and not at all
    // if no cell needs it.
    if (first) {
      first = false;
      for (Integer fixed = 0; fixed < FixedVectorCount(); ++fixed)
        flipped_ ? InvalidateCell(item, fixed) : InvalidateCell(fixed, item);
    }
  }
  // The marks are cleared in a second pass, so that two columns over the same field both see them
  // in the first.
  for (int i = 0; i < Columns()->Count(); ++i)
    if (TQELDBVector* vector = Column(i); vector && vector->FieldObject())
      if (IrPropControl* control = GetPropControl(vector->FieldObject()))
        if (IrPropDesc* desc = control->GetPropDesc()) desc->SetValueChanged(false);
}

void TQELCustomDBGrid::EditingChanged() {
  // Remembers the row in which editing began. RestoreRowPosition uses it to bring the record back
  // to that height after the data is read again.
  if (dataLink_->Editing()) savedRow_ = CurrentItem();
  if (Options().Contains(dgIndicator)) {
    const Integer item = CurrentItem();
    // The indicator shows a glyph for the edit state, so its cell in the current row must follow.
    flipped_ ? InvalidateCell(item, 0) : InvalidateCell(0, item);
  }
}

Integer TQELCustomDBGrid::GetActiveItem() { return dataLink_ ? dataLink_->ActiveRecord() : -1; }

// The item counts from the first record in the link's window, not from the start of the data set.
void TQELCustomDBGrid::MoveToItem(Integer item) {
  if (dataLink_ && dataLink_->Active()) dataLink_->SetActiveRecord(item);
}

bool TQELCustomDBGrid::IsItemSelected() {
  // IsDataActive comes before IsEmpty because it vouches that DataSet() is not null.
  if (!Options().Contains(dgMultiSelect) || !IsDataActive() || DataSet()->IsEmpty()) return false;
  return bookmarks_->CurrentRowSelected();
}

void TQELCustomDBGrid::ClearSelection() { bookmarks_->Clear(); }

// Returns 0 for no data set or a state not listed, 1 for browsing, 2 for editing and 3 for
// inserting. GetIndicatorGlyph draws the arrow for both 0 and 1.
int TQELCustomDBGrid::GetEditState() {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return 0;
  switch (dataSet->State()) {
    case dsBrowse: return 1;
    case dsEdit: return 2;
    case dsInsert: return 3;
    default: return 0;
  }
}

Integer TQELCustomDBGrid::GetIndicatorGlyph() {
  switch (GetEditState()) {
    case 2: return Glyph::Edit;
    case 3: return Glyph::Insert;
    default: return Glyph::Arrow;
  }
}

// The data source decides, with its edit action and, over an empty data set,
// its insert action; a read-only grid never edits.
bool TQELCustomDBGrid::CanEdit() { return !GetReadOnly() && SourceCanEdit(DataSource()); }

// A window that is hidden, or disabled while a wizard started from it shows
// its pages, cannot be given the focus: asking it to raises an error at the user.
bool TQELCustomDBGrid::WindowTakesFocus() const {
  const TCustomForm* form = GetParentForm(this);
  return !form || (form->Visible() && form->Enabled());
}

bool TQELCustomDBGrid::AnotherGridHoldsField(const TField* field) const {
  const TCustomForm* form = GetParentForm(this);
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  // The active control may be a grid itself or the cell editor inside one, in which case the grid
  // is its parent. Only a grid over the same data source that has a column for the field counts.
  auto* other = dynamic_cast<TQELCustomDBGrid*>(active);
  if (!other && active) other = dynamic_cast<TQELCustomDBGrid*>(active->Parent());  // its editor
  if (!other || other == this || other->DataSource() != DataSource()) return false;
  for (int i = 0; i < other->Columns()->Count(); ++i)
    if (TQELDBVector* vector = other->Column(i); vector && vector->GetField() == field) return true;
  return false;
}

bool TQELCustomDBGrid::TakeFocus() {
  // True here also means that no attempt was called for, as when the grid may not take the focus
  // or is being designed. False is returned only when SetFocus was tried and the focus did not
  // arrive.
  if (!takeFocus_ || !CanFocus() || !WindowTakesFocus() || ComponentState().Contains(csDesigning)) return true;
  SetFocus();
  return Focused() || EditorFocused();
}

void TQELCustomDBGrid::FocusField(TField** field) {
  if (!field || !*field) return;
  // The user stays in the grid being typed in: a record grid beside the
  // list, over the same rows, does not draw the focus away from it.
  if (AnotherGridHoldsField(*field)) return;
  for (int i = 0; i < Columns()->Count(); ++i)
    if (TQELDBVector* vector = Column(i); vector && vector->GetField() == *field) SetDataVector(i);
  TQELDBVector* current = SelectedVector();
  // A grid the user cannot reach now leaves the field to one on the window
  // in front, a wizard page's grid over the same data, say.
  if (current && current->GetField() == *field && WindowTakesFocus() && TakeFocus()) {
    *field = nullptr;
    ShowEditor();
  }
}

TQELDBVector* TQELCustomDBGrid::SelectedVector() { return Column(DataVector()); }

TField* TQELCustomDBGrid::SelectedField() {
  TQELDBVector* vector = SelectedVector();
  return vector ? vector->GetField() : nullptr;
}

void TQELCustomDBGrid::GetFieldCaption(std::string& text, TField* field) {
  if (!field) return;
  // The label from the field's description wins, taken for the grid's present orientation. Lacking
  // any link of that chain the field's own label is used; a null field leaves the text as it was.
  if (IrPropControl* control = GetPropControl(field))
    if (IrDisplayedFieldDesc* desc = control->GetDisplayedFieldDesc())
      if (IrCellDesc* cell = desc->GetCellDesc(flipped_)) {
        text = cell->GetDisplayLabel();
        return;
      }
  text = field->DisplayLabel();
}

bool TQELCustomDBGrid::IsFieldVisible(TField* field) {
  if (IrPropControl* control = GetPropControl(field)) {
    // The rights hid the field's descriptor for the session.
    if (IrPropDesc* desc = control->GetPropDesc(); desc && desc->GetTemporarilyHidden()) return false;
    // Visibility is kept per setup; without one in force the first setup's value decides.
    const int viewIndex = View() ? View()->Index() : 0;
    return control->GetVisible(viewIndex);
  }
  return field->Visible();
}

bool TQELCustomDBGrid::IsFieldShown(TField* field) {
  const std::string& name = field->FieldName();
  const std::string& visible = Columns()->VisibleList();
  const std::string& hidden = Columns()->HiddenList();
  const bool inVisible = visible == "*" || CheckNameList(name, visible);
  const bool inHidden = hidden == "*" || CheckNameList(name, hidden);
  // A field named in both lists is shown. So a visible list of "ID" with a hidden list of "*"
  // leaves only ID, while a field in neither list follows its own visibility.
  if (inHidden) return inVisible;
  if (inVisible) return true;
  return IsFieldVisible(field);
}

void TQELCustomDBGrid::SetView(TListDescView* view) { view_ = view; }

TListDescView* TQELCustomDBGrid::View() const {
  // A setup that went (its list read its setups again) is no longer in force.
  return view_ && IsLiveObject(view_) ? view_ : nullptr;
}

// ---- Layout ----------------------------------------------------------------------------------------

namespace {

bool DBGridIsTextColorName(const std::string& name) { return SameText(name, "TEXTCOLOR"); }

// A vector made from the data is always a passthrough one, of the
// collection's class when that is one, so that the collection keeps reading
// as made from the data.
TQELDBVector* DBGridNewDefaultVector(TQELDBGridVectors* vectors) {
  // A null item class, or one that is not a passthrough class, is replaced by the standard
  // passthrough vector.
  TClass itemClass = vectors->ItemClass();
  if (!itemClass || !itemClass->InheritsFrom(TQELDBPassthroughVector::StaticClass()))
    itemClass = TQELDBPassthroughVector::StaticClass();
  return static_cast<TQELDBVector*>(CreateCollectionItem(itemClass, vectors));
}

}  // namespace

// Handles one field of the setup: notes it as the text colour if it bears that name, then maps it
// if it is to be shown. The colour field is noted even when it is hidden.
void TQELCustomDBGrid::AddViewField(TField* field, const std::string& name, bool& colorFound) {
  if (DBGridIsTextColorName(name)) {
    colorFound = true;
    if (field) {
      textColorFieldName_ = name;
      dataLink_->SetTextColorField(field);
    } else {
      // The blank stands for a colour that the setup names but the data lacks. BuildFieldMap trims
      // it to empty, while colorFound still stops it from looking further.
      textColorFieldName_ = " ";
    }
  }
  if (field && IsFieldShown(field)) dataLink_->AddFieldMapping(field);
}

// Fills the link's map from the first source that applies: the defined columns, the list's setup,
// or the data set's own fields. RebuildVectors calls it only with active data, so the data set is
// not null, and only after clearing the map, to which this method just adds.
void TQELCustomDBGrid::BuildFieldMap() {
  TDataSet* dataSet = DataSet();
  if (VectorsDefined()) {
    // Defined columns keep their places even when a name is not found; the sparse map then holds
    // -1 there.
    dataLink_->SetSparseMap(true);
    for (int i = 0; i < Columns()->Count(); ++i) dataLink_->AddMapping(Column(i)->FieldName());
    return;
  }
  dataLink_->SetSparseMap(false);
  textColorFieldName_.clear();
  dataLink_->SetTextColorField(nullptr);
  bool colorFound = false;
  if (TListDesc* list = GetListDescOf(dataSet)) {
    TListDescView* view = View();
    // With no setup in force the list's first one is taken.
    if (!view && list->Views()) view = list->Views()->ViewAt(0);
    if (view)
      for (int i = 0; i < view->Fields()->Count(); ++i) {
        const std::string name = view->Fields()->Items(i)->Field()->Name();
        AddViewField(FindListField(dataSet, name), name, colorFound);
      }
    textColorFieldName_ = Trim(textColorFieldName_);
    // The setup did not mention a text colour at all, so the data set is asked directly. Such a
    // field colours the rows but gets no column from this step.
    if (textColorFieldName_.empty() && !colorFound)
      if (TField* color = dataSet->FindField("TEXTCOLOR")) {
        textColorFieldName_ = color->FieldName();
        dataLink_->SetTextColorField(color);
      }
    return;
  }
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    AddViewField(field, field->FieldName(), colorFound);
  }
}

void TQELCustomDBGrid::ApplyLayout() {
  // Columns are still being read from the form then; Loaded lays the grid out when they are
  // complete.
  if (IsLoading()) return;
  RebuildVectors();
}

void TQELCustomDBGrid::RebuildVectors() {
  TQELDBGridVectors* vectors = Columns();
  // A vector still being made closes its bracket before it is one of ours;
  // the collection's notice of the new item lays the grid out again.
  for (int i = 0; i < vectors->Count(); ++i)
    if (!vectors->Items(i)) return;
  // A mix of kinds drops the default ones.
  bool passthroughSeen = false, mixed = false;
  for (int i = 0; i < vectors->Count(); ++i) {
    const bool passthrough = vectors->Items(i)->Title()->Is<TPassthroughVectorTitle>();
    if (passthrough) passthroughSeen = true;
    else if (passthroughSeen) mixed = true;
  }
  // Deleting a vector shifts those after it, so the loop runs from the end. The same holds for the
  // deletion further down.
  if (mixed)
    for (int i = vectors->Count() - 1; i >= 0; --i)
      if (vectors->Items(i)->Title()->Is<TPassthroughVectorTitle>()) delete vectors->Items(i);

  // The map is always emptied, so with inactive data it has no entries and no old field can be
  // found through it.
  dataLink_->ClearMapping();
  const bool active = IsDataActive();
  if (active) BuildFieldMap();

  if (VectorsDefined()) {
    for (int i = 0; i < vectors->Count(); ++i) {
      // Defined columns survive the rebuild. Only their field pointers are dropped, so none keeps
      // a field from earlier data.
      vectors->Items(i)->SetField(nullptr);
      vectors->Items(i)->SetLinkField(nullptr);
    }
  } else {
    if (!active && dataLink_->DefaultFields()) {
      vectors->Clear();
    } else {
      for (int i = vectors->Count() - 1; i >= 0; --i) {
        TQELDBVector* vector = vectors->Items(i);
        // Columns whose field is still mapped are kept as they are, so a rebuild does not replace
        // them needlessly.
        if (!vector->FieldObject() || dataLink_->MapIndexOf(vector->FieldObject()) < 0) delete vector;
      }
    }
    const int count = dataLink_->FieldCount();
    // Brings the columns into map order. Places before j are settled, so the search starts at j.
    // With columns A, C and a map of C, A, step 0 finds C at 1 and moves it to 0, and step 1 finds
    // A already in place. A field without a column gets a new one.
    for (int j = 0; j < count; ++j) {
      TField* field = dataLink_->Fields(j);
      TQELDBVector* vector = nullptr;
      if (field)
        for (int k = j; k < vectors->Count(); ++k)
          if (vectors->Items(k)->FieldObject() == field) {
            vector = vectors->Items(k);
            break;
          }
      if (!vector) {
        vector = DBGridNewDefaultVector(vectors);
        if (field) vector->SetField(field);
      }
      // The qualified call runs the collection's own move and bypasses any override in the vector
      // class.
      vector->TCollectionItem::SetIndex(j);
    }
  }

  // The indicator takes one more fixed line beside the frozen columns: two frozen ones with an
  // indicator make three.
  SetFixedVectorCount(FixedDataVectors() + (Options().Contains(dgIndicator) ? 1 : 0));
  if (FixedItemCount() == 0) SetFixedItemCount(Options().Contains(dgTitles) ? 1 : 0);
  SetDataVectorCount(vectors->Count());
  UpdateRowCount();
}

void TQELCustomDBGrid::LinkLayoutChanged() {
  // The flag marks a layout that comes from the data link, and it falls again even when the layout
  // throws.
  inLayoutRefresh_ = true;
  ScopeExit done([&] { inLayoutRefresh_ = false; });
  LayoutChanged();
}

// ---- The record window -------------------------------------------------------------------------

void TQELCustomDBGrid::UpdateRowCount() {
  if (!dataLink_) return;
  if (dataLink_->Active() && dataLink_->RecordCount() > 0 && HandleAllocated()) {
    // The high count is for measuring only: with it VisibleItemCount tells how many rows fit, not
    // how many records were there before. The link's window is sized to that, and then the true
    // count is set. With room for 12 rows and 5 records, the buffer is 12 and the grid has 5
    // items.
    SetDataItemCount(1000);
    SyncActiveItem();
    dataLink_->SetBufferCount(std::max<Integer>(VisibleItemCount(), 1));
    SetDataItemCount(std::max(dataLink_->RecordCount(), 1));
    // Shrinking the count may leave the view scrolled; with whole-row selection it is put back to
    // the first item.
    if (Options().Contains(dgRowSelect)) SetDataTopItem(0);
    SyncActiveItem();
  } else {
    // Without records or a window handle one empty row remains, as the grid is never given zero
    // items.
    SetDataItemCount(1);
  }
}

void TQELCustomDBGrid::InitializePeer() {
  TQELCustomGrid::InitializePeer();
  // Earlier calls had no handle and settled for one row, so the real count is made now.
  UpdateRowCount();
  UpdateRecordScrollBar();
}

void TQELCustomDBGrid::Resize() {
  TQELCustomGrid::Resize();
  if (IsLayoutReady()) UpdateRowCount();
}

void TQELCustomDBGrid::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  BeginLayout();
  bool failed = true;
  // Closes the bracket if the base throws. The flag is cleared before the normal CancelLayout, so
  // the bracket is never closed twice.
  ScopeExit close([&] {
    if (failed) CancelLayout();
  });
  TQELCustomGrid::SetBounds(left, top, width, height);
  failed = false;
  CancelLayout();
  // The bracket was cancelled, not ended, so the layout is asked for here, and only when there is
  // a window to lay out.
  if (HandleAllocated()) {
    LayoutChanged();
    UpdateRowCount();
  }
}

void TQELCustomDBGrid::Loaded() {
  // The base call ends the loading state; before it LayoutChanged would be turned away by
  // ApplyLayout.
  TQELCustomGrid::Loaded();
  SetDataVectorCount(Columns()->Count());
  LayoutChanged();
}

// ---- Moving ------------------------------------------------------------------------------------------

namespace {

bool dbGridFastScrollRead = false;
Integer dbGridFastScrollValue = 1;

Integer DBGridReadFastScrollText(const std::string& text) {
  // "N" and "0" turn the feature off, other text that does not start with a digit means 1, and a
  // number stands for itself: "Y" gives 1 and "200" gives 200.
  if (text == "N" || text == "0") return 0;
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 1;
  return StrToInt(text);
}

}  // namespace

Integer TQELCustomDBGrid::FastScrollSetting() {
  // The setting is read once and shared by all grids; ForgetFastScrollSetting makes the next call
  // read it again.
  if (!dbGridFastScrollRead) {
    std::string text;
    if (TRootEnv* env = RootEnv; env && env->Params) {
      text = env->Params->GetParam("FASTSCROLL");
      if (text.empty()) text = env->Params->ReadString("SYSTEM", "FASTSCROLL", "Y");
    } else {
      text = "Y";
    }
    dbGridFastScrollValue = DBGridReadFastScrollText(text);
    dbGridFastScrollRead = true;
  }
  return dbGridFastScrollValue;
}

void TQELCustomDBGrid::ForgetFastScrollSetting() { dbGridFastScrollRead = false; }

void TQELCustomDBGrid::SetScrollDisableInterval(Integer value) {
  // At 0 the call changes nothing. At 1 the caller's value is taken, and from 2 up the setting
  // replaces any positive value: with 200 set, a request for 50 becomes 200. Zero or less still
  // switches the delay off and releases held controls at once.
  const Integer setting = FastScrollSetting();
  if (setting == 0) return;
  scrollDisableInterval_ = (value <= 0 || setting < 2) ? value : setting;
  if (scrollDisableInterval_ <= 0) ReleaseControls();
}

int TQELCustomDBGrid::ScrollCorrection() {
  TDataSet* dataSet = DataSet();
  if (!dataSet || !DataSource() || DataSource()->State() == dsSetKey) return 0;
  IrListControl* control = GetListControl(dataSet);
  if (!control) return 0;
  const int r = dataSet->RecNo();
  const int a = dataLink_->ActiveRecord();
  const int o = static_cast<int>(control->GetScrollInfo());
  const int b = dataLink_->BufferCount();
  // Works out which records the window covers and how far the current one lies outside. With
  // record 50, offset -12, active row 9 and 10 rows, the window is 29 to 38 and the result is 12.
  // With offset 3 and active row 1 it starts at 52 and the result is -2. Inside the window it is
  // 0.
  const int first = r + o - a;
  const int last = first + b - 1;
  if (r > last) return r - last;
  if (r < first) return r - first;
  return 0;
}

void TQELCustomDBGrid::HoldControls() {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  // The controls are disabled once, however many moves follow, so one EnableControls in
  // ReleaseControls balances it. The data set is remembered because the grid may be bound to
  // another by then.
  if (disabledLevel_ == 0) {
    dataSet->DisableControls();
    disabledDataSet_ = dataSet;
    dataSet->FreeNotification(this);
    disabledLevel_ = 1;
  }
  if (!scrollTimer_) {
    scrollTimer_ = new TTimer(this);
    scrollTimer_->SetEnabled(false);
    scrollTimer_->OnTimer = EventOf<&TQELCustomDBGrid::ScrollTimerFired>(this);
  }
  // Switching the timer off and on restarts its interval, so the controls come back only when the
  // moves have paused for that long.
  scrollTimer_->SetEnabled(false);
  scrollTimer_->SetInterval(static_cast<Cardinal>(scrollDisableInterval_));
  scrollTimer_->SetEnabled(true);
}

void TQELCustomDBGrid::ReleaseControls() {
  if (scrollTimer_) scrollTimer_->SetEnabled(false);
  if (disabledLevel_ == 0) return;
  TDataSet* dataSet = disabledDataSet_;
  // The fields are cleared before EnableControls, which may call back into the grid; a nested call
  // then finds level 0 and returns. A data set being destroyed is left alone.
  disabledLevel_ = 0;
  disabledDataSet_ = nullptr;
  if (dataSet && !dataSet->ComponentState().Contains(csDestroying)) dataSet->EnableControls();
}

void TQELCustomDBGrid::ScrollTimerFired(TObject*) { ReleaseControls(); }

int TQELCustomDBGrid::MoveBy(int distance) {
  TDataSet* dataSet = DataSet();
  // A grid whose data is closed has no records to move over.
  if (!dataSet || !dataLink_->Active()) return 0;
  if (scrollDisableInterval_ <= 0) return dataSet->MoveBy(distance);
  // Controls still held on an earlier data set are given back before the present one is held.
  if (disabledDataSet_ && disabledDataSet_ != dataSet) ReleaseControls();
  HoldControls();
  const int moved = dataSet->MoveBy(distance);
  // With its controls disabled the data set tells no one about the move, so the grid's own link is
  // notified by hand. The view then follows by the correction, except when the move ran into an
  // end of the data.
  dataLink_->SendDataSetChanged();
  if ((distance > 0 && !dataSet->Eof()) || (distance < 0 && !dataSet->Bof())) ScrollFollowUp(ScrollCorrection());
  return moved;
}

// ---- Keeping the row -----------------------------------------------------------------------------

bool TQELCustomDBGrid::StepRow(int direction) {
  TDataSet* dataSet = DataSet();
  // The layout stays locked during the step, and the lock is released even if the move throws. The
  // caller must have checked that there is a data set.
  LockLayout();
  ScopeExit unlock([&] { UnlockLayout(); });
  const int moved = dataSet->MoveBy(direction);
  return moved != 0;
}

void TQELCustomDBGrid::RestoreRowPosition() {
  TDataSet* dataSet = DataSet();
  // Applies only after an edit has ended, in an upright grid with a remembered row. The flag keeps
  // the moves below, which change the data again, from starting a second restore.
  if (!dataSet || dataSet->State() != dsBrowse || savedRow_ <= 0 || flipped_ || restoringRow_) return;
  if (!Supports(dataSet, ICanceledDataSet::IID)) return;
  if (ItemCount() >= dataSet->RecNo()) return;
  restoringRow_ = true;
  ScopeExit done([&] {
    restoringRow_ = false;
    savedRow_ = 0;
  });
  const Integer current = CurrentItem();
  if (current < savedRow_) {
    int steps = 0;
    // The record must go down to its old row. From row 1 with row 5 saved, four steps back scroll
    // the window up and four forward bring the same record to row 5. Steps that hit the start are
    // not counted, so the way back matches.
    for (int i = 0; i < savedRow_ - 1; ++i) {
      if (!StepRow(-1) || dataSet->Bof()) break;
      ++steps;
    }
    for (int i = 0; i < steps; ++i) StepRow(1);
  } else if (current > savedRow_) {
    const int recNo = dataSet->RecNo();
    int steps = 0;
    // The record must go up. With 11 items, row 10 current and row 5 saved, five steps forward
    // scroll the window down and five back leave the record at row 5.
    for (int i = 0; i < ItemCount() - savedRow_ - 1; ++i) {
      StepRow(1);
      const int now = dataSet->RecNo();
      if (now == recNo || now == -1) break;
      ++steps;
    }
    for (int i = 0; i < steps; ++i) StepRow(-1);
    // The count of steps may be off near the end of the data, so the record itself is set once
    // more by number.
    dataSet->SetRecNo(recNo);
  }
}

// ---- The current vector ------------------------------------------------------------------------

void TQELCustomDBGrid::SetDataVector(Integer index) {
  // Text typed in the old column is written while that column is still current. If this fails the
  // exception leaves the column unchanged.
  dataLink_->RunUpdateData();
  const Integer count = Columns()->Count();
  if (count == 0) return;
  index = std::clamp<Integer>(index, 0, count - 1);
  // Moving onto a frozen column releases it and those after it. With two to freeze, index 5
  // freezes 2, index 1 freezes 1 and index 0 none.
  const Integer frozen = std::min<Integer>(index, FixedDataVecs());
  if (frozen != FixedDataVectors()) {
    // The first vector in view stays in view.
    const Integer firstShown = GridIndexToVector(flipped_ ? TopRow() : LeftCol());
    SetFixedDataVectors(frozen);
    SetFixedVectorCount(frozen + (Options().Contains(dgIndicator) ? 1 : 0));
    const Integer line = std::max(VectorToGridIndex(firstShown), FixedVectorCount());
    if (line < VectorCount()) flipped_ ? SetTopRow(line) : SetLeftCol(line);
  }
  if (index == DataVector()) return;
  // The exit handler may choose a column itself. The flag keeps that nested call from raising the
  // event again, and if the column has changed afterwards the handler's choice stands.
  if (!inColExit_) {
    inColExit_ = true;
    ScopeExit done([&] { inColExit_ = false; });
    const Integer before = DataVector();
    if (OnColExit) OnColExit(this);
    if (DataVector() != before) return;
  }
  if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
  TQELCustomGrid::SetDataVector(index);
  if (OnColEnter) OnColEnter(this);
}

// ---- Notifications ------------------------------------------------------------------------------

void TQELCustomDBGrid::FieldFreed(TField* field) {
  // Drops all uses of a field that is going away. The layout is held meanwhile so that it does not
  // run on half-cleared columns.
  if (dataLink_->TextColorField() == field) dataLink_->SetTextColorField(nullptr);
  BeginLayout();
  bool shown = false;
  try {
    for (int i = 0; i < Columns()->Count(); ++i) {
      TQELDBVector* vector = Column(i);
      if (vector->FieldObject() == field || vector->LinkField() == field) {
        if (vector->FieldObject() == field) vector->TQELDBVector::SetField(nullptr);
        if (vector->LinkField() == field) vector->SetLinkField(nullptr);
        shown = true;
      }
    }
  } catch (...) {
    CancelLayout();
    throw;
  }
  TDataSet* dataSet = DataSet();
  // A new layout is needed only if a column showed the field. Without a data set, or with its
  // controls disabled, the bracket is closed without one.
  if (!shown || !dataSet || dataSet->ControlsDisabled())
    CancelLayout();
  else
    EndLayout();
}

void TQELCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  TQELCustomGrid::Notification(component, operation);
  if (operation != opRemove) return;
  // The held data set is going, so its level is simply forgotten; there is nothing left to enable.
  if (component == disabledDataSet_) {
    disabledDataSet_ = nullptr;
    disabledLevel_ = 0;
    if (scrollTimer_) scrollTimer_->SetEnabled(false);
  }
  if (component == scrollTimer_) scrollTimer_ = nullptr;
  if (dataLink_ && component == DataSource()) {
    SetDataSource(nullptr);
    return;
  }
  if (auto* field = dynamic_cast<TField*>(component)) FieldFreed(field);
}

void TQELCustomDBGrid::DoExit() {
  if (IsDataActive()) {
    try {
      TDataSet* dataSet = DataSet();
      // A new record that nobody has typed into is dropped on leaving, if the options ask for it.
      // In other cases pending text goes to the record.
      if (Options().Contains(dgCancelOnExit) && dataSet->State() == dsInsert && !dataSet->Modified() &&
          !dataLink_->Modified())
        dataSet->Cancel();
      else
        dataLink_->RunUpdateData();
    } catch (...) {
      // If that fails the focus returns to the grid, so the user can correct the value. The
      // exception goes on, and the base's exit does not run.
      SetFocus();
      throw;
    }
  }
  TQELCustomGrid::DoExit();
}

// Walks all controls below the area, at any depth, and settles each grid's open record.
// CheckBrowseMode posts a changed record and cancels an unchanged one; an error in posting ends
// the walk.
void PostEditedRows(TWinControl* area) {
  if (!area) return;
  for (int i = 0; i < area->ControlCount(); ++i) {
    TControl* control = area->Controls(i);
    if (auto* grid = dynamic_cast<TQELCustomDBGrid*>(control)) {
      TDataSet* dataSet = grid->DataSet();
      if (dataSet && dataSet->Active() && (dataSet->State() == dsEdit || dataSet->State() == dsInsert))
        dataSet->CheckBrowseMode();
    }
    if (auto* inner = dynamic_cast<TWinControl*>(control)) PostEditedRows(inner);
  }
}

void SetGridsVisibleFields(TComponent* owner, const std::string& list) {
  if (!owner) return;
  // Only components owned directly are looked at; grids owned by a nested frame are not reached.
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* grid = dynamic_cast<TQELCustomDBGrid*>(owner->Components(i))) grid->SetVisibleFields(list);
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {

void InitializeQelDBGrid() {
  RegisterClasses({TQELDBVector::StaticClass(), TQELDBPassthroughVector::StaticClass(),
                   TQELDBGridVectors::StaticClass()});
  RegisterScriptClasses({TQELCustomDBGrid::StaticClass(), TQELDBVector::StaticClass(),
                         TQELDBGridVectors::StaticClass()});
}

// The constant exists for its initialiser, which registers the unit while static objects are set
// up.
[[maybe_unused]] const bool qelDBGridRegistered =
    RegisterUnit({UnitRank::qeltextstyles + 40, "qeldbgrid", &InitializeQelDBGrid, nullptr});

}  // namespace

}  // namespace qel
