// Hand tables and the source list: the navigation and field access that
// record reading relies on, without a server.
#include "report/model/qelLirn_Datas.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/db/memdataset.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"
#include "tests/script/host_fixture.h"

namespace qel {
namespace {

// A hand table with an integer, a float and a string field, opened.
TLirnData& HandTable(TLirnDatas& list, const std::string& alias = "A") {
  TLirnData& data = list.AddNew(alias, rdtHandle);
  data.Fields.AddHField("N", ftInteger, 10);
  data.Fields.AddHField("F", ftFloat, 10);
  data.Fields.AddHField("S", ftString, 20);
  return data;
}

TEST(LirnHandTable, AnEmptyTableIsAtBothEndsAndReadsNull) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  data.Open();
  EXPECT_TRUE(data.Bof());
  EXPECT_TRUE(data.Eof());
  data.First();
  EXPECT_TRUE(data.Eof());
  for (int i = 0; i < data.Fields.Count(); ++i) {
    const TLirnField& field = *data.Fields.GetItem(i);
    SCOPED_TRACE(field.Name);
    EXPECT_EQ(field.GetAsString(), "");
    EXPECT_EQ(field.GetAsInteger(), 0);
    EXPECT_EQ(field.GetAsFloat(), 0);
    EXPECT_EQ(field.GetAsDateTime(), 0);
    EXPECT_FALSE(field.GetAsBoolean());
    EXPECT_TRUE(field.GetIsNull());
  }
}

TEST(LirnHandTable, RecordsFromTextTakeTheirFieldsTypes) {
  struct Case {
    const char* text;
    Variant n, f, s;
  };
  const Case cases[] = {
      {"1, NULL, 'x'", Variant(1), Variant::Null(), Variant(std::string("x"))},
      {"2, 2.5", Variant(2), Variant(2.5), Variant::Null()},
      {"3, 1, a, surplus, more", Variant(3), Variant(1.0), Variant(std::string("a"))},
      {"", Variant::Null(), Variant::Null(), Variant::Null()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TLirnDatas list;
    TLirnData& data = HandTable(list);
    data.AppendRecordFromText(c.text);
    data.Open();
    ASSERT_FALSE(data.Eof());
    const Variant expected[] = {c.n, c.f, c.s};
    for (int i = 0; i < 3; ++i) {
      const Variant value = data.Fields.GetItem(i)->GetValue();
      EXPECT_EQ(value.IsNull(), expected[i].IsNull()) << i;
      if (!expected[i].IsNull() && !value.IsNull()) {
        EXPECT_TRUE(VarEquals(value, expected[i])) << i;
      }
    }
  }
}

TEST(LirnHandTable, AnEscapedCommaStaysInItsItem) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  data.AppendRecordFromText("4, 0.5, a\\, b");
  data.Open();
  EXPECT_NE(data.Fields.GetItem(2)->GetAsString().find(", b"), std::string::npos);
}

TEST(LirnHandTable, FirstAndNextWalkTheRecordsAndPositionsComeBack) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  for (const char* text : {"1", "2", "3"}) data.AppendRecordFromText(text);
  data.Open();
  std::string seen;
  for (data.First(); !data.Eof(); data.Next()) {
    seen += data.Fields.GetItem(0)->GetAsString();
    if (seen == "1") data.SavePosition();
  }
  EXPECT_EQ(seen, "123");
  // Reading past the end keeps the last record's values.
  EXPECT_EQ(data.Fields.GetItem(0)->GetAsInteger(), 3);
  data.RestorePosition();
  EXPECT_EQ(data.Fields.GetItem(0)->GetAsInteger(), 1);
  EXPECT_FALSE(data.Eof());
  data.Next();
  EXPECT_EQ(data.Fields.GetItem(0)->GetAsInteger(), 2);
  EXPECT_EQ(data.RecordCount(), 3);
  EXPECT_EQ(data.FieldIndex("s"), 2);
  EXPECT_EQ(data.FieldIndex("none"), -1);
}

using LirnHandTableSkip = test::HostTest;

TEST_F(LirnHandTableSkip, ASkipFormulaPassesOverTheRecordsItIsTrueFor) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  for (const char* text : {"1", "2"}) data.AppendRecordFromText(text);
  data.SkipFormula = std::make_shared<TCompileCode>(Root().CompileFormula(nullptr, "Result := True;"));
  data.Open();
  data.First();
  EXPECT_TRUE(data.Eof());
  data.Next();
  EXPECT_TRUE(data.Eof());
}

