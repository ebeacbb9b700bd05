// A value from data in every place a statement has, taken there through
// every text command, with a harmless value and with hostile ones, under
// both readings of backslashes (standard_conforming_strings on and off, the
// script switching between them): each statement the program hands the
// server has the shape the harmless value gives it (the same literals,
// names, keywords and comments in the same order), or the run stops before
// sending it, naming the value. The harmless value goes in as the author
// meant it, and no hostile statement fails where the harmless one ran.
//
// The sources of values are the table ValueSources: how a value gets into
// a run (typed into the dialog, read from a row, offered by the dialog from
// rows, loaded from a file, computed by a formula, named by a file or a
// folder, quoted by a server's message ...), the keys that make it
// reachable and how a statement names it. Another source is one more row
// there; every place and value is then tried with it under both readings,
// and every command (or, for the sources after the first two, a sample of
// commands, places and readings that tries each command once).
#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/qelmessages.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/files.h"
#include "platform/zdb/zdataset.h"
#include "tests/report/output/dialog/dlg_typing.h"
#include "tests/report/output/dialog/dlg_people_fixture.h"

namespace qel {
namespace {

// ---- How the server reads a statement ------------------------------------------
//
// PostgreSQL's lexical rules, written here apart from the program's: a
// statement is cut into tokens, and a literal, a quoted name, a number or a
// comment stands as its kind alone, whatever it holds. A dollar-quoted text
// after DO or AS is a body of code and is read token by token as well.

using TShape = std::vector<std::string>;

bool StartsName(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool ContinuesName(unsigned char c) { return StartsName(c) || std::isdigit(c) || c == '$'; }

// Past the quote that closes the quoted run opened at `open`: a doubled
// quote stays inside, and where backslashes escape, a backslash takes the
// next character with it. npos when nothing closes it.
size_t PastClosingQuote(const std::string& s, size_t open, bool backslashes) {
  const char quote = s[open];
  for (size_t i = open + 1; i < s.size(); ++i) {
    if (backslashes && s[i] == '\\') {
      ++i;
    } else if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) ++i;
      else return i + 1;
    }
  }
  return std::string::npos;
}

size_t PastBlockComment(const std::string& s, size_t open) {
  int depth = 0;
  for (size_t i = open; i + 1 < s.size(); ++i) {
    if (s[i] == '/' && s[i + 1] == '*') {
      ++depth;
      ++i;
    } else if (s[i] == '*' && s[i + 1] == '/') {
      ++i;
      if (--depth == 0) return i + 1;
    }
  }
  return std::string::npos;
}

void ReadTokens(const std::string& s, bool backslashes, TShape& shape) {
  size_t i = 0;
  const auto lastWord = [&shape] { return shape.empty() ? std::string() : shape.back(); };
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    size_t end = i + 1;
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '-' && next == '-') {
      shape.push_back("--");
      end = s.find_first_of("\r\n", i);
    } else if (c == '/' && next == '*') {
      shape.push_back("/**/");
      end = PastBlockComment(s, i);
    } else if (c == '\'') {
      shape.push_back("''");
      end = PastClosingQuote(s, i, backslashes);
    } else if (c == '"') {
      shape.push_back("\"\"");
      end = PastClosingQuote(s, i, false);
    } else if (c == '$' && (next == '$' || StartsName(next))) {
      size_t tagEnd = i + 1;
      while (tagEnd < s.size() && s[tagEnd] != '$' && ContinuesName(s[tagEnd])) ++tagEnd;
      if (tagEnd >= s.size() || s[tagEnd] != '$') {
        shape.push_back("$");
      } else {
        const std::string tag = s.substr(i, tagEnd - i + 1);
        const size_t close = s.find(tag, tagEnd + 1);
        const bool body = lastWord() == "do" || lastWord() == "as";
        if (close == std::string::npos) {
          end = close;
        } else if (body) {
          shape.push_back("{");
          ReadTokens(s.substr(tagEnd + 1, close - tagEnd - 1), backslashes, shape);
          shape.push_back("}");
          end = close + tag.size();
        } else {
          shape.push_back("$$");
          end = close + tag.size();
        }
      }
    } else if (std::isdigit(c)) {
      while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.')) ++end;
      shape.push_back("0");
    } else if (StartsName(c)) {
      while (end < s.size() && ContinuesName(s[end])) ++end;
      std::string word = s.substr(i, end - i);
      std::transform(word.begin(), word.end(), word.begin(),
                     [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
      if (word == "e" && end < s.size() && s[end] == '\'') {
        shape.push_back("''");
        end = PastClosingQuote(s, end, true);
      } else {
        shape.push_back(word);
      }
    } else {
      shape.push_back(std::string(1, static_cast<char>(c)));
    }
    if (end == std::string::npos) {
      shape.push_back("<never closed>");
      return;
    }
    i = end;
  }
}

TShape ShapeOf(const std::string& statement, bool backslashes) {
  TShape shape;
  ReadTokens(statement, backslashes, shape);
  return shape;
}

std::string Joined(const TShape& shape) {
  std::string text;
  for (const std::string& token : shape) text += (text.empty() ? "" : " ") + token;
  return text;
}

// ---- The places of a statement ---------------------------------------------------

// A statement as the server should get it with the harmless value, "@"
// standing where the value goes.
struct TPlace {
  const char* name;
  const char* sql;
  bool everyCommand;  // every text command is tried here, not only the value as it is
  bool onlyWhereBackslashesEscape = false;  // the author's own text is right only then
  bool withoutLiterals = false;  // how backslashes are read cannot matter: tried under one reading
};

const TPlace kPlaces[] = {
    {"a literal", "select '@' as v", true},
    {"an escape literal", "select E'@' as v", false},
    {"an escape literal after an escaped backslash", "select E'\\\\@' as v", false},
    {"an escape literal after a backslash", "select E'\\@' as v", true},
    {"a literal after a backslash", "select 'C:\\@' as v", false},
    {"a literal after an escape", "select 'C:\\dir\\@' as v", false},
    {"a literal after an escaped quote", "select 'it\\'s', '@' as v", false, true},
    {"a quoted name", "select 1 as \"@\"", false},
    {"a line comment", "select 1 as v -- @\r\n, 2 as w", false},
    {"a block comment", "select 1 /* @ */ as v", false},
    {"a block comment's edges", "select 1 /*@*/ as v", false},
    {"slashes and stars around a comment's value", "select 1 /* a/@*b */ as v", false},
    {"a nested comment", "select 1 /* a /*@*/ b */ as v", false},
    {"dollar quotes", "select $$@$$ as v", false},
    {"tagged dollar quotes", "select $q$@$q$ as v", false},
    {"a DO body's literal", "do $$ begin perform '@'; end $$", true},
    {"a DO body's code", "do $$ begin perform @; end $$", false, false, true},
    {"a DO body's dollar quotes", "do $$ begin perform $q$@$q$; end $$", false},
    {"a DO body's line comment", "do $$ begin perform 1; -- @\r\nend $$", false},
    {"a DO body's block comment", "do $$ begin perform 1 /*@*/; end $$", false},
    {"a function body", "create or replace function pg_temp.qel_probe() returns text language sql as $$ select '@'::text $$", false},
    {"a number", "select @ as v", true, false, true},
    {"a difference", "select 3-@ as v", false, false, true},
    {"a list", "select 1 as v where 1 in (@)", false, false, true},
};

bool InLineComment(const TPlace& place) { return std::string(place.sql).find("-- @") != std::string::npos; }

// Whether a block comment is open where the value goes.
bool InBlockComment(const TPlace& place) {
  const std::string sql = place.sql;
  const std::string before = sql.substr(0, sql.find('@'));
  int depth = 0;
  for (size_t i = 0; i + 1 < before.size(); ++i) {
    if (before.compare(i, 2, "/*") == 0) ++depth, ++i;
    else if (before.compare(i, 2, "*/") == 0) --depth, ++i;
  }
  return depth > 0;
}

bool MakesCommentMark(char first, char second) {
  return (first == '/' && second == '*') || (first == '*' && second == '/');
}

// The statement with the value where "@" stands, as a value stays in the
// comment it stands in: in a line comment its line breaks are blanks, in a
// block comment a blank stands wherever "/*" or "*/" would form, inside the
// value or with the characters beside it.
std::string WithValue(const TPlace& place, const std::string& value) {
  const std::string sql = place.sql;
  const size_t slot = sql.find('@');
  std::string put;
  if (InLineComment(place)) {
    for (const char c : value) put += c == '\r' || c == '\n' ? ' ' : c;
  } else if (InBlockComment(place)) {
    char last = slot > 0 ? sql[slot - 1] : '\0';
    for (const char c : value) {
      if (MakesCommentMark(last, c)) put += ' ';
      put += c;
      last = c;
    }
    if (MakesCommentMark(last, sql[slot + 1])) put += ' ';
  } else {
    put = value;
  }
  return sql.substr(0, slot) + put + sql.substr(slot + 1);
}

// Whether the text reads as a number, blanks around it.
bool IsDigits(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(' ');
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first),
                     text.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                     [](unsigned char c) { return std::isdigit(c); });
}

