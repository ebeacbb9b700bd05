#include "report/engine/qelLirn_SQLData.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Keys.h"

namespace qel {

namespace {

// A marked value: its start, kind and name, the value, its end. The bytes
// are control characters that no statement or value of a report holds;
// they are taken out of a value before it is marked.
constexpr char sqlMarkOpen = '\x01';
constexpr char sqlMarkValue = '\x02';
constexpr char sqlMarkClose = '\x03';

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

bool IsLetter(char c) { return IsWordChar(c) && !std::isdigit(static_cast<unsigned char>(c)); }

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool NamesBackslashSetting(std::string_view text) {
  return Lower(text).find("standard_conforming_strings") != std::string::npos;
}

// One marked value as it stands in a text.
struct TMarkedValue {
  TSQLDataKind Kind = sdkVariable;
  std::string Name;
  std::string Value;  // a quoted one's apostrophes single again
  size_t End = 0;     // past its closing mark
  bool Whole = false;
};

// The marked value that opens at `at`. One that is not whole ends at the
// next mark, or at the end of the text.
TMarkedValue ReadMarkedValue(const std::string& text, size_t at) {
  static constexpr std::string_view marks("\x01\x02\x03", 3);
  TMarkedValue marked;
  size_t i = at + 1;
  if (i < text.size() && !IsSQLMark(text[i])) marked.Kind = static_cast<TSQLDataKind>(text[i++]);
  const size_t valueMark = std::min(text.find_first_of(marks, i), text.size());
  marked.Name = text.substr(std::min(i, valueMark), valueMark - std::min(i, valueMark));
  const size_t close = valueMark < text.size() && text[valueMark] == sqlMarkValue
                           ? std::min(text.find_first_of(marks, valueMark + 1), text.size())
                           : valueMark;
  marked.Whole = close > valueMark && close < text.size() && text[close] == sqlMarkClose;
  if (!marked.Whole) {
    marked.End = std::max(close, at + 1);
    return marked;
  }
  marked.Value = text.substr(valueMark + 1, close - valueMark - 1);
  if (marked.Kind == sdkQuoted) marked.Value = ReplaceAll(marked.Value, "''", "'");
  marked.End = close + 1;
  return marked;
}

// ---- Reasons a value is refused --------------------------------------------------

const char* const kOutsideQuotes =
    "не число и не список чисел через запятую, а в тексте SQL оно стоит вне кавычек";
const char* const kClosesDollarText = "закрыло бы текст в долларовых кавычках, в котором стоит";
const char* const kRunAsSQL = "стоит в тексте, который сервер выполнит как SQL";
const char* const kTextOfExecutingBody =
    "стоит в тексте кода, в котором есть EXECUTE: такой текст может быть выполнен как SQL";
const char* const kBackslashInStoredBody =
    "стоит в литерале тела функции рядом с обратной косой чертой, а как её прочтёт сервер, зависит от "
    "standard_conforming_strings при вызове функции; в теле функции такой текст пишут в E'…'";
const char* const kBodyInQuotes =
    "стоит в теле кода, записанном в кавычках, которое сервер прочтёт как SQL, сняв с него кавычки";
const char* const kQuoteInBitString = "содержит апостроф, а стоит в битовой строке, которую апостроф закрыл бы";
const char* const kUnicodeEscapes =
    "стоит в тексте U&, знак экранирования которого может быть назван после него";
const char* const kQuoteOfItsOwn = "стоит в тексте q'…', который оно могло бы закрыть";
const char* const kQuoteInName = "содержит кавычку, а стоит в имени в кавычках";
const char* const kSettingUnknown =
    "стоит в тексте SQL, а сервер не сказал, читает ли он в литералах обратную косую черту "
    "(standard_conforming_strings)";
const char* const kEmptyAfterBackslash =
    "пусто, а стоит сразу после обратной косой черты литерала, которая тогда взяла бы знак запроса";
const char* const kCut = "разорвано в тексте SQL";

std::string OpaqueBodyReason(const std::string& language) {
  return "стоит в теле кода на языке «" + language + "», которого программа не читает";
}

std::string RefusedName(TSQLDataKind kind, const std::string& name) {
  switch (kind) {
    case sdkField: return "поля " + name;
    case sdkFile: return "файла " + name;
    case sdkFormula: return "выражения " + name;
    default: return "переменной " + name;
  }
}

// ---- Placing a value -------------------------------------------------------------

bool IsNumberText(std::string_view item) {
  size_t i = 0;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
  size_t digits = 0;
  while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) ++i, ++digits;
  if (i < item.size() && item[i] == '.') {
    ++i;
    while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < item.size() && (item[i] == 'e' || item[i] == 'E')) {
    ++i;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    size_t power = 0;
    while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) ++i, ++power;
    if (power == 0) return false;
  }
  return i == item.size();
}

