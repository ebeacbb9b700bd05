// Parameters: values and the types they bring, copies between parameters,
// fields and collections, and the reading of ":NAME" marks in SQL texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbtest.h"
#include "platform/classes/streams.h"
#include "platform/db/params.h"

namespace qel {
namespace {

TEST(Params, ValuesBringTheirTypes) {
  TParams params;
  TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
  // The parameter starts as ftUnknown, so the value alone decides the type; 5000000000 is beyond
  // the 32-bit limit of 2147483647, hence ftLargeint rather than ftInteger.
  p->SetValue(Variant(std::int64_t{5000000000}));
  EXPECT_EQ(p->DataType(), ftLargeint);
  EXPECT_TRUE(p->Bound());
  // A typed setter replaces the type already held, and AsInteger still reads a number out of the
  // text.
  p->SetAsString("12");
  EXPECT_EQ(p->DataType(), ftString);
  EXPECT_EQ(p->AsInteger(), 12);
  p->SetDataType(ftInteger);  // the value follows the type when it can
  EXPECT_EQ(p->Value().VarType(), varInteger);
  // Clearing drops the value but keeps the type; a null then reads as an empty text.
  p->Clear();
  EXPECT_TRUE(p->IsNull());
  EXPECT_EQ(p->DataType(), ftInteger);
  EXPECT_EQ(p->AsString(), "");
  // ftDate does not cut off the time of day: the .75, which is 18:00, comes back unchanged.
  p->SetAsDate(45000.75);
  EXPECT_EQ(p->DataType(), ftDate);
  EXPECT_EQ(p->AsDateTime(), 45000.75);
  p->SetText("2,5");
  EXPECT_TRUE(p->IsNull());  // "2,5" is no date: the library clears it

  struct Case {
    Variant value;
    TFieldType type;
  };
  // A date held in a Variant brings ftDateTime, unlike SetAsDate above, which gives ftDate.
  for (const Case& c : {Case{Variant(1), ftInteger}, Case{Variant(1.5), ftFloat},
                        Case{Variant(Currency::FromInt(2)), ftCurrency},
                        Case{Variant(true), ftBoolean}, Case{Variant::FromDate(1), ftDateTime},
                        Case{Variant("x"), ftString}, Case{Variant(u"w"), ftWideString}}) {
    TParam* fresh = params.CreateParam(ftUnknown, "Q", ptInput);
    fresh->SetValue(c.value);
    EXPECT_EQ(fresh->DataType(), c.type) << c.value.VarType();
  }
}

TEST(Params, CopiesAndLookups) {
  auto table = dbtest::MakeFilledTable(2);
  TParams params;
  TParam* id = params.CreateParam(ftUnknown, "X", ptInput);
  // The field hands over its name as well as its type and value, so X becomes PRICE for the
  // lookups below.
  id->AssignField(table->FieldByName("PRICE"));
  EXPECT_EQ(id->Name(), "PRICE");
  EXPECT_EQ(id->DataType(), ftFloat);
  EXPECT_EQ(id->AsFloat(), 1.5);
  // Lookup ignores case. For a missing name FindParam answers nullptr, while ParamByName raises.
  EXPECT_EQ(params.ParamByName("price"), id);
  EXPECT_EQ(params.FindParam("nope"), nullptr);
  try {
    params.ParamByName("nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter \"nope\" not found");
  }

  TParams other;
  other.CreateParam(ftString, "PRICE", ptInput)->SetAsString("9");
  other.CreateParam(ftString, "EXTRA", ptInput)->SetAsString("e");
  EXPECT_FALSE(params.IsEqual(&other));
  // Values are matched by name into parameters that already exist: PRICE becomes "9", and EXTRA,
  // which has no counterpart here, is not added.
  params.AssignValues(&other);
  EXPECT_EQ(params.Count(), 1);
  EXPECT_EQ(id->AsString(), "9");
  TParams copy;
  copy.Assign(&other);
  EXPECT_TRUE(copy.IsEqual(&other));
  // Names separated by semicolons give an array of values in the order named, so index 1 is EXTRA.
  EXPECT_EQ(VarArrayGet(copy.ParamValues("PRICE;EXTRA"), {1}).AsString(), "e");

  TParam* moved = other.Items(1);
  // Adding a parameter that belongs to another collection moves the same object: other drops from
  // two to one.
  params.AddParam(moved);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(params.FindParam("EXTRA"), moved);
  // Removal only detaches the parameter, which leaves the caller to delete it.
  params.RemoveParam(moved);
  EXPECT_EQ(params.FindParam("EXTRA"), nullptr);
  delete moved;

  TStringStream stream(std::string("\x01\x02", 2));
  id->LoadFromStream(stream);
  EXPECT_EQ(id->DataType(), ftBlob);
  EXPECT_EQ(id->GetDataSize(), 2);
}

TEST(Params, ParseSQL) {
  struct Case {
    const char* sql;
    TParamStyle style;
    const char* text;
    std::vector<std::string> names;
    // One entry per mark in order of appearance, holding the parameter's index from zero: ":a, :b,
    // :a" gives 0, 1, 0. In the "?" style the text no longer tells which parameter a mark meant.
    std::vector<int> binding;
  };
  // Marks inside quotes and comments stay as text, as do "::" and ":=". Names differing only in
  // case share one parameter, which keeps the first spelling.
  const Case cases[] = {
      {"select * from t where id = :ID and name = :name", psInterbase,
       "select * from t where id = ? and name = ?", {"ID", "name"}, {0, 1}},
      {"select :a, :b, :a", psPostgreSQL, "select $1, $2, $1", {"a", "b"}, {0, 1, 0}},
      {"select :A,:a", psPostgreSQL, "select $1,$1", {"A"}, {0, 0}},
      {"select x::int from t where a = :A", psPostgreSQL, "select x::int from t where a = $1",
       {"A"}, {0}},
      {"select ':notparam', \"col:x\" from t -- :comment", psInterbase,
       "select ':notparam', \"col:x\" from t -- :comment", {}, {}},
      {"select /* :c */ :real from t", psSimulated, "select /* :c */ $1 from t", {"real"}, {0}},
      {"update t set a=:a where b=:\"long name\"", psPostgreSQL,
       "update t set a=$1 where b=$2", {"a", "long name"}, {0, 1}},
      {"select :1, :_x from t", psInterbase, "select ?, ? from t", {"1", "_x"}, {0, 1}},
      {"select a:=b", psInterbase, "select a:=b", {}, {}},
      {"select 'it''s :no', :ДАТА", psPostgreSQL, "select 'it''s :no', $1", {"ДАТА"}, {0}},
  };
  for (const Case& c : cases) {
    TParams params;
    std::vector<int> binding;
    EXPECT_EQ(params.ParseSQL(c.sql, true, false, false, c.style, &binding), c.text) << c.sql;
    std::vector<std::string> names;
    for (int i = 0; i < params.Count(); ++i) names.push_back(params.Items(i)->Name());
    EXPECT_EQ(names, c.names) << c.sql;
    EXPECT_EQ(binding, c.binding) << c.sql;
  }
  // Without creating, existing parameters keep their numbers.
  TParams params;
  params.CreateParam(ftInteger, "B", ptInput);
  params.CreateParam(ftInteger, "A", ptInput);
  // B is first and A second, so :A becomes $2 and :B $1; the unknown C is numbered $3 without
  // being added.
  EXPECT_EQ(params.ParseSQL("select :A, :B, :C", false, false, false, psPostgreSQL),
            "select $2, $1, $3");
  EXPECT_EQ(params.Count(), 2);
}

}  // namespace
}  // namespace qel
