// Report sources over real query data sets, and how a part reads its rows
// from them: linked sources interleaved with the main one, records folded
// into multi-record rows, the preparation pass followed by the engine's
// output pass over the same rows, and refreshes by level.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/qelzeos.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/zdb/zconnection.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_Packs.h"
#include "report/model/qelLirn_Prepare.h"
#include "report/model/qelLirn_Read.h"
#include "report/model/qelLirn_SaveTtls.h"
#include "tests/pgconnect.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

std::string ReadLirnFixture() {
  std::ifstream in(std::string(QEL_TEST_DATA) + "/lirn_test.sql", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Utf8ToCp1251(text.str());
}

// Cell texts as they stand, without the markup of a document.
void PlainCellText(std::string& out, const std::string& text, const std::string&, bool) {
  out = text;
}

class LirnReadTest : public test::LirnRunTest {
protected:
  void SetUp() override {
    test::LirnRunTest::SetUp();
    QEL_NEED_PG();
    schema_ = pgtest::UniqueName("lirn_model");
    connection_ = pgtest::ConnectToTestServer();
    connection_->ExecuteDirect("SET client_min_messages TO warning");
    connection_->ExecuteDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    connection_->ExecuteDirect("CREATE SCHEMA " + schema_);
    connection_->ExecuteDirect("SET search_path TO " + schema_);
    connection_->ExecuteDirect(ReadLirnFixture());
    InstallLirnBuildServices();
    InstallLirnReadServices();
    run_ = Run("");
    run_->FMesToScreen = false;
    run_->ResetRunState();
  }
  void TearDown() override {
    if (run_) {
      TReportPart& part = *run_->FCurPart;
      delete part.FSaveTtls;
      part.FSaveTtls = nullptr;
      part.FDatas.Clear();
      run_->FDatas.Clear();
    }
    test::LirnRunTest::TearDown();
    if (connection_) connection_->ExecuteDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }

  TReportPart& Part() { return *run_->FCurPart; }

  TInterfacedZQuery* NewQuery(const std::string& sql) {
    auto* query = Create<TInterfacedZQuery>(nullptr);
    query->SetConnection(connection_.get());
    query->SetSQLText(sql);
    return query;
  }
  // A query source of the list, opened.
  TLirnData& AddSource(TLirnDatas& list, const std::string& alias, const std::string& sql) {
    TLirnData& source = list.AddNew(alias, rdtQuery);
    source.SetDataSet(NewQuery(sql));
    source.Open();
    return source;
  }
  TCol& AddCol(int aliasIndex, const std::string& field) {
    TCol& col = Part().FCols.Add();
    col.AliasIndex = aliasIndex;
    col.FieldName = field;
    return col;
  }
  // Links the part's source to the main one on main field = linked field.
  void Link(int sourceIndex, const std::string& mainField, const std::string& linkedField) {
    auto& pairs = Part().FLinkPairs;
    if (pairs.size() <= static_cast<size_t>(sourceIndex)) pairs.resize(static_cast<size_t>(sourceIndex) + 1);
    pairs[static_cast<size_t>(sourceIndex)].push_back(
        {Part().FDatas.GetItem(0)->FieldIndex(mainField),
         Part().FDatas.GetItem(sourceIndex)->FieldIndex(linkedField)});
  }
  // The part reads its sources from the records they stand at.
  void BeginReading() {
    Part().FEof = false;
    SetSourceRecordFlags(run_);
  }
  // Every row of the part, each as its columns' texts joined by "|" (Null
  // as "-").
  std::vector<std::string> ReadAll() {
    std::vector<std::string> rows;
    Part().FEof = false;
    SetSourceRecordFlags(run_);
    do {
      ReadReportRecord(run_);
      rows.push_back(RowText());
    } while (!Part().FEof || Part().FMoreRows);
    return rows;
  }
  std::string RowText() {
    std::string text;
    for (int i = 0; i < Part().FCols.Count(); ++i) {
      const Variant& value = *Part().FCols.GetItem(i)->CurValue;
      if (i > 0) text += "|";
      text += value.IsNull() || value.IsEmpty() ? "-" : VarToStr(value);
    }
    return text;
  }

  std::string schema_;
  std::unique_ptr<TZConnection> connection_;
};

TEST_F(LirnReadTest, AQuerySourceHasAFieldPerColumnWithItsReducedType) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select * from sales order by id");
  struct Case {
    const char* name;
    TFieldType basic;
  };
  const Case cases[] = {
      {"id", ftInteger},     {"qty", ftInteger},       {"big", ftInteger},   {"amount", ftFloat},
      {"sale_date", ftDateTime}, {"created", ftDateTime}, {"paid", ftBoolean}, {"region", ftString},
      {"city", ftString},    {"note", ftString},
  };
  ASSERT_EQ(source.Fields.Count(), 10);
  EXPECT_EQ(source.FieldCount(), 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLirnField* field = source.FindField(c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(BasicFieldTypes[static_cast<size_t>(field->DataType)], c.basic);
  }
  EXPECT_EQ(source.FindField("missing"), nullptr);
  EXPECT_THROW(source.FieldIndex("missing"), Exception);
  EXPECT_EQ(source.RecordCount(), 12);
  EXPECT_EQ(source.FindField("region")->GetAsString(), "Восток");
  EXPECT_EQ(source.FindField("big")->GetValue().AsInt64(), 10000000000LL);
}

TEST_F(LirnReadTest, ASavedFirstPositionComesBackAfterReadingToTheEnd) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select id from sales order by id");
  source.First();
  source.SavePosition();
  while (!source.Eof()) source.Next();
  source.RestorePosition();
  EXPECT_FALSE(source.Eof());
  EXPECT_EQ(source.FindField("id")->GetAsInteger(), 1);
  source.Next();
  EXPECT_EQ(source.FindField("id")->GetAsInteger(), 2);
}

