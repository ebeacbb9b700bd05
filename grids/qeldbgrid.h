// The data-bound grid: the custom grid that shows the records of a data set.
// Each shown field is one data vector (a column, or a row when the grid is
// flipped); the records are the items along the other axis.
//
// The grid never holds more records than it shows: its link keeps a window
// of buffered records exactly as large as the visible items, painting walks
// that window by switching the link's active record, and scrolling moves the
// data set's cursor. The vectors are either defined explicitly (form text
// names their fields) or made from the data: from the grid setup in force,
// else from the data set's fields (passthrough vectors, whose settings are
// their field's own).
//
// Keyboard, mouse and access rights, the clipboard and the published leaf
// grids build on this unit; the leaves supply ScrollFollowUp and
// ApplyVectorWidths.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "application/qelappIntf.h"
#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "grids/qelgrid.h"
#include "platform/db/datasource.h"

namespace qel {

class TDataSet;
class TField;
class TListDescView;
class TQELCustomDBGrid;
class TTimer;

// ---- The link -----------------------------------------------------------------------------------

class TQELGridDataLink : public TDataLink {
  QEL_CLASS(TQELGridDataLink, TDataLink)

public:
  static constexpr int kMaxMapCount = 268435455;

  explicit TQELGridDataLink(TQELCustomDBGrid* grid) : grid_(grid) {}

  TQELCustomDBGrid* Grid() const noexcept { return grid_; }

  // ---- The field map: indices into the data set's field list, -1 for a
  // name that was not found.
  int FieldCount() const noexcept { return static_cast<int>(map_.size()); }
  int FieldIndex(int index) const { return map_[static_cast<std::size_t>(index)]; }
  // Nil for a missing field or an index outside the map.
  TField* Fields(int index) const;
  // The field's place in the map; -1 when it is not there.
  int MapIndexOf(const TField* field) const;
  void AddMapping(const std::string& fieldName);
  void AddFieldMapping(TField* field);
  void ClearMapping();
  int MapCapacity() const noexcept { return capacity_; }
  bool SparseMap() const noexcept { return sparseMap_; }
  void SetSparseMap(bool value) noexcept { sparseMap_ = value; }
  // The link sees the data set's own fields (none were defined).
  bool DefaultFields() const;

  bool Modified() const noexcept { return modified_; }
  void SetModified(bool value) noexcept { modified_ = value; }
  bool InUpdateData() const noexcept { return inUpdateData_; }
  TField* TextColorField() const noexcept { return textColorField_; }
  void SetTextColorField(TField* field) noexcept { textColorField_ = field; }

  // Escape: cancels the record, telling a data set that wants to know that
  // a cancel (of an insert) runs; a pending cell edit only redraws.
  void Reset();
  // Writes the pending cell edit, guarded by InUpdateData.
  void RunUpdateData();

  // What the grid's own moves under disabled controls still need to hear.
  void SendDataSetChanged() { DataSetChanged(); }

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

private:
  TQELCustomDBGrid* grid_;
  std::vector<std::int32_t> map_;
  int capacity_ = 0;
  bool sparseMap_ = false;
  bool modified_ = false;
  bool inUpdateData_ = false;
  TField* textColorField_ = nullptr;
};

// ---- The multi-selection --------------------------------------------------------------------------

class TQELDBBookmarkList : public TQELBookmarkList {
  QEL_CLASS(TQELDBBookmarkList, TQELBookmarkList)

public:
  explicit TQELDBBookmarkList(TQELCustomDBGrid* grid);

  bool BookmarkValid(const std::string& bookmark);
  void EnableControls();
  void CursorPosChanged();
  void DisableControls();
  void CheckBrowseMode();
  void DeleteBookmark(const std::string& bookmark);
  int Compare(const std::string& a, const std::string& b) override;
  std::string CurrentBookmark() override;

private:
  TDataSet* DataSet() const;
  TQELCustomDBGrid* dbGrid_;
};

// ---- Vectors ------------------------------------------------------------------------------------------

class TQELDBGridVectors;

// A vector bound to a field of the grid's data set.
class TQELDBVector : public TQELVector {
  QEL_CLASS(TQELDBVector, TQELVector)

public:
  explicit TQELDBVector(TCollection* collection) : TQELVector(collection) {}
  ~TQELDBVector() override;

