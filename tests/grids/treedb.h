// The server fixture of the data tree tests: a tree table of a few levels in
// a schema of this program's own, with the set-returning functions of roots,
// children and path the data trees read, and a form holding a tree over them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../platform/ui/gui_fixture.h"
#include "grids/qeldbtreeview.h"
#include "platform/db/datasource.h"

namespace qel {

class TZConnection;
class TQELZeosQLocation;

namespace treedb {

// The connection of the program, its search path on the fixture's schema
// (made and filled on the first call, dropped when the program ends).
TZConnection* Connection();
// The rows of the tree table as the fixture made them.
void ResetRows();
void Exec(const std::string& sql);

}  // namespace treedb

// Counts the openings of data sets.
class TreeOpenCounter : public TObject {
public:
  std::map<TDataSet*, int> opens;
  void Opened(TDataSet* dataSet) { ++opens[dataSet]; }
};

class TreeDbTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A query on the fixture's connection, counted.
  TQELZeosQLocation* Query(const std::string& sql);
  TDataSource* Source(TDataSet* dataSet);
  // A tree over the root function (the program's forms' field names, text
  // styles read) with its three queries; nothing is loaded yet.
  template <class Tree = TDBTreeView>
  Tree* MakeTree(const std::string& rootCall = "tree_root()") {
    auto* tree = Create<Tree>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 400);
    Wire(tree, rootCall);
    return tree;
  }
  void Wire(TDBTreeView* tree, const std::string& rootCall);
  // The loaded nodes: text, "*" when selected, children in [] when expanded
  // and in {} when collapsed.
  static std::string Shape(TTreeView* tree);
  int Opens(TDataSet* dataSet) { return counter.opens[dataSet]; }
  int AllOpens() const;

  TForm* form = nullptr;
  TQELZeosQLocation* roots = nullptr;
  TQELZeosQLocation* children = nullptr;
  TQELZeosQLocation* path = nullptr;
  TreeOpenCounter counter;

private:
  Integer savedKind_ = 0;
};

}  // namespace qel
