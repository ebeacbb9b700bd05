// The administrator moves tree nodes with the drop menu's "Переместить":
// the move is in the database, and the tree of the next start shows it.
#include "edit_road/server_fixture.h"

namespace qel::editroad {
namespace {

class ServerTreeMove : public ServerRoad {};

// Both roads of a move: the current node's row is edited through the
// element list, another node is moved by the move function. Each is read
// back from the server, then from the tree of a new start.
TEST_F(ServerTreeMove, AMovedNodeIsMovedInTheDatabaseAndStaysMovedAfterARestart) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* what;
    Integer current;  // the node the tree is on before the drag
    Integer node;
    Integer onto;
  } cases[] = {
      {"the current node \"Учёт\" under \"Кадры\"", 131101, 131101, 131100},
      {"another node, \"Отделы\", under \"Организация\"", 131099, 131111, 131099},
  };
  StartAs("demoadmin", "demoadmin");
  ASSERT_NE(TreeFrame(), nullptr);
  EXPECT_TRUE(AdminMode);
  int moves = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The node is found in the tree first, so that its branch is open.
    EXPECT_TRUE(DemoGoToNode(TreeFrame(), c.node));
    EXPECT_TRUE(DemoGoToNode(TreeFrame(), c.current));
    Application->ProcessMessages();
    ASSERT_EQ(DBTreeNodeID(TreeFrame()->DBTreeView->Selected()).AsInteger(), c.current);
    // The drop menu shows on the screen; "Переместить" is picked there.
    TDemoMenuWalk seen;
    EXPECT_TRUE(DemoMoveNode(TreeFrame(), c.node, c.onto, moves == 0 ? TMenuPick::Click : TMenuPick::Keys, &seen));
    Application->ProcessMessages();
    if (!seen.menus.empty()) ++moves;
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(TreeParentOf(c.node), c.onto);
    EXPECT_EQ(Scalar("SELECT parentid FROM tree_nodes WHERE id = " + std::to_string(c.node)),
              std::to_string(c.onto));
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(Scalar("SELECT count(*) FROM pg_stat_activity WHERE state = 'idle in transaction'"
                   " AND datname = current_database()"),
            "0");
  Stop();

  StartAs("demoadmin", "demoadmin");
  ASSERT_NE(TreeFrame(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(DemoGoToNode(TreeFrame(), c.node));
    Application->ProcessMessages();
    EXPECT_EQ(TreeParentOf(c.node), c.onto);
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
}  // namespace qel::editroad
