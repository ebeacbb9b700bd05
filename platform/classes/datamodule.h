// TDataModule: a form-less owner of non-visual components (connections, data
// sets, action lists), with OnCreate after construction and OnDestroy before
// destruction.
#pragma once

#include "platform/classes/component.h"
#include "platform/classes/events.h"

namespace qel {

class TDataModule : public TComponent {
  QEL_CLASS(TDataModule, TComponent)

public:
  explicit TDataModule(TComponent* owner);
  ~TDataModule() override;

  // OnCreate (unless OldCreateOrder) once the object is complete.
  void AfterConstruction() override;
  // OnDestroy (unless OldCreateOrder) while the object is still whole.
  void BeforeDestruction() override;

  // OnCreate and OnDestroy, each run once.
  virtual void DoCreate();
  virtual void DoDestroy();

  // The owned components that have no parent component (form text writes
  // them as the module's children).
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // Stored by older form text; with it, descendants call DoCreate and
  // DoDestroy themselves (from their constructor and destructor).
  bool OldCreateOrder = false;

  // Where the designer showed the module; stored in form text as Left, Top,
  // Width and Height (HorizontalOffset and VerticalOffset are read as Left
  // and Top).
  Integer DesignLeft = 0;
  Integer DesignTop = 0;
  Integer DesignWidth = 0;
  Integer DesignHeight = 0;

private:
  bool created_ = false;
  bool destroyed_ = false;
};

// Told of every data module created and destroyed (the screen object keeps
// its list of data modules through them); nil by default.
using TDataModuleHook = void (*)(TDataModule* module);
extern TDataModuleHook AddDataModule;
extern TDataModuleHook RemoveDataModule;
// Reads the module's form text once the module is complete, before OnCreate
// (the GUI layer keeps the texts and sets it); nil by default.
extern TDataModuleHook InitDataModule;

}  // namespace qel
