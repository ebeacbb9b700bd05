/*
 * Works out which form number, control number and caption identify a control in the access list,
 * and makes a form's controls apply their rights. Form lookups climb the owner chain, while
 * captions and visibility follow the parent chain.
 */
#include "application/qelappIntf.h"

#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/classes/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

namespace qel {

TIntfRef<IRootApp> RootApp;

// An entry named "Edit" matches "Edit" and "EditPrice", but not "Ed" or "edit".
bool TQELAccessObject::MatchesName(const std::string& name) const noexcept {
  return !Name.empty() && name.compare(0, Name.size(), Name) == 0;
}

std::vector<TClass>& AccessCaptionClasses() {
  static auto* classes = new std::vector<TClass>();  // lives to the end of the process
  return *classes;
}

namespace {

// Starts at the owner, so a form passed in is not its own answer.
TCustomForm* OwnerForm(TComponent* control) {
  for (TComponent* owner = control ? control->Owner() : nullptr; owner; owner = owner->Owner())
    if (auto* form = ClassOrNil<TCustomForm>(owner)) return form;
  return nullptr;
}

// Drops the reference at unit shutdown instead of leaving it to static destruction.
void FinalizeQelappIntf() {
  RootApp = nullptr;
  AccessCaptionClasses().clear();
}

[[maybe_unused]] const bool qelappIntfRegistered =
    RegisterUnit({UnitRank::qelappIntf, "qelappIntf", nullptr, &FinalizeQelappIntf});

}  // namespace

bool HasAccessForm(TComponent* control) { return OwnerForm(control) != nullptr; }

Integer AccessFormID(TComponent* control) {
  // The first owner offering the interface decides, even if its number is 0. GetIntf hands over a
  // counted reference, so Release follows the last use.
  for (TComponent* owner = OwnerForm(control); owner; owner = owner->Owner()) {
    IXQELClientForm* client = nullptr;
    if (GetIntf(owner, &client) && client) {
      const Integer id = client->GetObjectID();
      client->Release();
      return id;
    }
  }
  return 0;
}

Integer AccessControlID(TComponent* control) {
  IAccessControl* access = nullptr;
  if (!GetIntf(control, &access) || !access) return 0;
  const Integer id = access->GetAccessId();
  access->Release();
  return id;
}

// Each child applies its own rights before its children are visited; the control passed in is not
// asked.
void ApplyAccessToControls(TControl* control) {
  auto* parent = ClassOrNil<TWinControl>(control);
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    IAccessControl* access = nullptr;
    if (GetIntf(child, &access) && access) {
      access->ApplyAccess();
      access->Release();
    }
    // A button control's children are its own parts, never restricted apart.
    if (child->Is<TWinControl>() && child->ClassName() != "TCustomButtonControl")
      ApplyAccessToControls(child);
  }
}

std::string GetAccessCaption(TControl* control) {
  const std::vector<TClass>& classes = AccessCaptionClasses();
  for (TControl* parent = control ? control->Parent() : nullptr; parent; parent = parent->Parent()) {
    for (TClass cls : classes) {
      if (!parent->InheritsFrom(cls)) continue;
      std::string caption = parent->Caption();
      if (const size_t amp = caption.find('&'); amp != std::string::npos) caption.erase(amp, 1);
      if (!caption.empty()) return caption;
      // An empty caption ends only the class loop; the search goes on with the next parent up.
      break;
    }
  }
  return std::string();
}

// Only the nearest match changes; the control itself is not considered.
void ShowParentOfClass(TControl* control, TClass cls, bool visible) {
  for (TControl* parent = control ? control->Parent() : nullptr; parent; parent = parent->Parent()) {
    if (parent->InheritsFrom(cls)) {
      parent->SetVisible(visible);
      return;
    }
  }
}

QEL_RTTI(TQELAccessObject) {}

}  // namespace qel
