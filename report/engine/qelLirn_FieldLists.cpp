/*
 * Cuts the short texts that name report columns into their parts by plain string searches, keeping
 * no state between calls. FieldInList splits a list and asks FieldMatches about each item;
 * NextColSpec keeps its place in the caller's pos and group, so a list is read by repeated calls
 * with the same variables. Some outputs are written while the input is still being read, so input
 * and output strings should be separate variables.
 */
#include "report/engine/qelLirn_FieldLists.h"

#include <algorithm>

#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {

// A number before "~" is checked against level alone, whatever levelKind is. At level 2, "2~b.sum"
// matches alias "B" with field "Sum".
bool FieldMatches(std::int32_t levelKind, std::int32_t level, const std::string& alias,
                  const std::string& field, const std::string& entry) {
  std::string name = entry;
  const size_t tilde = entry.find('~');
  if (tilde != std::string::npos) {
    const std::string prefix = UpperStr(entry.substr(0, tilde));
    std::int32_t prefixLevel = 0;
    if (prefix == "L") {
      if (levelKind != -2) return false;
    } else if (TryStrToInt(prefix, prefixLevel)) {
      if (prefixLevel != level) return false;
    } else {
      return false;
    }
    name = entry.substr(tilde + 1);
  } else if (levelKind != 0) {
    return false;
  }
  if (name.find('.') == std::string::npos) name = "A." + name;
  return UpperStr(name) == UpperStr(alias + "." + field);
}

std::int32_t FieldInList(std::int32_t levelKind, std::int32_t level, const std::string& alias,
                         const std::string& field, const std::string& list, bool& include) {
  include = true;
  std::int32_t result = -1;
  int pos = 1;
  std::int32_t number = 0;
  bool more = true;
  while (more) {
    std::string item;
    more = NextEscapedItem(item, list, pos, ',');
    ++number;
    TrimInPlace(item);
    // A "*" only sets the fallback answer, because a later item may still name or exclude the
    // field. With levelKind 0, "*,-Sum" gives 2 and include false for A.Sum, but 1 for A.Name.
    if (item == "*") {
      result = number;
      continue;
    }
    if (FieldMatches(levelKind, level, alias, field, item)) return number;
    // The dash comes off before matching, so it stands in front of a level prefix, as in "-2~Sum".
    if (!item.empty() && item[0] == '-' &&
        FieldMatches(levelKind, level, alias, field, Trim(item.substr(1)))) {
      include = false;
      return number;
    }
  }
  return result;
}

bool NextColSpec(std::string& name, std::int32_t& group, std::int32_t& from, std::int32_t& to,
                 std::int32_t& cross, const std::string& list, std::int32_t& pos) {
  const int length = static_cast<int>(list.size());
  if (pos < 1 || pos > length) return false;
  // The previous call left pos on the separator, which is consumed here. group is only added to,
  // so the caller sets its first value: in "A;B(2|5)" the second call adds 1 and gives B with 2 to
  // 5. A trailing comma yields one more item with an empty name.
  if (list[static_cast<size_t>(pos - 1)] == ';') {
    ++group;
    ++pos;
  } else if (list[static_cast<size_t>(pos - 1)] == ',') {
    ++pos;
  }
  const size_t start = static_cast<size_t>(pos - 1);
  size_t end = list.find_first_of(",;", std::min(start, list.size()));
  if (end == std::string::npos) end = list.size();
  std::string item = start < end ? list.substr(start, end - start) : std::string();
  pos = static_cast<std::int32_t>(end) + 1;
  TrimInPlace(item);

  from = 1;
  to = ColRangeOpenEnd;
  name = item;
  const size_t open = item.empty() || item.back() != ')' ? std::string::npos
                                                          : item.rfind('(', item.size() - 1);
  if (open != std::string::npos) {
    const std::string range = item.substr(open + 1, item.size() - open - 2);
    int rangePos = 1;
    std::string first, second;
    NextEscapedItem(first, range, rangePos, '|');
    NextEscapedItem(second, range, rangePos, '|');
    from = StrToIntDef(Trim(first), 1);
    second = Trim(second);
    if (!second.empty() && !SameTextNoCase(second, "TOEND"))
      to = StrToIntDef(second, ColRangeOpenEnd);
    name = TrimRight(item.substr(0, open));
  }

  // Done once the range is cut off, so "CROSS:2:Sum(1|3)" gives cross 2 and name Sum. Without a
  // second colon the name is left empty; -1 means no prefix.
  cross = -1;
  if (StartsWithUpper("CROSS:", name)) {
    const std::string rest = name.substr(6);
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) {
      cross = StrToIntDef(rest, 1);
      name.clear();
    } else {
      cross = StrToIntDef(rest.substr(0, colon), 1);
      name = rest.substr(colon + 1);
    }
  }
  return true;
}

