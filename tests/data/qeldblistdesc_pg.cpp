// The value keywords COUNTER and COUNTERn take their keys from the server's
// counters through the current counter.
#include <gtest/gtest.h>

#include "core/qelcls.h"
#include "data/qelcounter.h"
#include "data/qeldblistdesc.h"
#include "data/qelzeosdb.h"
#include "platform/db/params.h"
#include "tests/data/datapg.h"

namespace qel {
namespace {

class ListKeywordsServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that call, so it is checked here
    // before the counters are touched.
    if (IsSkipped() || HasFatalFailure()) return;
    datapg::Exec("UPDATE counters SET value = CASE id WHEN 0 THEN 100 WHEN 5 THEN 500 ELSE 41 END");
    ServerKind = dbkPGS;
  }
  void TearDown() override {
    ServerKind = saved_;
    pgtest::PgTest::TearDown();
  }

  // Read when the fixture is built, before SetUp changes ServerKind, so TearDown restores the
  // right kind even after a skipped SetUp.
  Integer saved_ = ServerKind;
};

Variant Assigned(const std::string& keyword) {
  TDBPropDesc prop(nullptr);
  prop.SetParamName(keyword);
  TParams params;
  TParam* param = params.CreateParam(ftInteger, "ID", ptInput);
  prop.AssignTo(param);
  return param->Value();
}

TEST_F(ListKeywordsServer, CounterKeywordsTakeTheServersNextKeys) {
  GetZConnection(datapg::ConnectionString() + ";LibraryLocation=keywords");
  ASSERT_NE(CurrentCounter(), nullptr);
  EXPECT_EQ(VarToStr(Assigned("COUNTER")), "101");
  // Case does not matter, and both spellings draw on counter 5: set to 500 in SetUp, it gives 501
  // and then 502.
  EXPECT_EQ(VarToStr(Assigned("counter5")), "501");
  EXPECT_EQ(VarToStr(Assigned("COUNTER5")), "502");
  EXPECT_EQ(VarToStr(Assigned("COUNTER7")), "42");
}

}  // namespace
}  // namespace qel
