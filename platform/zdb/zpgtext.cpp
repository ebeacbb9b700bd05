#include "platform/zdb/zpgtext.h"

#include <algorithm>
#include <cctype>

#include "platform/db/sqlparams.h"

namespace qel::zdb {

namespace {

bool IsIdentChar(unsigned char c) noexcept {
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

// The end of a dollar-quote tag that starts at `i` ("$tag$" or "$$"), or npos.
std::size_t DollarTagEnd(const std::string& sql, std::size_t i) {
  std::size_t j = i + 1;
  if (j < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[j])))) return std::string::npos;
  while (j < sql.size() && IsIdentChar(static_cast<unsigned char>(sql[j]))) ++j;
  return j < sql.size() && sql[j] == '$' ? j + 1 : std::string::npos;
}

enum class TPgPiece { Plain, Semicolon, Blank, String, Comment };

// The piece of text that starts at `i`: where it ends and what it is. The
// statement splitter and the search for parameter marks both read the text
// through here, so they agree on every quote: '...' with doubled quotes
// (and backslash escapes where the server reads them), E'...' with
// backslash escapes, "..." names, $tag$ bodies, "--" comments to the end of
// the line (CR or LF) and nested "/* */" comments.
std::pair<std::size_t, TPgPiece> ReadPgPiece(const std::string& sql, std::size_t i, bool plainBackslashes) {
  const std::size_t n = sql.size();
  const char c = sql[i];
  if (c == ';') return {i + 1, TPgPiece::Semicolon};
  if (c == '\'' || c == '"') {
    // E'...' strings take backslash escapes, and so do the others where the
    // server reads them; every quote doubles.
    const bool escapeString = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                              (i < 2 || !IsIdentChar(static_cast<unsigned char>(sql[i - 2])));
    const bool backslashes = c == '\'' && (escapeString || plainBackslashes);
    std::size_t next = i + 1;
    while (next < n) {
      if (backslashes && sql[next] == '\\') {
        next += 2;
        continue;
      }
      if (sql[next] == c) {
        if (next + 1 < n && sql[next + 1] == c) {
          next += 2;
          continue;
        }
        ++next;
        break;
      }
      ++next;
    }
    // A quoted name is plain text here: a mark may be written :"NAME".
    return {std::min(next, n), c == '\'' ? TPgPiece::String : TPgPiece::Plain};
  }
  if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
    // The server ends the comment at either line break, a lone CR as well.
    const std::size_t end = sql.find_first_of("\r\n", i);
    return {end == std::string::npos ? n : end, TPgPiece::Comment};
  }
  if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
    int depth = 1;
    std::size_t next = i + 2;
    while (next < n && depth > 0) {
      if (sql.compare(next, 2, "/*") == 0) {
        ++depth;
        next += 2;
      } else if (sql.compare(next, 2, "*/") == 0) {
        --depth;
        next += 2;
      } else {
        ++next;
      }
    }
    return {next, TPgPiece::Comment};
  }
  if (c == '$' && (i == 0 || !IsIdentChar(static_cast<unsigned char>(sql[i - 1])))) {
    const std::size_t tagEnd = DollarTagEnd(sql, i);
    if (tagEnd != std::string::npos) {
      const std::string tag = sql.substr(i, tagEnd - i);
      const std::size_t close = sql.find(tag, tagEnd);
      return {close == std::string::npos ? n : close + tag.size(), TPgPiece::String};
    }
  }
  if (std::isspace(static_cast<unsigned char>(c))) return {i + 1, TPgPiece::Blank};
  return {i + 1, TPgPiece::Plain};
}

}  // namespace

std::vector<TPgStatementText> SplitPgStatements(const std::string& sql, bool plainBackslashes) {
  std::vector<TPgStatementText> statements;
  TPgStatementText current;
  bool hasContent = false;
  auto finish = [&] {
    if (hasContent) {
      const std::string& text = current.Text;
      std::size_t lead = 0, end = text.size();
      while (lead < end && static_cast<unsigned char>(text[lead]) <= ' ') ++lead;
      while (end > lead && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
      for (auto& [begin, stop] : current.Quoted) {
        begin -= lead;
        stop -= lead;
      }
      current.Text = text.substr(lead, end - lead);
      statements.push_back(std::move(current));
    }
    current = TPgStatementText();
    hasContent = false;
  };
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto [next, piece] = ReadPgPiece(sql, i, plainBackslashes);
    if (piece == TPgPiece::Semicolon) {
      current.End = next;
      finish();
    } else {
      hasContent |= piece == TPgPiece::Plain || piece == TPgPiece::String;
      if (piece == TPgPiece::String || piece == TPgPiece::Comment)
        current.Quoted.emplace_back(current.Text.size(), current.Text.size() + (next - i));
      current.Text.append(sql, i, next - i);
    }
    i = next;
  }
  current.End = sql.size();
  finish();
  return statements;
}

