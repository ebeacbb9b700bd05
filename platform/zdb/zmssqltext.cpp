/*
 * Values become SQL Server literals here, and the ":NAME" marks of a statement are replaced by
 * them. MsSqlStatementText first gets the position of every mark from FindMsSqlParameters, then
 * passes each parameter to MsSqlLiteral, which chooses the form by field type and falls back on
 * the value's own type. The marks are looked for in a masked copy of the same length, so their
 * positions fit the original text. MsSqlRpcCall is a separate path: it reads a single EXEC through
 * TCallScanner and writes no literals. No state is kept between calls.
 */
#include "platform/zdb/zmssqltext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/params.h"
#include "platform/db/sqlparams.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zdriver.h"

namespace qel::zdb {

namespace {

void DateDigits(TDateTime value, std::string& out) {
  Word year, month, day;
  DecodeDate(value, year, month, day);
  if (year == 0) throw EZDatabaseError("A date before the year 1 cannot be written into SQL text");
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u%02u%02u", year, month, day);
  out += buffer;
}

void TimeDigits(TDateTime value, std::string& out) {
  Word hour, minute, second, msec;
  DecodeTime(value, hour, minute, second, msec);
  char buffer[32];
  // The milliseconds need all three digits: 5 ms must be written ".005", since ".5" would be read
  // as half a second.
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%03u", hour, minute, second, msec);
  out += buffer;
}

std::string DateLiteral(TDateTime value, bool date, bool time) {
  std::string text = "'";
  if (date) DateDigits(value, text);
  if (date && time) text += ' ';
  if (time) TimeDigits(value, text);
  return text + "'";
}

// A negative number goes in parentheses: after a minus in the text ("x-:P")
// its own minus would start a comment.
std::string Signed(std::string digits) {
  // So -5 becomes "(-5)", while 5 and an empty text pass unchanged.
  return !digits.empty() && digits[0] == '-' ? "(" + digits + ")" : digits;
}

std::string FloatLiteral(double value) {
  if (!std::isfinite(value))
    throw EZDatabaseError("A float that is not a finite number cannot be written into SQL text");
  return Signed(InvariantFloat(value));
}

// Doubling the quotes keeps the value inside its literal: O'Brien becomes N'O''Brien'.
std::string TextLiteral(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw EZDatabaseError("A text holding a zero byte cannot be written into SQL text");
  std::string literal = "N'";
  // The 3 covers the N and the two outer quotes; doubled quotes inside can still make the string
  // grow.
  literal.reserve(text.size() + 3);
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return literal + "'";
}

// Two digits a byte, high half first, so a byte of 10 gives "0A". No bytes give a bare "0x", which
// SQL Server reads as an empty binary value, not as NULL.
std::string HexLiteral(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string literal = "0x";
  literal.reserve(2 + bytes.size() * 2);
  // The byte must be unsigned: a negative char would shift to a negative index into the digits.
  for (unsigned char c : bytes) {
    literal += digits[c >> 4];
    literal += digits[c & 15];
  }
  return literal;
}

// Invariant digits of a non-text value (a point, no group separators).
std::string InvariantText(const Variant& value) {
  // Neither quotes nor parentheses are added here, because the callers differ: MsSqlLiteral puts
  // the result inside a text literal, LiteralOfVariant passes it to Signed.
  switch (value.BaseType()) {
    case varBoolean: return value.AsBoolean() ? "1" : "0";
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return std::to_string(value.AsInt64());
    // Kept apart from the other integers because the upper half of the unsigned range does not fit
    // in an Int64.
    case varQWord: return std::to_string(value.AsQWord());
    case varSingle: case varDouble: {
      const double number = value.AsDouble();
      if (!std::isfinite(number))
        throw EZDatabaseError("A float that is not a finite number cannot be written into SQL text");
      return InvariantFloat(number);
    }
    case varCurrency: return InvariantCurrency(value.AsCurrency());
    default: return value.AsString();
  }
}

// A literal by the value's own type (a parameter of unknown type).
std::string LiteralOfVariant(const Variant& value) {
  switch (value.BaseType()) {
    case varString: case varOleStr: return TextLiteral(value.AsString());
    case varDate: {
      const TDateTime date = value.AsDate();
      // The time is written only when the value has a fraction of a day: midnight gives
      // '20240305', noon '20240305 12:00:00.000'.
      return DateLiteral(date, true, date != std::trunc(date));
    }
    case varSingle: case varDouble: return FloatLiteral(value.AsDouble());
    default:
      if (value.IsArray()) return HexLiteral(BytesOfValue(value));
      return Signed(InvariantText(value));
  }
}

}  // namespace

std::string MsSqlLiteral(const Variant& value, TFieldType type) {
  // Null and empty values are settled before any conversion, so every field type writes them
  // alike.
  if (value.IsNull() || value.IsEmpty()) return "NULL";
  // Binary types are taken out before the switch, so even a text value meant for such a field is
  // written as bytes, not as N'...'.
  if (IsBinaryParamType(type)) return HexLiteral(BytesOfValue(value));
  switch (type) {
    // The field type decides which half is kept: ftDate drops a time the value carries, and ftTime
    // drops its date.
    case ftDate: return DateLiteral(value.AsDate(), true, false);
    case ftTime: return DateLiteral(value.AsDate(), false, true);
    case ftDateTime: case ftTimeStamp: return DateLiteral(value.AsDate(), true, true);
    case ftBoolean: return value.AsBoolean() ? "1" : "0";
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return Signed(std::to_string(value.AsInt64()));
    case ftFloat: return FloatLiteral(value.AsDouble());
    case ftCurrency: case ftBCD: case ftFMTBcd:
      // Currency values and decimal texts avoid the conversion to double, which could change their
      // last digits; other values go through it below.
      if (value.BaseType() == varCurrency) return Signed(InvariantCurrency(value.AsCurrency()));
      if (value.IsText()) {
        // A decimal text keeps every digit; it must be one.
        const std::string text = Trim(value.AsString());
        double number;
        const char* end = text.data() + text.size();
        // from_chars takes no leading plus, so one is stepped over. The parsed number serves only
        // as a check; the text itself is written.
        const auto parsed = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, number);
        // The character list keeps out "inf" and "nan", which from_chars would accept. The
        // comparison with the end refuses leftovers: "1.5e" parses as 1.5 and stops at the "e". A
        // value beyond a double's range, such as "1e999", fails through the error code.
        if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos ||
            parsed.ec != std::errc() || parsed.ptr != end)
          throw EZDatabaseError("\"" + text + "\" is not a number");
        return Signed(text);
      }
      return FloatLiteral(value.AsDouble());
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftWideMemo:
    case ftFmtMemo: case ftFixedWideChar: case ftGuid:
      // A number bound for a text field is quoted without parentheses: -5 becomes N'-5'.
      return TextLiteral(value.IsText() ? value.AsString() : InvariantText(value));
    default:
      return LiteralOfVariant(value);
  }
}