// A number or a comma-separated list of numbers as SQL code: each negative
// number in parentheses. False when the value is something else.
bool PutSQLNumbers(std::string& out, const std::string& value) {
  std::string put;
  size_t start = 0;
  while (true) {
    const size_t comma = std::min(value.find(',', start), value.size());
    std::string_view item(value.data() + start, comma - start);
    const size_t first = item.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const size_t last = item.find_last_not_of(" \t");
    const std::string_view number = item.substr(first, last - first + 1);
    if (!IsNumberText(number)) return false;
    if (start > 0) put += ',';
    put.append(item.substr(0, first));
    if (number[0] == '-') put.append("(").append(number).append(")");
    else put.append(number);
    put.append(item.substr(last + 1));
    if (comma == value.size()) break;
    start = comma + 1;
  }
  out += put;
  return true;
}

// Each occurrence of one of the characters doubled.
void PutDoubling(std::string& out, std::string_view value, std::string_view doubled) {
  for (const char c : value) {
    if (doubled.find(c) != std::string_view::npos) out += c;
    out += c;
  }
}

bool MakesCommentMark(char first, char second) {
  return (first == '/' && second == '*') || (first == '*' && second == '/');
}

// A value in a block comment, with a blank wherever a "/*" or "*/" would
// form, inside it or with the characters on either side of it.
std::string CommentText(const std::string& value, char before, char after) {
  std::string put;
  for (const char c : value) {
    if (MakesCommentMark(put.empty() ? before : put.back(), c)) put += ' ';
    put += c;
  }
  if (MakesCommentMark(put.empty() ? before : put.back(), after)) put += ' ';
  return put;
}

// ---- Reading a statement ---------------------------------------------------------

enum class TDialect { PostgreSQL, MSSQL, Oracle };

TDialect DialectOfServer() {
  if (ServerKind == dbkMSS) return TDialect::MSSQL;
  if (ServerKind == dbkORA) return TDialect::Oracle;
  return TDialect::PostgreSQL;
}

// Where the statement stands at a character.
enum class TPlace {
  Code,
  Literal,         // '…', N'…' (backslashes escape by the server's setting)
  EscapeLiteral,   // E'…' (backslashes escape)
  BitString,       // B'…' and X'…' of PostgreSQL (no backslash escapes)
  UnicodeText,     // U&'…' and U&"…" (the escape character may be named after it)
  Name,            // "…"
  BracketName,     // […] (MS SQL)
  QuoteOfItsOwn,   // q'X…X' (Oracle)
  LineComment,
  BlockComment,
  DollarText,      // $tag$…$tag$ that is text
};

// What the reading keeps of the words of a statement: enough to tell a
// body of code from text, a literal that is run as SQL, and a statement
// that changes how the server reads backslashes.
// PostgreSQL's functions that run the text of a query given to them.
bool RunsQueryText(std::string_view function) {
  static constexpr std::string_view functions[] = {
      "query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema", "ts_stat", "ts_rewrite",
      "dblink", "dblink_exec", "dblink_open", "dblink_send_query"};
  return std::find(std::begin(functions), std::end(functions), function) != std::end(functions);
}

class TStatementWords {
public:
  void Add(std::string word) {
    if (RunsQueryText(word)) RunsText = true;
    if (Last() == "language") Language = word;
    if (word == "function" || word == "procedure") Creates = Creates || First() == "create";
    if (word == "execute" || word == "exec") Executes = true;
    if (word == "sp_executesql") ExecutesText = true;
    if (head_.size() < kHeadWords) head_.push_back(word);
    recent_[2] = std::move(recent_[1]);
    recent_[1] = std::move(recent_[0]);
    recent_[0] = std::move(word);
    AfterWord = true;
  }
  // Something else than a word or a blank stands after the last word.
  void Punctuate() { AfterWord = false; }
  // The words from the first (0) and from the last (0).
  const std::string& Nth(size_t i) const { return i < head_.size() ? head_[i] : none_; }
  const std::string& First() const { return Nth(0); }
  const std::string& Last(size_t back = 0) const { return recent_[back]; }
  size_t Count() const { return head_.size(); }
  void Clear() { *this = TStatementWords(); }

  std::string Language;      // named by LANGUAGE
  std::string LastLiteral;   // what the last literal held
  bool Creates = false;      // CREATE of a function or a procedure
  bool Executes = false;     // an EXECUTE stands in it
  bool ExecutesText = false; // sp_executesql stands in it
  bool RunsText = false;     // a function that runs a query's text stands in it
  bool AfterWord = false;    // the last word is what stands last

private:
  static constexpr size_t kHeadWords = 8;
  std::vector<std::string> head_;  // the first words
  std::array<std::string, 3> recent_;
  std::string none_;
};

