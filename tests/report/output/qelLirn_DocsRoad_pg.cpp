// A whole report over a table of the test server: REPQ reads the sales of
// the report fixture through the data-set factory, grouped by region with
// totals, and the text document equals its golden file.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/qelcls.h"
#include "data/qelzeos.h"
#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"
#include "tests/pgconnect.h"
#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

TZConnection* roadConnection = nullptr;

// Statement objects over the test connection.
class TRoadDataSets : public TComponent, public IrDataSets {
  QEL_CLASS(TRoadDataSets, TComponent)

public:
  TRoadDataSets() : TComponent(nullptr) {}
  TDataSet* CreateDataSet(TDataSetKind, TComponent* owner) override {
    auto* query = Create<TInterfacedZQuery>(owner);
    query->SetConnection(roadConnection);
    return query;
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

QEL_RTTI(TRoadDataSets) { c.Implements<IrDataSets>(); }

class LirnDocsRoadPg : public test::LirnRoadTest {
protected:
  void SetUp() override {
    test::LirnRoadTest::SetUp();
    QEL_NEED_PG();
    schema_ = pgtest::UniqueName("lirn_road");
    connection_ = pgtest::ConnectToTestServer();
    roadConnection = connection_.get();
    Sql("SET client_min_messages TO warning");
    Sql("CREATE SCHEMA " + schema_);
    Sql("SET search_path TO " + schema_);
    std::ifstream in(std::string(QEL_TEST_DATA) + "/../model/lirn_test.sql", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Sql(Utf8ToCp1251(text.str()));
    saved_ = RootEnv->DataSets;
    RootEnv->SetDataSets(&factory_);
  }
  void TearDown() override {
    if (connection_) {
      RootEnv->DataSets = saved_;
      Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }
    roadConnection = nullptr;
    test::LirnRoadTest::TearDown();
  }
  void Sql(const std::string& text) { connection_->ExecuteDirect(text); }

  std::string schema_;
  std::unique_ptr<TZConnection> connection_;
  TRoadDataSets factory_;
  TIntfRef<IrDataSets> saved_;
};

TEST_F(LirnDocsRoadPg, ATextReportOverAServerTable) {
  const std::string file = Path("sales.txt");
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + file +
                  "\" -RepQ \"select region, city, amount, qty from sales order by id\""
                  " -Width region 8 -Width city 10 -Width amount 9 -Width qty 4"
                  " -GroupBy region Head Tail -Total amount,qty Sum -Head -Tail -RepBuild"));
  const std::string text = Read(file);
  const std::string golden = std::string(QEL_TEST_DATA) + "/road_sales.golden";
  if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(golden, text);
  EXPECT_EQ(text, Read(golden));
  EXPECT_NE(text.find("Казань"), std::string::npos);
}

}  // namespace
}  // namespace qel
