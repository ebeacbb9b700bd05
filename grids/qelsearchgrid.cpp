#include "grids/qelsearchgrid.h"

#include <algorithm>

#include "core/envhook.h"
#include "core/qelcls.h"
#include "core/qelsys.h"
#include "data/qelappserverintf.h"
#include "data/qeldsutil.h"
#include "data/qelsearchobj.h"
#include "grids/qeldbnodeobject.h"
#include "platform/db/dataset.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

enum class TSearchTypeClass { Text, Date, Number };

// The wide text types count as text too: PostgreSQL's text columns come as
// wide memos, which read as numbers would fail every search.
TSearchTypeClass SearchTypeClassOf(TFieldType type) {
  switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
      return TSearchTypeClass::Text;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return TSearchTypeClass::Date;
    default:
      return TSearchTypeClass::Number;
  }
}

// Cuts a date-time column to its day, for a value typed without a time.
// PostgreSQL has no float cast of a time stamp; a date cast does the same.
std::string SearchDayOf(const std::string& name) {
  if (ServerKind == dbkPGS) return "cast(" + name + " as date)";
  return "cast(cast(cast(" + name + " as float) as int) as datetime)";
}

bool SearchHasBlank(const std::string& text) { return text.find(' ') != std::string::npos; }

void SearchReplaceFirst(std::string& text, char from, char to) {
  if (const auto at = text.find(from); at != std::string::npos) text[at] = to;
}

// What the leading operator of a cell says; empty when there is none.
std::string SearchOperatorOf(std::string& text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  const char first = text[start];
  const char next = start + 1 < text.size() ? text[start + 1] : '\0';
  std::string op;
  std::size_t length = 1;  // the operator's own characters
  if (first == '#') {
    op = " <> ";
  } else if (first == '<') {
    op = " <";
    if (next == '=' || next == '>') op += next, ++length;
    op += ' ';
  } else if (first == '=') {
    op = " = ";
  } else if (first == '>') {
    op = " >";
    if (next == '=') op += next, ++length;
    op += ' ';
  } else {
    return {};
  }
  text = text.substr(start + length, 1000);
  return op;
}

}  // namespace

std::string QuoteSearchValue(const std::string& text) { return QuoteText(text, '\'', false); }

std::string TQELSearchRow::Text(int item) const {
  if (item < 0 || item >= static_cast<int>(Texts.size())) return {};
  return Texts[static_cast<std::size_t>(item)];
}