std::string MsSqlLiteral(const TParam& param) {
  return MsSqlLiteral(param.Value(), param.DataType());
}

namespace {

[[noreturn]] void Unreadable(const std::string& what, std::size_t position) {
  // Positions are counted from 0 inside and from 1 in the message.
  throw EZDatabaseError("The statement cannot be read with certainty (" + what + " at position " +
                        std::to_string(position + 1) + "); no value was written into it");
}

// The end of a text in `quote`...`close` starting at `start`, past the close;
// a doubled close stands for itself.
std::size_t MsSqlQuotedEnd(const std::string& sql, std::size_t start, char close, const char* what) {
  // In 'a''b' the quote at index 2 is followed by another, so both are skipped; the one at index 5
  // closes the text and 6 is returned.
  for (std::size_t i = start + 1; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    if (i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  Unreadable(what, start);
}

}  // namespace

std::vector<TSqlParameterMark> FindMsSqlParameters(const std::string& sql) {
  // Only the text outside literals, names and comments is given to the mark
  // reader, blanked where SQL Server reads something else: the marks can
  // then never stand where the server reads a literal or a comment.
  std::string plain = sql;
  // Characters are overwritten one for one, never removed: MsSqlStatementText uses the positions
  // found in the copy to cut the original.
  auto blank = [&](std::size_t from, std::size_t to) {
    std::fill(plain.begin() + from, plain.begin() + to, ' ');
  };
  const std::size_t n = sql.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    std::size_t next = i + 1;
    if (c == '\'') {
      next = MsSqlQuotedEnd(sql, i, '\'', "an unclosed string");
      blank(i, next);
    } else if (c == '[') {
      next = MsSqlQuotedEnd(sql, i, ']', "an unclosed name in brackets");
      blank(i, next);
    } else if (c == '"') {
      // A quoted name, or a string with QUOTED_IDENTIFIER off: ended alike.
      // A mark ":"NAME"" is read by the mark reader.
      next = MsSqlQuotedEnd(sql, i, '"', "an unclosed quoted name");
      // A quoted mark stays visible in the copy, but is still stepped over as a whole, so a "--"
      // or a quote of the other kind inside its name starts nothing.
      if (i == 0 || sql[i - 1] != ':') blank(i, next);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      next = sql.find('\n', i);
      next = next == std::string::npos ? n : next;
      // Whether a lone carriage return ends the comment is not certain.
      const auto cr = std::find(sql.begin() + static_cast<std::ptrdiff_t>(i),
                                sql.begin() + static_cast<std::ptrdiff_t>(next), '\r');
      const auto crAt = static_cast<std::size_t>(cr - sql.begin());
      // With no carriage return found, crAt equals next. One directly before the line feed or the
      // end of the text is harmless; after one further in, the rest could be comment or statement.
      if (crAt < next && crAt + 1 != next) Unreadable("a carriage return in a comment", crAt);
      blank(i, next);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // SQL Server nests block comments.
      int depth = 1;
      next = i + 2;
      while (depth > 0) {
        if (next + 1 >= n) Unreadable("an unclosed comment", i);
        if (sql[next] == '/' && sql[next + 1] == '*') {
          ++depth;
          next += 2;
        } else if (sql[next] == '*' && sql[next + 1] == '/') {
          --depth;
          next += 2;
        } else {
          ++next;
        }
      }
      blank(i, next);
    } else if (c == '`') {
      plain[i] = '.';  // no quote for SQL Server; neither is it one for the mark reader
    }
    i = next;
  }
  return FindSqlParameters(plain, false, true);
}

std::string MsSqlStatementText(const std::string& sql, const TParams* params) {
  // A null params returns the text unread, so an unclosed string raises nothing here; an empty
  // list still has the text scanned.
  if (!params) return sql;
  const std::vector<TSqlParameterMark> marks = FindMsSqlParameters(sql);
  std::string text;
  text.reserve(sql.size());
  std::size_t from = 0;
  // The marks must come in ascending order without overlap. They are found once, before any value
  // goes in, so a ":NAME" inside a value is not replaced in turn. "WHERE ID=:ID" with -5 becomes
  // "WHERE ID=(-5)".
  for (const TSqlParameterMark& mark : marks) {
    text.append(sql, from, mark.position - from);
    text += MsSqlLiteral(*params->ParamByName(mark.name));
    from = mark.position + mark.length;
  }
  text.append(sql, from, std::string::npos);
  return text;
}

std::string MsSqlDescribeText(const std::string& sql, const TParams* params) {
  return "SET FMTONLY ON " + MsSqlStatementText(sql, params) + "\nSET FMTONLY OFF";
}

// ---- Procedure calls --------------------------------------------------------------------

namespace {

// Reads a call from left to right; i_ is the next unread character. Keyword and Mark step back
// when they do not match, so another reading can be tried, but a failed ObjectName or an unclosed
// text may leave i_ moved, and the caller must then give up.
class TCallScanner {
public:
  explicit TCallScanner(const std::string& text) : s_(text) {}

