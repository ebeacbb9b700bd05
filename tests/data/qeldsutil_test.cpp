/*
 * Checks the data set routines without a database, by giving them in-memory doubles. A recording
 * data set implements the parameter, query, list and procedure interfaces: it keeps its texts in
 * plain fields, counts refreshes and adds each statement it is told to run to a list. A factory
 * hands out such data sets and notes the kind asked for. The routines look for these interfaces on
 * the object they get, so the tests cover objects with and without them, the rewriting of EXEC
 * statements by ServerKind, and the making of list data sets.
 */
#include "data/qeldsutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/qeldbclasses.h"
#include "platform/classes/streams.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/db/params.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// Maps the parameter operations onto the data set's TParams.
class TDsUtilParamsControl : public TDBControl {
  QEL_CLASS(TDsUtilParamsControl, TDBControl)

public:
  // The data set owns the control; params is the data set's own collection and is only borrowed
  // here.
  TDsUtilParamsControl(TComponent* dataSet, TParams* params) : TDBControl(dataSet), params_(params) {}
  TCollection* GetParams() override { return params_; }
  std::string GetParamName(TCollectionItem* p) override { return static_cast<TParam*>(p)->Name(); }
  Variant GetParamValue(TCollectionItem* p) override { return static_cast<TParam*>(p)->Value(); }
  void SetParamValue(TCollectionItem* p, const Variant& v) override { static_cast<TParam*>(p)->SetValue(v); }
  TFieldType GetParamDataType(TCollectionItem* p) override { return static_cast<TParam*>(p)->DataType(); }
  void SetParamDataType(TCollectionItem* p, TFieldType t) override { static_cast<TParam*>(p)->SetDataType(t); }
  void LoadParamFromStream(TCollectionItem* p, TStream* s) override { static_cast<TParam*>(p)->LoadFromStream(*s); }
  std::string ParseSQL(const std::string& sql, bool create) override { return params_->ParseSQL(sql, create); }

private:
  TParams* params_;
};

// The procedure text, in a base of its own: declared in the data set, its
// SetName would override the component's.
struct TDsUtilProc : public ISelectProc {
  // With the name P and the parameters 1 this gives P 1. SetData is ignored, so the text changes
  // only through the name and the parameters.
  std::string GetData() override { return procName + " " + procParams; }
  void SetData(const std::string&) override {}
  std::string GetName() override { return procName; }
  void SetName(const std::string& name) override { procName = name; }
  std::string GetParams() override { return procParams; }
  void SetParams(const std::string& text) override { procParams = text; }
  std::string procName, procParams;
};

// A parameterised data set with a statement, a procedure text and a list,
// which records the statements it runs.
class TDsUtilDataSet : public TMemDataSet,
                       public IrParamDataSet,
                       public IQueryControl,
                       public ILocationControl,
                       public TDsUtilProc {
  QEL_CLASS(TDsUtilDataSet, TMemDataSet)

public:
  explicit TDsUtilDataSet(TComponent* owner) : TMemDataSet(owner) {
    control = Create<TDsUtilParamsControl>(this, Params());
  }

  IrDataParams* GetDataParams() override { return control; }
  void RefreshFromMaster() override { ++refreshes; }
  void Reserved() override {}

  std::string GetSQLText() override { return sql; }
  void SetSQLText(const std::string& text) override { sql = text; }
  void SetParamCheck(bool) override {}
  void SetTimeout(std::int32_t) override {}
  // Stores a copy of the text as it stands at the call, so a test sees the statement after
  // ExecQuerySQL has rewritten it.
  void ExecSQL() override { executed.push_back(sql); }
  void Reserved2() override {}

  std::string GetListID() override { return listID; }
  void SetListID(const std::string& name) override { listID = name; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMemDataSet::QueryInterface(iid, out);
  }
  // Fixed counts leave the lifetime to the component owner or the test's unique_ptr; the factory
  // below does count, because it passes both calls to TInterfacedObject.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  const std::string& UniqueKeyFields() const { return uniqueKeyFields; }
  void SetUniqueKeyFields(const std::string& names) { uniqueKeyFields = names; }

  TDsUtilParamsControl* control;
  std::string sql, listID, uniqueKeyFields;
  std::vector<std::string> executed;
  int refreshes = 0;
};

// The factory of the environment, making the recording data sets.
class TDsUtilFactory : public TInterfacedObject, public IrDataSets {
  QEL_CLASS(TDsUtilFactory, TInterfacedObject)

public:
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override {
    // Every kind gets the same class, which is what allows the tests to cast the results to
    // TDsUtilDataSet; the kind shows only in this list.
    kinds.push_back(kind);
    return Create<TDsUtilDataSet>(owner);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }

