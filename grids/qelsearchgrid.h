// Query by example: the search grid's condition language. Every searchable
// field of a list is a row, every column an alternative; each typed cell
// adds one alternative in a small language (operators, ranges, lists,
// wildcards, NULL, raw SQL for administrators). The build writes two texts at
// once: the SQL condition the list's server function takes as "FILTER", and
// a readable Russian text of the same condition for the combo box and the
// data set.
//
// The builder holds no widgets, so the grid, the search form and the tests
// feed it the same way: rows, the state boxes, and the saved conditions.
#pragma once

#include <string>
#include <vector>

#include "grids/qelgrid.h"
#include "platform/db/fieldtypes.h"

namespace qel {

class TQELSearchObject;
class TQELSearchObjects;

// One searchable field and the texts typed for it.
struct TQELSearchRow {
  std::string Name;           // the SQL name
  std::string Caption;        // the readable name; Name when empty
  int Role = 0;               // the search group
  std::string DisplayFormat;  // an "h" in it makes a date field a date-time one
  TFieldType FieldType = ftString;  // of the data set's field of that name
  std::vector<std::string> Texts;   // one per alternative; missing ones are empty

  const std::string& Title() const { return Caption.empty() ? Name : Caption; }
  std::string Text(int item) const;
};

// A check box of the state panel.
struct TQELSearchStateBox {
  std::string Caption;
  int Tag = 0;
  bool Checked = false;
};

class TQELSearchCondition {
public:
  std::vector<TQELSearchRow> Rows;
  // Parts the values of a list cell.
  std::string InSeparator = ";";
  // The state panel: used only when HasStates; AllChecked turns it off.
  bool HasStates = false;
  bool AllChecked = false;
  std::vector<TQELSearchStateBox> States;
  // The list's saved conditions and the one last shown (either may be nil).
  TQELSearchObjects* SearchObjects = nullptr;
  TQELSearchObject* CurrentObject = nullptr;
  // The condition goes to the data set's own filter (it has no parameter
  // "FILTER"): it is written in that filter's language, which has no lists,
  // no casts, no SQL and no escapes in its patterns; what it cannot say is
  // refused with a warning, as a value that fails its check.
  bool LocalFilter = false;

  // The whole condition: groups 1, 2 ... each marked "(N=N)", then group 0.
  // On a failed check ConditionError is set, ErrorRow/ErrorItem name the cell
  // and `text` is left as it was.
  void BuildFilter(std::string& text);
  // One group, or every row for -1; a failed check leaves `text` alone.
  void BuildGroupCondition(std::string& text, int group);
  // A new condition outside any collection holding the last build; nil
  // after a failed check.
  TQELSearchObject* CreateSearchObject() const;

  const std::string& FilterText() const noexcept { return filterText_; }
  const std::string& DisplayText() const noexcept { return displayText_; }
  void SetDisplayText(const std::string& text) { displayText_ = text; }
  bool ConditionError() const noexcept { return conditionError_; }
  int ErrorRow() const noexcept { return errorRow_; }
  int ErrorItem() const noexcept { return errorItem_; }
  const std::string& StateFilter() const noexcept { return stateFilter_; }
  const std::string& StateFilterText() const noexcept { return stateFilterText_; }
  const std::string& StateFlags() const noexcept { return stateFlags_; }

private:
  bool AddAlternative(const TQELSearchRow& row, const std::string& cell, bool first,
                      std::string& sql, std::string& display) const;
  void BuildStateCondition();

