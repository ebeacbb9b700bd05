/*
 * Checks the routines that write fields only when the value changes, the reads with a default, the
 * helpers for data sets and parameters, and the department filter made from the user key. Record
 * supplies a posted record in browse state, so a move to edit state reveals that something was
 * written. Checks within a test build on the writes before them, and their order matters. The user
 * key is global, which is why the filter tests set it before they ask and empty it at the end.
 */
#include "data/qellib.h"

#include <gtest/gtest.h>

#include "core/qelcls.h"
#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
#include "platform/rtl/process.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

using datatest::OwnTable;

// One record of every kind the write routines meet, in browse state.
std::unique_ptr<TMemDataSet> Record() {
  // Optional and required columns come in pairs, PRICE with NEED, NAME with CODE and FLAG with
  // FLAGREQ, because the write routines treat blank values differently in the two.
  auto table = OwnTable({{"QTY", ftInteger},
                         {"PRICE", ftFloat},
                         {"NEED", ftFloat, 0, true},
                         {"NAME", ftString, 20},
                         {"CODE", ftString, 20, true},
                         {"FLAG", ftBoolean},
                         {"FLAGREQ", ftBoolean, 0, true},
                         {"DOCDATE", ftDateTime},
                         {"SUM", ftCurrency}});
  table->Fields()->FieldByName("NEED")->SetRequired(true);
  table->Fields()->FieldByName("CODE")->SetRequired(true);
  table->Fields()->FieldByName("FLAGREQ")->SetRequired(true);
  // The required fields need values before Post. NAME, FLAG, DOCDATE and SUM are left null on
  // purpose, and later tests use them as the null case.
  table->Append();
  table->FieldByName("QTY")->SetAsInteger(5);
  table->FieldByName("PRICE")->SetAsFloat(3);
  table->FieldByName("NEED")->SetAsFloat(3);
  table->FieldByName("CODE")->SetAsString("C");
  table->FieldByName("FLAGREQ")->SetAsBoolean(true);
  table->Post();
  return table;
}

TEST(FieldWrites, WriteOnlyWhatChanges) {
  auto t = Record();
  // An equal value must leave the record alone, so the table stays in browse state. The different
  // value below switches it to edit without the caller doing so.
  EXPECT_FALSE(SetFieldInteger(t->FieldByName("QTY"), 5));
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_TRUE(SetFieldInteger(t->FieldByName("QTY"), 4));
  EXPECT_EQ(t->State(), dsEdit);
  EXPECT_EQ(t->FieldByName("QTY")->AsInteger(), 4);
  t->Post();

  // 0.00004 is below the tolerance of 0.0001 and counts as zero, and a zero leaves an optional
  // field null.
  EXPECT_TRUE(SetFieldFloat(t->FieldByName("PRICE"), 0.00004));
  EXPECT_TRUE(t->FieldByName("PRICE")->IsNull());
  EXPECT_FALSE(SetFieldFloat(t->FieldByName("PRICE"), 0));  // null reads 0 already
  // A required field cannot be left null, so it takes the small number as it is.
  EXPECT_TRUE(SetFieldFloat(t->FieldByName("NEED"), 0.00004));
  EXPECT_DOUBLE_EQ(t->FieldByName("NEED")->AsFloat(), 0.00004);
  EXPECT_FALSE(SetFieldFloat(t->FieldByName("NEED"), 0.00005));  // within 0.0001
  t->Post();

  // A null text already reads as empty, so there is nothing to change in an optional field.
  EXPECT_FALSE(SetFieldString(t->FieldByName("NAME"), ""));
  t->Edit();
  t->FieldByName("CODE")->Clear();
  EXPECT_TRUE(SetFieldString(t->FieldByName("CODE"), ""));  // required and null
  EXPECT_FALSE(ClearField(t->FieldByName("CODE")));
  EXPECT_FALSE(ClearField(t->FieldByName("NAME")));  // null already
  EXPECT_TRUE(ClearField(t->FieldByName("QTY")));
  EXPECT_TRUE(t->FieldByName("QTY")->IsNull());
  EXPECT_FALSE(SetFieldInteger(nullptr, 1));
  EXPECT_FALSE(ClearField(nullptr));
  EXPECT_TRUE(SetFieldVariant(t->FieldByName("NAME"), Variant("x")));
  EXPECT_FALSE(SetFieldVariant(t->FieldByName("NAME"), Variant("x")));
  EXPECT_TRUE(SetFieldText(t->FieldByName("NAME"), "y"));
  EXPECT_FALSE(SetFieldBoolean(t->FieldByName("FLAG"), false));  // null reads false
  EXPECT_TRUE(SetFieldBoolean(t->FieldByName("FLAG"), true));
  // QTY was cleared above, so 7 is a change. The large-integer routine works on an ordinary
  // integer field too.
  EXPECT_TRUE(SetFieldLargeInt(t->FieldByName("QTY"), 7));
  EXPECT_TRUE(SetFieldDateTime(t->FieldByName("DOCDATE"), 45000.5));
  EXPECT_FALSE(SetFieldDateTime(t->FieldByName("DOCDATE"), 45000.5));
}

