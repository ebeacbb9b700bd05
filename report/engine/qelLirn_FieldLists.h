// Field lists, column lists and column references as report keys write them:
// comma-separated field lists with "*" and "-" exclusions, column lists with
// ranges and cross-table prefixes, references with an alias, a qualifier and
// a lookup key, NAME(args) texts and spreadsheet column letters. All are pure
// functions of their arguments.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// The open end of a column range.
constexpr std::int32_t ColRangeOpenEnd = 1000000;

// Whether one field-list entry ("[level~][alias.]field") names the field.
// levelKind -2 lets "L~" entries apply; an integer prefix applies at that
// level; an entry without prefix applies only with levelKind 0.
bool FieldMatches(std::int32_t levelKind, std::int32_t level, const std::string& alias,
                  const std::string& field, const std::string& entry);
// The 1-based number of the list item that decides about the field, or -1;
// include is false when that item excludes it ("-" entry). A "*" item is
// remembered but a later item naming the field wins.
std::int32_t FieldInList(std::int32_t levelKind, std::int32_t level, const std::string& alias,
                         const std::string& field, const std::string& list, bool& include);

// The next item of a column list from pos (1-based): "[CROSS:n:]name[(from|to)]",
// items separated by "," or by ";" (which adds 1 to group). Callers start at
// pos 1 and call until it answers false.
bool NextColSpec(std::string& name, std::int32_t& group, std::int32_t& from, std::int32_t& to,
                 std::int32_t& cross, const std::string& list, std::int32_t& pos);

// "[spec~][qualifier:][alias.]field[?keyName=keyValue]". keyName and keyValue
// are left as they are when the text has no "?".
void ParseLookupRef(const std::string& text, std::string& alias, std::string& field,
                    std::string& spec, std::string& qualifier, std::string& keyName,
                    std::string& keyValue);
// Same alias, field and spec (spec without regard to case).
bool SameLookupRef(const std::string& ref1, const std::string& ref2);
// At the first "."; without one false, alias "A" and the whole text as field.
bool SplitAliasField(const std::string& text, std::string& alias, std::string& field);
// "NAME(args)": name trimmed and upper-cased; false when "(" has no ")" after it.
bool SplitCallArgs(const std::string& text, std::string& name, std::string& args);

// Spreadsheet column letters of a 1-based column: A..Z, AA..ZZ (702), and on
// in the same lettering; empty for 0 or below.
std::string ExcelColName(std::int32_t column);
// The column number of letters (any case), 1 for the empty text, the default
// for a character that is not a letter or a number beyond 32 bits.
std::int32_t ExcelColNum(const std::string& letters, std::int32_t defaultValue);

}  // namespace qel
