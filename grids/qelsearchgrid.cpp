/*
 * Turns what the user types into a flipped grid into an SQL condition and a readable text of it,
 * and puts the condition in force on a data set. A row is one searchable field and a data column
 * one alternative: the alternatives of a row are joined by "or", the rows by "and". ApplyFilter
 * copies the cells into a TQELSearchCondition, which builds both texts without the grid, takes the
 * results back, stores them as a search object and hands the condition to ApplySearchCondition.
 * The way back is ShowSearchObject, which fills cells and state boxes from a stored object. The
 * search object is made from the results of the last build, so a build has to come before
 * CreateSearchObject.
 */
#include "grids/qelsearchgrid.h"

#include <algorithm>

#include "core/envhook.h"
#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qelappserverintf.h"
#include "data/qeldbintf.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qelsearchobj.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbnodeobject.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

// The class of a column decides how a typed value is checked and written: text and dates go in as
// literals, numbers bare with a decimal point. A field type that SearchTypeClassOf does not list
// falls into Number.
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
  // The float counts days and carries the time as its fraction, so the cast to int drops the time:
  // 45000.75, which is 18:00, becomes 45000, the midnight that began that day.
  return "cast(cast(cast(" + name + " as float) as int) as datetime)";
}

// In a date cell the blank is what tells a value with a time from a bare day, so callers must ask
// about text without blanks at its ends.
bool SearchHasBlank(const std::string& text) { return text.find(' ') != std::string::npos; }

// One call changes one character and keeps the length, so offsets found earlier in the text still
// hold. A number range calls it twice, once for the comma of each bound.
void SearchReplaceFirst(std::string& text, char from, char to) {
  if (const auto at = text.find(from); at != std::string::npos) text[at] = to;
}

// What the leading operator of a cell says; empty when there is none.
std::string SearchOperatorOf(std::string& text) {
  // Blanks before the operator are skipped. When there is no operator the text is left as it was,
  // those blanks included.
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
  // Cuts the operator together with the blanks before it: in "  >=5" start is 2 and length 2,
  // which leaves "5". Blanks behind the operator stay in the text, so "> 5" leaves " 5".
  text = text.substr(start + length, 1000);
  return op;
}

}  // namespace

std::string TQELSearchGrid::QuoteValue(const std::string& text) { return QuoteText(text, '\'', false); }

namespace {

// The characters "like" reads as wildcards (or, for Microsoft SQL Server,
// as the start of a set), which a typed text means as themselves, and the
// escape character "\" of the other servers, which a typed text means as
// itself too.
// A "%" the user typed, as the readable text holds it until its wildcards
// are written as "*": a control character no cell text holds.
constexpr char kTypedPercent = '\x01';

bool IsLikeSpecial(char c) {
  if (ServerKind == dbkMSS) return c == '_' || c == '%' || c == '[';
  return c == '_' || c == '%' || c == '\\';
}

// The server's way of taking one special character as itself: a set of one
// for Microsoft SQL Server, the escape character "\" elsewhere.
std::string LikeLiteral(char c) {
  if (ServerKind == dbkMSS) return std::string("[") + c + "]";
  return std::string("\\") + c;
}

}  // namespace

// Only "*" becomes a wildcard, so a text without one has to match the whole value. A typed "50%*"
// becomes "50\%%" for PostgreSQL and "50[%]%" for Microsoft SQL Server: the first percent stands
// for itself, the last is the wildcard.
std::string SearchLikePattern(const std::string& text) {
  std::string pattern;
  pattern.reserve(text.size());
  for (const char c : text) {
    if (c == '*') pattern += '%';
    else if (IsLikeSpecial(c)) pattern += LikeLiteral(c);
    else pattern += c;
  }
  return pattern;
}

// Expects the finished pattern, not the typed text: a typed "%" has become "\%" by then, and the
// backslash in the pattern is what shows that the clause is needed.
std::string SearchLikeEscapeClause(const std::string& pattern) {
  // PostgreSQL reads "\" as the escape of "like" by default; Oracle must be told.
  if (ServerKind != dbkORA || pattern.find('\\') == std::string::npos) return {};
  return " escape '\\'";
}

namespace {

// The warning of a condition the data set's own filter cannot say.
bool RefuseForLocalFilter(const std::string& cell, const char* what) {
  ShowWarning(Format("Условие \"%s\" не применить: у набора данных нет параметра FILTER, "
                     "а его фильтр не знает %s",
                     {Variant(cell), Variant(std::string(what))}));
  // The result is false in every case, so a caller can return it as its own failed check, and
  // BuildGroupCondition then records the cell as the offending one.
  return false;
}

}  // namespace

