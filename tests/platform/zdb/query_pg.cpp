// Queries against the test server: parameters of every kind and their
// round trip, functions that take numeric arguments, the column types and
// names, texts in windows-1251 and texts that cannot be, statements of
// several parts, rows read as needed while the link is shared, sorting in
// memory, master and detail, and refresh.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/zdb/zpostgres.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

// Adds no member to ZdbTest; it only gives the tests below their suite name.
class ZdbQuery : public ZdbTest {};

// Reads one field over all rows from the first, so it moves the cursor and leaves the data set at
// its end, on the last row. A caller that needs another row current afterwards has to move there
// again, as the sort tests do with Locate.
std::vector<std::string> Column(TDataSet& dataSet, const std::string& field) {
  std::vector<std::string> values;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
    values.push_back(dataSet.FieldByName(field)->AsString());
  return values;
}

TEST_F(ZdbQuery, ParametersOfEveryKindMakeTheRoundTrip) {
  const std::string t = Table("zq_kinds",
                              "id int, txt varchar(50), day date, stamp timestamp, amount numeric(12,2), "
                              "ratio float8, big int8, flag boolean, data bytea, memo text, nothing int");
  // The length is passed because the first byte is zero: built from the literal alone, the string
  // would end there and be empty. The quote, the backslash and the x after it are bytes that would
  // change meaning if the value went into a statement text unescaped.
  const std::string bytes("\x00\x01\xFF'\\x", 6);
  const TDateTime day = EncodeDate(2024, 2, 29);
  const TDateTime stamp = EncodeDateTime(1899, 12, 29, 18, 30, 15, 250);  // before day 0
  auto insert = Query("insert into " + t +
                      " values (:ID, :TXT, :DAY, :STAMP, :AMOUNT, :RATIO, :BIG, :FLAG, :DATA, :MEMO, :NOTHING)");
  insert->ParamByName("ID")->SetAsInteger(7);
  insert->ParamByName("TXT")->SetAsString("Съешь ещё 'этих' мягких булок; \"№1\"");
  insert->ParamByName("DAY")->SetAsDate(day);
  insert->ParamByName("STAMP")->SetAsDateTime(stamp);
  // Raw currency counts ten-thousandths, so this value has three decimals while the column keeps
  // two: the server stores -123456.79, which reads back below as raw -1234567900.
  insert->ParamByName("AMOUNT")->SetAsCurrency(Currency::FromRaw(-1234567890));  // -123456.789
  insert->ParamByName("RATIO")->SetAsFloat(1.0 / 3.0);
  insert->ParamByName("BIG")->SetAsLargeInt(Int64{1} << 40);
  insert->ParamByName("FLAG")->SetAsBoolean(true);
  insert->ParamByName("DATA")->SetAsBlob(bytes);
  insert->ParamByName("MEMO")->SetAsMemo(std::string(100000, 'x'));
  // The type is set before Clear, so the parameter goes as a null of a declared type; there is no
  // value from which a type could be taken.
  insert->ParamByName("NOTHING")->SetDataType(ftInteger);
  insert->ParamByName("NOTHING")->Clear();
  insert->ExecSQL();
  EXPECT_EQ(insert->RowsAffected(), 1);

  auto select = Query("select * from " + t + " where id = :ID and txt like :PATTERN");
  select->ParamByName("ID")->SetAsInteger(7);
  // The percent sign is part of the value, so LIKE gets its pattern through the parameter. The row
  // is found only if the Cyrillic letters arrive as the same characters that the insert stored.
  select->ParamByName("PATTERN")->SetAsString("Съешь%");
  select->Open();
  ASSERT_EQ(select->RecordCount(), 1);
  EXPECT_EQ(select->FieldByName("ID")->DataType(), ftInteger);
  EXPECT_EQ(select->FieldByName("TXT")->DataType(), ftString);
  EXPECT_EQ(select->FieldByName("TXT")->Size(), 50);
  EXPECT_EQ(select->FieldByName("TXT")->AsString(), "Съешь ещё 'этих' мягких булок; \"№1\"");
  EXPECT_EQ(select->FieldByName("DAY")->DataType(), ftDate);
  EXPECT_EQ(select->FieldByName("DAY")->AsDateTime(), day);
  EXPECT_EQ(select->FieldByName("STAMP")->DataType(), ftDateTime);
  // A date-time is a floating-point count of days, so it is compared with a tolerance: 1e-9 of a
  // day is about 0.09 milliseconds, far finer than the 250 milliseconds in the value.
  EXPECT_NEAR(select->FieldByName("STAMP")->AsDateTime(), stamp, 1e-9);
  EXPECT_EQ(select->FieldByName("AMOUNT")->DataType(), ftBCD);
  EXPECT_EQ(select->FieldByName("AMOUNT")->AsCurrency(), Currency::FromRaw(-1234567900));  // rounded to cents
  // Compared for equality on purpose: a float8 column holds the same 64-bit double, so a digit
  // lost on the way in or out would show here.
  EXPECT_EQ(select->FieldByName("RATIO")->AsFloat(), 1.0 / 3.0);
  EXPECT_EQ(select->FieldByName("BIG")->DataType(), ftLargeint);
  EXPECT_EQ(select->FieldByName("BIG")->AsLargeInt(), Int64{1} << 40);
  EXPECT_TRUE(select->FieldByName("FLAG")->AsBoolean());
  EXPECT_EQ(select->FieldByName("DATA")->DataType(), ftBlob);
  EXPECT_EQ(select->FieldByName("DATA")->AsString(), bytes);
  EXPECT_EQ(select->FieldByName("MEMO")->DataType(), ftMemo);
  EXPECT_EQ(select->FieldByName("MEMO")->AsString().size(), 100000u);
  EXPECT_TRUE(select->FieldByName("NOTHING")->IsNull());
}

