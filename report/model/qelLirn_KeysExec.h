// The keys that change the database instead of reading it: EXEC and TRYEXEC
// run one SQL statement (EXEC ends the run when it fails, TRYEXEC keeps the
// error in "LastErrText"), and INSERTINTOTABLE copies every record of a
// report source into a database table, field by field or through format
// strings, never raising: its error text goes to "LastErrText".
#pragma once

namespace qel {

// Installs the handlers of these keys in the key table.
void RegisterLirnExecKeys();

}  // namespace qel
