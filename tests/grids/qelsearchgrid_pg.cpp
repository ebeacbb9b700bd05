// The conditions the search builds run on the server: a list function that
// applies its FILTER the way the program's list functions do.
#include "grids/qelsearchgrid.h"
#include "grids/qeldbnodeobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pgtest.h"
#include "core/qelcls.h"
#include "data/qelzeos.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/forms.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"

namespace qel {
namespace {

// Called anew for each statement, so set-up and clean-up rely on getting the same name each time.
std::string SearchSchemaName() { return pgtest::UniqueName("qel_search"); }

// The function pastes the filter into its query as text, so the conditions are really parsed by
// the server. A NULL filter becomes 'true' and gives all the rows, and the order by id makes the
// id lists comparable. Row 4 has no number and no date, to show how NULL behaves.
const char* const kSearchSchema = R"(
CREATE TABLE person (id integer, name varchar(40), num integer, born timestamp);
INSERT INTO person VALUES
  (1, 'abc', 1, '2020-02-01 10:30'), (2, 'abd', 5, '2020-02-01 13:00'),
  (3, 'O''Brien', 7, '2020-02-03 09:00'), (4, 'xyz', NULL, NULL);
CREATE FUNCTION person_list(filter text) RETURNS SETOF person LANGUAGE plpgsql AS $$
BEGIN
  RETURN QUERY EXECUTE 'SELECT * FROM person WHERE ' || coalesce(filter, 'true') || ' ORDER BY id';
END $$;
)";

// Gives each test its own connection, a fresh schema with four persons and an open query on
// person_list. Search takes one cell all the way: build the condition, apply it to the FILTER
// parameter, reopen the query and collect the ids.
class SearchPgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Stands before any global is changed: if set-up ends here, there is no connection, and
    // TearDown returns without restoring anything.
    QEL_NEED_PG();
    savedKind_ = ServerKind;
    ServerKind = dbkPGS;
    savedHook_ = SetModalHook([this](TModalRequest& request) -> Integer {
      warnings.push_back(request.Text);
      return 1;
    });
    connection_ = std::make_unique<TZConnection>(nullptr);
    connection_->SetProtocol("postgresql-8");
    connection_->SetHostName(pgtest::Setting("host"));
    const std::string port = pgtest::Setting("port");
    // stoi throws on an empty string, so a port that isn't set is passed as 0.
    connection_->SetPort(port.empty() ? 0 : std::stoi(port));
    connection_->SetDatabase(pgtest::Setting("dbname"));
    connection_->SetUser(pgtest::Setting("user"));
    connection_->SetPassword(pgtest::Setting("password"));
    connection_->Connect();
    // Clears what an aborted run may have left. The search path must be set before the script
    // runs, because its table and function names carry no schema.
    connection_->ExecuteDirect("DROP SCHEMA IF EXISTS " + SearchSchemaName() + " CASCADE");
    connection_->ExecuteDirect("CREATE SCHEMA " + SearchSchemaName());
    connection_->ExecuteDirect("SET search_path TO " + SearchSchemaName());
    connection_->ExecuteDirect(kSearchSchema);
    query_ = std::make_unique<TQELZeosQLocation>(nullptr);
    query_->SetConnection(connection_.get());
    query_->SQL()->SetText("SELECT id FROM person_list(:FILTER)");
    query_->Open();
    condition.Rows = {{"name", "Имя", 0, "", ftString, {}},
                      {"num", "Число", 0, "", ftInteger, {}},
                      {"born", "Родился", 0, "dd.mm.yyyy hh:nn", ftDateTime, {}}};
  }
  void TearDown() override {
    if (!connection_) return;
    // The query goes before its connection, and the schema is dropped while the connection still
    // lives. Left to the destructors, connection_ would go first, as it is declared after query_.
    query_.reset();
    connection_->ExecuteDirect("DROP SCHEMA IF EXISTS " + SearchSchemaName() + " CASCADE");
    connection_.reset();
    SetModalHook(savedHook_);
    ServerKind = savedKind_;
  }

  // Builds the condition of one cell and applies it; the ids that come back.
  std::string Search(const std::string& field, const std::string& cell) {
    // The other rows are emptied, so conditions from an earlier search don't pile up.
    for (TQELSearchRow& row : condition.Rows) row.Texts = row.Name == field ? std::vector<std::string>{cell}
                                                                          : std::vector<std::string>{};
    std::string text;
    condition.BuildFilter(text);
    EXPECT_FALSE(condition.ConditionError()) << cell;
    ApplySearchCondition(query_.get(), text);
    // The plain query has no reload of its own (a list's data set re-reads
    // itself), so the test opens it again with the parameter as applied.
    query_->Close();
    query_->Open();
    return Ids();
  }
  // Joins the ids with commas in query order, for example "1,2"; no rows give an empty string.
  std::string Ids() {
    std::string ids;
    for (query_->First(); !query_->Eof(); query_->Next())
      ids += (ids.empty() ? "" : ",") + query_->FieldByName("id")->AsString();
    return ids;
  }

  TQELSearchCondition condition;
  std::vector<std::string> warnings;
  std::unique_ptr<TQELZeosQLocation> query_;
  std::unique_ptr<TZConnection> connection_;