TEST_F(ZdbQuery, ServerInfersTheTypesOfParametersFromWhereTheyStand) {
  // The arguments are numeric and integer, while the cases below set parameters of other kinds.
  // The call resolves only if the server takes the types from the function's signature and not
  // from the kind of value that was set.
  const std::string f = Function("zq_mul", "a numeric, b integer",
                                 "RETURNS numeric LANGUAGE sql AS $$ select a * b $$");
  const std::string g = Function("zq_year", "d date", "RETURNS int LANGUAGE sql AS $$ select extract(year from d)::int $$");
  struct Case {
    const char* what;
    std::function<void(TParam&)> a;
    std::function<void(TParam&)> b;
    const char* product;
  };
  // A numeric product has as many decimals as its factors together, so the expected texts also
  // show how each value arrived: 2.5 times 4 gives "10.0", raw 15000 is 1.5 and gives "4.5" with
  // 3, and -0.125 times 8 gives "-1.000". The variant 1e20 has to come out as plain digits,
  // without an exponent.
  const Case cases[] = {
      {"float and large integer", [](TParam& p) { p.SetAsFloat(2.5); },
       [](TParam& p) { p.SetAsLargeInt(4); }, "10.0"},
      {"money and text", [](TParam& p) { p.SetAsCurrency(Currency::FromRaw(15000)); },
       [](TParam& p) { p.SetAsString("3"); }, "4.5"},
      {"text and integer", [](TParam& p) { p.SetAsString("-0.125"); },
       [](TParam& p) { p.SetAsInteger(8); }, "-1.000"},
      {"variant value of unknown type", [](TParam& p) { p.SetValue(Variant(1e20)); },
       [](TParam& p) { p.SetValue(Variant(2)); }, "200000000000000000000"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto query = Query("select " + f + "(:A, :B) as product");
    test.a(*query->ParamByName("A"));
    test.b(*query->ParamByName("B"));
    query->Open();
    EXPECT_EQ(query->FieldByName("PRODUCT")->AsString(), test.product);
  }
  // The function wants a date but the parameter is set as a date-time. Both values lie at the edge
  // of a year, so a slip of one day changes the answer: a day after 2023-12-31 falls in 2024, a
  // day before 2024-01-01 in 2023.
  for (const TDateTime value : {EncodeDate(2023, 12, 31), EncodeDateTime(2024, 1, 1, 23, 59, 59, 0)}) {
    auto query = Query("select " + g + "(:D)");
    query->ParamByName("D")->SetAsDateTime(value);
    query->Open();
    EXPECT_EQ(query->Fields()->Fields(0)->AsInteger(), YearOf(value));
  }
}

TEST_F(ZdbQuery, ExecSqlCountsTheRowsItChanged) {
  const std::string t = Table("zq_rows", "id int, name varchar(10)");
  auto query = Query("insert into " + t + " select n, 'n' || n from generate_series(1, :N) n");
  query->ParamByName("N")->SetAsInteger(5);
  query->ExecSQL();
  EXPECT_EQ(query->RowsAffected(), 5);
  // A new text on the same query brings a new parameter list, so NAME and ID can be set only after
  // this line.
  query->SQL()->SetText("update " + t + " set name = :NAME where id > :ID");
  query->ParamByName("NAME")->SetAsString("Пять");
  query->ParamByName("ID")->SetAsInteger(3);
  query->ExecSQL();
  // Of the ids 1 to 5 only 4 and 5 are above 3. The delete below finds the same two rows by their
  // new name, which leaves three.
  EXPECT_EQ(query->RowsAffected(), 2);
  query->SQL()->SetText("delete from " + t + " where name = :NAME");
  query->ParamByName("NAME")->SetAsString("Пять");
  query->ExecSQL();
  EXPECT_EQ(query->RowsAffected(), 2);
  EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), 3);
}

