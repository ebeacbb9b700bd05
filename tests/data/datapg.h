// The test database of the data layer's server tests: a database of this
// program's own (named with pgtest::UniqueName), loaded from qel_test.sql
// beside the tests on first use and dropped when the program ends.
#pragma once

#include <functional>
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
// Runs the body in a fresh process of the test program (which runs only
// the current test) on a database of the child's own, which it drops again;
// the child's exit code says whether its checks held. For what happens once
// per process, as the loading of the settings. QEL_SETTINGS_INPROCESS=1 runs
// the body in this process instead, to see which check failed (run one test
// at a time then).
void InFreshProcess(const std::function<void()>& body);

}  // namespace qel::datapg