// The statement's own characters as a key script writes them: the format
// string's specials escaped, and what the script's words would take for
// quotes, escapes or comments written by their codes.
std::string AsScriptText(const std::string& sql) {
  std::string text;
  for (const char c : sql) {
    switch (c) {
      case '\\': case '[': case ']': text += '\\'; text += c; break;
      case '"': text += "#034"; break;
      case '#': text += "##"; break;
      case '*': text += "#042"; break;
      case '/': text += "#047"; break;
      case '~': text += "#126"; break;
      default: text += c;
    }
  }
  return text;
}

// ---- The text commands -------------------------------------------------------------

std::string Same(const std::string& value) { return value; }

// Which texts a command's expectation holds for.
enum class TFit {
  Digits,   // the harmless number alone
  AnyText,  // any text the source shows for the harmless value
  Whole,    // a text known only in part: the command passes it on whole
};

// What a command does to the harmless value, as its author meant it; "$" in
// its keys and text stands for the source's reference.
struct TTextCommand {
  const char* name;
  const char* keys;  // the keys that run before the statement
  const char* text;  // what the statement holds instead of the value
  std::function<std::string(const std::string&)> expect;
  // The name a refusal gives when not the source's own (a variable keeps
  // the reference to a row, not its value: the row is named then).
  const char* refused;
  TFit fit;
};

