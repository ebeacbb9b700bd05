// Texts of a binary cursor taken in UTF-8: in the reading's own transaction
// on a UTF-8 server, the batches of a binary cursor switch the session to
// UTF-8 and back, and the driver makes the texts windows-1251 itself. Every
// value, every failure and every other statement on the link must come out
// exactly as with the text reading in WIN1251: read here beside the whole
// (text) reading and against values written out by hand.
#include <gtest/gtest.h>

#include "platform/classes/stringlist.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

// The Unicode code points of windows-1251 0x80..0xBF, as the code page
// defines them; 0x98 has none.
constexpr unsigned kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The code point of a windows-1251 byte; 0 for 0x98.
unsigned CodePointOf(unsigned byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kUpperHalf[byte - 0x80];
  return 0x0410 + (byte - 0xC0);  // А..я in order
}

class ZdbBinaryTexts : public ZdbTest {
protected:
  void SetUp() override {
    ZdbTest::SetUp();
    backend_ = Scalar("select pg_backend_pid()").AsInteger();
    observer_ = MakeConnection();
    observer_->Connect();
  }

  std::unique_ptr<TZQuery> Forward(const std::string& sql, int batch) {
    auto query = Query(sql);
    query->SetForwardOnly(true);
    query->SetFetchBatch(batch);
    return query;
  }

  // The last statement text the session of the test's link ran, seen from
  // another session.
  std::string LastStatement() {
    TZQuery query(nullptr);
    query.SetConnection(observer_.get());
    query.SQL()->SetText("select query from pg_stat_activity where pid = " + std::to_string(backend_));
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  }
  bool LastBatchTakenInUtf8() {
    const std::string last = LastStatement();
    return last.starts_with("SET client_encoding TO 'UTF8';FETCH FORWARD ") &&
           last.ends_with(";SET client_encoding TO 'WIN1251'");
  }

  // The reading of `sql` opened, forward only (its batches then seen taken
  // in UTF-8) or whole.
  std::unique_ptr<TZQuery> Opened(const std::string& sql, int batch, bool forwardOnly) {
    auto query = Forward(sql, batch);
    query->SetForwardOnly(forwardOnly);
    query->Open();
    if (forwardOnly) {
      EXPECT_TRUE(LastBatchTakenInUtf8()) << LastStatement();
    }
    return query;
  }

  // The message of a reading's failure, read to its end (or "read").
  static std::string FailureOf(TZQuery& query, int* rowsRead = nullptr) {
    int rows = 0;
    try {
      for (query.Open(); !query.Eof(); query.Next()) ++rows;
    } catch (const Exception& error) {
      if (rowsRead) *rowsRead = rows;
      return error.Message();
    }
    return "read";
  }

  // The link after a failure: the session and libpq are back in WIN1251.
  void ExpectLinkInWin1251() {
    EXPECT_EQ(conn->LinkSetting("client_encoding"), "WIN1251");
    EXPECT_EQ(Scalar("select 'Ёж № 5 — «ок»'").AsString(), "Ёж № 5 — «ок»");
    EXPECT_EQ(Scalar("show client_encoding").AsString(), "WIN1251");
  }

  int backend_ = 0;
  std::unique_ptr<TZConnection> observer_;
};

// Every non-zero byte of windows-1251 the server maps, made on the server
// from its code point, read as text, varchar, char(2) (padded) and name,
// one character a row and all in one text, through both readings.
TEST_F(ZdbBinaryTexts, EveryWindows1251CharacterReadsAsTheTextReadingGivesIt) {
  std::string rows, all;
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    if (byte == 0x98) continue;
    if (!rows.empty()) rows += ", ";
    rows += "(" + std::to_string(byte) + ", " + std::to_string(CodePointOf(byte)) + ")";
    all += static_cast<char>(byte);
  }
  const std::string sql =
      "select n, chr(cp) as t, chr(cp)::varchar(1) as v, chr(cp)::char(2) as c, chr(cp)::name as m, "
      "(select string_agg(chr(cp), '' order by n) from (values " + rows + ") y(n, cp)) as whole "
      "from (values " + rows + ") x(n, cp) order by n";
  for (const bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly ? "forward only" : "whole");
    auto query = Opened(sql, 40, forwardOnly);
    int count = 0;
    for (; !query->Eof(); query->Next(), ++count) {
      const auto byte = static_cast<unsigned>(query->FieldByName("n")->AsInteger());
      SCOPED_TRACE(byte);
      const std::string one(1, static_cast<char>(byte));
      EXPECT_EQ(query->FieldByName("t")->AsString(), one);
      EXPECT_EQ(query->FieldByName("v")->AsString(), one);
      EXPECT_EQ(query->FieldByName("c")->AsString(), one + " ");
      EXPECT_EQ(query->FieldByName("m")->AsString(), one);
      EXPECT_EQ(query->FieldByName("whole")->AsString(), all);
    }
    EXPECT_EQ(count, 254);
  }
  EXPECT_EQ(conn->LinkSetting("client_encoding"), "WIN1251");
}