TEST(FieldWrites, BooleanFromACharacter) {
  auto t = Record();
  TField* flag = t->FieldByName("FLAG");
  t->Edit();
  struct Case {
    const char* text;
    bool written;
    bool value;
  };
  // The letters may be Russian or Latin and in either case, next to digits and signs. "?" belongs
  // to neither answer and must leave the field alone.
  const Case cases[] = {{"Д", true, true},  {"н", true, false}, {"y", true, true}, {"0", true, false},
                        {"?", false, false}, {"Н", true, false}, {"+", true, true}};
  for (const Case& c : cases) {
    // Starts from the opposite value, so that a write which did nothing would show. For "?" the
    // field is set to true and must still be true afterwards.
    flag->SetAsBoolean(!c.value);
    const bool before = flag->AsBoolean();
    EXPECT_EQ(SetFieldBooleanChar(flag, c.text), c.written) << c.text;
    EXPECT_EQ(flag->AsBoolean(), c.written ? c.value : before) << c.text;
  }
  // A null pointer clears an optional field. The required one below goes from true to false
  // instead, as it may not be null.
  EXPECT_TRUE(SetFieldBooleanChar(flag, nullptr));
  EXPECT_TRUE(flag->IsNull());
  TField* required = t->FieldByName("FLAGREQ");
  EXPECT_TRUE(SetFieldBooleanChar(required, nullptr));
  EXPECT_FALSE(required->IsNull());
  EXPECT_FALSE(required->AsBoolean());
  EXPECT_FALSE(SetFieldBooleanChar(nullptr, "Д"));
}

TEST(FieldWrites, AssignFieldValueComparesByTheSourcesType) {
  auto source = Record();
  auto target = Record();
  source->Edit();
  source->FieldByName("DOCDATE")->SetAsDateTime(45000.25);
  source->FieldByName("SUM")->SetAsCurrency(Currency::FromDouble(3.00004));
  EXPECT_TRUE(AssignFieldValue(target->FieldByName("DOCDATE"), source->FieldByName("DOCDATE")));
  EXPECT_DOUBLE_EQ(target->FieldByName("DOCDATE")->AsDateTime(), 45000.25);
  // Back to browse state, so that the next check can tell that nothing was written.
  target->Post();
  // 3.00004 against 3: equal within the float tolerance, nothing written.
  EXPECT_FALSE(AssignFieldValue(target->FieldByName("PRICE"), source->FieldByName("SUM")));
  EXPECT_EQ(target->State(), dsBrowse);
  // An integer written to a text field arrives as its text, so 5 becomes "5".
  EXPECT_TRUE(AssignFieldByName(target.get(), "NAME", source->FieldByName("QTY")));
  EXPECT_EQ(target->FieldByName("NAME")->AsString(), "5");
  EXPECT_FALSE(AssignFieldValue(target->FieldByName("NAME"), nullptr));
  // A name the data set lacks gives false and does not raise.
  EXPECT_FALSE(AssignFieldByName(target.get(), "NONE", source->FieldByName("QTY")));
  EXPECT_TRUE(SetStringByName(target.get(), "NAME", "z"));
  EXPECT_FALSE(SetIntegerByName(target.get(), "NONE", 1));
}