TEST(LirnHandTable, CloseFreesTheRecordsAndTheCountSaysNone) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  data.AppendRecordFromText("1");
  EXPECT_EQ(data.RecordCountOrNone(), 1);
  data.Close();
  EXPECT_FALSE(data.Active());
  EXPECT_EQ(data.RecordCountOrNone(), -1);
  data.ClearRecords();
  EXPECT_EQ(data.RecordCountOrNone(), 0);
}

TEST(LirnHandTable, FieldsAreFoundWithoutRegardToCase) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  data.Fields.AddHField("Имя", ftString, 10);
  EXPECT_EQ(data.FindField("имя"), data.Fields.GetItem(3));
  EXPECT_EQ(data.FindField("n"), data.Fields.GetItem(0));
  EXPECT_EQ(data.FindField("x"), nullptr);
  EXPECT_EQ(data.Fields.IndexOfNameExact("s"), -1);
  EXPECT_EQ(data.Fields.IndexOfNameExact("S"), 2);
  EXPECT_EQ(data.Fields.GetItem(0)->DataSize, 4);
  EXPECT_TRUE(data.Fields.GetItem(1)->Numeric);
  EXPECT_FALSE(data.Fields.GetItem(2)->Numeric);
}

TEST(LirnDatasList, AliasesAreFoundReusedAndRemoved) {
  TLirnDatas list;
  TLirnData& b = HandTable(list, "B");
  TLirnData& lower = HandTable(list, "c");
  EXPECT_EQ(list.FindByAlias("b"), &b);
  EXPECT_EQ(list.FindByAliasUpper("B"), &b);
  // The given alias is upper-cased, the stored one is not: only an alias
  // stored in upper case is found.
  EXPECT_EQ(list.FindByAliasUpper("b"), &b);
  EXPECT_EQ(list.FindByAliasUpper("C"), nullptr);
  EXPECT_EQ(list.FindByAliasUpper("c"), nullptr);
  EXPECT_EQ(list.FindByAlias("C"), &lower);

  // An existing alias is closed and given back; after Reset its fields stay
  // and new hand fields come after them.
  b.AppendRecordFromText("1");
  b.Open();
  TLirnData& again = list.FindOrAdd("b", rdtQuery);
  EXPECT_EQ(&again, &b);
  EXPECT_FALSE(again.Active());
  again.Reset(rdtHandle);
  again.Fields.AddHField("T", ftString, 5);
  ASSERT_EQ(again.Fields.Count(), 4);
  EXPECT_EQ(again.Fields.GetItem(3)->Name, "T");
  EXPECT_EQ(list.Count(), 2);
  TLirnData& added = list.FindOrAdd("D", rdtHandle);
  EXPECT_EQ(&added, list.GetItem(2));

  list.RemoveByAlias("b");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0), &lower);
  EXPECT_EQ(list.GetItem(1)->Alias, "D");
  list.SetCount(4);
  EXPECT_EQ(list.GetItem(3), nullptr);
  EXPECT_EQ(list.FindByAlias("x"), nullptr);  // nil slots are passed over
}

TEST(LirnHandTable, LongTextsAndLargeTablesStayLinear) {
  TLirnDatas list;
  TLirnData& data = HandTable(list);
  std::string text;
  for (int i = 0; i < 10000; ++i) text += std::to_string(i) + ",";
  data.AppendRecordFromText(text);
  data.AppendRecordFromText("1, 2, abc\\");
  for (int i = 0; i < 100000; ++i) data.AppendRecordFromText("7, 1.5, x");
  data.Open();
  int count = 0;
  for (data.First(); !data.Eof(); data.Next()) ++count;
  EXPECT_EQ(count, 100002);
  data.First();
  EXPECT_EQ(data.Fields.GetItem(0)->GetAsInteger(), 0);
  EXPECT_EQ(data.Fields.GetItem(1)->GetAsFloat(), 1);
}