// Texts of every length around the word the ASCII check takes at once,
// empty and null ones, padding, long ones, Cyrillic column names.
TEST_F(ZdbBinaryTexts, MixedTextsComeAsWritten) {
  const std::string longCyrillic = "a" + std::string(3000, 'ж') + "z";
  const std::string longAscii(20000, 'q');
  struct Case {
    const char* literal;  // nullptr: null
    std::string text;
    std::string padded;   // as char(12)
  };
  const std::vector<Case> cases = {
      {"", "", "            "},
      {nullptr, "", ""},
      {"abc", "abc", "abc         "},
      {"Привет, мир", "Привет, мир", "Привет, мир "},
      {"abcdefgЖ", "abcdefgЖ", "abcdefgЖ    "},
      {"abcdefghЖ", "abcdefghЖ", "abcdefghЖ   "},
      {"Жabcdefgh", "Жabcdefgh", "Жabcdefgh   "},
      {"ёЁ№€—«»", "ёЁ№€—«»", "ёЁ№€—«»     "},
      {"Жук", "Жук", "Жук         "},
  };
  std::string rows;
  int n = 0;
  for (const Case& c : cases) {
    if (!rows.empty()) rows += ", ";
    rows += "(" + std::to_string(++n) + ", " + (c.literal ? "'" + std::string(c.literal) + "'" : "null") + ")";
  }
  const std::string sql = "select n as \"номер\", v as \"текст\", v::varchar(20) as \"строка\", "
                          "left(v, 12)::char(12) as \"поле\", 'a' || repeat('ж', 3000) || 'z' as \"длинный\", "
                          "repeat('q', 20000) as ascii from (values " + rows + ") x(n, v), generate_series(1, 3) k "
                          "order by k, n";
  for (const bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly ? "forward only" : "whole");
    auto query = Opened(sql, 1, forwardOnly);
    for (int k = 0; k < 3 * static_cast<int>(cases.size()); ++k) {
      const Case& c = cases[static_cast<std::size_t>(k) % cases.size()];
      SCOPED_TRACE(c.text);
      ASSERT_FALSE(query->Eof());
      EXPECT_EQ(query->FieldByName("номер")->AsInteger(), k % static_cast<int>(cases.size()) + 1);
      for (const char* name : {"текст", "строка", "поле"}) {
        TField* field = query->FieldByName(name);
        EXPECT_EQ(field->IsNull(), c.literal == nullptr) << name;
        EXPECT_EQ(field->AsString(), std::string(name) == "поле" ? c.padded : c.text) << name;
      }
      EXPECT_EQ(query->FieldByName("длинный")->AsString(), longCyrillic);
      EXPECT_EQ(query->FieldByName("ascii")->AsString(), longAscii);
      query->Next();
    }
    EXPECT_TRUE(query->Eof());
  }
}

// A character windows-1251 lacks fails the batch that holds it with the
// server's own message, as the text reading fails; the rows of the batches
// before come, and the link is back in WIN1251 after.
TEST_F(ZdbBinaryTexts, ACharacterWithoutWindows1251FormFailsAsOnTheServer) {
  struct Case {
    unsigned codePoint;
    const char* message;
  };
  const Case cases[] = {
      {0x4E2D, "character with byte sequence 0xe4 0xb8 0xad in encoding \"UTF8\" has no equivalent in "
               "encoding \"WIN1251\""},
      {0x98, "character with byte sequence 0xc2 0x98 in encoding \"UTF8\" has no equivalent in encoding "
             "\"WIN1251\""},
      {0x1F600, "character with byte sequence 0xf0 0x9f 0x98 0x80 in encoding \"UTF8\" has no equivalent "
                "in encoding \"WIN1251\""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.codePoint);
    // Row 500 holds the character, with a later one that must not be named.
    const std::string sql = "select g as n, case when g = 500 then 'Жи' || chr(" + std::to_string(test.codePoint) +
                            ") when g = 501 then chr(1049) || chr(20320) else 'ряд ' || g end as t "
                            "from generate_series(1, 1000) g";
    std::string messages[2];
    int rows[2] = {0, 0};
    for (const bool forwardOnly : {true, false}) {
      auto query = Forward(sql, 100);
      query->SetForwardOnly(forwardOnly);
      messages[forwardOnly] = FailureOf(*query, &rows[forwardOnly]);
      ExpectLinkInWin1251();
    }
    EXPECT_EQ(messages[1], std::string("ERROR:  ") + test.message);
    EXPECT_EQ(messages[0], messages[1]);
    // The forward reading gave the rows of the whole batches before.
    EXPECT_GE(rows[1], 100);
    EXPECT_LT(rows[1], 500);
  }
}