// The statement, or a body of code inside it: where the reading stands
// there.
struct TLevel {
  TPlace Place = TPlace::Code;
  int CommentDepth = 0;
  std::string Tag;          // of the dollar text read now
  char QuoteClose = 0;      // of the q'…' text read now
  bool EscapePending = false;   // a backslash of the literal waits for the character it takes
  bool RunsAsSQL = false;   // the literal read now is SQL that the server runs
  bool QuotedBody = false;  // the literal read now is a body of code (DO '…', AS '…')
  size_t LiteralStart = 0;  // where in the result the literal read now starts
  int Parens = 0;
  int ExecParens = -1;      // MS SQL: the parenthesis after EXEC, whose text runs as SQL
  std::string BodyTag;      // of a body: the tag that ends it
  std::string Language;     // of a body: its language, lower case
  bool Executes = false;    // of a body: an EXECUTE stands somewhere in it
  TStatementWords Words;
};

class TSQLReading {
public:
  TSQLReading(const std::string& sql, const std::function<TPlainBackslashes()>& backslashes)
      : sql_(sql), dialect_(DialectOfServer()), ask_(backslashes) {
    levels_.emplace_back();
    out_.reserve(sql.size() + 16);
  }

  bool Put(std::string& result, TSQLRefusal& refusal) {
    buildsSQL_ = dialect_ == TDialect::MSSQL && RunsBuiltText();
    while (at_ < sql_.size()) {
      const char c = sql_[at_];
      if (IsSQLMark(c)) {
        if (!PutValue(refusal)) return false;
      } else if (!CloseBody()) {
        Read();
      }
    }
    result = std::move(out_);
    return true;
  }

private:
  TLevel& Top() { return levels_.back(); }
  char At(size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }
  bool StartsAt(size_t i, std::string_view piece) const { return sql_.compare(i, piece.size(), piece) == 0; }
  bool PostgreSQL() const { return dialect_ == TDialect::PostgreSQL; }

  void Copy(size_t count) {
    count = std::min(count, sql_.size() - at_);
    out_.append(sql_, at_, count);
    at_ += count;
  }

  // How the server reads a backslash in an ordinary literal here, asked of
  // it only when that matters.
  TPlainBackslashes Backslashes() {
    if (!PostgreSQL()) return pbText;
    if (!settingKnown_) {
      setting_ = ask_ ? ask_() : pbUnknown;
      settingKnown_ = true;
    }
    return setting_;
  }

  bool Refuse(TSQLRefusal& refusal, const TMarkedValue& value, std::string reason) {
    refusal.Name = RefusedName(value.Kind, value.Name);
    refusal.Reason = std::move(reason);
    return false;
  }

  // ---- The statement's own text

  // A body ends where its tag stands, whatever the body's own reading is
  // there: the server finds the end of a dollar-quoted text before it reads
  // what it holds. The outermost body is looked at first.
  bool CloseBody() {
    for (size_t level = 1; level < levels_.size(); ++level) {
      const std::string& tag = levels_[level].BodyTag;
      if (!StartsAt(at_, tag)) continue;
      const size_t length = tag.size();
      levels_.resize(level);
      Copy(length);
      return true;
    }
    return false;
  }

  void Read() {
    switch (Top().Place) {
      case TPlace::Code: ReadCode(); break;
      case TPlace::Literal:
      case TPlace::EscapeLiteral: ReadLiteral(); break;
      // Its escapes make characters, never its end.
      case TPlace::UnicodeText: ReadQuoted(Top().QuoteClose, true); break;
      case TPlace::BitString: ReadQuoted('\'', false); break;
      case TPlace::Name: ReadQuoted('"', dialect_ != TDialect::Oracle); break;
      case TPlace::BracketName: ReadQuoted(']', true); break;
      case TPlace::QuoteOfItsOwn: ReadQuoteOfItsOwn(); break;
      case TPlace::LineComment: ReadLineComment(); break;
      case TPlace::BlockComment: ReadBlockComment(); break;
      case TPlace::DollarText: ReadDollarText(); break;
    }
  }

  void ReadCode() {
    TLevel& level = Top();
    const char c = sql_[at_];
    const char next = At(at_ + 1);
    if (IsWordChar(c)) {
      ReadWord();
    } else if (c == '\'') {
      OpenText(TPlace::Literal, 1);
    } else if (c == '"') {
      OpenText(TPlace::Name, 1);
    } else if (c == '[' && dialect_ == TDialect::MSSQL) {
      OpenText(TPlace::BracketName, 1);
    } else if (c == '-' && next == '-') {
      level.Place = TPlace::LineComment;
      Copy(2);
    } else if (c == '/' && next == '*') {
      level.Place = TPlace::BlockComment;
      level.CommentDepth = 1;
      Copy(2);
    } else if (c == '$' && PostgreSQL()) {
      ReadDollarQuote();
    } else if (c == ';') {
      EndStatement();
      Copy(1);
    } else if (c == '(' || c == ')') {
      ReadParenthesis(c);
      level.Words.Punctuate();
    } else {
      if (!IsBlank(c)) level.Words.Punctuate();
      Copy(1);
    }
  }