TEST_F(ZdbQuery, StoredFunctionIsQueriedLikeATable) {
  const std::string f = Function(
      "zq_rows_of", "first int, name varchar",
      "RETURNS TABLE (id int, title varchar(20)) LANGUAGE sql AS "
      "$$ select n, (name || ' ' || n)::varchar(20) from generate_series(first, first + 2) n $$");
  // The function gives three rows counting up from its first argument, here 10, 11 and 12, and the
  // query turns them round.
  auto query = Query("select * from " + f + "(:A, :B) order by id desc");
  query->ParamByName("A")->SetAsInteger(10);
  query->ParamByName("B")->SetAsString("Строка");
  query->Open();
  EXPECT_EQ(Column(*query, "TITLE"), (std::vector<std::string>{"Строка 12", "Строка 11", "Строка 10"}));
  EXPECT_EQ(query->FieldByName("id")->FieldName(), "id");  // the server's name, found in any case
  // A function's result keeps no declared length: an open text.
  EXPECT_EQ(query->FieldByName("Title")->DataType(), ftMemo);
}

TEST_F(ZdbQuery, ColumnTypesAndNames) {
  struct Case {
    const char* expression;
    TFieldType type;
    int size;
    const char* text;
  };
  // For strings the size is the declared length, for numeric(10,2) the scale; a numeric without
  // bounds reports 8, yet its text keeps all its digits. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, so a detour through floating point would change it. The char(3) value
  // comes back padded with a blank to its full length.
  const Case cases[] = {
      {"7::int2", ftSmallint, 0, "7"},
      {"-7::int4", ftInteger, 0, "-7"},
      {"9007199254740993::int8", ftLargeint, 0, "9007199254740993"},
      {"0.5::float4", ftFloat, 0, "0.5"},
      {"12.34::numeric(10,2)", ftBCD, 2, "12.34"},
      {"123456789012345678901234.5678901::numeric", ftFMTBcd, 8, "123456789012345678901234.5678901"},
      {"'Ёж'::varchar(7)", ftString, 7, "Ёж"},
      {"'Ёж'::char(3)", ftString, 3, "Ёж "},
      {"'текст'::text", ftMemo, 0, "текст"},
      {"true", ftBoolean, 0, "True"},
      {"'\\x0102'::bytea", ftBlob, 0, "\x01\x02"},
      {"'00000000-0000-0000-0000-000000000001'::uuid", ftString, 36, "00000000-0000-0000-0000-000000000001"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.expression);
    // The quoted alias keeps its capital letter on the server. The field is then looked up as
    // VALUE, so the lookup ignores case while FieldName gives the server's spelling.
    auto query = Query(std::string("select ") + test.expression + " as \"Value\"");
    query->Open();
    TField* field = query->FieldByName("VALUE");
    EXPECT_EQ(field->FieldName(), "Value");
    EXPECT_EQ(field->DataType(), test.type);
    EXPECT_EQ(field->Size(), test.size);
    EXPECT_EQ(field->AsString(), test.text);
  }

  // The definitions are known before the query opens (the server describes
  // the statement without running it).
  auto described = Query("select 1::int2 as a, 'x'::varchar(5) as b where :P::int = 1");
  // P is never given a value: the column definitions do not depend on it, and the query has to be
  // still closed afterwards.
  described->FieldDefs()->Update();
  ASSERT_EQ(described->FieldDefs()->Count(), 2);
  EXPECT_EQ(described->FieldDefs()->Items(0)->DataType(), ftSmallint);
  EXPECT_EQ(described->FieldDefs()->Items(1)->Size(), 5);
  EXPECT_FALSE(described->Active());

  // Dates and times take their values exactly; repeated and empty names
  // still make fields.
  auto query = Query("select date '0001-01-01' as d, time '23:59:59.5' as t, "
                     "timestamptz '2024-03-05 14:30:00+05' as z, 1 as n, 2 as n");
  query->Open();
  EXPECT_EQ(query->FieldByName("D")->AsDateTime(), EncodeDate(1, 1, 1));
  EXPECT_EQ(query->FieldByName("T")->DataType(), ftTime);
  EXPECT_NEAR(query->FieldByName("T")->AsDateTime(), EncodeTime(23, 59, 59, 500), 1e-9);
  // Only the type is checked here, because the hour at which a timestamptz is shown depends on the
  // time zone of the session.
  EXPECT_EQ(query->FieldByName("Z")->DataType(), ftDateTime);
  // The second of two columns named n gets a suffix, so its value 2 can be reached by a name of
  // its own.
  EXPECT_EQ(query->FieldByName("N_1")->AsInteger(), 2);
}