// Adds one typed alternative of `row` to both texts; false when a value
// fails its check (the warning was shown).
bool TQELSearchCondition::AddAlternative(const TQELSearchRow& row, const std::string& cell,
                                         bool first, std::string& sql,
                                         std::string& display) const {
  const std::string& name = row.Name;
  const std::string& title = row.Title();
  if (!first) {
    sql += " or ";
    display += " или ";
  } else {
    if (!sql.empty()) {
      sql += ") and ";
      display += ") и ";
    }
    sql += "(";
    display += "(";
  }
  // Where this alternative's column name stands, should a date-time column
  // have to be cut to its day.
  const std::size_t namePos = sql.size() + 1;
  sql += " " + name + " ";
  display += title;
  const auto cutToDay = [&] {
    const std::string day = SearchDayOf(name);
    sql.replace(namePos, name.size(), day);
  };

  if (SameText(cell, "NULL") || SameText(cell, "IS NULL")) {
    sql += "IS NULL";
    display += " IS NULL";
    return true;
  }
  // Raw SQL is the administrator's tool; anyone else searches for the text.
  if (!cell.empty() && cell[0] == '\\' && AdminMode) {
    const std::string raw = cell.substr(1, 999);
    sql += raw;
    display += raw;
    return true;
  }

  std::string text = cell;
  const std::string op = SearchOperatorOf(text);
  if (!op.empty()) {
    sql += op;
    display += op;
  }
  std::size_t range = op.empty() ? text.find("..") : std::string::npos;
  if (row.FieldType == ftFloat) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (range != std::string::npos) range = text.find("..");
  }
  const TSearchTypeClass kind = SearchTypeClassOf(row.FieldType);
  const bool dateTimeField = row.DisplayFormat.find('h') != std::string::npos;

  if (range != std::string::npos) {
    const std::string low = text.substr(0, range);
    std::string high = text.substr(range + 2, 1000);
    switch (kind) {
      case TSearchTypeClass::Text:
        sql += " >= " + QuoteSearchValue(low) + " and " + name + " <= " + QuoteSearchValue(high);
        break;
      case TSearchTypeClass::Date: {
        if (!CheckDateTimeText(low)) return false;
        // A time alone as the upper bound takes the lower bound's day.
        if (high.find('.') == std::string::npos && SearchHasBlank(text))
          high = text.substr(0, text.find(' ') + 1) + high;
        if (!CheckDateTimeText(high)) return false;
        if (dateTimeField && !SearchHasBlank(low)) cutToDay();
        sql += " >= " + DateTimeToSQLText(low, true) + " and ";
        sql += dateTimeField && !SearchHasBlank(high) ? SearchDayOf(name) : name;
        sql += " <= " + DateTimeToSQLText(high, true);
        break;
      }
      case TSearchTypeClass::Number: {
        if (!CheckFloatText(low) || !CheckFloatText(high)) return false;
        display += " >= " + low + " и " + title + " <= " + high;
        std::string pointed = text;
        SearchReplaceFirst(pointed, ',', '.');
        SearchReplaceFirst(pointed, ',', '.');
        sql += " >= " + pointed.substr(0, range) + " and " + name + " <= " +
               pointed.substr(range + 2, 1000);
        return true;
      }
    }
    display += " >= " + QuoteSearchValue(low) + " и " + title + " <= " + QuoteSearchValue(high);
    return true;
  }

  const auto separator = InSeparator.empty() ? std::string::npos : text.find(InSeparator);
  if (op.empty() && separator != std::string::npos) {
    sql += " IN (";
    display += " из (";
    std::string rest = text;
    for (bool firstElement = true;; firstElement = false) {
      const auto at = rest.find(InSeparator);
      const std::string element = rest.substr(0, at);
      if (!firstElement) {
        sql += ",";
        display += ",";
      }
      switch (kind) {
        case TSearchTypeClass::Text:
          sql += QuoteSearchValue(element);
          display += QuoteSearchValue(element);
          break;
        case TSearchTypeClass::Date:
          if (!CheckDateTimeText(element)) return false;
          sql += DateTimeToSQLText(element, true);
          display += QuoteSearchValue(element);
          break;
        case TSearchTypeClass::Number: {
          if (!CheckFloatText(element)) return false;
          display += element;
          std::string pointed = element;
          SearchReplaceFirst(pointed, ',', '.');
          sql += pointed;
          break;
        }
      }
      if (at == std::string::npos) break;
      rest = rest.substr(at + 1);
    }
    sql += ")";
    display += ")";
    return true;
  }

  switch (kind) {
    case TSearchTypeClass::Text: {
      std::replace(text.begin(), text.end(), '*', '%');
      if (op.empty()) {
        sql += " like ";
        display += " = ";
      }
      sql += QuoteSearchValue(text);
      display += QuoteSearchValue(text);
      return true;
    }
    case TSearchTypeClass::Date: {
      if (!CheckDateTimeText(text)) return false;
      text = Trim(text);
      if (op.empty()) {
        sql += " = ";
        display += " = ";
      }
      if (dateTimeField && !SearchHasBlank(text)) cutToDay();
      sql += DateTimeToSQLText(text, true);
      display += QuoteSearchValue(text);
      return true;
    }
    case TSearchTypeClass::Number: {
      if (op.empty()) {
        sql += " = ";
        display += " = ";
      }
      if (!CheckFloatText(text)) return false;
      display += text;
      // The application server reads the program's own decimal comma.
      if (!UsesAppServer()) SearchReplaceFirst(text, ',', '.');
      sql += text;
      return true;
    }
  }
  return true;
}

void TQELSearchCondition::BuildStateCondition() {
  stateFilter_.clear();
  stateFilterText_.clear();
  stateFlags_.clear();
  if (!HasStates || AllChecked) return;
  stateFlags_.assign(64, '0');
  int highest = 0;
  for (const TQELSearchStateBox& box : States) {
    highest = std::max(highest, box.Tag);
    if (!box.Checked) continue;
    if (box.Tag >= 0 && box.Tag < 64) stateFlags_[static_cast<std::size_t>(box.Tag)] = '1';
    if (box.Tag <= 0) continue;
    if (!stateFilter_.empty()) {
      stateFilter_ += " or ";
      stateFilterText_ += " или ";
    }
    stateFilter_ += "STATENAME='" + box.Caption + "'";
    stateFilterText_ += "Состояние='" + box.Caption + "'";
  }
  stateFlags_.resize(std::min<std::size_t>(64, static_cast<std::size_t>(highest) + 1));
  if (stateFilter_.empty()) {
    stateFilter_ = "STATENAME=''";
    stateFilterText_ = "Состояние=''";
  }
}