TEST_F(LirnReadTest, RefreshRunsTheNewTextAndBindsFieldsByPosition) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select id, city from sales order by id");
  source.RefreshFormat = "select sale_id, txt from sales_note order by sale_id desc";
  RefreshSource(run_, source, false);
  ASSERT_EQ(source.Fields.Count(), 2);
  EXPECT_EQ(source.Fields.GetItem(0)->Name, "id");  // the fields stay, bound anew
  EXPECT_EQ(source.Fields.GetItem(0)->GetAsInteger(), 3);
  EXPECT_EQ(source.Fields.GetItem(1)->GetAsString(), "третья");
}

TEST_F(LirnReadTest, AFailingRefreshGivesTheServersError) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select id from sales");
  source.RefreshFormat = "select no_such_column from sales";
  EXPECT_THROW(RefreshSource(run_, source, false), Exception);
}

TEST_F(LirnReadTest, ADataSetFreedElsewhereLeavesNoDanglingReference) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select id from sales");
  delete source.DataSet();
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_TRUE(source.Eof());
  source.First();  // nothing to read, and no crash
  EXPECT_EQ(source.Fields.GetItem(0)->GetValue().IsNull(), true);
}

TEST_F(LirnReadTest, LinkedSourcesFollowTheirMainRecord) {
  TLirnDatas& sources = Part().FDatas;
  AddSource(sources, "A", "select id from sales where id <= 4 order by id");
  AddSource(sources, "B", "select sale_id, line from sales_detail order by sale_id, line");
  AddSource(sources, "C", "select sale_id, txt from sales_note order by sale_id");
  Link(1, "id", "sale_id");
  Link(2, "id", "sale_id");
  AddCol(0, "id");
  AddCol(1, "line");
  AddCol(2, "txt");
  // The first note (sale 0) matches no sale, so the notes never come.
  const std::vector<std::string> expected = {"1|-|-", "-|1|-", "-|2|-", "2|-|-", "-|1|-",
                                             "3|-|-", "4|-|-", "-|1|-"};
  EXPECT_EQ(ReadAll(), expected);
  EXPECT_EQ(run_->FRecordsRead, 4);
}

TEST_F(LirnReadTest, ALinkedSourceOutOfOrderLosesRowsSilently) {
  TLirnDatas& sources = Part().FDatas;
  AddSource(sources, "A", "select id from sales where id <= 4 order by id");
  AddSource(sources, "B", "select sale_id, line from sales_detail order by sale_id desc, line");
  Link(1, "id", "sale_id");
  AddCol(0, "id");
  AddCol(1, "line");
  // Sale 4's detail comes first and matches no earlier sale: it holds the
  // source there, and the details of sales 1 and 2 never show.
  const std::vector<std::string> expected = {"1|-", "2|-", "3|-", "4|-", "-|1"};
  EXPECT_EQ(ReadAll(), expected);
}

TEST_F(LirnReadTest, LinkFieldsOfOtherTypesCompareWithoutRaising) {
  TLirnDatas& sources = Part().FDatas;
  AddSource(sources, "A", "select id, region from sales where id <= 2 order by id");
  AddSource(sources, "B", "select txt from sales_note order by sale_id");
  Link(1, "region", "txt");
  AddCol(0, "id");
  const std::vector<std::string> expected = {"1", "2"};
  EXPECT_EQ(ReadAll(), expected);
}

