// The location control of qeldb and its parameter routines.
#include <gtest/gtest.h>

#include "data/qeldb.h"
#include "data/qelvalues.h"
#include "platform/classes/streams.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "tests/core/fake_clsroot.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

using datatest::OwnTable;

// Evaluates every formula to 42 and remembers the text.
class FormulaRoot : public test::RecordingClsRoot {
public:
  // Ignores the instance and does not compute anything: the test sees the exact text passed and
  // decides the result beforehand.
  void RunFormula(Variant& result, TObject*, const std::string& text) override {
    lastFormula = text;
    result = formulaResult;
  }
  std::string lastFormula;
  Variant formulaResult = Variant(42);
};

// Counts the defaults it is asked for.
class TDefaultsControl : public TQELLocationControl {
  QEL_CLASS(TDefaultsControl, TQELLocationControl)

public:
  explicit TDefaultsControl(TComponent* dataSet) : TQELLocationControl(dataSet) {}
  // Only records the names and writes no values, so any value found in a new record must have come
  // from the copy.
  void ApplyDefaults(const std::string& names) override { defaults.push_back(names); }
  std::vector<std::string> defaults;
};

QEL_RTTI(TDefaultsControl) {}

std::unique_ptr<TMemDataSet> Goods() {
  auto t = OwnTable({{"ID", ftInteger},
                     {"NAME", ftString, 20},
                     {"LOCKED", ftString, 20},
                     {"PRICE", ftFloat},
                     {"NOTE", ftString, 20},
                     {"DOC", ftBlob}});
  // LOCKED has to be writable while the source record is filled; the copy test makes it read-only
  // afterwards.
  t->FieldByName("LOCKED")->SetReadOnly(false);
  return t;
}

// The alias wraps the name in its prefix and suffix, so GOODS becomes dbo.D_GOODS_V. The name is
// left as given without an alias, without a control, or with dcoFixedDatabaseName set, and an
// empty name stays empty rather than turning into a bare prefix and suffix.
TEST(LocationControl, QualifiedObjectNames) {
  datatest::ScopedRootEnv env;
  TQELAliasList aliases;
  TAliasDesc* alias = aliases.FindAlias("DOCS");
  alias->SetObjectPrefix("dbo.D_");
  alias->SetObjectSuffix("_V");
  auto table = OwnTable({{"ID", ftInteger}});
  auto* control = Create<TQELLocationControl>(table.get());
  EXPECT_EQ(QualifiedObjectName(control, "GOODS"), "GOODS");  // no alias
  control->SetObjectDesc(alias);
  EXPECT_EQ(control->AliasID(), "DOCS");
  EXPECT_EQ(QualifiedObjectName(control, "GOODS"), "dbo.D_GOODS_V");
  EXPECT_EQ(QualifiedObjectName(control, ""), "");
  EXPECT_EQ(QualifiedObjectName(nullptr, "GOODS"), "GOODS");
  control->SetOptions({dcoFixedDatabaseName});
  EXPECT_EQ(QualifiedObjectName(control, "GOODS"), "GOODS");
  EXPECT_TRUE(IntfOf<ITransactionControl>(table.get()));
  delete control;
}

// The copy takes two steps around the insert: BeforeInsert saves the values while the source
// record is still current, and NewRecord writes them once the new one exists. Called after Append,
// BeforeInsert would see the empty record.
TEST(LocationControl, CopyRecordCarriesCopyableFieldsIntoTheNewRecord) {
  auto t = Goods();
  auto* control = Create<TDefaultsControl>(t.get());
  control->SetCopyRecord(true);
  t->Append();
  t->FieldByName("ID")->SetAsInteger(1);
  t->FieldByName("NAME")->SetAsString("Болт");
  t->FieldByName("LOCKED")->SetAsString("kept out");
  t->FieldByName("PRICE")->SetAsFloat(2.5);
  // The length is given because the bytes contain a zero, at which a plain C string would end.
  TStringStream bytes(std::string("\x01\x00\xFFpdf", 6));
  static_cast<TBlobField*>(t->FieldByName("DOC"))->LoadFromStream(bytes);
  t->Post();
  // From now on the field counts as not copyable, so "kept out" must not reach the new record.
  t->FieldByName("LOCKED")->SetReadOnly(true);

  control->BeforeInsert();
  EXPECT_TRUE(control->CopyDataInProgress());
  control->BeforeInsert();  // a copy under way is not started again
  t->Append();
  control->NewRecord();
  EXPECT_FALSE(control->CopyDataInProgress());
  // The new record is empty: the defaults come first, the copy over them.
  ASSERT_EQ(control->defaults.size(), 1u);
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Болт");
  EXPECT_DOUBLE_EQ(t->FieldByName("PRICE")->AsFloat(), 2.5);
  // ID held 1 and is not read-only, but it is still left out of the copy.
  EXPECT_TRUE(t->FieldByName("ID")->IsNull());
  EXPECT_TRUE(t->FieldByName("LOCKED")->IsNull());
  EXPECT_TRUE(t->FieldByName("NOTE")->IsNull());  // a saved null is written
  EXPECT_EQ(t->FieldByName("DOC")->AsString(), std::string("\x01\x00\xFFpdf", 6));
  t->Cancel();

  // The new-record steps do not run inside themselves.
  control->RaiseFlag(dfNewRecord);
  control->NewRecord();
  EXPECT_EQ(control->defaults.size(), 1u);
  control->DropFlag(dfNewRecord);
  delete control;
}

