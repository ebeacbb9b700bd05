// A data set made for a data source whose master is found by a path from
// the application's current root.
#include <gtest/gtest.h>

#include "data/qeldsutil.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "tests/application/app_fixture.h"

namespace qel {

// Makes in-memory tables: the master path is what is tested, not the list.
class TPathDataSetFactory : public TInterfacedObject, public IrDataSets {
  QEL_CLASS(TPathDataSetFactory, TInterfacedObject)

public:
  TDataSet* CreateDataSet(TDataSetKind, TComponent* owner) override { return Create<TMemDataSet>(owner); }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }
};

QEL_RTTI(TPathDataSetFactory) { c.Implements<IrDataSets>(); }

namespace test {
namespace {

TEST_F(AppTest, AMasterPathStartsAtTheCurrentRoot) {
  Env()->SetDataSets(Create<TPathDataSetFactory>());
  std::unique_ptr<TComponent> form(Create<TComponent>(nullptr));
  auto* source = Create<TDataSource>(form.get());
  // Without a root the path finds nothing: the data set has no master.
  TDataSet* orphan = CreateDataSourceDataSetByPath(source, "Orphan", "GOODS", "", "", "MasterDS");
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(static_cast<TMemDataSet*>(orphan)->MasterSource(), nullptr);

  TQELRoot* first = Open("DOCS", "GOODS");
  TQELRoot* current = Open("DOCS", "GROUPS");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(current, nullptr);
  auto* ignored = Create<TDataSource>(first);
  ignored->SetName("MasterDS");
  auto* master = Create<TDataSource>(current);
  master->SetName("MasterDS");
  TDataSet* dataSet = CreateDataSourceDataSetByPath(source, "Detail", "GOODS", "", "ID", "MasterDS");
  ASSERT_NE(dataSet, nullptr);
  EXPECT_EQ(dataSet->Name(), "Detail");
  EXPECT_EQ(dataSet->Owner(), form.get());
  EXPECT_EQ(source->DataSet(), dataSet);
  EXPECT_EQ(static_cast<TMemDataSet*>(dataSet)->MasterSource(), master);
  // A path to something that is no data source gives no master.
  TDataSet* other = CreateDataSourceDataSetByPath(source, "Other", "GOODS", "", "", "NoSuchThing");
  EXPECT_EQ(static_cast<TMemDataSet*>(other)->MasterSource(), nullptr);
  Env()->DataSets = nullptr;
}

}  // namespace
}  // namespace test
}  // namespace qel