  std::vector<TDataSetKind> kinds;
};

// Forces the server kind for a test and puts it back.
class ScopedServerKind {
public:
  // saved_ takes the old kind before the body overwrites it, and the destructor puts it back even
  // when a fatal assertion leaves the test early.
  explicit ScopedServerKind(Integer kind) : saved_(ServerKind) { ServerKind = kind; }
  ~ScopedServerKind() { ServerKind = saved_; }

private:
  Integer saved_;
};

}  // namespace

QEL_RTTI(TDsUtilParamsControl) {}
QEL_RTTI(TDsUtilDataSet) {
  c.Implements<IrParamDataSet>();
  c.Implements<IQueryControl>();
  c.Implements<ILocationControl>();
  c.Implements<ISelectProc>();
  // Registered by name so that code holding only a TDataSet can set the key fields.
  c.Property("UniqueKeyFields", &TDsUtilDataSet::UniqueKeyFields, &TDsUtilDataSet::SetUniqueKeyFields);
}
QEL_RTTI(TDsUtilFactory) {
  c.Implements<IrDataSets>();
}

namespace {

TEST(DsUtil, WithoutTheInterfaceEveryRoutineGivesItsDefault) {
  std::unique_ptr<TComponent> plain(Create<TComponent>(nullptr));
  // Null and a component with none of the interfaces must behave alike: reads give the default,
  // and the setters and commands do nothing.
  for (TObject* object : {static_cast<TObject*>(nullptr), static_cast<TObject*>(plain.get())}) {
    EXPECT_EQ(GetParamCount(object), 0);
    EXPECT_EQ(GetParamName(object, 0), "");
    EXPECT_TRUE(GetParamValue(object, 0).IsEmpty());
    EXPECT_TRUE(GetParamValueByName(object, "ID").IsEmpty());
    EXPECT_EQ(GetParamDataType(object, 0), ftInteger);
    EXPECT_EQ(GetParamDataTypeByName(object, "ID"), ftInteger);
    EXPECT_EQ(GetParamSize(object, 0), 0);
    SetParamValue(object, 0, Variant(1), ftUnknown);
    SetParamValueByName(object, "ID", Variant(1), ftUnknown);
    // No parameter is not the same as an empty one: GetParamValue answers empty, yet comparing
    // with an empty value is false.
    EXPECT_FALSE(SameParamValue(object, 0, Variant(), ftUnknown));
    EXPECT_FALSE(SameParamValueByName(object, "ID", Variant(), ftUnknown));
    EXPECT_FALSE(HasParam(object, "ID"));
    LoadParamFromStream(object, "ID", nullptr);
    EXPECT_EQ(GetProcData(object), "");
    EXPECT_EQ(GetProcParams(object), "");
    EXPECT_EQ(GetQuerySQL(object), "");
    ExecQuerySQL(object);
    CommitTransaction(object);
    RefreshDataSet(object);
    EXPECT_EQ(GetDataSetListID(object), "");
    EXPECT_EQ(GetListDescName(object), "");
  }
  EXPECT_EQ(CreateDataSourceDataSet(nullptr, "Q", "GOODS", "", "", nullptr), nullptr);
  EXPECT_EQ(DataSourceDataSet(nullptr), nullptr);
}

TEST(DsUtil, ParametersTakeTheValueTypeWhenNoneIsGiven) {
  std::unique_ptr<TDsUtilDataSet> dataSet(Create<TDsUtilDataSet>(nullptr));
  ParseParamSQL(dataSet.get(), "select * from f(:ID, :NAME)", true);
  ASSERT_EQ(GetParamCount(dataSet.get()), 2);
  EXPECT_EQ(GetParamName(dataSet.get(), 1), "NAME");
  EXPECT_TRUE(HasParam(dataSet.get(), "name"));

  // ftUnknown asks for the type to come from the value, so 7 makes the parameter ftInteger. A
  // given type wins, as ftCurrency does for 2.5 below.
  SetParamValue(dataSet.get(), 0, Variant(7), ftUnknown);
  EXPECT_EQ(GetParamDataType(dataSet.get(), 0), ftInteger);
  EXPECT_TRUE(SameParamValue(dataSet.get(), 0, Variant(7), ftUnknown));
  EXPECT_FALSE(SameParamValue(dataSet.get(), 0, Variant(8), ftUnknown));
  // An empty value keeps the type and is assigned.
  SetParamValue(dataSet.get(), 0, Variant(), ftUnknown);
  EXPECT_EQ(GetParamDataType(dataSet.get(), 0), ftInteger);
  EXPECT_TRUE(GetParamValue(dataSet.get(), 0).IsEmpty());

  SetParamValueByName(dataSet.get(), "name", Variant(std::string("Чай")), ftUnknown);
  EXPECT_EQ(GetParamDataTypeByName(dataSet.get(), "NAME"), ftString);
  EXPECT_EQ(GetParamValueByName(dataSet.get(), "NAME"), Variant(std::string("Чай")));
  SetParamValueByName(dataSet.get(), "NAME", Variant(2.5), ftCurrency);
  EXPECT_EQ(GetParamDataType(dataSet.get(), 1), ftCurrency);

  // A name no parameter has: the setter does nothing, the comparison is false,
  // the raising reads raise.
  SetParamValueByName(dataSet.get(), "PRICE", Variant(1), ftUnknown);
  EXPECT_EQ(GetParamCount(dataSet.get()), 2);
  EXPECT_FALSE(SameParamValueByName(dataSet.get(), "PRICE", Variant(), ftUnknown));
  EXPECT_THROW(GetParamValueByName(dataSet.get(), "PRICE"), EDatabaseError);
  EXPECT_THROW(SetParamDataTypeByName(dataSet.get(), "PRICE", ftInteger), EDatabaseError);

  // The space after \x02 ends the escape; without it the b of bytes would be read as another hex
  // digit. Loading also changes the type from ftCurrency to ftBlob.
  TStringStream stream("\x01\x02 bytes");
  LoadParamFromStream(dataSet.get(), "NAME", &stream);
  EXPECT_EQ(GetParamDataType(dataSet.get(), 1), ftBlob);
  EXPECT_EQ(dataSet->Params()->ParamByName("NAME")->AsString(), "\x01\x02 bytes");

  RefreshDataSetParams(dataSet.get());
  EXPECT_EQ(dataSet->refreshes, 1);
  // Clearing removes the parameters themselves, not just their values, so the count falls from 2
  // to 0.
  ClearDataSetParams(dataSet.get());
  EXPECT_EQ(GetParamCount(dataSet.get()), 0);
}

TEST(DsUtil, SplitExecStatementTable) {
  struct Case {
    const char* text;
    const char* name;
    const char* args;
    bool result;
  };
  // The first five characters are dropped, a further EXEC is skipped, each line break becomes one
  // blank and the ends are trimmed; the first blank then parts name and arguments. So P\r\n
  // 1,\r\n2 turns into P, two blanks and 1, 2, which leaves the arguments with one leading blank.
  // The result is true only when there are arguments.
  const Case cases[] = {
      {"EXEC dbo.P 1, 2", "dbo.P", "1, 2", true},
      {"EXEC P", "P", "", false},
      {"exec P :A", "P", ":A", true},
      {"EXEC EXEC P 3", "P", "3", true},
      {"EXEC P\r\n 1,\r\n2  ", "P", " 1, 2", true},
      {"CALL Q 1", "Q", "1", true},  // the first five characters go whatever they are
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    // The question marks show that both outputs are overwritten even when the result is false.
    std::string name = "?", args = "?";
    EXPECT_EQ(SplitExecStatement(c.text, name, args), c.result) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(args, c.args) << c.text;
  }
}

TEST(DsUtil, ExecToSelectOnlyOnPostgreSQL) {
  {
    ScopedServerKind kind(dbkPGS);
    // Only the part before the semicolon is converted; the second statement is dropped.
    EXPECT_EQ(ExecToSelect("EXEC F 1; EXEC G 2"), "select * from F(1)");
    EXPECT_EQ(ExecToSelect("EXEC goods_u :-1, :2"), "select * from goods_u(:-1, :2)");
    // Without arguments the parentheses are still written, since a function call needs them. A
    // text of one blank comes back as it was.
    EXPECT_EQ(ExecToSelect("EXEC goods_d"), "select * from goods_d()");
    EXPECT_EQ(ExecToSelect(""), "");
    EXPECT_EQ(ExecToSelect(" "), " ");
  }
  for (Integer other : {dbkUnknown, dbkMSS, dbkORA}) {
    ScopedServerKind kind(other);
    EXPECT_EQ(ExecToSelect("EXEC F 1; EXEC G 2"), "EXEC F 1; EXEC G 2");
    EXPECT_EQ(ExecToSelect(""), "");
  }
}

TEST(DsUtil, ExecQuerySQLRewritesPerServerKind) {
  std::unique_ptr<TDsUtilDataSet> dataSet(Create<TDsUtilDataSet>(nullptr));
  struct Case {
    Integer kind;
    const char* sql;
    const char* run;
  };
  // With dbkMSS the text is wrapped in a transaction unless it already starts with BEGIN TRAN, and
  // the lower-case row shows that this comparison is case-sensitive. With dbkPGS an EXEC becomes a
  // select and a select is left alone; the other two kinds run the text unchanged.
  const Case cases[] = {
      {dbkMSS, "EXEC P 1", "BEGIN TRAN EXEC P 1 COMMIT TRAN"},
      {dbkMSS, "begin tran EXEC P 1", "BEGIN TRAN begin tran EXEC P 1 COMMIT TRAN"},
      {dbkMSS, "BEGIN TRAN EXEC P 1", "BEGIN TRAN EXEC P 1"},
      {dbkPGS, "EXEC goods_d 5", "select * from goods_d(5)"},
      {dbkPGS, "EXEC F 1; EXEC G 2", "select * from F(1; EXEC G 2)"},
      {dbkPGS, "select * from f(1)", "select * from f(1)"},
      {dbkORA, "EXEC P 1", "EXEC P 1"},
      {dbkUnknown, "EXEC P 1", "EXEC P 1"},
  };
  for (const Case& c : cases) {
    ScopedServerKind kind(c.kind);
    dataSet->sql = c.sql;
    ExecQuerySQL(dataSet.get());
    EXPECT_EQ(dataSet->executed.back(), c.run) << c.sql;
  }
  // One data set serves all rows, so the count proves that each call ran exactly one statement.
  EXPECT_EQ(dataSet->executed.size(), std::size(cases));
}

TEST(DsUtil, ListDataSetsComeFromTheFactory) {
  datatest::ScopedRootEnv env;
  // Declared after env and so destroyed before it, together with the data sets it owns.
  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  EXPECT_EQ(NewSPListDataSet(owner.get()), nullptr);  // no factory yet
  EXPECT_EQ(CreateListDataSet(owner.get(), "GoodsQ", "GOODS", "", "", nullptr), nullptr);

  auto* factory = Create<TDsUtilFactory>();
  env->SetDataSets(static_cast<IrDataSets*>(factory));
  // A missing owner is refused before the factory is asked, so its list of kinds stays empty.
  EXPECT_EQ(CreateListDataSet(nullptr, "GoodsQ", "GOODS", "", "", nullptr), nullptr);
  EXPECT_TRUE(factory->kinds.empty());

  auto* master = Create<TDataSource>(owner.get());
  auto* dataSet = static_cast<TDsUtilDataSet*>(
      CreateListDataSet(owner.get(), "GoodsQ", "GOODS", ":ID, NULL, :FILTER, :ORDER", "ID", master));
  ASSERT_NE(dataSet, nullptr);
  EXPECT_EQ(factory->kinds.back(), dskSPList);
  EXPECT_EQ(dataSet->Owner(), owner.get());
  EXPECT_EQ(dataSet->Name(), "GoodsQ");
  EXPECT_EQ(GetDataSetListID(dataSet), "GOODS");
  EXPECT_EQ(dataSet->procParams, ":ID, NULL, :FILTER, :ORDER");
  EXPECT_EQ(dataSet->uniqueKeyFields, "ID");
  EXPECT_EQ(dataSet->MasterSource(), master);

  // Texts of a blank are not given.
  auto* bare = static_cast<TDsUtilDataSet*>(CreateListDataSet(owner.get(), "Bare", "GOODS", " ", " ", nullptr));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->procParams, "");
  EXPECT_EQ(bare->uniqueKeyFields, "");

  auto* source = Create<TDataSource>(owner.get());
  // No owner is passed: the new data set takes the owner of the source and is attached to it.
  TDataSet* shown = CreateDataSourceDataSet(source, "Shown", "GOODS", "", "", nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(source->DataSet(), shown);
  EXPECT_EQ(DataSourceDataSet(source), shown);
  EXPECT_EQ(shown->Owner(), owner.get());

  EXPECT_EQ(NewQueryDataSet(owner.get())->Owner(), owner.get());
  EXPECT_EQ(factory->kinds.back(), dskQLocation);
  NewSelectProcDataSet(owner.get());
  EXPECT_EQ(factory->kinds.back(), dskSelectProc);
}

}  // namespace
}  // namespace qel
