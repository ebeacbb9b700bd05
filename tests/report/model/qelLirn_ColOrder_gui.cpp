// The column order of COLORDER: placed columns, the star, unlisted columns,
// numbering columns in front, and the cells of a multi-row head.
#include "report/model/qelLirn_ColOrder.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnColOrder : public test::LirnColsRunTest {
protected:
  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    sources_ = {{{"A", ftString}, {"B", ftString}, {"C", ftString}, {"D", ftString},
                 {"NAME", ftString}, {"SUM", ftFloat}}};
  }
  // The shown columns in order.
  std::string Order(const std::string& script, bool numbering = false) {
    Prepare(script);
    // The numbering column has to be in the lists before MakeColumns reads them. The display entry
    // "@.N" and the calculated field N are added as a pair.
    if (numbering) {
      run_->FPPCols.push_back({"@.N", "No.", haCenter, vaTop});
      run_->FCalcFieldKinds.push_back({"N", ftInteger, "Const:1", tsCalcLast});
    }
    MakeColumns();
    OrderColumns(run_);
    std::string names;
    TCols& cols = run_->FCurPart->FCols;
    for (int i = 0; i < cols.Count(); ++i)
      if (cols.GetItem(i)->Visible) names += (names.empty() ? "" : " ") + cols.GetItem(i)->FieldName;
    return names;
  }
};

// A listed column is placed once, at its first mention: in Sum,Name,Sum,X,, the second Sum, the
// unknown X and the empty items change nothing. With *,A the star leaves out A because the list
// names it, which gives B C D NAME SUM A. N leads unless the list itself places it.
TEST_F(LirnColOrder, ListedColumnsFirstTheStarMarksTheRest) {
  struct Case {
    const char* script;
    bool numbering;
    const char* order;
  } cases[] = {
      {"", false, "A B C D NAME SUM"},
      {"-ColOrder Name,Sum", false, "NAME SUM A B C D"},
      {"-ColOrder Name,Sum AddCols Off", false, "NAME SUM"},
      {"-ColOrder Name,*,Sum AddCols Off", false, "NAME A B C D SUM"},
      {"-ColOrder Sum,Name,Sum,X,,", false, "SUM NAME A B C D"},
      {"-ColOrder *,A", false, "B C D NAME SUM A"},
      {"", true, "N A B C D NAME SUM"},
      {"-ColOrder Name", true, "N NAME A B C D SUM"},
      {"-ColOrder Name,@.N", true, "NAME N A B C D SUM"},
  };
  for (const Case& c : cases) EXPECT_EQ(Order(c.script, c.numbering), c.order) << c.script;
  // The last case above placed N through the list, so the order is built again with N unlisted;
  // only then does it count as a column in front.
  Order("-ColOrder Name", true);
  EXPECT_EQ(run_->FCurPart->FNumColsInFront, 1);
  EXPECT_FALSE(run_->FCurPart->FMultiRowHead);
}

TEST_F(LirnColOrder, SeveralRowsMakeTheCellsOfTheHead) {
  // A semicolon starts the next head row. A(2|1) is two columns wide and one row high; a cell
  // without parentheses gets width 1 and a row count of 1000000, far more than the two rows here.
  Order("-ColOrder \"A(2|1),B;C,D\" AddCols Off");
  ASSERT_TRUE(run_->FCurPart->FMultiRowHead);
  TCellDescs* cells = run_->FCurPart->FCellDescs;
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->RowCount, 2);
  ASSERT_EQ(cells->Count(), 4);
  struct Cell {
    const char* name;
    std::int32_t row, colSpan, rowSpan;
  } expected[] = {{"A", 0, 2, 1}, {"B", 0, 1, 1000000}, {"C", 1, 1, 1000000}, {"D", 1, 1, 1000000}};
  for (int i = 0; i < 4; ++i) {
    const TCellDesc& cell = cells->GetItem(i);
    EXPECT_EQ(cell.Column->FieldName, expected[i].name);
    EXPECT_EQ(cell.Row, expected[i].row) << i;
    EXPECT_EQ(cell.Width, expected[i].colSpan) << i;
    EXPECT_EQ(cell.RowCount, expected[i].rowSpan) << i;
  }
  // Unlisted shown columns join row 0 at its end while ADDCOLS is on.
  Order("-ColOrder \"A;C\"");
  // Read again because the second Order builds the head anew. Row 0 holds A, then the unlisted B,
  // D, NAME and SUM, and row 1 holds C: 5 + 1 = 6 cells, with C last at index 5.
  cells = run_->FCurPart->FCellDescs;
  ASSERT_EQ(cells->Count(), 6);
  EXPECT_EQ(cells->GetItem(1).Column->FieldName, "B");
  EXPECT_EQ(cells->GetItem(5).Column->FieldName, "C");
}

TEST_F(LirnColOrder, BadItemsEndTheBuild) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"-ColOrder \"A;X\"", "Неизвестное поле \"X\" в -ColOrder"},
      {"-ColOrder Cross:3", "Некорректный номер Cross:3 в -ColOrder. Должен быть от 1 до 0"},
      {"-ColOrder Cross:0", "Некорректный номер Cross:0 в -ColOrder. Должен быть от 1 до 0"},
  };
  for (const Case& c : cases) {
    Prepare(c.script);
    MakeColumns();
    EXPECT_THROW(OrderColumns(run_), EAbort) << c.script;
    ASSERT_FALSE(pars_->Errs.empty());
    EXPECT_NE(pars_->Errs.back().Text.find(c.message), std::string::npos) << pars_->Errs.back().Text;
  }
  // Two crosses, a body column that is not one of them.
  Prepare("-ColOrder Cross:1:A");
  MakeColumns();
  run_->FCurPart->FCrossOn = true;
  run_->FCurPart->FHors.push_back(THors::Create(run_));
  EXPECT_THROW(OrderColumns(run_), EAbort);
  EXPECT_NE(pars_->Errs.back().Text.find("В -ColOrder в Cross:1 указано не верное Body-поле \"A\""),
            std::string::npos);
  Prepare("-ColOrder Cross:3");
  MakeColumns();
  // FCrossOn together with one entry in FHors counts as two crosses, so the upper limit in the
  // message is 2 here and not 0 as above.
  run_->FCurPart->FCrossOn = true;
  run_->FCurPart->FHors.push_back(THors::Create(run_));
  EXPECT_THROW(OrderColumns(run_), EAbort);
  EXPECT_NE(pars_->Errs.back().Text.find("Должен быть от 1 до 2"), std::string::npos);
  // Long and malformed lists give their result, never a crash.
  std::string list;
  // Five thousand unclosed Name( items alternate with as many B items. The former place nothing
  // and the repeats of B count once, so B alone is left.
  for (int i = 0; i < 10000; ++i) list += i % 2 ? "B," : "Name(,";
  EXPECT_EQ(Order("-ColOrder \"" + list + "\" AddCols Off"), "B");
}

}  // namespace
}  // namespace qel
