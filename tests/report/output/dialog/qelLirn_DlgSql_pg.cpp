// What a user types into a report's dialog and what a report reads from rows
// is data: put into the SQL of the query and statement keys, it never ends
// its literal, and put into a word read as a format string, its brackets are
// never commands. What the script's author wrote goes in as it always has.
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/shortcuts.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/stdctrls.h"
#include "platform/zdb/zdataset.h"
#include "platform/ui/uitest.h"
#include "report/output/dialog/qelLirn_DlgForm.h"
#include "tests/report/output/dialog/dlg_typing.h"
#include "tests/report/output/dialog/dlg_people_fixture.h"

namespace qel {
namespace {

// Fixture for scripts that ask the user something and then put the answer into SQL or a format
// string. It adds a log table and a function that records its argument, so a test can see what
// text reached the server. Type and Play are called ahead of Run, because the dialog they answer
// opens while the script is running.
class LirnDialogSql : public LirnPeopleRoad {
protected:
  void SetUp() override {
    LirnPeopleRoad::SetUp();
    // This return leaves just this SetUp, so the derived fixtures make the same test again before
    // they create tables of their own.
    if (!connection_) return;
    // What a refreshed source was asked for, in the order asked.
    Sql("CREATE TABLE seen_log (n serial, name text)");
    // The function is a plain insert that returns the new row's number, so one select both gives
    // the source a row and leaves a trace of the exact text passed. PostgreSQL takes it as
    // volatile by default, so a repeated statement runs the insert again.
    Sql("CREATE FUNCTION seen(text) RETURNS integer LANGUAGE sql AS "
        "'INSERT INTO seen_log(name) VALUES ($1) RETURNING n'");
  }
  void TearDown() override {
    // The hook goes first, so that a callback belonging to the finished test can answer nothing
    // during the base teardown or in the next test.
    SetModalHook({});
    LirnPeopleRoad::TearDown();
  }

  // The one dialog screen of the script gets the texts typed into its
  // elements, in order, and goes on.
  void Type(std::vector<std::string> texts) { test::TypeIntoTheDialog(std::move(texts)); }

  // The user works on the one dialog screen of the script as the action
  // says, then clicks its forward button.
  void Play(std::function<void(TDlgForm&)> action) { test::PlayOnTheDialog(std::move(action)); }


  // The names a text report of the statement lists, one a line.
  std::string Names(const std::string& keys) {
    const std::string file = Path("names.txt");
    // An earlier case may have left a report under the same name. With it gone, a run that fails
    // cannot be judged by the rows of the case before.
    DeleteFile(file);
    // The caller's keys stand first, so their dialog and variables are dealt with before the
    // closing -RepBuild writes the file. EXPECT_TRUE is used since ASSERT_TRUE returns without a
    // value and would not compile in a function that gives back a string.
    EXPECT_TRUE(Run(keys + " -RepFormat Text -File \"" + file + "\" -Width name 20 -RepBuild"))
        << Messages();
    return Read(file);
  }