TEST_F(LirnReadTest, KeyFieldsFoldRunsOfRecordsIntoOneRow) {
  AddSource(Part().FDatas, "A", "select id, region, city, amount from sales order by id");
  Part().FMultiRecordRows = true;
  AddCol(0, "id");
  AddCol(0, "region").KeyField = true;
  AddCol(0, "city").KeyField = true;
  TCol& amount = AddCol(0, "amount");
  amount.Packed = true;
  amount.Pack.Kind = ftSum;
  std::vector<std::string> rows;
  std::vector<int> counts;
  Part().FEof = false;
  SetSourceRecordFlags(run_);
  do {
    ReadReportRecord(run_);
    rows.push_back(RowText());
    counts.push_back(run_->FRecsInRow);
  } while (!Part().FEof || Part().FMoreRows);
  // Unpacked columns keep the first record's value; the amount adds up.
  const std::vector<std::string> expected = {
      "1|Восток|Казань|300.5", "3|Восток|Самара|-50.25", "4|Запад|Брест|60", "7|Запад|Минск|40",
      "8|Север|-|5",           "9|Север|Мурманск|6",     "10|Юг|Сочи|70",     "11|Юг|Ялта|80",
      "12|Юг|Яхрома|90"};
  EXPECT_EQ(rows, expected);
  const std::vector<int> expectedCounts = {2, 1, 3, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(counts, expectedCounts);
}

TEST_F(LirnReadTest, APackedAverageIsOverTheRecordsMergedIntoIt) {
  AddSource(Part().FDatas, "A", "select region, amount from sales where id between 4 and 7 order by id");
  Part().FMultiRecordRows = true;
  Part().FPackAverages = true;
  AddCol(0, "region").KeyField = true;
  TCol& amount = AddCol(0, "amount");
  amount.Packed = true;
  amount.Pack.Kind = ftAverage;
  const std::vector<std::string> expected = {"Запад|25"};
  EXPECT_EQ(ReadAll(), expected);
}

TEST_F(LirnReadTest, ValuesKeptFromEarlierRowsKeepTheirTexts) {
  AddSource(Part().FDatas, "A", "select city, note from sales order by id");
  TCol& city = AddCol(0, "city");
  TCol& note = AddCol(0, "note");
  // Copies of every other row's values, as a group caption or a saved text
  // would hold them while later rows are read into the same columns.
  std::vector<Variant> kept;
  std::vector<std::string> previous;
  Part().FEof = false;
  SetSourceRecordFlags(run_);
  for (int row = 0; !Part().FEof; ++row) {
    ReadReportRecord(run_);
    if (row % 2 == 0) kept.insert(kept.end(), {city.Value, note.Value});
    previous.push_back(VarToStr(city.PrevValue) + "/" + VarToStr(note.PrevValue));
  }
  std::vector<std::string> texts;
  for (const Variant& value : kept) texts.push_back(value.IsNull() ? "-" : VarToStr(value));
  const std::vector<std::string> expected = {"Казань", "первая", "Самара",   "возврат",
                                             "Брест",  "розница", "Минск",   "опт",
                                             "Мурманск", "порт",  "Ялта",    "курорт"};
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(previous.size(), 12u);
  EXPECT_EQ(previous[1], "Казань/первая");
  EXPECT_EQ(previous[2], "Казань/");
  EXPECT_EQ(previous[8], "/без города");
  EXPECT_EQ(previous[11], "Ялта/курорт");
}

TEST_F(LirnReadTest, ARowOfOneRecordMovesEveryColumnsValuesBackAndReadsOnlyItsSourcesFields) {
  AddSource(Part().FDatas, "A", "select city, qty from sales where id between 7 and 9 order by id");
  TCol& city = AddCol(0, "city");
  TCol& qty = AddCol(0, "qty");
  TCol& calculated = AddCol(0, "qty");
  calculated.Source = tsCalcLast;
  TCol& linked = AddCol(1, "city");  // of a source the part does not have
  Part().FEof = false;
  SetSourceRecordFlags(run_);
  // What a formula leaves in the columns read from no field, each row.
  const std::vector<std::string> given = {"first", "second", "third"};
  const std::vector<std::string> cities = {"Минск", "-", "Мурманск"};
  const std::vector<std::int32_t> quantities = {4, 1, 1};
  for (size_t row = 0; row < given.size(); ++row) {
    qty.PackCount = 5;
    ReadReportRecord(run_);
    EXPECT_EQ(run_->FRecsInRow, 1);
    EXPECT_EQ(city.Value.IsNull() ? "-" : VarToStr(city.Value), cities[row]);
    ASSERT_EQ(qty.Value.VarType(), varInteger);
    EXPECT_EQ(qty.Value.RawInteger(), quantities[row]);
    if (row == 0) {
      // Nothing was read before: the previous values are still unassigned.
      EXPECT_TRUE(city.PrevValue.IsEmpty());
      EXPECT_TRUE(calculated.PrevValue.IsEmpty());
    } else {
      EXPECT_EQ(city.PrevValue.IsNull() ? "-" : VarToStr(city.PrevValue), cities[row - 1]);
      EXPECT_EQ(qty.PrevValue.RawInteger(), quantities[row - 1]);
      EXPECT_EQ(VarToStr(calculated.PrevValue), given[row - 1]);
      EXPECT_EQ(VarToStr(linked.PrevValue), given[row - 1]);
    }
    for (TCol* col : {&city, &qty, &calculated, &linked}) EXPECT_EQ(col->CurValue, &col->Value);
    // A column read from its field lends its spare slot to the read.
    EXPECT_TRUE(city.ReadSpare.IsNull());
    EXPECT_TRUE(qty.ReadSpare.IsNull());
    EXPECT_TRUE(city.FromRecord);
    EXPECT_TRUE(qty.FromRecord);
    EXPECT_FALSE(calculated.FromRecord);
    EXPECT_FALSE(linked.FromRecord);
    EXPECT_TRUE(calculated.Value.IsNull());
    EXPECT_TRUE(linked.Value.IsNull());
    EXPECT_EQ(qty.PackCount, 5);  // an unpacked column keeps its count
    calculated.Value = Variant(given[row]);
    linked.Value = Variant(given[row]);
  }
  EXPECT_TRUE(Part().FEof);
  EXPECT_FALSE(Part().FMoreRows);
}

// The columns may change between two rows (a key or a formula adds, moves
// or drops them): the next row reads the columns the part has then.
TEST_F(LirnReadTest, TheColumnsThePartHasAtARowAreTheOnesItReads) {
  AddSource(Part().FDatas, "A", "select city, qty from sales where id between 7 and 9 order by id");
  AddCol(0, "city");
  Part().FEof = false;
  SetSourceRecordFlags(run_);
  ReadReportRecord(run_);
  EXPECT_EQ(RowText(), "Минск");
  AddCol(0, "qty");  // added
  ReadReportRecord(run_);
  EXPECT_EQ(RowText(), "-|1");
  // Dropped and made again, as many as before: new columns in the old
  // ones' places.
  Part().FCols.Clear();
  AddCol(0, "qty");
  AddCol(0, "city");
  ReadReportRecord(run_);
  EXPECT_EQ(RowText(), "1|Мурманск");
  EXPECT_TRUE(Part().FEof);
}

TEST_F(LirnReadTest, FieldsReadFromTheRecordAndThroughTheirClassAlternateInOneRow) {
  // A boolean and a big integer are read through their field; a text, a
  // date and a money amount straight from the record, between them.
  AddSource(Part().FDatas, "A", "select paid, note, big, sale_date, amount from sales where id <= 2 order by id");
  TCol& paid = AddCol(0, "paid");
  TCol& note = AddCol(0, "note");
  TCol& big = AddCol(0, "big");
  TCol& day = AddCol(0, "sale_date");
  TCol& amount = AddCol(0, "amount");
  Part().FEof = false;
  SetSourceRecordFlags(run_);
  ReadReportRecord(run_);
  ASSERT_EQ(paid.Value.VarType(), varBoolean);
  EXPECT_TRUE(paid.Value.RawBoolean());
  ASSERT_EQ(note.Value.VarType(), varString);
  EXPECT_EQ(VarToStr(note.Value), "первая");
  ASSERT_EQ(big.Value.VarType(), varInt64);
  EXPECT_EQ(big.Value.RawInt64(), 10000000000);
  ASSERT_EQ(day.Value.VarType(), varDate);
  EXPECT_EQ(day.Value.RawDouble(), 45296.0);  // 2024-01-05
  ASSERT_EQ(amount.Value.VarType(), varCurrency);
  EXPECT_EQ(amount.Value.RawInt64(), 1005000);  // 100.50 in ten-thousandths
  ReadReportRecord(run_);
  EXPECT_FALSE(paid.Value.RawBoolean());
  EXPECT_TRUE(note.Value.IsNull());
  EXPECT_EQ(big.Value.RawInt64(), 2);
  EXPECT_EQ(day.Value.RawDouble(), 45297.0);
  EXPECT_EQ(amount.Value.RawInt64(), 2000000);
  EXPECT_EQ(VarToStr(note.PrevValue), "первая");
  EXPECT_TRUE(Part().FEof);
}

// An object a column holds, which runs a step of its own when the last
// reference to it goes, as a script's object may.
class TLettingGoStep final : public IInterface {
public:
  explicit TLettingGoStep(std::function<void()> step) : step_(std::move(step)) {}
  std::int32_t QueryInterface(const TGUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return ++refs_; }
  std::int32_t Release() override {
    if (--refs_ == 0) step_();
    return refs_;
  }

private:
  std::function<void()> step_;
  std::int32_t refs_ = 0;
};

// The record is taken again wherever code may have run in the middle of a
// row: an object let go by a column before the fields moves the source on,
// and the fields after it read the record the source then shows.
TEST_F(LirnReadTest, FieldsAfterCodeThatMovedTheSourceReadTheRecordItMovedTo) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select id, city from sales order by id");
  TCol& held = AddCol(0, "id");
  held.Source = tsCalcLast;
  TCol& id = AddCol(0, "id");
  TCol& city = AddCol(0, "city");
  TLettingGoStep mover([&source] { source.Next(); });
  BeginReading();
  std::vector<std::string> rows;
  for (int row = 0; !Part().FEof; ++row) {
    ReadReportRecord(run_);
    rows.push_back(VarToStr(id.Value) + " " + (city.Value.IsNull() ? "-" : VarToStr(city.Value)));
    // A row's value goes back a row at each reading, to the spare slot at
    // the next, and is let go at the third, before the fields are read.
    if (row == 0) held.Value = Variant::FromInterface(&mover);
  }
  const std::vector<std::string> expected = {"1 Казань", "2 Казань", "3 Самара", "5 Брест",
                                             "6 Брест",  "7 Минск",  "8 -",      "9 Мурманск",
                                             "10 Сочи",  "11 Ялта",  "12 Яхрома"};
  EXPECT_EQ(rows, expected);
}