TEST_F(ZdbQuery, IntegersReadExactlyUpToTheirLimits) {
  // Short numbers take a quick path; the longest and the extremes the full one.
  const std::pair<const char*, Int64> cases[] = {
      {"0::int4", 0},
      {"(-1)::int2", -1},
      {"(-32768)::int2", -32768},
      {"2147483647::int4", 2147483647},
      {"(-2147483648)::int4", INT32_MIN},
      {"999999999999999999::int8", 999999999999999999LL},
      {"(-999999999999999999)::int8", -999999999999999999LL},
      {"1000000000000000000::int8", 1000000000000000000LL},
      {"9223372036854775807::int8", INT64_MAX},
      {"(-9223372036854775807 - 1)::int8", INT64_MIN},
  };
  for (const auto& [expression, value] : cases) {
    SCOPED_TRACE(expression);
    auto query = Query(std::string("select ") + expression + " as v");
    query->Open();
    EXPECT_EQ(query->FieldByName("v")->AsLargeInt(), value);
  }
}

TEST_F(ZdbQuery, CyrillicTextsTravelInWindows1251) {
  const std::string all = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№«»—€";
  const std::string t = Table("zq_cyr", "txt varchar(100)");
  auto insert = Query("insert into " + t + " values (:TXT)");
  insert->ParamByName("TXT")->SetAsString(all);
  insert->ExecSQL();
  // The server holds the characters themselves: a literal in the text
  // finds the row, and it counts characters, not bytes.
  auto check = Query("select length(txt) as n, txt = '" + all + "' as same, "
                     "octet_length(convert_to(txt, 'UTF8')) as utf8 from " + t);
  check->Open();
  // The server counts characters and size() counts bytes; they agree only because the program
  // holds each character in one byte. In UTF-8 a Cyrillic letter takes two bytes, hence the larger
  // count checked below.
  EXPECT_EQ(check->FieldByName("N")->AsInteger(), static_cast<int>(all.size()));
  EXPECT_TRUE(check->FieldByName("SAME")->AsBoolean());
  EXPECT_GT(check->FieldByName("UTF8")->AsInteger(), static_cast<int>(all.size()));
  EXPECT_EQ(Scalar("select txt from " + t).AsString(), all);
}

TEST_F(ZdbQuery, TextsOutsideWindows1251AreRefusedNotReplaced) {
  const std::string t = Table("zq_greek", "id int, txt text");
  // A Greek letter, which windows-1251 lacks, written by the server itself.
  Exec("insert into " + t + " values (1, 'плюс'), (2, 'x' || chr(955)), (3, 'минус')");
  // Read: the row that windows-1251 cannot hold is an error, in and out of
  // a transaction, and the connection goes on.
  auto query = Query("select txt from " + t + " where id = 2");
  // Written out instead of EXPECT_THROW because the message is examined too: it has to name the
  // encoding that could not hold the text.
  try {
    query->Open();
    FAIL() << "no error";
  } catch (const EZDatabaseError& error) {
    EXPECT_NE(error.Message().find("WIN1251"), std::string::npos) << error.Message();
  }
  // In PostgreSQL an error inside a transaction block leaves the block failed, and COMMIT then
  // rolls it back. The count of 4 after the commit shows that the refused read did not cost the
  // row inserted just before it.
  conn->StartTransaction();
  Exec("insert into " + t + " values (4, 'ещё')");
  EXPECT_THROW(Scalar("select string_agg(txt, ',') from " + t), EZDatabaseError);
  conn->Commit();
  EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), 4);

  // Written: the byte windows-1251 leaves undefined is refused too.
  auto insert = Query("insert into " + t + " values (5, :TXT)");
  // The escape ends at the z, which is no hexadecimal digit, so the string is three bytes with
  // 0x98 in the middle.
  insert->ParamByName("TXT")->SetAsString("a\x98z");
  EXPECT_THROW(insert->ExecSQL(), EZDatabaseError);
}

