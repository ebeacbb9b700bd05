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
// without that parameter filters itself, "%" read as its wildcard "*".
// Answers whether the data set was re-read or its filter changed.
bool ApplySearchCondition(TDataSet* dataSet, std::string condition);

// "'" + text + "'" with every "'" inside doubled.
std::string QuoteSearchValue(const std::string& text);

}  // namespace qel
