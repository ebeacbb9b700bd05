// The administrator's road on the demo database: the login as the demo's
// administrator, then the tree edited by drag and drop. A program of its
// own, as the program's start-up runs once a process.
#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../../demo"
#include "demo/demo_road.h"

namespace qel {
namespace {

using namespace demoroad;

// The administrator's editing of the tree by drag and drop: moving the
// current node edits its row, moving another one runs the move function
// and commits it, a move the function refuses changes nothing.
TEST(DemoRoad, TheAdministratorMovesNodesByDragAndDrop) {
  QEL_NEED_PG();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demoadmin/demoadmin", database.ConnectionString()});
  std::vector<std::string> boxes;
  // A menu that pops up while no step looks for one on the screen.
  int popups = 0;
  const TModalHook previousHook = SetModalHook([&](TModalRequest& request) {
    if (request.Kind == TModalKind::PopupMenu) {
      ++popups;
      return Integer{0};
    }
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  {
    TUnitsScope units;
    Application->Initialize();
    Application->CreateForm(QELMainDM);
    Application->CreateForm(MainDM);
    Application->CreateForm(BrowForm);
    TBrowForm* window = BrowForm;
    window->Show();
    Application->ProcessMessages();
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(AdminMode);
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    auto* frame = ClassOrNil<TClientForm>(window->PageControl->Pages(0)->Controls(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->GotoClass->Visible());
    TDBTreeView* tree = frame->DBTreeView;
    auto parentOf = [&](Integer id) {
      TTreeNode* node = tree->FindNode(id);
      return node && node->Parent() ? DBTreeNodeID(node->Parent()).AsInteger() : 0;
    };

    // Dropping a node on itself offers nothing.
    DragDemoNode(frame, 131099, 131099);
    EXPECT_EQ(popups, 0);

    // The current node "Учёт" under "Кадры": its row is edited.
    EXPECT_TRUE(DemoGoToNode(frame, 131101));
    Application->ProcessMessages();
    TDemoMenuWalk seen;
    EXPECT_TRUE(DemoMoveNode(frame, 131101, 131100, TMenuPick::Click, &seen));
    ASSERT_EQ(seen.menus.size(), 1u);
    const std::string dropMenu = DemoMenuCaptions(seen.menus[0]);
    for (const char* entry : {"\"Отменить\"", "\"Переместить\"", "\"Создать ярлык\"", "\"Обновить\""})
      EXPECT_NE(dropMenu.find(entry), std::string::npos) << dropMenu;
    EXPECT_EQ(popups, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(parentOf(131101), 131100);
    // The row is posted in the program's transaction, the user's to save.
    EXPECT_EQ(TreeDM->ObjTable()->FieldByName("PARENTID")->AsInteger(), 131100);
    EXPECT_EQ(TreeDM->ObjTable()->State(), dsBrowse);

    // Another node, "Отделы", under "Организация": the move function runs
    // and its move is committed at once.
    EXPECT_TRUE(DemoGoToNode(frame, 131111));
    EXPECT_TRUE(DemoGoToNode(frame, 131099));
    Application->ProcessMessages();
    EXPECT_TRUE(DemoMoveNode(frame, 131111, 131099, TMenuPick::Keys));
    EXPECT_EQ(database.Scalar("SELECT parentid FROM tree_nodes WHERE id = 131111"), "131099");
    EXPECT_EQ(parentOf(131111), 131099);

    // "Организация" under its own descendant: refused, nothing moves.
    EXPECT_TRUE(DemoGoToNode(frame, 131100));
    Application->ProcessMessages();
    // The server's refusal reaches the program's error box.
    boxes.clear();
    EXPECT_TRUE(DemoMoveNode(frame, 131099, 131110));
    EXPECT_EQ(boxes.size(), 1u);
    boxes.clear();
    EXPECT_EQ(database.Scalar("SELECT parentid FROM tree_nodes WHERE id = 131099"), "255");
    EXPECT_EQ(parentOf(131099), 255);
    EXPECT_EQ(database.Scalar("SELECT count(*) FROM pg_stat_activity WHERE state = 'idle in transaction'"
                              " AND datname = current_database()"),
              "0");

    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
  AdminMode = false;
}

}  // namespace
}  // namespace qel
