// The Microsoft SQL Server driver, over FreeTDS DB-Library.
//
// The login asks for client charset CP1251, so texts travel in the
// program's own encoding both ways, and names the application. Values that
// must go into statement texts go through MsSqlLiteral (zmssqltext.h); a
// stored-procedure call whose arguments allow it goes by RPC instead.
//
// DB-Library reports through two process-wide handlers; they hand every
// message to the connection it belongs to, which raises it as
// EZDatabaseError with the server's or the library's text when the call
// that caused it returns.
//
// The session is set up with TEXTSIZE at its maximum (DB-Library cuts texts
// and blobs at 4 KB otherwise) and with the isolation level of the
// connection. A statement that fails inside a transaction is raised; when
// the server has rolled the transaction back because of it, the message
// says so and the connection is no longer in a transaction.
#pragma once

#include <memory>

#include "platform/zdb/zdriver.h"

namespace qel::zdb {

std::shared_ptr<TZDriverConnection> CreateMsSqlDriver();

}  // namespace qel::zdb
