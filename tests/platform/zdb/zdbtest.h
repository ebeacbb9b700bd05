// Fixtures of the database access tests: a connection to the test server
// and tables and functions of this process, dropped when the test ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pgtest.h"
#include "platform/rtl/variant.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "platform/zdb/zdbtypes.h"

namespace qel::zdbtest {

// Tries each attempt in turn; answers the names of those the waiting link
// refused as busy.
template <std::size_t N>
std::vector<std::string> RefusedAsBusy(
    const std::pair<const char*, std::function<void()>> (&attempts)[N]) {
  std::vector<std::string> refused;
  for (const auto& [what, attempt] : attempts) {
    try {
      attempt();
    } catch (const EZLinkBusy&) {
      refused.push_back(what);
    }
  }
  return refused;
}

// A connection to the test server (protocol "postgresql-8"), not connected.
std::unique_ptr<TZConnection> MakeConnection();

// A connected connection; what Table and Function make is dropped in
// TearDown.
class ZdbTest : public pgtest::PgTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // CREATE TABLE <name>_<pid> (columns); answers the table's name.
  std::string Table(const std::string& name, const std::string& columns);
  // CREATE FUNCTION <name>_<pid>(arguments) <rest>; answers its name.
  std::string Function(const std::string& name, const std::string& arguments,
                       const std::string& rest);
  void Exec(const std::string& sql) { conn->ExecuteDirect(sql); }
  // A query on the connection with the text set (not opened).
  std::unique_ptr<TZQuery> Query(const std::string& sql);
  // The first field of the first row of a statement.
  Variant Scalar(const std::string& sql);

  std::unique_ptr<TZConnection> conn;

private:
  std::vector<std::string> drops_;
};

}  // namespace qel::zdbtest