  // Binds the field of that name when the grid's data is there.
  virtual TField* GetField();
  virtual void SetField(TField* field);
  virtual void SetLinkField(TField* field);

  TQELCustomDBGrid* DBGrid() const;
  TQELDBGridVectors* DBVectors() const;
  TDataSet* DataSet() const;
  const std::string& FieldName() const noexcept { return Name(); }
  void SetFieldName(const std::string& name) { SetName(name); }
  void SetName(const std::string& name) override;
  TField* FieldObject() const noexcept { return field_; }
  TField* LinkField() const noexcept { return linkField_; }
  const std::string& LocateFieldName() const noexcept { return locateFieldName_; }
  void SetLocateFieldName(const std::string& name) { locateFieldName_ = name; }

  bool IsLookup();
  // The key field of a lookup field: the last of its KeyFields; raises when
  // the data set has no such field. Nil for any other field.
  TField* LookupKeyField();

  std::string GetDisplayName() const override;
  void Notification(TComponent* component, TOperation operation) override;
  TTextFormat* GetFormatOfKind(int kind) override;
  TAlignment GetDefaultAlignment() const override;
  std::string GetDefaultCaption() const override;
  bool GetDefaultImageDisplay() const override;
  bool GetReadOnly() const override;
  bool GetDefaultReadOnly() const override;
  void AssignVectorValues(TTextVector* source) override;
  Integer GetDefaultWidth() const override;
  bool CanModify() override;
  TPropertyAttributes GetAttributes() override;
  void GetEditMask(std::string& text) override;
  void GetEditText(std::string& text) override;
  void GetDisplayText(std::string& text) override;
  bool AcceptsKey(char key) override;
  char GetPasswordChar() override;
  void SetEditText(const std::string& text) override;
  int GetDataType() override;
  bool IsNull() override;
  void GetValue(Variant& value) override;
  // The edit limit of the in-place editor: a string field's size, else 0.
  int GetEditLimit();

protected:
  // The read-only rules of a bound field.
  bool FieldReadOnly(TField* field) const;
  // The field without binding anything.
  TField* CurrentField() const { return const_cast<TQELDBVector*>(this)->GetField(); }

  TField* field_ = nullptr;
  TField* linkField_ = nullptr;
  std::string locateFieldName_;
  TTextFormat* kindFormats_[FormatKind::Sum + 1] = {};
  bool kindCached_[FormatKind::Sum + 1] = {};
};

// The title of a default vector: its caption is the field's DisplayLabel.
class TQELDBPassthroughColumnTitle : public TPassthroughVectorTitle {
  QEL_CLASS(TQELDBPassthroughColumnTitle, TPassthroughVectorTitle)

public:
  using TPassthroughVectorTitle::TPassthroughVectorTitle;
  void SetCaption(const std::string& value) override;
};

// A vector made from the data: while the data is there its alignment and
// read-only flag are its field's.
class TQELDBPassthroughVector : public TQELDBVector {
  QEL_CLASS(TQELDBPassthroughVector, TQELDBVector)

public:
  explicit TQELDBPassthroughVector(TCollection* collection) : TQELDBVector(collection) {}

  void SetAlignment(TAlignment value) override;
  void SetReadOnly(bool value) override;
  void SetWidth(Integer value) override;
  TTextTitle* CreateTitle(TCollection* collection) override;
  void SetField(TField* field) override;
  void SetIndex(int index) override;

private:
  bool FieldActive();
};

class TQELDBGridVectors : public TQELGridVectors {
  QEL_CLASS(TQELDBGridVectors, TQELGridVectors)

public:
  TQELDBGridVectors(TQELCustomDBGrid* grid, TClass itemClass);

  TQELCustomDBGrid* DBGrid() const;
  TQELDBVector* Items(int index) const { return dynamic_cast<TQELDBVector*>(ItemAt(index)); }