  // A word, and what it opens when a quote follows it at once: E'…',
  // U&'…', q'…' and the like.
  void ReadWord() {
    const size_t start = at_;
    const bool identifier = IsLetter(sql_[at_]);
    size_t end = at_;
    while (end < sql_.size() && (IsWordChar(sql_[end]) || (identifier && PostgreSQL() && sql_[end] == '$')))
      ++end;
    const std::string word = Lower(std::string_view(sql_).substr(start, end - start));
    Copy(end - start);
    const char next = At(at_);
    const bool unicode = PostgreSQL() && word == "u" && next == '&' && (At(at_ + 1) == '\'' || At(at_ + 1) == '"');
    const bool prefix = unicode || (next == '\'' && PostgreSQL() && (word == "e" || word == "b" || word == "x")) ||
                        (next == '\'' && dialect_ == TDialect::Oracle && (word == "q" || word == "nq"));
    // A literal's prefix is part of the literal, not a word of the
    // statement: DO E'…' is DO with its body.
    if (identifier && !prefix) Top().Words.Add(word);
    if (word == "standard_conforming_strings" && levels_.front().Words.First() != "show") namesSetting_ = true;
    if (unicode) {
      Copy(1);
      Top().QuoteClose = sql_[at_];
      OpenText(TPlace::UnicodeText, 1);
    } else if (!prefix) {
      return;
    } else if (word == "e") {
      OpenText(TPlace::EscapeLiteral, 1);
    } else if (word == "b" || word == "x") {
      OpenText(TPlace::BitString, 1);
    } else if (at_ + 1 < sql_.size()) {
      const char open = sql_[at_ + 1];
      const std::string_view opens = "[{(<", closes = "]})>";
      const size_t pair = opens.find(open);
      Top().QuoteClose = pair == std::string_view::npos ? open : closes[pair];
      OpenText(TPlace::QuoteOfItsOwn, 2);
    }
  }

  void ReadParenthesis(char c) {
    TLevel& level = Top();
    if (c == '(') {
      ++level.Parens;
      const std::string& last = level.Words.Last();
      if (dialect_ == TDialect::MSSQL && level.ExecParens < 0 && (last == "exec" || last == "execute"))
        level.ExecParens = level.Parens;
    } else {
      if (level.Parens == level.ExecParens) level.ExecParens = -1;
      --level.Parens;
    }
    Copy(1);
  }

  // Whether what a text opened now holds is SQL that the server runs: the
  // text of a PL/pgSQL EXECUTE, of MS SQL's EXEC(…) and sp_executesql, and
  // any text of a statement that calls a function running a query's text.
  bool TextRunsAsSQL() {
    const TLevel& level = Top();
    if (dialect_ == TDialect::MSSQL) return level.ExecParens >= 0 || level.Words.ExecutesText;
    return level.Words.RunsText || (levels_.size() > 1 && level.Words.Executes);
  }

  void OpenText(TPlace place, size_t opening) {
    TLevel& level = Top();
    // A body written as a literal is unquoted once and then read as code,
    // so a value's doubled quote would end a literal of the body.
    level.QuotedBody = PostgreSQL() && place != TPlace::Name && place != TPlace::DollarText && OpensBody();
    level.Words.Punctuate();
    level.Place = place;
    level.RunsAsSQL = TextRunsAsSQL();
    level.EscapePending = false;
    Copy(opening);
    level.LiteralStart = out_.size();
  }

  // A literal's or dollar text's end: what it held may name the setting
  // of backslashes or a body's language.
  void CloseText(size_t closing) {
    TLevel& level = Top();
    const std::string held = out_.substr(level.LiteralStart);
    level.Place = TPlace::Code;
    level.QuotedBody = false;
    Copy(closing);
    if (NamesBackslashSetting(held)) namesSetting_ = true;
    if (level.Words.Last() == "language") level.Words.Language = Lower(held);
    level.Words.LastLiteral = held;
  }

  void ReadLiteral() {
    TLevel& level = Top();
    const char c = sql_[at_];
    if (level.EscapePending) {
      level.EscapePending = false;
      Copy(1);
    } else if (c == '\\' && BackslashEscapesHere()) {
      level.EscapePending = true;
      Copy(1);
    } else if (c == '\'' && At(at_ + 1) == '\'') {
      Copy(2);
    } else if (c == '\'') {
      CloseText(1);
    } else {
      Copy(1);
    }
  }

  bool BackslashEscapesHere() {
    TLevel& level = Top();
    if (level.Place == TPlace::EscapeLiteral) return true;
    if (level.Place != TPlace::Literal || !PostgreSQL()) return false;
    const TPlainBackslashes setting = Backslashes();
    // Which character ends this literal is not known from here on.
    if (setting == pbUnknown) uncertain_ = true;
    return setting == pbEscape;
  }

  void ReadQuoted(char quote, bool doubles) {
    const char c = sql_[at_];
    if (c != quote) Copy(1);
    else if (doubles && At(at_ + 1) == quote) Copy(2);
    else CloseText(1);
  }

  void ReadQuoteOfItsOwn() {
    if (sql_[at_] == Top().QuoteClose && At(at_ + 1) == '\'') CloseText(2);
    else Copy(1);
  }