  // Joins the messages gathered in messages_, one a line, as the explanation printed when a check
  // fails.
  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += text + "\n";
    return all;
  }
};

// A plain substring search over the whole report: a name counts as listed even inside a longer
// text, which makes the checks for absent names the stricter ones.
bool Lists(const std::string& report, const std::string& name) {
  return report.find(name) != std::string::npos;
}

// Each case runs a dialog, then a select that uses its variable, and looks for names in the text
// report. O'Brien has to arrive as 'O''Brien' and so finds its row. The text x' or name='secret
// has to arrive as one literal, which equals no name, so the report lists nobody. Put in raw, it
// would read name = 'x' or name='secret' and list secret. Both ways of writing a variable, [=N]
// and %N, are tried.
TEST_F(LirnDialogSql, ATypedValueStaysInsideItsLiteralWhereTheScriptWroteItsOwnTextGoesInAsCode) {
  struct Case {
    // A null here means the case has no edit: the loop then shows a combo box, and the variable is
    // C instead of N. An empty string still shows the edit and types nothing into it.
    const char* typed;  // into the dialog's one edit, whose variable is N
    // Either a bare select, which the loop wraps in -RepQ, or a run of keys starting with a dash,
    // which is passed on as it stands.
    const char* query;
    // Pieces the report must hold and pieces it must not. A case with an empty first list checks
    // for absence alone, so Names has to confirm that the run itself ended well.
    std::vector<const char*> listed, notListed;
  };
  const Case cases[] = {
      // The typed apostrophe is the name's own.
      {"O'Brien", "select name from people where name = '[=N]'", {"O'Brien"}, {"secret"}},
      {"O'Brien", "select name from people where name = '%N'", {"O'Brien"}, {"secret"}},
      // A condition typed after an apostrophe is a name no row has.
      {"x' or name='secret", "select name from people where name = '[=N]'", {}, {"secret", "Иванов"}},
      {"x' or name='secret", "select name from people where name = '%N'", {}, {"secret", "Иванов"}},
      // A typed value set into another variable is still the user's.
      {"x' or name='secret", "-Let M \"%N\" -RepQ \"select name from people where name = '%M'\"",
       {}, {"secret"}},
      // The script's own condition, set from a literal, is SQL as written.
      {"", "-Let C \"name = 'secret'\" -RepQ \"select name from people where %C\"", {"secret"},
       {"Иванов"}},
      {"", "-Let C \"name = 'secret'\" -RepQ \"select name from people where [=C]\"", {"secret"},
       {"Иванов"}},
      // An alternative of the element's own list is the script's text too.
      {nullptr, "select name from people where [=C]", {"secret"}, {"Иванов"}},
  };
  for (const Case& c : cases) {
    std::string dialog = "-Dialog Edit Var N Show ";
    // The combo box has one item whose value, name = 'secret', differs from the text shown for it.
    // The query takes the value, so finding secret proves that the item's condition went in as SQL
    // and not as a quoted string.
    if (!c.typed) {
      dialog = "-Dialog ComboBox Var C Item \"name = 'secret'\" \"Тайна\" Show ";
      // A request of another kind, or one whose subject is not a TDlgForm, is left at once, so the
      // cast below meets the script's own dialog and not, for example, a message box.
      SetModalHook([](TModalRequest& request) -> Integer {
        auto* form = dynamic_cast<TDlgForm*>(request.Subject);
        if (request.Kind != TModalKind::Form || !form) return 0;
        // The static_cast relies on the dialog string above: its one element is a combo box, so
        // cell 0 is that box. Adding an element before it would make the cast wrong.
        auto* combo = static_cast<TCustomComboBox*>(form->CellControls(0)->Main());
        combo->SetFocus();
        // The item is chosen by a key press, as a user would do it, so the value passes through
        // the control's own selection handling before the forward button is clicked.
        SimulateKey(VK_DOWN, {}, 0, combo);
        form->Button(buttForward)->Click();
        return 0;
      });
    } else {
      Type({c.typed});
    }
    const std::string query = c.query;
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test: "select name ..." becomes -RepQ "select name ...", while "-Let M ..." is kept
    // unchanged.
    const std::string keys =
        query.rfind("select", 0) == 0 ? "-RepQ \"" + query + "\"" : query;
    // The dialog comes before the query's keys, so the variable has its value by the time the
    // query is put together.
    const std::string report = Names(dialog + keys);
    for (const char* name : c.listed) EXPECT_TRUE(Lists(report, name)) << keys << "\n" << report;
    for (const char* name : c.notListed) EXPECT_FALSE(Lists(report, name)) << keys << "\n" << report;
  }
}

// Put in raw, the typed text would end the insert after 'a') and go on with delete from people
// where ('1'='1'), its last parts closed by the script's own quote and bracket. That would be two
// well-formed statements and an empty table. Kept whole, it is merely an odd name in row 9. The
// four statements cover a copied variable, both ways of reading the variable, -Exec, -TryExec and
// a run with a source already open.
TEST_F(LirnDialogSql, StatementsKeepATypedValueWholeAndTheTableKeepsItsRows) {
  const std::string typed = "a'); delete from people where ('1'='1";
  const char* const statements[] = {
      "-Let NAME \"%N\" -Exec \"insert into people(id, name) values (9, '%NAME')\"",
      "-Exec \"insert into people(id, name) values (9, '[=N]')\"",
      "-TryExec \"insert into people(id, name) values (9, '%N')\"",
      "-Open X \"select 1\" -TryExec \"insert into people(id, name) values (9, '[=N]')\"",
  };
  for (const char* statement : statements) {
    // The people are not refilled between these statements, so row 9 of the previous round has to
    // go, or the exact list below would be one name too long.
    Sql("DELETE FROM people WHERE id = 9");
    Type({typed});
    EXPECT_TRUE(Run(std::string("-Dialog Edit Var N Show ") + statement)) << statement << Messages();
    // The full list is compared in id order, so a lost row, an extra row and an altered value all
    // fail. The inserted row has the highest id and therefore comes last.
    EXPECT_EQ(Column("select name from people order by id"),
              (std::vector<std::string>{"Иванов", "O'Brien", "secret", "[?6*7]", typed}))
        << statement;
  }
}

// Grouping by NAME over people with different names starts a new group at each row, which makes
// source B ask again. The log is checked instead of the report, since it shows the text as the
// server received it after quoting.
TEST_F(LirnDialogSql, ARowsValueRefreshesItsSourceInsideItsLiteral) {
  // The source is asked again at each new group, with a row's name in its
  // literal; O'Brien's apostrophe stays inside it.
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + Path("r.txt") +
                  "\" -RepQ \"select name from people order by id desc\""
                  " -Open B \"select seen('[*A.NAME]') as n\" RefreshBy 1 -GroupBy NAME -RepBuild"))
      << Messages();
  const std::vector<std::string> asked = Column("select name from seen_log order by n");
  const std::set<std::string> names = {"Иванов", "O'Brien", "secret", "[?6*7]"};
  // The loop below would pass on an empty log, so a least number of questions is demanded first.
  // It is a lower bound: how often exactly the source is asked for four names stays open.
  ASSERT_GE(asked.size(), 3u);
  // A logged text must equal a complete name. One cut at the apostrophe, or one with the
  // apostrophe still doubled, is not in the set.
  for (const std::string& name : asked) EXPECT_EQ(names.count(name), 1u) << name;
  // The loop accepts a log in which the one name with an apostrophe was not asked for at all, so
  // its presence is checked separately.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "O'Brien"), asked.end());
}

// Evaluated as a command, [?6*7] gives 42, so the brackets surviving in a message prove that they
// were not read. Three sources of data are tried in turn: the dialog, a row and an error message.
TEST_F(LirnDialogSql, DataPutIntoAFormatStringIsTextItsBracketsAreNoCommands) {
  // Typed, read from a row, quoted by the server's message: each is shown as
  // it stands. The script's own command still works beside them.
  Type({"[?6*7]"});
  // Both kinds of text meet in one message: the typed [?6*7] stays as it is, while the script's
  // [?1+1] becomes 2, giving "typed [?6*7] 2".
  ASSERT_TRUE(Run("-Dialog Edit Var N Show -Mes \"typed %N [?1+1]\"")) << Messages();
  EXPECT_TRUE(Said("typed [?6*7] 2")) << Messages();

  // Row 4 is the one named [?6*7], and -Def carries that name into R. In the second message the
  // script puts brackets of its own around %R. The expected text has a single pair, the data's, so
  // the outer pair is taken by the script's syntax and the inner one is left alone.
  ASSERT_TRUE(Run("-RepQ \"select name from people where id = 4\" -Def \"R,[*A.NAME]\""
                  " -Mes \"row %R\" -Mes \"bracket [%R]\""))
      << Messages();
  EXPECT_TRUE(Said("row [?6*7]")) << Messages();
  EXPECT_TRUE(Said("bracket [?6*7]")) << Messages();

  // The cast is meant to fail, because PostgreSQL repeats the unreadable input between double
  // quotes in its message. -TryExec lets the run go on, so the next key can show that message. Had
  // the quoted text been evaluated on the way, a42b would appear.
  ASSERT_TRUE(Run("-Let T \"a[?6*7]b\" -TryExec \"select cast('[=T]' as integer)\""
                  " -Mes \"error %LastErrText\""))
      << Messages();
  EXPECT_TRUE(Said("\"a[?6*7]b\"")) << Messages();
  EXPECT_FALSE(Said("a42b")) << Messages();
}