// The table has no records, so BeforeInsert finds nothing but nulls and starts no copy even though
// copying is on. NewRecord then asks for the defaults of "*".
TEST(LocationControl, AnAllNullRecordCopiesNothingAndAsksForDefaults) {
  auto t = Goods();
  auto* control = Create<TDefaultsControl>(t.get());
  control->SetCopyRecord(true);
  control->BeforeInsert();
  EXPECT_FALSE(control->CopyDataInProgress());
  t->Append();
  control->SetDCOptions({dcOnNewRecord});
  control->NewRecord();
  ASSERT_EQ(control->defaults.size(), 1u);
  EXPECT_EQ(control->defaults[0], "*");
  // Disabled controls would stay frozen after the insert, so NewRecord has to leave them enabled.
  EXPECT_FALSE(t->ControlsDisabled());
  t->Cancel();

  // The reverse case: the current record has values, but copying is switched off.
  control->SetCopyRecord(false);
  t->AppendRecord({Variant(1), Variant("x")});
  control->BeforeInsert();
  EXPECT_FALSE(control->CopyDataInProgress());
  delete control;
}

TEST(LocationControl, ParametersFromStoredValuesFormulasAndMasters) {
  FormulaRoot root;  // outlives the environment that holds it
  datatest::ScopedRootEnv env;
  env->SetClsRoot(&root);
  // The value tables are registered globally, so leftovers of other tests could answer for the
  // names below.
  ClearValueTables();
  auto values = OwnTable({{"ROOTID", ftString, 20}, {"VSTRING", ftString, 20}});
  values->AppendRecord({Variant("Город"), Variant("Москва")});
  values->AppendRecord({Variant("Пусто"), Variant("")});
  RegisterValueTable(values.get());

  // top <- middle <- master <- detail
  auto top = OwnTable({{"NAME", ftString, 20}});
  auto middle = OwnTable({{"NAME", ftString, 20}});
  auto master = OwnTable({{"NAME", ftString, 20}, {"PRICE", ftFloat}});
  auto detail = OwnTable({{"ID", ftInteger}});
  top->AppendRecord({Variant("top")});
  middle->AppendRecord({Variant("middle")});
  master->AppendRecord({Variant("master"), Variant(9.5)});
  // The tag lets a parameter named "3" find PRICE by number instead of by field name.
  master->FieldByName("PRICE")->SetTag(3);
  TDataSource topSource(nullptr), middleSource(nullptr), masterSource(nullptr);
  topSource.SetDataSet(top.get());
  middleSource.SetDataSet(middle.get());
  masterSource.SetDataSet(master.get());
  master->SetMasterSource(&middleSource);
  middle->SetMasterSource(&topSource);
  detail->SetMasterSource(&masterSource);

  TParams params;
  auto param = [&](const char* name) { return params.CreateParam(ftUnknown, name, ptInput); };
  // After an underscore the rest of the name is first looked up as a stored value and otherwise
  // run as a formula. "_Город" finds its row and gives "Москва"; "_2*21" has none and is run as
  // "Result := 2*21;". Both return false, since no master field was used.
  TParam* city = param("_Город");
  EXPECT_FALSE(AssignParamFromSource(detail.get(), city));
  EXPECT_EQ(city->Value(), Variant("Москва"));
  TParam* formula = param("_2*21");
  EXPECT_FALSE(AssignParamFromSource(detail.get(), formula));
  EXPECT_EQ(formula->Value(), Variant(42));
  EXPECT_EQ(root.lastFormula, "Result := 2*21;");
  root.formulaResult = Variant();  // unassigned: blank
  TParam* blank = param("_x");
  AssignParamFromSource(detail.get(), blank);
  // An unassigned result is turned into null, so the parameter gets a definite value.
  EXPECT_TRUE(VarIsNull(blank->Value()));

  // A plus means the direct master, and each dot goes one master further up: ".NAME" reads middle
  // and "..NAME" reads top. These return true because the value comes from a field.
  const std::pair<const char*, Variant> masters[] = {
      {"+NAME", Variant("master")}, {".NAME", Variant("middle")}, {"..NAME", Variant("top")}, {"3", Variant(9.5)}};
  for (const auto& [name, expected] : masters) {
    TParam* p = param(name);
    EXPECT_TRUE(AssignParamFromSource(detail.get(), p)) << name;
    EXPECT_EQ(p->Value(), expected) << name;
  }
  // Without a prefix the name is not looked up, although the master does have a NAME field.
  TParam* plain = param("NAME");
  EXPECT_FALSE(AssignParamFromSource(detail.get(), plain));
  EXPECT_TRUE(plain->IsNull());
  EXPECT_FALSE(AssignParamFromSource(detail.get(), param("...NAME")));  // no master that far up
  // Level 0 is the direct master, not the detail itself.
  EXPECT_EQ(FindMasterField(detail.get(), "NAME", 0), master->FieldByName("NAME"));
  // The registered table is a local of this test, so it must leave the global registry before it
  // is destroyed.
  ClearValueTables();
}