void TQELSearchCondition::BuildGroupCondition(std::string& text, int group) {
  std::string sql;
  conditionError_ = false;
  displayText_.clear();
  for (std::size_t v = 0; v < Rows.size(); ++v) {
    const TQELSearchRow& row = Rows[v];
    if (group != -1 && row.Role != group) continue;
    bool first = true;
    for (std::size_t item = 0; item < row.Texts.size(); ++item) {
      const std::string& cell = row.Texts[item];
      if (cell.empty()) continue;
      if (!AddAlternative(row, cell, first, sql, displayText_)) {
        errorRow_ = static_cast<int>(v);
        errorItem_ = static_cast<int>(item);
        conditionError_ = true;
        return;
      }
      first = false;
    }
  }
  BuildStateCondition();
  if (!sql.empty()) {
    sql += ")";
    displayText_ += ")";
    std::replace(displayText_.begin(), displayText_.end(), '%', '*');
    if (!stateFilter_.empty()) {
      sql += " and (" + stateFilter_ + ")";
      displayText_ += " и (" + stateFilterText_ + ")";
    }
  } else {
    sql = stateFilter_;
    displayText_ = stateFilterText_;
  }
  text = sql;
}

void TQELSearchCondition::BuildFilter(std::string& text) {
  conditionError_ = false;
  displayText_.clear();
  std::string result;
  if (!Rows.empty()) {
    int highest = 0;
    for (const TQELSearchRow& row : Rows) highest = std::max(highest, row.Role);
    for (int group = 1; group <= highest; ++group) {
      std::string part;
      BuildGroupCondition(part, group);
      if (!part.empty()) {
        if (!result.empty()) result += " and ";
        result += part;
      }
      if (!result.empty()) result += " and";
      result += "(" + std::to_string(group) + "=" + std::to_string(group) + ")";
    }
    std::string part;
    BuildGroupCondition(part, 0);
    if (!part.empty()) {
      if (!result.empty()) result += " and ";
      result += part;
    }
    // The readable text names every field, whatever its group.
    if (highest > 0) {
      std::string dropped;
      BuildGroupCondition(dropped, -1);
    }
  }
  filterText_ = result;
  // A value that failed its check leaves the condition in force as it was.
  if (conditionError_) return;
  // A condition the list defines stays in force when the grid is emptied.
  if (result.empty() && CurrentObject && CurrentObject->Fixed() && SearchObjects) {
    if (TQELSearchObject* empty = CreateSearchObject()) {
      if (TQELSearchObject* selected = SearchObjects->AddOrSelect(empty))
        selected->SetSelected(false);
    }
    CurrentObject->SetSelected(true);
    displayText_ = CurrentObject->DisplayText();
    result = CurrentObject->Condition();
  }
  text = result;
}

TQELSearchObject* TQELSearchCondition::CreateSearchObject() const {
  if (conditionError_) return nullptr;
  auto* obj = new TQELSearchObject(nullptr);
  obj->SetCondition(filterText_);
  obj->SetDisplayText(displayText_);
  obj->SetStateFlags(stateFlags_);
  std::size_t items = 0;
  for (const TQELSearchRow& row : Rows) items = std::max(items, row.Texts.size());
  for (std::size_t item = 0; item < items; ++item) {
    for (std::size_t v = 0; v < Rows.size(); ++v) {
      const std::string text = Rows[v].Text(static_cast<int>(item));
      if (text.empty()) continue;
      TQELSearchObjectCell* cell = obj->Cells()->Add();
      cell->SetItemIndex(static_cast<int>(item));
      cell->SetVectorIndex(static_cast<int>(v));
      cell->SetCellText(text);
      cell->SetFieldName(Rows[v].Name);
    }
  }
  return obj;
}

bool ApplySearchCondition(TDataSet* dataSet, std::string condition) {
  if (HasParam(dataSet, "FILTER")) {
    const bool toNull = !SearchHasBlank(condition);
    const Variant current = GetParamValueByName(dataSet, "FILTER");
    const bool currentNull = current.IsNull() || current.IsEmpty();
    if (toNull ? currentNull : !currentNull && VarToStr(current) == condition) return false;
    SetParamValueByName(dataSet, "FILTER", toNull ? Variant::Null() : Variant(condition), ftString);
    ClearDataSetCaches(dataSet);
    RefreshDataSet(dataSet);
    ResetDataSetView(dataSet);
    return true;
  }
  std::replace(condition.begin(), condition.end(), '%', '*');
  const bool filtered = !condition.empty();
  if (dataSet->Filter() == condition && dataSet->Filtered() == filtered) return false;
  dataSet->SetFilter(condition);
  dataSet->SetFiltered(filtered);
  return true;
}

}  // namespace qel