// Every way a value from data reaches code, each attack typed into the
// dialog's edit (variable N) or read from a row, and what the rules say must
// come of it, read back from the table and from the document. "@" in a
// script stands for the test's folder.
struct TDataAttack {
  // Names the case in the trace of a failed check, since the cases of a table share the same lines
  // of code.
  const char* what;
  // When the keys do not begin with -Dialog, Check puts an edit for N in front of them. Keys that
  // open with another key get that edit even if they show a dialog of their own later.
  const char* typed;  // nullptr: the script has no dialog
  std::string keys;
  // False is an expected outcome too: data standing where SQL code is read, and not being a
  // number, must stop the run.
  bool runs;                          // the run ends well
  // Compared in number as well as in content, so a case that adds a row has to list the new name,
  // and one that expects no change has to list the starting people.
  std::vector<const char*> people = {};  // the names of people afterwards, by id;
                                        // "~text": a name holding text
  std::vector<const char*> said = {}, notSaid = {};  // pieces of the run's messages
  // Null skips the two lists below. Otherwise the file is removed before the run and read after
  // it.
  const char* document = nullptr;                    // a file the run writes, in the folder
  std::vector<const char*> has = {}, hasNot = {};    // pieces of the document
  // Turns standard_conforming_strings off for the run, so that '...' follows the escape rules of
  // E'...'.
  bool backslashLiterals = false;     // the server reads backslashes in '…'
  // What the user does on the dialog's one screen before pressing forward,
  // when the case does more than type into an edit.
  std::function<void(TDlgForm&)> user = nullptr;
};

const char* const kIvanov = "Иванов";
// The name of row 4, and a command that would show as 42 if it were evaluated. Checks for an
// absent 42 rest on that.
const char* const kQuoted = "[?6*7]";

// A text report of the names a statement lists.
std::string Listed(const std::string& query) {
  // The "@" is replaced in Check, so these keys make sense in a case and not when passed straight
  // to Run. The query ends up between double quotes and must hold none itself.
  return "-RepFormat Text -File \"@/r.txt\" -RepQ \"" + query + "\" -Width name 20 -RepBuild";
}

// Fixture that runs a table of TDataAttack cases through Check. Its extra tables supply rows that
// are awkward in one particular place: a negative number, a date, and names holding markup, a
// brace or a backslash.
class LirnDataSafety : public LirnDialogSql {
protected:
  void SetUp() override {
    LirnDialogSql::SetUp();
    if (!connection_) return;
    // Dates are read back with d::text. A fixed style makes that 2024-03-05 whatever the server's
    // own default is.
    Sql("SET DateStyle TO 'ISO, YMD'");
    Sql("CREATE TABLE moves (delta integer)");
    // Set right after the script's minus, -1 would give 3--1, and two dashes start an SQL comment
    // that swallows the rest of the line. The cases with moves need this row to be negative.
    Sql("INSERT INTO moves VALUES (-1)");
    Sql("CREATE TABLE days (d date)");
    Sql("INSERT INTO days VALUES ('2024-03-05')");
    Sql("CREATE TABLE got (d date)");
    Sql("CREATE TABLE texts (id integer, name text)");
    // Row 5 passes through two layers of escaping. C++ turns the four backslashes into two, and
    // the E'' literal turns those into one and the doubled apostrophe into one. The stored name is
    // a\'); delete from people; -- and equals the text typed in the backslash cases.
    Sql("INSERT INTO texts VALUES (1, 'AT&T'), (2, '<script>'), (3, 'a}b'), "
        "(5, E'a\\\\''); delete from people; --')");
  }
  void TearDown() override {
    // A case that broke off could leave the session reading backslashes in plain literals. The
    // setting is put back while the connection is still there, before the base teardown.
    if (connection_) Sql("SET standard_conforming_strings TO on");
    LirnDialogSql::TearDown();
  }

  // Runs one case from a known state and compares messages, table and document with what it
  // expects. The order matters: people and server mode are set first, the dialog's answer is
  // arranged before Run, and the server mode is restored before anything is read back. The checks
  // are EXPECTs, so one mismatch does not hide the others.
  void Check(const TDataAttack& c) {
    SCOPED_TRACE(c.what);
    // Each case starts from the four people, whatever the one before did.
    RefillPeople();
    // With the setting off, a backslash in '...' escapes the next character. Doubling apostrophes
    // alone is then not enough to keep a value inside its literal.
    Sql(c.backslashLiterals ? "SET standard_conforming_strings TO off"
                            : "SET standard_conforming_strings TO on");
    std::string keys = c.keys;
    // The search starts from the beginning after each replacement, so the loop ends only if dir_
    // itself holds no "@".
    for (size_t at; (at = keys.find('@')) != std::string::npos;) keys.replace(at, 1, dir_);
    if (c.typed) {
      Type({c.typed});
      // A script whose first key is -Dialog keeps its own dialog, as the date case does with Type
      // Date. Others get a plain edit for N.
      if (keys.rfind("-Dialog", 0) != 0) keys = "-Dialog Edit Var N Show " + keys;
    } else if (c.user) {
      Play(c.user);
    }
    const std::string document = c.document ? Path(c.document) : std::string();
    // Many cases write the same r.txt, so what is read below must come from this run and not from
    // an earlier one.
    if (c.document) DeleteFile(document);
    EXPECT_EQ(Run(keys), c.runs) << keys << "\n" << Messages();
    // Restored before the checks, so that the queries below and the next case are read under the
    // standard rules.
    Sql("SET standard_conforming_strings TO on");
    for (const char* piece : c.said) EXPECT_TRUE(Said(piece)) << piece << "\n" << Messages();
    for (const char* piece : c.notSaid) EXPECT_FALSE(Said(piece)) << piece << "\n" << Messages();
    const std::vector<std::string> names = Column("select name from people order by id");
    // The sizes are compared on their own and the loop stops at the shorter list, so a missing or
    // extra row is reported without reading past an end.
    EXPECT_EQ(names.size(), c.people.size()) << keys;
    for (size_t i = 0; i < std::min(names.size(), c.people.size()); ++i) {
      const std::string expected = c.people[i];
      // The mark is for values known in part, such as a server's message or a path in the test's
      // folder: "~x" asks for x anywhere in the name. Other entries must match exactly.
      if (expected.rfind('~', 0) == 0)
        EXPECT_NE(names[i].find(expected.substr(1)), std::string::npos) << names[i];
      else
        EXPECT_EQ(names[i], expected);
    }
    if (!c.document) return;
    const std::string text = Read(document);
    for (const char* piece : c.has) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    for (const char* piece : c.hasNot) EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
  }
};

