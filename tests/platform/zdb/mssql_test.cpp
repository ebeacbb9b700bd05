// The SQL Server driver without a server: the one routine that writes
// values into statement texts, the texts it makes, which calls go by RPC,
// and a login that cannot reach a server.
#include <gtest/gtest.h>

#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zmssqltext.h"

namespace qel {
namespace {

using zdb::MsSqlLiteral;

// The field type picks the form as much as the value does: 12 is written bare as a number but as
// N'12' for ftString, and "False" becomes 0 for ftBoolean. With ftUnknown the value's own type
// decides, so 7 stays a number and "text" gets quotes.
TEST(MsSqlLiteral, ValuesInTheirInvariantForms) {
  // One stamp feeds three rows, which shows that ftDate drops the time, ftTime drops the date and
  // ftDateTime keeps both down to the milliseconds.
  const TDateTime stamp = EncodeDateTime(2024, 3, 5, 14, 30, 5, 123);
  struct Case {
    Variant value;
    TFieldType type;
    const char* literal;
  };
  // A minus sign brings parentheses: with -5, "x-:P" turns into "x-(-5)", where "x--5" would start
  // a line comment. Currency raw values count ten-thousandths, so 123400 reads 12.34 and -5 reads
  // -0.0005. Blob bytes become two hex digits each, and an empty blob still needs the bare 0x to
  // differ from NULL.
  const Case cases[] = {
      {Variant::Null(), ftInteger, "NULL"},
      {Variant(), ftString, "NULL"},
      {Variant(42), ftInteger, "42"},
      {Variant(-5), ftInteger, "(-5)"},  // "x-:P" must not become a comment
      {Variant(Int64{-9000000000}), ftLargeint, "(-9000000000)"},
      {Variant(2.5), ftFloat, "2.5"},
      {Variant(0.1), ftFloat, "0.1"},
      {Variant(-1e20), ftFloat, "(-1e+20)"},
      {Variant(Currency::FromRaw(123400)), ftBCD, "12.34"},
      {Variant(Currency::FromRaw(-5)), ftCurrency, "(-0.0005)"},
      {Variant("123456789012.123456789"), ftFMTBcd, "123456789012.123456789"},
      {Variant(true), ftBoolean, "1"},
      {Variant("False"), ftBoolean, "0"},
      {Variant::FromDate(stamp), ftDate, "'20240305'"},
      {Variant::FromDate(stamp), ftDateTime, "'20240305 14:30:05.123'"},
      {Variant::FromDate(stamp), ftTime, "'14:30:05.123'"},
      {Variant::FromDate(EncodeDate(1899, 12, 29)), ftDate, "'18991229'"},
      {Variant("O'Brien"), ftString, "N'O''Brien'"},
      {Variant("Привет, мир"), ftString, "N'Привет, мир'"},
      {Variant("'); DROP TABLE t; --"), ftString, "N'''); DROP TABLE t; --'"},
      {Variant(""), ftString, "N''"},
      {Variant(12), ftString, "N'12'"},  // a text parameter stays a text
      {Variant(1.5), ftMemo, "N'1.5'"},
      {Variant(u"Юникод"), ftWideString, "N'Юникод'"},
      {Variant(std::string("\x00\xFF\x10", 3)), ftBlob, "0x00FF10"},
      {Variant(std::string()), ftBlob, "0x"},
      {Variant("text"), ftUnknown, "N'text'"},
      {Variant(7), ftUnknown, "7"},
      {Variant::FromDate(EncodeDate(2024, 1, 2)), ftUnknown, "'20240102'"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.literal);
    EXPECT_EQ(MsSqlLiteral(test.value, test.type), test.literal);
  }
}

TEST(MsSqlLiteral, RefusesWhatCannotBeWrittenFaithfully) {
  // The explicit length 3 carries the zero byte into the string; built from the plain literal, it
  // would end after "a".
  EXPECT_THROW(MsSqlLiteral(Variant(std::string("a\0b", 3)), ftString), EZDatabaseError);
  EXPECT_THROW(MsSqlLiteral(Variant(0.0 / 0.0), ftFloat), EZDatabaseError);
  // Values of this type go into the statement without quotes, so a text that is no number has to
  // be refused rather than copied.
  EXPECT_THROW(MsSqlLiteral(Variant("1; DROP TABLE t"), ftFMTBcd), EZDatabaseError);
  EXPECT_THROW(MsSqlLiteral(Variant(u"\u4E2D"), ftWideString), EConvertError);
  // -700000 days is more than 1900 years back from the end of 1899. The check accepts any
  // Exception, so it does not pin which type is thrown.
  EXPECT_THROW(MsSqlLiteral(Variant::FromDate(-700000.0), ftDate), Exception);  // before the year 1
}

// One parameter may serve several marks: ID is filled in twice, while its mention in the line
// comment stays. The double colon in "x::int" is no mark; read as one, it would fail the lookup,
// since no parameter has that name.
TEST(MsSqlStatementText, MarksBecomeLiteralsOutsideQuotesAndComments) {
  TParams params;
  params.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(-3);
  params.CreateParam(ftString, "NAME", ptInput)->SetAsString("д'Артаньян");
  EXPECT_EQ(zdb::MsSqlStatementText("select * from t where id=:ID and name = :name -- :ID\n"
                                    "and note = ':NAME' and x::int = 1 and y = :ID",
                                    &params),
            "select * from t where id=(-3) and name = N'д''Артаньян' -- :ID\n"
            "and note = ':NAME' and x::int = 1 and y = (-3)");
  // A null parameter list turns substitution off and leaves the mark as it is, whereas a list that
  // lacks the name makes the call throw.
  EXPECT_EQ(zdb::MsSqlStatementText("select :KEEP", nullptr), "select :KEEP");
  EXPECT_THROW(zdb::MsSqlStatementText("select :MISSING", &params), EDatabaseError);
}

// The marks are read as SQL Server reads the text: a value meant to end a
// comment or a literal stays inside its own literal or is never written.
TEST(MsSqlStatementText, MarksAreFoundBySqlServersOwnRules) {
  const std::string attack = "*/; DROP TABLE t; /*";
  TParams params;
  params.CreateParam(ftString, "P", ptInput)->SetAsString(attack);
  struct Case {
    const char* sql;
    std::string sent;
  };
  // In "[O'Brien], ':P'" a reader that took the first apostrophe for a string start would see it
  // end just before :P and fill in the mark. In the last row the doubled quote belongs to the name
  // and the third one closes it, so the next :P is live and the one after "--" is not.
  const Case cases[] = {
      // Comments nest: the mark lies inside the outer comment.
      {"SELECT 1 /* a /* b */ WHERE a = :P */", "SELECT 1 /* a /* b */ WHERE a = :P */"},
      // A bracketed name is quoted, its "]]" is a bracket.
      {"SELECT 1 AS [x:P]", "SELECT 1 AS [x:P]"},
      {"SELECT 1 AS [a]]:P], :P", "SELECT 1 AS [a]]:P], N'*/; DROP TABLE t; /*'"},
      // An apostrophe in a bracketed name opens no string.
      {"SELECT [O'Brien], ':P' FROM t", "SELECT [O'Brien], ':P' FROM t"},
      {"SELECT [O'Brien] FROM t WHERE a = :P", "SELECT [O'Brien] FROM t WHERE a = N'*/; DROP TABLE t; /*'"},
      // A backtick quotes nothing.
      {"SELECT `a` + :P", "SELECT `a` + N'*/; DROP TABLE t; /*'"},
      {"SELECT \"x:P\"\"\", :P -- :P\r\n", "SELECT \"x:P\"\"\", N'*/; DROP TABLE t; /*' -- :P\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(zdb::MsSqlStatementText(c.sql, &params), c.sent);
  }
}

TEST(MsSqlStatementText, WhatCannotBeReadWithCertaintyIsRefused) {
  TParams params;
  params.CreateParam(ftString, "P", ptInput)->SetAsString("x");
  for (const char* sql : {"SELECT 1 /* a /* b */ :P", "SELECT 'open :P", "SELECT [open :P",
                          "SELECT \"open :P", "SELECT 1 -- a\r:P\n", "SELECT :P /*/"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(zdb::MsSqlStatementText(sql, &params), EZDatabaseError);
  }
}

// A statement that ends in a line comment must not swallow the command
// that switches the description off again.
TEST(MsSqlDescribeText, TheClosingCommandStandsOnItsOwnLine) {
  TParams params;
  params.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(7);
  EXPECT_EQ(zdb::MsSqlDescribeText("select * from t where id = :ID -- by key", &params),
            "SET FMTONLY ON select * from t where id = 7 -- by key\nSET FMTONLY OFF");
  EXPECT_EQ(zdb::MsSqlDescribeText("select 1 --", nullptr), "SET FMTONLY ON select 1 --\nSET FMTONLY OFF");
}

// A result means the text is a single procedure call whose arguments are all marks or constants;
// an empty result means it does not fit that shape.
TEST(MsSqlRpcCall, OneExecOfMarksAndConstantsGoesByRpc) {
  TParams params;
  TParam* id = params.CreateParam(ftInteger, "ID", ptInput);
  TParam* filter = params.CreateParam(ftString, "FILTER", ptInput);
  TParam* order = params.CreateParam(ftString, "ORDER", ptInput);

  auto counter = zdb::MsSqlRpcCall("EXEC dbo.SP_COUNTER :ID", &params);
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Procedure, "dbo.SP_COUNTER");
  ASSERT_EQ(counter->Args.size(), 1u);
  // The argument points to the very TParam in the list, not to a copy, so the list must outlive
  // the parsed call.
  EXPECT_EQ(counter->Args[0].Param, id);

  auto list = zdb::MsSqlRpcCall("  exec [dbo].[Список товаров] :ID, NULL, :FILTER, :ORDER ;", &params);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Procedure, "[dbo].[Список товаров]");
  ASSERT_EQ(list->Args.size(), 4u);
  // A constant argument has a null Param and keeps its source text in Constant, so Param has to be
  // checked before use.
  EXPECT_EQ(list->Args[1].Param, nullptr);
  EXPECT_EQ(list->Args[1].Constant, "NULL");
  EXPECT_EQ(list->Args[2].Param, filter);
  EXPECT_EQ(list->Args[3].Param, order);

  auto named = zdb::MsSqlRpcCall("EXECUTE P @a = :ID OUTPUT, @b = N'it''s', @c = -1.5e3", &params);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->Args[0].Name, "@a");
  EXPECT_TRUE(named->Args[0].Output);
  // The constant stays as written, with its N prefix and doubled apostrophe; nothing is unescaped.
  EXPECT_EQ(named->Args[1].Constant, "N'it''s'");
  EXPECT_EQ(named->Args[2].Constant, "-1.5e3");
  EXPECT_FALSE(named->Args[2].Output);