  void ReadLineComment() {
    const char c = sql_[at_];
    if (c == '\n' || c == '\r') Top().Place = TPlace::Code;
    Copy(1);
  }

  void ReadBlockComment() {
    TLevel& level = Top();
    const char c = sql_[at_];
    const char next = At(at_ + 1);
    if (c == '/' && next == '*' && dialect_ != TDialect::Oracle) {
      ++level.CommentDepth;
      Copy(2);
    } else if (c == '*' && next == '/') {
      if (--level.CommentDepth == 0) level.Place = TPlace::Code;
      Copy(2);
    } else {
      Copy(1);
    }
  }

  void ReadDollarText() {
    const std::string& tag = Top().Tag;
    if (StartsAt(at_, tag)) CloseText(tag.size());
    else Copy(1);
  }

  // "$tag$" at the reading's place, or the empty text: PostgreSQL's tag
  // is a name without "$", and no digit starts it ("$1" is a parameter).
  std::string DollarTagHere() const {
    size_t end = at_ + 1;
    if (end < sql_.size() && !IsLetter(sql_[end]) && sql_[end] != '$') return {};
    while (end < sql_.size() && IsWordChar(sql_[end])) ++end;
    if (end >= sql_.size() || sql_[end] != '$') return {};
    return sql_.substr(at_, end - at_ + 1);
  }

  void ReadDollarQuote() {
    const std::string tag = DollarTagHere();
    if (tag.empty()) {
      Copy(1);
      return;
    }
    if (!OpensBody()) {
      TLevel& level = Top();
      level.Tag = tag;
      OpenText(TPlace::DollarText, tag.size());
      return;
    }
    const std::string language = BodyLanguage(tag);
    Copy(tag.size());
    TLevel body;
    body.BodyTag = tag;
    body.Language = language;
    body.Executes = HoldsWordOutsideMarks(at_, EndOutsideMarks(tag, at_), "execute");
    levels_.push_back(std::move(body));
  }

  // Whether the word stands in sql_ between from and to, outside marked
  // values, in any case.
  bool HoldsWordOutsideMarks(size_t from, size_t to, std::string_view word) const {
    size_t i = from;
    while (i < to) {
      if (sql_[i] == sqlMarkOpen) {
        i = ReadMarkedValue(sql_, i).End;
      } else if (IsWordChar(sql_[i])) {
        const size_t start = i;
        while (i < to && IsWordChar(sql_[i])) ++i;
        if (Lower(std::string_view(sql_).substr(start, i - start)) == word) return true;
      } else {
        ++i;
      }
    }
    return false;
  }

  // A dollar-quoted text is a body of code after DO (DO LANGUAGE x) and
  // after AS in the CREATE of a function or a procedure.
  bool OpensBody() const {
    const TStatementWords& words = levels_.back().Words;
    if (!words.AfterWord) return false;
    if (words.Last() == "do") return true;
    if (words.First() == "do" && words.Last(1) == "language") return true;
    return words.Last() == "as" && words.Creates;
  }

  // The body's language: named before it, or by a LANGUAGE right after
  // its end; PL/pgSQL for DO, SQL for a function. "?" when a value names it.
  std::string BodyLanguage(const std::string& tag) const {
    const TStatementWords& words = levels_.back().Words;
    if (!words.Language.empty()) return words.Language;
    const std::string after = LanguageAfter(EndOutsideMarks(tag, at_ + tag.size()));
    if (!after.empty()) return after;
    return words.First() == "do" ? "plpgsql" : "sql";
  }

  // Past the first occurrence of the tag from `from` that lies outside
  // marked values; the end of the text when there is none.
  size_t EndOutsideMarks(const std::string& tag, size_t from) const {
    size_t i = from;
    while (i < sql_.size()) {
      if (sql_[i] == sqlMarkOpen) {
        i = ReadMarkedValue(sql_, i).End;
      } else if (StartsAt(i, tag)) {
        return i + tag.size();
      } else {
        ++i;
      }
    }
    return sql_.size();
  }

  std::string LanguageAfter(size_t i) const {
    const auto skipBlanks = [&] {
      while (i < sql_.size() && IsBlank(sql_[i])) ++i;
    };
    const auto word = [&] {
      const size_t start = i;
      while (i < sql_.size() && IsWordChar(sql_[i])) ++i;
      return Lower(std::string_view(sql_).substr(start, i - start));
    };
    skipBlanks();
    if (word() != "language") return {};
    skipBlanks();
    const char quote = At(i);
    if (quote == '\'' || quote == '"') ++i;
    std::string name = word();
    if (IsSQLMark(At(i))) return "?";
    return name;
  }

  // ---- Statements that change how backslashes are read

  void EndStatement() {
    TLevel& level = Top();
    if (levels_.size() == 1 && PostgreSQL()) FollowBackslashSetting(level.Words);
    level.Words.Clear();
    level.ExecParens = -1;
    if (levels_.size() == 1) namesSetting_ = false;
  }