TEST_F(ZdbQuery, StatementsOfSeveralPartsRunInOrderAndTheLastGivesTheRows) {
  const std::string t = Table("zq_parts", "id int primary key");
  auto query = Query("insert into " + t + " values (:A); insert into " + t +
                     " values (:B);\nselect id, ';' as semicolon from " + t + " order by id");
  // The parts share one parameter list although A stands in the first statement and B in the
  // second. The semicolon inside the quotes of the third does not split it.
  query->ParamByName("A")->SetAsInteger(1);
  query->ParamByName("B")->SetAsInteger(2);
  query->Open();
  EXPECT_EQ(Column(*query, "ID"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(query->FieldByName("SEMICOLON")->AsString(), ";");

  // The parts run in one transaction of their own: a failure keeps none.
  auto failing = Query("insert into " + t + " values (3); insert into " + t + " values (1)");
  // The first part inserts 3 without trouble and the second repeats the key 1. The count stays at
  // 2 only if the 3 was rolled back as well.
  EXPECT_THROW(failing->ExecSQL(), EZDatabaseError);
  EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), 2);

  // Marks inside dollar quotes are no parameters; with ParamCheck off the
  // text goes as it is.
  auto dollar = Query("select $$:notaparam;$$ as t, :P as p");
  dollar->ParamByName("P")->SetAsString("p");
  dollar->Open();
  EXPECT_EQ(dollar->FieldByName("T")->AsString(), ":notaparam;");
  // The query starts with an empty text so that ParamCheck is off before the real one is set,
  // since setting the text is what builds the parameter list. The semicolons inside the DO body
  // must not split the block either.
  auto block = Query("");
  block->SetParamCheck(false);
  block->SQL()->SetText("DO $$ BEGIN PERFORM 1; PERFORM 2; END $$; select 'a:b'::text as x");
  block->Open();
  EXPECT_EQ(block->FieldByName("X")->AsString(), "a:b");
  EXPECT_EQ(block->Params()->Count(), 0);
}

// Marks are read with the splitter's reading of quotes: in an E'...' string
// a backslash keeps the quote, and the mark after the string counts.
TEST_F(ZdbQuery, MarksInsideEscapedStringsAreText) {
  // If the literal were taken to end at the quote after the backslash, :no would count as a mark,
  // and the next quote would open a string that hides :yes.
  auto query = Query("select E'it\\'s :no' as a, :yes as b, $$:no$$ as c /* :no */ -- :no\n");
  ASSERT_EQ(query->Params()->Count(), 1);
  query->ParamByName("YES")->SetAsString("yes");
  query->Open();
  EXPECT_EQ(query->FieldByName("A")->AsString(), "it's :no");
  EXPECT_EQ(query->FieldByName("B")->AsString(), "yes");
  EXPECT_EQ(query->FieldByName("C")->AsString(), ":no");
}

