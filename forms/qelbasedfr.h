// The references to the current object ("фп_ссылки"), in a read-only grid
// frame whose pop-up opens the referring element, or its folder, here or
// in a new tree window.
#pragma once

#include <memory>
#include <vector>

#include "forms/qelgridfr.h"

namespace qel {

class TQELDataSource;

class TBasedFrame : public TGridFrame {
  QEL_CLASS(TBasedFrame, TGridFrame)

public:
  explicit TBasedFrame(TComponent* owner) : TGridFrame(owner) {}
  void AfterConstruction() override;

  TQELDataSource* BasedDS = nullptr;
  TAction* ViewRefsAction = nullptr;
  TMenuItem* OpenItemMi = nullptr;
  TMenuItem* OpenParentItemMi = nullptr;
  TMenuItem* OpenItemWinMi = nullptr;
  TMenuItem* OpenParentItemWinMi = nullptr;

  TDataSet* BasedTable() const;

  // Shows or hides the frame's host; the references are open exactly while
  // it shows.
  void ViewRefsActionExecute(TObject* sender);
  // The open items follow the current reference.
  void BasedTableADOAfterScroll(TDataSet* dataSet);
  void OpenItemMiClick(TObject* sender);
  void OpenParentItemMiClick(TObject* sender);
  void OpenItemWinMiClick(TObject* sender);
  void OpenParentItemWinMiClick(TObject* sender);
  void DBGridDblClick(TObject* sender) override;

private:
  // A new tree window on the key pair of the current reference.
  void OpenTreeWindow(const char* itemField, const char* rootField);
};

}  // namespace qel
