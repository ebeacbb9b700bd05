// The test database of the data layer's server tests: a database of this
// program's own (named with pgtest::UniqueName), loaded from qel_test.sql
// beside the tests on first use and dropped when the program ends.
#pragma once

#include <string>

#include "tests/pgtest.h"

namespace qel::datapg {

// The database's name; made and loaded on the first call.
const std::string& DatabaseName();
// The program's own connection string of the test database:
// "HostName=...;Port=...;Database=...;User=...;Password=...;Protocol=postgresql-8".
std::string ConnectionString();
// Runs statements on the test database (its own short-lived connection).
void Exec(const std::string& sql);

}  // namespace qel::datapg