namespace {

// Inside the brackets of a subscript the server reads ":" as the bound
// separator of a slice (a[1:2], a[lo:hi], a[2:]): such a colon, one after
// an operand or before a digit, is blanked out of the text that is searched
// for marks. A colon after "[" before a name (a[:P]) stays a mark, and
// "::" casts are left to the search.
void BlankSliceColons(std::string& plain) {
  int depth = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '[') ++depth;
    else if (c == ']' && depth > 0) --depth;
    if (c != ':' || depth == 0) continue;
    const char next = i + 1 < plain.size() ? plain[i + 1] : '\0';
    if (next == ':' || next == '=' || (i > 0 && plain[i - 1] == ':')) continue;
    std::size_t before = i;
    while (before > 0 && plain[before - 1] == ' ') --before;
    const char previous = before > 0 ? plain[before - 1] : '\0';
    const bool afterOperand = previous == ')' || previous == ']' ||
                              (previous != '[' && IsIdentChar(static_cast<unsigned char>(previous)));
    if (afterOperand || std::isdigit(static_cast<unsigned char>(next))) plain[i] = ' ';
  }
}

}  // namespace

std::vector<TSqlParameterMark> FindPgParameters(const std::string& sql, bool plainBackslashes) {
  std::string plain = sql;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto [next, piece] = ReadPgPiece(sql, i, plainBackslashes);
    if (piece == TPgPiece::String || piece == TPgPiece::Comment)
      std::fill(plain.begin() + static_cast<std::ptrdiff_t>(i),
                plain.begin() + static_cast<std::ptrdiff_t>(next), ' ');
    i = next;
  }
  BlankSliceColons(plain);
  return FindSqlParameters(plain, false, true);
}

namespace {

// The first `count` words of a statement in upper case, comments and blanks
// between them passed over; fewer when the statement has fewer. A literal
// ends the words, so how backslashes read in one makes no difference here.
std::vector<std::string> LeadingWords(const std::string& sql, std::size_t count) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < sql.size() && words.size() < count) {
    const auto [next, piece] = ReadPgPiece(sql, i, false);
    if (piece == TPgPiece::Blank || piece == TPgPiece::Comment) {
      i = next;
      continue;
    }
    std::size_t end = i;
    while (end < sql.size() && IsIdentChar(static_cast<unsigned char>(sql[end]))) ++end;
    if (end == i) break;
    std::string word = sql.substr(i, end - i);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    words.push_back(std::move(word));
    i = end;
  }
  return words;
}

}  // namespace

bool IsPgSavepointCommand(const std::string& statement) {
  const std::vector<std::string> words = LeadingWords(statement, 3);
  if (words.empty()) return false;
  if (words[0] == "SAVEPOINT" || words[0] == "RELEASE") return true;
  if (words[0] != "ROLLBACK" || words.size() < 2) return false;
  const bool noise = words[1] == "WORK" || words[1] == "TRANSACTION";
  return words[1] == "TO" || (noise && words.size() > 2 && words[2] == "TO");
}

bool IsPgQuery(const std::string& statement) {
  // Brackets before the first word ("(select ...) union ...") are passed
  // over, as are comments; a literal ends them.
  std::size_t i = 0;
  while (i < statement.size()) {
    const auto [next, piece] = ReadPgPiece(statement, i, false);
    if (piece != TPgPiece::Blank && piece != TPgPiece::Comment && statement[i] != '(') break;
    i = next;
  }
  const std::vector<std::string> words = LeadingWords(statement.substr(i), 1);
  if (words.empty()) return false;
  const std::string& word = words.front();
  return word == "SELECT" || word == "WITH" || word == "VALUES" || word == "TABLE";
}

}  // namespace qel::zdb