  // ";"-separated field names, compared without regard to case; "*" means
  // every field (in ReadOnly: the names are the editable ones).
  const std::string& VisibleList() const noexcept { return visible_; }
  void SetVisibleList(const std::string& value);
  const std::string& HiddenList() const noexcept { return hidden_; }
  void SetHiddenList(const std::string& value);
  const std::string& ReadOnlyList() const noexcept { return readOnly_; }
  void SetReadOnlyList(const std::string& value);
  const std::string& ImageListFields() const noexcept { return imageListFields_; }
  void SetImageListFields(const std::string& value);

  void BuildDefaultVectors() override;

private:
  void ListChanged(bool rebuild);

  std::string visible_;
  std::string hidden_;
  std::string readOnly_;
  std::string imageListFields_;
};

// ---- The grid ---------------------------------------------------------------------------------------

QEL_EVENT(THintRequest, void, Integer X, Integer Y, std::string& HintText);

// What the selection actions of a form (search, copy record, select a
// value) need of a data-bound grid. The forms that drive them live on a
// higher floor and find the grid through this interface.
class IXQELDataGrid : public IInterface {
public:
  // {5E0D7C41-3A2B-4B5F-9C61-0D8E2A1F4B05}
  static constexpr TGUID IID{0x5E0D7C41, 0x3A2B, 0x4B5F, {0x9C, 0x61, 0x0D, 0x8E, 0x2A, 0x1F, 0x4B, 0x05}};
  virtual TDataSource* GetGridDataSource() = 0;
  // The field of the selected column; nil when none or it has no field.
  virtual TField* GetSelectedField() = 0;
  // The key fields of the selected column when it is a lookup column, else
  // the empty text.
  virtual std::string GetSelectedLookupKeyFields() = 0;
  virtual bool GetSelectedReadOnly() = 0;
  virtual bool GetGridReadOnly() = 0;
  // Whether the grid's options include editing.
  virtual bool GetGridEditing() = 0;
  // Connects the grid's enter and column-enter events to `selectionChanged`
  // and its ellipsis click to `ellipsisClick`, and gives it the images.
  virtual void HookSelection(const TNotifyEvent& selectionChanged, const TNotifyEvent& ellipsisClick,
                             TCustomImageList* images) = 0;

protected:
  ~IXQELDataGrid() = default;
};

// Answers IDataActions (what the user may do to the records), IAccessControl
// (the rights of its list and columns), IrMultiSelect and IXQELDataGrid.
class TQELCustomDBGrid : public TQELCustomGrid,
                         public IDataActions,
                         public IAccessControl,
                         public IrMultiSelect,
                         public IXQELDataGrid {
  QEL_CLASS(TQELCustomDBGrid, TQELCustomGrid)
  QEL_INTERFACES

public:
  explicit TQELCustomDBGrid(TComponent* owner);
  ~TQELCustomDBGrid() override;
  void BeforeDestruction() override;

  // ---- Binding
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const;
  TQELGridDataLink* DataLink() const noexcept { return dataLink_; }
  TQELDBBookmarkList* Bookmarks() const noexcept { return bookmarks_; }
  TQELDBGridVectors* Columns() { return static_cast<TQELDBGridVectors*>(Vectors()); }
  TQELDBVector* Column(int index) { return Columns()->Items(index); }

  bool IsDataActive() override;
  void LinkActive(bool value);
  void ApplyLayout() override;
  void DataChanged();
  void RecordChanged(TField* field);
  void EditingChanged();
  virtual void UpdateRowCount();
  // Moves the data set's cursor; answers the distance moved.
  int MoveBy(int distance);
  void RestoreRowPosition();
  void SetDataVector(Integer index) override;
  TQELDBVector* SelectedVector();
  TField* SelectedField();
  virtual void GetFieldCaption(std::string& text, TField* field);
  virtual bool IsFieldVisible(TField* field);
  bool IsFieldShown(TField* field);
  int GetEditState() override;
  Integer GetIndicatorGlyph() override;
  Integer GetActiveItem() override;
  void MoveToItem(Integer item) override;
  bool IsItemSelected() override;
  void ClearSelection() override;
  virtual bool ShowsSeveralRecords() { return true; }
  // The grid's data set may be edited; the access rights refine it.
  bool CanEdit() override;
  // Answers whether the grid (or its editor) has the focus after asking for it.
  bool TakeFocus();
  bool WindowTakesFocus() const;
  // Another grid of this window, over the same rows and showing the field,
  // holds the focus.
  bool AnotherGridHoldsField(const TField* field) const;
  // Shows the focused cell's editor again after the data changed.
  void RefreshFocusEntry();

  // ---- Keys, mouse and editing (qeldbgridkeys.cpp)
  bool CanInsert() override;
  bool CanDelete() override;
  bool CanEditCell() override;
  // Asks before deleting under dgConfirmDelete; false when the user said No.
  bool ConfirmDeleteRows();
  void ResetSelection();
  bool Selecting() const noexcept { return selecting_; }
  // The grid's own key handling, for menu commands outside it.
  void CallKeyDown(Word& key, TShiftState shift) { KeyDown(key, shift); }
  void DataKeyDown() override;
  void EditRecord();
  void MovePrior(bool select);
  void MoveNext(bool select);
  void TabToVector(bool forward);
  // Deletes the current record, or every selected one.
  void DeleteRecords();
  // Walks the whole data set setting each record's selection (1 all, 0
  // none, -1 the opposite of what it was).
  void SelectAllRecords(int mode);
  // F9: refresh, then back to the same record by its unique key.
  void RefreshKeepingPosition(bool reload);
  const std::string& LookupText() const noexcept { return lookupText_; }
  // The name typed into a lookup cell gives the row its keys: the linked
  // row of that name, else the one whose name begins with it (without
  // regard to case); an empty text clears them. A text that names no row,
  // or begins several names, is refused with an error that quotes it.
  void WriteLookupName(TField* field, const std::string& text);
  // The keys the name gives (null for an empty name), refused as above.
  Variant LookupKeysOfName(TField* field, const std::string& text);
  // Sets the row's key fields of the lookup field; null clears them.
  void WriteLookupKeys(TField* field, const Variant& keys);
  // The hint of the cell under the mouse: HintRequest's answer, else the
  // field descriptor's hint where it says more than the caption.
  virtual void GetCellHint(std::string& text, Integer x, Integer y);
  // The shift keys of the last mouse press on the grid (a title click
  // reads Ctrl from it).
  TShiftState MouseShift() const noexcept { return mouseShift_; }

  // Kinds of access right the grid asks about.
  static constexpr Integer kAccessVisible = -9997521;
  static constexpr Integer kAccessEdit = -9997526;
  static constexpr Integer kAccessDelete = -9997527;
  static constexpr Integer kAccessGrid = -300200;
  // True without the access-rights service.
  bool AccessAllowed(Integer kind);

  // ---- The clipboard (qeldbgridclip.cpp): tab-separated lines for a
  // spreadsheet.
  void CopyToClipboard(bool all, bool withTitles, char decimalSeparator, bool selectedOnly);
  // Shift+Ctrl: one value; Alt+Ctrl: fill the column; else rows when the
  // text has several lines.
  void PasteFromClipboard(TShiftState flags);
  void FillColumn(TField* field, const std::string& text);
  std::string CleanNumberText(const std::string& text, int vectorIndex);

  // Supplied by the concrete grids.
  virtual void ScrollFollowUp(int distance) = 0;
  virtual void ApplyVectorWidths() = 0;
  virtual void SetEditorModeHint(bool) {}

  // ---- Cell answers
  TColor GetCellFontColor(TGridVector* vector) override;
  bool IsComboCell(Integer vectorIndex, Integer) override;
  bool HasCellButton(Integer vectorIndex) override;
  void PrepareLocateFields();

  // ---- Moving
  Integer ScrollDisableInterval() const noexcept { return scrollDisableInterval_; }
  void SetScrollDisableInterval(Integer value);
  int ScrollCorrection();
  // The data set's controls the grid's moves keep disabled (0 or 1).
  int DisabledLevel() const noexcept { return disabledLevel_; }

  // ---- Published state
  const std::string& TextColorFieldName() const noexcept { return textColorFieldName_; }
  Integer SavedRow() const noexcept { return savedRow_; }
  void SetSavedRow(Integer value) noexcept { savedRow_ = value; }
  TListDescView* View() const;
  void SetView(TListDescView* view);
  // The grid setup that matches the grid, from its data set's list.
  void ReadGridSetup();
  Integer SetupIndex() const noexcept { return setupIndex_; }
  void SetSetupIndex(Integer value) noexcept { setupIndex_ = value; }
  std::string VisibleFields() { return Columns()->VisibleList(); }
  void SetVisibleFields(const std::string& v) { Columns()->SetVisibleList(v); }
  std::string HiddenFields() { return Columns()->HiddenList(); }
  void SetHiddenFields(const std::string& v) { Columns()->SetHiddenList(v); }
  std::string ReadOnlyFields() { return Columns()->ReadOnlyList(); }
  void SetReadOnlyFields(const std::string& v) { Columns()->SetReadOnlyList(v); }
  std::string ImageListFields() { return Columns()->ImageListFields(); }
  void SetImageListFields(const std::string& v) { Columns()->SetImageListFields(v); }
  const std::string& HintFieldName() const noexcept { return hintFieldName_; }
  void SetHintFieldName(const std::string& v) { hintFieldName_ = v; }
  bool SummaRedColor() const noexcept { return summaRedColor_; }
  void SetSummaRedColor(bool v) noexcept { summaRedColor_ = v; }
  const std::string& AccessIdent() const noexcept { return accessIdent_; }
  // Set once: a name already set is never changed; setting it applies the
  // rights.
  void SetAccessIdent(const std::string& value);
  // Hides the grid or its columns, or makes columns read-only, as the
  // user's rights say; nothing without the rights service.
  void ApplyAccess() override;
  // The kind of access entry the grid is.
  Integer GetAccessId() override { return kAccessGrid; }
  std::string GetSelectedText() override { return std::string(); }
  bool NotKeyLocate() const noexcept { return notKeyLocate_; }
  void SetNotKeyLocate(bool v) noexcept { notKeyLocate_ = v; }
  bool InLayoutRefresh() const noexcept { return inLayoutRefresh_; }
  bool WidthsUseVectorFont() const noexcept { return widthsUseVectorFont_; }
  THintRequest HintRequest;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;

  // ---- IXQELDataGrid
  TDataSource* GetGridDataSource() override { return DataSource(); }
  TField* GetSelectedField() override { return SelectedField(); }
  // A column has no lookup keys of its own: a lookup field is known by its
  // field's kind.
  std::string GetSelectedLookupKeyFields() override { return std::string(); }
  bool GetSelectedReadOnly() override;
  bool GetGridReadOnly() override { return GridReadOnly(); }
  bool GetGridEditing() override { return Options().Contains(dgEditing); }
  void HookSelection(const TNotifyEvent& selectionChanged, const TNotifyEvent& ellipsisClick,
                     TCustomImageList* images) override;

  TTextVectors* CreateVectors() override;
  void Notification(TComponent* component, TOperation operation) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  void Loaded() override;

  // The setting FASTSCROLL, read once per process; tests read it again.
  static Integer FastScrollSetting();
  static void ForgetFastScrollSetting();

protected:
  friend class TQELGridDataLink;
  // Tab walks the vectors, so the grid keeps it from the form.
  LRESULT WantedKeys() const override;
  // The editor holds no more than the current field can.
  Integer GetEditLimit() override;
  // A typed character the current field cannot take is refused with a
  // message naming the character and the field.
  bool CanAcceptKey(char key) override;
  // A pasted text longer than the current field holds is refused with a
  // message naming the field and its length: no character is lost unseen.
  bool EditorTakesCutPaste(Integer limit) override;
  // Every change of the editor's text is an edit of the cell, so it is
  // written at the next post (also after a post that failed).
  void SetEditText(Integer col, Integer row, const std::string& value) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheelDown(TShiftState shift, const TPoint& mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, const TPoint& mousePos) override;
  // Type-ahead in a string lookup column; true when the key was used.
  bool LookupTypeAhead(char key, TField* field);
  // The lookup data set of a lookup field, open on the row's keys; queried
  // anew when asked. Nil when the field has none.
  TDataSet* OpenLookupOf(TField* field, bool queryAgain);
  void Resize() override;
  void DoExit() override;
  void InitializePeer() override;
  // The layout refresh that the link's layout change runs.
  void LinkLayoutChanged();
  // Moves through the records as the record scroll bar's code asks: lines
  // and pages by `moveBy`, the thumb to a record number where the data set
  // numbers its records, else to one of the bar's five positions.
  void ScrollRecords(const TMessage& message, const std::function<void(int)>& moveBy);
  void FocusField(TField** field);
  // The vertical bar of a grid whose records run down tells where the
  // current record stands in the whole data set, not in the window of
  // buffered rows: record number r of n at position r of 0..n, or, for a
  // data set without record numbers or one that does not know its count
  // without reading the rest of its rows, one of the five positions the
  // thumb answers (0 first, 2 between, 4 last).
  TVertBarState VertBarState(Integer clientHeight) const override;
  // Whether the bar runs over the record numbers rather than five positions.
  static bool BarNumbersRecords(TDataSet* dataSet);

private:
  void BuildFieldMap();
  void AddViewField(TField* field, const std::string& name, bool& colorFound);
  void RebuildVectors();
  void FieldFreed(TField* field);
  void UpdateRecordScrollBar();
  // The data set's controls stay disabled until the timer fires after the
  // last move; one level at most.
  void HoldControls();
  void ReleaseControls();
  void ScrollTimerFired(TObject* sender);
  void DoSelection(bool select, int direction);
  void OpenEditorOnKey();
  void KeyDownPlain(Word& key, TShiftState shift);
  void KeyDownCtrl(Word& key, TShiftState shift);
  std::string ClipboardTitleLine(bool clean);
  void PasteRows(const std::string& text);
  // One step of the row restore; false at the data set's edge.
  bool StepRow(int direction);

  TQELGridDataLink* dataLink_ = nullptr;    // owned
  TQELDBBookmarkList* bookmarks_ = nullptr;  // owned
  TTimer* scrollTimer_ = nullptr;            // owned (component)
  TDataSet* disabledDataSet_ = nullptr;
  int disabledLevel_ = 0;
  std::string textColorFieldName_;
  Integer savedRow_ = 0;
  TListDescView* view_ = nullptr;
  Integer setupIndex_ = 0;
  std::string hintFieldName_;
  bool summaRedColor_ = true;
  std::string accessIdent_;
  Integer scrollDisableInterval_ = 0;
  bool notKeyLocate_ = false;
  bool takeFocus_ = true;
  bool widthsUseVectorFont_ = true;
  bool inLayoutRefresh_ = false;
  bool restoringRow_ = false;
  bool inColExit_ = false;
  bool applyingAccess_ = false;
  bool selecting_ = false;
  bool shiftHeld_ = false;
  TShiftState mouseShift_;
  std::string anchor_;
  std::string lookupText_;
  // The last cell hint: the vector it was asked over and its text.
  Integer hintVector_ = -1;
  std::string hintText_;
  TPoint lastMouse_{-1, -1};
};

// Sets VisibleFields of every data-bound grid the owner owns.
void SetGridsVisibleFields(TComponent* owner, const std::string& list);

// Does for every data-bound grid shown inside the area what leaving its row
// does: the cell's pending text is written and a row in editing is saved
// (an untouched new row is dropped). A window that goes away or shows
// another list calls it first, so that a typed value is never lost without
// a word; a save the server refuses raises and leaves the row in editing.
void PostEditedRows(TWinControl* area);

// The text typed into a date-time cell as "DD.mm.yyyy hh:NN:ss" (with the
// current separators), parts left out taken from today; false, after the
// message "Такой даты не существует", when it is no date.
bool ParseDateTimeEntry(const std::string& text, std::string& result);

}  // namespace qel