  // A statement of the text that sets standard_conforming_strings changes
  // how the statements after it are read; one that may change it in a way
  // the reading cannot follow leaves it unknown.
  void FollowBackslashSetting(const TStatementWords& words) {
    const std::string& first = words.First();
    size_t name = 1;
    while (words.Nth(name) == "session" || words.Nth(name) == "local") ++name;
    if (first == "set" && words.Nth(name) == "standard_conforming_strings") {
      size_t value = name + 1;
      if (words.Nth(value) == "to") ++value;
      const std::string setting = value < words.Count() ? words.Nth(value) : Lower(words.LastLiteral);
      ChangeSetting(setting == "on" || setting == "true" || setting == "yes"     ? pbText
                    : setting == "off" || setting == "false" || setting == "no" ? pbEscape
                                                                                : pbUnknown);
      return;
    }
    const bool ends = first == "rollback" || first == "abort" || first == "commit" || first == "end";
    const bool resets = (first == "reset" && (words.Nth(1) == "standard_conforming_strings" || words.Nth(1) == "all")) ||
                        first == "discard";
    if (resets || namesSetting_ || (ends && settingChanged_)) ChangeSetting(pbUnknown);
  }

  void ChangeSetting(TPlainBackslashes setting) {
    setting_ = setting;
    settingKnown_ = true;
    settingChanged_ = true;
  }

  // ---- Values

  bool PutValue(TSQLRefusal& refusal) {
    const TMarkedValue value = ReadMarkedValue(sql_, at_);
    if (sql_[at_] != sqlMarkOpen) {
      refusal.Name = "данных";
      refusal.Reason = kCut;
      return false;
    }
    if (!value.Whole) return Refuse(refusal, value, kCut);
    TLevel& level = Top();
    if (uncertain_) return Refuse(refusal, value, kSettingUnknown);
    if (levels_.size() > 1 && level.Language != "plpgsql" && level.Language != "sql")
      return Refuse(refusal, value, OpaqueBodyReason(level.Language));
    if (level.QuotedBody) return Refuse(refusal, value, kBodyInQuotes);
    if (!level.RunsAsSQL && InTextOfExecutingBody()) return Refuse(refusal, value, kTextOfExecutingBody);
    std::string put;
    const char* reason = nullptr;
    switch (level.Place) {
      case TPlace::Code:
        if (!PutSQLNumbers(put, value.Value)) reason = kOutsideQuotes;
        break;
      case TPlace::Literal:
      case TPlace::EscapeLiteral:
        reason = PutInLiteral(put, value.Value);
        break;
      case TPlace::UnicodeText: reason = kUnicodeEscapes; break;
      // A bit string ends at any apostrophe: a doubled one closes it and
      // opens another literal.
      case TPlace::BitString:
        if (value.Value.find('\'') != std::string::npos) reason = kQuoteInBitString;
        put = value.Value;
        break;
      case TPlace::Name:
        if (dialect_ == TDialect::Oracle && value.Value.find('"') != std::string::npos) reason = kQuoteInName;
        PutDoubling(put, value.Value, "\"");
        break;
      case TPlace::BracketName: PutDoubling(put, value.Value, "]"); break;
      case TPlace::QuoteOfItsOwn: reason = kQuoteOfItsOwn; break;
      case TPlace::LineComment:
        for (const char c : value.Value) put += c == '\r' || c == '\n' ? ' ' : c;
        break;
      case TPlace::BlockComment:
        put = CommentText(value.Value, out_.empty() ? '\0' : out_.back(), At(value.End));
        break;
      case TPlace::DollarText:
        if (level.RunsAsSQL) reason = kRunAsSQL;
        put = value.Value;
        break;
    }
    if (!reason && ClosesDollarText(put, value.End)) reason = kClosesDollarText;
    if (reason) return Refuse(refusal, value, reason);
    out_ += put;
    at_ = value.End;
    return true;
  }

  // A text of a body that runs SQL text (EXECUTE) may be that SQL, built
  // up in variables before it is run; a value there would be a piece of
  // a statement, not a text.
  // A batch of SQL Server is such a body: EXEC(@s) runs what was put in
  // @s before.
  bool InTextOfExecutingBody() const {
    const TLevel& level = levels_.back();
    const bool text = level.Place == TPlace::Literal || level.Place == TPlace::EscapeLiteral ||
                      level.Place == TPlace::DollarText;
    return text && (buildsSQL_ ||
                    std::any_of(levels_.begin(), levels_.end(), [](const TLevel& each) { return each.Executes; }));
  }

  // Whether the text runs SQL text: SQL Server's EXEC(…) or EXECUTE(…),
  // or sp_executesql, anywhere outside the values.
  bool RunsBuiltText() const {
    size_t i = 0;
    while (i < sql_.size()) {
      if (sql_[i] == sqlMarkOpen) {
        i = ReadMarkedValue(sql_, i).End;
        continue;
      }
      if (!IsWordChar(sql_[i])) {
        ++i;
        continue;
      }
      const size_t start = i;
      while (i < sql_.size() && IsWordChar(sql_[i])) ++i;
      const std::string word = Lower(std::string_view(sql_).substr(start, i - start));
      size_t next = i;
      while (next < sql_.size() && IsBlank(sql_[next])) ++next;
      if (word == "sp_executesql" || ((word == "exec" || word == "execute") && At(next) == '(')) return true;
    }
    return false;
  }