// A query field reads what its data-set field's AsVariant gives, in type and
// value, for every field class, null or not, browsing or editing.
TEST(LirnQuerySource, FieldsReadWhatTheirDataSetFieldsGive) {
  struct Column {
    const char* name;
    TFieldType type;
    int size;
    Variant value;
  };
  const Column columns[] = {
      {"S", ftString, 10, Variant(std::string("abc"))},
      {"M", ftMemo, 0, Variant(std::string("long text"))},
      {"I", ftInteger, 0, Variant(-42)},
      {"SI", ftSmallint, 0, Variant(7)},
      {"L", ftLargeint, 0, Variant(std::int64_t{1} << 40)},
      {"F", ftFloat, 0, Variant(2.5)},
      {"C", ftCurrency, 0, Variant(12.25)},
      {"B", ftBCD, 4, Variant(Currency::FromRaw(123456))},
      {"DT", ftDateTime, 0, Variant::FromDate(45000.25)},
      {"D", ftDate, 0, Variant::FromDate(45001)},
      {"T", ftTime, 0, Variant::FromDate(0.5)},
      {"BO", ftBoolean, 0, Variant(true)},
  };
  auto* table = Create<TMemDataSet>(nullptr);
  for (const Column& column : columns) table->FieldDefs()->Add(column.name, column.type, column.size);
  table->CreateDataSet();
  std::vector<Variant> values, nulls(std::size(columns), Variant::Null());
  for (const Column& column : columns) values.push_back(column.value);
  table->AppendRecord(values);
  table->AppendRecord(nulls);
  TLirnDatas list;
  TLirnData& source = list.AddNew("A", rdtQuery);
  source.SetDataSet(table);
  table->First();
  source.Open();
  for (int i = 0; i < table->FieldCount(); ++i) source.Fields.AddQField((*table->Fields())[i]);
  auto expectSame = [&](const char* when) {
    for (int i = 0; i < table->FieldCount(); ++i) {
      SCOPED_TRACE(testing::Message() << when << " " << columns[i].name);
      const Variant expected = (*table->Fields())[i]->AsVariant();
      Variant read(std::string("the text block read over"));
      static_cast<const TLirnQField*>(source.Fields.GetItem(i))->ReadValue(read);
      EXPECT_EQ(read.VarType(), expected.VarType());
      if (!expected.IsNull()) {
        EXPECT_EQ(VarToStr(read), VarToStr(expected));
      }
    }
  };
  expectSame("values");
  // The value being written, not the record's.
  table->Edit();
  table->FieldByName("S")->SetAsString("edited");
  table->FieldByName("I")->SetAsInteger(5);
  expectSame("editing");
  table->Cancel();
  source.Next();
  expectSame("nulls");
  source.Next();
  expectSame("past the end");
}

// A query field reads by the class of the data-set field it finds at each
// read: when its data set makes its fields anew with another type, the next
// read gives a value of the new type, and so on back.
TEST(LirnQuerySource, AFieldMadeAnewWithAnotherTypeReadsAsTheNewType) {
  auto* table = Create<TMemDataSet>(nullptr);
  TLirnDatas list;
  TLirnData& source = list.AddNew("A", rdtQuery);
  source.SetDataSet(table);
  auto remake = [&](TFieldType type, int size, const Variant& value) {
    table->Close();
    table->FieldDefs()->Clear();
    table->FieldDefs()->Add("V", type, size);
    table->CreateDataSet();
    table->AppendRecord({value});
    table->First();
  };
  remake(ftInteger, 0, Variant(42));
  source.Fields.AddQField((*table->Fields())[0]);
  const auto& field = static_cast<const TLirnQField&>(*source.Fields.GetItem(0));
  Variant read;
  field.ReadValue(read);
  EXPECT_EQ(read.VarType(), varInteger);
  EXPECT_EQ(read.RawInteger(), 42);

  remake(ftString, 10, Variant(std::string("forty-two")));
  field.ReadValue(read);
  EXPECT_EQ(read.VarType(), varString);
  EXPECT_EQ(read.RawString(), "forty-two");

  remake(ftFloat, 0, Variant(2.5));
  field.ReadValue(read);
  EXPECT_EQ(read.VarType(), varDouble);
  EXPECT_EQ(read.RawDouble(), 2.5);

  remake(ftInteger, 0, Variant(-7));
  field.ReadValue(read);
  EXPECT_EQ(read.VarType(), varInteger);
  EXPECT_EQ(read.RawInteger(), -7);
}