// The source's statement run anew in the middle of the reading binds its
// fields by position, each with the type the new statement gives it: the
// rows after it read them as they now are.
TEST_F(LirnReadTest, RowsAfterTheStatementRanAnewReadItsFieldsAsTheyNowAre) {
  TLirnData& source = AddSource(Part().FDatas, "A", "select id, city from sales order by id");
  TCol& first = AddCol(0, "id");
  TCol& second = AddCol(0, "city");
  BeginReading();
  ReadReportRecord(run_);
  ASSERT_EQ(first.Value.VarType(), varInteger);
  EXPECT_EQ(first.Value.RawInteger(), 1);
  EXPECT_EQ(VarToStr(second.Value), "Казань");
  source.RefreshFormat = "select note, big from sales where id >= 9 order by id";
  RefreshSource(run_, source, false);
  BeginReading();
  std::vector<std::string> rows;
  do {
    ReadReportRecord(run_);
    rows.push_back(VarToStr(first.Value) + "/" + std::to_string(second.Value.VarType()) + "/" +
                   VarToStr(second.Value));
  } while (!Part().FEof);
  const std::vector<std::string> expected = {"порт/20/9", "курорт/20/10", "курорт/20/11",
                                             "курорт/20/12"};
  EXPECT_EQ(rows, expected);
}

