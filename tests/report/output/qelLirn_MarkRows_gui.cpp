// Marks in the written rows: the properties a mark puts in effect reach the
// body row's cells, a level mark reaches the totals rows of its level only,
// and heads and totals written between a row's marks and its body row leave
// that row its marks.
#include <gtest/gtest.h>

#include <string>

#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_Styles.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

class LirnMarkRowsTest : public LirnPagesTest {
protected:
  // Two grouping levels with tails over a REGION and a QTY column; a level
  // target of level 1 colours QTY red in the tails.
  void Start() {
    Reset(rtHTML);
    for (int l = 0; l < 2; ++l) Level(l).TailShown = true;
    AddCol("REGION", 8);
    TCol& qty = AddCol("QTY", 5);
    target_.Levels = {1};
    target_.Layers = 1u << glTTotal;
    target_.Props.FontColor = 0x0000FF;
    qty.LevelTargets.push_back({&target_, true});
    part_->FMarkForLevelGiven = true;
    LayoutPages(run_);
  }
  // The class of the row's cell of the column.
  std::string ClassOf(const std::string& row, int cell) {
    size_t at = 0;
    for (int i = 0; i <= cell; ++i) at = row.find("class=", at) + 6;
    return row.substr(at, row.find_first_of(">  ", at) - at);
  }

  MarkTarget target_;
};

TEST_F(LirnMarkRowsTest, ALevelMarkColoursTheTotalsOfItsLevelAndTheBodyKeepsItsMarks) {
  Start();
  TCol& qty = *part_->FCols.GetItem(1);
  // The row's body mark: a green background.
  qty.BodyMarkProps = qty.Props;
  qty.BodyMarkProps.BgColor = 0x00FF00;
  qty.MarkedProps = &qty.BodyMarkProps;
  WriteGroupTail(run_, 1, true, 0, rhtNone);
  WriteGroupTail(run_, 0, true, 0, rhtNone);
  EXPECT_EQ(qty.MarkedProps, &qty.BodyMarkProps);  // given back to the row
  WriteBodyRowOnce();
  std::string text = PageText();
  const size_t second = text.find("<tr", text.find("<tr") + 1);
  const size_t body = text.find("<tr", second + 1);
  const std::string tail1 = text.substr(0, second);
  const std::string tail0 = text.substr(second, body - second);
  const std::string row = text.substr(body);
  const TRepStyles& styles = *part_->FPageRecords[0].BodyRow->Styles;
  const auto props = [&styles](const std::string& name) {
    for (int i = 0; i < styles.Count(); ++i)
      if (styles.GetItem(i)->Name == name) return styles.GetItem(i)->Props;
    ADD_FAILURE() << "no style " << name;
    return DefaultCellProp;
  };
  EXPECT_EQ(props(ClassOf(tail1, 1)).FontColor, 0x0000FF) << text;
  EXPECT_NE(props(ClassOf(tail0, 1)).FontColor, 0x0000FF) << text;
  EXPECT_NE(props(ClassOf(tail0, 1)).BgColor, 0x00FF00) << text;  // not the row's mark
  EXPECT_EQ(props(ClassOf(row, 1)).BgColor, 0x00FF00) << text;
  EXPECT_NE(props(ClassOf(row, 1)).FontColor, 0x0000FF) << text;
  EXPECT_NE(props(ClassOf(row, 0)).BgColor, 0x00FF00) << text;
}

}  // namespace
}  // namespace qel