  std::string filterText_;
  std::string displayText_;
  bool conditionError_ = false;
  int errorRow_ = -1;
  int errorItem_ = -1;
  std::string stateFilter_;
  std::string stateFilterText_;
  std::string stateFlags_;
};

class TDataSet;

// Puts a built condition in force on the list's data set: as its "FILTER"
// parameter (null for a condition with no blank: none, or group markers
// only), re-reading the data only when the value changes; a data set
// without that parameter filters itself by the condition, built for it.
// Answers whether the data set was re-read or its filter changed.
bool ApplySearchCondition(TDataSet* dataSet, std::string condition);

// A typed text as the pattern of an SQL "like" for the connection's server:
// "*" is the user's wildcard; every other character, "_" and "%" among
// them, matches itself.
std::string SearchLikePattern(const std::string& text);
// What follows the quoted pattern: the escape clause of a server that has
// no escape character of its own; empty otherwise.
std::string SearchLikeEscapeClause(const std::string& pattern);

// ---- The search grid --------------------------------------------------------------------------
//
// The grid is flipped: each searchable field of the list is a row (a
// vector), column 0 shows the field captions and every further column is
// one alternative of every field. Applying the typed cells builds the two
// texts above and puts the SQL one in force on the list's data set.

class TCheckBox;
class TComboBox;
class TDataSet;
class TField;
class TPropDesc;
class TQELCustomDBGrid;
class TQELSearchGrid;
class TWinControl;

QEL_EVENT(TNotifyFilterUpdateEvent, void, TQELSearchGrid* Grid, std::string& Filter);
QEL_EVENT(TNotifyFilterEnterKeyDownEvent, void, TQELSearchGrid* Grid, TShiftState Shift);
QEL_EVENT(TNotifySelectCellValueEvent, void, TQELSearchGrid* Grid, Integer Col, Integer Row, TField* Field);

class TQELSearchVectorTitle : public TTextTitle {
  QEL_CLASS(TQELSearchVectorTitle, TTextTitle)

public:
  using TTextTitle::TTextTitle;
};

// One searchable field and its alternatives.
class TQELSearchVector : public TQELVector {
  QEL_CLASS(TQELSearchVector, TQELVector)

public:
  explicit TQELSearchVector(TCollection* collection) : TQELVector(collection) {}

  TPropDesc* FieldDesc() const noexcept { return fieldDesc_; }
  void SetFieldDesc(TPropDesc* desc) noexcept { fieldDesc_ = desc; }
  // The field's SQL name; empty without a descriptor.
  std::string FieldName() const;
  // Entry I is the text of alternative I; missing entries read empty.
  std::vector<std::string>& Texts() noexcept { return texts_; }
  const std::vector<std::string>& Texts() const noexcept { return texts_; }
  std::string Text(Integer item) const;
  // Grows the entries up to `item`.
  void SetText(Integer item, const std::string& text);
  // The text at the grid's current alternative.
  std::string CurrentText() const;

  TTextTitle* CreateTitle(TCollection* collection) override;
  bool IsNull() override { return CurrentText().empty(); }
  void GetValue(Variant& value) override;
  void GetDisplayText(std::string& text) override { text = CurrentText(); }

private:
  TPropDesc* fieldDesc_ = nullptr;  // the list's, which outlives the grid
  std::vector<std::string> texts_;
};

class TQELSearchGridVectors : public TQELGridVectors {
  QEL_CLASS(TQELSearchGridVectors, TQELGridVectors)

public:
  TQELSearchGridVectors(TTextGrid* grid, TClass itemClass) : TQELGridVectors(grid, itemClass) {}

  TQELSearchVector* Items(int index) const { return dynamic_cast<TQELSearchVector*>(ItemAt(index)); }
  // One row per searchable field of the list that is a field of the data set.
  void BuildDefaultVectors() override;
};

class TQELSearchGrid : public TQELCustomGrid {
  QEL_CLASS(TQELSearchGrid, TQELCustomGrid)

public:
  // "'" + text + "'" with every "'" inside doubled, so that no value ends
  // the literal early.
  static std::string QuoteValue(const std::string& text);

  explicit TQELSearchGrid(TComponent* owner);
  void Notification(TComponent* component, TOperation operation) override;