// A parameter mostly takes the field's type, with exceptions: the memo of size 300 becomes a
// string while the one of size 10 stays a memo. A blob field gives ftBlob even when it is null.
TEST(LocationControl, FieldToParamTypes) {
  auto t = OwnTable({{"DOC", ftBlob},
                     {"CODE", ftFixedChar, 5},
                     {"LONGMEMO", ftMemo, 300},
                     {"SHORTMEMO", ftMemo, 10},
                     {"SUM", ftBCD, 4},
                     {"NAME", ftString, 20}});
  t->Append();
  TParams params;
  TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
  FieldToParam(p, t->FieldByName("DOC"));
  EXPECT_EQ(p->DataType(), ftBlob);
  EXPECT_TRUE(p->IsNull());
  TStringStream bytes("abc");
  static_cast<TBlobField*>(t->FieldByName("DOC"))->LoadFromStream(bytes);
  FieldToParam(p, t->FieldByName("DOC"));
  EXPECT_EQ(p->DataType(), ftBlob);
  EXPECT_EQ(p->AsString(), "abc");
  const std::pair<const char*, TFieldType> cases[] = {
      {"LONGMEMO", ftString}, {"SHORTMEMO", ftMemo}, {"SUM", ftBCD}, {"NAME", ftString}};
  for (const auto& [name, type] : cases) {
    TParam* q = params.CreateParam(ftUnknown, name, ptInput);
    FieldToParam(q, t->FieldByName(name));
    EXPECT_EQ(q->DataType(), type) << name;
  }
  // The scale comes from the size of the BCD field, 4, while the size of a string parameter is the
  // field's DataSize and not its declared length.
  EXPECT_EQ(params.ParamByName("SUM")->NumericScale(), 4);
  EXPECT_EQ(params.ParamByName("NAME")->Size(), t->FieldByName("NAME")->DataSize());
  // The flag on the field decides here, not its declared type: the same ftString field now gives
  // ftFixedChar, replacing the blob type P had before.
  static_cast<TStringField*>(t->FieldByName("NAME"))->SetFixedChar(true);
  FieldToParam(p, t->FieldByName("NAME"));
  EXPECT_EQ(p->DataType(), ftFixedChar);
  t->Cancel();
}

// With three fields the highest index is 2, so 10 is cut down to 2. A negative index leaves the
// field where it is instead of moving it to the front, which 0 does.
TEST(LocationControl, SetFieldIndexClampsAndIgnoresNegatives) {
  auto t = OwnTable({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}});
  SetFieldIndex(t->FieldByName("A"), 10);
  EXPECT_EQ(t->FieldByName("A")->Index(), 2);
  SetFieldIndex(t->FieldByName("A"), -1);
  EXPECT_EQ(t->FieldByName("A")->Index(), 2);
  SetFieldIndex(t->FieldByName("A"), 0);
  EXPECT_EQ(t->FieldByName("A")->Index(), 0);
}

}  // namespace
}  // namespace qel
