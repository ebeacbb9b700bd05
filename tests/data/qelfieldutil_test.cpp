/*
 * Checks the helper routines for data sets: how a parameter gets its type and value, how values
 * are adapted to the server kind, how a master source is linked, and how the hint for a tagged
 * parameter is made. The hint test needs no server, because a factory in the environment supplies
 * TTagHintQuery, which logs what it was asked and answers with fixed rows. ServerKind and that log
 * are shared state: ScopedKind restores the first, and the test clears the second before use.
 */
#include "data/qelfieldutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "platform/classes/intf.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// The procedure text in a base of its own (in the data set its SetName would
// override the component's).
struct TTagHintProcText : public ISelectProc {
  std::string GetData() override { return std::string(); }
  void SetData(const std::string&) override {}
  std::string GetName() override { return std::string(); }
  void SetName(const std::string&) override {}
  std::string GetParams() override { return procParams; }
  std::string procParams;
};

// Stands in for the stored list "поле_по_тэгу": its parameters come from
// the parameter text, its row from their values as the function gives it.
class TTagHintQuery : public TMemDataSet, public ILocationControl, public TTagHintProcText {
  QEL_CLASS(TTagHintQuery, TMemDataSet)

public:
  explicit TTagHintQuery(TComponent* owner) : TMemDataSet(owner) {
    FieldDefs()->Add("parmname", ftString, 60);
    FieldDefs()->Add("fieldname", ftString, 60);
  }
  void SetParams(const std::string& text) override {
    procParams = text;
    // The second argument asks for the parameters named in the text to be created, so that ROOTID,
    // TAG, PROC and NUMBER exist when InternalOpen reads them.
    Params()->ParseSQL(text, true);
  }
  std::string GetListID() override { return listID; }
  void SetListID(const std::string& name) override { listID = name; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMemDataSet::QueryInterface(iid, out);
  }
  // No reference counting: the component owner decides when the query goes, not the last interface
  // released.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::string listID;
  // Shared by the class because the factory creates the queries on request and the test has no
  // pointer to them. It keeps growing until a test clears it.
  static inline std::vector<std::string> asked;

protected:
  void InternalOpen() override {
    // The inherited open comes first, since AddRow looks up fields and lays out a record, which
    // needs the table set up.
    TMemDataSet::InternalOpen();
    TParams& p = *Params();
    // Writes one entry for each open, with the parts joined by bars, so that a whole request can
    // be compared as a single text.
    asked.push_back(listID + "|" + p.ParamByName("ROOTID")->AsString() + "|" +
                    p.ParamByName("TAG")->AsString() + "|" + p.ParamByName("PROC")->AsString() + "|" +
                    p.ParamByName("NUMBER")->AsString());
    const Integer tag = p.ParamByName("TAG")->AsInteger();
    // Tag 2 answers for goods_i alone, which proves that the procedure name was cut out of the
    // EXEC text correctly. Tag 5 has a field but an empty parameter name, and other tags add no
    // row, so the three outcomes of the hint can all be reached.
    if (tag == 2 && p.ParamByName("PROC")->AsString() == "goods_i") AddRow("p_name", "NAME");
    if (tag == 5) AddRow("", "DOCDATE");
  }

private:
  void AddRow(const std::string& parmName, const std::string& fieldName) {
    std::string record;
    // Fills a separate record and adds it as if it had been fetched, which avoids Append and Post
    // while the data set is still opening. The upper-case field names below find the lower-case
    // definitions.
    InitDataRecord(record);
    SetRecordValue(record, FieldByName("PARMNAME"), Variant(parmName));
    SetRecordValue(record, FieldByName("FIELDNAME"), Variant(fieldName));
    AddFetchedRecord(record);
  }
};

class TTagHintFactory : public TInterfacedObject, public IrDataSets {
  QEL_CLASS(TTagHintFactory, TInterfacedObject)

public:
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override {
    // A request for another kind fails the test, although a query is still returned and the call
    // can go on.
    EXPECT_EQ(kind, dskSPList);
    return Create<TTagHintQuery>(owner);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  // The factory is counted, in contrast to the query it creates, so its life follows the
  // references to it.
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }
};

// A data set whose master is published only as "MasterSource".
class TMasterOnlyDataSet : public TCustomMemDataSet {
  QEL_CLASS(TMasterOnlyDataSet, TCustomMemDataSet)

public:
  explicit TMasterOnlyDataSet(TComponent* owner) : TCustomMemDataSet(owner) {}
  TDataSource* Master() const { return master; }
  void SetMaster(TDataSource* source) { master = source; }
  const std::string& MasterFields() const { return masterFields; }
  void SetMasterFields(const std::string& names) { masterFields = names; }
  TDataSource* master = nullptr;
  // Starts filled so that the test can see whether linking keeps the names or empties them.
  std::string masterFields = "ID";
};

class ScopedKind {
public:
  // ServerKind is global, so the old value is kept and put back when the scope ends, even if an
  // exception ends it. Nested or consecutive scopes unwind in the right order.
  explicit ScopedKind(Integer kind) : saved_(ServerKind) { ServerKind = kind; }
  ~ScopedKind() { ServerKind = saved_; }

private:
  Integer saved_;
};

}  // namespace

