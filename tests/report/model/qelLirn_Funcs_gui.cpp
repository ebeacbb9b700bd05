// The report formula functions over a hand-built part: a plain column, a
// second source's column, and a cross of three cases whose head values are
// the months "Янв", "Фев" and "Март", answered through the service table.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_Build.h"
#include "report/model/qelLirn_GenFuncs.h"
#include "tests/report/model/lirn_funcs_fixture.h"

namespace qel {
namespace {

// Columns are added in a fixed order: A.Name, B.Amount, then A.Amount once for each of the three
// cases. The column numbers, sums and counts in the tests depend on that order and on the base
// part starting without columns. The services capture this fixture and read its arrays at call
// time, so a test may change a column after SetUp and the formulas see the change.
class LirnReportFuncs : public test::LirnFuncsTest {
protected:
  void SetUp() override {
    test::LirnFuncsTest::SetUp();
    TLirnServices& services = LirnServices();
    // Neighbours are found by position in cases_, and a step off either end gives null instead of
    // wrapping. From the first case, offset 2 reaches the third, while -1 and 3 reach nothing,
    // which the formulas show as Null.
    services.CrossCaseAt = [this](TRF*, THor* crossCase, std::int32_t offset) -> THor* {
      const auto own = std::find(cases_.begin(), cases_.end(), crossCase) - cases_.begin();
      const auto at = own + offset;
      return at >= 0 && at < static_cast<long>(cases_.size()) ? cases_[static_cast<size_t>(at)]
                                                               : nullptr;
    };
    // Only cross 0 exists here. The head text is compared exactly, so "Март" gives index 2 and its
    // case, while an unknown head gives null.
    services.FindCrossCase = [this](TRF*, std::int32_t cross, const Variant& value) -> THor* {
      if (cross != 0) return nullptr;
      for (size_t i = 0; i < heads_.size(); ++i)
        if (heads_[i] == value.AsString()) return cases_[i];
      return nullptr;
    };
    // A false answer leaves value untouched. It is given for a head index other than 0 and for a
    // pointer that is not among cases_, where find stops at the end and own becomes 3.
    services.CrossCaseHeadValue = [this](TRF*, THor* crossCase, std::int32_t index,
                                         Variant& value) {
      const auto own = std::find(cases_.begin(), cases_.end(), crossCase) - cases_.begin();
      if (index != 0 || own >= static_cast<long>(cases_.size())) return false;
      value = Variant(heads_[static_cast<size_t>(own)]);
      return true;
    };
    // ReportNum answers one more than this count, hence the 3 expected in the document test.
    services.ReportCount = [](TRF*) { return std::int32_t{2}; };
    // The sum is read straight from the accumulator of the asked level, so level must be a valid
    // index into Totals.
    services.ColTotal = [](TRF*, TCol& col, std::int32_t level, std::int32_t) {
      return col.Totals[static_cast<size_t>(level)].Sum;
    };
    // The cases are only distinct addresses borrowed from tags_. Nothing in this fixture
    // dereferences them, and no THor object stands behind them. They must be set before the loop
    // below copies them into the columns.
    for (size_t i = 0; i < cases_.size(); ++i) cases_[i] = reinterpret_cast<THor*>(&tags_[i]);

    name_ = &AddCol("A", "Name", Variant("Иван"));
    other_ = &AddCol("B", "Amount", Variant(std::int32_t{100}));
    // Only the first and the last case got records.
    const Variant amounts[] = {Variant(std::int32_t{10}), Variant::Null(), Variant(std::int32_t{5})};
    for (size_t i = 0; i < 3; ++i) {
      TCol& col = AddCol("A", "Amount", amounts[i]);
      col.HorType = htHorBody;
      col.HorCase = cases_[i];
      // The middle case has no values, which is what makes CurColIsEmpty true and CurColQnRecs 0
      // there. Its Null value is a separate matter, read by CurColIsNull and NullCount.
      col.ValueCount = i == 1 ? 0 : 1;
      // The last three numbers come back as BodyColExistVals, BodyColNotNullVals and
      // BodyColNotZeroVals. The first of them differs by case (7, 8, 9), so a reading from the
      // wrong column shows up in the answer.
      col.Totals[0] = {0, 7 + static_cast<std::int32_t>(i), 4, 2};
      amount_[i] = &col;
    }
  }

