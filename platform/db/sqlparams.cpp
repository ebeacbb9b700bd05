/*
 * Scans SQL text once from left to right for ":" parameter marks, stepping over quoted texts and
 * comments whole so that a colon inside them is never seen. Each mark records its offset and
 * length in the original string. The replacing function relies on these to copy the text between
 * marks unchanged, so it must be given the same string that was scanned.
 */
#include "platform/db/sqlparams.h"

namespace qel {

namespace {

bool IsParamNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// The end of a quoted text that starts at `start` (the quote), past its
// closing quote; a doubled quote (or, with escapeSlash, a backslash) keeps
// the text open.
std::size_t SkipQuoted(const std::string& sql, std::size_t start, bool escapeSlash) {
  const char quote = sql[start];
  std::size_t i = start + 1;
  while (i < sql.size()) {
    const char c = sql[i];
    if (escapeSlash && c == '\\') {
      // A trailing backslash can carry i past the end; the loop then stops and the text's size is
      // returned.
      i += 2;
      continue;
    }
    if (c == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

}  // namespace

std::vector<TSqlParameterMark> FindSqlParameters(const std::string& sql, bool escapeSlash,
                                                 bool /*escapeRepeat*/) {
  std::vector<TSqlParameterMark> marks;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = SkipQuoted(sql, i, escapeSlash);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      // Stops on the newline itself, which the next pass takes as a plain character.
      i = end == std::string::npos ? n : end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == ':') {
      if (i + 1 < n && (sql[i + 1] == ':' || sql[i + 1] == '=')) {
        // "::" casts and ":=" assigns; neither starts a parameter.
        i += 2;
        while (i < n && sql[i] == ':') ++i;
      } else if (i + 1 < n && sql[i + 1] == '"') {
        const std::size_t end = SkipQuoted(sql, i + 1, false);
        // For :"A B" at offset 0, end is 6, so three characters from offset 2 give the name
        // without colon or quotes.
        std::string name = sql.substr(i + 2, end - i - 3);
        marks.push_back({std::move(name), i, end - i});
        i = end;
      } else {
        std::size_t j = i + 1;
        while (j < n && IsParamNameChar(static_cast<unsigned char>(sql[j]))) ++j;
        // A lone colon yields no mark.
        if (j > i + 1) marks.push_back({sql.substr(i + 1, j - i - 1), i, j - i});
        i = j;
      }
    } else {
      ++i;
    }
  }
  return marks;
}

std::string ReplaceSqlParameters(const std::string& sql,
                                 const std::vector<TSqlParameterMark>& marks, TParamStyle style,
                                 const std::vector<int>& numbers) {
  std::string result;
  result.reserve(sql.size());
  std::size_t from = 0;
  // Marks must be ascending and must not overlap, since each gap is measured from the previous
  // mark's end.
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const TSqlParameterMark& mark = marks[k];
    result.append(sql, from, mark.position - from);
    if (style == psInterbase) {
      result += '?';
    } else {
      result += '$';
      // Marks may share a number: {1, 1} turns "a=:x or b=:x" into "a=$1 or b=$1".
      result += std::to_string(numbers[k]);
    }
    from = mark.position + mark.length;
  }
  result.append(sql, from, std::string::npos);
  return result;
}

}  // namespace qel