  void SkipBlanks() {
    while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
  }
  bool AtEnd() {
    SkipBlanks();
    return i_ >= s_.size();
  }
  bool Peek(char c) {
    SkipBlanks();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++i_;
    return true;
  }
  static bool IsWordChar(unsigned char c) {
    // Every byte from 0x80 up counts as a letter, which lets names in a national alphabet through.
    return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
  }
  // A word (letters, digits, "_", "#", "$", "@"); empty when there is none.
  std::string Word() {
    SkipBlanks();
    const std::size_t start = i_;
    while (i_ < s_.size() && IsWordChar(static_cast<unsigned char>(s_[i_]))) ++i_;
    return s_.substr(start, i_ - start);
  }
  // Whether the next word is `keyword` (without regard to case); takes it.
  bool Keyword(const char* keyword) {
    const std::size_t saved = i_;
    // The whole word is compared, so "EXEC" does not match the start of "EXECUTE".
    const std::string word = Word();
    if (!word.empty() && SameText(word, keyword)) return true;
    i_ = saved;
    return false;
  }
  // A name of parts parted by dots, each a word or in brackets.
  bool ObjectName(std::string& name) {
    SkipBlanks();
    const std::size_t start = i_;
    // Brackets stay in the name: "dbo.[My Proc]" is returned as written. A leading "@" is no name,
    // so "EXEC @rc = P" is turned down.
    do {
      if (i_ < s_.size() && s_[i_] == '[') {
        const std::size_t close = s_.find(']', i_);
        if (close == std::string::npos) return false;
        i_ = close + 1;
      } else {
        const std::size_t before = i_;
        while (i_ < s_.size() && IsWordChar(static_cast<unsigned char>(s_[i_])) && s_[i_] != '@') ++i_;
        if (i_ == before) return false;
      }
    } while (i_ < s_.size() && s_[i_] == '.' && ++i_);
    name = s_.substr(start, i_ - start);
    return true;
  }
  // A quoted text ('..' or N'..'), a number, or NULL, as written.
  bool Constant(std::string& constant) {
    SkipBlanks();
    const std::size_t start = i_;
    // The N is stepped over only when a quote follows, so NULL can still be read as a keyword
    // below.
    if (i_ < s_.size() && (s_[i_] == 'N' || s_[i_] == 'n') && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') ++i_;
    if (i_ < s_.size() && s_[i_] == '\'') {
      for (++i_; i_ < s_.size(); ++i_) {
        if (s_[i_] != '\'') continue;
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
          ++i_;
          continue;
        }
        constant = s_.substr(start, ++i_ - start);
        return true;
      }
      return false;
    }
    if (Keyword("NULL")) {
      constant = "NULL";
      return true;
    }
    if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
    // Set after the sign, so that a sign alone is not taken for a number.
    const std::size_t digits = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // A number must also end cleanly: "12abc" is refused, and the position goes back to its start.
    if (i_ == digits || (i_ < s_.size() && IsWordChar(static_cast<unsigned char>(s_[i_])))) {
      i_ = start;
      return false;
    }
    constant = s_.substr(start, i_ - start);
    return true;
  }
  // A parameter mark ":NAME"; the name without the colon.
  bool Mark(std::string& name) {
    if (!Peek(':')) return false;
    const std::size_t saved = i_++;
    const std::size_t start = i_;
    while (i_ < s_.size() && (IsWordChar(static_cast<unsigned char>(s_[i_])) && s_[i_] != '@' && s_[i_] != '#'))
      ++i_;
    // A quoted mark such as :"NAME" ends here too, so its statement does not become an RPC call.
    if (i_ == start) {
      i_ = saved;
      return false;
    }
    name = s_.substr(start, i_ - start);
    return true;
  }

private:
  // A reference, not a copy: the text must outlive the scanner and stay unchanged while it reads.
  const std::string& s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<TMsSqlRpcCall> MsSqlRpcCall(const std::string& sql, const TParams* params) {
  if (!params) return std::nullopt;
  std::string text = Trim(sql);
  while (!text.empty() && text.back() == ';') text = Trim(text.substr(0, text.size() - 1));
  TCallScanner scan(text);
  if (!scan.Keyword("EXEC") && !scan.Keyword("EXECUTE")) return std::nullopt;
  TMsSqlRpcCall call;
  if (!scan.ObjectName(call.Procedure)) return std::nullopt;
  if (scan.AtEnd()) return call;
  do {
    TMsSqlRpcArg arg;
    if (scan.Peek('@')) {
      arg.Name = scan.Word();
      // The word includes its "@", so a size below 2 means no name follows it. A variable passed
      // without "=" is refused as well.
      if (arg.Name.size() < 2 || !scan.Take('=')) return std::nullopt;
    }
    std::string mark;
    if (scan.Mark(mark)) {
      arg.Param = params->FindParam(mark);
      // Nothing is raised for an unknown mark here; ParamByName does that when the statement text
      // is built.
      if (!arg.Param) return std::nullopt;
    } else if (!scan.Constant(arg.Constant)) {
      return std::nullopt;
    }
    arg.Output = scan.Keyword("OUTPUT") || scan.Keyword("OUT");
    call.Args.push_back(std::move(arg));
  } while (scan.Take(','));
  // Anything left over means more than one plain call: in "EXEC P 1 SELECT 2" the scan stops
  // before SELECT, and the whole statement is turned down.
  if (!scan.AtEnd()) return std::nullopt;
  return call;
}

}  // namespace qel::zdb