std::string TQELSearchRow::Text(int item) const {
  // Rows hold text lists of different lengths, so asking past the end is normal and reads as an
  // empty cell. CreateSearchObject relies on this when it walks all rows up to the longest one.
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
  // The first alternative of a row closes the bracket of the row before it and opens its own; the
  // last bracket is closed by BuildGroupCondition. Texts 1 and 2 in row A and 3 in row B give,
  // blanks aside, "(A = 1 or A = 2) and (B = 3)".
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
  // The name is written before the value is known, and what follows depends on the cell. The
  // leading blank is why namePos is one past the old end: after "(" the name starts at offset 2.
  sql += " " + name + " ";
  display += title;
  // Replaces by position, which works because text is only appended behind the name. It may run
  // once per alternative, since afterwards the name no longer has its old length at that place.
  const auto cutToDay = [&] {
    const std::string day = SearchDayOf(name);
    sql.replace(namePos, name.size(), day);
  };
  // A date the data set's filter reads as the program's settings read it.
  const auto sqlDate = [&](const std::string& date) {
    return LocalFilter ? TQELSearchGrid::QuoteValue(Trim(date)) : DateTimeToSQLText(date, true);
  };
  const auto refuseDayCut = [&] { return RefuseForLocalFilter(cell, "приведения даты со временем к дню"); };

  // The whole cell has to be the word, in any case of letters. "null*" does not match here and is
  // searched for as a value.
  if (SameText(cell, "NULL") || SameText(cell, "IS NULL")) {
    sql += "IS NULL";
    display += " IS NULL";
    return true;
  }
  // Raw SQL is the administrator's tool; anyone else searches for the text.
  // A lone backslash is no statement: it is searched for as text.
  if (cell.size() > 1 && cell[0] == '\\' && AdminMode) {
    if (LocalFilter) return RefuseForLocalFilter(cell, "выражений SQL");
    // The backslash is dropped and the rest follows the column name already written, so the cell
    // holds only the second half of a comparison: "\between 1 and 5" becomes "NAME between 1 and
    // 5".
    const std::string raw = cell.substr(1, 999);
    sql += raw;
    display += raw;
    return true;
  }

  // A copy, because the operator and, for floats, the blanks are cut out of it, while warnings
  // quote the cell as it was typed.
  std::string text = cell;
  const std::string op = SearchOperatorOf(text);
  if (!op.empty()) {
    sql += op;
    display += op;
  }
  // A range is looked for only when no operator leads the cell. Behind an operator the rest is
  // taken as one value.
  std::size_t range = op.empty() ? text.find("..") : std::string::npos;
  if (row.FieldType == ftFloat) {
    // Lets digits be typed in groups. "1 000..2 000" becomes "1000..2000", which moves the ".."
    // from offset 5 to 4, so a range that was found has to be located again.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (range != std::string::npos) range = text.find("..");
  }
  const TSearchTypeClass kind = SearchTypeClassOf(row.FieldType);
  // An "h" in the display format marks a column that shows a time. Only for such a column does a
  // value typed without a time need the column cut to its day.
  const bool dateTimeField = row.DisplayFormat.find('h') != std::string::npos;

  if (range != std::string::npos) {
    const std::string low = text.substr(0, range);
    std::string high = text.substr(range + 2, 1000);
    switch (kind) {
      case TSearchTypeClass::Text:
        // Both ends belong to the range. The bounds are compared as plain literals, so no wildcard
        // is translated here.
        sql += " >= " + TQELSearchGrid::QuoteValue(low) + " and " + name + " <= " + TQELSearchGrid::QuoteValue(high);
        break;
      case TSearchTypeClass::Date: {
        if (!CheckDateTimeText(low)) return false;
        // A time alone as the upper bound takes the lower bound's day.
        if (high.find('.') == std::string::npos && SearchHasBlank(text))
          high = text.substr(0, text.find(' ') + 1) + high;
        // Checked only after the day was put in front: in "01.02.2024 10:00..12:00" the upper
        // bound has no point, takes everything up to the first blank and becomes "01.02.2024
        // 12:00".
        if (!CheckDateTimeText(high)) return false;
        if (LocalFilter && dateTimeField && (!SearchHasBlank(low) || !SearchHasBlank(high)))
          return refuseDayCut();
        // Each bound decides for itself whether the column is cut. The lower one changes the name
        // already written, the upper one chooses what to write as its second name. Without the
        // cut, a row of 03.02.2024 at 15:00 would fall outside "01.02.2024..03.02.2024", because a
        // bare day means its midnight.
        if (dateTimeField && !SearchHasBlank(low)) cutToDay();
        sql += " >= " + sqlDate(low) + " and ";
        sql += dateTimeField && !SearchHasBlank(high) ? SearchDayOf(name) : name;
        sql += " <= " + sqlDate(high);
        break;
      }
      case TSearchTypeClass::Number: {
        if (!CheckFloatText(low) || !CheckFloatText(high)) return false;
        display += " >= " + low + " и " + title + " <= " + high;
        // The commas are changed in a copy of the whole text, where the offset of ".." stays
        // valid: "1,5..2,5" has it at 3 and gives "1.5" and "2.5". The readable text, written
        // before, keeps the commas.
        std::string pointed = text;
        SearchReplaceFirst(pointed, ',', '.');
        SearchReplaceFirst(pointed, ',', '.');
        sql += " >= " + pointed.substr(0, range) + " and " + name + " <= " +
               pointed.substr(range + 2, 1000);
        return true;
      }
    }
    // Shared by text and date ranges, which show their bounds in quotes; numbers have returned
    // above. A date's upper bound already carries the day it took from the lower one.
    display += " >= " + TQELSearchGrid::QuoteValue(low) + " и " + title + " <= " + TQELSearchGrid::QuoteValue(high);
    return true;
  }

  // An empty separator switches lists off; searching for it would be a match in any text. The list
  // is looked for before the value is read as one, so with "," as the separator "1,5" means 1 or 5
  // and not one and a half.
  const auto separator = InSeparator.empty() ? std::string::npos : text.find(InSeparator);
  if (op.empty() && separator != std::string::npos) {
    // The data set's filter has no lists: each element is an alternative.
    const std::string elementJoin = LocalFilter ? " or " + name + " = " : ",";
    // With ";" as the separator, "1;2;3" becomes "NAME IN (1,2,3)" for a server and "NAME = 1 or
    // NAME = 2 or NAME = 3" for the data set's filter. The first element uses the name already
    // written, and the row's bracket keeps these "or"s apart from the other rows.
    sql += LocalFilter ? " = " : " IN (";
    display += " из (";
    std::string rest = text;
    for (bool firstElement = true;; firstElement = false) {
      const auto at = rest.find(InSeparator);
      // On the last element nothing more is found and substr takes all that is left. An empty
      // element is kept: "a;" in a text column lists 'a' and ''.
      const std::string element = rest.substr(0, at);
      if (!firstElement) {
        sql += elementJoin;
        display += ",";
      }
      switch (kind) {
        case TSearchTypeClass::Text:
          sql += TQELSearchGrid::QuoteValue(element);
          display += TQELSearchGrid::QuoteValue(element);
          break;
        case TSearchTypeClass::Date:
          if (!CheckDateTimeText(element)) return false;
          sql += sqlDate(element);
          display += TQELSearchGrid::QuoteValue(element);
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
    if (!LocalFilter) sql += ")";
    display += ")";
    return true;
  }

  switch (kind) {
    case TSearchTypeClass::Text: {
      if (!op.empty()) {
        std::string value = text;
        std::replace(value.begin(), value.end(), '*', '%');
        sql += TQELSearchGrid::QuoteValue(LocalFilter ? text : value);
        display += TQELSearchGrid::QuoteValue(value);
        return true;
      }
      std::string pattern;
      if (!LocalFilter) {
        pattern = SearchLikePattern(text);
      } else if (text.find_first_of("%_?") == std::string::npos) {
        pattern = text;  // "*" is the filter's wildcard as it is the user's
      } else {
        return RefuseForLocalFilter(cell, "знаков %, _ и ? как самих себя");
      }
      // The readable text writes the wildcard "%" as the user's "*" at its
      // end; a "%" typed, searched as itself, stays a "%" there.
      std::replace(text.begin(), text.end(), '%', kTypedPercent);
      // The typed percents were marked just above, and that has to come first: otherwise the "%"
      // made here from "*" would be marked as typed too. A typed "50%*" is now "50", the mark and
      // "%"; BuildGroupCondition turns it back into "50%*".
      std::replace(text.begin(), text.end(), '*', '%');
      // The SQL says "like" whether or not the text has a wildcard, while the readable text says
      // "=" in both cases.
      sql += " like " + TQELSearchGrid::QuoteValue(pattern) + SearchLikeEscapeClause(pattern);
      display += " = " + TQELSearchGrid::QuoteValue(text);
      return true;
    }
    case TSearchTypeClass::Date: {
      if (!CheckDateTimeText(text)) return false;
      // Trimmed before the test for a time: "> 01.02.2024" leaves a blank in front of the date
      // once its operator is cut, and that blank would pass for the one between day and time.
      text = Trim(text);
      if (op.empty()) {
        sql += " = ";
        display += " = ";
      }
      // With the column cut to its day, "01.02.2024" finds every time of that day and ">
      // 01.02.2024" starts with the next day. A value with a time is compared with the column as
      // it is.
      if (dateTimeField && !SearchHasBlank(text)) {
        if (LocalFilter) return refuseDayCut();
        cutToDay();
      }
      sql += sqlDate(text);
      display += TQELSearchGrid::QuoteValue(text);
      return true;
    }
    case TSearchTypeClass::Number: {
      if (op.empty()) {
        sql += " = ";
        display += " = ";
      }
      if (!CheckFloatText(text)) return false;
      // Taken before the comma is changed below, so the readable text shows the number as the user
      // typed it.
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
  // Without boxes, or with the "all" box checked, the state does not restrict the search and all
  // three results stay empty. ShowSearchObject reads empty flags as every box checked, so the two
  // agree.
  if (!HasStates || AllChecked) return;
  stateFlags_.assign(64, '0');
  int highest = 0;
  for (const TQELSearchStateBox& box : States) {
    // Counted over unchecked boxes as well, so that their "0" is kept in the flags. For tags 1, 2
    // and 3 with only 2 checked, the highest is 3 and the flags are cut to "0010".
    highest = std::max(highest, box.Tag);
    if (!box.Checked) continue;
    if (box.Tag >= 0 && box.Tag < 64) stateFlags_[static_cast<std::size_t>(box.Tag)] = '1';
    // A box with tag 0 leaves its mark in the flags but adds nothing to the condition.
    if (box.Tag <= 0) continue;
    if (!stateFilter_.empty()) {
      stateFilter_ += " or ";
      stateFilterText_ += " или ";
    }
    // The comparison is with the caption, so a box finds rows only when its caption is the state's
    // name as the data has it.
    stateFilter_ += "STATENAME=" + TQELSearchGrid::QuoteValue(box.Caption);
    stateFilterText_ += "Состояние=" + TQELSearchGrid::QuoteValue(box.Caption);
  }
  stateFlags_.resize(std::min<std::size_t>(64, static_cast<std::size_t>(highest) + 1));
  // No box with a positive tag is checked. A condition is still written, because an empty one
  // would mean that the state does not matter.
  if (stateFilter_.empty()) {
    stateFilter_ = "STATENAME=''";
    stateFilterText_ = "Состояние=''";
  }
}

void TQELSearchCondition::BuildGroupCondition(std::string& text, int group) {
  std::string sql;
  // Reset on each call, along with the readable text. A caller that runs several groups therefore
  // sees only the outcome of the last one.
  conditionError_ = false;
  displayText_.clear();
  for (std::size_t v = 0; v < Rows.size(); ++v) {
    const TQELSearchRow& row = Rows[v];
    // Group -1 takes every row; other values take only the rows of that role.
    if (group != -1 && row.Role != group) continue;
    bool first = true;
    for (std::size_t item = 0; item < row.Texts.size(); ++item) {
      const std::string& cell = row.Texts[item];
      if (cell.empty()) continue;
      if (!AddAlternative(row, cell, first, sql, displayText_)) {
        // The indexes refer to Rows and to the texts of the row. FillCondition adds one row per
        // vector in the grid's order, so the grid can use them as vector and alternative.
        errorRow_ = static_cast<int>(v);
        errorItem_ = static_cast<int>(item);
        conditionError_ = true;
        // Leaves before the caller's text is assigned, so the half-written SQL is dropped and the
        // caller keeps what it had.
        return;
      }
      first = false;
    }
  }
  BuildStateCondition();
  if (!sql.empty()) {
    sql += ")";
    displayText_ += ")";
    // Wildcards are turned into "*" first and the marks of typed percents back into "%" second. In
    // the other order a typed "%" would end up as "*".
    std::replace(displayText_.begin(), displayText_.end(), '%', '*');
    std::replace(displayText_.begin(), displayText_.end(), kTypedPercent, '%');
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
    // Positive roles come first, in ascending order, and each is built as a condition of its own;
    // rows of role 0 follow after the loop.
    for (int group = 1; group <= highest; ++group) {
      std::string part;
      BuildGroupCondition(part, group);
      if (!part.empty()) {
        if (!result.empty()) result += " and ";
        result += part;
      }
      // Each group ends with a term that is true for any row, written even when the group has no
      // text, so group n can be found in the result by its "(n=n)". With only role 2 filled and no
      // state condition, the result is "(1=1) and", the text of group 2 and then "and(2=2)".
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
      // This pass also settles conditionError_: each group's call resets it, so a failure in group
      // 1 would be forgotten after group 2. Going over all rows once more finds it again.
      std::string dropped;
      BuildGroupCondition(dropped, -1);
    }
  }
  // Taken before the branch for fixed conditions replaces the result, so it stays empty in that
  // case. TQELSearchGrid::BuildFilter recognises the case by that, and CreateSearchObject below
  // stores this text as its condition.
  filterText_ = result;
  // A value that failed its check leaves the condition in force as it was.
  if (conditionError_) return;
  // A condition the list defines stays in force when the grid is emptied.
  if (result.empty() && CurrentObject && CurrentObject->Fixed() && SearchObjects) {
    // The empty condition is entered in the list but must not stay the selected one: it is
    // deselected first and the fixed one selected after it. The texts handed out are then those of
    // the fixed condition.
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
  // Packs the results of the last build, so it is called after one; after a failed build there is
  // nothing to store and the result is nil.
  if (conditionError_) return nullptr;
  auto* obj = new TQELSearchObject(nullptr);
  obj->SetCondition(filterText_);
  obj->SetDisplayText(displayText_);
  obj->SetStateFlags(stateFlags_);
  std::size_t items = 0;
  for (const TQELSearchRow& row : Rows) items = std::max(items, row.Texts.size());
  // Only filled cells are stored. Each keeps its field name beside the vector index, so that
  // ShowSearchObject can find the row again when the rows stand in another order.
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

namespace {

// A condition the server refused leaves the list closed: it is read again
// with the condition it had, so the list and its grid stay on screen while
// the error is shown. Should that fail too, the first error is the one told.
void ReopenWithFilter(TDataSet* dataSet, const Variant& filter) {
  try {
    SetParamValueByName(dataSet, "FILTER", filter.IsEmpty() ? Variant::Null() : filter, ftString);
    if (!dataSet->Active()) dataSet->Open();
  } catch (...) {
  }
}

}  // namespace

bool ApplySearchCondition(TDataSet* dataSet, std::string condition) {
  // There are two ways to put a condition in force: the parameter FILTER, which needs the data
  // read again, or the data set's own filter. FillCondition chooses the dialect of the condition
  // by the same test, so the two must stay alike.
  if (HasParam(dataSet, "FILTER")) {
    const bool toNull = !SearchHasBlank(condition);
    const Variant current = GetParamValueByName(dataSet, "FILTER");
    const bool currentNull = current.IsNull() || current.IsEmpty();
    // False tells the caller that this condition was in force already; the data is then not read a
    // second time.
    if (toNull ? currentNull : !currentNull && VarToStr(current) == condition) return false;
    SetParamValueByName(dataSet, "FILTER", toNull ? Variant::Null() : Variant(condition), ftString);
    ClearDataSetCaches(dataSet);
    try {
      RefreshDataSet(dataSet);
    } catch (...) {
      ReopenWithFilter(dataSet, current);
      // Any error of the reopening was caught and ended inside ReopenWithFilter, so this rethrows
      // the one that RefreshDataSet raised.
      throw;
    }
    ResetDataSetView(dataSet);
    return true;
  }
  const bool filtered = !condition.empty();
  if (dataSet->Filter() == condition && dataSet->Filtered() == filtered) return false;
  dataSet->SetFilter(condition);
  dataSet->SetFiltered(filtered);
  return true;
}

// ---- TQELSearchVector ---------------------------------------------------------------------------

QEL_RTTI(TQELSearchVectorTitle) {}
QEL_RTTI(TQELSearchVector) {}

std::string TQELSearchVector::FieldName() const { return fieldDesc_ ? fieldDesc_->Name() : std::string(); }

// The list is only as long as the last alternative ever set in this row, so a missing place reads
// as empty, as a cell never typed in does.
std::string TQELSearchVector::Text(Integer item) const {
  if (item < 0 || item >= static_cast<Integer>(texts_.size())) return {};
  return texts_[static_cast<std::size_t>(item)];
}

void TQELSearchVector::SetText(Integer item, const std::string& text) {
  if (item < 0) return;
  // Grows the list up to the alternative and fills the gap with empty texts: setting alternative 2
  // in an empty row makes three places. Setting an empty text does not shorten the list.
  if (item >= static_cast<Integer>(texts_.size())) texts_.resize(static_cast<std::size_t>(item) + 1);
  texts_[static_cast<std::size_t>(item)] = text;
}

std::string TQELSearchVector::CurrentText() const {
  auto* grid = dynamic_cast<TFlippedGrid*>(Grid());
  return grid ? Text(grid->DataItem()) : std::string();
}

TTextTitle* TQELSearchVector::CreateTitle(TCollection* collection) {
  return new TQELSearchVectorTitle(collection, this);
}

void TQELSearchVector::GetValue(Variant& value) { value = Variant(CurrentText()); }

// ---- TQELSearchGridVectors ----------------------------------------------------------------------

QEL_RTTI(TQELSearchGridVectors) {}

void TQELSearchGridVectors::BuildDefaultVectors() {
  auto* grid = dynamic_cast<TQELSearchGrid*>(Grid());
  TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
  TIntfRef<IListDesc> list = IntfOf<IListDesc>(dataSet);
  // A data set that describes no list has no searchable fields, so the rows of an earlier one are
  // taken away.
  if (!list) {
    Clear();
    return;
  }
  // Clearing and adding happen inside one layout bracket, so the grid is laid out once at its end
  // and not after each row.
  grid->BeginLayout();
  try {
    Clear();
    TPropDescList* props = list->GetProps();
    for (int i = 0; props && i < props->Count(); ++i) {
      TPropDesc* desc = props->PropDesc(i);
      // A row needs both the search mark in the list's description and a field in the data set,
      // where FieldOfRow later finds the data type.
      if (!desc->Search() || !dataSet->FindField(desc->Name())) continue;
      auto* vector = static_cast<TQELSearchVector*>(Add());
      vector->SetFieldDesc(desc);
      vector->Title()->SetCaption(desc->DisplayName().empty() ? desc->Name() : desc->DisplayName());
    }
    grid->SetDataVectorCount(Count());
  } catch (...) {
    // The bracket has to be closed on an error too: left open, its count would keep later layout
    // changes waiting. Cancelling closes it without laying out half-built rows.
    grid->CancelLayout();
    throw;
  }
  grid->EndLayout();
}

// ---- TQELSearchGrid -------------------------------------------------------------------------------

QEL_RTTI(TQELSearchGrid) {
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  c.Property("Color", &TQELSearchGrid::Color, &TQELSearchGrid::SetColor).Type(ColorTypeInfo());
  c.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  c.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
  c.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
  c.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  c.Property("DataSet", &TQELSearchGrid::DataSet, &TQELSearchGrid::SetDataSet);
  c.Property("ComboBox", &TQELSearchGrid::ComboBox, &TQELSearchGrid::SetComboBox);
  c.Property("DisplayText", &TQELSearchGrid::DisplayText, &TQELSearchGrid::SetDisplayText);
  c.Property("InSeparator", &TQELSearchGrid::InSeparator, &TQELSearchGrid::SetInSeparator);
  c.Property("TitleColumnWidth", &TQELSearchGrid::TitleColumnWidth, &TQELSearchGrid::SetTitleColumnWidth)
      .Default(100);
  c.Property("DataColumnWidth", &TQELSearchGrid::DataColumnWidth, &TQELSearchGrid::SetDataColumnWidth)
      .Default(100);
  c.Property("States", &TQELSearchGrid::States, &TQELSearchGrid::SetStates);
  c.Property("AllCheckBox", &TQELSearchGrid::AllCheckBox, &TQELSearchGrid::SetAllCheckBox);
  c.Property("Options", &TQELSearchGrid::Options, &TQELSearchGrid::SetOptions).Default(DefaultQELGridOptions);
  c.Property("TabOnReturn", &TQELSearchGrid::TabOnReturn, &TQELSearchGrid::SetTabOnReturn).Default(false);
  // The events are plain members, so the same member pointer serves for reading and for writing.
  c.Property("OnFilterUpdate", &TQELSearchGrid::OnFilterUpdate, &TQELSearchGrid::OnFilterUpdate);
  c.Property("OnEnterKeyDown", &TQELSearchGrid::OnEnterKeyDown, &TQELSearchGrid::OnEnterKeyDown);
  c.Property("OnSelectCellValue", &TQELSearchGrid::OnSelectCellValue, &TQELSearchGrid::OnSelectCellValue);
  c.Property("OnCellClick", &TQELSearchGrid::OnCellClick, &TQELSearchGrid::OnCellClick);
  c.Property("OnTitleClick", &TQELSearchGrid::OnTitleClick, &TQELSearchGrid::OnTitleClick);
  c.Property("OnDrawColumnCell", &TQELSearchGrid::OnDrawColumnCell, &TQELSearchGrid::OnDrawColumnCell);
  c.Property("OnEditButtonClick", &TQELSearchGrid::OnEditButtonClick, &TQELSearchGrid::OnEditButtonClick);
  c.Property("OnEllipsisClick", &TQELSearchGrid::OnEllipsisClick, &TQELSearchGrid::OnEllipsisClick);
}

TQELSearchGrid::TQELSearchGrid(TComponent* owner) : TQELCustomGrid(owner) {
  // Flipped, the vectors lie as rows: the one fixed column holds the titles, and the second column
  // is the first alternative.
  SetFlipped(true);
  TCustomGrid::SetColCount(2);
  SetFixedCols(1);
  SetFixedRows(0);
  SetScrollBars(ssBoth);
  SetDefaultColWidth(dataColumnWidth_);
  SetColWidths(0, titleColumnWidth_);
}

TTextVectors* TQELSearchGrid::CreateVectors() {
  return new TQELSearchGridVectors(this, TQELSearchVector::StaticClass());
}

void TQELSearchGrid::Notification(TComponent* component, TOperation operation) {
  TQELCustomGrid::Notification(component, operation);
  if (operation != opRemove) return;
  // The current object belongs to the search objects of this data set, so the pointer is dropped
  // with it, and the rows, which hold its property descriptions, are cleared.
  if (component == dataSet_) {
    dataSet_ = nullptr;
    currentObject_ = nullptr;
    Columns()->Clear();
  }
  if (component == comboBox_) comboBox_ = nullptr;
  if (component == states_) states_ = nullptr;
  if (component == allCheckBox_) allCheckBox_ = nullptr;
  if (component == dbGrid_) dbGrid_ = nullptr;
}

TQELSearchObjects* TQELSearchGrid::SearchObjects() const {
  TIntfRef<ISearchObjects> objects = IntfOf<ISearchObjects>(dataSet_);
  return objects ? objects->GetSearchObjects() : nullptr;
}

TField* TQELSearchGrid::FieldOfRow(Integer row) const {
  auto* self = const_cast<TQELSearchGrid*>(this);
  TQELSearchVector* vector = row >= 0 ? self->SearchVector(row) : nullptr;
  return vector && dataSet_ ? dataSet_->FindField(vector->FieldName()) : nullptr;
}

bool TQELSearchGrid::IsDataActive() { return dataSet_ && dataSet_->Active(); }

void TQELSearchGrid::RebuildRows() {
  // Makes new vectors, so texts typed before are gone and the grid is back to one alternative. The
  // setters of the column widths come through here as well.
  Columns()->BuildDefaultVectors();
  TFlippedGrid::SetColCount(2);
  if (Columns()->Count() == 0) SetRowCount(1);
  Invalidate();
}

namespace {

// A condition the host changed before it was applied (OnFilterUpdate) is no
// saved condition's own text; the data set's search text still names the
// saved condition it came from, which is then selected.
TQELSearchObject* SearchGridConditionChangedByHost(TDataSet* dataSet, TQELSearchObjects* objects,
                                                   const std::string& inForce) {
  TIntfRef<ISearchDataSet> search = IntfOf<ISearchDataSet>(dataSet);
  const std::string searchText = search ? search->GetSearchText() : std::string();
  if (!objects || searchText.empty()) return nullptr;
  // This pass has to end before the next begins: if any saved condition equals the one in force,
  // the host changed nothing, and SetDataSet finds the condition by its own text.
  for (int i = 0; i < objects->Count(); ++i)
    if (objects->GetItem(i)->Condition() == inForce) return nullptr;
  for (int i = 0; i < objects->Count(); ++i)
    if (objects->GetItem(i)->DisplayText() == searchText) return objects->SelectByText(objects->GetItem(i)->Condition());
  return nullptr;
}

}  // namespace

void TQELSearchGrid::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ && dataSet_ != dataSet) dataSet_->RemoveFreeNotification(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->FreeNotification(this);
  // The rows must exist before a saved condition is shown, because its cells are placed by field
  // name.
  RebuildRows();
  if (!dataSet_) return;
  // The condition in force: the list's parameter, else the data set's own filter.
  std::string inForce;
  if (HasParam(dataSet_, "FILTER")) {
    const Variant value = GetParamValueByName(dataSet_, "FILTER");
    if (!value.IsNull() && !value.IsEmpty()) inForce = VarToStr(value);
  }
  if (inForce.empty() && dataSet_->Filtered()) inForce = dataSet_->Filter();
  // Item 0 is kept as a blank entry; ApplyFilter inserts new texts at 1, behind it.
  if (comboBox_ && comboBox_->Items()->Count() == 0) comboBox_->Items()->Add("");
  if (TQELSearchObject* changed = SearchGridConditionChangedByHost(dataSet_, SearchObjects(), inForce)) {
    ShowSearchObject(changed);  // in force already, as the host made it
  } else if (!inForce.empty()) {
    ApplySavedCondition(inForce);
  } else if (TQELSearchObjects* objects = SearchObjects()) {
    ShowSearchObject(objects->SelectByText(""));
  }
  // Comes after the selection above, because the box shows the object that is selected at this
  // moment.
  FillComboBox();
}

// SetDataSet fills the box too, so the two properties can be set in either order.
void TQELSearchGrid::SetComboBox(TComboBox* comboBox) {
  if (comboBox_ && comboBox_ != comboBox) comboBox_->RemoveFreeNotification(this);
  comboBox_ = comboBox;
  if (comboBox_) comboBox_->FreeNotification(this);
  FillComboBox();
}

void TQELSearchGrid::SetStates(TWinControl* states) {
  if (states_ && states_ != states) states_->RemoveFreeNotification(this);
  states_ = states;
  if (states_) states_->FreeNotification(this);
}

void TQELSearchGrid::SetAllCheckBox(TCheckBox* box) {
  if (allCheckBox_ && allCheckBox_ != box) allCheckBox_->RemoveFreeNotification(this);
  allCheckBox_ = box;
  if (allCheckBox_) allCheckBox_->FreeNotification(this);
}

void TQELSearchGrid::SetTitleColumnWidth(Integer value) {
  titleColumnWidth_ = value;
  SetColWidths(0, value);
  RebuildRows();
}

// Column 0 gets its own width again after the default, so that the titles do not take the width of
// the data columns.
void TQELSearchGrid::SetDataColumnWidth(Integer value) {
  dataColumnWidth_ = value;
  SetDefaultColWidth(value);
  SetColWidths(0, titleColumnWidth_);
  RebuildRows();
}

// Shows the saved condition with this readable text in the cells but does not apply it. A text
// that no saved condition has changes nothing.
void TQELSearchGrid::SetDisplayText(const std::string& text) {
  TQELSearchObjects* objects = SearchObjects();
  if (!objects) return;
  for (int i = 0; i < objects->Count(); ++i)
    if (objects->GetItem(i)->DisplayText() == text) {
      ShowSearchObject(objects->GetItem(i));
      return;
    }
}

// ---- Cells

void TQELSearchGrid::GetCellText(std::string& text, TGridVector* vector, Integer item, Integer) {
  auto* search = dynamic_cast<TQELSearchVector*>(vector);
  text = search ? search->Text(item) : std::string();
}

std::string TQELSearchGrid::GetEditText(Integer col, Integer row) {
  TQELSearchVector* vector = SearchVector(GridIndexToVector(row));
  return vector ? vector->Text(GridIndexToItem(col)) : std::string();
}

void TQELSearchGrid::SetEditText(Integer col, Integer row, const std::string& value) {
  TQELSearchVector* vector = SearchVector(GridIndexToVector(row));
  // The fixed column holds the titles and takes no input.
  if (col < FixedCols() || !vector) return;
  vector->SetText(GridIndexToItem(col), value);
}

void TQELSearchGrid::SetItemText(Integer item, Integer vectorIndex, const std::string& text) {
  // Unlike SetEditText, this also widens the grid when the alternative is the last one shown or
  // lies beyond it, so saved cells can be filled in before their columns exist.
  if (Columns()->Count() == 0) return;
  TQELSearchVector* vector = SearchVector(vectorIndex);
  if (!vector || item < 0) return;
  vector->SetText(item, text);
  // Alternative `item` becomes the last column.
  if (item >= DataItemCount() - 1) TFlippedGrid::SetColCount(ItemToGridIndex(item) + 1);
  Invalidate();
}

void TQELSearchGrid::SetSelectedItemText(const std::string& text) { SetItemText(DataItem(), DataVector(), text); }

// The Right key asks this before it adds a column, which keeps a row of blank alternatives from
// growing.
bool TQELSearchGrid::CurrentItemEmpty() {
  const Integer item = DataItem();
  for (int v = 0; v < Columns()->Count(); ++v)
    if (!SearchVector(v)->Text(item).empty()) return false;
  return true;
}

// Removes the blank alternatives to the right of col; col itself and the first data column stay.
// With columns 0 to 4, one of them fixed, and col 2, it looks at 4 and then 3. Going from the
// right means that a removal does not shift the columns still to be looked at.
void TQELSearchGrid::PruneEmptyColumns(Integer col) {
  for (Integer c = ColCount() - 1; c > col && c > FixedCols(); --c) {
    const Integer item = GridIndexToItem(c);
    bool empty = true;
    for (int v = 0; v < Columns()->Count() && empty; ++v) empty = SearchVector(v)->Text(item).empty();
    if (!empty) continue;
    for (int v = 0; v < Columns()->Count(); ++v) {
      // The place is erased, not blanked, so later alternatives move one to the left in every row.
      // A shorter row has no such place and needs nothing.
      std::vector<std::string>& texts = SearchVector(v)->Texts();
      if (item < static_cast<Integer>(texts.size())) texts.erase(texts.begin() + item);
    }
    TFlippedGrid::SetColCount(ColCount() - 1);
  }
}

bool TQELSearchGrid::SelectCell(Integer col, Integer row) {
  // Done before the move, with the column the cursor goes to: stepping back to the left drops the
  // blank columns it leaves behind.
  PruneEmptyColumns(col);
  return TQELCustomGrid::SelectCell(col, row);
}

void TQELSearchGrid::ClearConditions() {
  // With every text gone all alternatives are blank, so the pruning that follows leaves the titles
  // and one data column.
  for (int v = 0; v < Columns()->Count(); ++v) SearchVector(v)->Texts().clear();
  PruneEmptyColumns(FixedCols());
  Invalidate();
}

void TQELSearchGrid::ClearCurrentItem() {
  const Integer item = DataItem();
  // Rows whose list ends before this alternative are passed over, because SetText would lengthen
  // them.
  for (int v = 0; v < Columns()->Count(); ++v)
    if (item < static_cast<Integer>(SearchVector(v)->Texts().size())) SearchVector(v)->SetText(item, "");
  // Pruned from the column whose number is the alternative's: the emptied
  // alternative goes with the empty ones behind it.
  if (item > 0) PruneEmptyColumns(item);
  Invalidate();
}

void TQELSearchGrid::ClearCurrentVector() {
  // Only the texts of this field go. Columns that became blank by it stay until the next
  // SelectCell prunes them.
  if (TQELSearchVector* vector = SearchVector(DataVector())) vector->Texts().clear();
  Invalidate();
}

void TQELSearchGrid::StartEditing() {
  SetEditorMode(true);
  ShowEditor();
}

// ---- Building and applying

void TQELSearchGrid::FillCondition(TQELSearchCondition& condition) {
  // Copies all that the builder needs, so building works on the copy. One row is added per vector,
  // without skipping any, which keeps row numbers and vector indexes the same.
  condition.InSeparator = inSeparator_;
  for (int v = 0; v < Columns()->Count(); ++v) {
    TQELSearchVector* vector = SearchVector(v);
    TPropDesc* desc = vector->FieldDesc();
    TQELSearchRow row;
    row.Name = vector->FieldName();
    if (desc) {
      row.Caption = desc->DisplayName();
      row.Role = desc->Role();
      row.DisplayFormat = desc->DisplayFormat();
    }
    if (TField* field = FieldOfRow(v)) row.FieldType = field->DataType();
    row.Texts = vector->Texts();
    condition.Rows.push_back(std::move(row));
  }
  condition.HasStates = states_ != nullptr;
  condition.AllChecked = allCheckBox_ && allCheckBox_->Checked();
  // Controls that are not check boxes are passed over. The tag is the state's place in the flags,
  // the caption the name that is searched for.
  for (int i = 0; states_ && i < states_->ControlCount(); ++i)
    if (auto* box = dynamic_cast<TCheckBox*>(states_->Controls(i)))
      condition.States.push_back({box->Caption(), static_cast<int>(box->Tag()), box->Checked()});
  condition.SearchObjects = SearchObjects();
  condition.CurrentObject = currentObject_;
  condition.LocalFilter = dataSet_ && !HasParam(dataSet_, "FILTER");
}

// The results are kept in the grid because ApplyFilter and CreateSearchObject read them from here
// after the builder is gone.
void TQELSearchGrid::TakeBuildResult(const TQELSearchCondition& condition) {
  filterText_ = condition.FilterText();
  displayText_ = condition.DisplayText();
  conditionError_ = condition.ConditionError();
  stateFilter_ = condition.StateFilter();
  stateFilterText_ = condition.StateFilterText();
  stateFlags_ = condition.StateFlags();
  // The offending cell becomes current, for the user to mend.
  if (conditionError_ && condition.ErrorRow() >= 0) {
    const Integer col = ItemToGridIndex(condition.ErrorItem());
    const Integer row = VectorToGridIndex(condition.ErrorRow());
    // The checks against the counts keep the cursor inside the grid when the offending text has no
    // column or row on screen.
    if (col < ColCount() && row < RowCount()) MoveCurrent(col, row, true, true);
  }
}

void TQELSearchGrid::BuildGroupCondition(std::string& text, int group) {
  TQELSearchCondition condition;
  FillCondition(condition);
  condition.BuildGroupCondition(text, group);
  TakeBuildResult(condition);
}

// When a value fails its check, the caller's text is left as it was, so callers look at
// conditionError_ and not at the text.
void TQELSearchGrid::BuildFilter(std::string& text) {
  TQELSearchCondition condition;
  FillCondition(condition);
  condition.BuildFilter(text);
  TakeBuildResult(condition);
  // A condition the list defines, kept in force: the box shows it too.
  if (!conditionError_ && filterText_.empty() && currentObject_ && currentObject_->Fixed())
    SelectComboText(displayText_);
}

namespace {

// The combo box's items compare exactly, not as TStrings.IndexOf does.
int SearchComboIndexOf(TComboBox* combo, const std::string& text) {
  TStrings* items = combo->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Strings(i) == text) return i;
  return -1;
}

}  // namespace

// Selects a text the box already has. A missing one is not added, unlike in ApplyFilter.
void TQELSearchGrid::SelectComboText(const std::string& text) {
  if (!comboBox_) return;
  const int index = SearchComboIndexOf(comboBox_, text);
  if (index >= 0) comboBox_->SetItemIndex(index);
}

TQELSearchObject* TQELSearchGrid::CreateSearchObject() {
  // Pairs the texts of the last build with the cells as they are now, so it has to follow the
  // build before a cell changes. After a failed build there is no object.
  if (conditionError_) return nullptr;
  auto* obj = new TQELSearchObject(nullptr);
  obj->SetCondition(filterText_);
  obj->SetDisplayText(displayText_);
  obj->SetStateFlags(stateFlags_);
  std::size_t items = 0;
  for (int v = 0; v < Columns()->Count(); ++v) items = std::max(items, SearchVector(v)->Texts().size());
  for (std::size_t item = 0; item < items; ++item)
    for (int v = 0; v < Columns()->Count(); ++v) {
      TQELSearchVector* vector = SearchVector(v);
      const std::string text = vector->Text(static_cast<Integer>(item));
      if (text.empty()) continue;
      TQELSearchObjectCell* cell = obj->Cells()->Add();
      cell->SetItemIndex(static_cast<int>(item));
      cell->SetVectorIndex(v);
      cell->SetCellText(text);
      cell->SetFieldName(vector->FieldName());
    }
  return obj;
}

void TQELSearchGrid::ApplyFilter() {
  std::string condition;
  BuildFilter(condition);
  // The user has seen the warning. The box, the stored conditions and the data stay as they were.
  if (conditionError_) return;
  if (comboBox_) {
    if (displayText_.empty()) {
      comboBox_->SetItemIndex(-1);
    } else {
      if (comboBox_->Items()->Count() == 0) comboBox_->Items()->Add("");
      int index = SearchComboIndexOf(comboBox_, displayText_);
      if (index < 0) {
        // A new text goes right behind the blank entry, so the latest one stands on top.
        comboBox_->Items()->Insert(1, displayText_);
        index = 1;
      }
      comboBox_->SetItemIndex(index);
    }
  }
  // Stored with the texts the grid built, before the host can change the condition below. The
  // search text set next names this object, and SetDataSet finds it by that name when the host has
  // changed the condition.
  if (TQELSearchObjects* objects = SearchObjects()) objects->AddOrSelect(CreateSearchObject());
  if (TIntfRef<ISearchDataSet> search = IntfOf<ISearchDataSet>(dataSet_)) search->SetSearchText(displayText_);
  if (OnFilterUpdate) OnFilterUpdate(this, condition);
  // Comes last, because it may read the data again and throw; the box and the stored condition are
  // set by then.
  if (dataSet_) ApplySearchCondition(dataSet_, condition);
}

void TQELSearchGrid::ApplySavedCondition(const std::string& text) {
  TQELSearchObjects* objects = SearchObjects();
  if (!objects) return;
  // The saved text only finds the object. What is applied next is built anew from the cells shown
  // here.
  ShowSearchObject(objects->SelectByText(text));
  ApplyFilter();
}

void TQELSearchGrid::FillComboBox() {
  TQELSearchObjects* objects = SearchObjects();
  if (!dataSet_ || !comboBox_ || !objects) return;
  for (int i = 0; i < objects->Count(); ++i) {
    const std::string& text = objects->GetItem(i)->DisplayText();
    // Adds what is missing and removes nothing, so calling it again does not repeat entries.
    if (!text.empty() && SearchComboIndexOf(comboBox_, text) < 0) comboBox_->Items()->Add(text);
  }
  TQELSearchObject* selected = objects->FindSelected();
  comboBox_->SetItemIndex(selected ? SearchComboIndexOf(comboBox_, selected->DisplayText()) : -1);
}

// With nil only the current object is forgotten, and the cells keep their texts.
void TQELSearchGrid::ShowSearchObject(TQELSearchObject* obj) {
  currentObject_ = obj;
  if (!obj) return;
  displayText_ = obj->DisplayText();
  // Emptied first, so that alternatives of the condition shown before do not mix with the new
  // ones.
  ClearConditions();
  TQELSearchObjectCells* cells = obj->Cells();
  for (int i = 0; i < cells->Count(); ++i) {
    TQELSearchObjectCell* cell = cells->GetItem(i);
    // The vector index stored with the cell may come from another order of rows, so the field name
    // decides and the index is corrected in the stored cell. A cell without a field name goes by
    // its index.
    if (!cell->FieldName().empty())
      for (int v = 0; v < Columns()->Count(); ++v)
        if (SameText(SearchVector(v)->FieldName(), cell->FieldName())) {
          cell->SetVectorIndex(v);
          break;
        }
    SetItemText(cell->ItemIndex(), cell->VectorIndex(), cell->CellText());
  }
  if (!states_) return;
  const std::string& flags = obj->StateFlags();
  for (int i = 0; i < states_->ControlCount(); ++i) {
    auto* box = dynamic_cast<TCheckBox*>(states_->Controls(i));
    if (!box || box->Tag() < 0) continue;
    const auto tag = static_cast<std::size_t>(box->Tag());
    // A tag past the end of the flags counts as checked, so empty flags check every box. With
    // "0010" the boxes 1 and 3 are off, 2 is on, and one with tag 5 is on.
    box->SetChecked(tag < flags.size() ? flags[tag] == '1' : true);
  }
}

void TQELSearchGrid::StartFromGrid(TQELCustomDBGrid* grid) {
  if (dbGrid_ && dbGrid_ != grid) dbGrid_->RemoveFreeNotification(this);
  dbGrid_ = grid;
  if (dbGrid_) dbGrid_->FreeNotification(this);
  std::string condition;
  // Built only to see whether the grid already says something: a search already typed is not
  // overwritten by the selected field.
  BuildFilter(condition);
  TField* field = grid ? grid->SelectedField() : nullptr;
  if (!condition.empty() || !field) return;
  std::string name = field->FieldName();
  // A field that is not read from the data itself, such as a calculated one, is searched through
  // its parent field when its control names one.
  if (field->FieldKind() != fkData)
    if (IrPropControl* control = GetPropControl(field)) {
      const std::string parent = control->GetParentFieldName();
      if (!parent.empty()) name = parent;
    }
  TField* source = dataSet_ ? dataSet_->FindField(name) : nullptr;
  for (int v = 0; v < Columns()->Count(); ++v) {
    if (!SameText(SearchVector(v)->FieldName(), name)) continue;
    // Fills the first alternative with the current record's value, taken from the search grid's
    // data set where it has the field and from the selected field otherwise.
    SetItemText(0, v, source ? source->AsString() : field->AsString());
    SetDataVector(v);
    Invalidate();
    return;
  }
}

// ---- Keys and mouse

void TQELSearchGrid::DoEditButtonClick() {
  TQELCustomGrid::DoEditButtonClick();
  // F7 raises the same event, with the alternative, the row and the field the row searches.
  if (OnSelectCellValue && dataSet_) OnSelectCellValue(this, DataItem(), DataVector(), FieldOfRow(DataVector()));
}

void TQELSearchGrid::KeyDown(Word& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  const bool onlyShift = shift.Contains(ssShift) && !ctrl;
  if ((key == VK_INSERT && onlyShift) || (key == 'V' && ctrl && !shift.Contains(ssShift))) {
    StartEditing();
    key = 0;
    return;
  }
  if ((key == VK_INSERT || key == 'C') && ctrl && !shift.Contains(ssShift)) {
    // Copies the text of the row's current alternative, so the editor need not be open.
    if (TQELSearchVector* vector = SearchVector(DataVector())) Clipboard()->SetAsText(vector->CurrentText());
    key = 0;
    return;
  }
  // A case that breaks goes on to the base grid with its key; one that zeroes the key and returns
  // has used it up.
  switch (key) {
    case VK_F2:
      StartEditing();
      break;
    case VK_RETURN:
      ApplyFilter();
      // The event is raised only when every value passed its check, so a handler does not go on
      // after a failed search.
      if (!conditionError_ && OnEnterKeyDown) OnEnterKeyDown(this, shift);
      break;
    case VK_ESCAPE:
      HideEditor();
      break;
    case VK_RIGHT:
      // The grid's own step: a new column behind a filled last one, then
      // one column right; the base grid does not move again.
      if (Col() == ColCount() - 1 && !CurrentItemEmpty()) TFlippedGrid::SetColCount(ColCount() + 1);
      if (Col() < ColCount() - 1) SetCol(Col() + 1);
      key = 0;
      return;
    case VK_DELETE:
      // Ctrl+Shift clears everything, Ctrl the current alternative, Shift the current field. Plain
      // Delete is left to the base grid.
      if (ctrl && shift.Contains(ssShift)) {
        ClearConditions();
      } else if (ctrl) {
        ClearCurrentItem();
      } else if (onlyShift) {
        ClearCurrentVector();
      } else {
        break;
      }
      key = 0;
      return;
    case VK_F7:
      if (OnSelectCellValue && dataSet_) {
        OnSelectCellValue(this, DataItem(), DataVector(), FieldOfRow(DataVector()));
        key = 0;
        return;
      }
      break;
    default:
      break;
  }
  TQELCustomGrid::KeyDown(key, shift);
}

bool TQELSearchGrid::InButton(Integer x, Integer y) const {
  const TRect rect = CellRect(Col(), Row());
  // The right and bottom edges are outside: in a cell from 100 to 200 with a button 16 wide, x
  // from 184 to 199 is on the button.
  return x >= rect.Right - ButtonWidth() && x < rect.Right && y >= rect.Top && y < rect.Bottom;
}

void TQELSearchGrid::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // The current cell's button is pressed, not the cell under it.
  if (InButton(x, y)) {
    // The base grid does not see this press, so the cursor stays on the cell whose button it is.
    // Another mouse button is swallowed here too but does not count as a press.
    buttonPressed_ = button == mbLeft;
    return;
  }
  TQELCustomGrid::MouseDown(button, shift, x, y);
}

void TQELSearchGrid::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // Read and cleared before anything else runs, so one press gives at most one click, wherever the
  // button is released.
  const bool pressed = buttonPressed_;
  buttonPressed_ = false;
  TQELCustomGrid::MouseUp(button, shift, x, y);
  // It is a click only if the release is on the button as well; dragging off the button cancels
  // it.
  if (pressed && button == mbLeft && InButton(x, y)) DoEditButtonClick();
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {

// Form text and scripts create the grid by name.
void InitializeQelSearchGrid() {
  RegisterClasses({TQELSearchGrid::StaticClass()});
  RegisterScriptClasses({TQELSearchGrid::StaticClass()});
}

// The constant exists for its initializer, which registers the unit during static initialization;
// its value is not read.
[[maybe_unused]] const bool qelSearchGridRegistered =
    RegisterUnit({UnitRank::qelsearchgrid, "qelsearchgrid", &InitializeQelSearchGrid, nullptr});

}  // namespace

}  // namespace qel