  // ---- Published
  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  TComboBox* ComboBox() const noexcept { return comboBox_; }
  void SetComboBox(TComboBox* comboBox);
  const std::string& DisplayText() const noexcept { return displayText_; }
  // Shows the saved condition whose readable text is `text`.
  void SetDisplayText(const std::string& text);
  const std::string& InSeparator() const noexcept { return inSeparator_; }
  void SetInSeparator(const std::string& value) { inSeparator_ = value; }
  Integer TitleColumnWidth() const noexcept { return titleColumnWidth_; }
  void SetTitleColumnWidth(Integer value);
  Integer DataColumnWidth() const noexcept { return dataColumnWidth_; }
  void SetDataColumnWidth(Integer value);
  TWinControl* States() const noexcept { return states_; }
  void SetStates(TWinControl* states);
  TCheckBox* AllCheckBox() const noexcept { return allCheckBox_; }
  void SetAllCheckBox(TCheckBox* box);
  TQELSearchGridVectors* Columns() { return static_cast<TQELSearchGridVectors*>(Vectors()); }
  TQELSearchVector* SearchVector(Integer index) { return Columns()->Items(index); }

  TNotifyFilterUpdateEvent OnFilterUpdate;
  TNotifyFilterEnterKeyDownEvent OnEnterKeyDown;
  TNotifySelectCellValueEvent OnSelectCellValue;

  // ---- State of the last build
  const std::string& FilterText() const noexcept { return filterText_; }
  bool ConditionError() const noexcept { return conditionError_; }
  TQELSearchObject* CurrentObject() const noexcept { return currentObject_; }
  const std::string& StateFilter() const noexcept { return stateFilter_; }
  const std::string& StateFilterText() const noexcept { return stateFilterText_; }
  const std::string& StateFlags() const noexcept { return stateFlags_; }
  TQELCustomDBGrid* DBGrid() const noexcept { return dbGrid_; }

  // ---- Operations
  void ApplyFilter();
  void BuildFilter(std::string& text);
  void BuildGroupCondition(std::string& text, int group);
  void ClearConditions();
  void ClearCurrentItem();
  void ClearCurrentVector();
  void SetItemText(Integer item, Integer vector, const std::string& text);
  void SetSelectedItemText(const std::string& text);
  void StartFromGrid(TQELCustomDBGrid* grid);
  void ShowSearchObject(TQELSearchObject* obj);
  // A new condition outside any collection; nil after a failed check.
  TQELSearchObject* CreateSearchObject();
  void ApplySavedCondition(const std::string& text);
  void FillComboBox();
  void StartEditing();
  bool CurrentItemEmpty();
  // The list's saved conditions; nil when the data set has none.
  TQELSearchObjects* SearchObjects() const;
  // The data set's field of a row; nil when there is none.
  TField* FieldOfRow(Integer row) const;

  // ---- Overrides of the grids below
  int GetEditState() override { return 1; }
  TTextVectors* CreateVectors() override;
  void GetCellText(std::string& text, TGridVector* vector, Integer item, Integer vectorIndex) override;
  Integer GetActiveItem() override { return DataItem(); }
  void DoEditButtonClick() override;
  bool IsDataActive() override;
  bool HasCellButton(Integer) override { return true; }
  void MoveToItem(Integer) override {}
  void ClearSelection() override {}
  void ApplyLayout() override {}

protected:
  std::string GetEditText(Integer col, Integer row) override;
  void SetEditText(Integer col, Integer row, const std::string& value) override;
  bool SelectCell(Integer col, Integer row) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

private:
  // Removes the alternative columns after `col` that are empty in every row.
  void PruneEmptyColumns(Integer col);
  void RebuildRows();
  // The builder fed with the rows, the state boxes and the saved conditions.
  void FillCondition(TQELSearchCondition& condition);
  void TakeBuildResult(const TQELSearchCondition& condition);
  void SelectComboText(const std::string& text);
  bool InButton(Integer x, Integer y) const;

  TDataSet* dataSet_ = nullptr;
  TComboBox* comboBox_ = nullptr;
  TWinControl* states_ = nullptr;
  TCheckBox* allCheckBox_ = nullptr;
  TQELCustomDBGrid* dbGrid_ = nullptr;
  TQELSearchObject* currentObject_ = nullptr;  // the list's
  std::string displayText_;
  std::string inSeparator_ = ";";
  Integer titleColumnWidth_ = 100;
  Integer dataColumnWidth_ = 100;
  std::string filterText_;
  bool conditionError_ = false;
  std::string stateFilter_;
  std::string stateFilterText_;
  std::string stateFlags_;
  bool buttonPressed_ = false;
};

}  // namespace qel
