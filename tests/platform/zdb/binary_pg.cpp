// Forward-only reading in binary form: when every column of the statement
// has a binary form the driver reads, the rows are asked for in that form,
// and every value, null and error comes out exactly as the text form gives
// it (read here by the ordinary query beside it); a statement with any
// other column is read as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <variant>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
#include "platform/rtl/formatsettings.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

struct Null {};
struct Money {
  Int64 raw;  // ten-thousandths
};
struct Day {
  double value;        // a TDateTime
  double within = 0;   // how far the reading may lie from it, in days
};
struct Bytes {
  std::string value;   // as the field holds them
};
using Expected = std::variant<Null, Int64, double, Money, Day, Bytes, bool>;

struct Value {
  const char* literal;  // nullptr: null
  Expected expected;
};

struct TypeCase {
  const char* type;
  std::vector<Value> values;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The field's text with a point for the decimal separator.
std::string PointText(const TField& field) {
  std::string text = field.AsString();
  for (char& c : text)
    if (c == DefaultFormatSettings().DecimalSeparator) c = '.';
  return text;
}

void ExpectValue(const TField& field, const Expected& expected) {
  if (std::holds_alternative<Null>(expected)) {
    EXPECT_TRUE(field.IsNull());
    return;
  }
  ASSERT_FALSE(field.IsNull());
  if (const auto* integer = std::get_if<Int64>(&expected)) {
    EXPECT_EQ(field.AsLargeInt(), *integer);
  } else if (const auto* number = std::get_if<double>(&expected)) {
    // Bit for bit: the sign of a zero and the kind of NaN count too.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(field.AsFloat()), std::bit_cast<std::uint64_t>(*number))
        << field.AsFloat() << " read, " << *number << " expected";
  } else if (const auto* money = std::get_if<Money>(&expected)) {
    EXPECT_EQ(field.AsCurrency().Raw, money->raw);
  } else if (const auto* day = std::get_if<Day>(&expected)) {
    if (day->within == 0) {
      EXPECT_EQ(field.AsDateTime(), day->value);
    } else {
      EXPECT_NEAR(field.AsDateTime(), day->value, day->within);
    }
  } else if (const auto* bytes = std::get_if<Bytes>(&expected)) {
    EXPECT_EQ(field.DataType() == ftFMTBcd ? PointText(field) : field.AsString(), bytes->value);
  } else {
    EXPECT_EQ(field.AsBoolean(), std::get<bool>(expected));
  }
}

// The statement giving the case's values in order, as one column of its type.
std::string CaseSql(const TypeCase& test) {
  std::string rows;
  int n = 0;
  for (const Value& value : test.values) {
    if (!rows.empty()) rows += ", ";
    rows += "(" + std::to_string(++n) + ", " +
            (value.literal ? "'" + std::string(value.literal) + "'" : std::string("null")) + ")";
  }
  return std::string("select v::") + test.type + " as v from (values " + rows + ") x(n, v) order by n";
}

// 1 us in days: the times of day with fractions are read by the text rule
// (a sum of each decimal's value); the hand value is the exact fraction.
constexpr double kMicro = 1.0 / 86400e6;

class ZdbBinary : public ZdbTest {
protected:
  // Whether a forward-only reading of `sql` asks for its rows in binary form.
  bool ReadsBinary(const std::string& sql, const std::function<void(TZQuery&)>& setUp = {}) {
    auto reading = Query(sql);
    reading->SetForwardOnly(true);
    if (setUp) setUp(*reading);
    reading->Open();
    return reading->ReadsBinaryRows();
  }
};

// Every type read in binary form, at its edges, read forward only (binary)
// and whole (text), each value against the value worked out by hand.
TEST_F(ZdbBinary, EveryBinaryTypeReadsAsItsTextInEitherReading) {
  const std::vector<TypeCase> cases = {
      {"int2", {{"32767", Int64{32767}}, {"-32768", Int64{-32768}}, {"0", Int64{0}}, {nullptr, Null{}}}},
      {"int4", {{"2147483647", Int64{2147483647}}, {"-2147483648", Int64{INT32_MIN}}, {"-1", Int64{-1}}}},
      {"int8",
       {{"9223372036854775807", Int64{INT64_MAX}},
        {"-9223372036854775808", Int64{INT64_MIN}},
        {"999999999999999999", Int64{999999999999999999}},
        {"-1000000000000000000", Int64{-1000000000000000000}},
        {nullptr, Null{}}}},
      {"oid", {{"4294967295", Int64{4294967295}}, {"0", Int64{0}}}},
      {"float8",
       {{"0.1", 0.1},
        {"1e-300", 1e-300},
        {"-0", -0.0},
        {"0", 0.0},
        {"NaN", kNaN},
        {"Infinity", kInf},
        {"-Infinity", -kInf},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"5e-324", 4.9406564584124654e-324},
        {"123456789012345678", 123456789012345680.0},
        {"0.30000000000000004", 0.30000000000000004},
        {"-2.5e15", -2.5e15},
        {nullptr, Null{}}}},
      // A float4 is written in its own shortest digits, which read as a
      // double: 0.1 is the double 0.1, not the float's exact value.
      {"float4",
       {{"0.1", 0.1},
        {"1.1", 1.1},
        {"1e-45", 1e-45},
        {"3.4028235e38", 3.4028235e38},
        {"16777217", 16777216.0},
        {"-0", -0.0},
        {"NaN", kNaN},
        {"-Infinity", -kInf}}},
      {"numeric(12,2)",
       {{"0", Money{0}},
        {"-0.01", Money{-100}},
        {"0.05", Money{500}},
        {"12.345", Money{123500}},
        {"-123.4", Money{-1234000}},
        {"9999999999.99", Money{99999999999900}},
        {"-9999999999.99", Money{-99999999999900}},
        {nullptr, Null{}}}},
      {"numeric(18,4)",
       {{"-12345678901234.5678", Money{-123456789012345678}},
        {"99999999999999.9999", Money{999999999999999999}},
        {"0.0001", Money{1}},
        {"1", Money{10000}},
        {"10000.0001", Money{100000001}}}},
      {"numeric(5,0)", {{"7", Money{70000}}, {"-99999", Money{-999990000}}, {"10000", Money{100000000}}}},
      // Decimals of any size keep their text.
      {"numeric",
       {{"123456789012345678901234567890.123456789", Bytes{"123456789012345678901234567890.123456789"}},
        {"NaN", Bytes{"NaN"}},
        {"0.000001", Bytes{"0.000001"}},
        {"-0.5", Bytes{"-0.5"}},
        {"1e20", Bytes{"100000000000000000000"}},
        {"12.3400", Bytes{"12.3400"}},
        {"-10000", Bytes{"-10000"}},
        {"12345678.5", Bytes{"12345678.5"}},
        {"0", Bytes{"0"}},
        {nullptr, Null{}}}},
      {"numeric(30,10)", {{"1.5", Bytes{"1.5000000000"}}, {"-0.00000000001", Bytes{"0.0000000000"}}}},
      {"date",
       {{"2000-01-01", Day{36526}},
        {"1999-12-31", Day{36525}},
        {"2000-02-29", Day{36585}},
        {"2000-03-01", Day{36586}},
        {"1900-02-28", Day{60}},
        {"1900-03-01", Day{61}},
        {"2024-12-31", Day{45657}},
        {"1899-12-30", Day{0}},
        {"1899-12-29", Day{-1}},
        {"0001-01-01", Day{-693593}},
        {"9999-12-31", Day{2958465}},
        {nullptr, Null{}}}},
      {"timestamp",
       {{"2000-01-01 18:00", Day{36526.75}},
        {"2000-01-01 00:00:00.5", Day{36526 + 0.5 / 86400}},
        {"1999-12-31 23:59:59.999999", Day{36525 + 86399.999999 / 86400, kMicro}},
        {"2024-02-29 12:34:56.789012", Day{45351 + 45296.789012 / 86400, kMicro}},
        // The server rounds half a microsecond to even.
        {"2000-01-01 00:00:00.0000005", Day{36526}},
        {"2000-01-01 00:00:00.0000015", Day{36526 + 2e-6 / 86400, kMicro}},
        // Before day 0 the time of day counts away from it.
        {"1899-12-29 06:00", Day{-1.25}},
        {"0001-01-01 00:00", Day{-693593}},
        {nullptr, Null{}}}},
      {"time",
       {{"06:00", Day{0.25}},
        {"00:00:00.000001", Day{1e-6 / 86400, kMicro / 100}},
        {"23:59:59.999999", Day{86399.999999 / 86400, kMicro}},
        {"24:00:00", Day{1}},
        {nullptr, Null{}}}},
      {"bool", {{"t", true}, {"f", false}, {nullptr, Null{}}}},
      {"text",
       {{"запись Ёё", Bytes{"запись Ёё"}}, {"", Bytes{""}}, {" a b ", Bytes{" a b "}}, {nullptr, Null{}}}},
      {"varchar(20)", {{"Москва", Bytes{"Москва"}}, {"", Bytes{""}}, {nullptr, Null{}}}},
      {"char(5)", {{"ab", Bytes{"ab   "}}, {"Щ", Bytes{"Щ    "}}}},
      {"name", {{"pg_class", Bytes{"pg_class"}}, {"имя", Bytes{"имя"}}}},
      {"bytea",
       {{"\\x00ff41", Bytes{std::string("\0\xff" "A", 3)}}, {"\\x", Bytes{""}}, {nullptr, Null{}}}},
  };
  for (const TypeCase& test : cases) {
    const std::string sql = CaseSql(test);
    EXPECT_TRUE(ReadsBinary(sql)) << test.type;
    // Besides: what either reading gives, bit for bit, for the other.
    std::vector<std::uint64_t> read[2];
    for (const bool forwardOnly : {true, false}) {
      SCOPED_TRACE(std::string(test.type) + (forwardOnly ? ", forward only" : ", whole"));
      auto query = Query(sql);
      query->SetForwardOnly(forwardOnly);
      query->Open();
      TField* field = query->FieldByName("v");
      std::size_t row = 0;
      for (; !query->Eof(); query->Next(), ++row) {
        ASSERT_LT(row, test.values.size());
        SCOPED_TRACE(test.values[row].literal ? test.values[row].literal : "null");
        ExpectValue(*field, test.values[row].expected);
        if (std::holds_alternative<Day>(test.values[row].expected))
          read[forwardOnly].push_back(std::bit_cast<std::uint64_t>(field->AsDateTime()));
      }
      EXPECT_EQ(row, test.values.size());
    }
    EXPECT_EQ(read[0], read[1]) << test.type;
  }
}