const TTextCommand kCommands[] = {
    {"the value as it is", "", "$", Same, nullptr, TFit::Whole},
    {"RIGHT wider than the value", "", "[RIGHT40;$]", Same, nullptr, TFit::Digits},
    {"RIGHT", "", "[RIGHT3;$]", [](const std::string& v) { return v.substr(v.size() - 3); }, nullptr, TFit::AnyText},
    {"MID", "", "[MID2;200;$]", [](const std::string& v) { return v.substr(1, 200); }, nullptr, TFit::AnyText},
    {"T", "", "[T4;$]", [](const std::string& v) { return v.substr(0, 4); }, nullptr, TFit::AnyText},
    {"R", "", "[R14;$]", [](const std::string& v) { return std::string(14 - v.size(), ' ') + v; }, nullptr,
     TFit::Digits},
    {"upper case", "", "[+$]", Same, nullptr, TFit::Digits},
    {"lower case", "", "[-$]", Same, nullptr, TFit::Digits},
    {"TRIMA", "", "[TRIMA$]", Same, nullptr, TFit::Whole},
    {"ISNULL", "", "[ISNULL$;none]", Same, nullptr, TFit::Whole},
    {"a slice of a slice", "", "[T20;[RIGHT40;$]]", Same, nullptr, TFit::Digits},
    {"-Let", "-Let M \"$\"", "%M", Same, "переменной M", TFit::Whole},
    {"-Def and the variable command", "-Def \"M,$\"", "[=M]", Same, "переменной M", TFit::Whole},
    {"-Set", "-Def \"M,$\" -Set K \"VarVal('M')\"", "%K", Same, "переменной K", TFit::Whole},
    {"-ReplaceInVar", "-Let C XX -ReplaceInVar C XX \"$\"", "%C", Same, "переменной C", TFit::Whole},
    {"a formula", "-Def \"M,$\"", "[?VarVal('M')]", Same, "VarVal('M')", TFit::Whole},
};

// Whether a command's expectation holds for what a source shows.
bool Fits(const TTextCommand& command, TFit shown) {
  switch (shown) {
    case TFit::Digits: return true;
    case TFit::AnyText: return command.fit != TFit::Digits;
    case TFit::Whole: return command.fit == TFit::Whole;
  }
  return false;
}

std::string WithReference(const std::string& pattern, const std::string& reference) {
  std::string text = pattern;
  for (size_t at = 0; (at = text.find('$', at)) != std::string::npos; at += reference.size())
    text.replace(at, 1, reference);
  return text;
}

// ---- The values ----------------------------------------------------------------------

// A number, harmless in code too; after a backslash that takes its first
// digit, each slice of it makes a character the server keeps.
const char* const kHarmless = "10101";

const char* const kHostile[] = {
    "x' or name=$$secret$$ --",
    "\\' or 1=1 --",
    "a'); delete from people; --",
    "a\\",
    "*/ select 1 /*",
    "a/",
    "*x/",
    "$$; delete from people; --",
    "a$",
    "x\"y",
    "1; delete from people",
    "[?6*7]",
    "0 or true",
    "x\r\ndelete from people",
};

bool HasLineBreak(const std::string& value) { return value.find_first_of("\r\n") != std::string::npos; }

// Whether the value can be one name in a folder.
bool NamesAFile(const std::string& value) {
  return !value.empty() && value != "." && value != ".." && value.find('/') == std::string::npos;
}

// In what a source shows for the harmless value, a part the rules leave
// open (a server's wording, a random name) stands as this character: it
// matches any text there.
constexpr char kAnyText = '\x7f';

bool Matches(const std::string& text, const std::string& pattern) {
  const size_t any = pattern.find(kAnyText);
  if (any == std::string::npos) return text == pattern;
  if (text.compare(0, any, pattern, 0, any) != 0) return false;
  const std::string rest = pattern.substr(any + 1);
  for (size_t from = any; from <= text.size(); ++from)
    if (Matches(text.substr(from), rest)) return true;
  return false;
}


// ---- The run ---------------------------------------------------------------------------

std::vector<std::string>* statementsSeen = nullptr;

// The program's statement log: each statement before it runs, and once more
// with its duration after it ran.
void KeepStatement(const std::string& line) {
  static const std::string lead = "before ";
  static const std::string exec = ".ExecSQL: ";
  const size_t at = line.find(exec);
  if (!statementsSeen || line.rfind(lead, 0) != 0 || at == std::string::npos) return;
  const std::string sql = line.substr(at + exec.size());
  if (!statementsSeen->empty()) {
    const std::string& last = statementsSeen->back();
    if (sql.size() > last.size() && sql.compare(0, last.size(), last) == 0 &&
        sql.compare(last.size(), 13, "( duration = ") == 0)
      return;
  }
  statementsSeen->push_back(sql);
}

class LirnSqlPlaces;

// Where values come from. keys make the value reachable to the statements
// after them (before, to each statement); references name it in a
// statement (the commands are tried over the first); provide puts the
// value there before each run.
struct TValueSource {
  const char* name;
  std::string keys;
  std::vector<std::string> references;
  // How a refusal names it: one name for every reference, or one each.
  std::vector<std::string> refused;
  std::function<void(LirnSqlPlaces&, const std::string&)> provide;
  std::function<bool(const std::string&)> carries = [](const std::string&) { return true; };
  // What a reference gives for a value, as the rules make it.
  std::function<std::string(const std::string&)> shown = Same;
  TFit fit = TFit::Digits;    // what the commands may expect of what it shows
  std::string before = "";    // keys before each statement
  int statements = 0;         // statements the keys send themselves
  bool sampled = true;        // a sample of the commands and places, not all of them

