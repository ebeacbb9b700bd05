// Data values put into SQL text by where they stand, read by the rules of
// each server: every place a statement has, its edges, and what is refused.
#include "report/engine/qelLirn_SQLData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelcls.h"
#include "platform/rtl/scopeguard.h"

namespace qel {
namespace {

// Pieces of the reasons a refusal gives. The tests search for them in the full reason, so the
// wording around them may change.
const char* const kOutsideQuotes = "вне кавычек";
const char* const kClosesDollar = "закрыло бы текст в долларовых кавычках";
const char* const kRunsAsSQL = "выполнит как SQL";
const char* const kSettingUnknown = "standard_conforming_strings";
const char* const kBitString = "битовой строке";
const char* const kBodyInQuotes = "теле кода, записанном в кавычках";
const char* const kExecutingBody = "в котором есть EXECUTE";
const char* const kBackslashInBody = "при вызове функции";

// One statement with a marked value between before and after. A null put means that the value has
// to be refused, and then reason is the piece to look for; otherwise put is the whole statement
// expected and reason is not read.
struct TPlaceCase {
  TDBKind server;
  const char* before;
  const char* value;
  const char* after;
  // What the server would answer about a backslash in a plain '...' literal: pbText reads it as a
  // character, pbEscape as an escape. On PostgreSQL a literal with E before it reads escapes under
  // both.
  TPlainBackslashes backslashes;
  const char* put;     // nullptr: refused
  const char* reason;  // a piece of the refusal's reason
};

// PutSQLData depends on the global ServerKind, which is set for each case and put back at the end,
// so other tests do not inherit it. A failed ASSERT returns from here and skips the cases left.
void CheckPlaces(const std::vector<TPlaceCase>& cases) {
  ValueRestorer keepKind(ServerKind);
  for (const TPlaceCase& c : cases) {
    ServerKind = c.server;
    // The value goes into the text wrapped in marks that carry its kind and name. PutSQLData finds
    // them in the finished statement, works out the place where they stand, and replaces the
    // marked value by the form that place needs.
    std::string sql = std::string(c.before) + MarkedSQLData(sdkVariable, "N", c.value) + c.after;
    TSQLRefusal refusal;
    const bool put = PutSQLData(sql, [&c] { return c.backslashes; }, refusal);
    SCOPED_TRACE(std::string(c.before) + "|" + c.value + "|" + c.after);
    ASSERT_EQ(put, c.put != nullptr) << refusal.Reason;
    if (c.put) {
      EXPECT_EQ(sql, c.put);
    } else {
      EXPECT_EQ(refusal.Name, "переменной N");
      EXPECT_NE(refusal.Reason.find(c.reason), std::string::npos) << refusal.Reason;
    }
  }
}

// In quotes the value's own quotes are doubled: O'Brien becomes O''Brien. A backslash is doubled
// as well where the literal reads escapes, so x\' becomes x\\''. Outside quotes just numbers and
// lists of numbers may stand, and a negative one gets brackets, since 3- followed by -1 would give
// 3--1 and start a comment. Text such as 0 or 1=1, a list ending in a comma and an empty value are
// refused there.
TEST(LirnSQLData, AValueTakesTheFormItsPlaceInTheStatementAsks) {
  // In a line comment a line break becomes a space, as the text after it would be code. A
  // dollar-quoted text has no escape, so a value that would form the closing tag is refused, also
  // when it does so with its neighbours: a$ before $$ ends the text one character early. After
  // B'1' the next apostrophe opens a second literal, so O'Brien is doubled there, while B'1'' or
  // name = ' has closed that literal again and leaves the value outside.
  CheckPlaces({
      {dbkPGS, "where name = '", "O'Brien", "'", pbText, "where name = 'O''Brien'", nullptr},
      {dbkPGS, "where name = '", "x\\' or 1=1 --", "'", pbText, "where name = 'x\\'' or 1=1 --'", nullptr},
      {dbkPGS, "where name = '", "x\\' or 1=1 --", "'", pbEscape, "where name = 'x\\\\'' or 1=1 --'", nullptr},
      {dbkPGS, "where name = E'", "x\\' or 1=1 --", "'", pbText, "where name = E'x\\\\'' or 1=1 --'", nullptr},
      {dbkPGS, "where name = e'", "a\\b", "'", pbText, "where name = e'a\\\\b'", nullptr},
      {dbkPGS, "where name = '", "a\\b", "'", pbText, "where name = 'a\\b'", nullptr},
      // A bit string ends at any apostrophe, a doubled one as well, and
      // reads no backslash, whatever the setting.
      {dbkPGS, "where bits = B'", "101", "'", pbText, "where bits = B'101'", nullptr},
      {dbkPGS, "where bits = B'", "1' or 1=1 --", "'", pbText, nullptr, kBitString},
      {dbkPGS, "where bits = x'", "1f''", "'", pbText, nullptr, kBitString},
      {dbkPGS, "where bits = x'\\", "a\\", "'", pbEscape, "where bits = x'\\a\\'", nullptr},
      {dbkPGS, "where bits = B'1''", "O'Brien", "'", pbText, "where bits = B'1''O''Brien'", nullptr},
      {dbkPGS, "where bits = B'1'' or name = '", "O'Brien", "'", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where \"", "a\"b", "\" = 1", pbText, "where \"a\"\"b\" = 1", nullptr},
      {dbkPGS, "where id = ", "42", "", pbText, "where id = 42", nullptr},
      {dbkPGS, "where id = 3-", "-1", "", pbText, "where id = 3-(-1)", nullptr},
      {dbkPGS, "where id in (", "1, -2,3.5,1e3", ")", pbText, "where id in (1, (-2),3.5,1e3)", nullptr},
      {dbkPGS, "where id = ", "0 or 1=1", "", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where id = ", "9); delete from t; --", "", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where id = ", "1,", "", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where id = ", "", "", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where id = 'a''b' or id = ", "x", "", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where id = 'a' || ", "x", "", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "where id = 1 -- ", "x\ndrop table t", "", pbText, "where id = 1 -- x drop table t", nullptr},
      {dbkPGS, "where id = 1 -- ", "x\rdrop table t", "", pbText, "where id = 1 -- x drop table t", nullptr},
      {dbkPGS, "where name = $q$", "it's", "$q$", pbText, "where name = $q$it's$q$", nullptr},
      {dbkPGS, "where name = $$", "US$ 5", "$$", pbText, "where name = $$US$ 5$$", nullptr},
      {dbkPGS, "where id = $$", "a$$; drop table t; --", "$$", pbText, nullptr, kClosesDollar},
      {dbkPGS, "where id = $$", "a$", "$$", pbText, nullptr, kClosesDollar},
      {dbkPGS, "where id = $$a", "$", "$$", pbText, nullptr, kClosesDollar},
      {dbkPGS, "where name = U&'", "x", "'", pbText, nullptr, "U&"},
      {dbkPGS, "where name = U&\"", "x", "\"", pbText, nullptr, "U&"},
  });
}

// A backslash of the statement just before a value takes the value's first
// character, never its mark: the value stays inside its literal.
TEST(LirnSQLData, ABackslashBeforeAValueTakesItsFirstCharacter) {
  CheckPlaces({
      {dbkPGS, "select E'\\", "' or name=$$secret$$ --", "'", pbText,
       "select E'\\' or name=$$secret$$ --'", nullptr},
      {dbkPGS, "select E'\\", "\\' or 1=1 --", "'", pbText, "select E'\\\\'' or 1=1 --'", nullptr},
      {dbkPGS, "select E'\\\\", "' or 1=1 --", "'", pbText, "select E'\\\\'' or 1=1 --'", nullptr},
      {dbkPGS, "select 'C:\\", "'); delete from people; --", "'", pbEscape,
       "select 'C:\\'); delete from people; --'", nullptr},
      {dbkPGS, "select 'C:\\dir\\", "\\' or 1=1 --", "'", pbEscape, "select 'C:\\dir\\\\'' or 1=1 --'", nullptr},
      {dbkPGS, "select 'C:\\", "'); delete from people; --", "'", pbText,
       "select 'C:\\''); delete from people; --'", nullptr},
      {dbkPGS, "select E'\\", "", "'", pbText, nullptr, "обратной косой черты"},
  });
}

// In a comment a value can neither open nor close one, whatever stands
// beside it; PostgreSQL and SQL Server nest them.
TEST(LirnSQLData, AValueInACommentNeitherOpensNorClosesOne) {
  CheckPlaces({
      {dbkPGS, "select 1 /* ", "*/ drop table t /*", " */", pbText, "select 1 /* * / drop table t / * */", nullptr},
      {dbkPGS, "select 1 /*", "a/", "*/ as v", pbText, "select 1 /*a/ */ as v", nullptr},
      {dbkPGS, "select 1 /* a/", "*x/", "*b */", pbText, "select 1 /* a/ *x/ *b */", nullptr},
      {dbkPGS, "select 1 /* a/", "", "*b */", pbText, "select 1 /* a/ *b */", nullptr},
      {dbkPGS, "select 1 /* /* ", "*/ */ select 2 /*", " */ */", pbText,
       "select 1 /* /* * / * / select 2 / * */ */", nullptr},
      {dbkMSS, "select 1 /* /* */ ", "1 or 1=1", "", pbText, "select 1 /* /* */ 1 or 1=1", nullptr},
      {dbkORA, "select 1 /* /* */ ", "1 or 1=1", "", pbText, nullptr, kOutsideQuotes},
  });
}

// A body of code is read as code: its literals, comments and code are
// places of their own, and the body's tag is never formed.
TEST(LirnSQLData, AValueInABodyOfCodeTakesThePlaceItHasThere) {
  // The outer tag ends the body wherever it appears, so $$ is refused even inside a literal of the
  // body. A body in apostrophes is read twice, and one doubling would be used up by the first
  // reading. Text given to execute, query_to_xml, ts_stat or dblink_exec runs as SQL, so a value
  // in it is refused. With an EXECUTE elsewhere in the body a value in a literal is refused too,
  // but the number 7 in code passes. A body in plpython3u or plperl is refused, whether the
  // language is named before or after it.
  CheckPlaces({
      {dbkPGS, "do $$ begin insert into people(id, name) values (9, '", "a'); delete from people; --",
       "'); end $$", pbText,
       "do $$ begin insert into people(id, name) values (9, 'a''); delete from people; --'); end $$", nullptr},
      {dbkPGS, "do $$ begin perform ", "7", "; end $$", pbText, "do $$ begin perform 7; end $$", nullptr},
      {dbkPGS, "do $$ begin perform ", "1; delete from people", "; end $$", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "do $$ begin perform '", "$$; delete from people; --", "'; end $$", pbText, nullptr, kClosesDollar},
      {dbkPGS, "do $$ begin perform $q$", "it's", "$q$; end $$", pbText, "do $$ begin perform $q$it's$q$; end $$",
       nullptr},
      {dbkPGS, "do $$ begin perform 1; -- ", "x\ndelete from people", "\nend $$", pbText,
       "do $$ begin perform 1; -- x delete from people\nend $$", nullptr},
      {dbkPGS, "DO $b$ begin perform E'\\", "' or 1=1", "'; end $b$", pbText,
       "DO $b$ begin perform E'\\' or 1=1'; end $b$", nullptr},
      {dbkPGS, "create function f() returns text as $$ select '", "it's", "'::text $$ language sql", pbText,
       "create function f() returns text as $$ select 'it''s'::text $$ language sql", nullptr},
      {dbkPGS, "create or replace function f() returns int language plpgsql as $f$ begin return ", "1; end",
       "; end $f$", pbText, nullptr, kOutsideQuotes},
      {dbkPGS, "do language plpython3u $$ plpy.execute('", "x", "') $$", pbText, nullptr, "plpython3u"},
      {dbkPGS, "do $$ plpy.execute('", "x", "') $$ language plpython3u", pbText, nullptr, "plpython3u"},
      {dbkPGS, "create function f() returns text language plperl as $$ return '", "x", "'; $$", pbText, nullptr,
       "plperl"},
      {dbkPGS, "do $$ begin execute 'delete from t where name = ''", "x", "'''; end $$", pbText, nullptr,
       kRunsAsSQL},
      {dbkPGS, "do $$ begin execute $q$delete from t where name = '", "x", "'$q$; end $$", pbText, nullptr,
       kRunsAsSQL},
      // A body written as a literal is unquoted before it is read as code:
      // no value may stand in it, whatever quotes it is written in.
      {dbkPGS, "do 'begin insert into people(id, name) values (9, ''", "a''); delete from people; end; --", "''); end'",
       pbText, nullptr, kBodyInQuotes},
      {dbkPGS, "DO E'begin perform ", "7", "; end'", pbText, nullptr, kBodyInQuotes},
      {dbkPGS, "do language plpgsql 'begin perform ''", "x", "''; end'", pbText, nullptr, kBodyInQuotes},
      {dbkPGS, "create function f() returns void language sql as 'delete from t where name = ''", "x", "'''",
       pbText, nullptr, kBodyInQuotes},
      {dbkPGS, "create function f() returns text as 'select 1' language sql; select '", "it's", "'", pbText,
       "create function f() returns text as 'select 1' language sql; select 'it''s'", nullptr},
      {dbkPGS, "do 'begin perform 1; end'; -- ", "x", "", pbText, "do 'begin perform 1; end'; -- x", nullptr},
      {dbkPGS, "select query_to_xml('select name from t where name = ''", "x", "''', true, false, '')", pbText,
       nullptr, kRunsAsSQL},
      {dbkPGS, "select * from ts_stat($$select v from t where name = '", "x", "'$$)", pbText, nullptr, kRunsAsSQL},
      {dbkPGS, "do $$ begin perform dblink_exec('c', 'delete from t where name = ''", "x", "'''); end $$", pbText,
       nullptr, kRunsAsSQL},
      {dbkPGS, "select query_to_xml('select 1', true, false, ''); select '", "it's", "'", pbText,
       "select query_to_xml('select 1', true, false, ''); select 'it''s'", nullptr},
      // A function's body is read under the setting of its caller.
      {dbkPGS, "create function f() returns text language sql as $$ select '", "x\\'; delete from t; --", "' $$",
       pbText, nullptr, kBackslashInBody},
      {dbkPGS, "create function f() returns text language sql as $$ select 'C:\\", "'; delete from t; --", "' $$",
       pbText, nullptr, kBackslashInBody},
      {dbkPGS, "create function f() returns text language sql as $$ select E'", "x\\'", "' $$", pbText,
       "create function f() returns text language sql as $$ select E'x\\\\''' $$", nullptr},
      {dbkPGS, "create function f() returns text language sql as $$ select '", "x'", "' $$", pbEscape,
       "create function f() returns text language sql as $$ select 'x''' $$", nullptr},
      {dbkPGS, "do $$ begin perform '", "x\\", "'; end $$", pbEscape, "do $$ begin perform 'x\\\\'; end $$",
       nullptr},
      // A body that runs SQL text may build it in its variables first.
      {dbkPGS, "do $$ declare s text := 'delete from t where name = ''", "x", "'''; begin execute s; end $$", pbText,
       nullptr, kExecutingBody},
      {dbkPGS, "do $$ declare s text := $q$delete from t where name = '", "x", "'$q$; begin EXECUTE s; end $$",
       pbText, nullptr, kExecutingBody},
      {dbkPGS, "do $$ begin execute 'delete from t where id = ' || ", "7", "; end $$", pbText,
       "do $$ begin execute 'delete from t where id = ' || 7; end $$", nullptr},
      {dbkPGS, "do $$ begin perform 1; -- ", "x", "\nexecute 'select 1'; end $$", pbText,
       "do $$ begin perform 1; -- x\nexecute 'select 1'; end $$", nullptr},
      {dbkPGS, "do $$ begin perform '", "execute", "'; end $$", pbText, "do $$ begin perform 'execute'; end $$",
       nullptr},
      // A dollar-quoted text that is no body stays text.
      {dbkPGS, "select 1 as do, $$", "x'; drop", "$$", pbText, "select 1 as do, $$x'; drop$$", nullptr},
  });
}

TEST(LirnSQLData, EachServerIsReadByItsOwnRules) {
  // For SQL Server a ] ends a bracketed name, so it is doubled; a backslash is text even under
  // pbEscape, so '\' is a whole literal and the value after it stands in code; and $$ opens
  // nothing. An exec of a named procedure takes a value in its literal, while exec(...) and
  // sp_executesql run their text and refuse one. For Oracle a value holding ]' is refused in
  // q'[...]', and so is a quote in a quoted name.
  CheckPlaces({
      {dbkMSS, "select [", "a]; drop table t; --", "]", pbText, "select [a]]; drop table t; --]", nullptr},
      // SQL Server reads no escape literal and no backslash escape.
      {dbkMSS, "select E'\\', ", "1 or 1=1", "", pbEscape, nullptr, kOutsideQuotes},
      {dbkMSS, "select '", "a\\'b", "'", pbEscape, "select 'a\\''b'", nullptr},
      {dbkMSS, "select N'", "it's", "'", pbText, "select N'it''s'", nullptr},
      {dbkMSS, "select $$", "1 or 1=1", "$$", pbText, nullptr, kOutsideQuotes},
      {dbkMSS, "exec qel_proc '", "it's", "'", pbText, "exec qel_proc 'it''s'", nullptr},
      {dbkMSS, "exec('select * from t where n = ''' + '", "x", "' + '''')", pbText, nullptr, kRunsAsSQL},
      {dbkMSS, "exec sp_executesql N'select * from t where n = ''", "x", "'''", pbText, nullptr, kRunsAsSQL},
      // A batch that runs SQL text may build it in its variables first.
      {dbkMSS, "declare @s nvarchar(200) = 'delete from t where n = ''", "x", "'''; exec (@s)", pbText, nullptr,
       kExecutingBody},
      {dbkMSS, "declare @s nvarchar(200) = N'select ''", "x", "'''; EXECUTE sp_executesql @s", pbText, nullptr,
       kExecutingBody},
      {dbkMSS, "declare @n int = ", "7", "; exec('delete from t where id = ' + @n)", pbText,
       "declare @n int = 7; exec('delete from t where id = ' + @n)", nullptr},
      {dbkORA, "select q'[", "x]'", "]' from dual", pbText, nullptr, "q'"},
      {dbkORA, "select 1 as \"", "a\"b", "\" from dual", pbText, nullptr, "кавычку"},
      {dbkORA, "select '", "a\\b", "'", pbEscape, "select 'a\\b'", nullptr},
  });
}

std::string Marked(const char* value) { return MarkedSQLData(sdkVariable, "N", value); }

// The reading follows statements of the text that set how the server
// reads backslashes, and refuses what it cannot follow; the server is
// asked only when the answer matters, once.
TEST(LirnSQLData, ASettingOfBackslashesInTheTextHoldsForTheStatementsAfterIt) {
  // before is the server's answer and asked counts how often it was needed. A value without a
  // backslash needs no answer, and two values with one share a single question. A backslash in the
  // statement's own literal raises the question too, since it decides where that literal ends:
  // 'a\' closes under pbText and runs on under pbEscape.
  struct Case {
    std::string sql;
    TPlainBackslashes before;
    const char* put;  // nullptr: refused
    // Zero has two causes. A plain set to on or off answers the question by itself. After reset
    // all, a set to default, set_config, a local setting that a commit ended, or a set inside a do
    // body, the text leaves the setting uncertain and the value is refused unasked. A show changes
    // nothing, so there the server is asked.
    int asked;
  } const cases[] = {
      {"select 'x', '" + Marked("ab") + "'", pbUnknown, "select 'x', 'ab'", 0},
      {"select '" + Marked("a\\b") + "', '" + Marked("c\\d") + "'", pbEscape, "select 'a\\\\b', 'c\\\\d'", 1},
      {"select '" + Marked("a\\b") + "'", pbUnknown, nullptr, 1},
      {"select 'a\\', '" + Marked("x") + "'", pbUnknown, nullptr, 1},
      {"set standard_conforming_strings = off; select '" + Marked("a\\b") + "'", pbText,
       "set standard_conforming_strings = off; select 'a\\\\b'", 0},
      {"SET SESSION standard_conforming_strings TO 'off'; select '" + Marked("a\\b") + "'", pbText,
       "SET SESSION standard_conforming_strings TO 'off'; select 'a\\\\b'", 0},
      {"set standard_conforming_strings to on; select '" + Marked("a\\b") + "'", pbEscape,
       "set standard_conforming_strings to on; select 'a\\b'", 0},
      {"show standard_conforming_strings; select '" + Marked("a\\b") + "'", pbText,
       "show standard_conforming_strings; select 'a\\b'", 1},
      {"reset all; select '" + Marked("a\\b") + "'", pbText, nullptr, 0},
      {"set standard_conforming_strings = default; select '" + Marked("a\\b") + "'", pbText, nullptr, 0},
      {"select set_config('standard_conforming_strings', 'off', false); select '" + Marked("a\\b") + "'", pbText,
       nullptr, 0},
      {"begin; set local standard_conforming_strings = off; commit; select '" + Marked("a\\b") + "'", pbText,
       nullptr, 0},
      {"do $$ begin set standard_conforming_strings = off; end $$; select '" + Marked("a\\b") + "'", pbText,
       nullptr, 0},
  };
  ValueRestorer keepKind(ServerKind);
  ServerKind = dbkPGS;
  for (const Case& c : cases) {
    std::string sql = c.sql;
    int asked = 0;
    TSQLRefusal refusal;
    const bool put = PutSQLData(sql, [&] { ++asked; return c.before; }, refusal);
    EXPECT_EQ(put, c.put != nullptr) << c.sql;
    if (c.put) EXPECT_EQ(sql, c.put);
    else EXPECT_NE(refusal.Reason.find(kSettingUnknown), std::string::npos) << refusal.Reason;
    EXPECT_EQ(asked, c.asked) << c.sql;
  }
}

// A value of kind sdkQuoted comes with its apostrophes already doubled, so the pair in a\''b is
// not doubled again. What remains is the backslash: in the E literal it is doubled under both
// settings, in the plain one under pbEscape alone.
TEST(LirnSQLData, AQuotedMessageHasItsBackslashesDoubledOnlyWhereTheServerReadsThem) {
  ValueRestorer keepKind(ServerKind);
  ServerKind = dbkPGS;
  for (const TPlainBackslashes setting : {pbText, pbEscape}) {
    std::string sql = "values (E'" + MarkedSQLData(sdkQuoted, "LastErrText", "a\\''b") + "', '" +
                      MarkedSQLData(sdkQuoted, "LastErrText", "a\\''b") + "')";
    TSQLRefusal refusal;
    ASSERT_TRUE(PutSQLData(sql, [setting] { return setting; }, refusal));
    EXPECT_EQ(sql, setting == pbEscape ? "values (E'a\\\\''b', 'a\\\\''b')" : "values (E'a\\\\''b', 'a\\''b')");
  }
}

TEST(LirnSQLData, AMarkCutOrOutOfPlaceIsRefused) {
  // A marked value has an opening mark, its name, the value and a closing mark. The three texts
  // lose the closing mark, lose the opening mark with part of the name, or keep the closing mark
  // alone, so it is not certain where the value begins and ends.
  const std::string marked = MarkedSQLData(sdkField, "A.NAME", "x' or 1=1 --");
  const std::string texts[] = {
      "select '" + marked.substr(0, marked.size() - 1) + "'",
      "select '" + marked.substr(3) + "'",
      "select 1 where x = '" + marked.substr(marked.size() - 1) + "'",
  };
  for (const std::string& text : texts) {
    std::string sql = text;
    TSQLRefusal refusal;
    EXPECT_FALSE(PutSQLData(sql, [] { return pbText; }, refusal)) << text;
    EXPECT_NE(refusal.Reason.find("разорвано"), std::string::npos) << refusal.Reason;
    // A refusal leaves the statement as it was, marks included.
    EXPECT_EQ(sql, text);
  }
}

TEST(LirnSQLData, TheTextOfMarkedValuesIsTheirOwn) {
  // The origin filled in is that of the first marked value, B.V, not of the message after it. The
  // message comes back in its plain form, it's from it''s.
  TSQLDataOrigin origin;
  const std::string text = "a" + MarkedSQLData(sdkField, "B.V", "x;y") + "-" +
                           MarkedSQLData(sdkQuoted, "LastErrText", "it''s") + "b";
  EXPECT_EQ(SQLDataText(text, &origin), "ax;y-it'sb");
  EXPECT_EQ(origin.Kind, sdkField);
  EXPECT_EQ(origin.Name, "B.V");
  EXPECT_EQ(SQLDataText("plain"), "plain");
  // An empty value still counts as data: its marks are in the text although it has no characters.
  EXPECT_TRUE(HasSQLData(MarkedSQLData(sdkVariable, "N", "")));
}

// The pieces of a marked text as the places of documents, names and
// dialogs meet them.
std::string Pieces(const std::string& text) {
  // Data pieces are shown in < > and the script's own text in [ ], so one string tells the cuts,
  // their order and the kind of each piece.
  std::string shown;
  ForEachMarkedPiece(text, [&shown](const std::string& piece, bool data) {
    shown += (data ? "<" : "[") + piece + (data ? ">" : "]");
  });
  return shown;
}

TEST(LirnSQLData, APlaceOutsideSQLReadsEachValueWholeOrTheWholeTextAsData) {
  const std::string row = MarkedSQLData(sdkField, "A.NAME", "x}y");
  const std::string quoted = MarkedSQLData(sdkQuoted, "LastErrText", "it''s");
  const std::string empty = MarkedSQLData(sdkVariable, "N", "");
  // Two values side by side stay two pieces, while an empty value yields no piece and does not
  // split the text around it. In the first cut case the f before A.NAME is left over from the
  // broken mark, shown because the text is then taken as it stands.
  const struct {
    std::string text;
    const char* pieces;
  } cases[] = {
      {"plain", "[plain]"},
      {"a" + row + "b", "[a]<x}y>[b]"},
      // A message kept quoted reads as the message.
      {"m " + quoted, "[m ]<it's>"},
      // An empty value leaves the text around it one piece.
      {"a" + empty + "b", "[ab]"},
      {row + row, "<x}y><x}y>"},
      // A mark that is no part of a whole value: no one knows where the value
      // ends, so all of the text is data.
      {"a" + row.substr(0, row.size() - 1) + "b", "<afA.NAMEx}yb>"},
      {"a" + row.substr(4) + "b", "<aNAMEx}yb>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
  }
  EXPECT_EQ(WithoutDataMarks("a" + row + quoted), "ax}yit's");
  // The function is applied to x}y alone; the braces of the script around it pass through
  // untouched.
  EXPECT_EQ(PlaceMarkedData("{" + row + "}", [](const std::string& v) { return "(" + v + ")"; }), "{(x}y)}");
}

TEST(LirnSQLData, ACommandOverATextKeepsItsValuesWhole) {
  const std::string row = MarkedSQLData(sdkField, "A.NAME", "x;y");
  std::vector<std::string> values;
  // Each marked value moves to the list, marks included, and leaves a sign of its place in the
  // text, so a command can wrap the text without reading the ; inside a value as its own. The same
  // value used twice gets two entries, one for each place.
  const std::string stand = StandInForValues("a" + row + "b" + row, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], row);
  EXPECT_EQ(WithoutDataMarks(stand), "ab");
  // The command wraps the text; each stand-in gets its value back.
  EXPECT_EQ(PutBackMarkedValues("{" + stand + "}", values), "{a" + row + "b" + row + "}");
  // A text whose marks are cut is one value.
  StandInForValues("a" + row.substr(1), values);
  // The list held two values before this call and holds one after it: it is filled anew, not added
  // to.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(SQLDataText(values[0]), "afA.NAMEx;y");
}

TEST(LirnSQLData, AValueNamedByWhereItMayNotStand) {
  // Accepts a value that has no < in it. RefusedDataValue asks it about the marked values alone,
  // so <b> written in the script itself gives an empty result.
  const auto word = [](const std::string& v) { return v.find('<') == std::string::npos; };
  EXPECT_EQ(RefusedDataValue("plain <b>", word), "");
  EXPECT_EQ(RefusedDataValue("a" + MarkedSQLData(sdkField, "A.F", "red") + MarkedSQLData(sdkFile, "/x", "<b>"), word),
            "файла /x");
  EXPECT_EQ(RefusedDataValue(MarkedSQLData(sdkVariable, "N", "<i>"), word), "переменной N");
  // With the opening mark cut off the whole text counts as data and its name is lost, so the
  // answer is the general word for data.
  EXPECT_EQ(RefusedDataValue(MarkedSQLData(sdkFormula, "VarVal('N')", "<").substr(1), word), "данных");
  // The script's own comma separates; one of a value is the value's.
  const std::string text = MarkedSQLData(sdkVariable, "N", "a,b") + ",c";
  // The text ends in ,c, so the script's comma is two characters from the end; the one in a,b
  // comes earlier and is passed over.
  EXPECT_EQ(FindOutsideData(text, ','), text.size() - 2);
  EXPECT_EQ(FindOutsideData(MarkedSQLData(sdkVariable, "N", "a,b"), ','), std::string::npos);
}

}  // namespace
}  // namespace qel