TEST_F(LirnReadTest, PackedColumnsGlueTheRecordsOfTheirOwnRowOnly) {
  // The notes of each region, read by id; the second note of the east is
  // Null, an empty element.
  struct Case {
    const char* name;
    TEqualHideType hide;
    bool emptyHide;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"every element",
       ehNone,
       false,
       {"первая, , возврат", "опт, розница, опт, опт", "без города, порт", "курорт, курорт, курорт"}},
      {"empty elements hidden",
       ehNone,
       true,
       {"первая, возврат", "опт, розница, опт, опт", "без города, порт", "курорт, курорт, курорт"}},
      {"repeats next to each other hidden",
       ehNear,
       false,
       {"первая, , возврат", "опт, розница, опт", "без города, порт", "курорт"}},
      {"every repeat hidden",
       ehAll,
       false,
       {"первая, , возврат", "опт, розница", "без города, порт", "курорт"}},
  };
  AddSource(Part().FDatas, "A", "select region, note from sales order by id");
  LirnServices().HTMLEscapeText = PlainCellText;
  Part().FMultiRecordRows = true;
  Part().FOutputPass = true;
  Part().FPackedCols = true;
  TCol& region = AddCol(0, "region");
  region.KeyField = true;
  TCol& note = AddCol(0, "note");
  note.Packed = true;
  for (TCol* col : {&region, &note}) col->Width = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    note.Pack = TPackField{};
    note.Pack.JoinedText = true;
    note.Pack.BetweenCount = 1;
    note.Pack.BetweenSteps[0] = 1;
    note.Pack.BetweenTexts[0] = ", ";
    note.Pack.EqualHide = c.hide;
    note.Pack.SkipEmpty = c.emptyHide;
    Part().FDatas.GetItem(0)->First();
    Part().FEof = false;
    Part().FRecordPending = false;
    SetSourceRecordFlags(run_);
    std::vector<std::string> texts;
    do {
      ReadReportRecord(run_);
      FormatRowCells(run_);
      texts.push_back(note.Text);
    } while (!Part().FEof || Part().FMoreRows);
    EXPECT_EQ(texts, c.texts);
  }
}