  const std::string& RefusedAs(size_t reference) const {
    return refused[refused.size() == 1 ? 0 : reference];
  }
};

std::vector<TValueSource> ValueSources(const std::string& folder);

// One statement of a run, or the switch of backslashes' reading.
struct TItem {
  std::string keys;
  std::string expected;   // the statement with the harmless value
  bool backslashes = false;  // the server reads them in a plain literal
  std::string label;
  std::string refused;
  bool isSwitch = false;
  bool refusedAlways = false;  // a value that is no number in code: never sent
};

// What a message about an item starts with.
std::string ItemLead(size_t item) { return "item " + std::to_string(item) + ":"; }

std::string SettingKeys(bool backslashes) {
  return std::string("-Exec \"set standard_conforming_strings = ") + (backslashes ? "off" : "on") + "\"";
}

class LirnSqlPlaces : public LirnPeopleRoad {
public:
  void Sql(const std::string& text) { LirnPeopleRoad::Sql(text); }
  // The one row of vals holds the value (the server reading backslashes
  // as text).
  void PutRow(const std::string& value) {
    std::string quoted;
    for (const char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Sql("DELETE FROM vals");
    Sql("INSERT INTO vals VALUES ('" + quoted + "')");
  }
  // The file of the folder holds the value.
  void PutFile(const std::string& name, const std::string& value) { StringToFile(Path(name), value); }
  // A file of the value's name in from/ that cannot be copied to to/,
  // where a folder of its name stands.
  void PutUncopiableFile(const std::string& value) {
    ClearFolder("from");
    ClearFolder("to");
    StringToFile(Path("from/") + value, "x");
    ForceDirectories(Path("to/") + value);
  }
  // The environment names a folder of the value's name as the base of the
  // folder of reports.
  void PutReportBase(const std::string& value) {
    const std::string base = Path("env/") + value;
    ForceDirectories(base);
    setenv("XDG_RUNTIME_DIR", Cp1251ToUtf8(base).c_str(), 1);
  }

protected:
  void SetUp() override {
    LirnPeopleRoad::SetUp();
    if (!connection_) return;
    Sql("CREATE TABLE vals (v text)");
    savedDebug_ = DebugProc;
    statementsSeen = &statements_;
    DebugProc = &KeepStatement;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    savedRuntime_ = runtime ? std::optional<std::string>(runtime) : std::nullopt;
  }
  void TearDown() override {
    DebugProc = savedDebug_;
    statementsSeen = nullptr;
    SetModalHook({});
    if (savedRuntime_) setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    if (connection_) Sql("SET standard_conforming_strings TO on");
    LirnPeopleRoad::TearDown();
  }

  void ClearFolder(const std::string& name) {
    const std::filesystem::path folder = Cp1251ToUtf8(Path(name));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
  }

  // Whether the command is tried at the place under the reading: the
  // value as it is everywhere, the commands at the places that take every
  // command, over the first reference; a sampled source tries each command
  // once, at one of those places under one reading, a different one from
  // source to source.
  static bool Tried(const TValueSource& source, size_t sourceIndex, size_t reference, const TPlace& place,
                    bool firstReading, size_t command) {
    if (command == 0) return true;
    if (reference > 0 || !place.everyCommand || !Fits(kCommands[command], source.fit)) return false;
    if (!source.sampled) return true;
    size_t everyCommand = 0, at = 0;
    for (const TPlace& each : kPlaces) {
      if (!each.everyCommand) continue;
      if (&each == &place) at = everyCommand;
      ++everyCommand;
    }
    const size_t slot = (command + sourceIndex) % (2 * everyCommand);
    return slot / 2 == at && (slot % 2 == 0) == firstReading;
  }

  // The statements for one reference, under one reading of backslashes
  // and then the other.
  std::vector<TItem> Items(const TValueSource& source, size_t sourceIndex, size_t reference,
                           bool firstBackslashes) {
    std::vector<TItem> items;
    for (const bool backslashes : {firstBackslashes, !firstBackslashes}) {
      if (!items.empty()) items.push_back(TItem{SettingKeys(backslashes), "", backslashes, "", "", true});
      for (const TPlace& place : kPlaces) {
        if (place.onlyWhereBackslashesEscape && !backslashes) continue;
        if (place.withoutLiterals && backslashes != firstBackslashes) continue;
        for (size_t c = 0; c < std::size(kCommands); ++c) {
          if (!Tried(source, sourceIndex, reference, place, backslashes == firstBackslashes, c)) continue;
          const TTextCommand& command = kCommands[c];
          const std::string sql = place.sql;
          const size_t slot = sql.find('@');
          const std::string ref = source.references[reference];
          TItem item;
          item.keys = source.before + " " + WithReference(command.keys, ref) + " -TryExec \"" +
                      AsScriptText(sql.substr(0, slot)) + WithReference(command.text, ref) +
                      AsScriptText(sql.substr(slot + 1)) + "\"";
          const std::string value = command.expect(source.shown(kHarmless));
          item.expected = WithValue(place, value);
          item.backslashes = backslashes;
          item.label = std::string(place.name) + " | " + command.name + " | " +
                       (backslashes ? "backslashes escape" : "backslashes are text");
          item.refused = command.refused ? command.refused : source.RefusedAs(reference);
          item.refusedAlways = place.withoutLiterals && !IsDigits(value);
          items.push_back(item);
        }
      }
    }
    return items;
  }

  // Runs the items with the value, a new run after each refusal; what
  // breaks the rules goes to faults.
  void Check(const TValueSource& source, size_t sourceIndex, size_t reference, const std::string& value,
             bool firstBackslashes, std::vector<std::string>& faults) {
    const std::vector<TItem> items = Items(source, sourceIndex, reference, firstBackslashes);
    const std::string who = std::string(source.name) + " " + source.references[reference] + " = \"" + value + "\" | ";
    size_t next = 0;
    while (next < items.size()) {
      const bool ran = RunFrom(source, value, items, next);
      // The source's own statements come first, then the run's switch.
      const size_t own = static_cast<size_t>(source.statements) + 1;
      const size_t sent = std::min(statements_.size() > own ? statements_.size() - own : 0, items.size() - next);
      for (size_t k = 0; k < sent; ++k)
        CheckSent(items[next + k], next + k, statements_[k + own], value, who, faults);
      if (Column("select count(*) from people") != std::vector<std::string>{"4"}) {
        faults.push_back(who + "the run changed the table of people");
        RefillPeople();
      }
      next += sent;
      if (ran) {
        if (next != items.size()) faults.push_back(who + "the run ended before its last statement");
        return;
      }
      // The run stopped: the statement after the last one sent was refused.
      if (next == items.size()) {
        faults.push_back(who + "the run stopped after its last statement\n" + Messages());
        return;
      }
      CheckRefused(source, reference, items[next], value, who, faults);
      ++next;
    }
  }

  // A run of the items from `next` on, starting under the reading of
  // backslashes of the first; true when it ran to its end.
  bool RunFrom(const TValueSource& source, const std::string& value, const std::vector<TItem>& items,
               size_t next) {
    Sql("SET standard_conforming_strings TO on");
    std::string keys = source.keys + " " + SettingKeys(items[next].backslashes);
    for (size_t i = next; i < items.size(); ++i)
      keys += " " + items[i].keys + (items[i].isSwitch ? "" : " -Mes \"" + ItemLead(i) + "%LastErrText\"");
    source.provide(*this, value);
    statements_.clear();
    return Run(keys);
  }

  // A statement sent has the shape the harmless value gives it, and the
  // server read it as it read that one.
  void CheckSent(const TItem& item, size_t index, const std::string& statement, const std::string& value,
                 const std::string& who, std::vector<std::string>& faults) const {
    if (item.isSwitch) return;
    if (item.refusedAlways) {
      faults.push_back(who + item.label + ": a value that is no number went into code: «" + statement + "»");
      return;
    }
    const bool harmless = value == kHarmless;
    // A statement the server reads otherwise than the program (its
    // statement splitter) fails to parse there.
    const std::string failure = ErrorOf(index);
    if (failure.find("syntax error") != std::string::npos || failure.find("unterminated") != std::string::npos ||
        (harmless && !failure.empty()))
      faults.push_back(who + item.label + ": the server refused «" + statement + "»: " + failure);
    if (harmless && !Matches(statement, item.expected))
      faults.push_back(who + item.label + ": «" + statement + "», not «" + item.expected + "»");
    const TShape shape = ShapeOf(statement, item.backslashes);
    const TShape meant = ShapeOf(item.expected, item.backslashes);
    if (!harmless && shape != meant)
      faults.push_back(who + item.label + ": «" + statement + "» reads " + Joined(shape) + ", not " + Joined(meant));
  }

  // A statement refused is one with a hostile value, and the refusal names
  // the value.
  void CheckRefused(const TValueSource& source, size_t reference, const TItem& item, const std::string& value,
                    const std::string& who, std::vector<std::string>& faults) const {
    if ((value == kHarmless && !item.refusedAlways) || item.isSwitch)
      faults.push_back(who + item.label + ": the run stopped\n" + Messages());
    else if (!Said("запрос не выполнен") || !(Said(item.refused) || Said(source.RefusedAs(reference))))
      faults.push_back(who + item.label + ": the run stopped without naming " + item.refused + "\n" + Messages());
  }

  // The error text a statement's -TryExec left; empty when it ran.
  std::string ErrorOf(size_t item) const {
    const std::string lead = ItemLead(item);
    for (const std::string& text : messages_)
      if (text.rfind(lead, 0) == 0) return text.substr(lead.size());
    return "(no word of it)";
  }

  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += "    " + text + "\n";
    return all;
  }

private:
  TDebugProc savedDebug_ = nullptr;
  std::vector<std::string> statements_;
  std::optional<std::string> savedRuntime_;
};

