/*
 * Checks the framework's field classes on an in-memory table: which class a field type gets, how
 * texts, booleans, numbers and dates are stored and shown, and where calculated and lookup fields
 * find their texts. TQELFieldsTable passes the type to FieldClassForType, so a column declared by
 * type reaches the tests as the framework's field, and casts to those classes rely on that. Writes
 * need a record in an edit state, so the tests append one first and then read the field back. The
 * tests of number and date formats install their own format settings for a scope.
 */
#include "data/qelfields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/qelcls.h"
#include "platform/classes/rtti.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "tests/core/fake_clsroot.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// An in-memory table that makes the framework's field classes, as the
// select-procedure data sets do.
class TQELFieldsTable : public TMemDataSet {
  QEL_CLASS(TQELFieldsTable, TMemDataSet)

public:
  explicit TQELFieldsTable(TComponent* owner) : TMemDataSet(owner) {}

protected:
  // FieldClassForType answers null for types it has no class for, such as ftWideMemo. The
  // inherited choice takes over then, so such a column still gets a field.
  TClass GetFieldClass(TFieldType type) const override {
    TClass cls = FieldClassForType(type);
    return cls ? cls : TMemDataSet::GetFieldClass(type);
  }
};

// The owner of a grid's data source, answering the selected rows.
class TSelectingOwner : public TComponent, public IrMultiSelect {
  QEL_CLASS(TSelectingOwner, TComponent)

public:
  explicit TSelectingOwner(TComponent* owner) : TComponent(owner) {}
  std::string GetSelectedText() override { return "3,5,8"; }
  // Hands the interface query to the component's own lookup, which works from the registered class
  // data, so IrMultiSelect has to be registered below as well as inherited.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  // Minus one means that references are not counted. The component's owner decides how long it
  // lives, and releasing an interface must not delete it.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

}  // namespace

QEL_RTTI(TQELFieldsTable) {}
QEL_RTTI(TSelectingOwner) {
  c.Implements<IrMultiSelect>();
}

