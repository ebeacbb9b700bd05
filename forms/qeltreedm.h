// The data module of the object tree window: its object table is the list
// of tree elements ("дерево_элемент"), and three more lists give the tree
// view its roots ("дерево_корни"), the path down to a node ("дерево_путь")
// and a node's children ("дерево_потомки"). Opening a node reopens the
// element list at it, and the object data module's rebuild follows.
#pragma once

#include "forms/qelobjdm.h"
#include "platform/rtl/variant.h"

namespace qel {

class TTreeDM : public TObjDM {
  QEL_CLASS(TTreeDM, TObjDM)

public:
  // Becomes the newest tree data module (TreeDM) at once.
  explicit TTreeDM(TComponent* owner);
  ~TTreeDM() override;
  // After the form text: the four lists of the tree.
  void AfterConstruction() override;

  TQELDataSource* RootDS = nullptr;
  TQELDataSource* PathDS = nullptr;
  TQELDataSource* NodesDS = nullptr;

  TDataSet* RootQ() const;
  TDataSet* PathQ() const;
  TDataSet* NodesQ() const;

  // The root of the tree: the first parameter of the roots list, which is
  // opened for it (0 when empty).
  Integer RootIdent();
  // Sets the root of the roots and path lists (0: keeps the current one)
  // and reopens the element list there.
  void SetRootIdent(Integer value);

  // Reopens the element list at the value (an array: at its first
  // parameters) when the value differs from what it is open at, or with
  // Force; an array longer than the list's parameters does nothing.
  virtual void OpenAt(const Variant& value, bool force);

  // Nothing: the tree view balances its own disabling of the data sets.
  void ReleaseControls(TDataSet* dataSet) override;

  // The roots list follows its current row: scrolling to another root
  // opens the element list there.
  void RootQBeforeScroll(TDataSet* dataSet);
  void RootQAfterScroll(TDataSet* dataSet);

private:
  void SetUpTreeLists();

  Integer rootNodeId_ = 0;
};

// The newest tree data module; nil when it was freed.
extern TTreeDM* TreeDM;

}  // namespace qel
