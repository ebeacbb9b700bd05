// Cross expansions over hand tables: the fields bound as the CROSS keys set
// them, records fed one by one as the reader feeds them, and the cases, the
// column clones and the case grids that come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeysCross.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Cross.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_SaveTtls.h"
#include "tests/report/model/lirn_cross_fixture.h"

namespace qel {
namespace {

using test::LirnCrossTest;
using test::TRecord;

// Case keys come out sorted whatever order the records arrive in: C, A, D, B, A, C makes four
// cases, A to D or D to A, by binary search and by scan alike.
TEST_F(LirnCrossTest, AutomaticCasesStandSortedAndTakeTheirRecordsValues) {
  struct Case {
    const char* name;
    bool ascending;
    bool fillEmpty;  // forces the linear scan
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"binary ascending", true, false, {"A", "B", "C", "D"}},
      {"binary descending", false, false, {"D", "C", "B", "A"}},
      {"scan ascending", true, true, {"A", "B", "C", "D"}},
      {"scan descending", false, true, {"D", "C", "B", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework runs SetUp once per test and not per pass, so the loop renews the fixture
    // itself; otherwise the crosses of the last pass would still be there.
    TearDown();
    SetUp();
    THors& cross = Cross("REGION", "AMOUNT");
    cross.Ascending = c.ascending;
    cross.FillEmpty = c.fillEmpty;
    // FillEmpty has to be set before Prepare, which settles BinarySearch from it.
    Prepare(cross);
    EXPECT_EQ(cross.BinarySearch, !c.fillEmpty);
    EXPECT_FALSE(FindCol(Part().FCols, "REGION")->Visible);  // head fields are hidden
    const std::vector<TRecord> records = {
        {"C", 1, 3}, {"A", 1, 1}, {"D", 1, 4}, {"B", 1, 2}, {"A", 2, 10}, {"C", 2, 30}};
    const std::vector<THor*> taken = Feed(cross, records);
    EXPECT_EQ(CaseKeys(cross), c.keys);
    ASSERT_EQ(taken.size(), records.size());
    for (size_t i = 0; i < taken.size(); ++i) {
      ASSERT_NE(taken[i], nullptr);
      EXPECT_EQ(taken[i]->Conds.front().Bound1.AsString(), records[i].region);
    }
    // The last record's amount is in its case's column, the other cases'
    // columns are untouched in this row.
    for (const auto& item : cross.Items) {
      const Variant& value = item->BodyCols.front()->Value;
      if (item.get() == taken.back())
        EXPECT_EQ(value.AsDouble(), 30);
      else
        EXPECT_TRUE(value.IsNull());
    }
    // FindCaseByHeadValue finds made cases and makes none; it stops at the
    // first case the value sorts before, in either order.
    EXPECT_EQ(FindCaseByHeadValue(cross, {Variant("B")}), c.ascending ? cross.GetItem(1) : nullptr);
    // The first key is found in both orders, as it equals case 0 before anything can stop the
    // scan. In D, C, B, A the B was missed above because it already sorts before D. BB makes no
    // case, so the count stays 4.
    EXPECT_EQ(FindCaseByHeadValue(cross, {Variant(c.keys[0])}), cross.GetItem(0));
    EXPECT_EQ(FindCaseByHeadValue(cross, {Variant("BB")}), nullptr);
    EXPECT_EQ(cross.Count(), 4);
  }
}

// Records come as B, C, A, so the case made last goes to the front and its columns have to move
// there too. With ArrangeXYXY each case keeps its fields side by side; without it the AMOUNT
// columns of all cases precede the QTY columns.
TEST_F(LirnCrossTest, ArrangeKeepsCaseBlocksOrEqualFieldsTogether) {
  struct Case {
    bool xyxy;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {true, {"AMOUNT1", "QTY1", "AMOUNT2", "QTY2", "AMOUNT3", "QTY3"}},
      {false, {"AMOUNT1", "AMOUNT2", "AMOUNT3", "QTY1", "QTY2", "QTY3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xyxy);
    TearDown();
    SetUp();
    THors& cross = Cross("REGION", "AMOUNT,QTY");
    cross.ArrangeXYXY = c.xyxy;
    Prepare(cross);
    Feed(cross, {{"B", 1, 2}, {"C", 1, 3}, {"A", 1, 1}});
    EXPECT_EQ(ColumnOrder(cross), c.order);
    // The clones are the part's columns and point at their cases.
    for (const auto& item : cross.Items)
      for (size_t b = 0; b < item->BodyCols.size(); ++b) {
        EXPECT_EQ(item->BodyCols[b]->HorCase, item.get());
        EXPECT_EQ(item->BodyCols[b]->HorBodyIndex, static_cast<std::int32_t>(b));
        EXPECT_GE(Part().FCols.IndexOf(item->BodyCols[b]), 0);
      }
  }
}

// Brackets turned inwards make a range, turned outwards what lies outside it; a square bracket
// takes the bound itself and a round one does not. So ](:1,5 accepts 1 and 6 but not 5. Null
// counts as lower than the numbers: it meets <=:5 and ][:1,5 but not >=:5. It also meets <>:2,3,
// and =:NULL accepts it but not 0.
TEST_F(LirnCrossTest, ConditionsOfEverySign) {
  struct Case {
    const char* cond;
    std::vector<Variant> in, out;
  };
  const Case cases[] = {
      {"[]:1,5", {Variant(1), Variant(5), Variant(3)}, {Variant(0), Variant(6), Variant::Null()}},
      {"[):1,5", {Variant(1), Variant(4)}, {Variant(5)}},
      {"(]:1,5", {Variant(5), Variant(2)}, {Variant(1)}},
      {"():1,5", {Variant(2)}, {Variant(1), Variant(5)}},
      {"][:1,5", {Variant(1), Variant(5), Variant(0), Variant(6), Variant::Null()}, {Variant(3)}},
      {")(:1,5", {Variant(0), Variant(6)}, {Variant(1), Variant(5), Variant(3)}},
      {"](:1,5", {Variant(1), Variant(6)}, {Variant(5), Variant(3)}},
      {")[:1,5", {Variant(0), Variant(5)}, {Variant(1), Variant(3)}},
      {">=:5", {Variant(5), Variant(6)}, {Variant(4), Variant::Null()}},
      {">:5", {Variant(6)}, {Variant(5)}},
      {"<=:5", {Variant(5), Variant(4), Variant::Null()}, {Variant(6)}},
      {"<:5", {Variant(4)}, {Variant(5)}},
      {"=:2,3", {Variant(2), Variant(3)}, {Variant(1), Variant::Null()}},
      {"=:2", {Variant(2)}, {Variant(3), Variant::Null()}},
      {"<>:2,3", {Variant(1), Variant::Null()}, {Variant(2), Variant(3)}},
      {"=:NULL", {Variant::Null()}, {Variant(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    TearDown();
    SetUp();
    THors& cross = Cross("MONTH", "AMOUNT");
    AddCrossCase(run_, false, c.cond, "x");
    Prepare(cross);
    ASSERT_EQ(cross.Count(), 1);
    const TCrossCaseCond& cond = cross.GetItem(0)->Conds.at(0);
    for (const Variant& v : c.in) EXPECT_TRUE(MatchCaseCond(cross, v, cond)) << v.AsString();
    for (const Variant& v : c.out) EXPECT_FALSE(MatchCaseCond(cross, v, cond)) << v.AsString();
  }
}

TEST_F(LirnCrossTest, EqualSignsBecomeValueListsOrAnAutomaticEqual) {
  THors& cross = Cross("REGION", "AMOUNT");
  // One value after the equal sign becomes hsAutoEqual with the value in Bound1; several become
  // hsEqual with a Values list. The blank after the comma is dropped, since the record B lands in
  // the first case.
  AddCrossCase(run_, false, "=:A, B", "ab");
  AddCrossCase(run_, false, "=:C", "c");
  AddCrossCase(run_, false, "<>:A,B,C", "rest");
  Prepare(cross);
  ASSERT_EQ(cross.Count(), 3);
  EXPECT_EQ(cross.GetItem(0)->Conds[0].Sign, hsEqual);
  EXPECT_EQ(cross.GetItem(0)->Conds[0].Values.size(), 2U);
  EXPECT_EQ(cross.GetItem(1)->Conds[0].Sign, hsAutoEqual);
  EXPECT_EQ(cross.GetItem(1)->Conds[0].Bound1.AsString(), "C");
  EXPECT_EQ(cross.GetItem(2)->Conds[0].Sign, hsNoEqual);
  EXPECT_FALSE(cross.UniqueCases);  // "<>" is taken to overlap
  // B and A meet the list of the first case, C the single value of the second, and Z is left to
  // the <> case.
  const std::vector<THor*> taken =
      Feed(cross, {{"B", 1, 1}, {"C", 1, 2}, {"Z", 1, 3}, {"A", 1, 4}});
  EXPECT_EQ(taken, (std::vector<THor*>{cross.GetItem(0), cross.GetItem(1), cross.GetItem(2),
                                       cross.GetItem(0)}));
  // Titles come from the cases.
  EXPECT_EQ(cross.GetItem(0)->BodyCols[0]->Caption, "ab");
  EXPECT_EQ(cross.GetItem(2)->BodyCols[0]->Caption, "rest");
}

TEST_F(LirnCrossTest, TypedBoundsFollowThePrefixOrTheHeadField) {
  THors& cross = Cross("MONTH", "AMOUNT");
  // The prefix decides the type of a bound: i: gives an integer, s: a string even for digits.
  // Without one, as in <:4, the bound takes the type of the head field MONTH.
  AddCrossCase(run_, false, "[]:i:2,3", "a");
  AddCrossCase(run_, false, ">:s:5", "b");
  AddCrossCase(run_, false, "<:4", "c");
  Prepare(cross);
  EXPECT_EQ(cross.GetItem(0)->Conds[0].Bound1.VarType(), varInteger);
  EXPECT_EQ(cross.GetItem(1)->Conds[0].Bound1.VarType(), varString);
  EXPECT_EQ(cross.GetItem(2)->Conds[0].Bound1.VarType(), varInteger);
  EXPECT_EQ(cross.GetItem(0)->Conds[0].Bound2.AsInteger(), 3);
  // Overlapping ranges: a record fills every case it meets.
  EXPECT_FALSE(cross.UniqueCases);
}

// "d:" makes a date of a bound, whatever the head field's type; a date
// record value is then ordered against it.
TEST_F(LirnCrossTest, DateBoundsMatchDateValues) {
  // Dates in the program's short form.
  const auto day = [](int month, int d) { return "d:" + DateToStr(EncodeDate(2024, month, d)); };
  // The three cases adjoin without overlapping: January up to but not including 1 February, that
  // day alone, then 2 February onwards.
  THors& cross = Cross("MONTH", "AMOUNT");
  AddCrossCase(run_, false, "[):" + day(1, 1) + "," + day(2, 1), "jan");
  AddCrossCase(run_, false, "=:" + day(2, 1), "feb1");
  AddCrossCase(run_, false, ">=:" + day(2, 2), "later");
  Prepare(cross);
  ASSERT_EQ(cross.Count(), 3);
  const TCrossCaseCond& jan = cross.GetItem(0)->Conds.at(0);
  EXPECT_EQ(jan.Bound1.VarType(), varDate);
  EXPECT_EQ(jan.Bound1.AsDate(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(jan.Bound2.AsDate(), EncodeDate(2024, 2, 1));
  const TCrossCaseCond& feb = cross.GetItem(1)->Conds.at(0);
  EXPECT_EQ(feb.Sign, hsAutoEqual);
  const TCrossCaseCond& later = cross.GetItem(2)->Conds.at(0);
  const Variant first = Variant::FromDate(EncodeDate(2024, 1, 1));
  // Noon on 31 January. The time of day is a fraction added to the date, so it stays below the
  // open bound of 1 February, where a closed bound at 31 January would lose it.
  const Variant end = Variant::FromDate(EncodeDate(2024, 1, 31) + 0.5);
  const Variant february = Variant::FromDate(EncodeDate(2024, 2, 1));
  const Variant march = Variant::FromDate(EncodeDate(2024, 3, 5));
  EXPECT_TRUE(MatchCaseCond(cross, first, jan));
  EXPECT_TRUE(MatchCaseCond(cross, end, jan));
  EXPECT_FALSE(MatchCaseCond(cross, february, jan));
  EXPECT_TRUE(MatchCaseCond(cross, february, feb));
  EXPECT_FALSE(MatchCaseCond(cross, march, feb));
  EXPECT_TRUE(MatchCaseCond(cross, march, later));
  EXPECT_FALSE(MatchCaseCond(cross, first, later));
  EXPECT_FALSE(MatchCaseCond(cross, Variant::Null(), jan));
}

TEST_F(LirnCrossTest, OverlappingCasesAllTakeTheRecordAndUnmatchedRecordsGoNowhere) {
  THors& cross = Cross("REGION", "AMOUNT");
  AddCrossCase(run_, false, "=:A,B", "ab");
  AddCrossCase(run_, false, "=:B,C", "bc");
  Prepare(cross);
  EXPECT_FALSE(cross.UniqueCases);
  // B meets both conditions and is counted in both cases, yet only the last one is returned. Z
  // meets neither; with fixed cases and no Else a record makes no new case, so the result is
  // nullptr and the count stays 2.
  const std::vector<THor*> taken = Feed(cross, {{"B", 1, 7}, {"Z", 1, 8}});
  EXPECT_EQ(taken[0], cross.GetItem(1));  // the last case it met
  EXPECT_EQ(cross.GetItem(0)->RowRecords, 1);
  EXPECT_EQ(cross.GetItem(1)->RowRecords, 1);
  EXPECT_EQ(taken[1], nullptr);
  EXPECT_EQ(cross.Count(), 2);
}

// Else works in two ways. AllInOne puts what no other case takes into one case, so Q and R share
// it, and its titles follow the colon. AutoCross makes a new case for each new value.
TEST_F(LirnCrossTest, ElseCollectsTheRestOrMakesAutomaticCasesAtItsPlace) {
  {
    THors& cross = Cross("REGION", "AMOUNT,QTY");
    AddCrossCase(run_, false, "=:A", "a1,a2");
    AddCrossCase(run_, true, "", "AllInOne:X,Y");
    Prepare(cross);
    const std::vector<THor*> taken = Feed(cross, {{"A", 1, 1}, {"Q", 1, 2}, {"R", 1, 3}});
    EXPECT_EQ(taken, (std::vector<THor*>{cross.GetItem(0), cross.GetItem(1), cross.GetItem(1)}));
    EXPECT_EQ(cross.GetItem(1)->BodyCols[0]->Caption, "X");
    EXPECT_EQ(cross.GetItem(1)->BodyCols[1]->Caption, "Y");
  }
  {
    TearDown();
    SetUp();
    THors& cross = Cross("REGION", "AMOUNT");
    AddCrossCase(run_, false, "=:A", "");  // an empty title keeps the column's
    AddCrossCase(run_, true, "", "AutoCross");
    AddCrossCase(run_, false, "=:Z", "z");
    Prepare(cross);
    EXPECT_TRUE(cross.ElseAutoAmongFixed);
    EXPECT_FALSE(cross.BinarySearch);
    EXPECT_EQ(cross.GetItem(0)->BodyCols[0]->Caption, "tAMOUNT");
    // M, C and P get new cases, sorted among themselves and kept between the fixed A and Z,
    // because Else was added between those two. The records A and Z find their fixed cases and
    // make none.
    Feed(cross, {{"M", 1, 1}, {"A", 1, 2}, {"C", 1, 3}, {"Z", 1, 4}, {"P", 1, 5}});
    EXPECT_EQ(CaseKeys(cross), (std::vector<std::string>{"A", "C", "M", "P", "Z"}));
    EXPECT_TRUE(cross.GetItem(0)->Fixed);
    EXPECT_FALSE(cross.GetItem(2)->Fixed);
    EXPECT_TRUE(cross.GetItem(4)->Fixed);
  }
}

TEST_F(LirnCrossTest, OrderByKeepsAFieldThatIsNotCompared) {
  THors& cross = Cross("REGION,MONTH,QTY", "AMOUNT");
  // One head field is compared, but OrderBy needs the month as well, so two are kept. QTY is
  // neither compared nor ordered by and is still hidden, being a head field. The second A record
  // joins the case of month 3, which stands last.
  cross.MainHeadCount = 1;
  cross.OrderBy = "MONTH";
  Prepare(cross);
  EXPECT_EQ(cross.MainHeadCount, 1);
  EXPECT_EQ(cross.KeptHeadCount, 2);
  for (const char* name : {"REGION", "MONTH", "QTY"})
    EXPECT_FALSE(FindCol(Part().FCols, name)->Visible) << name;
  // Cases in month order, although compared by region.
  Feed(cross, {{"A", 3, 1}, {"B", 1, 1}, {"C", 2, 1}, {"A", 3, 1}});
  EXPECT_EQ(CaseKeys(cross), (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(LirnCrossTest, BadFieldsAndSignsAreReported) {
  struct Case {
    const char* head;
    const char* orderBy;
    const char* cond;
    const char* message;
  };
  // The first bad name ends the build, so NADA is not the one reported. AMOUNT exists but is no
  // head field and gets a message of its own. In the last case the second sign, >, lacks its
  // colon.
  const Case cases[] = {
      {"NOPE,NADA", "", "", "Не найдено поле в ключе -Cross: NOPE"},
      {"REGION", "AMOUNT", "", "Поле AMOUNT, заданное в OrderBy в ключе -Cross, не явлется Head-полем"},
      {"REGION", "NOPE", "", "Не найдено поле NOPE в OrderBy в ключе -Cross"},
      {"REGION", "", "=:1;> 5", "В -Cross Case неверно задан знак попадания в строке \"=:1;> 5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    THors& cross = Cross(c.head, "AMOUNT");
    cross.OrderBy = c.orderBy;
    std::vector<std::string> lines;
    // Empty lines are left out so that lines.back() is the error message even if blank ones follow
    // it.
    run_->FOnMessage = [&lines](const std::string& text) {
      if (!text.empty()) lines.push_back(text);
    };
    // Both calls stand inside, since either may be the one that ends the build.
    EXPECT_THROW(
        {
          if (*c.cond) AddCrossCase(run_, false, c.cond, "x");
          Prepare(cross);
        },
        EAbort);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.message);
  }
}

TEST_F(LirnCrossTest, CaseGridsFitTheLimits) {
  struct Case {
    std::int32_t minCols, maxCols, minRows, maxRows, n, cols, rows;
  };
  // With columns fixed at 3, seven cases need 7 / 3 rounded up = 3 rows; with rows fixed at 2 they
  // need 4 columns. The limits win over the room needed: 3 columns by at most 2 rows hold 6, so a
  // caller can't take for granted that all n cases fit.
  const Case cases[] = {
      {3, 3, -1, -1, 7, 3, 3},    // fixed columns
      {-1, -1, 2, 2, 7, 4, 2},    // fixed rows
      {3, 3, -1, 2, 7, 3, 2},     // rows clamped
      {-1, -1, -1, -1, 0, 1, 1},  // nothing to hold
      {-1, 2, -1, -1, 7, 1, 7},   // search: cols = n div rows, clamped
      {-1, 2, -1, 3, 7, 2, 3},    // past the row limit: n x n, clamped
      {-1, -1, 3, -1, 7, 1, 7},   // search from the least rows
      {0, 0, -5, 0, 5, 5, 1},     // zero and negative limits are no limits
  };
  THors cross;
  for (const Case& c : cases) {
    cross.MinCols = c.minCols;
    cross.MaxCols = c.maxCols;
    cross.MinRows = c.minRows;
    cross.MaxRows = c.maxRows;
    std::int32_t cols = 0, rows = 0;
    CalcCaseGrid(cross, c.n, cols, rows);
    EXPECT_EQ(cols, c.cols) << c.minCols << " " << c.maxCols << " " << c.minRows << " " << c.maxRows;
    EXPECT_EQ(rows, c.rows) << c.minCols << " " << c.maxCols << " " << c.minRows << " " << c.maxRows;
  }
}

TEST_F(LirnCrossTest, FillersCompleteTheGridOfTheSavedHead) {
  struct Case {
    const char* name;
    bool simple;
    std::int32_t fixCols;
    int fillers;
  };
  // Seven cases in 3 columns make 3 rows and 9 places, so 2 fillers are due. The simple cross
  // without column limits has no grid to complete.
  const Case cases[] = {{"3 of 7", false, 3, 2}, {"no grid", true, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    THors& cross = Cross("REGION", "AMOUNT");
    cross.Simple = c.simple;
    cross.MinCols = cross.MaxCols = c.fixCols;
    cross.FillEmpty = true;
    Prepare(cross);
    AddSavedHead(Part());
    Feed(cross, {{"A", 1, 1}, {"B", 1, 1}, {"C", 1, 1}, {"D", 1, 1}, {"E", 1, 1}, {"F", 1, 1},
                 {"G", 1, 1}});
    // Every case took a record in some row.
    for (const auto& item : cross.Items) item->RowRecords = 1;
    // The case columns join the saved head first, because the saved cases are what the grid is
    // completed from; the fillers added next are counted there as well.
    AddCaseColsToSavedHead(run_, cross);
    EXPECT_EQ(CountSavedCases(run_, cross), 7);
    FillCrossGrids(run_);
    ASSERT_EQ(cross.Count(), 7 + c.fillers);
    // Fillers are appended behind the seven real cases. CanMatch is off so that no record lands in
    // them, and their columns hold a constant Null.
    for (int i = 7; i < cross.Count(); ++i) {
      const THor& filler = *cross.GetItem(i);
      EXPECT_FALSE(filler.CanMatch);
      EXPECT_EQ(filler.BodyCols[0]->Source, tsCalcConst);
      EXPECT_TRUE(filler.BodyCols[0]->CurValue->IsNull());
    }
    EXPECT_EQ(CountSavedCases(run_, cross), 7 + c.fillers);
    // Fillers take no record.
    EXPECT_NE(FindCaseByHeadValue(cross, {Variant("G")}), nullptr);
    // The walk starts before the first case at -1; NextSavedCase moves pos on and ends the loop
    // with null after the last one. It meets the fillers too, so it agrees with CountSavedCases.
    std::int32_t pos = -1;
    int walked = 0;
    while (NextSavedCase(run_, cross, pos)) ++walked;
    EXPECT_EQ(walked, 7 + c.fillers);
  }
}

TEST_F(LirnCrossTest, WidthsAndPlacementOfTheTemplateColumns) {
  THors& cross = Cross("REGION", "AMOUNT,QTY");
  Prepare(cross);
  FindCol(Part().FCols, "QTY")->Width = 50;
  // Three grid columns count the widths threefold: (100 + 50) * 3 = 450 for all body columns and
  // 50 * 3 = 150 for body column 1, QTY. Turning off SavedVisible takes QTY out and leaves 100 * 3
  // = 300.
  cross.GridCols = 3;
  EXPECT_EQ(GetCaseColsWidth(cross, -1), 450);
  EXPECT_EQ(GetCaseColsWidth(cross, 1), 150);
  FindCol(Part().FCols, "QTY")->SavedVisible = false;
  EXPECT_EQ(GetCaseColsWidth(cross, -1), 300);

  const auto order = [this] {
    std::string names;
    for (int i = 0; i < Part().FCols.Count(); ++i) names += Part().FCols.GetItem(i)->FieldName.substr(0, 1);
    return names;
  };
  ASSERT_EQ(order(), "RMAQ");
  struct Case {
    std::int32_t pos;
    const char* order;
    std::int32_t end;
  };
  const Case cases[] = {{0, "AQRM", 2}, {4, "RMAQ", 4}, {99, "RMAQ", 4}, {1, "RAQM", 3}};
  // Each pass starts from the order the last one left. pos goes in as a place in the whole list
  // and comes out just behind the placed columns. With AQRM and 4, taking out A and Q leaves R and
  // M and lowers the place to 2, so the end is 2 + 2 = 4. A place of 99 is cut to the end of the
  // list.
  for (const Case& c : cases) {
    std::int32_t pos = c.pos;
    PlaceBodyCols(run_, cross, pos);
    EXPECT_EQ(order(), c.order) << c.pos;
    EXPECT_EQ(pos, c.end) << c.pos;
  }
}

TEST_F(LirnCrossTest, FieldListsAnswerForHeadAndBodyFields) {
  // No Prepare is needed, as the field lists alone give the answers. A field without a letter
  // counts as source A, so A.REGION matches REGION and MONTH matches A.MONTH. CrossOfBodyField
  // returns the index of the cross, or -1 for a field that is no body field.
  Cross("REGION,A.MONTH", "AMOUNT");
  EXPECT_TRUE(IsCrossHeadField(run_, "A.REGION"));
  EXPECT_TRUE(IsCrossHeadField(run_, "MONTH"));
  EXPECT_FALSE(IsCrossHeadField(run_, "AMOUNT"));
  EXPECT_EQ(CrossOfBodyField(run_, "AMOUNT"), 0);
  EXPECT_EQ(CrossOfBodyField(run_, "REGION"), -1);
}

TEST_F(LirnCrossTest, PerRecordFormulasBelongToTheirCaseAndOthersStayWithThePart) {
  TReportPart& part = Part();
  TCol& perRecord = part.FCols.Add();
  perRecord.Alias = "@";
  perRecord.FieldName = "R";
  perRecord.Source = tsCalcInternal;
  perRecord.CalcNumber = 2;
  perRecord.Formula = CompileFormula(run_, "7");
  TCol& perRow = part.FCols.Add();
  perRow.Alias = "@";
  perRow.FieldName = "W";
  perRow.Source = tsCalcLast;
  perRow.CalcNumber = 1;
  part.FCalcCols = new TCalcCols;
  part.FCalcCols->AddSorted(&perRecord);
  part.FCalcCols->AddSorted(&perRow);
  THors& cross = Cross("REGION", "AMOUNT,@.R,@.W");
  Prepare(cross);
  // Prepare changes the source of R, so that it is computed inside a case when a record arrives
  // there. Its clones go into CalcCols of their case and leave the part's list, while W, computed
  // per row, stays with the part.
  EXPECT_EQ(perRecord.Source, tsCalcInCrossBodyForEachRec);
  EXPECT_TRUE(part.FHasRecCrossFormulas);
  EXPECT_TRUE(part.FHasCalcCrossCols);
  Feed(cross, {{"A", 1, 1}, {"B", 1, 2}});
  ASSERT_EQ(cross.Count(), 2);
  for (const auto& item : cross.Items) {
    ASSERT_EQ(item->CalcCols.size(), 1U);
    EXPECT_EQ(item->CalcCols[0]->FieldName, "R");
    EXPECT_EQ(item->CalcCols[0]->HorCase, item.get());
  }
  EXPECT_EQ(cross.GetItem(1)->CalcCols[0]->Value.AsInteger(), 7);
  // The part computes the per-row columns of both cases, in number order.
  std::vector<std::string> listed;
  for (int i = 0; i < part.FCalcCols->Count(); ++i) {
    const TCol* col = part.FCalcCols->GetItem(i);
    listed.push_back(col->FieldName + std::to_string(cross.IndexOf(col->HorCase) + 1));
  }
  // W stands here once per case, in place of the template column. The number behind each name is
  // the index of its case plus one.
  EXPECT_EQ(listed, (std::vector<std::string>{"W1", "W2"}));
}

// A row gathers several records into its cases: numeric body columns add
// them up, a pack the keys gave is kept, other columns are left alone.
TEST_F(LirnCrossTest, NumericBodyColumnsArePackedAsSums) {
  TCol& amount = *FindCol(Part().FCols, "AMOUNT");
  TCol& qty = *FindCol(Part().FCols, "QTY");
  // AMOUNT gets the sum pack because it is numeric. QTY is numeric too but already packed, so its
  // ftFirst must survive; REGION is not marked numeric and stays unpacked.
  amount.Numeric = qty.Numeric = true;
  qty.Packed = true;
  qty.Pack.Kind = ftFirst;
  THors& cross = Cross("MONTH", "AMOUNT,QTY,REGION");
  AddCrossCase(run_, false, "=:1", "a,b,c");
  AddCrossCase(run_, false, "=:2", "a,b,c");
  Prepare(cross);
  ASSERT_EQ(cross.Count(), 2);
  for (const auto& item : cross.Items) {
    EXPECT_TRUE(item->BodyCols[0]->Packed);
    EXPECT_EQ(item->BodyCols[0]->Pack.Kind, ftSum);
    EXPECT_EQ(item->BodyCols[1]->Pack.Kind, ftFirst);
    EXPECT_FALSE(item->BodyCols[2]->Packed);
  }
  EXPECT_TRUE(Part().FPackedCols);
  // Automatic cases are cloned from the packed template.
  TearDown();
  SetUp();
  // Looked up again, since amount and qty above refer to columns of the run that was just torn
  // down.
  FindCol(Part().FCols, "AMOUNT")->Numeric = true;
  THors& automatic = Cross("MONTH", "AMOUNT");
  Prepare(automatic);
  Feed(automatic, {{"A", 1, 1}, {"A", 2, 2}});
  ASSERT_EQ(automatic.Count(), 2);
  EXPECT_TRUE(automatic.GetItem(1)->BodyCols[0]->Packed);
  EXPECT_EQ(automatic.GetItem(1)->BodyCols[0]->Pack.Kind, ftSum);
}

TEST_F(LirnCrossTest, AFormulaReplacesTheFirstHeadValue) {
  THors& cross = Cross("REGION", "AMOUNT");
  // The constant formula gives X for each record, so the regions A and B fall into one case.
  cross.Formula = CompileFormula(run_, "'X'");
  Prepare(cross);
  Feed(cross, {{"A", 1, 1}, {"B", 1, 2}});
  EXPECT_EQ(CaseKeys(cross), (std::vector<std::string>{"X"}));
}

// Odd settings give a result or a reported error, never a crash.
TEST_F(LirnCrossTest, OddCountsAndCaseListsAreTakenOrReported) {
  struct Case {
    const char* name;
    std::int32_t mainHeadCount;
    std::string cond;  // "" for automatic cases
    const char* titles;
    bool reported;
    int cases;  // after the records, when not reported
  };
  std::string many;
  for (int i = 0; i < 1000; ++i) many += i ? ";=:A" : "=:A";
  // A head count below 1 is reported, while 5 is taken although there are just two head fields;
  // the three records differ and make three cases. Empty items among values and titles are
  // accepted. A lone equal sign without its colon is reported.
  const Case cases[] = {
      {"no head counted", 0, "", "", true, 0},
      {"negative head count", -3, "", "", true, 0},
      {"more than the head fields", 5, "", "", false, 3},
      {"empty items", 1, "=:A,,B", "x,,y,z", false, 1},
      {"a lone sign", 1, "=", "x", true, 0},
      {"a thousand conditions", 1, many, "x", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    THors& cross = Cross("REGION,MONTH", "AMOUNT");
    cross.MainHeadCount = c.mainHeadCount;
    bool reported = false;
    // Only EAbort counts as a reported error; another exception leaves the loop and fails the
    // test.
    try {
      if (!c.cond.empty()) AddCrossCase(run_, false, c.cond, c.titles);
      Prepare(cross);
      Feed(cross, {{"A", 1, 1}, {"B", 2, 2}, {"", 3, 3}});
    } catch (const EAbort&) {
      reported = true;
    }
    EXPECT_EQ(reported, c.reported);
    // A build that was broken off may leave the cross half made, so its cases are not looked at.
    if (reported) continue;
    EXPECT_EQ(cross.Count(), c.cases);
    for (const auto& item : cross.Items)
      for (TCol* col : item->BodyCols) EXPECT_GE(Part().FCols.IndexOf(col), 0);
  }
}

TEST_F(LirnCrossTest, ManyDistinctAndMixedHeadValuesNeverCrash) {
  THors& cross = Cross("REGION", "AMOUNT");
  Prepare(cross);
  std::vector<TRecord> records;
  std::vector<std::string> names;
  // 7919 shares no factor with 10000, so the remainders give each number from 0 to 9999 once, in
  // scattered order.
  for (int i = 0; i < 10000; ++i) names.push_back(std::to_string((i * 7919) % 10000));
  // names is complete before this loop and outlives the records, so the pointers from c_str() stay
  // valid; adding to the vector meanwhile could move the strings.
  for (const std::string& name : names) records.push_back({name.c_str(), 1, 1});
  Feed(cross, records);
  ASSERT_EQ(cross.Count(), 10000);
  // Strictly rising keys prove both the order and that no value got two cases. The order is that
  // of text, so 10 stands before 9.
  for (int i = 1; i < cross.Count(); ++i)
    ASSERT_LT(cross.GetItem(i - 1)->Conds[0].Bound1.AsString(),
              cross.GetItem(i)->Conds[0].Bound1.AsString());
  // Texts and numbers in one head: ordered by the variant rules or refused
  // with the variant error, never a crash.
  try {
    // The cross now holds text cases only, so each of these calls compares a value of another kind
    // or a new text with them. Both outcomes are accepted: a case is found or made, or an
    // Exception is thrown.
    DetermineCase(run_, cross, {Variant(5)});
    DetermineCase(run_, cross, {Variant("x")});
    DetermineCase(run_, cross, {Variant::Null()});
  } catch (const Exception&) {
  }
}

}  // namespace
}  // namespace qel
