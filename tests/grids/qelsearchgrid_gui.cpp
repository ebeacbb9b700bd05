/*
 * Checks how search cells typed by a user become SQL filter text, readable text, warnings and
 * saved conditions, with no database server. The fixture swaps global state (modal hook, server
 * kind, number and date formats) for fixed values and puts it back afterwards. Tests put cell
 * texts into the rows, call BuildFilter and then read the display text, error position and
 * warnings which that call left in the condition object, so the build has to come first. Two
 * helpers scan the generated SQL for user text outside quoted literals, and a final test applies
 * finished conditions to an in-memory table.
 */
#include "grids/qelsearchgrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/envhook.h"
#include "core/qelcls.h"
#include "data/qelappserverintf.h"
#include "data/qelsearchobj.h"
#include "grids/qeldbnodeobject.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/forms.h"

namespace qel {
namespace {

// Fixes the separators and patterns, so that the expected strings don't depend on the locale of
// the machine. The decimal separator is a point, yet cells such as "1,5" are typed with a comma:
// the tests cover that conversion too.
TFormatSettings SearchTestSettings() {
  TFormatSettings settings = DefaultFormatSettings();
  settings.DecimalSeparator = '.';
  settings.DateSeparator = '.';
  settings.TimeSeparator = ':';
  settings.ShortDateFormat = "dd.mm.yyyy";
  settings.ShortTimeFormat = "hh:nn";
  settings.LongTimeFormat = "hh:nn:ss";
  return settings;
}

// The fields of the search tests: text, integer, float, date and date-time.
class SearchConditionTest : public ::testing::Test {
protected:
  SearchConditionTest() : settings_(SearchTestSettings()) {
    // The hook answers each modal request with 1 and keeps its text, so a warning neither blocks
    // the run nor gets lost. It captures this, so it must be taken out before the fixture is gone.
    savedHook_ = SetModalHook([this](TModalRequest& request) -> Integer {
      warnings.push_back(request.Text);
      return 1;
    });
    savedKind_ = ServerKind;
    ServerKind = dbkMSS;
    // The order counts: ErrorRow and VectorIndex are compared with positions in this list, for
    // example 1 for NUM. F has no caption on purpose, so its readable text falls back to the field
    // name.
    condition.Rows = {
        {"NAME", "Имя", 0, "", ftString, {}},
        {"NUM", "Число", 0, "", ftInteger, {}},
        {"F", "", 0, "", ftFloat, {}},
        {"D", "Дата", 0, "", ftDate, {}},
        {"DT", "Время", 0, "dd.mm.yyyy hh:nn", ftDateTime, {}},
    };
  }
  // The hook and server kind return to their saved values, while AdminMode and the connection type
  // are set to fixed ones. A test may therefore change these in mid-course and leave them so.
  ~SearchConditionTest() override {
    SetModalHook(savedHook_);
    ServerKind = savedKind_;
    AdminMode = false;
    SetConnType(ctUnknown);
  }

  // Gives a reference into condition.Rows, valid as long as the list isn't rebuilt. A misspelt
  // name throws and fails the test, rather than quietly testing nothing.
  TQELSearchRow& Row(const std::string& name) {
    for (TQELSearchRow& row : condition.Rows)
      if (row.Name == name) return row;
    throw std::logic_error(name);
  }
  // The filter of a single cell typed into alternative 0 of `name`.
  std::string Filter(const std::string& name, const std::string& cell) {
    // Cells of an earlier call would otherwise be joined on with "and". Only the texts are
    // cleared; a Role set by the test stays.
    for (TQELSearchRow& row : condition.Rows) row.Texts.clear();
    Row(name).Texts = {cell};
    // BuildFilter leaves its argument alone when a cell is refused, so getting this word back
    // means that no condition was built.
    std::string text = "unchanged";
    condition.BuildFilter(text);
    return text;
  }