// The server ends a "--" comment at a lone CR too, and reads a colon
// between the bounds of a subscript as a slice, never as a mark.
TEST_F(ZdbQuery, MarksAreReadWhereTheServerReadsText) {
  struct Case {
    const char* sql;
    std::vector<std::string> marks;
  };
  // A colon after a lower bound makes a slice, whether a number, a blank, a bracket or nothing
  // follows it, and a double colon is a cast. In [:P] no bound stands before the colon and a name
  // follows it, so that one is a parameter.
  const Case cases[] = {
      {"select 1 as a -- note\r, :P as b", {"P"}},
      {"select 1 as a -- :NO\r\n, :P as b", {"P"}},
      {"select (array[10,20,30])[1:2] as s, :P as b", {"P"}},
      {"select (array[10,20,30])[2:] as s, (array[10,20,30])[1 : 3] as t", {}},
      {"select (array[10,20,30])[1:(select 2)] as s, (array[1])[1::int] as t", {}},
      {"select (array[10,20,30])[:P] as s", {"P"}},
      {"select :A::int as a, (array[1,2])[:B] as b", {"A", "B"}},
  };
  // These texts are only read for their marks and never opened.
  for (const Case& c : cases) {
    auto query = Query(c.sql);
    std::vector<std::string> marks;
    for (int i = 0; i < query->Params()->Count(); ++i) marks.push_back(query->Params()->Items(i)->Name());
    EXPECT_EQ(marks, c.marks) << c.sql;
  }
  // What the server answers to the two first.
  auto lone = Query("select 1 as a -- note\r, :P as b");
  lone->ParamByName("P")->SetAsString("p");
  lone->Open();
  EXPECT_EQ(lone->FieldByName("B")->AsString(), "p");
  auto slice = Query("select (array[10,20,30])[1:2]::text as s, :P as b");
  slice->ParamByName("P")->SetAsString("p");
  slice->Open();
  EXPECT_EQ(slice->FieldByName("S")->AsString(), "{10,20}");
}

// While standard_conforming_strings is off the server reads a backslash in
// an ordinary literal as an escape: the driver splits the text and finds
// its marks as the server reads it, as the server last reported the
// setting, and a statement that changes the setting has the rest of its
// text read by the new one.
TEST_F(ZdbQuery, TextsAreReadAsTheServerReadsBackslashesNow) {
  EXPECT_EQ(conn->ServerParameter("standard_conforming_strings"), "on");
  // The setting belongs to the session and stays until it is changed again, so the steps of this
  // test depend on their order. The query with the marks must get its text after this line, as its
  // parameter list is built by the setting then in force.
  Exec("set standard_conforming_strings = off");
  EXPECT_EQ(conn->ServerParameter("standard_conforming_strings"), "off");
  EXPECT_EQ(Scalar("select 'it\\'s; fine'").AsString(), "it's; fine");
  auto marks = Query("select 'it\\':no' as a, :yes as b");
  ASSERT_EQ(marks->Params()->Count(), 1);
  marks->ParamByName("YES")->SetAsString("yes");
  marks->Open();
  EXPECT_EQ(marks->FieldByName("A")->AsString(), "it':no");
  EXPECT_EQ(marks->FieldByName("B")->AsString(), "yes");

  // The select has to be read by the setting made just before it in the same text. Read by the old
  // one, the quote after the backslash would be part of the literal, which would then run on to
  // the next quote and leave the semicolon outside, splitting the statement.
  EXPECT_EQ(Scalar("set standard_conforming_strings = on; select 'C:\\' || ';'").AsString(), "C:\\;");
  EXPECT_EQ(conn->ServerParameter("standard_conforming_strings"), "on");
  EXPECT_EQ(Scalar("set standard_conforming_strings = off; select 'it\\'s; fine'").AsString(), "it's; fine");
  const std::string t = Table("zq_backslashes", "n int, name text");
  // The setting changes twice within one text, so each insert needs a different reading: in the
  // first the backslash is an ordinary character and the quote after it ends the literal, in the
  // second the backslash keeps the quote inside.
  conn->ExecuteDirect("set standard_conforming_strings = on; insert into " + t +
                      " values (1, 'C:\\'); set standard_conforming_strings = off; insert into " + t +
                      " values (2, 'it\\'s; fine')");
  auto rows = Query("select name from " + t + " order by n");
  rows->Open();
  EXPECT_EQ(Column(*rows, "NAME"), (std::vector<std::string>{"C:\\", "it's; fine"}));
}

TEST_F(ZdbQuery, ChangingTheTextKeepsTheValuesOfParametersOfTheSameName) {
  auto query = Query("select :A::int + :B::int as s");
  query->ParamByName("A")->SetAsInteger(40);
  query->ParamByName("B")->SetAsInteger(1);
  query->Open();
  // A occurs in both texts and keeps 40, B disappears from the list and C is new and must be set.
  // The sum 42 shows that the kept value is also the one sent.
  query->SQL()->SetText("select :A::int + :C::int as s");
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(query->Params()->Count(), 2);
  EXPECT_EQ(query->ParamByName("A")->AsInteger(), 40);
  EXPECT_EQ(query->Params()->FindParam("B"), nullptr);
  query->ParamByName("C")->SetAsInteger(2);
  query->Open();
  EXPECT_EQ(query->FieldByName("S")->AsInteger(), 42);
}