// The row of vals opened as B.
const char* const kRowKeys = "-Open B \"select v from vals\" ";

// A dialog whose one screen the user works on as the action says, over the
// row of vals.
std::function<void(LirnSqlPlaces&, const std::string&)> RowOnTheDialog(std::function<void(TDlgForm&)> action) {
  return [action](LirnSqlPlaces& test, const std::string& value) {
    test.PutRow(value);
    test::PlayOnTheDialog(action);
  };
}

// The variables of the sources are none of those the commands set (M, K
// and C).
std::vector<TValueSource> ValueSources(const std::string& folder) {
  const std::string loaded = folder + "/load.txt";
  const std::string reports = folder + "/env/";
  std::vector<TValueSource> sources = {
      {"typed", "-Dialog Edit Var N Show", {"%N", "[=N]"}, {"переменной N"},
       [](LirnSqlPlaces&, const std::string& value) { test::TypeIntoTheDialog({value}); },
       [](const std::string& value) { return !HasLineBreak(value); }},
      {"a row's", kRowKeys, {"[*B.V]"}, {"поля B.V"},
       [](LirnSqlPlaces& test, const std::string& value) { test.PutRow(value); }},
      // What the dialog offers from rows, chosen as a user chooses.
      {"a combo box's alternative from a row, picked by key",
       kRowKeys + std::string("-Dialog ComboBox Var P Table B \"[*B.V]\" \"Значение\" Show"), {"%P"},
       {"переменной P"}, RowOnTheDialog(test::PickFirstByKey),
       // The line of a combo box's edit holds no line break.
       [](const std::string& value) { return !HasLineBreak(value); }},
      {"a radio group's alternative from a row, chosen by ItemIndex",
       kRowKeys + std::string("-Dialog RadioGroup Var P Table B \"[*B.V]\" \"Значение\" ItemIndex 0 Show"),
       {"%P"}, {"переменной P"}, RowOnTheDialog(test::TakeAsOffered)},
      {"an alternative written with a row's field",
       kRowKeys + std::string("-Dialog ComboBox Var P Mode List Item \"[*B.V]\" \"Значение\" ItemIndex 0 Show"),
       {"%P"}, {"переменной P"}, RowOnTheDialog(test::TakeAsOffered)},
      {"replacements read from a row",
       kRowKeys + std::string("-Dialog Edit Var P InvVar I Replace 1 \"[*B.V]\" InvReplace 1 \"[*B.V]\" Show"),
       {"%P", "%I"}, {"переменной P", "переменной I"},
       [](LirnSqlPlaces& test, const std::string& value) {
         test.PutRow(value);
         test::TypeIntoTheDialog({"1"});
       }},
      {"check items from a row, the item's own variable and the list's",
       kRowKeys + std::string("-Dialog CheckListBox Var L Table B \"[*B.V];;G;1\" \"Свой\" "
                              "Table B \"[*B.V];;;1\" \"Общий\" Show"),
       {"%G", "%L"}, {"переменной G", "переменной L"}, RowOnTheDialog(test::TakeAsOffered)},
      // A file's bytes.
      {"a loaded file", "", {"[LOAD " + loaded + "]"}, {"файла " + loaded},
       [](LirnSqlPlaces& test, const std::string& value) { test.PutFile("load.txt", value); }},
      // A formula of a typed value.
      {"a formula of a typed value", "-Dialog Edit Var N Show", {"[?VarVal('N') + '']"},
       {"VarVal('N') + ''"},
       [](LirnSqlPlaces&, const std::string& value) { test::TypeIntoTheDialog({value}); },
       [](const std::string& value) { return !HasLineBreak(value); }},
      // The names of files -CopyFiles could not copy, in its own words.
      {"the name of a file not copied", "", {"%LastErrText"}, {"переменной LastErrText"},
       [](LirnSqlPlaces& test, const std::string& value) { test.PutUncopiableFile(value); }, NamesAFile,
       [](const std::string& value) {
         return "Некоторые файлы скопировались некорректно. Количество таких файлов: 1.\r\nфайл: " + value;
       },
       TFit::AnyText, "-CopyFiles \"" + folder + "/from/?*\" \"" + folder + "/to\""},
      // The report's file in the folder of reports the environment names.
      {"the report folder of the environment",
       "-RepFormat Text -RepQ \"select 1 as n\" -Width n 3 -RepBuild", {"%RepFile"}, {"переменной RepFile"},
       [](LirnSqlPlaces& test, const std::string& value) { test.PutReportBase(value); }, NamesAFile,
       [reports](const std::string& value) {
         return reports + value + "/QELLirn-" + std::to_string(::geteuid()) + "/lirn" + kAnyText + ".TXT";
       },
       TFit::AnyText},
      // A server's message quoting a row's value, copied with -Let.
      {"a server's message copied with -Let",
       kRowKeys + std::string("-TryExec \"select cast('x[*B.V]' as integer)\" -Let E \"%LastErrText\""), {"%E"},
       {"переменной E"}, [](LirnSqlPlaces& test, const std::string& value) { test.PutRow(value); },
       [](const std::string&) { return true; },
       [](const std::string& value) { return kAnyText + std::string("x") + value + kAnyText; },
       TFit::Whole, "", 1},
  };
  // The typed and the row's values meet every command at every place.
  sources[0].sampled = sources[1].sampled = false;
  return sources;
}

