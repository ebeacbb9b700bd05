/*
 * Keeps a references object in step with the module's action list and relays script calls to owned
 * components. The constructor binds the references, Loaded hands over the list once it exists,
 * Notification passes component news on, and the destructor withdraws the list before it frees the
 * references.
 */
#include "forms/qeladm.h"

#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "platform/classes/actions.h"
#include "platform/classes/intf.h"
#include "platform/ui/resources.h"

namespace qel {

QEL_RTTI(TActionDM) {
  c.Field("ActionList", &TActionDM::ActionList);
  c.Implements<IrRunner>();
}

namespace {

const TFormText actionDMFormText("TActionDM", R"(object ActionDM: TActionDM
  OldCreateOrder = False
  object ActionList: TActionList
  end
end)");

void InitializeQeladm() {
  RegisterClass(TActionDM::StaticClass());
  RegisterScriptClasses({TActionDM::StaticClass()});
}
[[maybe_unused]] const bool qeladmRegistered =
    RegisterUnit({UnitRank::qeladm, "qeladm", &InitializeQeladm, nullptr});

}  // namespace

TActionDM::TActionDM(TComponent* owner) : TQELDataModule(owner), refs_(Create<TXQELRefs>()) {
  refs_->Bind(this);
  refs_->AddActions(ActionList);
}

TActionDM::~TActionDM() {
  if (refs_) {
    refs_->RemoveActionList(ActionList);
    FreeAndNil(refs_);
  }
}

void TActionDM::Loaded() {
  if (refs_) refs_->AddActions(ActionList);
  inherited::Loaded();
}

void TActionDM::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Clearing the pointer keeps the destructor from handing a list already freed to
  // RemoveActionList.
  if (operation == opRemove && component == ActionList) ActionList = nullptr;
  if (refs_) refs_->Notification(component, operation);
}

void TActionDM::RunObjScript(Variant& result, TObject* sender, const std::string& scriptId,
                             const std::string& listId, TObject* masterField) {
  DebugProc("TActionDM.RunObjScript:1");
  // The result starts empty and stays so when no runner answers; an answer counts only if it is
  // not empty.
  result = Variant();
  for (int i = 0; i < ComponentCount(); ++i) {
    IrRunner* runner = nullptr;
    if (!Supports(Components(i), IrRunner::IID, reinterpret_cast<void**>(&runner)) || !runner) continue;
    runner->RunObjScript(result, sender, scriptId, listId, masterField);
    // Gives back the reference taken by Supports before the result is tested, so the early return
    // leaves the count balanced too.
    runner->Release();
    if (!VarIsEmpty(result)) return;
  }
}

}  // namespace qel