  TQELSearchCondition condition;
  // Texts of the modal requests in the order they came. They pile up over several builds until a
  // test clears them.
  std::vector<std::string> warnings;

private:
  FormatSettingsScope settings_;
  TModalHook savedHook_;
  Integer savedKind_ = 0;
};

// One typed cell with both results expected from it: the SQL for the server and the text shown to
// the user.
struct CellCase {
  const char* field;
  const char* cell;
  const char* sql;
  const char* display;
};

TEST_F(SearchConditionTest, CellLanguageGivesSqlAndReadableText) {
  // Plain text becomes "like", a leading operator is kept, ".." makes a range and ";" a list. The
  // comma is a decimal sign, not a list separator: "1;2,5" is the two values 1 and 2.5, though the
  // readable text keeps the comma as typed. For DT a bare day cuts the column to its day, while a
  // cell with a time compares the full value. In "01.02.2020 10:00..12:00" the upper bound has no
  // day and takes that of the lower one.
  const CellCase cases[] = {
      {"NAME", "abc*", "( NAME  like 'abc%')", "(Имя = 'abc*')"},
      {"NUM", "#5", "( NUM  <> 5)", "(Число <> 5)"},
      {"NUM", ">=10", "( NUM  >= 10)", "(Число >= 10)"},
      {"NUM", "  <3", "( NUM  < 3)", "(Число < 3)"},
      {"NAME", "<>x", "( NAME  <> 'x')", "(Имя <> 'x')"},
      {"NAME", "=a*", "( NAME  = 'a%')", "(Имя = 'a*')"},
      {"NUM", "1..5", "( NUM  >= 1 and NUM <= 5)", "(Число >= 1 и Число <= 5)"},
      {"NUM", "1,5..2,5", "( NUM  >= 1.5 and NUM <= 2.5)", "(Число >= 1,5 и Число <= 2,5)"},
      {"NUM", "2,5", "( NUM  = 2.5)", "(Число = 2,5)"},
      {"F", "1 000,5", "( F  = 1000.5)", "(F = 1000,5)"},
      {"F", "1 .. 2", "( F  >= 1 and F <= 2)", "(F >= 1 и F <= 2)"},
      {"NAME", "a;b;c", "( NAME  IN ('a','b','c'))", "(Имя из ('a','b','c'))"},
      {"NUM", "1;2,5", "( NUM  IN (1,2.5))", "(Число из (1,2,5))"},
      {"D", "01.02.2020;03.02.2020", "( D  IN ('2020-02-01','2020-02-03'))",
       "(Дата из ('01.02.2020','03.02.2020'))"},
      {"D", "01.02.2020..03.02.2020", "( D  >= '2020-02-01' and D <= '2020-02-03')",
       "(Дата >= '01.02.2020' и Дата <= '03.02.2020')"},
      {"D", " 01.02.2020 ", "( D  = '2020-02-01')", "(Дата = '01.02.2020')"},
      {"NAME", "null", "( NAME IS NULL)", "(Имя IS NULL)"},
      {"NUM", "Is Null", "( NUM IS NULL)", "(Число IS NULL)"},
      {"NAME", "O'Brien", "( NAME  like 'O''Brien')", "(Имя = 'O''Brien')"},
      {"NAME", "a..c", "( NAME  >= 'a' and NAME <= 'c')", "(Имя >= 'a' и Имя <= 'c')"},
      {"DT", "01.02.2020", "( cast(cast(cast(DT as float) as int) as datetime)  = '2020-02-01')",
       "(Время = '01.02.2020')"},
      {"DT", "01.02.2020 10:00", "( DT  = '2020-02-01 10:00:00')", "(Время = '01.02.2020 10:00')"},
      {"DT", "01.02.2020 10:00..12:00",
       "( DT  >= '2020-02-01 10:00:00' and DT <= '2020-02-01 12:00:00')",
       "(Время >= '01.02.2020 10:00' и Время <= '01.02.2020 12:00')"},
      {"DT", "01.02.2020..03.02.2020",
       "( cast(cast(cast(DT as float) as int) as datetime)  >= '2020-02-01' and "
       "cast(cast(cast(DT as float) as int) as datetime) <= '2020-02-03')",
       "(Время >= '01.02.2020' и Время <= '03.02.2020')"},
      // Only an administrator types raw SQL; anyone else searches for the text.
      {"NAME", "\\x' or 1=1", "( NAME  like '\\x'' or 1=1')", "(Имя = '\\x'' or 1=1')"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.cell);
    EXPECT_EQ(Filter(c.field, c.cell), c.sql);
    // Reads what the build inside Filter left behind, so it has to follow that call.
    EXPECT_EQ(condition.DisplayText(), c.display);
    EXPECT_FALSE(condition.ConditionError());
  }
  // Nothing clears the list in the loop, so this covers all the cases at once.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SearchConditionTest, ServerKindAndModesChangeTheText) {
  // The cut to a day depends on the server kind: a plain cast to date here, the casts through
  // float and int for dbkMSS.
  ServerKind = dbkPGS;
  EXPECT_EQ(Filter("DT", "01.02.2020"), "( cast(DT as date)  = '2020-02-01')");
  ServerKind = dbkMSS;

  AdminMode = true;
  // The backslash is dropped and the rest follows the column name unchanged, with no number check
  // and no quoting.
  EXPECT_EQ(Filter("NUM", "\\in (1,2)"), "( NUM in (1,2))");
  // The raw text follows the caption as typed.
  EXPECT_EQ(condition.DisplayText(), "(Числоin (1,2))");
  AdminMode = false;
  // Without AdminMode the same cell is an ordinary value, and NUM refuses it because it isn't a
  // number.
  EXPECT_EQ(Filter("NUM", "\\in (1,2)"), "unchanged");
  EXPECT_TRUE(condition.ConditionError());

  // The application server reads the decimal comma itself.
  SetConnType(ctSocket);
  EXPECT_EQ(Filter("NUM", "2,5"), "( NUM  = 2,5)");
  // Only the single value keeps its comma on this connection; the bounds of a range are still
  // written with a point.
  EXPECT_EQ(Filter("NUM", "1,5..2,5"), "( NUM  >= 1.5 and NUM <= 2.5)");
}

TEST_F(SearchConditionTest, AlternativesAndFieldsAreJoined) {
  // The empty alternative in the middle must leave no trace, or the SQL would hold an "or" with
  // nothing beside it. Alternatives are joined by "or" within one pair of brackets, fields by
  // "and" in row order.
  Row("NAME").Texts = {"a", "", "b"};
  Row("NUM").Texts = {"5"};
  std::string text;
  condition.BuildFilter(text);
  EXPECT_EQ(text, "( NAME  like 'a' or  NAME  like 'b') and ( NUM  = 5)");
  EXPECT_EQ(condition.DisplayText(), "(Имя = 'a' или Имя = 'b') и (Число = 5)");
  EXPECT_EQ(condition.FilterText(), text);

  // The second date-time alternative is cut to its day at its own name.
  for (auto& row : condition.Rows) row.Texts.clear();
  Row("DT").Texts = {"01.02.2020 10:00", "03.02.2020"};
  condition.BuildFilter(text);
  EXPECT_EQ(text,
            "( DT  = '2020-02-01 10:00:00' or  cast(cast(cast(DT as float) as int) as datetime)  "
            "= '2020-02-03')");
}

TEST_F(SearchConditionTest, GroupsAreMarkedAndCheckedTwice) {
  // A nonzero Role puts the row into a group, and the group leaves a marker with its number in the
  // SQL: Role 2 gives "(2=2)", even when its cells are empty.
  Row("NAME").Role = 1;
  Row("NUM").Role = 2;
  std::string text;
  condition.BuildFilter(text);
  EXPECT_EQ(text, "(1=1) and(2=2)");

  Row("NUM").Role = 0;
  condition.BuildFilter(text);
  EXPECT_EQ(text, "(1=1)");

  Row("NAME").Texts = {"a"};
  Row("D").Texts = {"01.02.2020"};
  condition.BuildFilter(text);
  // The marker comes after the condition of its group and before the next ungrouped field. It is
  // for the SQL alone: the readable text below has none.
  EXPECT_EQ(text, "( NAME  like 'a') and(1=1) and ( D  = '2020-02-01')");
  EXPECT_EQ(condition.DisplayText(), "(Имя = 'a') и (Дата = '01.02.2020')");

  Row("NAME").Texts.clear();
  Row("NUM").Role = 1;
  // The bad text is the second alternative of the second row, so both error positions, counted
  // from 0, are 1.
  Row("NUM").Texts = {"", "abc"};
  text = "kept";
  condition.BuildFilter(text);
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(condition.ConditionError());
  EXPECT_EQ(condition.ErrorRow(), 1);
  EXPECT_EQ(condition.ErrorItem(), 1);
  const std::string warning = "Неверное числовое значение \"abc\"";
  // A single build gives the warning twice, because the row belongs to a group. The ungrouped
  // cells of the next test warn once.
  EXPECT_EQ(warnings, (std::vector<std::string>{warning, warning}));
  // After a failed build there is no condition to save, so the result is null.
  EXPECT_EQ(condition.CreateSearchObject(), nullptr);
}

TEST_F(SearchConditionTest, FailedChecksWarnAndKeepTheText) {
  // The warning quotes the piece that failed, not always the whole cell: "1.." passes its lower
  // bound and fails on the empty upper one, so the quotes are empty. In "01.02.2020;" it is the
  // empty second list value.
  const struct {
    const char* field;
    const char* cell;
    const char* warning;
  } cases[] = {
      {"NUM", "abc", "Неверное числовое значение \"abc\""},
      {"NUM", ">=", "Неверное числовое значение \"\""},
      {"NUM", "1..", "Неверное числовое значение \"\""},
      {"NUM", "..5", "Неверное числовое значение \"\""},
      {"NUM", "1;;2", "Неверное числовое значение \"\""},
      {"NUM", "1,5,3", "Неверное числовое значение \"1,5,3\""},
      {"D", "32.13.2020", "Неверное значение даты \"32.13.2020\""},
      {"D", "01.02.2020;", "Неверное значение даты \"\""},
      {"DT", "01.02.2020 25:00", "Неверное значение даты/времени \"01.02.2020 25:00\""},
      {"D", "..", "Неверное значение даты \"\""},
      {"D", "\\1=1", "Неверное значение даты \"\\1=1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.cell);
    // The size check below expects the warning of this cell alone.
    warnings.clear();
    EXPECT_EQ(Filter(c.field, c.cell), "unchanged");
    EXPECT_TRUE(condition.ConditionError());
    EXPECT_EQ(condition.Rows[static_cast<std::size_t>(condition.ErrorRow())].Name, c.field);
    EXPECT_EQ(condition.ErrorItem(), 0);
    // ASSERT rather than EXPECT, since the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], c.warning);
  }
}

TEST_F(SearchConditionTest, StatePanelAddsTheStateName) {
  condition.HasStates = true;
  // The number of a state, not its place in the list, sets its position in StateFlags. Numbers 0,
  // 1 and 3 are checked and 2 is not, which gives "1101"; list order would give "1110". State 0 is
  // checked as well but adds no name to the filter.
  condition.States = {{"Черновик", 0, true}, {"Новый", 1, true}, {"Закрыт", 3, true},
                      {"Отменён", 2, false}};
  std::string text;
  condition.BuildFilter(text);
  EXPECT_EQ(text, "STATENAME='Новый' or STATENAME='Закрыт'");
  EXPECT_EQ(condition.DisplayText(), "Состояние='Новый' или Состояние='Закрыт'");
  EXPECT_EQ(condition.StateFlags(), "1101");

  Row("NAME").Texts = {"a"};
  condition.BuildFilter(text);
  // The brackets appear only beside another condition. Without them "and" would bind tighter than
  // "or", and the second state would match regardless of the name.
  EXPECT_EQ(text, "( NAME  like 'a') and (STATENAME='Новый' or STATENAME='Закрыт')");
  EXPECT_EQ(condition.DisplayText(),
            "(Имя = 'a') и (Состояние='Новый' или Состояние='Закрыт')");

  // Leaves only state 0 checked. The filter then compares with an empty name instead of vanishing,
  // which would show all the states.
  condition.States[1].Checked = condition.States[2].Checked = false;
  Row("NAME").Texts.clear();
  condition.BuildFilter(text);
  EXPECT_EQ(text, "STATENAME=''");
  EXPECT_EQ(condition.StateFilterText(), "Состояние=''");
  EXPECT_EQ(condition.StateFlags(), "1000");

  // AllChecked overrides the single check marks: no state condition and no flags.
  condition.AllChecked = true;
  condition.BuildFilter(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(condition.StateFlags(), "");
}

TEST_F(SearchConditionTest, ListConditionStaysWhenTheGridIsEmptied) {
  TQELSearchObjects objects(nullptr);
  TQELSearchObject* fixed = objects.Add();
  fixed->SetFixed(true);
  fixed->SetCondition("KIND=1");
  fixed->SetDisplayText("Вид=1");
  condition.SearchObjects = &objects;
  condition.CurrentObject = fixed;
  std::string text;
  // The grid has no cells, so the text comes from the fixed entry. The build also adds a second,
  // empty entry to the list but leaves the fixed one selected.
  condition.BuildFilter(text);
  EXPECT_EQ(text, "KIND=1");
  EXPECT_EQ(condition.DisplayText(), "Вид=1");
  ASSERT_EQ(objects.Count(), 2);
  EXPECT_EQ(objects.GetItem(1)->Condition(), "");
  EXPECT_FALSE(objects.GetItem(1)->Selected());
  EXPECT_EQ(objects.FindSelected(), fixed);
  // Once more: the empty condition is found again, not added.
  condition.BuildFilter(text);
  EXPECT_EQ(objects.Count(), 2);
}

TEST_F(SearchConditionTest, SavedConditionHoldsTheCells) {
  Row("NAME").Texts = {"a", "b"};
  Row("NUM").Texts = {"", "5"};
  std::string text;
  condition.BuildFilter(text);
  // The caller owns the object that is returned, hence the unique_ptr.
  std::unique_ptr<TQELSearchObject> obj(condition.CreateSearchObject());
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->Condition(), text);
  EXPECT_EQ(obj->DisplayText(), condition.DisplayText());
  // Two cells of NAME and one of NUM: the empty alternative isn't stored. It still counts for the
  // position, so "5" keeps index 1 within its row, and NUM is itself row 1.
  ASSERT_EQ(obj->Cells()->Count(), 3);
  const TQELSearchObjectCell* last = obj->Cells()->GetItem(2);
  EXPECT_EQ(last->ItemIndex(), 1);
  EXPECT_EQ(last->VectorIndex(), 1);
  EXPECT_EQ(last->FieldName(), "NUM");
  EXPECT_EQ(last->CellText(), "5");
}

// Removes the quoted literals of `sql`; false when a literal is left open.
bool StripLiterals(const std::string& sql, std::string& rest) {
  rest.clear();
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '\'') {
      rest += sql[i];
      continue;
    }
    // Starts behind the opening quote and runs to the closing one. A doubled quote is part of the
    // value and is skipped as a pair: "a'b''c'd" leaves "a''d".
    for (++i;; ++i) {
      if (i >= sql.size()) return false;
      if (sql[i] != '\'') continue;
      if (i + 1 < sql.size() && sql[i + 1] == '\'') {
        ++i;
        continue;
      }
      break;
    }
    // An empty literal stands in for the removed one, so the words on either side can't run
    // together into one.
    rest += "''";
  }
  return true;
}

// Outside its literals the SQL holds nothing but the builder's own words.
void ExpectOnlyLiteralsCarryUserText(const std::string& sql, const std::string& cell) {
  SCOPED_TRACE(cell);
  std::string rest;
  // ASSERT leaves only this helper, not the calling test; an open literal makes the word check
  // below pointless.
  ASSERT_TRUE(StripLiterals(sql, rest)) << sql;
  std::string words;
  // Turns the punctuation the builder uses into blanks. Any other character, such as a backslash
  // or a semicolon, stays and shows up as an unexpected word.
  for (char c : rest) words += std::string("()<>=,'").find(c) == std::string::npos ? c : ' ';
  for (std::size_t at = 0; at < words.size();) {
    const auto start = words.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    // The last word has no blank behind it: find then gives npos, and min cuts that to the end of
    // the text.
    const auto end = std::min(words.size(), words.find(' ', start));
    const std::string word = words.substr(start, end - start);
    EXPECT_TRUE(word == "NAME" || word == "like" || word == "IN" || word == "and" ||
                word == "or")
        << word << " in " << sql;
    at = end;
  }
}

TEST_F(SearchConditionTest, UserTextReachesSqlOnlyInsideOneLiteral) {
  const std::vector<std::string> pieces = {"'", "''", "\\", "--", ";", "..", "*", "%", "\"",
                                           "#", "<", ">", "=", " ", "Ж", "я", "1", ",", ".",
                                           "/*", "\t", "\n", "`"};
  // A fixed seed gives the same cells on each run, so a failure can be repeated.
  std::mt19937 random(20201214);
  for (int round = 0; round < 400; ++round) {
    std::string cell;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) cell += pieces[random() % pieces.size()];
    ExpectOnlyLiteralsCarryUserText(Filter("NAME", cell), cell);
    // The joined forms force the list and range branches, which quote several values each. Random
    // pieces alone would reach them less often.
    ExpectOnlyLiteralsCarryUserText(Filter("NAME", cell + ";" + cell), cell);
    ExpectOnlyLiteralsCarryUserText(Filter("NAME", cell + ".." + cell), cell);
  }
  // A text field accepts whatever is typed, so none of these cells may raise a warning.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SearchConditionTest, MalformedCellsGiveWellFormedConditions) {
  // Separators without values, operators without operands, control characters, and long cells
  // around 1000 characters, some made only of quotes or separators.
  const std::vector<std::string> cells = {
      "..", "a;;b", ";", ";;;", ">", "<=", "#", "=", "   ", "\x01\x02", std::string(999, 'x'),
      std::string(1000, '\''), ">" + std::string(1200, 'y'), std::string(1001, ';'),
      std::string(600, '.') + "'"};
  for (const std::string& cell : cells) {
    const std::string sql = Filter("NAME", cell);
    EXPECT_FALSE(condition.ConditionError());
    ExpectOnlyLiteralsCarryUserText(sql, cell.substr(0, 20));
    for (const char* field : {"NUM", "F", "D", "DT"}) {
      warnings.clear();
      const std::string text = Filter(field, cell);
      std::string rest;
      EXPECT_TRUE(StripLiterals(text, rest)) << text;
      // Whether a field accepts such a cell is left open. If it refuses, the text must be
      // untouched and exactly one warning given.
      if (condition.ConditionError()) {
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(warnings.size(), 1u);
      }
    }
  }
}

TEST(SearchConditionApplyTest, WithoutFilterParameterTheDataSetFiltersItself) {
  TMemDataSet table(nullptr);
  table.FieldDefs()->Add("NAME", ftString, 30);
  table.CreateDataSet();
  for (const char* name : {"abc", "abd", "xyz"}) table.AppendRecord({Variant(name)});
  // The condition comes built in the filter's own language and goes in as
  // it is: a "%" of a value is not made a wildcard.
  EXPECT_TRUE(ApplySearchCondition(&table, "( NAME  like 'ab*')"));
  EXPECT_EQ(table.Filter(), "( NAME  like 'ab*')");
  EXPECT_TRUE(table.Filtered());
  EXPECT_FALSE(ApplySearchCondition(&table, "( NAME  like 'ab*')"));
  EXPECT_TRUE(ApplySearchCondition(&table, "( NAME  = '50%')"));
  EXPECT_EQ(table.Filter(), "( NAME  = '50%')");
  // Empty text counts as a change too, and it switches filtering off rather than leaving an empty
  // filter active.
  EXPECT_TRUE(ApplySearchCondition(&table, ""));
  EXPECT_EQ(table.Filter(), "");
  EXPECT_FALSE(table.Filtered());
}

}  // namespace
}  // namespace qel