private:
  Integer savedKind_ = 0;
  TModalHook savedHook_;
  // Must stay above scope_, which is initialised from it: members are built in the order of
  // declaration.
  TFormatSettings settings_ = [] {
    TFormatSettings s = DefaultFormatSettings();
    s.DecimalSeparator = '.';
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "dd.mm.yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
  }();
  FormatSettingsScope scope_{settings_};
};

TEST_F(SearchPgTest, BuiltConditionsRunOnTheServer) {
  // FILTER has no value yet, so the function sees NULL and lists everybody.
  EXPECT_EQ(Ids(), "1,2,3,4");
  // "#5" finds 1 and 3 but not 4, because NULL <> 5 isn't true in SQL. The bare day finds both
  // 10:30 and 13:00, while the range from 10:00 to 12:00 finds only the first. The cell with
  // quotes and "or" remains one value and matches no name. The empty cell has to be last, as the
  // check after the loop expects FILTER to be NULL again.
  const struct {
    const char* field;
    const char* cell;
    const char* ids;
  } cases[] = {
      {"name", "ab*", "1,2"},
      {"name", "O'Brien", "3"},
      {"name", "abc;xyz", "1,4"},
      {"name", "abc..abd", "1,2"},
      {"num", "null", "4"},
      {"num", ">=5", "2,3"},
      {"num", "#5", "1,3"},
      {"num", "1..5", "1,2"},
      {"num", "1;7", "1,3"},
      {"born", "01.02.2020", "1,2"},
      {"born", "01.02.2020 10:00..12:00", "1"},
      {"born", "01.02.2020..03.02.2020", "1,2,3"},
      {"name", "x' or 'a'='a", ""},
      {"name", "", "1,2,3,4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.cell);
    EXPECT_EQ(Search(c.field, c.cell), c.ids);
  }
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(query_->Params()->FindParam("FILTER")->IsNull());
}

TEST_F(SearchPgTest, FilterParameterChangesOnlyWhenTheTextDoes) {
  TParam* filter = query_->Params()->FindParam("FILTER");
  EXPECT_TRUE(ApplySearchCondition(query_.get(), "( name  like 'ab%')"));
  EXPECT_EQ(filter->AsString(), "( name  like 'ab%')");
  EXPECT_EQ(filter->DataType(), ftString);
  // The same text again reports no change, which tells a caller that nothing needs reloading.
  EXPECT_FALSE(ApplySearchCondition(query_.get(), "( name  like 'ab%')"));
  // No blank: group markers alone, no condition at all.
  EXPECT_TRUE(ApplySearchCondition(query_.get(), "(1=1)"));
  EXPECT_TRUE(filter->IsNull());
  // The parameter is already NULL from the markers, so empty text changes nothing.
  EXPECT_FALSE(ApplySearchCondition(query_.get(), ""));
  EXPECT_TRUE(filter->IsNull());
  // With a FILTER parameter present the condition goes there, and the data set's own Filter stays
  // empty.
  EXPECT_EQ(query_->Filter(), "");
}

// Only "*" is the user's wildcard: "_" and "%" typed in a value match
// themselves, escaped as the server kind reads them.
TEST_F(SearchPgTest, OnlyTheStarIsAWildcardOtherCharactersMatchThemselves) {
  // Near misses for the wildcards: an unescaped "_" would let "R_w1" find Row1 as well, and an
  // unescaped "%" would let "50%" find 500.
  connection_->ExecuteDirect(
      "INSERT INTO person VALUES (5, 'Row1', NULL, NULL), (6, 'R_w1', NULL, NULL), "
      "(7, '50%', NULL, NULL), (8, '500', NULL, NULL), (9, 'R?w1', NULL, NULL)");
  // After "=" the value is compared, not matched as a pattern, so "_" needs no escape there. "R*1"
  // finds 5, 6 and 9, since the star covers any characters between.
  const struct {
    const char* cell;
    const char* ids;
    const char* sql;
    const char* readable;  // what is searched: "*" the wildcard, every other character itself
  } cases[] = {
      {"R_w1", "6", "( name  like 'R\\_w1')", "(Имя = 'R_w1')"},
      {"R_*", "6", "( name  like 'R\\_%')", "(Имя = 'R_*')"},
      {"50%", "7", "( name  like '50\\%')", "(Имя = '50%')"},
      {"*%", "7", "( name  like '%\\%')", "(Имя = '*%')"},
      {"R?w1", "9", "( name  like 'R?w1')", "(Имя = 'R?w1')"},
      {"R*1", "5,6,9", "( name  like 'R%1')", "(Имя = 'R*1')"},
      {"=R_w1", "6", "( name  = 'R_w1')", "(Имя = 'R_w1')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(Search("name", c.cell), c.ids);
    EXPECT_EQ(condition.FilterText(), c.sql);
    EXPECT_EQ(condition.DisplayText(), c.readable);
  }
  EXPECT_EQ(condition.DisplayText(), "(Имя = 'R_w1')");
  EXPECT_TRUE(warnings.empty());

  // The other servers' ways of saying the same.
  ServerKind = dbkMSS;
  // Each special character gets its own brackets, and so does "[", which would otherwise open a
  // set; the lone "]" needs none. Only the star at the end becomes a bare "%".
  EXPECT_EQ(SearchLikePattern("R_w[1]%*"), "R[_]w[[]1][%]%");
  EXPECT_EQ(SearchLikeEscapeClause("R[_]w1"), "");
  ServerKind = dbkORA;
  EXPECT_EQ(SearchLikePattern("R_w1*"), "R\\_w1%");
  // Oracle has no default escape character for like, so the clause has to name it, but only when
  // the pattern really holds an escape.
  EXPECT_EQ(SearchLikeEscapeClause("R\\_w1%"), " escape '\\'");
  EXPECT_EQ(SearchLikeEscapeClause("Rw1%"), "");
}

// A state's caption is a value like any other: its apostrophe stays inside
// the literal, and the condition runs on the server.
TEST_F(SearchPgTest, StateCaptionsAreQuotedAsValues) {
  condition.HasStates = true;
  condition.States = {{"Все", 0, false}, {"Don't care", 1, true}, {"Новый", 2, false}, {"O'Neil", 3, true}};
  std::string text;
  condition.BuildFilter(text);
  EXPECT_EQ(text, "STATENAME='Don''t care' or STATENAME='O''Neil'");
  EXPECT_EQ(condition.StateFilterText(), "Состояние='Don''t care' или Состояние='O''Neil'");
  EXPECT_EQ(condition.StateFlags(), "0101");
  std::unique_ptr<TZQuery> states(Create<TZQuery>(nullptr));
  states->SetConnection(connection_.get());
  // The value list serves as a table with a statename column, so the built text runs unchanged.
  // "Новый" is in it but not checked, and so must not come back.
  states->SQL()->SetText("SELECT statename FROM (VALUES ('Don''t care'), ('Новый'), ('O''Neil')) "
                         "AS s(statename) WHERE " + text + " ORDER BY 1");
  states->Open();
  std::vector<std::string> found;
  for (; !states->Eof(); states->Next()) found.push_back(states->Fields()->Fields(0)->AsString());
  EXPECT_EQ(found, (std::vector<std::string>{"Don't care", "O'Neil"}));
}

// A number goes into the SQL as written, so only a number passes: digits,
// a sign, one separator and a whole exponent.
TEST_F(SearchPgTest, OnlyRealNumbersPassTheNumberCheck) {
  // Point and comma both serve as separator, digits may be absent on one side of it, and blanks
  // around the number are allowed.
  for (const char* good : {"5", "-5", "+5", "5.25", "5,25", ".5", "5.", "1e3", "1E+3", "-2.5e-3", " 7 "}) {
    warnings.clear();
    EXPECT_TRUE(CheckFloatText(good)) << good;
    EXPECT_TRUE(warnings.empty()) << good;
  }
  // Words such as "nan" and "inf", and hex like "0x10", are read as numbers by some parsers, so
  // they are listed here. "1e3.5" fails because the exponent must be whole.
  for (const char* bad : {"nan", "NaN", "inf", "-inf", "infinity", ".", "+", "", "1e+", "1e", "e5",
                          "1.2.3", "1,2,3", "1.2,3", "0x10", "1 2", "5;", "1e3.5"}) {
    warnings.clear();
    EXPECT_FALSE(CheckFloatText(bad)) << bad;
    // The warning repeats the text exactly as passed in, and it comes once.
    EXPECT_EQ(warnings, std::vector<std::string>{std::string("Неверное числовое значение \"") + bad + "\""})
        << bad;
  }
  // Refused values never reach the server; real ones do.
  EXPECT_EQ(Search("num", "7e0"), "3");
  EXPECT_EQ(Search("num", "5.0"), "2");
}

}  // namespace
}  // namespace qel