TEST(FieldReads, DefaultsOnlyWhereThePartSaysSo) {
  auto t = Record();
  // A null text reads as empty and not as the default, which is kept for a missing field.
  EXPECT_EQ(FieldAsStringDef(t->FieldByName("NAME"), "dflt"), "");
  EXPECT_EQ(FieldAsStringDef(nullptr, "dflt"), "dflt");
  EXPECT_EQ(FieldAsIntegerDef(t->FieldByName("QTY"), 9), 5);
  EXPECT_EQ(FieldAsIntegerDef(t->FieldByName("PRICE") /* 3 */, 9), 3);
  t->Edit();
  t->FieldByName("QTY")->Clear();
  // Integers differ from texts here: a null value does get the default.
  EXPECT_EQ(FieldAsIntegerDef(t->FieldByName("QTY"), 9), 9);
  EXPECT_EQ(FieldAsFloatDef(nullptr, 1.5), 1.5);
  // For booleans a null value reads as false, even though the default is true.
  EXPECT_FALSE(FieldAsBooleanDef(t->FieldByName("FLAG"), true));  // null value
  EXPECT_TRUE(FieldAsBooleanDef(t->FieldByName("PRICE"), false));  // a float that is not 0
  t->FieldByName("QTY")->SetAsInteger(-45000);
  // The sign of an integer is dropped when it is read as a date, so -45000 gives 45000.
  EXPECT_EQ(FieldAsDateTimeDef(t->FieldByName("QTY"), 1), 45000);
  // A null date reads as 0, not as the default 1.
  EXPECT_EQ(FieldAsDateTimeDef(t->FieldByName("DOCDATE"), 1), 0);
  // The difference of 0.00005 lies within the tolerance of 0.0001.
  EXPECT_TRUE(FieldFloatEquals(t->FieldByName("PRICE"), 3.00005));
  // A missing field equals nothing, not even 0.
  EXPECT_FALSE(FieldIntegerEquals(nullptr, 0));
}

TEST(FieldHelpers, FieldNameByRef) {
  auto t = OwnTable({{"PRICE", ftFloat}, {"QTY", ftInteger}, {"NAME", ftString, 10}});
  t->FieldByName("PRICE")->SetTag(3);
  t->FieldByName("QTY")->SetTag(-2);
  // A text that is no 32-bit number is taken as a field name and returned as it is, 99999999999
  // included. A number is sought among the tags: 2 and -2 both find QTY, tagged -2, while -3 finds
  // PRICE, tagged 3, and puts OLD_ in front. When no tag fits, a positive number gives an empty
  // text and a negative one the bare prefix. Zero finds nothing, although NAME was given no tag.
  const std::pair<const char*, const char*> cases[] = {
      {"NAME", "NAME"}, {"3", "PRICE"},          {"-3", "OLD_PRICE"}, {"2", "QTY"},  {"-2", "QTY"},
      {"0", ""},        {"7", ""},               {"-7", "OLD_"},      {"A1", "A1"},  {"99999999999", "99999999999"},
      {"-2147483648", "OLD_"},
  };
  for (const auto& [ref, expected] : cases) EXPECT_EQ(FieldNameByRef(t.get(), ref), expected) << ref;
  EXPECT_EQ(FieldNameByRef(nullptr, "3"), "");
}

