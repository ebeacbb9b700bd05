// The data module with actions: its action list goes to the main window's
// action lists and to the object tree frame's action bar through a
// references object, and a script call that the root of its window hands
// to its runners is offered to the components it owns.
#pragma once

#include <string>

#include "core/qelcls.h"
#include "forms/qeldm.h"

namespace qel {

class TActionList;
class TXQELRefs;

class TActionDM : public TQELDataModule, public IrRunner {
  QEL_CLASS(TActionDM, TQELDataModule)
  QEL_INTERFACES

public:
  explicit TActionDM(TComponent* owner);
  // Tells the main window's action lists that ActionList goes, then frees
  // the references (and with them the action bar's items).
  ~TActionDM() override;

  TActionList* ActionList = nullptr;

  // Hands the action list to the action bar once the form text made it.
  void Loaded() override;
  // Every notification goes on to the references.
  void Notification(TComponent* component, TOperation operation) override;

  // IrRunner: asks the owned components that are runners, in order, until
  // one of them answers.
  void RunObjScript(Variant& result, TObject* sender, const std::string& scriptId, const std::string& listId,
                    TObject* masterField) override;

  TXQELRefs* Refs() const noexcept { return refs_; }

private:
  TXQELRefs* refs_ = nullptr;  // owned
};

}  // namespace qel