// Values the fields cannot take fail in either reading with the same text:
// dates outside the years 1 to 9999, a NaN as money.
TEST_F(ZdbBinary, ValuesTheFieldsRefuseFailAlikeInEitherReading) {
  struct Case {
    const char* type;
    const char* literal;
    const char* message;
  };
  const Case cases[] = {
      {"date", "infinity", "\"infinity\" is not a date between the years 1 and 9999"},
      {"date", "-infinity", "\"-infinity\" is not a date between the years 1 and 9999"},
      {"date", "10000-01-01", "\"10000-01-01\" is not a date between the years 1 and 9999"},
      {"date", "0044-03-15 BC", "\"0044-03-15 BC\" is not a date and time"},
      {"timestamp", "infinity", "\"infinity\" is not a date between the years 1 and 9999"},
      {"timestamp", "0044-03-15 10:00:00.25 BC",
       "\"0044-03-15 10:00:00.25 BC\" is not a date between the years 1 and 9999"},
      {"numeric(12,2)", "NaN", "\"NaN\" is not a number"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.type) + " " + test.literal);
    const std::string sql = std::string("select 1 as n, '") + test.literal + "'::" + test.type + " as v";
    std::string messages[2];
    for (const bool forwardOnly : {true, false}) {
      auto query = Query(sql);
      query->SetForwardOnly(forwardOnly);
      try {
        query->Open();
        ADD_FAILURE() << "read";
      } catch (const Exception& error) {
        messages[forwardOnly] = error.Message();
      }
    }
    EXPECT_NE(messages[1].find(test.message), std::string::npos) << messages[1];
    EXPECT_EQ(messages[1], messages[0]);
  }
  // The link is in order after each.
  EXPECT_EQ(Scalar("select 5").AsInteger(), 5);
}