void ParseLookupRef(const std::string& text, std::string& alias, std::string& field,
                    std::string& spec, std::string& qualifier, std::string& keyName,
                    std::string& keyValue) {
  std::string rest = text;
  // The key is cut off first, so that "~", ":" or "." inside keyValue is not taken for a
  // delimiter. "2~q:b.name?id=7" gives key ID with value 7, spec 2, qualifier Q, alias B and field
  // NAME.
  const size_t question = text.rfind('?');
  if (question != std::string::npos) {
    // A "?" without "=" names a key without a value.
    const size_t equal = text.find('=', question + 1);
    if (equal == std::string::npos) {
      keyName = UpperStr(text.substr(question + 1));
      keyValue.clear();
    } else {
      keyName = UpperStr(text.substr(question + 1, equal - question - 1));
      keyValue = text.substr(equal + 1);
    }
    rest = text.substr(0, question);
  }
  spec.clear();
  const size_t tilde = rest.find('~');
  if (tilde != std::string::npos) {
    spec = rest.substr(0, tilde);
    rest = rest.substr(tilde + 1);
  }
  qualifier.clear();
  const size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    qualifier = UpperStr(rest.substr(0, colon));
    rest = rest.substr(colon + 1);
  }
  const size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    alias = UpperStr(rest.substr(0, dot));
    field = UpperStr(rest.substr(dot + 1));
  } else {
    alias = "A";
    field = UpperStr(rest);
  }
}

bool SameLookupRef(const std::string& ref1, const std::string& ref2) {
  std::string alias1, field1, spec1, qualifier1, key1, value1;
  std::string alias2, field2, spec2, qualifier2, key2, value2;
  ParseLookupRef(ref1, alias1, field1, spec1, qualifier1, key1, value1);
  ParseLookupRef(ref2, alias2, field2, spec2, qualifier2, key2, value2);
  // Qualifier and key are parsed but not compared, so "Name" equals "a.name?id=1".
  return alias1 == alias2 && field1 == field2 && SameTextNoCase(spec1, spec2);
}

bool SplitAliasField(const std::string& text, std::string& alias, std::string& field) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) {
    alias = "A";
    field = text;
    return false;
  }
  alias = text.substr(0, dot);
  field = text.substr(dot + 1);
  return true;
}

bool SplitCallArgs(const std::string& text, std::string& name, std::string& args) {
  args.clear();
  const size_t open = text.find('(');
  if (open == std::string::npos) {
    name = UpperStr(Trim(text));
    return true;
  }
  name = UpperStr(Trim(text.substr(0, open)));
  // Taking the last ")" keeps nested calls whole: "f(g(1),2)" gives F and "g(1),2". On false the
  // name is already set and args is empty.
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close < open) return false;
  args = text.substr(open + 1, close - open - 1);
  return true;
}

std::string ExcelColName(std::int32_t column) {
  // No letter stands for zero, hence n - 1 below: 28 gives 27 % 26 = 1, B, then 27 / 26 = 1, A, so
  // "AB".
  std::string letters;
  // Bijective base 26: A..Z, then AA..ZZ, then AAA and on.
  for (std::int64_t n = column; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

std::int32_t ExcelColNum(const std::string& letters, std::int32_t defaultValue) {
  if (letters.empty()) return 1;
  std::int64_t number = 0;
  for (char c : letters) {
    const unsigned char up = LibUpperTable[static_cast<unsigned char>(c)];
    if (up < 'A' || up > 'Z') return defaultValue;
    number = number * 26 + (up - 'A' + 1);
    // Tested after each letter, so the next multiplication fits in 64 bits however long the text
    // is.
    if (number > INT32_MAX) return defaultValue;
  }
  return static_cast<std::int32_t>(number);
}

}  // namespace qel