TEST(FieldHelpers, DataSetShapesAndNames) {
  auto t = OwnTable({{"ID", ftInteger}, {"NAME", ftString, 10}, {"SNAME", ftString, 10}, {"D", ftDate}});
  Variant untouched("same");
  DataSetToVarArray(untouched, t.get(), {t->FieldByName("ID")});
  EXPECT_EQ(untouched, Variant("same"));  // no records: unchanged

  t->AppendRecord({Variant(1), Variant("One")});
  t->AppendRecord({Variant(2), Variant(), Variant("Two")});
  // The current record is the second, with NAME null and SNAME "Two". The filled field supplies
  // the empty one, and the first record below shows the other direction.
  SyncNameFields(t.get());
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Two");
  EXPECT_EQ(t->FieldByName("SNAME")->AsString(), "Two");
  // The copying leaves the record in edit, so it is posted before the cursor moves.
  t->Post();
  t->First();
  SyncNameFields(t.get());
  EXPECT_EQ(t->FieldByName("SNAME")->AsString(), "One");
  t->Post();

  Variant values;
  DataSetFieldsToVarArray(values, t.get(), "ID;NONE;NAME");
  ASSERT_TRUE(VarIsArray(values));
  // The first dimension runs over the records and the second over the names asked for, both from
  // zero: two records end at 1, three names at 2.
  EXPECT_EQ(VarArrayHighBound(values, 1), 1);
  EXPECT_EQ(VarArrayHighBound(values, 2), 2);
  EXPECT_EQ(VarArrayGet(values, {1, 0}), Variant(2));
  // An unknown name keeps its place as a column of nulls, so the positions of the names after it
  // do not shift.
  EXPECT_TRUE(VarIsNull(VarArrayGet(values, {0, 1})));
  EXPECT_EQ(VarArrayGet(values, {0, 2}), Variant("One"));

  // Matches are counted from 1, and 0 also answers the first one.
  EXPECT_EQ(NthFieldOfTypes(t.get(), {ftString}, 0), t->FieldByName("NAME"));
  EXPECT_EQ(NthFieldOfTypes(t.get(), {ftString}, 2), t->FieldByName("SNAME"));
  EXPECT_EQ(NthFieldOfTypes(t.get(), {ftString}, 3), nullptr);
  // Matches follow the order of the fields, not of the types listed: ID comes first and D second,
  // although ftDate is named first.
  EXPECT_EQ(NthFieldOfTypes(t.get(), {ftDate, ftInteger}, 2), t->FieldByName("D"));
  EXPECT_FALSE(AllFieldsNull(t.get()));
  DeleteAllRecords(t.get());
  EXPECT_TRUE(t->IsEmpty());
}

TEST(FieldHelpers, FieldSetUp) {
  auto t = OwnTable({{"SUM", ftCurrency}, {"D", ftDate}});
  // The label also decides whether the field is seen: a text makes it visible, and the empty one
  // given to the date field below hides it.
  SetupMoneyField(t->FieldByName("SUM"), "Сумма");
  auto* sum = static_cast<TNumericField*>(t->FieldByName("SUM"));
  EXPECT_EQ(sum->DisplayLabel(), "Сумма");
  EXPECT_TRUE(sum->Visible());
  EXPECT_EQ(sum->DisplayWidth(), 15);
  EXPECT_EQ(sum->DisplayFormat(), ",0.00");
  // Same decimals as the display, but without grouping, so that no separators get in the way of
  // editing.
  EXPECT_EQ(sum->EditFormat(), "0.00");
  SetupDateField(t->FieldByName("D"), "");
  auto* date = static_cast<TDateTimeField*>(t->FieldByName("D"));
  EXPECT_FALSE(date->Visible());
  EXPECT_EQ(date->DisplayFormat(), "dd.mm.yyyy");
}

TEST(FieldHelpers, ParamFromConstTakesTheKindsItKnows) {
  TParams params;
  TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
  SetParamFromConst(p, TVarRec(5));
  EXPECT_EQ(p->Value(), Variant(5));
  SetParamFromConst(p, TVarRec(true));
  EXPECT_EQ(p->Value(), Variant(true));
  SetParamFromConst(p, TVarRec('c'));
  EXPECT_EQ(p->Value(), Variant("c"));
  SetParamFromConst(p, TVarRec(std::string("text")));
  EXPECT_EQ(p->Value(), Variant("text"));
  SetParamFromConst(p, TVarRec(2.5));
  EXPECT_EQ(p->Value(), Variant(2.5));
  // 2 to the power of 40 does not fit in 32 bits, so a shortened value would be noticed.
  SetParamFromConst(p, TVarRec(std::int64_t{1} << 40));
  EXPECT_EQ(p->AsLargeInt(), std::int64_t{1} << 40);
  SetParamFromConst(p, TVarRec(Currency::FromDouble(1.25)));
  EXPECT_DOUBLE_EQ(p->AsFloat(), 1.25);
  SetParamFromConst(p, TVarRec(Variant()));  // blank: unchanged
  EXPECT_DOUBLE_EQ(p->AsFloat(), 1.25);
  SetParamFromConst(p, TVarRec(nullptr));  // nil pointer: unchanged
  EXPECT_DOUBLE_EQ(p->AsFloat(), 1.25);
  SetParamFromConst(p, TVarRec(Variant(7)));
  EXPECT_EQ(p->Value(), Variant(7));

  int local = 0;
  TObject plain;
  for (const TVarRec& refused : {TVarRec(&local), TVarRec(u'x'), TVarRec(TParam::StaticClass()),
                                 TVarRec(static_cast<TObject*>(&plain)), TVarRec(u"wide")}) {
    // A plain try instead of EXPECT_THROW, because the message is checked too and must name the
    // parameter. ADD_FAILURE runs if a refused kind is accepted without an exception, and it
    // prints that kind.
    try {
      SetParamFromConst(p, refused);
      ADD_FAILURE() << refused.Kind();
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Недопустимое значение для параметра 'P'");
    }
  }
}