QEL_RTTI(TTagHintQuery) {
  c.Implements<ILocationControl>();
  c.Implements<ISelectProc>();
}
QEL_RTTI(TTagHintFactory) {
  c.Implements<IrDataSets>();
}
QEL_RTTI(TMasterOnlyDataSet) {
  // These published names are what the linking routine has to find, as the class offers its master
  // in no other registered way. Renaming one would still compile but break the link.
  c.Property("MasterSource", &TMasterOnlyDataSet::Master, &TMasterOnlyDataSet::SetMaster);
  c.Property("MasterFields", &TMasterOnlyDataSet::MasterFields, &TMasterOnlyDataSet::SetMasterFields);
}

namespace {

TEST(FieldUtil, AssignTParamTypeRule) {
  struct Case {
    TFieldType before;
    Variant value;
    TFieldType given;
    TFieldType after;
  };
  // An unknown given type means that the value decides: "abc" turns an integer parameter into a
  // string one. An empty or null value has no type to offer, so the earlier type stays. A given
  // type wins over the value's own, so 3 given as ftCurrency becomes ftCurrency and not ftInteger.
  const Case cases[] = {
      {ftInteger, Variant(std::string("abc")), ftUnknown, ftString},
      {ftInteger, Variant(), ftUnknown, ftInteger},
      {ftInteger, Variant::Null(), ftUnknown, ftInteger},
      {ftString, Variant(Int64(5)), ftUnknown, ftLargeint},
      {ftString, Variant(1.5), ftUnknown, ftFloat},
      {ftString, Variant(true), ftUnknown, ftBoolean},
      {ftString, Variant::FromDate(45000), ftUnknown, ftDateTime},
      {ftString, Variant(3), ftCurrency, ftCurrency},
      {ftUnknown, Variant(3), ftUnknown, ftInteger},
  };
  for (const Case& c : cases) {
    TParams params;
    TParam* param = params.CreateParam(c.before, "P", ptInput);
    // The same parameter comes back, which lets a caller go on working with the result.
    EXPECT_EQ(AssignTParam(param, c.value, c.given), param);
    EXPECT_EQ(param->DataType(), c.after) << VarToStrDef(c.value, "<empty>");
    // Blank values have to stay blank, and others must not become so, whatever happened to the
    // type.
    EXPECT_EQ(param->Value().IsEmpty() || param->Value().IsNull(),
              c.value.IsEmpty() || c.value.IsNull());
  }
}

TEST(FieldUtil, OracleTakesBooleansAsNumbersAndTextsAsDates) {
  TFormatSettings settings = LibraryFormatSettings();
  // The separator and the short date format make "31.12.2024" readable as a date, whatever the
  // library settings were.
  settings.DateSeparator = '.';
  settings.ShortDateFormat = "dd.mm.yyyy";
  FormatSettingsScope scope(settings);
  auto table = datatest::OwnTable({{"X", ftInteger}});
  TParams* params = table->Params();
  params->CreateParam(ftUnknown, "FLAG", ptInput);
  params->CreateParam(ftUnknown, "DAY", ptInput);
  {
    ScopedKind kind(dbkORA);
    // For this server kind a boolean becomes a small integer, 1 or 0.
    EXPECT_EQ(VarType(AdaptParamValue(Variant(true), ftUnknown)), varSmallint);
    EXPECT_EQ(AdaptParamValue(Variant(false), ftUnknown).AsInteger(), 0);
    const Variant day = AdaptParamValue(Variant(std::string("31.12.2024")), ftDateTime);
    EXPECT_EQ(VarType(day), varDate);
    EXPECT_EQ(day.AsDate(), EncodeDate(2024, 12, 31));
    // An empty text is passed on untouched, because there is no date in it to convert.
    EXPECT_EQ(AdaptParamValue(Variant(std::string("")), ftDateTime), Variant(std::string("")));
    // The conversion depends on the declared type as well: the same text meant for a string
    // parameter stays a text.
    EXPECT_EQ(AdaptParamValue(Variant(std::string("31.12.2024")), ftString),
              Variant(std::string("31.12.2024")));

    // The lower-case name finds FLAG. The value is turned into a number before it is assigned, so
    // the parameter ends as ftInteger and not as ftBoolean.
    AssignDataSetParam(table.get(), "flag", Variant(true), ftUnknown);
    EXPECT_EQ(params->ParamByName("FLAG")->DataType(), ftInteger);
    EXPECT_EQ(params->ParamByName("FLAG")->AsInteger(), 1);
    AssignDataSetParam(table.get(), "DAY", Variant(std::string("31.12.2024")), ftDateTime);
    EXPECT_EQ(params->ParamByName("DAY")->DataType(), ftDateTime);
    EXPECT_EQ(params->ParamByName("DAY")->AsDateTime(), EncodeDate(2024, 12, 31));
  }
  // The block above has already restored the earlier kind, so this scope starts from that. With
  // PostgreSQL the boolean passes unchanged and FLAG changes its type to ftBoolean.
  ScopedKind kind(dbkPGS);
  EXPECT_EQ(AdaptParamValue(Variant(true), ftUnknown), Variant(true));
  AssignDataSetParam(table.get(), "FLAG", Variant(true), ftUnknown);
  EXPECT_EQ(params->ParamByName("FLAG")->DataType(), ftBoolean);
  // Positions count from zero, so 1 is DAY, the second parameter created.
  SetDataSetParamAt(table.get(), 1, Variant(7), ftUnknown);
  EXPECT_EQ(params->Items(1)->AsInteger(), 7);
  EXPECT_EQ(SetDataSetParamType(table.get(), 1, ptOutput)->ParamType(), ptOutput);
  EXPECT_TRUE(HasDataSetParam(table.get(), "day"));
  EXPECT_FALSE(HasDataSetParam(table.get(), "NIGHT"));
  EXPECT_EQ(DataSetParamCount(table.get()), 2);

  // A name the list lacks raises and assigns nothing.
  EXPECT_THROW(AssignDataSetParam(table.get(), "NIGHT", Variant(1), ftUnknown), EDatabaseError);
  EXPECT_EQ(DataSetParamCount(table.get()), 2);
  // Without a data set an assignment raises, while the count below quietly answers 0.
  EXPECT_THROW(AssignDataSetParam(nullptr, "X", Variant(1), ftUnknown), EDatabaseError);
  EXPECT_EQ(DataSetParamCount(nullptr), 0);
}

TEST(FieldUtil, LinkToMasterSourceFallsBackToMasterSource) {
  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  auto* master = Create<TDataSource>(owner.get());
  auto* plain = Create<TMasterOnlyDataSet>(owner.get());
  // The last argument tells whether the master fields are cleared: false keeps "ID", true empties
  // it, also when the source being linked is null.
  LinkToMasterSource(plain, master, false);
  EXPECT_EQ(plain->master, master);
  EXPECT_EQ(plain->masterFields, "ID");
  LinkToMasterSource(plain, nullptr, true);
  EXPECT_EQ(plain->master, nullptr);
  EXPECT_EQ(plain->masterFields, "");

  auto* table = datatest::MakeTable({{"ID", ftInteger}}, owner.get());
  LinkToMasterSource(table, master, true);
  EXPECT_EQ(table->MasterSource(), master);
  // There is nothing to check afterwards; the call must return without raising, or the test fails.
  LinkToMasterSource(nullptr, master, true);
}

TEST(FieldUtil, WithoutTheInterfacesTheKeyAndBatchRoutinesDoNothing) {
  auto table = datatest::OwnTable({{"ID", ftInteger}});
  EXPECT_TRUE(DataSetKeyValue(table.get()).IsEmpty());
  EXPECT_EQ(DataSetKeyFields(table.get()), "");
  EXPECT_FALSE(DataSetUpdatesPending(table.get()));
  // This call and the three after it have no result to compare. They must not raise, and the last
  // check shows that the reset left the table open.
  SetDataSetBatchMode(table.get(), true);
  SetQueryParamCheck(table.get(), false);
  ResetDataSet(table.get());
  RefreshTempLists();
  EXPECT_TRUE(table->Active());
}

TEST(FieldUtil, ParamTagHintAsksTheStoredList) {
  datatest::ScopedRootEnv env;
  std::string hint = "old";
  ParamTagHint(hint, nullptr, "GOODS", 2, 2);  // no factory: no hint
  EXPECT_EQ(hint, "");

  env->SetDataSets(static_cast<IrDataSets*>(Create<TTagHintFactory>()));
  auto sql = datatest::OwnTable({{"INSERTSQL", ftString, 200}});
  // The spaces in front of EXEC must not hide the procedure name either.
  sql->AppendRecord({Variant(std::string("  EXEC   goods_i  :1, :2, :3, :4, :5"))});
  TTagHintQuery::asked.clear();

  ParamTagHint(hint, sql->FieldByName("INSERTSQL"), "GOODS", 2, 2);
  EXPECT_EQ(hint, ":2   NAME, параметр № 2 - p_name");
  // The sign is split off: the list is asked for tag 5 and number 5, while the hint shows -5 in
  // both places.
  ParamTagHint(hint, sql->FieldByName("INSERTSQL"), "GOODS", -5, 5);
  EXPECT_EQ(hint, ":-5   DOCDATE, параметр № -5 - ?");
  ParamTagHint(hint, sql->FieldByName("INSERTSQL"), "GOODS", 3, 3);
  EXPECT_EQ(hint, "");
  // Three hints leave three entries, so a request is neither repeated nor answered from an earlier
  // one, and the third was asked although it found no row.
  EXPECT_EQ(TTagHintQuery::asked,
            (std::vector<std::string>{"поле_по_тэгу|GOODS|2|goods_i|2", "поле_по_тэгу|GOODS|5|goods_i|5",
                                      "поле_по_тэгу|GOODS|3|goods_i|3"}));
}

}  // namespace
}  // namespace qel
