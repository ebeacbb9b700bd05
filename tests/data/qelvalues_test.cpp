/*
 * Tests named values kept in registered tables, with a row for a key and a column for each type. A
 * read goes through the tables in the order of their registration and takes the first row with the
 * key; a write changes that row, or adds one to the last table if none has it. The registration is
 * global, so the tests of values clear it first. The last test turns to form text, where a
 * property the component lacks is passed on to an object inside it.
 */
#include "data/qelvalues.h"

#include <gtest/gtest.h>

#include "data/qeldummy.h"
#include "platform/classes/formtext.h"
#include "platform/classes/reader.h"
#include "platform/rtl/datetime.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

using datatest::OwnTable;

// Just a text key column has a size, 30; for another key type it is 0.
std::unique_ptr<TMemDataSet> ValueTableOf(TFieldType keyType = ftString) {
  return OwnTable({{"ROOTID", keyType, keyType == ftString ? 30 : 0},
                   {"VSTRING", ftString, 40},
                   {"VINTEGER", ftInteger},
                   {"VFLOAT", ftFloat},
                   {"VDATE", ftDateTime},
                   {"VTIME", ftDateTime},
                   {"VBOOLEAN", ftBoolean}});
}

class StoredValues : public ::testing::Test {
protected:
  void SetUp() override {
    ClearValueTables();
    first = ValueTableOf();
    second = ValueTableOf();
    // Values follow the column order, and the columns left out are null: COUNT has a null VSTRING,
    // 12 in VINTEGER and 2.5 in VFLOAT.
    first->AppendRecord({Variant("Город"), Variant("Москва")});
    first->AppendRecord({Variant("COUNT"), Variant(), Variant(12), Variant(2.5)});
    first->AppendRecord({Variant("NULLS")});
    first->AppendRecord({Variant("SHARED"), Variant("first")});
    first->AppendRecord({Variant("DATED"), Variant("s"), Variant(3), Variant(), VarFromDateTime(45000)});
    second->AppendRecord({Variant("SHARED"), Variant("second")});
    second->AppendRecord({Variant("ONLY2"), Variant("two")});
    // The order matters: first answers for SHARED because it is registered first, and second
    // receives new keys because it is last.
    RegisterValueTable(first.get());
    RegisterValueTable(second.get());
  }
  // Takes the tables out of the registry before the fixture's members free them.
  void TearDown() override { ClearValueTables(); }

  std::unique_ptr<TMemDataSet> first, second;
};

TEST_F(StoredValues, KeysInAnyCaseReadTheFirstTableHoldingThem) {
  EXPECT_EQ(GetValueA("город"), "Москва");
  EXPECT_EQ(GetValueA("ГОРОД"), "Москва");
  EXPECT_EQ(GetValueA("shared"), "first");
  EXPECT_EQ(GetValueA("ONLY2"), "two");
  EXPECT_EQ(GetValueI("COUNT"), 12);
  EXPECT_DOUBLE_EQ(GetValueN("COUNT"), 2.5);
  EXPECT_EQ(GetValueString("NONE", "d"), "d");
  // Case is ignored but a leading space is not, so " COUNT" finds no row.
  EXPECT_EQ(GetValueString(" COUNT", "d"), "d");
  EXPECT_EQ(FindValueRow("NONE"), nullptr);
  EXPECT_EQ(FindValueField("NONE", "VSTRING"), nullptr);
}

TEST_F(StoredValues, NullColumnsGiveZerosNotTheDefaults) {
  EXPECT_EQ(GetValueA("NULLS"), "");
  EXPECT_EQ(GetValueN("NULLS"), 0);
  EXPECT_EQ(GetValueI("NULLS"), 0);
  EXPECT_EQ(GetValueD("NULLS"), 0);
  EXPECT_EQ(GetValueT("NULLS"), 0);
  EXPECT_FALSE(GetValueL("NULLS"));
  // GetValueInteger and GetValueFloat fall back to the given default for a null column too, where
  // GetValueI and GetValueN give 0.
  EXPECT_EQ(GetValueInteger("NULLS", 9), 9);
  EXPECT_EQ(GetValueFloat("NULLS", 1.5), 1.5);
  // A missing key reads as today's date, while a null column gave 0 above. The date is taken
  // before and after the reads, so the test also holds if midnight falls between them.
  const TDateTime today = Date();
  EXPECT_GE(GetValueD("NONE"), today);
  EXPECT_LE(GetValueD("NONE"), Date());
}

TEST_F(StoredValues, WritesGoToTheFirstHolderOrANewRowOfTheLastTable) {
  EXPECT_EQ(SetValueA("SHARED", "changed"), "changed");
  first->Locate("ROOTID", Variant("SHARED"), {});
  EXPECT_EQ(first->FieldByName("VSTRING")->AsString(), "changed");
  // The browse state shows that the write was posted and the row not left in editing.
  EXPECT_EQ(first->State(), dsBrowse);

  const int before = second->RecordCount();
  EXPECT_EQ(SetValueI("NEWKEY", 5), 5);
  EXPECT_EQ(second->RecordCount(), before + 1);
  EXPECT_EQ(second->State(), dsBrowse);
  EXPECT_EQ(GetValueI("newkey"), 5);
  // The key has a row by now, so another column of that row is written and no second row appears.
  SetValueL("NEWKEY", true);
  EXPECT_TRUE(GetValueL("NEWKEY"));
  EXPECT_EQ(second->RecordCount(), before + 1);
  SetValueD("NEWKEY", 45001);
  EXPECT_EQ(GetValueD("NEWKEY"), 45001);
}