// Rows of several columns, nulls among them, read in binary form batch
// after batch, and again from the spool for First.
TEST_F(ZdbBinary, RowsOfSeveralColumnsComeWholeBatchAfterBatch) {
  const std::string sql =
      "select g as id, case when g % 3 = 0 then null else 'строка ' || g end as note, "
      "(g * 1.25)::numeric(12,2) as amount, date '2024-01-01' + g as day, g % 2 = 0 as even, "
      "g / 8.0::float8 as part from generate_series(1, 5000) g";
  ASSERT_TRUE(ReadsBinary(sql));
  auto query = Query(sql);
  query->SetForwardOnly(true);
  query->SetFetchBatch(300);
  query->Open();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    int g = 0;
    for (query->First(); !query->Eof(); query->Next()) {
      ++g;
      if (g % 3 == 0) {
        EXPECT_TRUE(query->FieldByName("note")->IsNull());
      } else {
        EXPECT_EQ(query->FieldByName("note")->AsString(), "строка " + std::to_string(g));
      }
      EXPECT_EQ(query->FieldByName("id")->AsInteger(), g);
      EXPECT_EQ(query->FieldByName("amount")->AsCurrency().Raw, g * 12500);
      EXPECT_EQ(query->FieldByName("day")->AsDateTime(), 45292.0 + g);
      EXPECT_EQ(query->FieldByName("even")->AsBoolean(), g % 2 == 0);
      EXPECT_EQ(query->FieldByName("part")->AsFloat(), g / 8.0);
    }
    EXPECT_EQ(g, 5000);
  }
}

