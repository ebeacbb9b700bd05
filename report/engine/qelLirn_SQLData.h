// Data values in SQL text.
//
// Where a value from data may go in an SQL statement depends on what stands
// around it, which only the whole evaluated statement tells. So a word read
// as SQL takes each data value marked, with the name it came under, and
// PutSQLData puts the marked values in once the statement is evaluated,
// reading the statement as its server will: inside a literal with its
// quotes (and, where the server reads them, its backslashes) doubled,
// inside a quoted name with that name's quote doubled, inside a comment
// unable to open or close one, inside a body of code (DO, a function's) by
// the place it takes there, and outside any of these only as a number or a
// comma-separated list of numbers, a negative one in parentheses so that a
// minus before it never makes a comment. What the reading cannot prove
// sound is refused, and the statement is not sent.
//
// A mark is whole or refused: the text commands of format strings work on
// the values inside marks and mark what they make of them again
// (SQLDataText), so no command cuts a mark, and no backslash of the
// statement pairs with one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/fieldtypes.h"
#include "platform/rtl/systypes.h"

namespace qel {

struct TDef;

enum TSQLDataKind : char {
  sdkVariable = 'v',  // a variable's value
  sdkQuoted = 'q',    // a variable of voQuoted origin: its apostrophes come doubled
  sdkField = 'f',     // a field's value read from a row
  sdkFile = 'l',      // a file's content read by [LOAD]
  sdkFormula = 'e',   // the result of a formula that reads data
};

// A date as the server reads it whatever its settings: ISO for PostgreSQL,
// the unseparated form for Microsoft SQL Server.
std::string SQLDateText(TDateTime value, TFieldType type);
// A variable's value as SQL text takes it: a typed date in the server's
// form when it reads as a date, any other value as it is.
std::string SQLTextOfValue(const TDef& def);

// The value marked for PutSQLData, an empty one as well.
std::string MarkedSQLData(TSQLDataKind kind, const std::string& name, const std::string& value);
// Whether the text holds a marked value.
bool HasSQLData(const std::string& sql);
// Whether the character is one of the marks' own.
bool IsSQLMark(char c);

// Where the first value of a marked text came from.
struct TSQLDataOrigin {
  TSQLDataKind Kind = sdkVariable;
  std::string Name;
};
// The text with every marked value as its own text (a quoted one's
// apostrophes single again); origin, when given and still without a name,
// takes the first value's.
std::string SQLDataText(const std::string& text, TSQLDataOrigin* origin = nullptr);

// ---- Data values in other texts
//
// Any text that is placed after it is evaluated (suMarked) takes its data
// values marked as SQL text does; what a value may be depends on where it
// lands: text of a document, one name in a folder, a part of an element's
// alternative.

// The pieces of a marked text in order, each with whether it is a data
// value (as its own text, a quoted one's apostrophes single again); the
// marks themselves and empty values are no piece. When a mark of the text
// is not part of a whole value, no one can tell where the value it belonged
// to ends, and all of the text is one piece of data.
void ForEachMarkedPiece(const std::string& text,
                        const std::function<void(const std::string& piece, bool data)>& piece);
// The text with each data value put as put makes it, the marks taken out.
std::string PlaceMarkedData(const std::string& text,
                            const std::function<std::string(const std::string& value)>& put);
// The text as it reads, its marks taken out.
std::string WithoutDataMarks(const std::string& text);
// Where the character first stands in a marked text outside its data
// values; npos when nowhere.
std::size_t FindOutsideData(const std::string& text, char c);
// The first data value of a marked text that may not stand where the text
// goes (ok is false for it), named as a refusal names it ("переменной N",
// "поля A.NAME" ...); empty when every value may. A text whose marks are
// not whole is refused as "данных".
std::string RefusedDataValue(const std::string& text, const std::function<bool(const std::string& value)>& ok);

// For a command that works on the text around the values and leaves them
// whole: the text with each marked value (all of it, when its marks are
// not whole) standing as one opening mark, the values with their marks in
// values, in order.
std::string StandInForValues(const std::string& text, std::vector<std::string>& values);
// The values put back for their stand-ins, in order.
std::string PutBackMarkedValues(const std::string& text, const std::vector<std::string>& values);

// How the server reads a backslash in an ordinary literal '…'.
enum TPlainBackslashes : std::uint8_t {
  pbText,     // as itself (PostgreSQL with standard_conforming_strings on, the others)
  pbEscape,   // as an escape (standard_conforming_strings off)
  pbUnknown,  // the server did not say
};

// A value PutSQLData could not put: its name ("переменной N", "поля
// A.NAME" ...) and why, as the rest of a sentence about it.
struct TSQLRefusal {
  std::string Name;
  std::string Reason;
};

// Puts the marked values of sql in their places, reading the statement by
// the rules of ServerKind's server. backslashes tells how that server reads
// a backslash in an ordinary literal as the statement starts; it is asked
// only when the answer matters (a backslash in such a literal), and a
// statement of the text that sets standard_conforming_strings changes the
// reading for those after it. False, with the refusal, when a value cannot
// stand where it is; sql is then left as it was.
bool PutSQLData(std::string& sql, const std::function<TPlainBackslashes()>& backslashes,
                TSQLRefusal& refusal);

}  // namespace qel
