/*
 * Checks how a textual list definition becomes a table name, parameters, order, preset conditions
 * and update statements, and how a property descriptor turns its keyword or default into the value
 * of a field or parameter. List tests parse into lists held by the fixture, then read the results
 * back through the getters; numbered placeholders need a further PrepareUpdateSQL call once the
 * tags are set. Descriptor tests build a TDBPropDesc alone and assign it to a target. Server kind,
 * default date and current counter are global, so a test that changes one sets it back before it
 * ends.
 */
#include "data/qeldblistdesc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "data/qelcounter.h"
#include "data/qeldb.h"
#include "datatest.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"

namespace qel {
namespace {

// A list of its own in the program's alias list, its alias "QEL".
class ListDescTest : public ::testing::Test {
protected:
  TDBListDesc* NewList(const std::string& name = "L") { return lists_.GetOrAddList(name); }
  // Takes the options ahead of the three statements, unlike ParseListDefinition, so that tests
  // without update statements can leave them out.
  void Parse(TDBListDesc* list, const std::string& table, const std::string& options,
             const std::string& insert = "", const std::string& modify = "",
             const std::string& del = "") {
    ParseListDefinition(list, table, insert, modify, del, options);
  }

  TDBDescList lists_;
};

// Oracle for the life of a test; the kind before it comes back after.
class OracleKind {
public:
  // The initialiser reads ServerKind before the body overwrites it, and the destructor puts it
  // back even when a failed ASSERT leaves the test early.
  OracleKind() : saved_(ServerKind) { ServerKind = dbkORA; }
  ~OracleKind() { ServerKind = saved_; }

private:
  Integer saved_;
};

TEST_F(ListDescTest, NewListLivesOnTheMainAlias) {
  TDBListDesc* list = NewList();
  EXPECT_EQ(list->AliasID(), "QEL");
  EXPECT_EQ(list->ListKind(), lkTable);
  EXPECT_EQ(list->FilterParamType(), ptInput);
  EXPECT_EQ(list->OrderParamType(), ptInput);
  EXPECT_FALSE(list->UpdateSQLPrepared());
  EXPECT_EQ(list->GetSearchObjects()->ListDesc(), list);
  ISearchObjects* intf = nullptr;
  ASSERT_TRUE(Supports(static_cast<TObject*>(list), &intf));
  EXPECT_EQ(intf->GetSearchObjects(), list->GetSearchObjects());
  EXPECT_EQ(list->DBProps()->ItemClass(), TDBPropDesc::StaticClass());
  EXPECT_EQ(lists_.FindList("l"), list);
  // Only one list was added, at index 0; an index past the end gives null instead of an error.
  EXPECT_EQ(lists_.ListAt(1), nullptr);
  EXPECT_EQ(lists_.FindList("none"), nullptr);
}

TEST_F(ListDescTest, TableTextAndOrder) {
  // The first space ends the table name and the rest becomes parameters, so a text that starts
  // with spaces has no table name and its trimmed text lands in the parameters. ORD=( runs to its
  // matching parenthesis, which keeps F(X) whole; with none it takes the rest of the options. A
  // leading "*" is dropped from the order and makes its parameter type ptInputOutput.
  struct Case {
    const char* table;
    const char* options;
    const char* tableName;
    const char* params;
    const char* orderBy;
    TParamType orderType;
  } cases[] = {
      {"SP_LIST :ID, NULL, :FILTER", "", "SP_LIST", ":ID, NULL, :FILTER", "", ptInput},
      {"V_ITEMS", "", "V_ITEMS", "", "", ptInput},
      {"  V_ITEMS  ", "", "", "V_ITEMS", "", ptInput},
      {"T", "ORD=(NAME, F(X))", "T", "", "NAME, F(X)", ptInput},
      {"T", "ORD=(*NAME)", "T", "", "NAME", ptInputOutput},
      {"T", "x ORD=(A, F(B) y", "T", "", "A, F(B) y", ptInput},
      {"T", "ORD=()", "T", "", "", ptInput},
  };
  // Numbers the lists L0, L1 and so on, so that each row is parsed into a list of its own.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " | " + c.options);
    TDBListDesc* list = NewList("L" + std::to_string(n++));
    // Set beforehand to show that a parse clears the name.
    list->SetExecName("X");
    Parse(list, c.table, c.options);
    EXPECT_EQ(list->TableName(), c.tableName);
    EXPECT_EQ(list->GetParamsText(), c.params);
    EXPECT_EQ(list->OrderBy(), c.orderBy);
    EXPECT_EQ(list->OrderParamType(), c.orderType);
    EXPECT_EQ(list->ExecName(), "");
    EXPECT_EQ(list->GetSearchObjects()->Count(), 0);
  }
}

TEST_F(ListDescTest, TableFollowsTheAlias) {
  TDBListDesc* list = NewList();
  Parse(list, "V_ITEMS", "");
  ASSERT_NE(list->Table(), nullptr);
  EXPECT_EQ(list->Table()->AliasDesc(), list->Alias());
  // Changing the alias keeps the table's name, but Table() must then be the descriptor that
  // belongs to the new alias.
  list->SetAliasID("");
  EXPECT_EQ(list->AliasID(), "  SETUP  ");
  EXPECT_EQ(list->TableName(), "V_ITEMS");
  EXPECT_EQ(list->Table()->AliasDesc()->Name(), "  SETUP  ");
  list->SetTableName("");
  EXPECT_EQ(list->Table(), nullptr);

  // There is no table at this point, so the primary fields have no index to lead to. Once a table
  // is set, the index is listed under the field text itself, "ID;NAME".
  list->SetPrimaryFields("ID");
  EXPECT_EQ(list->PrimaryIndex(), nullptr);
  list->SetTableName("T");
  list->SetPrimaryFields("ID;NAME");
  list->SetPrimaryFields("");
  EXPECT_EQ(list->PrimaryFields(), "ID;NAME");
  ASSERT_NE(list->PrimaryIndex(), nullptr);
  EXPECT_EQ(list->PrimaryIndex()->Name(), "ID;NAME");
  EXPECT_EQ(list->Indexes()->IndexOf("ID;NAME"), 0);
}

TEST_F(ListDescTest, PresetConditions) {
  TDBListDesc* list = NewList();
  // The text between the tildes is the preset: up to the first ";" it is the condition, after it
  // the caption. The resulting item is both selected and fixed, and it counts as a list condition.
  Parse(list, "T", "ORD=(NAME)~STATE = 1;Open~");
  TQELSearchObjects* objects = list->GetSearchObjects();
  ASSERT_EQ(objects->Count(), 1);
  EXPECT_EQ(objects->GetItem(0)->Condition(), "STATE = 1");
  EXPECT_EQ(objects->GetItem(0)->DisplayText(), "Open");
  EXPECT_TRUE(objects->GetItem(0)->Selected());
  EXPECT_TRUE(objects->GetItem(0)->Fixed());
  EXPECT_EQ(objects->HasListConditions(), 1);
  EXPECT_EQ(list->OrderBy(), "NAME");

  // A "*" just before the first tilde suppresses the preset. Only the first preset is read, a
  // missing closing tilde takes the text to its end, and later semicolons stay in the caption, as
  // in "x;y". A lone "~" still adds an item, with nothing in it.
  struct Case {
    const char* options;
    int count;
    const char* condition;
    const char* caption;
  } cases[] = {
      {"*~STATE = 1~", 0, "", ""},
      {"ORD=(N)*~STATE = 1~", 0, "", ""},
      {"~A = 1~~B = 2;Second~", 1, "A = 1", ""},
      {"~A = 1;x;y", 1, "A = 1", "x;y"},
      {"~", 1, "", ""},
      {"no preset", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TDBListDesc* other = NewList(c.options);
    Parse(other, "T", c.options);
    ASSERT_EQ(other->GetSearchObjects()->Count(), c.count);
    EXPECT_EQ(other->GetSearchObjects()->HasListConditions(), c.count);
    // Without a preset there is no item 0 to read.
    if (c.count == 0) continue;
    EXPECT_EQ(other->GetSearchObjects()->GetItem(0)->Condition(), c.condition);
    EXPECT_EQ(other->GetSearchObjects()->GetItem(0)->DisplayText(), c.caption);
  }
}

TEST(DateMacros, ExpandFromTheClock) {
  const TDateTime midMay = EncodeDateTime(2024, 5, 20, 15, 30, 0, 0);
  const TDateTime earlyMay = EncodeDate(2024, 5, 3);
  // A macro gives the earlier of two dates: the start of the period named by M, Q or Y, and today
  // less the number of days. On 20 May, @30M@ gives 20 April because that lies before 1 May, while
  // @1M@ gives 1 May because 19 May is later. Without a letter only the days count, so @7@ gives
  // 13 May. Letters are case-sensitive: "@m@" yields today, and its last "@" stays in the text.
  struct Case {
    const char* text;
    TDateTime now;
    const char* expanded;
  } cases[] = {
      {"D >= @M@", midMay, "D >= '2024-05-01'"},
      {"D >= @30M@", midMay, "D >= '2024-04-20'"},
      {"D >= @1M@", midMay, "D >= '2024-05-01'"},
      {"D >= @7@", midMay, "D >= '2024-05-13'"},
      {"D >= @@", midMay, "D >= '2024-05-20'"},
      {"@Q@", midMay, "'2024-04-01'"},
      {"@Q@", EncodeDate(2024, 12, 31), "'2024-10-01'"},
      {"@Y@", earlyMay, "'2024-01-01'"},
      {"@400Y@", earlyMay, "'2023-03-30'"},
      {"@m@", midMay, "'2024-05-20'@"},
      {"A>@M@ and B<@2@", earlyMay, "A>'2024-05-01' and B<'2024-05-01'"},
      {"@M", midMay, "'2024-05-01'"},
      // An "@" that ends the text, or whose digits do, is left as written.
      {"D = @", midMay, "D = @"},
      {"D = @15", midMay, "D = @15"},
      {"@1@ @15", midMay, "'2024-05-19' @15"},
      {"no macro", midMay, "no macro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExpandDateMacros(c.text, c.now), c.expanded);
  }
  // A number past any calendar is cut, not overflowed.
  EXPECT_NO_THROW(ExpandDateMacros("@99999999999999999999999@", midMay));
}

TEST_F(ListDescTest, PresetConditionExpandsMacrosOnToday) {
  TDBListDesc* list = NewList();
  Parse(list, "T", "~D >= @@;Today~");
  // Parse is given no clock, so the expected date is built from Now() in the same yyyy-mm-dd form
  // that the macros produce.
  EXPECT_EQ(list->GetSearchObjects()->GetItem(0)->Condition(),
            "D >= '" + FormatDateTime("yyyy-mm-dd", Now()) + "'");
}

// Each call takes one entry off the front of the package list, even when the statement is not an
// EXEC and stays unchanged. A plain entry is put before the procedure name, an entry with a dot
// replaces that name, and an empty one before a comma leaves it unqualified. Text from ";" on is
// dropped.
TEST(ExecToCall, Statements) {
  struct Case {
    const char* statement;
    const char* packages;
    const char* converted;
    const char* packagesLeft;
  } cases[] = {
      {"EXEC P A,B", "", "CALL P (A,B)", ""},
      {"EXEC P :A,:B", "PKG", "CALL PKG.P (:A,:B)", ""},
      {"EXEC   P :A; garbage", "PKG,P2", "CALL PKG.P (:A)", "P2"},
      {"EXEC P", "", "CALL P()", ""},
      {"EXEC P", "PKG", "CALL PKG.P()", ""},
      {"EXEC P :A", "OTHER.Q", "CALL OTHER.Q (:A)", ""},
      {"EXEC P :A", ".Q", "CALL Q (:A)", ""},
      {"EXEC P :A", ",P2", "CALL P (:A)", "P2"},
      {"DELETE FROM T", "PKG,P2", "DELETE FROM T", "P2"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // Copies are needed because ConvertExecToCall rewrites both of its arguments in place.
    std::string statement = c.statement;
    std::string packages = c.packages;
    ConvertExecToCall(statement, packages);
    EXPECT_EQ(statement, c.converted);
    EXPECT_EQ(packages, c.packagesLeft);
  }
}

TEST_F(ListDescTest, OracleProcedures) {
  OracleKind oracle;
  // A dotted entry replaces the table name outright, and what follows "/" becomes the temporary
  // table names. The three EXEC statements stay as written.
  TDBListDesc* user = NewList("XP_USER");
  Parse(user, "XP_USER", "ORAPROC=(UACCESS.XP_USER/LOGIN)", "EXEC I :A", "EXEC M :A", "EXEC D :A");
  EXPECT_EQ(user->TableName(), "UACCESS.XP_USER");
  EXPECT_EQ(user->TempTableNames(), "LOGIN");
  EXPECT_EQ(user->GetTempTableName(0), "LOGIN");
  EXPECT_EQ(user->GetTempTableName(1), "");
  EXPECT_EQ(user->InsertSQL(), "EXEC I :A");
  EXPECT_EQ(user->ModifySQL(), "EXEC M :A");
  EXPECT_EQ(user->DeleteSQL(), "EXEC D :A");

  // A single plain package qualifies the table and also serves all three statements.
  TDBListDesc* package = NewList("P1");
  Parse(package, "XP_USER", "ORAPROC=(PKG)", "EXEC P :A,:B", "EXEC Q :A", "EXEC R :A");
  EXPECT_EQ(package->TableName(), "PKG.XP_USER");
  EXPECT_EQ(package->InsertSQL(), "CALL PKG.P (:A,:B)");
  EXPECT_EQ(package->ModifySQL(), "CALL PKG.Q (:A)");
  EXPECT_EQ(package->DeleteSQL(), "CALL PKG.R (:A)");

  // With three packages the first goes to the table, the second to the insert and the third to the
  // modify; the delete falls back to the first. The preset after the closing parenthesis is still
  // read.
  TDBListDesc* three = NewList("P3");
  Parse(three, "XP_USER", "ORAPROC=(PKG,P1,P2)~A = 1~", "EXEC I :A", "EXEC M :A", "EXEC D :A");
  EXPECT_EQ(three->InsertSQL(), "CALL P1.I (:A)");
  EXPECT_EQ(three->ModifySQL(), "CALL P2.M (:A)");
  EXPECT_EQ(three->DeleteSQL(), "CALL PKG.D (:A)");
  EXPECT_EQ(three->GetSearchObjects()->Count(), 1);

  // The leading dot is dropped from the table name. In the delete statement the middle part of
  // FP_ITEM_D moves out to become the package, giving ITEM.FP_D.
  TDBListDesc* item = NewList("ITEM");
  Parse(item, "T", "ORAPROC=(.OWNER.T_PROC)", "", "", "EXEC FP_ITEM_D :ID");
  EXPECT_EQ(item->TableName(), "OWNER.T_PROC");
  EXPECT_EQ(item->DeleteSQL(), "CALL ITEM.FP_D (:ID)");

  // Without ")" the option keeps the rest and stays in the option text, so
  // its "~" is still read as a preset.
  TDBListDesc* open = NewList("OPEN");
  Parse(open, "T", "ORAPROC=(PKG~A = 1", "EXEC I", "", "");
  EXPECT_EQ(open->TableName(), "PKG~A = 1.T");
  EXPECT_EQ(open->GetSearchObjects()->Count(), 1);
}

TEST_F(ListDescTest, OracleProceduresOnlyOnOracle) {
  // For the other kinds ORAPROC must change nothing: the table gets no package, and the statements
  // stay EXEC, including the FP_ITEM_D form that Oracle splits.
  for (Integer kind : {dbkUnknown, dbkMSS, dbkPGS}) {
    const Integer saved = ServerKind;
    ServerKind = kind;
    TDBListDesc* list = NewList("K" + std::to_string(kind));
    Parse(list, "XP_USER", "ORAPROC=(PKG)", "EXEC P :A", "", "EXEC FP_ITEM_D :ID");
    ServerKind = saved;
    EXPECT_EQ(list->TableName(), "XP_USER");
    EXPECT_EQ(list->InsertSQL(), "EXEC P :A");
    EXPECT_EQ(list->DeleteSQL(), "EXEC FP_ITEM_D :ID");
  }
}

TEST_F(ListDescTest, PrepareUpdateSQLPutsFieldNames) {
  TDBListDesc* list = NewList();
  // The tag is the number by which a statement refers to the field: tag 1 turns ":1" into ":ID"
  // and ":-1" into ":OLD_ID". No field has tag 12, so ":12" stays whole and is not read as ":1"
  // followed by "2".
  struct Field {
    const char* name;
    Integer tag;
  } fields[] = {{"ID", 1}, {"NAME", 2}, {"NOTE", 0}, {"X", 10}};
  for (const Field& f : fields) {
    auto* prop = static_cast<TDBPropDesc*>(list->Props()->GetOrAdd(f.name));
    prop->GetItemComponent()->SetTag(f.tag);
  }
  Parse(list, "T", "", "EXEC X :1, :2", "UPDATE T SET NAME=:2 WHERE ID=:-1 AND Z=:12;",
        "F(:1)");
  list->PrepareUpdateSQL();
  EXPECT_EQ(list->InsertSQL(), "EXEC X :ID, :NAME");
  EXPECT_EQ(list->ModifySQL(), "UPDATE T SET NAME=:NAME WHERE ID=:OLD_ID AND Z=:12;");
  EXPECT_EQ(list->DeleteSQL(), "F(:ID)");
  EXPECT_TRUE(list->UpdateSQLPrepared());
  // The list is already marked as prepared, so a second PrepareUpdateSQL leaves statements set
  // after the first one with their numbers.
  list->SetInsertSQL("EXEC X :1, :2");
  list->PrepareUpdateSQL();
  EXPECT_EQ(list->InsertSQL(), "EXEC X :1, :2");
  // A later parse does not take the mark away.
  Parse(list, "T", "", "EXEC X :1", "", "");
  EXPECT_TRUE(list->UpdateSQLPrepared());

  // Only tag 1 exists here, so ":10" must survive; replacing by prefix would turn it into ":A0".
  TDBListDesc* ten = NewList("TEN");
  static_cast<TDBPropDesc*>(ten->Props()->GetOrAdd("A"))->GetItemComponent()->SetTag(1);
  Parse(ten, "T", "", "X :10, :1", "", "");
  ten->PrepareUpdateSQL();
  EXPECT_EQ(ten->InsertSQL(), "X :10, :A");
  EXPECT_EQ(ten->ModifySQL(), "");
}

TEST(PropDesc, ParamNameDeclaresTypes) {
  struct Case {
    const char* text;
    TFieldType type;
    Integer size;
  } cases[] = {
      {"=A20", ftString, 20}, {"=D", ftDate, 0}, {"=@", ftDateTime, 0}, {"=I4", ftInteger, 4},
      {"=L", ftBoolean, 0},   {"=N", ftFloat, 0}, {"=T", ftTime, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDBPropDesc prop(nullptr);
    // A plain name is stored first to show that a text starting with "=" sets only the type and
    // size and leaves the name alone.
    prop.SetParamName("P");
    prop.SetParamName(c.text);
    EXPECT_EQ(prop.FieldType(), c.type);
    EXPECT_EQ(prop.DataSize(), c.size);
    EXPECT_EQ(prop.ParamName(), "P");
  }
  TDBPropDesc prop(nullptr);
  prop.SetParamName("=A20");
  // An unknown type letter resets the type but does not touch the size: 20 stays from "=A20", and
  // the 5 is ignored.
  prop.SetParamName("=X5");
  EXPECT_EQ(prop.FieldType(), ftUnknown);
  EXPECT_EQ(prop.DataSize(), 20);
  prop.SetParamName("=");
  EXPECT_EQ(prop.FieldType(), ftUnknown);
  EXPECT_THROW(prop.SetParamName("=Aabc"), EConvertError);
  prop.SetParamName("COUNTER");
  EXPECT_EQ(prop.ParamName(), "COUNTER");
}

// The type of the target decides what is written: text takes the list's name, an integer its key,
// and a float nothing. Fields and parameters follow the same rule, while a whole TParams is
// refused with EConvertError.
TEST_F(ListDescTest, ListAssignsNameOrKey) {
  TDBListDesc* list = NewList("SP_USER");
  list->SetListKey(42);
  auto table = datatest::OwnTable({{"S", ftString, 20}, {"I", ftInteger}, {"F", ftFloat}});
  table->Append();
  list->AssignTo(table->FieldByName("S"));
  list->AssignTo(table->FieldByName("I"));
  list->AssignTo(table->FieldByName("F"));
  EXPECT_EQ(table->FieldByName("S")->AsString(), "SP_USER");
  EXPECT_EQ(table->FieldByName("I")->AsInteger(), 42);
  EXPECT_TRUE(table->FieldByName("F")->IsNull());

  TParams params;
  TParam* s = params.CreateParam(ftString, "S", ptInput);
  TParam* i = params.CreateParam(ftInteger, "I", ptInput);
  list->AssignTo(s);
  list->AssignTo(i);
  EXPECT_EQ(s->AsString(), "SP_USER");
  EXPECT_EQ(i->AsInteger(), 42);

  TParams other;
  EXPECT_THROW(list->AssignTo(&other), EConvertError);
}

// Counts up from 100 on every counter, so each call shows what it was asked.
class TFakeCounter : public TQELCounter {
  QEL_CLASS(TFakeCounter, TQELCounter)

public:
  explicit TFakeCounter(TComponent* owner) : TQELCounter(owner) {}
  Integer NextValue(Integer counter) override {
    lastCounter = counter;
    return ++value;
  }
  Integer value = 100;
  // Starts at a number no test asks for, so a recorded 0 proves that counter 0 was really
  // requested.
  Integer lastCounter = -1;
};

}  // namespace

QEL_RTTI(TFakeCounter) {}

namespace {

Variant AssignedValue(const std::string& keyword, TFieldType type, const std::string& defaultValue = "") {
  TDBPropDesc prop(nullptr);
  prop.SetParamName(keyword);
  prop.SetDefaultValue(defaultValue);
  TParams params;
  TParam* param = params.CreateParam(type, "P", ptInput);
  // The seed "old" shows when a keyword writes nothing. The type is set again after the value, so
  // that AssignTo sees the type asked for even though the seed is text.
  param->SetValue(Variant(std::string("old")));
  param->SetDataType(type);
  prop.AssignTo(param);
  return param->Value();
}

TEST(PropDesc, ValueKeywordsFillParameters) {
  // A fixed default date makes the DATE rows predictable. On a text parameter DATE and TIME write
  // nothing, just like an unknown keyword, so "old" remains.
  SetQELDefaultDate(EncodeDate(2020, 2, 1));
  struct Case {
    const char* keyword;
    TFieldType type;
    const char* expected;  // nullptr: null
  } cases[] = {
      {"CLEAR", ftString, nullptr},  {"clear", ftInteger, nullptr},
      {"SPACE", ftString, ""},       {"space", ftString, ""},
      {"DATE", ftDate, "01.02.2020"}, {"date", ftDateTime, "01.02.2020"},
      {"DATE", ftString, "old"},     {"TIME", ftString, "old"},
      {"NONE", ftString, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    Variant value = AssignedValue(c.keyword, c.type);
    if (!c.expected) {
      EXPECT_TRUE(VarIsNull(value));
      continue;
    }
    if (c.type == ftDate || c.type == ftDateTime)
      EXPECT_EQ(FormatDateTime("dd.mm.yyyy", VarToDateTime(value)), c.expected);
    else
      EXPECT_EQ(VarToStr(value), c.expected);
  }
  SetQELDefaultDate(0);

  for (const char* keyword : {"TIME", "time"}) {
    // A time alone is the fraction of a day, hence at least 0 and below 1.
    const double time = VarToDateTime(AssignedValue(keyword, ftTime));
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
  }
  for (const char* keyword : {"NOW", "now"}) {
    // Date values count in days, so 1.0 / 24 allows an hour between the two readings of the clock.
    EXPECT_NEAR(VarToDateTime(AssignedValue(keyword, ftDateTime)), double(Now()), 1.0 / 24);
    EXPECT_EQ(VarToStr(AssignedValue(keyword, ftString)).size(), 20u);
  }
  // The number after NOW selects a form of the stamp and need not equal its length: 16 gives 16
  // characters, but 0 gives 20 and 41 gives 12.
  struct Stamp {
    const char* keyword;
    std::size_t length;
  } stamps[] = {{"NOW0", 20}, {"now0", 20}, {"NOW16", 16}, {"now16", 16}, {"NOW41", 12}, {"now41", 12}};
  for (const Stamp& s : stamps) {
    SCOPED_TRACE(s.keyword);
    EXPECT_EQ(VarToStr(AssignedValue(s.keyword, ftString)).size(), s.length);
  }
  // The default value comes first, then the keyword.
  EXPECT_EQ(VarToStr(AssignedValue("", ftString, "dflt")), "dflt");
  EXPECT_EQ(VarToStr(AssignedValue("SPACE", ftString, "dflt")), "");
}

TEST(PropDesc, CounterKeywordsUseTheCurrentCounter) {
  TQELCounter* saved = CurrentCounter();
  // With no current counter the keyword is passed over before its number is read, so even COUNTERx
  // leaves "old" here, while with a counter set it throws.
  SetCurrentCounter(nullptr);
  EXPECT_EQ(VarToStr(AssignedValue("COUNTER", ftInteger)), "old");
  EXPECT_EQ(VarToStr(AssignedValue("COUNTERx", ftInteger)), "old");

  std::unique_ptr<TFakeCounter> counter(Create<TFakeCounter>(nullptr));
  SetCurrentCounter(counter.get());
  EXPECT_EQ(VarToStr(AssignedValue("COUNTER", ftInteger)), "101");
  EXPECT_EQ(counter->lastCounter, 0);
  // The fake keeps one value for all counters, so the second call gives 102 although it asks for
  // another counter; lastCounter tells which one.
  EXPECT_EQ(VarToStr(AssignedValue("counter5", ftInteger)), "102");
  EXPECT_EQ(counter->lastCounter, 5);
  EXPECT_THROW(AssignedValue("COUNTERx", ftInteger), EConvertError);
  // Must come before the test ends, because the fake is destroyed there and the current counter
  // would still point to it.
  SetCurrentCounter(saved);
}

TEST(PropDesc, FieldGetsTheDefaultText) {
  auto table = datatest::OwnTable({{"S", ftString, 20}});
  table->Append();
  TDBPropDesc prop(nullptr);
  // With neither a default nor a keyword the assignment leaves the field null instead of writing
  // an empty text.
  prop.AssignTo(table->FieldByName("S"));
  EXPECT_TRUE(table->FieldByName("S")->IsNull());
  prop.SetDefaultValue("abc");
  prop.AssignTo(table->FieldByName("S"));
  EXPECT_EQ(table->FieldByName("S")->AsString(), "abc");
  std::string text;
  prop.GetDefaultText(table->FieldByName("S"), text, true);
  EXPECT_EQ(text, "abc");
  TParams params;
  EXPECT_THROW(prop.AssignTo(&params), EConvertError);
}

TEST_F(ListDescTest, MalformedDefinitionsNeitherHangNorCrash) {
  // Oracle is needed here, since on other kinds ORAPROC is not applied and its malformed forms
  // would go untested.
  OracleKind oracle;
  const std::string big(100 * 1024, '(');
  const char* texts[] = {"ORD=(", "ORD=((((", "ORAPROC=(", "ORAPROC=(,,,)", "~", "~@", "~@12",
                         "*", "~;", "ORAPROC=(/)", "ORAPROC=(.)"};
  int n = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TDBListDesc* list = NewList("BAD" + std::to_string(n++));
    EXPECT_NO_THROW(Parse(list, text, text, "EXEC", "EXEC ", "EXEC FP_ITEM_D "));
  }
  TDBListDesc* list = NewList("BIG");
  EXPECT_NO_THROW(Parse(list, big + " " + big, "ORD=(" + big + "~" + big, big, big, big));
  // The unclosed ORD takes everything after its parenthesis, the tilde included: 102400 + 1 +
  // 102400 = 204801 characters.
  EXPECT_EQ(list->OrderBy().size(), big.size() * 2 + 1);
  TDBListDesc* macros = NewList("MACROS");
  EXPECT_NO_THROW(Parse(macros, "T", "~" + std::string(100 * 1024, '@')));
}

}  // namespace
}  // namespace qel