// A statement with a column of a type not read in binary form (an array,
// json, a time with its zone) is read as text, as before.
TEST_F(ZdbBinary, AColumnWithoutABinaryReadingIsReadAsText) {
  const std::string sql =
      "select g as id, array[g, g + 1] as pair, json_build_object('g', g) as doc "
      "from generate_series(1, 3) g";
  EXPECT_FALSE(ReadsBinary(sql));
  EXPECT_FALSE(ReadsBinary("select 1 as id, timestamptz '2024-01-01 10:00+00' as t"));
  EXPECT_FALSE(ReadsBinary("select 1 as id, 'x'::\"char\" as c"));
  auto query = Query(sql);
  query->SetForwardOnly(true);
  query->Open();
  for (int g = 1; g <= 3; ++g, query->Next()) {
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), g);
    EXPECT_EQ(query->FieldByName("pair")->AsString(),
              "{" + std::to_string(g) + "," + std::to_string(g + 1) + "}");
    EXPECT_EQ(query->FieldByName("doc")->AsString(), "{\"g\" : " + std::to_string(g) + "}");
  }
  EXPECT_TRUE(query->Eof());
}

// Parameters travel to the description as to the statement: the same types.
TEST_F(ZdbBinary, AStatementWithParametersReadsInBinaryForm) {
  const std::string sql =
      "select g as id, cast(:LABEL as text) || g as label, (g * cast(:STEP as numeric))::numeric(12,2) "
      "as amount from generate_series(cast(:FIRST as int), cast(:LAST as int)) g";
  auto setUp = [](TZQuery& query) {
    query.Params()->ParamByName("FIRST")->SetValue(Variant(3));
    query.Params()->ParamByName("LAST")->SetValue(Variant(6));
    query.Params()->ParamByName("LABEL")->SetValue(Variant(std::string("№")));
    query.Params()->ParamByName("STEP")->SetValue(Variant(std::string("0.5")));
  };
  EXPECT_TRUE(ReadsBinary(sql, setUp));
  auto query = Query(sql);
  query->SetForwardOnly(true);
  setUp(*query);
  query->Open();
  for (int g = 3; g <= 6; ++g, query->Next()) {
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), g);
    EXPECT_EQ(query->FieldByName("label")->AsString(), "№" + std::to_string(g));
    EXPECT_EQ(query->FieldByName("amount")->AsCurrency().Raw, g * 5000);
  }
  EXPECT_TRUE(query->Eof());
}

