// What the SQL Server driver writes into statement texts. DB-Library has no
// parameters of ordinary statements, so a value that must go into SQL text
// goes through MsSqlLiteral, the one routine that writes values there:
//
//   null                  NULL
//   integers, booleans    decimal digits (booleans 1 and 0)
//   floats, money         invariant digits with a point ("12.5", "1e+20")
//   dates                 '20240305', '20240305 14:30:00.000', '14:30:00.000'
//                         (the forms SQL Server reads alike in every language)
//   texts                 N'...' with every quote doubled
//   bytes                 0x0A1B...
//
// A text holding a zero byte, a float that is not a number and a character
// outside windows-1251 are refused (EZDatabaseError or EConvertError), never
// altered.
//
// Stored-procedure calls go by RPC, where values travel apart from the text,
// whenever the statement is one EXEC of a procedure whose arguments are all
// parameter marks or constants (MsSqlRpcCall says when).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/db/sqlparams.h"
#include "platform/rtl/variant.h"

namespace qel {

class TParam;
class TParams;

namespace zdb {

std::string MsSqlLiteral(const Variant& value, TFieldType type);
std::string MsSqlLiteral(const TParam& param);

// The ":NAME" marks of a statement, read by SQL Server's rules: '...' and
// N'...' strings, "..." and [...] names (a doubled closing character stands
// for itself), "--" comments to the end of the line and nested "/* */"
// comments; a backtick is no quote. A text whose reading is not certain (an
// unclosed string, name or comment, a lone carriage return in a line
// comment) raises EZDatabaseError.
std::vector<TSqlParameterMark> FindMsSqlParameters(const std::string& sql);

// The text with every ":NAME" mark replaced by its parameter's literal
// (raises 'Parameter "X" not found' for a mark without one, and what
// FindMsSqlParameters raises). Without parameters the text is kept as it is.
std::string MsSqlStatementText(const std::string& sql, const TParams* params);

// The statement wrapped so that the server describes its columns without
// running it: "SET FMTONLY ON " + the statement text + a line break +
// "SET FMTONLY OFF". The line break ends a "--" comment that closes the
// statement, which would otherwise swallow the closing command and leave
// the connection describing instead of running every later statement.
std::string MsSqlDescribeText(const std::string& sql, const TParams* params);

// One argument of a procedure call: a parameter, or a constant as written.
struct TMsSqlRpcArg {
  std::string Name;              // "@name" when the call names it, else empty
  TParam* Param = nullptr;        // the parameter of a mark
  std::string Constant;          // NULL, a number or a quoted text, without a mark
  bool Output = false;           // written "OUTPUT" (or "OUT") after it
};

struct TMsSqlRpcCall {
  std::string Procedure;
  std::vector<TMsSqlRpcArg> Args;
};

// The call when the statement is "EXEC[UTE] procedure [args]" and nothing
// else, each argument a mark, NULL, a number or a quoted text; nullopt for
// any other statement and when there are no parameters.
std::optional<TMsSqlRpcCall> MsSqlRpcCall(const std::string& sql, const TParams* params);

}  // namespace zdb
}  // namespace qel