TEST_F(ZdbQuery, RowsAreReadAsNeededAndTakenWholeWhenTheLinkIsWanted) {
  auto big = Query("select n from generate_series(1, 100000) n");
  big->Open();
  // StoredRecordCount counts the rows already held in memory, so a number below 100000 shows that
  // opening did not fetch the whole result.
  EXPECT_LT(big->StoredRecordCount(), 100000);
  big->MoveBy(1000);
  EXPECT_EQ(big->FieldByName("N")->AsInteger(), 1001);
  const int before = big->StoredRecordCount();
  EXPECT_LT(before, 100000);

  // Another statement on the same connection: the rest comes first.
  EXPECT_EQ(Scalar("select 2").AsInteger(), 2);
  // The other statement needed the link, so the remaining rows were taken into memory first. The
  // cursor must not notice: it is still on row 1001.
  EXPECT_EQ(big->StoredRecordCount(), 100000);
  EXPECT_EQ(big->FieldByName("N")->AsInteger(), 1001);
  big->Last();
  EXPECT_EQ(big->FieldByName("N")->AsInteger(), 100000);

  // Closed half-read, the link is free at once for the next statement.
  big->Close();
  big->Open();
  EXPECT_TRUE(big->Locate("N", Variant(5000), {}));
  big->Close();
  EXPECT_EQ(Scalar("select 3").AsInteger(), 3);
}

TEST_F(ZdbQuery, AFailureWhileRowsAreTakenForAnotherStatementIsRaisedWhereTheyAreRead) {
  const std::string t = Table("zq_late", "n int, txt text");
  // chr(969) is a Greek letter that windows-1251 lacks, so row 3000 of 5000 cannot be read, far
  // enough in that opening the query still succeeds.
  Exec("insert into " + t + " select n, case when n = 3000 then chr(969) else 'ok' end "
       "from generate_series(1, 5000) n");
  auto late = Query("select * from " + t + " order by n");
  late->Open();
  EXPECT_EQ(Scalar("select 4").AsInteger(), 4);  // the other statement is not hurt
  // The rows before the bad one are kept and the error is held back. Moving by 2000 reaches row
  // 2001, which is in memory, so nothing is raised; Last has to go past row 2999 and meets the
  // error.
  EXPECT_EQ(late->StoredRecordCount(), 2999);
  late->MoveBy(2000);
  EXPECT_THROW(late->Last(), EZDatabaseError);
  EXPECT_EQ(Scalar("select 5").AsInteger(), 5);
}

TEST_F(ZdbQuery, IndexFieldNamesSortsInMemory) {
  const std::string t = Table("zq_sort", "name varchar(10), n int");
  Exec("insert into " + t + " values ('Борис', 1), ('анна', 2), ('Борис', 3), (null, 4), ('Ёлка', 5)");
  auto query = Query("select * from " + t);
  // NAME sorts upward and N downward within equal names, so of the two rows named alike 3 comes
  // before 1.
  query->SetIndexFieldNames("NAME;N DESC");
  query->Open();
  // Nulls first, then in alphabetical order (Ё after Б), without regard to case.
  EXPECT_EQ(Column(*query, "N"), (std::vector<std::string>{"4", "2", "3", "1", "5"}));

  // Sorting an open data set keeps the current record current.
  query->Locate("N", Variant(2), {});
  // The sort now runs by n alone. The record with N = 2 stays current and its number becomes its
  // place in the new order, 2.
  query->SetIndexFieldNames("n");
  EXPECT_EQ(query->FieldByName("N")->AsInteger(), 2);
  EXPECT_EQ(query->RecNo(), 2);
  EXPECT_THROW(query->SetIndexFieldNames("NOSUCH"), EDatabaseError);
}