// A statement the server refuses fails at Open, with the statement's text;
// inside a transaction the transaction goes on.
TEST_F(ZdbBinary, ARefusedStatementFailsAtOpen) {
  const std::string t = Table("zb_kept", "id int");
  auto failure = [&] {
    auto bad = Query("select nosuch from generate_series(1, 3) g");
    bad->SetForwardOnly(true);
    try {
      bad->Open();
    } catch (const Exception& error) {
      return error.Message();
    }
    return std::string("opened");
  };
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction);
    if (inTransaction) conn->StartTransaction();
    Exec("insert into " + t + " values (1)");
    const std::string message = failure();
    EXPECT_NE(message.find("column \"nosuch\" does not exist"), std::string::npos) << message;
    EXPECT_NE(message.find("select nosuch from"), std::string::npos) << message;
    Exec("insert into " + t + " values (2)");
    if (inTransaction) conn->Commit();
  }
  EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), 4);
  EXPECT_EQ(Scalar("select sum(id) from " + t).AsInteger(), 6);
  // The statement timeout set with the description holds for the reading.
  auto slow = Query("select 1 as s from pg_sleep(3)");
  slow->SetForwardOnly(true);
  slow->SetQueryTimeout(1);
  EXPECT_THROW(slow->Open(), Exception);
  EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
}

