// How the PostgreSQL driver reads a statement text: where its statements
// end and where its parameter marks stand, both outside string constants,
// quoted names, comments and dollar-quoted bodies, found by one reading of
// the quotes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/db/sqlparams.h"

namespace qel::zdb {

// One statement of a text, with the spans (relative to the statement) of
// its string constants (plain, E'...' with backslash escapes, dollar-quoted)
// and comments as the splitter read them: no parameter mark is looked for
// there, so that marks and statements are found by one reading of quotes.
struct TPgStatementText {
  std::string Text;
  std::vector<std::pair<std::size_t, std::size_t>> Quoted;  // begin, end
  std::size_t End = 0;  // in the text split: past the semicolon that ends it
};

// The statements of a text: split at the semicolons outside quotes,
// quoted names, comments and dollar-quoted bodies; blank statements and
// statements of nothing but comments are left out. plainBackslashes tells
// whether the server reads a backslash in an ordinary literal '...' as an
// escape, as it does with standard_conforming_strings off.
std::vector<TPgStatementText> SplitPgStatements(const std::string& sql, bool plainBackslashes = false);

// The ":NAME" parameter marks of a text, outside what the splitter reads as
// string constants and comments.
std::vector<TSqlParameterMark> FindPgParameters(const std::string& sql, bool plainBackslashes = false);

// Whether the statement sets a savepoint, releases one or rolls back to one
// ("SAVEPOINT", "RELEASE", "ROLLBACK ... TO"), its leading comments passed over.
bool IsPgSavepointCommand(const std::string& statement);

// Whether the statement is a query that gives rows as a SELECT does: its
// first word, past comments and opening brackets, is SELECT, WITH, VALUES
// or TABLE.
bool IsPgQuery(const std::string& statement);

}  // namespace qel::zdb