namespace {

using datatest::OwnTable;

TEST(QelFields, FieldClassForTypeFollowsTheTable) {
  struct Case {
    // A plain int instead of TFieldType, so that the table can also hold bare numbers such as -1
    // and 26.
    int type;
    TClass cls;
  };
  const Case cases[] = {
      {ftUnknown, nullptr},
      {ftString, TQELStringField::StaticClass()},
      {ftFixedChar, TQELStringField::StaticClass()},
      {ftInteger, TQELIntegerField::StaticClass()},
      {ftFloat, TQELFloatField::StaticClass()},
      {ftDateTime, TQELDateTimeField::StaticClass()},
      {ftBlob, TQELBlobField::StaticClass()},
      {ftTypedBinary, TQELBlobField::StaticClass()},
      {ftMemo, TQELMemoField::StaticClass()},
      {ftCursor, nullptr},
      {ftWideString, TQELWideStringField::StaticClass()},
      {ftLargeint, TQELLargeIntField::StaticClass()},
      {26, nullptr},
      {ftWideMemo, nullptr},
      {-1, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldClassForType(c.type), c.cls) << c.type;
  // Every class of the table descends from the class library's class of its type.
  for (int type = 0; type <= 25; ++type) {
    // The loop ends at ftLargeint, which the next test shows to be 25. Types that answer null are
    // passed over, as there is no class to compare.
    TClass cls = FieldClassForType(type);
    if (cls) {
      EXPECT_TRUE(cls->InheritsFrom(DefaultFieldClass(static_cast<TFieldType>(type)))) << type;
    }
  }
}

TEST(QelFields, RegistrationGivesTheScriptHostTheClassesAndFourConstants) {
  test::RecordingClsRoot root;  // outlives the environment that holds it
  datatest::ScopedRootEnv env;
  // The recording root has to be in place before the registration runs, since that is where the
  // calls are written down.
  env->SetClsRoot(&root);
  RegisterQELFieldClasses();
  std::vector<std::string> classes, constants;
  for (const test::Registration& r : root.registrations) {
    if (r.operation == "RegisterClass") classes.push_back(r.name);
    if (r.operation == "AddConst") constants.push_back(r.name + "=" + VarToStr(r.value));
  }
  // The count and the two ends are pinned, not the order in between. Adding or dropping a class
  // means changing this number.
  EXPECT_EQ(classes.size(), 19u);
  EXPECT_EQ(classes.front(), "TQELStringField");
  EXPECT_EQ(classes.back(), "TQELLargeIntField");
  EXPECT_EQ(constants, (std::vector<std::string>{"ftCursor=22", "ftFixedChar=23", "ftWideString=24",
                                                 "ftLargeint=25"}));
}

TEST(QelFields, TableMakesTheFrameworkClasses) {
  auto table = OwnTable<TQELFieldsTable>({{"NAME", ftString, 20}, {"N", ftInteger}, {"F", ftFloat}});
  EXPECT_TRUE(table->FieldByName("NAME")->Is<TQELStringField>());
  EXPECT_TRUE(table->FieldByName("N")->Is<TQELIntegerField>());
  EXPECT_TRUE(table->FieldByName("F")->Is<TQELFloatField>());
}

// Members are initialized in the order they are declared, so table must stay above flag and wide,
// which are taken from it. The casts are unchecked and hold because the table maps ftString and
// ftWideString to these two classes.
struct TextFieldFixture : ::testing::Test {
  std::unique_ptr<TQELFieldsTable> table =
      OwnTable<TQELFieldsTable>({{"FLAG", ftString, 20}, {"W", ftWideString, 20}});
  TQELStringField* flag = static_cast<TQELStringField*>(table->FieldByName("FLAG"));
  TQELWideStringField* wide = static_cast<TQELWideStringField*>(table->FieldByName("W"));
  // The new record puts the table in insert state, which the field writes need. Both fields start
  // as null, and the record is not posted.
  void SetUp() override { table->Append(); }
  // Writes the text and answers what the record holds.
  std::string Stored(TField* field, const std::string& text) {
    // Null is spelled out because it would otherwise read the same as an empty text, and the tests
    // below tell the two apart.
    field->SetAsString(text);
    return field->IsNull() ? "<null>" : field->AsString();
  }
};

TEST_F(TextFieldFixture, DisplayValuesMatchWrittenTexts) {
  for (TField* field : {static_cast<TField*>(flag), static_cast<TField*>(wide)}) {
    // Setting the property by name serves both field classes without a cast. The part before the
    // semicolon is the true text and the part after it the false text.
    SetPropValue(field, "DisplayValues", Variant(std::string("Yes;No")));
    // The width follows the longer text: "Yes" has three characters, "No" has two.
    EXPECT_EQ(field->DisplayWidth(), 3);
    // A written text that begins one of the display texts, in either case, stores that text's
    // letter: "n" begins "No" and gives F, "ye" begins "Yes" and gives T.
    EXPECT_EQ(Stored(field, "n"), "F");
    EXPECT_EQ(field->DisplayText(), "No");
    EXPECT_EQ(Stored(field, "N"), "F");
    EXPECT_EQ(Stored(field, "ye"), "T");
    EXPECT_EQ(field->Text(), "Yes");
    // "X" begins neither text, so it is stored unchanged. It does not read as true, and the field
    // therefore shows the false text.
    EXPECT_EQ(Stored(field, "X"), "X");
    EXPECT_EQ(field->DisplayText(), "No");
    // An empty text clears the field here, and a null field shows nothing at all instead of "No".
    EXPECT_EQ(Stored(field, ""), "<null>");
    EXPECT_EQ(field->DisplayText(), "");
  }
}

TEST_F(TextFieldFixture, DisplayValuesWithoutSemicolonAreTheTrueText) {
  flag->SetDisplayValues("Отмечено");
  // The width counts characters, not bytes: the word has 8 letters but takes 16 bytes in UTF-8.
  EXPECT_EQ(flag->DisplayWidth(), 8);
  EXPECT_EQ(Stored(flag, ""), "F");  // the false text is empty
  EXPECT_EQ(flag->DisplayText(), "");
  EXPECT_EQ(Stored(flag, "отм"), "T");
  EXPECT_EQ(flag->DisplayText(), "Отмечено");
}

TEST_F(TextFieldFixture, BooleanWritesStoreTheLetterWhateverTheDisplayTexts) {
  // The true text begins with F and the false text with T: a write that went
  // through the matching again would never end or store the opposite.
  flag->SetDisplayValues("Fa;Tr");
  // The position of the matching text decides the letter, not its spelling. "tr" begins the second
  // text and stores F, while "f" begins the first and stores T.
  EXPECT_EQ(Stored(flag, "tr"), "F");
  EXPECT_EQ(flag->DisplayText(), "Tr");
  EXPECT_EQ(Stored(flag, "f"), "T");
  EXPECT_EQ(flag->DisplayText(), "Fa");
  flag->SetDisplayValues("True;False");
  flag->SetAsBoolean(false);
  // The qualified call goes past any override and reads the letter that the base class holds.
  EXPECT_EQ(flag->TStringField::AsString(), "F");
  EXPECT_FALSE(flag->AsBoolean());
}

TEST_F(TextFieldFixture, VariantWritesUseTheBooleanCharacter) {
  flag->SetDisplayValues("Да;Нет");
  // One lower-case letter is enough in a variant too: "д" begins "Да", so the true text is shown.
  flag->SetValue(Variant(std::string("д")));
  EXPECT_EQ(flag->DisplayText(), "Да");
  flag->SetValue(Variant(false));
  EXPECT_EQ(flag->DisplayText(), "Нет");
  // A number is taken as a boolean, so 1 shows the true text.
  flag->SetValue(Variant(static_cast<Integer>(1)));
  EXPECT_EQ(flag->DisplayText(), "Да");
}

TEST_F(TextFieldFixture, BooleanReadingOfTexts) {
  struct Case {
    const char* text;
    bool value;
  };
  // The first character decides: "да" and "Yes" are true by their first letter alone. Nothing is
  // trimmed, so " T" begins with a space and reads as false, as does the empty text.
  const Case cases[] = {{"Д", true}, {"д", true},  {"да", true},  {"+", true},  {"1", true},
                        {"t", true}, {"Yes", true}, {"Н", false}, {"0", false}, {"N", false},
                        {"", false}, {" T", false}};
  for (const Case& c : cases) {
    flag->SetAsString(c.text);
    EXPECT_EQ(flag->AsBoolean(), c.value) << c.text;
  }
}

TEST_F(TextFieldFixture, NumbersOfANullTextAreZero) {
  EXPECT_EQ(flag->AsFloat(), 0.0);
  EXPECT_EQ(flag->AsInteger(), 0);
  flag->SetAsString("1.5");
  EXPECT_EQ(flag->AsFloat(), 1.5);
  flag->SetAsString("x");
  // Null reads as zero, but a text that is present and is no number raises instead of passing for
  // 0.
  EXPECT_THROW(flag->AsFloat(), EConvertError);
}

TEST(QelFields, SelectedIdsComeFromTheDataSourceOwner) {
  auto owner = std::unique_ptr<TComponent>(Create<TComponent>(nullptr));
  auto* table = Create<TQELFieldsTable>(owner.get());
  // ID has a field definition, while SP_IDS is calculated and has none, so the table would not
  // make it by itself. Both field objects are therefore created by hand and attached before
  // CreateDataSet.
  table->FieldDefs()->Add("ID", ftInteger);
  auto* id = Create<TQELIntegerField>(table);
  id->SetFieldName("ID");
  id->SetDataSet(table);
  auto* ids = Create<TQELStringField>(table);
  ids->SetFieldName("SP_IDS");
  ids->SetSize(100);
  ids->SetFieldKind(fkCalculated);
  ids->SetDataSet(table);
  table->CreateDataSet();
  table->AppendRecord({Variant(static_cast<Integer>(1))});
  // Without a data source: the empty text, nothing raised.
  EXPECT_EQ(ids->AsString(), "");

  // The field finds the selection by going from its table to the master source, from there to the
  // source's owner, and asking that owner for IrMultiSelect. The source must therefore be created
  // with the grid as its owner.
  auto* grid = Create<TSelectingOwner>(owner.get());
  auto* source = Create<TDataSource>(grid);
  table->SetMasterSource(source);
  EXPECT_EQ(ids->AsString(), "3,5,8");
  // Only the calculated field of exactly that name.
  ids->SetFieldName("sp_ids");
  EXPECT_EQ(ids->AsString(), "");
  // An owner without the interface.
  auto* plainSource = Create<TDataSource>(owner.get());
  ids->SetFieldName("SP_IDS");
  table->SetMasterSource(plainSource);
  EXPECT_EQ(ids->AsString(), "");
  // Unlinks the source before the common owner destroys both it and the table.
  table->SetMasterSource(nullptr);
}

TEST(QelFields, LookupTextWritesTheKeyFields) {
  auto owner = std::unique_ptr<TComponent>(Create<TComponent>(nullptr));
  auto* groups = datatest::MakeTable<TQELFieldsTable>({{"ROOTID", ftInteger}, {"NAME", ftString, 30}},
                                                      owner.get());
  groups->AppendRecord({Variant(static_cast<Integer>(1)), Variant(std::string("Первая"))});
  groups->AppendRecord({Variant(static_cast<Integer>(2)), Variant(std::string("Вторая"))});

  auto* goods = Create<TQELFieldsTable>(owner.get());
  goods->FieldDefs()->Add("GROUPID", ftInteger);
  auto* groupId = Create<TQELIntegerField>(goods);
  groupId->SetFieldName("GROUPID");
  groupId->SetDataSet(goods);
  auto* groupName = Create<TQELStringField>(goods);
  groupName->SetFieldName("GROUPNAME");
  groupName->SetSize(30);
  groupName->SetFieldKind(fkLookup);
  // GROUPID in goods is matched with ROOTID in groups, and NAME of the row found becomes the text
  // of GROUPNAME.
  groupName->SetKeyFields("GROUPID");
  groupName->SetLookupDataSet(groups);
  groupName->SetLookupKeyFields("ROOTID");
  groupName->SetLookupResultField("NAME");
  groupName->SetDataSet(goods);
  goods->CreateDataSet();

  goods->Append();
  // Works backwards from the text to the key: "Вторая" is found in NAME, and the ROOTID of that
  // row, 2, goes into GROUPID.
  groupName->SetText("Вторая");
  EXPECT_EQ(groupId->AsInteger(), 2);
  EXPECT_EQ(groupName->DisplayText(), "Вторая");
  // A text without a row in groups clears the key, so the 2 from the write before does not stay
  // behind.
  groupName->SetText("Нет такой");
  EXPECT_TRUE(groupId->IsNull());
  goods->Cancel();
}

TEST(QelFields, NumbersReadAndWriteBooleans) {
  auto table = OwnTable<TQELFieldsTable>({{"I", ftInteger}, {"L", ftLargeint}, {"F", ftFloat}});
  table->Append();
  TField* i = table->FieldByName("I");
  TField* l = table->FieldByName("L");
  TField* f = table->FieldByName("F");
  i->SetAsBoolean(true);
  EXPECT_EQ(i->AsInteger(), 1);
  EXPECT_TRUE(i->AsBoolean());
  i->SetAsBoolean(false);
  EXPECT_FALSE(i->AsBoolean());

  // The large-integer field reads its low 32 bits.
  l->SetAsLargeInt(4294967296LL);
  // 4294967296 is 2 to the power of 32, whose low 32 bits are all zero, so it reads as false
  // although it is not 0. One more leaves 1 in those bits and reads as true.
  EXPECT_FALSE(l->AsBoolean());
  l->SetAsLargeInt(4294967297LL);
  EXPECT_TRUE(l->AsBoolean());
  l->SetAsBoolean(true);
  EXPECT_EQ(l->AsLargeInt(), 1);

  f->SetAsString("inf");
  EXPECT_EQ(f->AsFloat(), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(f->AsBoolean());
  f->SetAsString("-INF");
  EXPECT_EQ(f->AsFloat(), -std::numeric_limits<double>::infinity());
  f->SetAsString("NaN");
  EXPECT_TRUE(std::isnan(f->AsFloat()));
  // NaN compares unequal to 0, so it counts as true, just as infinity does.
  EXPECT_TRUE(f->AsBoolean());
  f->SetAsString("0");
  EXPECT_FALSE(f->AsBoolean());
  f->SetAsBoolean(true);
  EXPECT_EQ(f->AsFloat(), 1.0);
  table->Cancel();
}

TEST(QelFields, FloatTextsFollowFormatsPrecisionAndCurrency) {
  TFormatSettings settings = LibraryFormatSettings();
  settings.DecimalSeparator = ',';
  settings.CurrencyDecimals = 2;
  settings.CurrencyString = "р.";
  settings.CurrencyFormat = 3;
  settings.ThousandSeparator = ' ';
  // The changed copy has no effect until this scope installs it, and the scope lasts to the end of
  // the test.
  FormatSettingsScope scope(settings);
  auto table = OwnTable<TQELFieldsTable>({{"F", ftFloat}});
  auto* f = static_cast<TQELFloatField*>(table->FieldByName("F"));
  table->Append();
  EXPECT_EQ(f->DisplayText(), "");
  f->SetAsFloat(1234.5678);
  // Precision counts significant digits, not decimals: six digits of 1234.5678 give 1234,57.
  f->SetPrecision(6);
  EXPECT_EQ(f->DisplayText(), "1234,57");
  f->SetCurrency(true);
  // The currency flag adds grouping and the currency text to the display. The text for editing
  // stays plain.
  EXPECT_EQ(f->DisplayText(), "1 234,57 р.");
  EXPECT_EQ(f->Text(), "1234,57");
  // A display format of its own wins over the currency flag, which is still set. The leading comma
  // asks for grouping and is not the decimal separator.
  f->SetDisplayFormat(",0.00");
  EXPECT_EQ(f->DisplayText(), "1 234,57");
  f->SetEditFormat("0.0");
  EXPECT_EQ(f->Text(), "1234,6");
  table->Cancel();
}

TEST(QelFields, DateTimeShowsTheDateAloneWithTheCurrentSeparator) {
  auto table = OwnTable<TQELFieldsTable>({{"D", ftDateTime}});
  auto* d = static_cast<TQELDateTimeField*>(table->FieldByName("D"));
  table->Append();
  EXPECT_EQ(d->DisplayText(), "");
  // The value carries a time of day, so the checks show that the default display leaves it out,
  // not that it is missing.
  d->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0));
  TFormatSettings settings = LibraryFormatSettings();
  settings.DateSeparator = '.';
  {
    FormatSettingsScope scope(settings);
    EXPECT_EQ(d->DisplayText(), "05.03.2024");
    EXPECT_EQ(d->Text(), "05.03.2024");
    // An explicit format brings the time back; "nn" stands for minutes, as "mm" is the month.
    d->SetDisplayFormat("dd.mm.yy hh:nn");
    EXPECT_EQ(d->DisplayText(), "05.03.24 14:30");
    // Emptying the format returns the field to its default, which the last check depends on.
    d->SetDisplayFormat("");
  }
  settings.DateSeparator = '/';
  FormatSettingsScope scope(settings);
  // The value has not been written again, so the new separator must come from the settings in
  // force when the text is asked for.
  EXPECT_EQ(d->DisplayText(), "05/03/2024");
  table->Cancel();
}

}  // namespace
}  // namespace qel