// The record reader keeps how it reads a field only while the data set's
// fields stay as they were: fields made anew with other types and slots, or
// a field moved to another place, are read as they now stand, and a kept
// way of reading reads each record's own values.
TEST(LirnQuerySource, TheRecordReaderFollowsFieldsMadeAnewOrMoved) {
  auto* table = Create<TMemDataSet>(nullptr);
  TLirnDatas list;
  TLirnData& source = list.AddNew("A", rdtQuery);
  source.SetDataSet(table);
  auto remake = [&](TFieldType firstType, const Variant& first, const Variant& second) {
    table->Close();
    table->FieldDefs()->Clear();
    table->FieldDefs()->Add("V", firstType, 0);
    table->FieldDefs()->Add("W", ftString, 10);
    table->CreateDataSet();
    table->AppendRecord({first, second});
    table->First();
  };
  auto readAt = [&](int index) {
    Variant into;
    TLirnRecordReader reader(&source);
    reader.Read(static_cast<const TLirnQField&>(*source.Fields.GetItem(index)), into);
    return into;
  };
  remake(ftInteger, Variant(42), Variant(std::string("w1")));
  source.Fields.AddQField((*table->Fields())[0]);
  source.Fields.AddQField((*table->Fields())[1]);
  Variant read = readAt(0);
  EXPECT_EQ(read.VarType(), varInteger);
  EXPECT_EQ(read.RawInteger(), 42);
  read = readAt(1);
  EXPECT_EQ(read.VarType(), varString);
  EXPECT_EQ(read.RawString(), "w1");

  // Fields made anew: the first is a float now, in a slot of another size.
  remake(ftFloat, Variant(2.5), Variant(std::string("w2")));
  read = readAt(0);
  EXPECT_EQ(read.VarType(), varDouble);
  EXPECT_EQ(read.RawDouble(), 2.5);
  read = readAt(1);
  EXPECT_EQ(read.VarType(), varString);
  EXPECT_EQ(read.RawString(), "w2");

  // The open data set's text field moved to the first place.
  table->FieldByName("W")->SetIndex(0);
  read = readAt(0);
  EXPECT_EQ(read.VarType(), varString);
  EXPECT_EQ(read.RawString(), "w2");
  read = readAt(1);
  EXPECT_EQ(read.VarType(), varDouble);
  EXPECT_EQ(read.RawDouble(), 2.5);

  // The next record, read the way kept for its fields, gives its own values.
  table->AppendRecord({Variant(std::string("w3")), Variant::Null()});
  table->Last();
  read = readAt(0);
  EXPECT_EQ(read.VarType(), varString);
  EXPECT_EQ(read.RawString(), "w3");
  EXPECT_TRUE(readAt(1).IsNull());
  table->First();
  read = readAt(1);
  EXPECT_EQ(read.VarType(), varDouble);
  EXPECT_EQ(read.RawDouble(), 2.5);
}

TEST(LirnQuerySource, WalksADataSetAndComesBackToEachSavedPlace) {
  auto* table = Create<TMemDataSet>(nullptr);
  table->FieldDefs()->Add("N", ftInteger);
  table->FieldDefs()->Add("S", ftString, 10);
  table->CreateDataSet();
  for (int n = 1; n <= 3; ++n) table->AppendRecord({Variant(n), Variant(std::string(n, 'x'))});
  TLirnDatas list;
  TLirnData& source = list.AddNew("A", rdtQuery);
  source.SetDataSet(table);  // the source owns it now
  table->First();
  source.Open();  // an open data set is only put on its first record
  source.Fields.AddQField(table->FieldByName("N"));
  TLirnField& n = *source.Fields.GetItem(0);
  EXPECT_TRUE(n.Numeric);
  EXPECT_EQ(source.FieldIndex("s"), 1);
  EXPECT_THROW(source.FieldIndex("missing"), Exception);

  struct Case {
    const char* name;
    int steps;  // records passed before saving
    int restored;  // the N read after restoring; 0 at the end
  };
  const Case cases[] = {{"first", 0, 1}, {"middle", 1, 2}, {"end", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source.First();
    for (int i = 0; i < c.steps; ++i) source.Next();
    source.SavePosition();
    while (!source.Eof()) source.Next();
    source.RestorePosition();
    EXPECT_EQ(source.Eof(), c.restored == 0);
    if (c.restored != 0) {
      EXPECT_EQ(n.GetAsInteger(), c.restored);
    }
  }

  // Freed elsewhere: the source forgets it and its fields read Null.
  delete table;
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_TRUE(n.GetIsNull());
  EXPECT_TRUE(source.Eof());
}

}  // namespace
}  // namespace qel
