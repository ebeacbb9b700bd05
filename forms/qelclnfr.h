// The object tree frame as the program's tree windows use it: its tool bar
// carries the main window's search, select, export, copy and commit
// commands, and its find commands search the tree's element list. The tree
// window's script names TClientForm, the same frame under another name.
#pragma once

#include "core/qelcls.h"
#include "forms/qelbfr.h"

namespace qel {

class TClientFrame : public TBrowFrame, public IrRunner {
  QEL_CLASS(TClientFrame, TBrowFrame)

public:
  explicit TClientFrame(TComponent* owner) : TBrowFrame(owner) {}
  // Binds the tool buttons to the main window's and main module's actions.
  void AfterConstruction() override;

  TToolButton* SearchTB = nullptr;
  TToolButton* SelectTB = nullptr;
  TToolButton* BuildExcelTB = nullptr;
  TToolButton* CopyTB = nullptr;
  TToolButton* CommitTB = nullptr;
  TToolButton* RollbackTB = nullptr;
  TToolButton* CopyContTB = nullptr;
  TMenuItem* WizDivMI = nullptr;
  TMenuItem* WizMI = nullptr;
  TMenuItem* PrintDivMI = nullptr;
  TMenuItem* PrintMI = nullptr;
  // The find commands: find first opens the search form on the element
  // list; the other two are enabled once it found an element.
  TAction* FindFirstAction = nullptr;
  TAction* FindNextAction = nullptr;
  TAction* FindPrevAction = nullptr;

  // IrRunner: a tree window runs nothing for its scripts.
  void RunObjScript(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  // Also the application-server data object (IXQELGetAppData).
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return inherited::AddRef(); }
  std::int32_t Release() override { return inherited::Release(); }

  void FindFirstActionExecute(TObject* sender);
  void FindNextActionExecute(TObject* sender);
  void FindPrevActionExecute(TObject* sender);
  void CopyActionExecute(TObject* sender);
  void CutActionExecute(TObject* sender);
  void PasteActionExecute(TObject* sender);
  void PrintSetupActionExecute(TObject* sender);
  void SearchAllActionExecute(TObject* sender);
  void XActionExecute(TObject* sender);

  // Reads the element list again (unless `reopenAfter`, before looking) and
  // tells whether it holds an element; without one the user is told, "TOP"
  // is emptied and, with `reopenAfter`, the list is read again.
  bool LocateResult(bool reopenAfter);

private:
  TDataSet* ElementList() const;
  void FindFromCurrent(Integer top);
};

class TClientForm : public TClientFrame {
  QEL_CLASS(TClientForm, TClientFrame)

public:
  explicit TClientForm(TComponent* owner) : TClientFrame(owner) {}
};

}  // namespace qel