TEST_F(ZdbQuery, ClearingTheSortRestoresTheServerOrder) {
  const std::string t = Table("zq_unsort", "name varchar(10), n int");
  Exec("insert into " + t + " values ('в', 1), ('а', 2), ('г', 3), ('б', 4)");
  auto query = Query("select * from " + t + " order by n desc");
  query->Open();
  const std::vector<std::string> serverOrder{"4", "3", "2", "1"};
  ASSERT_EQ(Column(*query, "N"), serverOrder);
  // A blank string has to clear the sort just as an empty one does, and must not be taken for the
  // name of a field.
  for (const char* cleared : {"", " "}) {
    query->SetIndexFieldNames("NAME");
    ASSERT_EQ(Column(*query, "N"), (std::vector<std::string>{"2", "4", "1", "3"}));
    query->Locate("N", Variant(1), {});
    query->SetIndexFieldNames(cleared);
    EXPECT_EQ(query->FieldByName("N")->AsInteger(), 1);  // the current record stays current
    EXPECT_EQ(Column(*query, "N"), serverOrder) << "cleared with '" << cleared << "'";
    query->Locate("N", Variant(3), {});
    // Record numbers follow the restored order too: in 4, 3, 2, 1 the record with N = 3 is the
    // second.
    EXPECT_EQ(query->RecNo(), 2);
  }
  // A row added while sorted stays, after the rows the server gave.
  query->SetCachedUpdates(true);
  query->SetIndexFieldNames("NAME");
  query->Append();
  query->FieldByName("N")->SetAsInteger(5);
  query->FieldByName("NAME")->SetAsString("д");
  query->Post();
  query->SetIndexFieldNames("");
  EXPECT_EQ(Column(*query, "N"), (std::vector<std::string>{"4", "3", "2", "1", "5"}));
}

TEST_F(ZdbQuery, DetailFollowsItsMaster) {
  const std::string orders = Table("zq_orders", "id int, title varchar(10)");
  const std::string lines = Table("zq_lines", "order_id int, item varchar(10)");
  Exec("insert into " + orders + " values (1, 'first'), (2, 'second'), (3, 'empty')");
  Exec("insert into " + lines + " values (1, 'a'), (1, 'b'), (2, 'c')");
  auto master = Query("select * from " + orders + " order by id");
  TDataSource source(nullptr);
  source.SetDataSet(master.get());
  master->Open();

  // Parameters named like the master's fields: the detail reads again.
  auto byParam = Query("select * from " + lines + " where order_id = :ID order by item");
  // The detail's ID is never set by hand: it comes from the current record of the master, which
  // therefore has to be open on a row.
  byParam->SetMasterSource(&source);
  byParam->Open();
  EXPECT_EQ(Column(*byParam, "ITEM"), (std::vector<std::string>{"a", "b"}));
  // Moving the master is enough; the detail is not touched, yet its next reading gives the lines
  // of order 2. Order 3 has no lines, so the step after that leaves the detail empty.
  master->Next();
  EXPECT_EQ(Column(*byParam, "ITEM"), (std::vector<std::string>{"c"}));
  master->Next();
  EXPECT_TRUE(byParam->IsEmpty());

  // MasterFields to LinkedFields without a parameter: a range in memory.
  auto byRange = Query("select * from " + lines + " order by item");
  byRange->SetMasterFields("ID");
  byRange->SetLinkedFields("ORDER_ID");
  byRange->SetMasterSource(&source);
  byRange->Open();
  // The master still stands on order 3, so the range is empty as soon as the detail opens,
  // although its statement selects every line.
  EXPECT_TRUE(byRange->IsEmpty());
  master->First();
  EXPECT_EQ(Column(*byRange, "ITEM"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(byRange->RecordCount(), 2);
  // Without master fields the range is lifted, and all three lines show again.
  byRange->SetMasterFields("");
  EXPECT_EQ(byRange->RecordCount(), 3);
}

TEST_F(ZdbQuery, RefreshReadsAgainAndKeepsThePlace) {
  const std::string t = Table("zq_refresh", "id int, name varchar(10)");
  Exec("insert into " + t + " select n, 'n' || n from generate_series(1, 1000) n");
  auto query = Query("select * from " + t + " order by id");
  query->Open();
  // From the first row, 599 steps lead to id 600, the row changed next.
  query->MoveBy(599);
  Exec("update " + t + " set name = 'new' where id = 600");
  // The rows are read anew, so the changed name appears, while the cursor returns to id 600 and
  // not to the first row.
  query->Refresh();
  EXPECT_EQ(query->FieldByName("ID")->AsInteger(), 600);
  EXPECT_EQ(query->FieldByName("NAME")->AsString(), "new");
  EXPECT_EQ(query->RecordCount(), 1000);
}

}  // namespace
}  // namespace qel::zdbtest