// The part as a run prepares it: grouped by region, the amount summed, and
// totals needed before the heads.
class LirnPassTest : public LirnReadTest {
protected:
  void SetUp() override {
    LirnReadTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TReportPart& part = Part();
    AddSource(part.FDatas, "A", "select id, region, amount from sales order by id");
    AddCol(0, "id");
    TCol& region = AddCol(0, "region");
    TCol& amount = AddCol(0, "amount");
    amount.TotalKind = ttSum;
    amount.NumericTotal = true;
    TGroupBy& level = part.FGroupBys.Add();
    level.GroupCols = {&region};
    part.FGroupsOn = true;
    part.FKeepTotals = true;
    part.FTotalsFirst = true;
    part.FPrepPassNeeded = true;
    part.FRowWritable = true;
    part.FSaveTtls = new TSaveTtls;
    LirnServices().ChangeGroup = [](TRF* run, bool) {
      ChangeGroup(*run->FCurPart, true, run->FSubRowCounter, TGroupBreakSteps{});
    };
    LirnServices().FormatRowCells = [this](TRF* run) {
      (run->FCurPart->FOutputPass ? output_ : prepared_).push_back(RowText());
    };
  }
  std::vector<std::string> prepared_, output_;
};

TEST_F(LirnPassTest, ThePreparationPassSavesTotalsAndTheOutputPassReadsTheSameRows) {
  TReportPart& part = Part();
  RunPreparationPass(run_);
  ASSERT_EQ(prepared_.size(), 12u);
  // One saved total per region, the last saved at the end of the records.
  ASSERT_EQ(part.FSaveTtls->Count(), 4);
  EXPECT_DOUBLE_EQ(part.FSaveTtls->GetItem(0)->Entries.at(0).Total.Sum, 250.25);
  EXPECT_DOUBLE_EQ(part.FSaveTtls->GetItem(3)->Entries.at(0).Total.Sum, 240);
  // Back where the output pass starts.
  EXPECT_TRUE(part.FOutputPass);
  EXPECT_EQ(part.FSaveTtlsCursor, 0);
  EXPECT_EQ(part.FSavePackVarsCursor, 0);
  EXPECT_FALSE(part.FEof);
  EXPECT_EQ(part.FDatas.GetItem(0)->FindField("id")->GetAsInteger(), 1);
  EXPECT_DOUBLE_EQ(part.FCols.GetItem(2)->Totals.at(0).Sum, 0);

  BuildPass(run_, true);
  EXPECT_EQ(output_, prepared_);
}

TEST_F(LirnPassTest, ThePreparationPassSavesPackTextsAndAFirstHeadForTheOutput) {
  TReportPart& part = Part();
  InstallLirnGroupServices();  // saved heads and pack variables
  LirnServices().ChangeGroup = [](TRF* run, bool) {
    TGroupBreakSteps steps;
    steps.PackVars = [run](std::int32_t level) {
      if (run->FCurPart->FOutputPass)
        RestorePackVars(run, level);
      else
        SavePackVars(run, level);
    };
    ChangeGroup(*run->FCurPart, true, run->FSubRowCounter, steps);
  };
  LirnServices().FormatRowCells = [this](TRF* run) {
    const bool output = run->FCurPart->FOutputPass;
    (output ? output_ : prepared_).push_back(RowText());
    if (!output) PackVarsAddRow(run);
  };
  // Every id of the part glued, saved at the end of the records.
  LirnServices().HTMLEscapeText = PlainCellText;
  TPackField& ids = part.FPackVars.emplace_back();
  ids.JoinedText = true;
  ids.BetweenCount = 1;
  ids.BetweenSteps[0] = 1;
  ids.BetweenTexts[0] = ", ";
  ids.Column = part.FCols.GetItem(0);
  ids.BoundLevel = 0;  // the whole part
  part.FGroupBys.GetItem(0)->PackVarList.push_back(&ids);
  part.FPackVarLevel = 0;
  part.FPackVarsOn = true;

  RunPreparationPass(run_);
  ASSERT_NE(part.FSavePackVars, nullptr);
  std::vector<std::string> texts;
  for (int i = 0; i < part.FSavePackVars->Count(); ++i)
    texts.push_back(part.FSavePackVars->GetItem(i)->Entries.at(0).Text);
  const std::vector<std::string> expected = {"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"};
  EXPECT_EQ(texts, expected);
  ASSERT_NE(part.FSaveHeads, nullptr);
  EXPECT_EQ(part.FCurSaveHead, part.FSaveHeads->GetItem(0));
  EXPECT_EQ(part.FSaveTtls->Count(), 4);
  BuildPass(run_, true);
  EXPECT_EQ(output_, prepared_);
}