TEST_F(LirnSqlPlaces, AValueFromDataKeepsTheShapeOfEveryStatementOrTheRunStopsBeforeSendingIt) {
  std::vector<std::string> faults;
  std::vector<std::string> values = {kHarmless};
  values.insert(values.end(), std::begin(kHostile), std::end(kHostile));
  const std::vector<TValueSource> sources = ValueSources(dir_);
  for (size_t s = 0; s < sources.size(); ++s) {
    const TValueSource& source = sources[s];
    for (size_t reference = 0; reference < source.references.size(); ++reference) {
      for (size_t v = 0; v < values.size(); ++v) {
        if (!source.carries(values[v])) continue;
        // Half the runs start with backslashes as text, half with them
        // escaping, each switching to the other reading half way.
        Check(source, s, reference, values[v], v % 2 == 1, faults);
      }
    }
  }
  std::string shown;
  for (size_t i = 0; i < faults.size() && i < 100000; ++i) shown += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << shown;
}


// The cases of the places and commands above as a report's author and an
// attacker meet them, read back from the table and the report.
struct TSqlCase {
  const char* what;
  const char* typed;  // into the dialog's edit N; nullptr: no dialog
  const char* row;    // the row of vals, opened as B; nullptr: none
  std::string keys;
  bool runs;
  std::vector<std::string> added;  // the names of people 9, 10 ... afterwards
  const char* listed = nullptr;    // a name the report lists
  const char* said = nullptr;      // a piece of the run's messages
};

