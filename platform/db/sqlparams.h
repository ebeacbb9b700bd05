// Reading the parameters of an SQL text: ":NAME" marks a parameter (letters,
// digits, "_", "$" and windows-1251 letters; ":"NAME WITH BLANKS"" in double
// quotes); "::" is a cast and stays; texts in single quotes, identifiers in
// double quotes and comments ("--" to the end of the line, "/* */") are
// passed over. With escapeSlash a backslash makes the next character plain;
// with escapeRepeat a doubled quote inside quotes is the quote itself (the
// SQL rule, always applied to single quotes here).
#pragma once

#include <string>
#include <vector>

namespace qel {

// How the marks are written back: "?" each (psInterbase), or "$n" with the
// number of the mark's parameter (psPostgreSQL, and psSimulated for servers
// whose client fills the values in).
enum TParamStyle { psInterbase, psPostgreSQL, psSimulated };

struct TSqlParameterMark {
  std::string name;
  std::size_t position = 0;  // of the ":" in the text
  std::size_t length = 0;    // of the whole mark
};

// The parameter marks of the text, in order.
std::vector<TSqlParameterMark> FindSqlParameters(const std::string& sql, bool escapeSlash,
                                                 bool escapeRepeat);

// The text with every mark replaced: numbers[i] is the 1-based number
// written for mark i in the "$n" styles.
std::string ReplaceSqlParameters(const std::string& sql,
                                 const std::vector<TSqlParameterMark>& marks, TParamStyle style,
                                 const std::vector<int>& numbers);

}  // namespace qel