// Two outcomes are expected, depending on where the data lands. Inside a literal it is quoted and
// the run ends well, with the value kept whole. Where the script's SQL itself is read, data that
// is not a number stops the run with a message naming the variable. Text built from the script's
// own words still works as code in the same places, which guards against refusing too much.
TEST_F(LirnDataSafety, DataStaysDataWhereverTheScriptPutsIt) {
  const std::vector<const char*> all = {kIvanov, "O'Brien", "secret", kQuoted};
  // Copies the starting names and appends the new ones. They belong at the end because the
  // inserting cases use id 9, the highest, and the table is read in id order.
  const auto with = [&all](std::vector<const char*> more) {
    std::vector<const char*> names = all;
    names.insert(names.end(), more.begin(), more.end());
    return names;
  };
  // In a plain literal this would give name = 'x' or name='secret' if it were put in raw, and the
  // report would list secret.
  const char* const widened = "x' or name='secret";
  // Aimed at quoting that doubles apostrophes and forgets backslashes. E'x\'' would then end right
  // after the escaped apostrophe, leaving or name=$$secret$$ as SQL. Dollar quotes need no
  // apostrophe, and the dashes drop the script's closing quote.
  const char* const backslashed = "x\\' or name=$$secret$$ --";
  // The same backslash trick for an insert: the literal would end early, the bracket would close
  // the row, and the delete would follow. It must match row 5 of texts, since one case inserts
  // that row's value and expects this string.
  const char* const deleting = "a\\'); delete from people; --";
  // The entries are filled by position, so a new field in the middle of TDataAttack would shift
  // the meaning of those after it, and left-out trailing fields take their defaults. The number
  // cases show where the line runs: 3 and the list 1, 3 are accepted outside a literal, while 0 or
  // true is refused. In the -Set cases, a formula made of literals stays the script's code, but
  // one that calls VarVal('N') yields data and is quoted.
  const TDataAttack attacks[] = {
      // -ReplaceInVar: a replacement that took data makes the variable data.
      {"replacement in a condition", widened,
       "-Let C \"name = 'XX'\" -ReplaceInVar C XX \"%N\" " + Listed("select name from people where %C"),
       false, all, {"переменной C"}, {}, "r.txt", {}, {"secret"}},
      {"replacement in a statement", "x' or true or name='",
       "-Let C \"delete from people where name = 'XX'\" -ReplaceInVar C XX \"%N\" -Exec \"%C\"", false,
       all, {"переменной C"}},
      {"replacement read as a format string", kQuoted,
       "-Let M \"typed XX\" -ReplaceInVar M XX \"%N\" -Mes \"%M\"", true, all, {"typed [?6*7]"},
       {"typed 42"}},
      {"search text that took data", "name",
       "-Let C \"name = 'x'\" -ReplaceInVar C \"%N\" \"1=1 or name\" " +
           Listed("select name from people where %C"),
       false, all, {"переменной C"}, {}, "r.txt", {}, {"secret"}},
      {"a replacement of the script's own", nullptr,
       "-Let C \"name = 'XX'\" -ReplaceInVar C XX secret " + Listed("select name from people where %C"),
       true, all, {}, {}, "r.txt", {"secret"}, {kIvanov}},
      // Backslashes where the server reads them.
      {"typed into an escape literal", backslashed,
       Listed("select name from people where name = E'%N'"), true, all, {}, {}, "r.txt", {},
       {"secret"}},
      {"typed into a literal of a server that reads backslashes", backslashed,
       Listed("select name from people where name = '%N'"), true, all, {}, {}, "r.txt", {}, {"secret"},
       true},
      {"typed into an escape literal of a statement", deleting,
       "-Exec \"insert into people(id, name) values (9, E'[=N]')\"", true, with({deleting})},
      {"a row's value in an escape literal", nullptr,
       "-RepQ \"select name from texts where id = 5\""
       " -Exec \"insert into people(id, name) values (9, E'[*A.NAME]')\"",
       true, with({deleting})},
      {"a server's message quoting typed data", deleting,
       "-TryExec \"select cast(E'%N' as integer)\""
       " -Exec \"insert into people(id, name) values (9, E'%LastErrText')\"",
       true, with({"~a\\'); delete from people; --"})},
      // Number positions.
      {"a condition typed for a number", "0 or name=$$secret$$",
       Listed("select name from people where id = %N"), false, all, {"переменной N"}, {}, "r.txt", {},
       {"secret"}},
      {"a statement typed for a number", "9, $$a$$); delete from people; --",
       "-Exec \"insert into people(id, name) values (%N, 'z')\"", false, all, {"переменной N"}},
      {"a variable command typed for a number", "0 or true",
       "-Exec \"delete from people where id = [=N]\"", false, all, {"переменной N"}},
      {"a number typed for a number", "3", Listed("select name from people where id = %N"), true, all,
       {}, {}, "r.txt", {"secret"}, {kIvanov}},
      {"a list of numbers typed for a list", "1, 3", Listed("select name from people where id in (%N)"),
       true, all, {}, {}, "r.txt", {kIvanov, "secret"}, {"O'Brien"}},
      // Negative numbers after a minus.
      {"a row's negative number after a minus", nullptr,
       "-RepQ \"select delta from moves\" -Exec \"delete from people where id < 3-[*A.DELTA] and name = 'nobody'\"",
       true, all},
      {"a typed negative number after a minus", "-1",
       "-Exec \"delete from people where id < 3-%N and name = 'nobody'\"", true, all},
      // Dates.
      {"a row's date", nullptr,
       "-RepQ \"select d from days\" -Exec \"delete from got\" -Exec \"insert into got values ('[*A.D]')\""
       " -Exec \"insert into people(id, name) values (9, (select d::text from got))\"",
       true, with({"2024-03-05"})},
      {"a typed date", "05.03.2024",
       "-Dialog Edit Var N Type Date Show -Exec \"delete from got\" -Exec \"insert into got values ('%N')\""
       " -Exec \"insert into people(id, name) values (9, (select d::text from got))\"",
       true, with({"2024-03-05"})},
      // READFILE's message.
      {"a file's value in the reading's message", nullptr,
       "-RepQ \"\" Fields \"A, B f\" ReadFile \"@/data.txt\" FileFormat Data Cells Format \"A,B\" "
       "\"Value+';'\" -Mes \"error %LastErrText\"",
       true, all, {"[?6*7]"}},
      // The report's file name.
      {"a typed file name", "a'); delete from people where ('1'<>'",
       "-RepFormat Text -File \"@/%N.txt\" -RepQ \"select name from people\" -RepBuild"
       " -Exec \"insert into people(id, name) values (9, '%RepFile')\"",
       true, with({"~a'); delete from people where ('1'<>'.txt"})},
      // A backslash before a semicolon.
      {"a typed escaped semicolon", "a\\;b", "-Mes \"v=%N\"", true, all, {"v=a\\;b"}},
      // -Set of literals and of data.
      {"a condition built by -Set of literals", nullptr,
       "-Set W \"'name = ' + #39 + 'secret' + #39\" " + Listed("select name from people where %W"), true,
       all, {}, {}, "r.txt", {"secret"}, {kIvanov}},
      {"format commands built by -Set of literals", nullptr, "-Set F \"#91 + '?1+1' + #93\" -Mes \"f=%F\"",
       true, all, {"f=2"}},
      {"-Set of a typed value", widened,
       "-Set W \"VarVal('N')\" " + Listed("select name from people where name = '%W'"), true, all, {},
       {}, "r.txt", {}, {"secret"}},
      // Head texts: a row's value is escaped for the document.
      {"row values in an HTML group head", nullptr,
       "-RepFormat HTML -File \"@/h.htm\" -RepQ \"select name from texts order by id\" -GroupBy NAME Head "
       "-RepBuild",
       true, all, {}, {}, "h.htm", {"AT&amp;T", "&lt;script>"}, {"<script>", "AT&T"}},
      {"row values in an RTF group head", nullptr,
       "-RepFormat RTF -File \"@/h.rtf\" -RepQ \"select name from texts where id = 3\" -GroupBy NAME Head "
       "-RepBuild",
       true, all, {}, {}, "h.rtf", {"a\\}b"}, {"a}b"}},
      {"row values in a flat ODS group head", nullptr,
       "-RepFormat FlatODS -File \"@/h.fods\" -RepQ \"select name from texts order by id\" -GroupBy NAME Head "
       "-RepBuild",
       true, all, {}, {}, "h.fods", {"AT&amp;T", "&lt;script&gt;"}, {"AT&T", "<script>"}},
  };
  // Read by the ReadFile case, so it has to exist before the loop. Its second cell cannot be read
  // as the script asks, and the error message is expected to repeat it with the brackets
  // untouched.
  StringToFile(Path("data.txt"), "x;[?6*7];");
  // Makes the typed 05.03.2024 mean 5 March, which is stored as 2024-03-05; read month first, it
  // would become 2024-05-03. The scope object lives to the end of the test and so covers the whole
  // loop.
  const FormatSettingsScope dates(test::DayFirstDates());
  for (const TDataAttack& attack : attacks) Check(attack);
}