// Texts of a UTF-8 server go into the row's slots in windows-1251 at every
// length (empty, shorter and longer than a block of sixteen bytes and than
// a short text's room) and mix of characters, several to a row between
// nulls, numbers and other texts; a character windows-1251 lacks in a
// row's middle text fails the reading, and the rows read before it and a
// reading after it keep their texts whole.
TEST_F(ZdbBinary, TextsOfEveryLengthReadIntoTheirSlotsFromAUtf8Server) {
  ASSERT_EQ(Scalar("show server_encoding").AsString(), "UTF8");
  const std::string characters = "Северо-Западный федеральный округ, Ёлка «ель» №5 – ёж§ plain ASCII 0123 ";
  std::vector<std::string> texts;
  for (const std::size_t length : {0, 1, 7, 15, 16, 17, 40, 64, 65, 127, 129, 300}) {
    std::string text;
    while (text.size() < length) text += characters.substr(length % 11);
    texts.push_back(text.substr(0, length));
  }
  // Each row: the text of its number, a null, the next text as varchar, the
  // row's number, the text after it as char of its own length.
  std::string values;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& b = texts[(i + 1) % texts.size()];
    const std::string& c = texts[(i + 2) % texts.size()];
    values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(i) + ", '" + texts[i] +
              "', null, '" + b + "', " + std::to_string(i * 7) + ", '" + c + "'::char(" +
              std::to_string(std::max<std::size_t>(c.size(), 1)) + "))";
  }
  const std::string sql = "select id, a, n::text as n, b::varchar as b, k, c from (values " + values +
                          ") as t(id, a, n, b, k, c) order by id";
  EXPECT_TRUE(ReadsBinary(sql));
  for (const bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly ? "forward only" : "whole");
    auto query = Query(sql);
    query->SetForwardOnly(forwardOnly);
    query->SetFetchBatch(5);
    query->Open();
    std::size_t i = 0;
    for (; !query->Eof(); query->Next(), ++i) {
      SCOPED_TRACE(i);
      const std::string& c = texts[(i + 2) % texts.size()];
      EXPECT_EQ(query->FieldByName("id")->AsInteger(), static_cast<int>(i));
      EXPECT_EQ(query->FieldByName("a")->AsString(), texts[i]);
      EXPECT_TRUE(query->FieldByName("n")->IsNull());
      EXPECT_EQ(query->FieldByName("b")->AsString(), texts[(i + 1) % texts.size()]);
      EXPECT_EQ(query->FieldByName("k")->AsInteger(), static_cast<int>(i * 7));
      EXPECT_EQ(query->FieldByName("c")->AsString(), c.empty() ? std::string(" ") : c);
    }
    EXPECT_EQ(i, texts.size());
  }
  // A character windows-1251 lacks in the middle text of the fourth row.
  const std::string refusing = "select g as id, '" + texts[11] + "' as a, case when g = 4 then '" + texts[9] +
                               "' || chr(20013) else '" + texts[9] + "' end as b, '" + texts[3] +
                               "' as c from generate_series(1, 6) g";
  auto query = Query(refusing);
  query->SetForwardOnly(true);
  query->SetFetchBatch(1);
  int read = 0;
  try {
    for (query->Open(); !query->Eof(); query->Next()) {
      ASSERT_EQ(query->FieldByName("a")->AsString(), texts[11]);
      ASSERT_EQ(query->FieldByName("b")->AsString(), texts[9]);
      ASSERT_EQ(query->FieldByName("c")->AsString(), texts[3]);
      ++read;
    }
    ADD_FAILURE() << "read";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find("has no equivalent in encoding \"WIN1251\""), std::string::npos)
        << error.Message();
  }
  EXPECT_LE(read, 3);
  query->Close();
  EXPECT_EQ(Scalar("select '" + texts[10] + "'::text").AsString(), texts[10]);
}

