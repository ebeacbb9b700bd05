// Whole reports over the test server: the road fixture with the report
// fixture's tables in a schema of the test program's own, and the report
// sources made on the test connection.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "data/qelzeos.h"
#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/pgconnect.h"
#include "tests/report/output/lirn_road_fixture.h"

namespace qel {

inline TZConnection* roadConnection = nullptr;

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

class LirnServerRoad : public test::LirnRoadTest {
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
    // The report model's fixture, whichever report folder's tests include this.
    const std::string data = QEL_TEST_DATA;
    std::ifstream in(data.substr(0, data.rfind("/report/")) + "/report/model/lirn_test.sql",
                     std::ios::binary);
    ASSERT_TRUE(in.good());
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
  // The first column of a query's rows, read on the test's connection.
  std::vector<std::string> Column(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection_.get());
    query->SQL()->SetText(sql);
    query->Open();
    std::vector<std::string> values;
    for (; !query->Eof(); query->Next()) values.push_back(query->Fields()->Fields(0)->AsString());
    return values;
  }

  std::string schema_;
  std::unique_ptr<TZConnection> connection_;
  TRoadDataSets factory_;
  TIntfRef<IrDataSets> saved_;
};

}  // namespace qel