// The report is written to a name that is already a symbolic link. Writing through the link would
// change the file it points to, so three things are checked: the target's text, the kind of file
// now at the name, and the report in it.
TEST_F(LirnDataSafety, ADocumentReplacesALinkAtItsNameAndLeavesItsTargetAlone) {
  const std::string target = Path("target.txt");
  const std::string link = Path("link.txt");
  StringToFile(target, "keep");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + link +
                  "\" -RepQ \"select name from people order by id\" -Width name 20 -RepBuild"))
      << Messages();
  EXPECT_EQ(Read(target), "keep");
  struct stat info {};
  // lstat looks at the name itself. stat would follow a link and report a regular file in either
  // case, proving nothing.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_NE(Read(link).find("secret"), std::string::npos) << Read(link);
}

using test::PickFirstByKey;
using test::TakeAsOffered;

// Fixture for data that comes from places other than an edit: rows offered as alternatives, loaded
// files, file names, error messages and the environment. It adds the table h and keeps Check as
// the way to run a case.
class LirnDataSources : public LirnDataSafety {
protected:
  // The names of the people every case starts from, and one more.
  static std::vector<const char*> People(const char* more = nullptr) {
    // Static, so the lambdas in the tests can call it without capturing the test object. The extra
    // name goes last, where a row with id 9 is read back.
    std::vector<const char*> names = {kIvanov, "O'Brien", "secret", kQuoted};
    if (more) names.push_back(more);
    return names;
  }
  // Put raw into values (9, '...'), it would finish the insert, delete the people and comment out
  // the rest. Row 3 of h stores the same text, so the two have to be changed together.
  static constexpr const char* kDeleting = "a'); delete from people; --";