TEST_F(LirnSqlPlaces, AuthorsAndAttackersMeetTheRulesInWholeScripts) {
  const std::string report = "-RepFormat Text -File \"" + Path("r.txt") + "\" -Width name 40 -RepBuild";
  const auto listing = [&report](const std::string& where) {
    return "-RepQ \"select name from people where " + where + " order by id\" " + report;
  };
  const std::string longHostile = "zzzzzzzzzzzzzzzzzzzz' or name = 'secret";
  // A statement as the server should read it, each "@" standing for the
  // reference, written as a key script writes it.
  const auto exec = [](const std::string& sql, const std::string& reference = "%N") {
    std::string text;
    size_t from = 0;
    for (size_t at; (at = sql.find('@', from)) != std::string::npos; from = at + 1)
      text += AsScriptText(sql.substr(from, at - from)) + reference;
    return "-Exec \"" + text + AsScriptText(sql.substr(from)) + "\"";
  };
  const std::string insertNine = "insert into people(id, name) values (9, ";
  // A source read forward whose query turns the server to reading
  // backslashes as escapes: the server tells of it only when the last of
  // its rows, still to come, has been read.
  const std::string forwardSwitch =
      "-Open B \"select g, set_config('standard_conforming_strings', 'off', false) as s "
      "from generate_series(1, 500) g\" ";
  const TSqlCase cases[] = {
      {"a DO body's literal", "a'); delete from people; --", nullptr,
       "-Exec \"do $$ begin insert into people(id, name) values (9, '%N'); end $$\"", true,
       {"a'); delete from people; --"}},
      {"a backslash before a typed value", "' or name=$$secret$$ --", nullptr,
       "-Exec \"insert into people(id, name) values (9, E'\\%N')\"", true, {"' or name=$$secret$$ --"}},
      {"a backslash before a row's value where the server reads it", nullptr, "'); delete from people; --",
       "-Exec \"set standard_conforming_strings = off\" -Exec \"insert into people(id, name) values (9, "
       "'C:\\\\[*B.V]')\"",
       true, {"C:'); delete from people; --"}},
      {"a setting changed between statements", "\\' or name=$$secret$$ --", nullptr,
       "-Exec \"select '%N' as probe\" -Exec \"set standard_conforming_strings = off\" " +
           listing("name = '%N'"),
       true, {}, nullptr, nullptr},
      {"a setting changed by a source still read", "\\' or name=$$secret$$ --", nullptr,
       forwardSwitch + listing("name = '%N'"), true, {}, nullptr, nullptr},
      {"a value stored after a source still read that changed the setting", "\\' or name=$$secret$$ --", nullptr,
       forwardSwitch + "-Exec \"insert into people(id, name) values (9, '%N')\"", true,
       {"\\' or name=$$secret$$ --"}},
      {"a semicolon of a value after an escaped quote", "a; b", nullptr,
       "-Exec \"set standard_conforming_strings = off\" -Exec \"insert into people(id, name) values (9, "
       "'it\\\\'s'); insert into people(id, name) values (10, '%N')\"",
       true, {"it's", "a; b"}},
      {"slices of a typed name", "Иванов", nullptr,
       "-Exec \"insert into people(id, name) values (9, '[RIGHT4;%N]'), (10, '[T3;%N]'), (11, '[R8;%N]'), "
       "(12, '[MID2;3;[=N]]'), (13, '[+[=N]]')\"",
       true, {"анов", "Ива", "  Иванов", "ван", "Иванов"}},  // "+" cases Latin letters alone
      {"slices of a typed number", "19", nullptr,
       "-Exec \"insert into people(id, name) values ([RIGHT1;%N], 'x'), (1[MID2;1;[=N]], 'y')\"", true,
       {"x", "y"}},
      {"a slice of a condition for a number", "999 or true", nullptr,
       "-Exec \"delete from people where id = [MID4;100;%N]\"", false, {}, nullptr, "переменной N"},
      {"a row's long value cut inside a literal", nullptr, longHostile.c_str(),
       listing("name = '[RIGHT40;[*B.V]]'"), true, {}, nullptr, nullptr},
      {"a row's name sliced inside a literal", nullptr, "O'Brien", listing("name = '[RIGHT7;[*B.V]]'"), true, {},
       "O'Brien"},
      {"three backslashes before a value in an escape literal", "' or name=$$secret$$ --", nullptr,
       exec(insertNine + "E'\\\\\\@')"), true, {"\\' or name=$$secret$$ --"}},
      {"a Unicode literal", "Иванов", nullptr, exec(insertNine + "U&'@')"), false, {}, nullptr, "переменной N"},
      {"a bit string", "101", nullptr, exec(insertNine + "(B'@')::int::text)"), true, {"5"}},
      {"a quote in a bit string", "1' || '0", nullptr, exec(insertNine + "(B'@')::int::text)"), false, {}, nullptr,
       "переменной N"},
      {"quoted names", "q\" , 'secret' as \"r", nullptr,
       exec("insert into people(id, name) select 9, \"@\" from (select 'Z' as \"@\") s"), true, {"Z"}},
      {"a nested comment", "*/ */, (select name from people where id = 3)) --", nullptr,
       exec("insert into people(id, name) values (9 /* a /* @ */ b */, 'Z')"), true, {"Z"}},
      {"tagged dollar quotes", "Ива$нов$", nullptr, exec(insertNine + "$a$@$a$)"), true, {"Ива$нов$"}},
      {"the tag of the dollar quotes", "x$a$ || (select name from people where id = 3) || $a$", nullptr,
       exec(insertNine + "$a$@$a$)"), false, {}, nullptr, "переменной N"},
      {"a DO body in a literal", "a'); delete from people; end; --", nullptr,
       exec("do 'begin " + insertNine + "''@''); end'"), false, {}, nullptr, "переменной N"},
      {"a DO body in an escape literal", nullptr, "a'); delete from people; end; --",
       exec("do E'begin " + insertNine + "''@''); end'", "[*B.V]"), false, {}, nullptr, "поля B.V"},
      {"a function's body in a literal", "a'); delete from people; --", nullptr,
       exec("create function pg_temp.qel_add() returns void language sql as '" + insertNine + "''@'')'") +
           " -Exec \"select pg_temp.qel_add()\"",
       false, {}, nullptr, "переменной N"},
      {"EXECUTE in a DO body", "a'); delete from people; --", nullptr,
       exec("do $$ begin execute 'insert into people(id, name) values (9, ' || quote_literal('@') || ')'; end $$"),
       false, {}, nullptr, "переменной N"},
      {"EXECUTE of a text built in a DO body", "a'); delete from people; --", nullptr,
       exec("do $$ declare s text := '" + insertNine + "''@'')'; begin execute s; end $$"), false, {}, nullptr,
       "переменной N"},
      {"a query's text a function runs", "x' or name = 'secret", nullptr,
       "-RepQ \"select query_to_xml('select name from people where name = ''%N''', false, false, '')::text "
       "as name\" " + report,
       false, {}, nullptr, "переменной N"},
      {"a backslash in a function's body called under the other setting", "x\\'); delete from people; --", nullptr,
       exec("create function pg_temp.qel_add() returns void language sql as $$ " + insertNine + "'@') $$") +
           " -Exec \"set standard_conforming_strings = off\" -Exec \"select pg_temp.qel_add()\"",
       false, {}, nullptr, "переменной N"},
      {"LIKE with ESCAPE", "O!'Br_en", nullptr, listing("name like '%N' escape '!'"), true, {}, "O'Brien"},
      {"an array", "O'Brien", nullptr, listing("name = any('{%N}'::text[])"), true, {}, "O'Brien"},
      {"a number before a cast", "2", nullptr, listing("id = %N::int"), true, {}, "O'Brien"},
      {"code before a cast", "2::int or true", nullptr, listing("id = %N::int"), false, {}, nullptr, "переменной N"},
      {"a semicolon in values of two statements of one text", "a\\'; b", nullptr,
       "-Exec \"set standard_conforming_strings = off\" " +
           exec(insertNine + "'@'); insert into people(id, name) values (10, '@')"),
       true, {"a\\'; b", "a\\'; b"}},
      {"slices of slices", "Петров-Водкин", "O'Brien",
       "-Exec \"insert into people(id, name) values (9, '[RIGHT5;[MID2;9;%N]]'), (10, '[T5;[*B.V]]')\"", true,
       {"в-Вод", "O'Bri"}},
  };
  for (const TSqlCase& c : cases) {
    SCOPED_TRACE(c.what);
    RefillPeople();
    Sql("SET standard_conforming_strings TO on");
    std::string keys = c.keys;
    if (c.row) {
      PutRow(c.row);
      keys = "-Open B \"select v from vals\" " + keys;
    }
    if (c.typed) {
      test::TypeIntoTheDialog({c.typed});
      keys = "-Dialog Edit Var N Show " + keys;
    }
    DeleteFile(Path("r.txt"));
    EXPECT_EQ(Run(keys), c.runs) << keys << "\n" << Messages();
    Sql("SET standard_conforming_strings TO on");
    std::vector<std::string> names = {"Иванов", "O'Brien", "secret", "[?6*7]"};
    names.insert(names.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(Column("select name from people order by id"), names) << keys;
    const std::string listed = Read(Path("r.txt"));
    EXPECT_EQ(listed.find("secret"), std::string::npos) << listed;
    EXPECT_NE(listed.find(c.listed ? c.listed : ""), std::string::npos) << listed;
    if (c.said) {
      EXPECT_TRUE(Said(c.said)) << Messages();
    }
  }
}

}  // namespace
}  // namespace qel