// Start parameters that name another key for switching the filter off.
class TOffKeyParams : public TObject, public IrParams {
  QEL_CLASS(TOffKeyParams, TObject)
  QEL_INTERFACES

public:
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override {
    // Answers one setting; other reads of text get the caller's default back.
    return section == "CONNECTION" && ident == "DepartFilterOffKey" ? "master" : defaultValue;
  }
  std::string GetParam(const std::string&) override { return {}; }
  Integer ReadInteger(const std::string&, const std::string&, Integer defaultValue) override {
    return defaultValue;
  }
};

QEL_RTTI(TOffKeyParams) {
  c.Implements<IrParams>();
}

TEST(DepartFilter, TheOffKeyComesFromTheStartParameters) {
  // The environment holds a bare pointer to this local object, so params is declared first and the
  // pointer is reset before the test ends.
  TOffKeyParams params;
  datatest::ScopedRootEnv env;
  env->Params = static_cast<IrParams*>(&params);
  SetUserKey("master");
  EXPECT_TRUE(DepartFilterOff());
  SetUserKey("vintak");
  // The setting replaces the built-in key: this one switches the filter off in the next test,
  // where no parameters are set, but not here.
  EXPECT_FALSE(DepartFilterOff());
  env->Params = nullptr;
  SetUserKey("");
}

TEST(DepartFilter, TheKeyIsQuotedAndTheOffKeyIsASetting) {
  // The part before the slash is both the login name and the key, the rest is the password. The
  // apostrophe must be doubled in the SQL text, or it would end the literal early.
  SetUserKey("o'brien/secret");
  EXPECT_EQ(UserKey(), "o'brien");
  EXPECT_EQ(LoginUserName(), "o'brien");
  EXPECT_EQ(LoginPassword(), "secret");
  EXPECT_EQ(DepartFilterText(),
            " AND p.departid in (SELECT D.ROOTID FROM ZDEPART D WITH (NOLOCK) WHERE D.USERKEY='o''brien')");
  TStringList lines;
  AddDepartFilter(&lines);
  ASSERT_EQ(lines.Count(), 1);
  // The filter text begins with a space so that it can follow other SQL. Added as a line of its
  // own, it begins with AND.
  EXPECT_EQ(lines[0][0], 'A');

  SetUserKey("@guest");
  // This name leaves the key empty, and the condition then also accepts departments whose USERKEY
  // is null.
  EXPECT_EQ(UserKey(), "");
  EXPECT_EQ(DepartFilterText(),
            " AND p.departid in (SELECT D.ROOTID FROM ZDEPART D WITH (NOLOCK) WHERE (D.USERKEY='' OR "
            "D.USERKEY IS NULL))");

  for (const char* off : {"vintak", "&--- СИСТЕМА ---"}) {
    SetUserKey(off);
    EXPECT_TRUE(DepartFilterOff()) << off;
    // With the filter off the text is empty, so appending it leaves a statement as it was.
    EXPECT_EQ(DepartFilterText(), "");
  }
  SetUserKey("VINTAK");  // the key compares exactly
  EXPECT_FALSE(DepartFilterOff());
  SetUserKey("");
  // An empty key does not switch the filter off. Setting it here also leaves nothing behind for
  // later tests.
  EXPECT_FALSE(DepartFilterOff());
}

}  // namespace
}  // namespace qel