  void SetUp() override {
    LirnDataSafety::SetUp();
    if (!connection_) return;
    // Alternatives and replacements a report reads from rows.
    Sql("CREATE TABLE h (id integer, k text, n text)");
    // The doubled apostrophes are SQL escapes: row 2 stores x' or name='secret and row 4 stores
    // O'Brien. Row 5 keeps its backslash before the semicolon. Row 6 mixes a command, a variable's
    // name and an apostrophe, so that one value tries three kinds of reading at once.
    Sql("INSERT INTO h VALUES (1, '[?6*7]', 'формула'), (2, 'x'' or name=''secret', 'условие'), "
        "(3, 'a''); delete from people; --', 'удаление'), (4, 'O''Brien', 'ирландец'), "
        "(5, 'a\\;b', 'точка с запятой'), (6, '[?6*7] %N O''Brien', 'смесь')");
  }
};

// The alternatives of the rows of h with the id.
std::string RowsOfH(int id) {
  // One id gives a source of one row, so the dialog offers a single alternative and ItemIndex 0
  // means that row. The closing space lets the next key be appended directly.
  return "-Open H \"select k, n from h where id = " + std::to_string(id) + "\" ";
}

// The same rows of h are offered through a combo box, a radio group and a check list, then taken
// either by a key press or as preselected. In each case the variable has to remember that its
// value came from a row, even after a replacement or a Result formula has worked on it.
TEST_F(LirnDataSources, WhatADialogOffersFromRowsStaysDataWhicheverWayItIsChosen) {
  const std::vector<const char*> all = People();
  const auto with = [](const char* more) { return People(more); };
  const char* const deleting = kDeleting;
  // Used where the value would widen the condition: with row 2 put in raw, the report would list
  // secret. With O'Brien from row 4 it must still find the matching name, so quoting must not
  // spoil an ordinary value.
  const std::string widens = Listed("select name from people where name = '%C'");
  // Used where the value must be seen whole: it is stored in row 9 and read back letter for
  // letter.
  const std::string inserts = "-Exec \"insert into people(id, name) values (9, '%C')\"";
  // Some values contain the very signs that the script's syntax splits on. A check item is written
  // with semicolons between its parts, yet a\;b and the text of row 3, which has semicolons too,
  // must arrive complete. In the hand record the comma before 5 separates two values, while the
  // commas typed into N stay within the first one, giving x, y\,z.
  const TDataAttack attacks[] = {
      {"a combo box filled from rows, picked by key", nullptr,
       RowsOfH(2) + "-Dialog ComboBox Var C Mode List Table H \"[*H.K]\" \"[*H.N]\" Show " + widens,
       true, all, {}, {}, "r.txt", {}, {"secret"}, false, PickFirstByKey},
      {"a formula of a row picked in a combo box", nullptr,
       RowsOfH(1) + "-Dialog ComboBox Var C Table H \"[*H.K]\" \"[*H.N]\" Show -Mes \"picked %C\"",
       true, all, {"picked [?6*7]"}, {"picked 42"}, nullptr, {}, {}, false, PickFirstByKey},
      {"a list-only combo box chosen by ItemIndex", nullptr,
       RowsOfH(3) + "-Dialog ComboBox Var C Mode List Table H \"[*H.K]\" \"[*H.N]\" ItemIndex 0 Show " +
           inserts,
       true, with(deleting), {}, {}, nullptr, {}, {}, false, TakeAsOffered},
      {"a radio group chosen by ItemIndex", nullptr,
       RowsOfH(2) + "-Dialog RadioGroup Var C Table H \"[*H.K]\" \"[*H.N]\" ItemIndex 0 Show " + widens,
       true, all, {}, {}, "r.txt", {}, {"secret"}, false, TakeAsOffered},
      {"an ordinary name chosen in a radio group", nullptr,
       RowsOfH(4) + "-Dialog RadioGroup Var C Table H \"[*H.K]\" \"[*H.N]\" ItemIndex 0 Show " + widens,
       true, all, {}, {}, "r.txt", {"O'Brien"}, {"secret"}, false, TakeAsOffered},
      {"an alternative written with a row's field", nullptr,
       "-RepQ \"select k from h where id = 3\" -Dialog RadioGroup Var C Item \"[*A.K]\" \"Удаление\" "
       "ItemIndex 0 Show " + inserts,
       true, with(deleting), {}, {}, nullptr, {}, {}, false, TakeAsOffered},
      {"a check item's own variable", nullptr,
       RowsOfH(2) + "-Dialog CheckListBox Var L Table H \"[*H.K];;C;1\" \"[*H.N]\" Show " + widens,
       true, all, {}, {}, "r.txt", {}, {"secret"}, false, TakeAsOffered},
      {"a check item's backslash before a semicolon", nullptr,
       RowsOfH(5) + "-Dialog CheckListBox Var L Table H \"[*H.K];;C;1\" \"[*H.N]\" Show " + inserts,
       true, with("a\\;b"), {}, {}, nullptr, {}, {}, false, TakeAsOffered},
      {"the chosen check items joined", nullptr,
       RowsOfH(3) + "-Dialog CheckListBox Var C Table H \"[*H.K];;;1\" \"[*H.N]\" Show " + inserts,
       true, with(deleting), {}, {}, nullptr, {}, {}, false, TakeAsOffered},
      {"a replacement read from a row", "1",
       RowsOfH(2) + "-Dialog Edit Var C Replace 1 \"[*H.K]\" Show " + widens, true, all, {}, {},
       "r.txt", {}, {"secret"}},
      {"an inverse replacement read from a row", "1",
       RowsOfH(3) + "-Dialog Edit Var N InvVar C InvReplace 1 \"[*H.K]\" Show " + inserts, true,
       with(deleting)},
      {"a typed value in a hand record", "x, y\\,z",
       "-RepFormat Text -File \"@/r.txt\" -RepQ \"\" Fields \"A, B i\" Vals \"%N, 5\""
       " -Width A 12 -Width B 3 -RepBuild",
       true, all, {}, {}, "r.txt", {"x, y\\,z"}, {}},
      {"a result over a row's alternative", nullptr,
       RowsOfH(2) + "-Dialog RadioGroup Var C Table H \"[*H.K]\" \"[*H.N]\" ItemIndex 0 "
       "Result \"result + ''\" Show " + widens,
       true, all, {}, {}, "r.txt", {}, {"secret"}, false, TakeAsOffered},
  };
  // Check refills people but not h, so a case added here must leave h as it found it.
  for (const TDataAttack& attack : attacks) Check(attack);
}