// A FETCH that fails mid-reading while the session is in UTF-8: the
// server's message (a Cyrillic one raised by a function, a division by
// zero) reaches the user as the text reading gives it, and the rollback
// of the reading puts the session and libpq back in WIN1251.
TEST_F(ZdbBinaryTexts, AFailingFetchGivesTheServersMessageInWindows1251) {
  const std::string f = Function("zbt_row", "g int",
                                 "returns text language plpgsql as $$ begin if g = 700 then "
                                 "raise exception 'Ошибка в строке % — «стоп»', g; end if; "
                                 "return 'строка ' || g; end $$");
  const std::string cases[] = {
      "select g as n, " + f + "(g) as t from generate_series(1, 1000) g",
      "select g as n, 'ряд' as t, 1 / (g - 500) as q from generate_series(1, 1000) g",
  };
  const char* expected[] = {"Ошибка в строке 700 — «стоп»", "division by zero"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(cases[k]);
    std::string messages[2];
    for (const bool forwardOnly : {true, false}) {
      auto query = Forward(cases[k], 100);
      query->SetForwardOnly(forwardOnly);
      if (forwardOnly) {
        query->Open();
        EXPECT_TRUE(LastBatchTakenInUtf8()) << LastStatement();
        query->Close();
      }
      messages[forwardOnly] = FailureOf(*query);
      ExpectLinkInWin1251();
    }
    EXPECT_NE(messages[1].find(expected[k]), std::string::npos) << messages[1];
    EXPECT_EQ(messages[0], messages[1]);
  }
}

// Between batches the session is in WIN1251: another reading (binary or
// text) joining the reading's transaction and a plain statement, which
// ends that transaction (the rest of the reading goes to its spool), give
// their Cyrillic texts as ever, and the first reading goes on unharmed.
TEST_F(ZdbBinaryTexts, StatementsBetweenBatchesSeeTheSessionInWindows1251) {
  auto reading = Forward("select g as n, 'ряд № ' || g as t from generate_series(1, 1000) g", 100);
  reading->Open();
  EXPECT_TRUE(LastBatchTakenInUtf8()) << LastStatement();
  int n = 0;
  for (; !reading->Eof(); reading->Next()) {
    ASSERT_EQ(reading->FieldByName("n")->AsInteger(), ++n);
    ASSERT_EQ(reading->FieldByName("t")->AsString(), "ряд № " + std::to_string(n));
    if (n == 150) {
      EXPECT_EQ(conn->LinkSetting("client_encoding"), "WIN1251");
      // A binary reading and a text one (a time with its zone) beside it.
      auto binary = Forward("select 'Щука' as t, g from generate_series(1, 30) g", 10);
      binary->Open();
      EXPECT_EQ(binary->FieldByName("t")->AsString(), "Щука");
      auto text = Forward("select 'Ёрш' as t, now() as at from generate_series(1, 30) g", 10);
      text->Open();
      EXPECT_EQ(LastStatement().find("client_encoding"), std::string::npos) << LastStatement();
      EXPECT_EQ(text->FieldByName("t")->AsString(), "Ёрш");
      for (int k = 0; k < 30; ++k, binary->Next(), text->Next()) {
        ASSERT_EQ(binary->FieldByName("t")->AsString(), "Щука");
        ASSERT_EQ(text->FieldByName("t")->AsString(), "Ёрш");
      }
    }
    if (n == 350) {
      EXPECT_EQ(Scalar("select 'Окунь — ' || 7").AsString(), "Окунь — 7");
      EXPECT_EQ(Scalar("show client_encoding").AsString(), "WIN1251");
      EXPECT_EQ(conn->LinkSetting("client_encoding"), "WIN1251");
    }
  }
  EXPECT_EQ(n, 1000);
  ExpectLinkInWin1251();
}

// Inside a transaction the caller opened, batches stay in WIN1251 (their
// failure rolls back only to a savepoint, which would keep the switch).
TEST_F(ZdbBinaryTexts, ReadingInTheCallersTransactionKeepsWindows1251) {
  conn->StartTransaction();
  auto reading = Forward("select g as n, 'ряд № ' || g as t from generate_series(1, 500) g", 100);
  reading->Open();
  int n = 0;
  for (; !reading->Eof(); reading->Next()) {
    ASSERT_EQ(reading->FieldByName("t")->AsString(), "ряд № " + std::to_string(++n));
    if (n % 100 == 50) {
      EXPECT_EQ(LastStatement().find("client_encoding"), std::string::npos) << LastStatement();
      EXPECT_EQ(conn->LinkSetting("client_encoding"), "WIN1251");
    }
  }
  EXPECT_EQ(n, 500);
  // A character it cannot hold fails there as the server fails it.
  auto bad = Forward("select chr(20013) as t", 10);
  EXPECT_EQ(FailureOf(*bad),
            "ERROR:  character with byte sequence 0xe4 0xb8 0xad in encoding \"UTF8\" has no equivalent "
            "in encoding \"WIN1251\"");
  conn->Commit();
  ExpectLinkInWin1251();
}

}  // namespace
}  // namespace qel::zdbtest
