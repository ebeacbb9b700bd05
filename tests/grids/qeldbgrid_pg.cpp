// The data-bound grid over a list of a million rows on the server: its first
// screen reads about a screen of rows, its vertical bar makes do with five
// positions until the rows are all read and then runs over the record
// numbers, and paging, Ctrl+End and the thumb's drag move through the list.
#include <string>

#include "data/qelzeos.h"
#include "platform/classes/shortcuts.h"
#include "platform/ui/uitest.h"
#include "tests/grids/listgrid_pg.h"

namespace qel {

namespace {

constexpr int kMillion = 1000000;

class BarGrid : public TQELDBGrid {
  QEL_CLASS(BarGrid, TQELDBGrid)

public:
  using TQELDBGrid::TQELDBGrid;
  TVertBarState Bar() const { return VertBarState(ClientHeight()); }
};

QEL_RTTI(BarGrid) {}

struct MillionRows : ListGridServer {
  TQELZeosSPList* list = nullptr;
  BarGrid* grid = nullptr;

  // The list opened, then shown in a grid of a fixed size, as a grid frame
  // shows it, and painted.
  void Show() {
    list = List("MILLION");
    list->Open();
    grid = Put<BarGrid>(600, 300);
    grid->SetDataSource(Source(list));
    grid->SetFocus();
    GrabControl(grid);
  }
  int Id() { return list->FieldByName("ID")->AsInteger(); }
  int Fetched() { return list->StoredRecordCount(); }
  void Key(Word key, TShiftState shift = {}) {
    SimulateKey(key, shift, 0, grid);
    GrabControl(grid);
  }
  void Drag(int position) {
    ASSERT_TRUE(SimulateThumbDrag(grid, true, position));
    GrabControl(grid);
  }
  void ExpectFivePositionBar(int position) {
    const auto bar = grid->Bar();
    EXPECT_TRUE(bar.needed);
    EXPECT_EQ(bar.max, 4);
    EXPECT_EQ(bar.position, position);
  }
};

}  // namespace

TEST_F(MillionRows, TheFirstScreenReadsAboutAScreenOfRows) {
  Show();
  const int screen = grid->VisibleItemCount();
  ASSERT_GT(screen, 5);
  EXPECT_EQ(Id(), 1);
  EXPECT_GE(Fetched(), screen);
  EXPECT_LE(Fetched(), 3 * screen);
  // The count would take the whole result: the bar does without it.
  EXPECT_FALSE(list->RecordCountKnown());
  ExpectFivePositionBar(0);
}

TEST_F(MillionRows, PagesEndsAndTheThumbMoveThroughTheWholeList) {
  Show();
  const int page = grid->VisibleItemCount();
  for (int i = 0; i < 3; ++i) Key(VK_NEXT);
  EXPECT_EQ(Id(), 1 + 3 * page);
  ExpectFivePositionBar(2);
  // The five places of the thumb: a page on, a page back, the first record.
  Drag(3);
  EXPECT_EQ(Id(), 1 + 4 * page);
  Drag(1);
  EXPECT_EQ(Id(), 1 + 3 * page);
  Key(VK_PRIOR);
  EXPECT_EQ(Id(), 1 + 2 * page);
  Drag(0);
  EXPECT_EQ(Id(), 1);
  ExpectFivePositionBar(0);
  EXPECT_LE(Fetched(), 10 * page);
  EXPECT_FALSE(list->RecordCountKnown());

  // Ctrl+End reads the rest: the count is known and the bar runs over it.
  Key(VK_END, {ssCtrl});
  EXPECT_EQ(Id(), kMillion);
  ASSERT_TRUE(list->RecordCountKnown());
  auto bar = grid->Bar();
  EXPECT_TRUE(bar.needed);
  EXPECT_EQ(bar.max, kMillion);
  EXPECT_EQ(bar.position, kMillion);
  Key(VK_PRIOR);
  EXPECT_EQ(Id(), kMillion - page);

  // The thumb dragged to the middle brings a record from the middle, and
  // the bar stands where that record stands.
  Drag(kMillion / 2);
  EXPECT_NEAR(Id(), kMillion / 2, kMillion / 50);
  EXPECT_EQ(grid->Bar().position, Id());
  Key(VK_HOME, {ssCtrl});
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(grid->Bar().position, 1);
}

TEST_F(MillionRows, TheLastOfTheFivePlacesIsTheLastRecord) {
  Show();
  Drag(4);
  EXPECT_EQ(Id(), kMillion);
  EXPECT_TRUE(list->RecordCountKnown());
  EXPECT_EQ(grid->Bar().max, kMillion);
}

}  // namespace qel