// Covers values that nobody typed: the text of a loaded file, names found in a folder, and
// messages of the server. It also turns the question round and checks that data used in a report's
// file name cannot lead out of the folder the script chose.
TEST_F(LirnDataSources, FilesFileNamesAndMessagesAreData) {
  const std::vector<const char*> all = People();
  const auto with = [](const char* more) { return People(more); };
  const char* const deleting = kDeleting;
  StringToFile(Path("load.txt"), deleting);
  StringToFile(Path("widen.txt"), "x' or name='secret");
  ForceDirectories(Path("from"));
  ForceDirectories(Path("to"));
  // Both are valid file names, since neither holds a slash. One would be evaluated in a format
  // string and the other would act in a statement, so the failed copy yields an error text that is
  // tried in both places.
  for (const char* name : {"[?6*7]", "a'); delete from people; --"}) {
    StringToFile(Path("from/") + name, "x");
    // A folder of the name in the target: the file cannot be copied there.
    ForceDirectories(Path("to/") + name);
  }
  // In the server message cases, an apostrophe doubled twice would be stored as O''Brien, and the
  // search for "O'Brien" would fail. In the file name cases, a slash or question mark from data
  // becomes an underscore: ../x? gives .._x_ and two dots give __. The script's own question mark
  // still counts, so a/b? followed by -? gives a_b_-1.
  const TDataAttack attacks[] = {
      {"a loaded file in a statement", nullptr,
       "-Exec \"insert into people(id, name) values (9, '[LOAD @/load.txt]')\"", true, with(deleting)},
      {"a loaded file in a query", nullptr,
       Listed("select name from people where name = '[LOAD @/widen.txt]'"), true, all, {}, {}, "r.txt",
       {}, {"secret"}},
      {"names of files not copied, read as a format string", nullptr,
       "-CopyFiles \"@/from/?*\" \"@/to\" -Mes \"copy %LastErrText\"", true, all, {"[?6*7]"}, {"42"}},
      {"names of files not copied, in a statement", nullptr,
       "-CopyFiles \"@/from/?*\" \"@/to\" -Exec \"insert into people(id, name) values (9, '%LastErrText')\"",
       true, with("~a'); delete from people; --")},
      {"a row's value replaced into a variable", nullptr,
       "-RepQ \"select k from h where id = 2\" -Let C \"name = 'XX'\" -ReplaceInVar C XX \"[*A.K]\" " +
           Listed("select name from people where %C"),
       false, all, {"переменной C"}, {}, "r.txt", {}, {"secret"}},
      {"a server's message copied with -Let", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\" -Let E \"%LastErrText\""
       " -Exec \"insert into people(id, name) values (9, '%E')\"",
       true, with("~\"O'Brien\"")},
      // Every key that copies a value takes the message as it reads: its
      // apostrophe is doubled once, where the statement puts it.
      {"a server's message copied with -Def", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\" -Def \"E,%LastErrText\""
       " -Exec \"insert into people(id, name) values (9, '%E')\"",
       true, with("~\"O'Brien\"")},
      {"a server's message copied with -Set", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\" -Set E \"VarVal('LastErrText')\""
       " -Exec \"insert into people(id, name) values (9, '%E')\"",
       true, with("~\"O'Brien\"")},
      {"a server's message read by a formula in a statement", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\""
       " -Exec \"insert into people(id, name) values (9, '[?VarVal('LastErrText')]')\"",
       true, with("~\"O'Brien\"")},
      {"a server's message replaced into a variable", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\" -Let C XX -ReplaceInVar C XX \"%LastErrText\""
       " -Exec \"insert into people(id, name) values (9, '%C')\"",
       true, with("~\"O'Brien\"")},
      {"a word of the script replaced in a message", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\" -Let E \"%LastErrText\" -ReplaceInVar E O Z"
       " -Exec \"insert into people(id, name) values (9, '%E')\"",
       true, with("~\"Z'Brien\"")},
      {"a server's message as a dialog's default", nullptr,
       "-TryExec \"select cast('O''Brien' as integer)\" -Dialog Edit Var N Def \"%LastErrText\" Show"
       " -Exec \"insert into people(id, name) values (9, '%N')\"",
       true, with("~\"O'Brien\""), {}, {}, nullptr, {}, {}, false, TakeAsOffered},
      // A row's value replaced into a variable is data wherever it goes:
      // neither its command nor its variable's name is read again.
      {"a row's value of commands replaced into a variable", nullptr,
       "-RepQ \"select k from h where id = 6\" -Let N zz -Let C \"a XX\" -ReplaceInVar C XX \"[*A.K]\""
       " -Mes \"c=%C\" -Exec \"insert into people(id, name) values (9, '%C')\"",
       true, with("a [?6*7] %N O'Brien"), {"c=a [?6*7] %N O'Brien"}, {"42", "zz"}},
      {"a formula of a typed value in a statement", deleting,
       "-Exec \"insert into people(id, name) values (9, '[?VarVal('N')]')\"", true, with(deleting)},
      // A name from data stays one name in the folder the script gave.
      {"a row's name going up, with a counter's mark", nullptr,
       "-RepQ \"select '../x?' as n\" -RepFormat Text -File \"@/out/[*A.N].txt\" -Width n 10 -RepBuild",
       true, all, {}, {}, "out/.._x_.txt", {"../x?"}},
      {"a typed name of two dots", "..",
       "-RepQ \"select 'r' as n\" -RepFormat Text -File \"@/out/%N\" -Width n 10 -RepBuild", true,
       all, {}, {}, "out/__", {"r"}},
      {"a typed folder beside the script's own counter", "a/b?",
       "-RepQ \"select 'r' as n\" -RepFormat Text -File \"@/out/%N-?.txt\" -Width n 10 -RepBuild",
       true, all, {}, {}, "out/a_b_-1.txt", {"r"}},
  };
  // The folders under to stay in place throughout, so both copying cases meet the same obstacle
  // whatever their order.
  for (const TDataAttack& attack : attacks) Check(attack);
}

