/*
 * Runs ParamTagHint against a PostgreSQL server, with a factory in the environment that hands out
 * real queries. ParamTagHint gives the list its name and parameter text, the query turns these
 * into a select from the server function of that name, and the row that comes back supplies the
 * hint.
 */
#include "data/qelfieldutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "data/qelzeosdb.h"
#include "platform/classes/intf.h"
#include "platform/db/memdataset.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/data/datapg.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

TZConnection* FieldUtilConnection() { return GetZConnection(datapg::ConnectionString()); }

// The procedure text in a base of its own (in the data set its SetName would
// override the component's).
struct TFieldUtilProcText : public ISelectProc {
  std::string GetData() override { return std::string(); }
  void SetData(const std::string&) override {}
  std::string GetName() override { return std::string(); }
  void SetName(const std::string&) override {}
  std::string GetParams() override { return procParams; }
  std::string procParams;
};

// A list data set reduced to what the hint needs: a select from the
// function the list is named after, with the parameter text given.
class TFieldUtilListQuery : public TZQuery, public ILocationControl, public TFieldUtilProcText {
  QEL_CLASS(TFieldUtilListQuery, TZQuery)

public:
  explicit TFieldUtilListQuery(TComponent* owner) : TZQuery(owner) { SetConnection(FieldUtilConnection()); }
  void SetParams(const std::string& text) override {
    procParams = text;
    // The statement is built once, from the name held at this moment, so SetListID has to be
    // called before SetParams. With the name f and the text ":A, :B" it becomes "select * from
    // f(:A, :B)".
    SQL()->SetText("select * from " + listID + "(" + text + ")");
  }
  std::string GetListID() override { return listID; }
  void SetListID(const std::string& name) override { listID = name; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TZQuery::QueryInterface(iid, out);
  }
  // References are not counted here; the query lives as long as its component owner keeps it.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::string listID;
};

class TFieldUtilFactory : public TInterfacedObject, public IrDataSets {
  QEL_CLASS(TFieldUtilFactory, TInterfacedObject)

public:
  TDataSet* CreateDataSet(TDataSetKind, TComponent* owner) override {
    return Create<TFieldUtilListQuery>(owner);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  // Unlike the query, the factory counts its references, and nothing in this test deletes it
  // directly.
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }
};

}  // namespace

QEL_RTTI(TFieldUtilListQuery) {
  c.Implements<ILocationControl>();
  c.Implements<ISelectProc>();
}
QEL_RTTI(TFieldUtilFactory) {
  c.Implements<IrDataSets>();
}

namespace {

class FieldUtilServer : public pgtest::PgTest {};

TEST_F(FieldUtilServer, ParamTagHintReadsTheStoredList) {
  datatest::ScopedRootEnv env;
  env->SetDataSets(static_cast<IrDataSets*>(Create<TFieldUtilFactory>()));
  auto lists = datatest::OwnTable({{"INSERTSQL", ftString, 200}});
  // The uneven spaces are deliberate: the procedure name must be found whatever the gap before and
  // after it.
  lists->AppendRecord({Variant(std::string("EXEC    goods_i   :1, :2, :3, :4, :5"))});
  TField* sql = lists->FieldByName("INSERTSQL");

  std::string hint;
  ParamTagHint(hint, sql, "GOODS", 2, 2);
  EXPECT_EQ(hint, ":2   NAME, параметр № 2 - p_name");
  ParamTagHint(hint, sql, "GOODS", -5, 5);
  // When the list knows the field but gives no parameter name, a question mark takes its place.
  EXPECT_EQ(hint, ":-5   DOCDATE, параметр № -5 - ?");
  ParamTagHint(hint, sql, "GOODS", 3, 3);
  // A tag without a row empties the hint, so the text of the call before does not remain.
  EXPECT_EQ(hint, "");
}

}  // namespace
}  // namespace qel