// A server that holds its texts in UTF-8 gives them to a forward-only reading
// as windows-1251 texts, the same as to the whole reading: in binary form
// and as text, and the names of columns too, batch after batch. A character windows-1251 lacks fails in either reading with the
// server's words, and between batches, after a failure too, the session
// gives its texts in windows-1251 as before.
TEST_F(ZdbBinary, TextsOfAUtf8ServerReadAsWindows1251InEveryReading) {
  ASSERT_EQ(Scalar("show server_encoding").AsString(), "UTF8");
  // Letters of the Cyrillic block and windows-1251's other characters.
  const std::string word = "Ёлка «ель» №5 – ёж§";
  const std::string name = "Имя";
  const std::string binarySql = "select g as id, '" + word + "'::text || g as \"" + name + "\", '" + word +
                                "'::varchar(30) as v, '" + word + "'::char(24) as c, '" + name +
                                "'::name as n from generate_series(1, 3000) g";
  const std::string textSql = "select g as id, array['" + word + "'] as \"" + name +
                              "\", json_build_object('" + name + "', '" + word + "') as doc, '" + word +
                              "'::text || g as t from generate_series(1, 3000) g";
  EXPECT_TRUE(ReadsBinary(binarySql));
  EXPECT_FALSE(ReadsBinary(textSql));
  const std::string padded = word + std::string(24 - word.size(), ' ');
  for (const bool binary : {true, false}) {
    for (const bool forwardOnly : {true, false}) {
      SCOPED_TRACE(std::string(binary ? "binary" : "text") + (forwardOnly ? ", forward only" : ", whole"));
      auto query = Query(binary ? binarySql : textSql);
      query->SetForwardOnly(forwardOnly);
      query->SetFetchBatch(100);
      query->Open();
      int g = 0;
      for (; !query->Eof(); query->Next()) {
        ++g;
        const std::string id = std::to_string(g);
        if (binary) {
          ASSERT_EQ(query->FieldByName(name)->AsString(), word + id);
          ASSERT_EQ(query->FieldByName("v")->AsString(), word);
          ASSERT_EQ(query->FieldByName("c")->AsString(), padded);
          ASSERT_EQ(query->FieldByName("n")->AsString(), name);
        } else {
          ASSERT_EQ(query->FieldByName(name)->AsString(), "{\"" + word + "\"}");
          ASSERT_EQ(query->FieldByName("doc")->AsString(), "{\"" + name + "\" : \"" + word + "\"}");
          ASSERT_EQ(query->FieldByName("t")->AsString(), word + id);
        }
        if (g == 1500) {
          EXPECT_EQ(Scalar("select '" + word + "'::text").AsString(), word);
        }
      }
      EXPECT_EQ(g, 3000);
    }
  }
  // A character windows-1251 lacks, in the first batch and in a later one,
  // in binary form and as text (an array column keeps the statement's text
  // form).
  for (const int at : {1, 2500}) {
    for (const bool binary : {true, false}) {
      SCOPED_TRACE(std::string(binary ? "binary, " : "text, ") + std::to_string(at));
      const auto statement = [&](int refusedAt) {
        return "select g as id, case when g = " + std::to_string(refusedAt) + " then 'a' || chr(20013) else '" +
               word + "' end as v" + (binary ? "" : ", array[g] as a") + " from generate_series(1, 3000) g";
      };
      const std::string sql = statement(at);
      EXPECT_EQ(ReadsBinary(statement(0)), binary);
      for (const bool forwardOnly : {true, false}) {
        SCOPED_TRACE(forwardOnly ? "forward only" : "whole");
        auto query = Query(sql);
        query->SetForwardOnly(forwardOnly);
        query->SetFetchBatch(100);
        int read = 0;
        try {
          for (query->Open(); !query->Eof(); query->Next()) ++read;
          ADD_FAILURE() << "read";
        } catch (const Exception& error) {
          EXPECT_NE(error.Message().find("character with byte sequence 0xe4 0xb8 0xad in encoding \"UTF8\" "
                                         "has no equivalent in encoding \"WIN1251\""),
                    std::string::npos)
              << error.Message();
        }
        EXPECT_LT(read, at);
        query->Close();
        EXPECT_EQ(Scalar("select '" + word + "'::text").AsString(), word);
      }
    }
  }
  // A statement failing in a later batch ends the batch's settings with it,
  // outside a transaction and inside one.
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "by itself");
    if (inTransaction) conn->StartTransaction();
    auto query =
        Query("select g as id, '" + word + "' as w, 1 / (g - 700) as v from generate_series(1, 1000) g");
    query->SetForwardOnly(true);
    query->SetFetchBatch(100);
    int read = 0;
    try {
      for (query->Open(); !query->Eof(); query->Next()) {
        ASSERT_EQ(query->FieldByName("w")->AsString(), word);
        ++read;
      }
      ADD_FAILURE() << "read";
    } catch (const Exception& error) {
      EXPECT_NE(error.Message().find("division by zero"), std::string::npos) << error.Message();
    }
    EXPECT_EQ(read, 600);
    query->Close();
    EXPECT_EQ(Scalar("show client_encoding").AsString(), "WIN1251");
    EXPECT_EQ(Scalar("select '" + word + "'::text").AsString(), word);
    if (inTransaction) conn->Rollback();
  }
}

}  // namespace
}  // namespace qel::zdbtest