  // The value inside a literal: its quotes doubled, and its backslashes
  // where the server reads them. A backslash of the statement just before
  // it takes the value's first character, which then goes in as it is.
  const char* PutInLiteral(std::string& put, const std::string& value) {
    TLevel& level = Top();
    if (level.RunsAsSQL) return kRunAsSQL;
    if (BackslashReadsEitherWay(value)) return kBackslashInStoredBody;
    const bool pending = level.EscapePending;
    if (pending && value.empty()) return kEmptyAfterBackslash;
    bool escapes = level.Place == TPlace::EscapeLiteral;
    if (!escapes && PostgreSQL() && value.find('\\') != std::string::npos) {
      const TPlainBackslashes setting = Backslashes();
      if (setting == pbUnknown) return kSettingUnknown;
      escapes = setting == pbEscape;
    }
    std::string_view rest = value;
    if (pending) {
      put += value[0];
      rest.remove_prefix(1);
      level.EscapePending = false;
    }
    PutDoubling(put, rest, escapes ? "'\\" : "'");
    return nullptr;
  }

  // A function's body is read when it is called, under the caller's
  // setting of backslashes, which the statement creating it cannot tell:
  // in an ordinary literal there, a backslash of the value, or one just
  // before it, may be read either way.
  bool BackslashReadsEitherWay(const std::string& value) const {
    const TLevel& level = levels_.back();
    if (!PostgreSQL() || level.Place != TPlace::Literal || levels_.size() < 2 || !levels_.front().Words.Creates)
      return false;
    const bool after = out_.size() > level.LiteralStart && out_.back() == '\\';
    return after || value.find('\\') != std::string::npos;
  }

  // Whether the text put there would end a dollar-quoted text it stands
  // in, with what stands on either side of it.
  bool ClosesDollarText(const std::string& put, size_t after) const {
    std::vector<const std::string*> tags;
    for (size_t level = 1; level < levels_.size(); ++level) tags.push_back(&levels_[level].BodyTag);
    if (levels_.back().Place == TPlace::DollarText) tags.push_back(&levels_.back().Tag);
    for (const std::string* tag : tags) {
      const size_t reach = tag->size() - 1;
      const size_t before = std::min(out_.size(), reach);
      const std::string around = out_.substr(out_.size() - before) + put + sql_.substr(after, reach);
      if (around.find(*tag) != std::string::npos) return true;
    }
    return false;
  }

  const std::string& sql_;
  const TDialect dialect_;
  const std::function<TPlainBackslashes()>& ask_;
  std::vector<TLevel> levels_;
  std::string out_;
  size_t at_ = 0;
  TPlainBackslashes setting_ = pbUnknown;
  bool settingKnown_ = false;
  bool settingChanged_ = false;  // a statement of the text set it
  bool namesSetting_ = false;    // the statement read now names it
  bool uncertain_ = false;       // a backslash stood where its reading is unknown
  bool buildsSQL_ = false;       // SQL Server: the text runs SQL text it may build
};

}  // namespace

std::string SQLDateText(TDateTime value, TFieldType type) {
  const bool mss = ServerKind == dbkMSS;
  if (type == ftTime) return FormatDateTime("hh:nn:ss", value);
  if (type == ftDate) return FormatDateTime(mss ? "yyyymmdd" : "yyyy-mm-dd", value);
  return FormatDateTime(mss ? "yyyymmdd hh:nn:ss" : "yyyy-mm-dd hh:nn:ss", value);
}

std::string SQLTextOfValue(const TDef& def) {
  TDateTime date = 0;
  if (def.Origin != voDataDate || !TryStrToDateTime(Trim(def.Value), date, ProgramFormatSettings()))
    return def.Value;
  const bool day = date == std::floor(date);
  return SQLDateText(date, day ? ftDate : ftDateTime);
}

std::string MarkedSQLData(TSQLDataKind kind, const std::string& name, const std::string& value) {
  std::string marked;
  marked.reserve(value.size() + name.size() + 4);
  marked += sqlMarkOpen;
  marked += static_cast<char>(kind);
  for (const char c : name)
    if (!IsSQLMark(c)) marked += c;
  marked += sqlMarkValue;
  for (const char c : value)
    if (!IsSQLMark(c)) marked += c;
  marked += sqlMarkClose;
  return marked;
}

bool IsSQLMark(char c) { return c == sqlMarkOpen || c == sqlMarkValue || c == sqlMarkClose; }

bool HasSQLData(const std::string& sql) {
  return std::any_of(sql.begin(), sql.end(), IsSQLMark);
}