  // The returned reference stays in use while later columns are added, so FCols must not move its
  // items. The alias must start with a capital letter, since its index is the distance from 'A':
  // "A" gives 0 and "B" gives 1.
  TCol& AddCol(const std::string& alias, const std::string& name, const Variant& value) {
    TCol& col = run_->FCurPart->FCols.Add();
    col.Alias = alias;
    col.AliasIndex = alias[0] - 'A';
    col.FieldName = name;
    col.Value = value;
    col.ValueCount = 1;
    // There is one accumulator for each level present at this moment. Levels added later do not
    // widen Totals, and at least one level must exist because SetUp writes Totals[0].
    col.Totals.resize(static_cast<size_t>(run_->FCurPart->FGroupBys.Count()));
    return col;
  }
  // Columns of one field holding the values, the first one current.
  void SameFieldCols(const std::string& name, const std::vector<Variant>& values) {
    for (const Variant& value : values) AddCol("A", name, value);
    const TCols& cols = run_->FCurPart->FCols;
    // The first new column sits values.size() places before the end: with 5 columns present and 4
    // added, index 9 - 4 = 5. The list must not be empty, or the index would equal Count.
    run_->FCurCol = cols.GetItem(cols.Count() - static_cast<int>(values.size()));
  }

  std::array<int, 3> tags_{};
  std::array<THor*, 3> cases_{};
  // The position in this array ties a head text to its case and to its amount_ column. Keep the
  // three arrays in step.
  std::array<std::string, 3> heads_{"Янв", "Фев", "Март"};
  TCol* name_ = nullptr;
  TCol* other_ = nullptr;
  std::array<TCol*, 3> amount_{};
};

// The expected text carries the type as well as the value: "i:15" and "f:15" are different
// answers, and "null" differs from "empty".
struct TFuncCase {
  const char* expression;
  const char* shown;
};

// The checks do not stop at a failure, so one run reports each wrong formula together with the
// situation named by where.
void ExpectAll(test::LirnFuncsTest& test, std::initializer_list<TFuncCase> cases,
               const std::string& where) {
  for (const TFuncCase& c : cases)
    EXPECT_EQ(test.Shown(c.expression), c.shown) << c.expression << " " << where;
}

// The names of both tables are joined, the report table first, and compared as one list. A
// missing, repeated or moved function therefore fails, as does a help text without the prefix of
// its table. rfind with position 0 tests only the start of the text.
TEST_F(LirnReportFuncs, RegistrationListsEveryFunctionInOrderWithItsHelp) {
  std::vector<std::string> names;
  for (const TLirnFuncDef& def : ReportFunctionTable()) {
    names.push_back(def.Name);
    EXPECT_EQ(std::string(def.Help).rfind("Lirn. ", 0), 0u) << def.Name;
  }
  for (const TLirnFuncDef& def : GeneralFunctionTable()) {
    names.push_back(def.Name);
    EXPECT_EQ(std::string(def.Help).rfind("Lirn-источник. ", 0), 0u) << def.Name;
  }
  const std::vector<std::string> expected = {
      "Sum", "NotNullCount", "NullCount", "EmptyCount", "CheckEqualCols", "CheckEqualCurCols",
      "GetEqualMassCurCols", "CheckMaxEqualCurCols", "FieldVal", "ColVal", "CurColVal",
      "ColString", "CurColString", "BodyColVal", "DisplaceBodyColVal", "ColValByHeadVal",
      "CurRowCount", "CurRowExistCount", "CurRowVisibleCount", "CurLevel", "CurColName",
      "CurColIsNull", "CurColIsEmpty", "CurColValPrior", "CurColValNext", "CurColHeadVal",
      "CurColNum", "PP", "GP", "ExistPP", "ExistGP", "VisiblePP", "VisibleGP", "LeadZero",
      "QnRecs", "CurColQnRecs", "RecordCount", "TableBOF", "TableEOF", "WdTab", "SheetNum",
      "ReportNum", "CurColExistVals", "ColExistVals", "CurColNotNullVals", "ColNotNullVals",
      "CurColNotZeroVals", "ColNotZeroVals", "BodyColExistVals", "BodyColNotNullVals",
      "BodyColNotZeroVals", "VarExist", "VarVal", "ChangedVar", "InvDate", "GetDay", "GetMonth",
      "GetYear", "GetDifMonth", "DayOfYear", "IfIs", "IsNull", "Odd", "Sign", "BuildSumString",
      "Replace", "GetNextWord", "GetWordByOrder", "Trunc", "Round", "IntToBinInt", "FileExists",
      "DirectoryExists", "ExtractFilePath", "ExtractFileName", "FileAccess"};
  EXPECT_EQ(names, expected);
  // An unknown name gives an empty text, so a function missing from the table shows up as a
  // mismatch with its expected help.
  auto help = [](std::span<const TLirnFuncDef> table, const std::string& name) {
    for (const TLirnFuncDef& def : table)
      if (def.Name == name) return std::string(def.Help);
    return std::string();
  };
  const auto report = ReportFunctionTable();
  EXPECT_EQ(help(report, "Sum"),
            "Lirn. ('<имя поля>'). Сумма всех полей в строке таблицы с именем <имя поля>");
  EXPECT_EQ(help(report, "CurRowCount"),
            "Lirn. Для текущего уровня группировки ввозвращает количество всех строк отчета в "
            "группе (включая скрытые строки и удаленные из отчета)");
  EXPECT_EQ(help(report, "PP"),
            "Lirn. (<номер группировки>). Значение пункта по порядку, <номер группировки> "
            "соответствует номеру в -GroupBy.");
  EXPECT_EQ(help(GeneralFunctionTable(), "IntToBinInt"),
            "Lirn-источник. (<целое число>). Преобразует целое число в 4 байта его бинарной "
            "записи. Причем первыми идут старшие байты числа.");
  // Each function is declared with its number of value parameters.
  run_->FCurCol = name_;
  // A call is built from the declared count: 3 parameters give "(0,0,0)", and a function without
  // parameters is called by its bare name. The zeros stand for texts as well as numbers, so this
  // proves the count and not the meaning of the arguments. A current column is set first so that
  // the functions of the current column have one to read.
  for (const TLirnFuncDef& def : ReportFunctionTable()) {
    std::string call = def.Name;
    if (def.ParamCount > 0) {
      call += "(";
      for (int i = 0; i < def.ParamCount; ++i) call += i ? ",0" : "0";
      call += ")";
    }
    EXPECT_NO_THROW(Eval(call)) << call;
  }
}

// A name without an alias matches only the columns of A here: the sum is 10 + 5 = 15, with the
// Null adding nothing and B's 100 left out. ColVal takes the first match, 10, and ignores letter
// case. An unknown field sums to 0, but its value is Null.
TEST_F(LirnReportFuncs, ColumnsOfAFieldAcrossTheCrossCases) {
  ExpectAll(*this,
            {{"Sum('Amount')", "f:15"},
             {"Sum('B.Amount')", "f:100"},
             {"Sum('Nothing')", "f:0"},
             {"NotNullCount('Amount')", "i:2"},
             {"NullCount('Amount')", "i:1"},
             {"EmptyCount('Amount')", "i:1"},
             {"ColVal('amount')", "i:10"},
             {"ColVal('B.Amount')", "i:100"},
             {"ColVal('Unknown')", "null"},
             {"QnRecs('Amount')", "i:1"},
             {"QnRecs('X')", "i:0"}},
            "");
  run_->FRecsInRow = 3;
  EXPECT_EQ(Shown("QnRecs('')"), "i:3");
}

// The current column decides the starting case, and the field name then picks the column within
// the case that was reached. ColValByHeadVal goes by head instead: 'Март' leads to the third case
// and so to 5, wherever the current column stands. An unknown head or cross number gives Null and
// is not an error.
TEST_F(LirnReportFuncs, ValuesOfOtherCases) {
  run_->FCurCol = amount_[0];
  ExpectAll(*this,
            {{"BodyColVal('Amount')", "i:10"},
             {"DisplaceBodyColVal(-1, 'Amount')", "null"},
             {"DisplaceBodyColVal(2, 'Amount')", "i:5"},
             {"DisplaceBodyColVal(3, 'Amount')", "null"},
             {"ColValByHeadVal(0, 'Март', 'Amount')", "i:5"},
             {"ColValByHeadVal(0, 'Март', 'A.AMOUNT')", "i:5"},
             {"ColValByHeadVal(0, 'Апр', 'Amount')", "null"},
             {"ColValByHeadVal(7, 'Март', 'Amount')", "null"},
             {"CurColHeadVal(0)", "s:Янв"},
             {"CurColHeadVal(1)", "null"},
             {"BodyColExistVals('Amount')", "i:7"},
             {"BodyColNotNullVals('Amount')", "i:4"},
             {"BodyColNotZeroVals('Amount')", "i:2"},
             {"BodyColExistVals('Other')", "i:0"},
             {"CurColIsEmpty", "b:false"}},
            "first case");
  // The same offsets now count from the middle: -1 gives 10 and 1 gives 5. The exist count becomes
  // 8, this column's own number, although its value is Null.
  run_->FCurCol = amount_[1];
  ExpectAll(*this,
            {{"DisplaceBodyColVal(-1, 'Amount')", "i:10"},
             {"DisplaceBodyColVal(1, 'Amount')", "i:5"},
             {"BodyColExistVals('Amount')", "i:8"},
             {"CurColIsEmpty", "b:true"},
             {"CurColIsNull", "b:true"},
             {"CurColQnRecs", "i:0"}},
            "second case");
  // Outside a cross there is no case to read.
  run_->FCurCol = name_;
  // This column has no case, so the case functions answer Null and its number within a cross is 0.
  // It does hold one value, which is why it is not empty.
  ExpectAll(*this,
            {{"BodyColVal('Amount')", "null"},
             {"CurColHeadVal(0)", "null"},
             {"CurColIsEmpty", "b:false"},
             {"CurColNum(2)", "i:0"}},
            "plain column");
}

// Hidden columns are not counted. With the middle case hidden, the last one is fourth in mode 0,
// after Name, B.Amount and the first case, and second in mode 2, which counts within the cross. A
// mode outside 0 to 2 gives Empty, unlike the 0 that a plain column gets in mode 2.
TEST_F(LirnReportFuncs, ColumnNumbers) {
  amount_[1]->Visible = false;
  run_->FCurCol = amount_[2];
  ExpectAll(*this,
            {{"CurColNum(0)", "i:4"},
             {"CurColNum(1)", "i:2"},
             {"CurColNum(2)", "i:2"},
             {"CurColNum(3)", "empty"},
             {"CurColNum(-1)", "empty"}},
            "");
}

TEST_F(LirnReportFuncs, EqualityOfTheCopiesOfAField) {
  // 5, Null, 5 over the cases of a cross field.
  amount_[0]->Value = Variant(std::int32_t{5});
  // The second argument passes over Nulls: 5 and 5 remain and are equal. Without it the Null
  // counts as a different value. A field with no columns has nothing that differs, so it counts as
  // equal.
  EXPECT_EQ(Shown("CheckEqualCols('Amount', True, False)"), "b:true");
  EXPECT_EQ(Shown("CheckEqualCols('Amount', False, False)"), "b:false");
  EXPECT_EQ(Shown("CheckEqualCols('Nothing', False, False)"), "b:true");
  // Packed texts are compared instead of the values when asked.
  amount_[0]->Pack.State.Result = amount_[1]->Pack.State.Result = "5 шт";
  // All three texts now agree while the middle value is still Null, so the true answer below can
  // come only from the texts.
  amount_[2]->Pack.State.Result = "5 шт";
  EXPECT_EQ(Shown("CheckEqualCols('Amount', False, True)"), "b:true");
  amount_[2]->Pack.State.Result = "5 кг";
  EXPECT_EQ(Shown("CheckEqualCols('Amount', False, True)"), "b:false");

  // One row of expectations for the three functions that compare the current column with its
  // namesakes. The share is the number of columns equal to the current one divided by the columns
  // counted: 1, 1, 2, 1 gives 3 / 4 = 0.75. Passing over Nulls shrinks the divisor too, so A,
  // Null, A gives 2 / 2 = 1 instead of 2 / 3. A tie, as in A, A, B, B, does not make the current
  // value the largest group.
  struct Case {
    std::vector<Variant> values;
    bool skipNulls;
    const char *equal, *mass, *largest;
  };
  const Variant a("A"), b("B"), one(std::int32_t{1}), two(std::int32_t{2}), null = Variant::Null();
  const Case cases[] = {
      {{one, one, two, one}, false, "b:false", "f:0.75", "b:true"},
      {{a, a, b, b}, false, "b:false", "f:0.5", "b:false"},
      {{a, a, b}, false, "b:false", "f:0.666666666666667", "b:true"},
      {{a, a, a}, false, "b:true", "f:1", "b:true"},
      {{a, null, a}, true, "b:true", "f:1", "b:true"},
      {{a, null, a}, false, "b:false", "f:0.666666666666667", "b:true"},
      // A Null current value with Nulls passed over counts nothing.
      {{null, null}, true, "b:true", "f:0", "b:true"},
      {{null, a, a}, true, "b:false", "f:0", "b:true"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The columns of earlier cases stay in the part, so each case needs a field name of its own to
    // keep them out of its count.
    const std::string name = "F" + std::to_string(n++);
    SameFieldCols(name, c.values);
    const std::string args = c.skipNulls ? "(True, False)" : "(False, False)";
    EXPECT_EQ(Shown("CheckEqualCurCols" + args), c.equal) << name;
    EXPECT_EQ(Shown("GetEqualMassCurCols" + args), c.mass) << name;
    EXPECT_EQ(Shown("CheckMaxEqualCurCols" + args), c.largest) << name;
  }
}

TEST_F(LirnReportFuncs, RowsGroupsAndTheCurrentColumn) {
  TGroupBys& levels = run_->FCurPart->FGroupBys;
  // Level 0 is already there, so the two additions become levels 1 and 2, and 3 is the first index
  // out of bounds.
  levels.Add();
  levels.Add();
  // Level 1: 6 rows of which 4 exist and 3 are visible; its group is the
  // 5th, the 4th existing and the 2nd visible.
  levels.GetItem(1)->RowCounters = {6, 4, 3};
  levels.GetItem(1)->GroupNums = {5, 4, 2};
  levels.GetItem(2)->RowCounters = {2, 1, 1};
  levels.GetItem(2)->GroupNums = {9, 8, 7};
  run_->FCurLevel = 1;
  run_->FCurCol = name_;
  // The three values of the column are kept apart: CurColValPrior reads PrevValue, CurColVal reads
  // Value and CurColValNext reads RecValue.
  name_->PrevValue = Variant("Петр");
  name_->RecValue = Variant("Сидор");
  // The PP functions read RowCounters and the GP functions read GroupNums of the level they are
  // given, while the CurRow functions take the level from FCurLevel. LeadZero pads to a total
  // width and never cuts here: 12345 stays whole at width 2, and the minus sign of -42 takes one
  // of the 5 places, giving 00-42.
  ExpectAll(*this,
            {{"PP(1)", "i:6"}, {"ExistPP(1)", "i:4"}, {"VisiblePP(1)", "i:3"},
             {"GP(1)", "i:5"}, {"ExistGP(1)", "i:4"}, {"VisibleGP(1)", "i:2"},
             {"GP(2)", "i:9"}, {"ExistGP(2)", "i:8"}, {"VisibleGP(2)", "i:7"},
             {"CurRowCount", "i:6"}, {"CurRowExistCount", "i:4"}, {"CurRowVisibleCount", "i:3"},
             {"CurLevel", "i:1"}, {"CurColName", "s:Name"}, {"CurColVal", "s:Иван"},
             {"CurColValPrior", "s:Петр"}, {"CurColValNext", "s:Сидор"},
             {"CurColIsNull", "b:false"},
             {"LeadZero(5, 42)", "s:00042"}, {"LeadZero(2, 12345)", "s:12345"},
             {"LeadZero(5, -42)", "s:00-42"}},
            "");
  name_->Value = Variant();
  EXPECT_EQ(Shown("CurColIsNull"), "b:false");  // Empty is not Null
  // A level that does not exist, and a text where a number is needed, are
  // errors of the formula, which the evaluation reports.
  const std::pair<const char*, const char*> bad[] = {
      {"PP(3)", "Ошибка в формуле: List index (3) out of bounds"},
      {"PP('x')", "Ошибка в формуле: Invalid variant type cast"}};
  for (const auto& [formula, text] : bad) {
    // The evaluation stops with EAbort, and the readable message is found as the newest entry of
    // Errs. The assertion before back() keeps an empty list from being read.
    EXPECT_THROW(Eval(formula), EAbort) << formula;
    ASSERT_FALSE(pars_->Errs.empty());
    EXPECT_EQ(pars_->Errs.back().Text.rfind(text, 0), 0u) << pars_->Errs.back().Text;
  }
}

// The expected texts come from FormatCellValue itself, so the test pins which value and level the
// functions pass on and not the format. Level -1 is the body value 2.5, and level 0 is the total
// 7.5.
TEST_F(LirnReportFuncs, TextsOfColumns) {
  TCol& price = AddCol("A", "Price", Variant(2.5));
  price.FieldType = ftFloat;
  price.TotalKind = ttSum;
  price.NumericTotal = true;
  price.Totals[0].Sum = 7.5;
  price.Width = 10;
  std::string body, total;
  FormatCellValue(run_, body, price, price.Value, -1, 10, true, nullptr);
  FormatCellValue(run_, total, price, price.Value, 0, 10, true, nullptr);
  // If both texts were the same, the checks below could not tell a body value from a total.
  ASSERT_NE(body, total);
  EXPECT_EQ(Shown("ColString('Price', -1)"), "s:" + body);
  EXPECT_EQ(Shown("ColString('Price', 0)"), "s:" + total);
  EXPECT_EQ(Shown("ColString('Nothing', -1)"), "s:");
  run_->FCurCol = &price;
  EXPECT_EQ(Shown("CurColString(0)"), "s:" + total);
}

TEST_F(LirnReportFuncs, SourcesVariablesAndTheDocument) {
  TLirnData& source = run_->FCurPart->FDatas.Add("A");
  source.SetKind(rdtHandle);
  source.Fields.AddHField("NAME", ftString, 20);
  source.AppendRecordFromText("Анна");
  source.AppendRecordFromText("Борис");
  source.Open();
  // The cursor is put on the first record, which both the "Анна" answers and the true TableBOF
  // rely on.
  source.First();
  TDefs& vars = run_->FPars->Defs;
  TDef* changed = vars.SetVar("MyVar", "значение", vkUser, true);
  // An unknown source has -1 records and is at its beginning and its end at once, so a loop
  // running until TableEOF ends immediately. An unknown field gives Empty, not Null. Variable
  // names are case-sensitive, unlike field names, and SetVar alone does not make a variable the
  // changed one.
  ExpectAll(*this,
            {{"FieldVal('A.NAME')", "s:Анна"},
             {"FieldVal('NAME')", "s:Анна"},
             {"FieldVal('A.Nothing')", "empty"},
             {"FieldVal('ZZ.NAME')", "empty"},
             {"RecordCount('A')", "i:2"},
             {"TableBOF('A')", "b:true"},
             {"RecordCount('ZZ')", "i:-1"},
             {"TableEOF('ZZ')", "b:true"},
             {"TableBOF('ZZ')", "b:true"},
             {"SheetNum", "i:1"},
             {"ReportNum", "i:3"},
             {"VarExist('MyVar')", "b:true"},
             {"VarExist('myvar')", "b:false"},
             {"VarVal('MyVar')", "s:значение"},
             {"VarVal('Nothing')", "s:"},
             {"ChangedVar", "s:"}},
            "");
  vars.LastChanged = changed;
  EXPECT_EQ(Shown("ChangedVar"), "s:MyVar");
  // WdTab answers from a page record, so it is checked when the part has one. The width comes from
  // record 0 even though the argument is 5.
  if (!run_->FCurPart->FPageRecords.empty()) {
    run_->FCurPart->FPageRecords[0].TableWidth = 4321;
    EXPECT_EQ(Shown("WdTab(5)"), "i:4321");
  }
}

// The functions find their run through the global LirnRunContext, and each must cope with a null
// there and with a run that has no current column. The answers keep their type: counts give 0,
// texts stay texts and values are Null.
TEST_F(LirnReportFuncs, OutsideABuildEveryFunctionGivesItsNeutralAnswer) {
  for (TRF* run : {static_cast<TRF*>(nullptr), run_}) {
    LirnRunContext = run;
    run_->FCurCol = nullptr;
    const std::string where = run ? "no current column" : "no run";
    ExpectAll(*this,
              {{"CurColVal", "null"}, {"CurColName", "s:"}, {"CurColIsNull", "b:false"},
               {"CurColString(-1)", "s:"}, {"CheckEqualCurCols(False, False)", "b:false"},
               {"GetEqualMassCurCols(False, False)", "f:0"},
               {"CheckMaxEqualCurCols(False, False)", "b:false"},
               {"CurColNum(0)", "i:0"}, {"CurColHeadVal(0)", "null"},
               {"CurColExistVals", "i:0"}, {"BodyColVal('Amount')", "null"},
               {"DisplaceBodyColVal(1, 'Amount')", "null"}, {"CurColValPrior", "null"},
               {"ColExistVals('Nothing')", "i:0"}, {"ColNotNullVals('Nothing')", "i:0"},
               {"ColNotZeroVals('Nothing')", "i:0"}},
              where);
  }
  LirnRunContext = nullptr;
  // These answers hold only without a run, since the fixture's run would give real ones. Comparing
  // a named field with no columns counts as equal, whereas the comparisons with the current column
  // above are false.
  ExpectAll(*this,
            {{"Sum('Amount')", "f:0"}, {"ColVal('Amount')", "null"}, {"FieldVal('A.X')", "empty"},
             {"CheckEqualCols('Amount', False, False)", "b:true"}, {"PP(0)", "i:0"},
             {"CurRowCount", "i:0"}, {"RecordCount('A')", "i:-1"}, {"TableEOF('A')", "b:true"},
             {"SheetNum", "i:1"}, {"ReportNum", "i:1"}, {"VarVal('X')", "s:"},
             {"VarExist('X')", "b:false"}, {"ChangedVar", "s:"}, {"QnRecs('')", "i:0"},
             {"ColValByHeadVal(0, 'Март', 'Amount')", "null"}, {"WdTab(1)", "i:0"}},
            "no run");
}

}  // namespace
}  // namespace qel