  EXPECT_TRUE(zdb::MsSqlRpcCall("EXEC P", &params));
  // Expressions, function calls, batches, a procedure named by a variable, unknown marks, a
  // trailing comma and an open string are all turned down by an empty result, not by an exception.
  for (const char* text : {"EXEC P :ID + 1", "BEGIN TRAN EXEC P :ID COMMIT TRAN", "select :ID",
                           "EXEC P :ID; select 1", "EXEC P :NOSUCH", "EXEC @proc :ID",
                           "EXEC P @x", "EXEC P :ID, getdate()", "EXEC P :ID,", "EXEC P 'open"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(zdb::MsSqlRpcCall(text, &params));
  }
  // Without a list the mark cannot be tied to a parameter, so the call does not qualify.
  EXPECT_FALSE(zdb::MsSqlRpcCall("EXEC P :ID", nullptr));
}

TEST(MsSqlConnection, ClosedPortFailsWithTheLibraryText) {
  TZConnection connection(nullptr);
  connection.SetProtocol("MSSQL");
  connection.SetHostName("127.0.0.1");
  // Nothing is expected to listen on port 1 of the local machine, so the connection fails without
  // needing a server.
  connection.SetPort(1);
  connection.SetUser("sa");
  connection.SetPassword("Секрет-pa55");
  connection.SetTransactIsolationLevel(tiReadUncommitted);
  // A plain EXPECT_THROW would not give access to the message and the error code, which are
  // checked here: the library's text must come through, the password must not, and the code must
  // be nonzero.
  try {
    connection.Connect();
    FAIL() << "connected to a closed port";
  } catch (const EZDatabaseError& error) {
    EXPECT_NE(error.Message().find("Unable to connect"), std::string::npos) << error.Message();
    EXPECT_EQ(error.Message().find("pa55"), std::string::npos) << error.Message();
    EXPECT_NE(error.ErrorCode, 0);
  }
  // A failed Connect must leave no half-open state behind, even though an isolation level was set
  // beforehand.
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_THROW(connection.ExecuteDirect("select 1"), EZDatabaseError);
}

}  // namespace
}  // namespace qel