TEST_F(LirnPassTest, BothPassesReadTheSameRowsHoldingOneBatchAtATime) {
  TReportPart& part = Part();
  TLirnData& main = *part.FDatas.GetItem(0);
  main.Close();
  auto* query = static_cast<TInterfacedZQuery*>(main.DataSet());
  query->SetFetchBatch(5);
  main.Open();
  RunPreparationPass(run_);
  ASSERT_EQ(prepared_.size(), 12u);
  EXPECT_EQ(main.FindField("id")->GetAsInteger(), 1);
  EXPECT_EQ(main.RecordCount(), 12);
  BuildPass(run_, true);
  EXPECT_EQ(output_, prepared_);
  EXPECT_LE(query->StoredRecordCount(), 5);
}

// Counting a forward-only query reads all its rows, so the progress numbers
// owe its count until the window shows them; taken then, in the middle of
// either pass, it is what counting at the preparation gives, and neither
// pass loses a row to it.
TEST_F(LirnPassTest, AForwardOnlyMainSourceIsCountedWhenTheProgressShowsItsNumbers) {
  TReportPart& part = Part();
  TLirnData& main = *part.FDatas.GetItem(0);
  main.Close();
  static_cast<TInterfacedZQuery*>(main.DataSet())->SetFetchBatch(5);
  main.Open();
  ASSERT_TRUE(CountingReadsAhead(main));
  const auto formatRow = LirnServices().FormatRowCells;
  // Settled in the preparation pass, in the output pass, or in the one pass
  // of a part read once (its rows kept for no second reading).
  struct Case {
    const char* name;
    bool twoPasses, settleInOutput;
  } cases[] = {{"preparation pass", true, false},
               {"output pass", true, true},
               {"the only pass", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepared_.clear();
    output_.clear();
    run_->FProgressPartRecs = run_->FProgressPreparedRecs = run_->FProgressTotalRecs = 0;
    main.First();
    part.FEof = false;
    part.FPrepPassNeeded = c.twoPasses;
    if (!c.twoPasses) ReadSourceOnce(main);
    ExpectPartRecords(run_, true);
    EXPECT_TRUE(part.FProgressCountOwed);
    EXPECT_EQ(run_->FProgressPartRecs, 0);
    LirnServices().FormatRowCells = [&, c](TRF* run) {
      formatRow(run);
      if ((c.settleInOutput ? output_ : prepared_).size() == 7) SettleProgressCounts(run);
    };
    RunPreparationPass(run_);
    BuildPass(run_, true);
    EXPECT_EQ(output_.size(), 12u);
    if (c.twoPasses) {
      EXPECT_EQ(output_, prepared_);
    }
    EXPECT_EQ(output_.back(), "12|Юг|90");
    EXPECT_FALSE(part.FProgressCountOwed);
    // The part's records once at its preparation and once more for its
    // preparation pass, as with a source counted at once.
    EXPECT_EQ(run_->FProgressPartRecs, 12);
    EXPECT_EQ(run_->FProgressPreparedRecs, 12);
    EXPECT_EQ(run_->FProgressTotalRecs, c.twoPasses ? 24 : 12);
  }
}

// The body texts the preparation pass makes are read there by row spans
// alone: with them it makes the texts the output pass writes, and without
// them the output pass writes every cell's text all the same.
class LirnPassTextsTest : public LirnPassTest {
protected:
  // The cell texts of the rows the row spans saw and of those written.
  void RunPasses(bool rowSpans) {
    TReportPart& part = Part();
    InstallLirnPacksServices();  // the real cell texts
    LirnServices().HTMLEscapeText = PlainCellText;
    const TFieldType types[] = {ftInteger, ftString, ftFloat};
    for (int i = 0; i < part.FCols.Count(); ++i) part.FCols.GetItem(i)->FieldType = types[i];
    const auto cellTexts = [&part] {
      std::string texts;
      for (int i = 0; i < part.FCols.Count(); ++i) texts += part.FCols.GetItem(i)->Text + "|";
      return texts;
    };
    // The spans themselves stay out: they would change the texts they hide.
    LirnServices().MeasureRowSpans = nullptr;
    LirnServices().PrepareRowSpanCells = nullptr;
    LirnServices().AdvanceRowSpans = nullptr;
    LirnServices().ResetRowSpans = nullptr;
    LirnServices().SaveRowSpans = [this, cellTexts](TRF*) { spanned_.push_back(cellTexts()); };
    LirnServices().WriteBodyRow = [this, cellTexts](TRF*) { written_.push_back(cellTexts()); };
    part.FRowSpansOn = rowSpans;
    RunPreparationPass(run_);
    BuildPass(run_, true);
    ASSERT_EQ(written_.size(), 12u);
    EXPECT_EQ(written_.front(), "1|Восток|100.5|");
    EXPECT_EQ(written_.back(), "12|Юг|90|");
  }
  std::vector<std::string> spanned_, written_;
};

TEST_F(LirnPassTextsTest, RowSpansReadInThePreparationPassTheTextsTheOutputWrites) {
  RunPasses(true);
  EXPECT_EQ(spanned_, written_);
}

TEST_F(LirnPassTextsTest, WithoutRowSpansTheOutputPassStillWritesEveryText) {
  RunPasses(false);
  EXPECT_TRUE(spanned_.empty());
}

TEST_F(LirnPassTest, AnEmptyPartGoesOnceThroughEachPassUncounted) {
  TReportPart& part = Part();
  TLirnData& main = *part.FDatas.GetItem(0);
  main.Close();
  static_cast<TInterfacedZQuery*>(main.DataSet())->SetSQLText("select id, region, amount from sales where false");
  main.Open();
  // What preparing a part over an empty main source sets.
  part.FMainEmpty = true;
  part.FRowNotCounted = true;
  RunPreparationPass(run_);
  BuildPass(run_, true);
  const std::vector<std::string> expected = {"-|-|-"};
  EXPECT_EQ(prepared_, expected);
  EXPECT_EQ(output_, expected);
  EXPECT_EQ(part.FAllRows, 0);
  EXPECT_EQ(part.FExistRows, 0);
}

TEST_F(LirnPassTest, ARunSourceIsRefreshedAtEveryRowOrAtEachBreakOfItsLevel) {
  TReportPart& part = Part();
  TLirnData& counter = AddSource(run_->FDatas, "N", "select nextval('refresh_seq') as n");
  counter.RefreshFormat = "select nextval('refresh_seq') as n";
  TLirnField& n = *counter.FindField("n");
  EXPECT_EQ(n.GetAsInteger(), 1);

  // Every row of both passes.
  counter.RefreshLevel = -1;
  part.FRefreshByLevel = true;
  RunPreparationPass(run_);
  EXPECT_EQ(n.GetAsInteger(), 13);
  BuildPass(run_, true);
  EXPECT_EQ(n.GetAsInteger(), 25);

  // Level 1: the group break asks for it.
  counter.RefreshLevel = 1;
  part.FRefreshByLevel = false;
  LirnServices().ChangeGroup = [](TRF* run, bool) {
    TGroupBreakSteps steps;
    steps.RefreshSources = [run](std::int32_t level) {
      RefreshPartSourcesByLevel(run, level, true);
      RefreshDataSourcesByLevel(run, level, true);
    };
    ChangeGroup(*run->FCurPart, true, run->FSubRowCounter, steps);
  };
  part.FOutputPass = false;
  part.FEof = false;
  part.FDatas.GetItem(0)->First();
  RunPreparationPass(run_);
  EXPECT_EQ(n.GetAsInteger(), 28);  // three breaks between four regions

  // The run's sources are refreshed before each pass when they are refreshed
  // by level.
  part.FRefreshRunByLevel = true;
  RefreshDataSourcesAtStart(run_);
  EXPECT_EQ(n.GetAsInteger(), 29);
}

TEST_F(LirnPassTest, ALostConnectionEndsThePassWithTheServersErrorAndClosesTheSources) {
  TReportPart& part = Part();
  // A part source that asks the server at every row.
  TLirnData& probe = AddSource(part.FDatas, "B", "select 1 as one");
  probe.RefreshFormat = "select 1 as one";
  probe.RefreshLevel = -1;
  part.FRefreshPartEachRec = true;
  part.FLinkPairs.resize(2);
  part.FLinkPairs[1].push_back({0, 0});
  TLirnDatas own;
  const std::string backend = AddSource(own, "P", "select pg_backend_pid() as p").FindField("p")->GetAsString();
  int rows = 0;
  LirnServices().FormatRowCells = [&](TRF*) {
    if (++rows != 3) return;
    auto killer = pgtest::ConnectToTestServer();
    killer->ExecuteDirect("select pg_terminate_backend(" + backend + ")");
  };
  EXPECT_THROW(RunPreparationPass(run_), Exception);
  for (int i = 0; i < part.FDatas.Count(); ++i) EXPECT_FALSE(part.FDatas.GetItem(i)->Active()) << i;

  // A new connection works.
  connection_ = pgtest::ConnectToTestServer();
  connection_->ExecuteDirect("SET search_path TO " + schema_);
  TLirnDatas fresh;
  TLirnData& again = AddSource(fresh, "A", "select count(*) as c from sales");
  EXPECT_EQ(again.FindField("c")->GetAsInteger(), 12);
}

}  // namespace
}  // namespace qel