std::string SQLDataText(const std::string& text, TSQLDataOrigin* origin) {
  if (!HasSQLData(text)) return text;
  std::string plain;
  plain.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    if (!IsSQLMark(text[at])) {
      plain += text[at++];
      continue;
    }
    if (text[at] != sqlMarkOpen) {
      ++at;
      continue;
    }
    const TMarkedValue value = ReadMarkedValue(text, at);
    if (origin && origin->Name.empty()) {
      origin->Kind = value.Kind == sdkQuoted ? sdkVariable : value.Kind;
      origin->Name = value.Name;
    }
    plain += value.Value;
    at = value.End;
  }
  return plain;
}

namespace {

// Whether every mark of the text belongs to a whole marked value.
bool MarksAreWhole(const std::string& text) {
  static constexpr std::string_view marks("\x01\x02\x03", 3);
  size_t at = 0;
  while ((at = text.find_first_of(marks, at)) != std::string::npos) {
    if (text[at] != sqlMarkOpen) return false;
    const TMarkedValue value = ReadMarkedValue(text, at);
    if (!value.Whole) return false;
    at = value.End;
  }
  return true;
}

// Walks a text whose marks are whole: the text before each value, the
// value with where it opens, and at last the text after the last value.
template <typename Between, typename Value>
void WalkWholeValues(const std::string& text, Between between, Value value) {
  size_t at = 0;
  while (true) {
    const size_t open = std::min(text.find(sqlMarkOpen, at), text.size());
    between(std::string_view(text).substr(at, open - at));
    if (open == text.size()) return;
    const TMarkedValue marked = ReadMarkedValue(text, open);
    value(marked, open);
    at = marked.End;
  }
}

std::string WithoutMarkBytes(const std::string& text) {
  std::string plain = text;
  plain.erase(std::remove_if(plain.begin(), plain.end(), IsSQLMark), plain.end());
  return plain;
}

}  // namespace

void ForEachMarkedPiece(const std::string& text,
                        const std::function<void(const std::string& piece, bool data)>& piece) {
  if (!MarksAreWhole(text)) {
    const std::string plain = WithoutMarkBytes(text);
    if (!plain.empty()) piece(plain, true);
    return;
  }
  std::string literal;
  WalkWholeValues(
      text, [&](std::string_view between) { literal.append(between); },
      [&](const TMarkedValue& value, size_t) {
        // An empty value leaves the text around it one piece, as it reads.
        if (value.Value.empty()) return;
        if (!literal.empty()) piece(literal, false);
        literal.clear();
        piece(value.Value, true);
      });
  if (!literal.empty()) piece(literal, false);
}

std::string PlaceMarkedData(const std::string& text,
                            const std::function<std::string(const std::string& value)>& put) {
  if (!HasSQLData(text)) return text;
  std::string out;
  out.reserve(text.size());
  ForEachMarkedPiece(text, [&](const std::string& piece, bool data) { out += data ? put(piece) : piece; });
  return out;
}

std::string WithoutDataMarks(const std::string& text) {
  return PlaceMarkedData(text, [](const std::string& value) { return value; });
}

size_t FindOutsideData(const std::string& text, char c) {
  int depth = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == sqlMarkOpen) ++depth;
    else if (text[at] == sqlMarkClose && depth > 0) --depth;
    else if (text[at] == c && depth == 0) return at;
  }
  return std::string::npos;
}

std::string RefusedDataValue(const std::string& text, const std::function<bool(const std::string& value)>& ok) {
  if (!HasSQLData(text)) return {};
  if (!MarksAreWhole(text)) return "данных";
  std::string refused;
  WalkWholeValues(
      text, [](std::string_view) {},
      [&](const TMarkedValue& value, size_t) {
        if (refused.empty() && !ok(value.Value)) refused = RefusedName(value.Kind, value.Name);
      });
  return refused;
}

std::string StandInForValues(const std::string& text, std::vector<std::string>& values) {
  values.clear();
  if (!HasSQLData(text)) return text;
  if (!MarksAreWhole(text)) {
    values.push_back(MarkedSQLData(sdkVariable, "данных", WithoutMarkBytes(text)));
    return std::string(1, sqlMarkOpen);
  }
  std::string stand;
  WalkWholeValues(
      text, [&](std::string_view between) { stand.append(between); },
      [&](const TMarkedValue& value, size_t open) {
        values.push_back(text.substr(open, value.End - open));
        stand += sqlMarkOpen;
      });
  return stand;
}

std::string PutBackMarkedValues(const std::string& text, const std::vector<std::string>& values) {
  std::string put;
  put.reserve(text.size());
  size_t next = 0;
  for (const char c : text) {
    if (c == sqlMarkOpen && next < values.size()) put += values[next++];
    else if (!IsSQLMark(c)) put += c;
  }
  return put;
}

bool PutSQLData(std::string& sql, const std::function<TPlainBackslashes()>& backslashes,
                TSQLRefusal& refusal) {
  if (!HasSQLData(sql)) return true;
  return TSQLReading(sql, backslashes).Put(sql, refusal);
}

}  // namespace qel