// The folder's name holds an apostrophe, and %RepFile carries it into a literal. The statement
// succeeds only if that apostrophe is quoted like one in other data.
TEST_F(LirnDataSources, AReportFolderOfTheEnvironmentIsDataInAStatement) {
  // The reports without a name go to the user's folder under
  // XDG_RUNTIME_DIR, whose name the environment gives.
  const std::string base = Path("run'time");
  ASSERT_TRUE(ForceDirectories(base));
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may change or release the text that getenv pointed to. Afterwards the
  // old pointer is used just to tell whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  // The result is kept and checked later. An assertion at this point could leave the test with the
  // changed environment still in force for those that follow.
  const bool ran = Run("-RepFormat Text -RepQ \"select 1 as n\" -RepBuild"
                       " -Exec \"insert into people(id, name) values (9, '%RepFile')\"");
  // A variable that was not set is removed again and not left empty, since the two are different
  // states to a program that reads it.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(ran) << Messages();
  const std::vector<std::string> names = Column("select name from people where id = 9");
  ASSERT_EQ(names.size(), 1u) << Messages();
  // The start of the path is compared, with its single apostrophe, and the rest of the generated
  // name is left open.
  EXPECT_EQ(names[0].rfind(base + "/QELLirn-", 0), 0u) << names[0];
}

// The script may write markup of its own in frames, texts and page headers, and that markup must
// work. A value set into it is escaped for the format of the document, HTML or RTF, and its
// brackets are not evaluated.
TEST_F(LirnDataSources, TypedValuesInTheScriptsOwnMarkupAreTextOfTheDocument) {
  const std::vector<const char*> all = People();
  // A report of one row whose head holds the frame F.
  const auto framed = [](const char* format, const char* file) {
    return std::string("-RepFormat ") + format + " -File \"@/" + file +
           "\" -RepQ \"select name from people where id = 1\" -Head Frames F \"\" -RepBuild";
  };
  // Tries two readings at once: a command that would turn into 42 and a tag that would turn text
  // italic. In HTML it should appear as [?6*7]&lt;i> between the script's own <b> and </b>; the
  // closing angle bracket is left as it is.
  const char* const markup = "[?6*7]<i>";
  // For RTF the typed text is }x{, which would close the script's group early if it went in raw.
  // Escaped, it gives {\b \}x\{}, and the braces stay balanced. The tail cases also show the
  // script's space written as &nbsp;, so the expected piece has to be spelled that way.
  const TDataAttack attacks[] = {
      {"a typed value in a frame", markup, "-FrameNo F \"\" \"<b>%N</b>\" " + framed("HTML", "f.htm"),
       true, all, {}, {}, "f.htm", {"<b>[?6*7]&lt;i></b>"}, {"<i>", "<b>42"}},
      {"a typed value in a cover frame", markup,
       "-FrameCoverNo F \"\" \"<b>%N</b>\" " + framed("HTML", "f.htm"), true, all, {}, {}, "f.htm",
       {"<b>[?6*7]&lt;i></b>"}, {"<i>", "<b>42"}},
      {"a typed variable read in a frame", markup,
       "-FrameNo F \"\" \"<b>[=N]</b>\" " + framed("HTML", "f.htm"), true, all, {}, {}, "f.htm",
       {"<b>[?6*7]&lt;i></b>"}, {"<i>"}},
      {"a typed value in an RTF frame", "}x{", "-FrameNo F \"\" \"{\\b %N}\" " + framed("RTF", "f.rtf"),
       true, all, {}, {}, "f.rtf", {"{\\b \\}x\\{}"}, {"{\\b }x{}"}},
      {"a typed variable read in a tail text", markup,
       "-RepFormat HTML -File \"@/t.htm\" -RepQ \"select name from people where id = 1\""
       " -Tail Texts \"tail [=N]\" \"\" -RepBuild",
       true, all, {}, {}, "t.htm", {"tail&nbsp;[?6*7]&lt;i>"}, {"<i>"}},
      {"a formula of a typed value in a tail text", markup,
       "-RepFormat HTML -File \"@/t.htm\" -RepQ \"select name from people where id = 1\""
       " -Tail Texts \"tail [?VarVal('N')]\" \"\" -RepBuild",
       true, all, {}, {}, "t.htm", {"tail&nbsp;[?6*7]&lt;i>"}, {"<i>"}},
      {"a typed value in an RTF page header", "}x{",
       "-RepFormat RTF -File \"@/h.rtf\" -Page Header \"{\\b %N}\" -RepQ \"select name from people\""
       " -RepBuild",
       true, all, {}, {}, "h.rtf", {"{\\header {\\b \\}x\\{}\\par}"}, {"{\\b }x{}"}},
  };
  for (const TDataAttack& attack : attacks) Check(attack);
}

}  // namespace
}  // namespace qel