TEST_F(StoredValues, VariantAndTextTakeTheirColumnsInOrder) {
  // VSTRING is null in this row, so VINTEGER answers with 12, ahead of the 2.5 in VFLOAT.
  EXPECT_EQ(GetValueV("COUNT"), Variant(12));
  EXPECT_EQ(GetValueV("Город"), Variant("Москва"));
  EXPECT_TRUE(VarIsNull(GetValueV("NULLS")));
  EXPECT_TRUE(VarIsNull(GetValueV("NONE")));
  EXPECT_EQ(GetValueVariant("NONE", Variant(4)), Variant(4));
  // The variant prefers VSTRING, so DATED gives "s"; GetValueText below prefers VDATE and gives
  // the date.
  EXPECT_EQ(VarType(GetValueV("DATED")), varString);

  // A null table means a search through the registered ones. A given table is searched alone,
  // which is why second, at the end, yields the default for COUNT.
  EXPECT_EQ(GetValueText(nullptr, "COUNT", "d"), "12");
  EXPECT_EQ(GetValueText(nullptr, "NULLS", "d"), "d");
  EXPECT_EQ(GetValueText(nullptr, "NONE", "d"), "d");
  const std::string dated = GetValueText(first.get(), "DATED", "d");
  EXPECT_EQ(dated, first->FieldByName("VDATE")->Text());
  EXPECT_NE(dated, "s");
  EXPECT_EQ(GetValueText(second.get(), "COUNT", "d"), "d");
}

TEST_F(StoredValues, AMissingColumnFailsWhenItIsReached) {
  auto narrow = OwnTable({{"ROOTID", ftString, 10}, {"VDATE", ftDateTime}});
  narrow->AppendRecord({Variant("K"), VarFromDateTime(45000)});
  narrow->AppendRecord({Variant("E")});
  EXPECT_NE(GetValueText(narrow.get(), "K", "d"), "d");  // VDATE answers first
  // Row E has no date, so the reading moves on to a column that this table lacks, and throws.
  EXPECT_THROW(GetValueText(narrow.get(), "E", "d"), EDatabaseError);
  ClearValueTables();
  RegisterValueTable(narrow.get());
  EXPECT_THROW(GetValueN("K"), EDatabaseError);
  // Without a row no column is reached, so the absent VFLOAT does not matter.
  EXPECT_EQ(GetValueN("NONE"), 0);
  // GetValueVariant passes over the absent columns and answers from VDATE, where GetValueN threw.
  EXPECT_EQ(VarType(GetValueVariant("K", Variant())), varDate);
}

TEST(StoredValuesByNumber, TheKeyTextFindsANumericKey) {
  ClearValueTables();
  auto numbered = ValueTableOf(ftInteger);
  numbered->AppendRecord({Variant(7), Variant(), Variant(70)});
  RegisterValueTable(numbered.get());
  // The key is given as text and still matches the integer 7 in ROOTID.
  EXPECT_EQ(GetValueI("7"), 70);
  EXPECT_EQ(GetValueText(numbered.get(), "7", "d"), "70");
  numbered.reset();  // a freed table drops out
  EXPECT_EQ(ValueTableCount(), 0);
}

TEST(StoredValuesWithoutTables, ReadsGiveDefaultsAndWritesNameTheKey) {
  ClearValueTables();
  EXPECT_EQ(GetValueA("K"), "");
  try {
    SetValueA("Ключ", "v");
    // Reached just when the write did not throw, which fails the test.
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Нет таблицы хранимых значений для записи ключа 'Ключ'");
  }
}

// A component whose form text may set the properties of an object inside it.
class TInner : public TPersistent {
  QEL_CLASS(TInner, TPersistent)

public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }

private:
  std::string caption_;
};

class TOuter : public TComponent {
  QEL_CLASS(TOuter, TComponent)

public:
  explicit TOuter(TComponent* owner) : TComponent(owner) {}
  TInner inner;
};

QEL_RTTI(TInner) {
  c.Property("Caption", &TInner::Caption, &TInner::SetCaption);
}
// TOuter registers no property for inner, so the Caption in its form text ends up in
// OnPropertyNotFound.
QEL_RTTI(TOuter) {}

TEST(SubObjectProperties, FormTextSetsAPropertyOfTheInnerObject) {
  TOuter outer(nullptr);
  bool answered = false;
  // The handler is bound to outer.inner and answered by reference, and stays so while the second
  // component is loaded.
  auto setup = [&](TReader& reader) {
    reader.OnPropertyNotFound = [&](TReader& r, TPersistent*, const std::string&, bool&) {
      answered = ReadSubObjectProperty(r, &outer.inner);  // consumed without `handled`
    };
  };
  ReadComponentFromText("object Outer: TOuter\n  Caption = 'Товары'\nend\n", &outer, setup);
  EXPECT_TRUE(answered);
  EXPECT_EQ(outer.inner.Caption(), "Товары");

  TOuter other(nullptr);
  EXPECT_THROW(ReadComponentFromText("object Other: TOuter\n  Unknown = 1\nend\n", &other, setup), Exception);
  // answered was true after the first load, so false here shows that the handler ran again and
  // that the inner object has no such property either.
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace qel
