#include "forms/qelaccessctrls.h"

#include "application/qelaccessobj.h"
#include "core/qelunits.h"
#include "platform/classes/actions.h"
#include "platform/ui/forms.h"

namespace qel {

QEL_RTTI(TQELPageControl) {
  c.Property("AccessIdent", &TQELPageControl::AccessIdent, &TQELPageControl::SetAccessIdent);
  c.Implements<IAccessControl>();
}

QEL_RTTI(TQELTabSheet) {
  c.WriteOnlyProperty("Active", &TQELTabSheet::SetActive);
  c.Implements<IAccessControl>();
}

QEL_RTTI(TQELButtonPanel) {
  c.Property("AccessIdent", &TQELButtonPanel::AccessIdent, &TQELButtonPanel::SetAccessIdent);
  c.Implements<IAccessControl>();
}

QEL_RTTI(TQELSpeedButton) { c.Implements<IAccessControl>(); }

namespace {

// The application's access objects; nil before there are any.
IAccessObjects* accessCtrlsObjects() {
  IRootApp* app = RootApp.Get();
  return app ? app->GetAccessObjects() : nullptr;
}

// Only the first non-empty name counts; it applies the rights at once.
template <class C>
void accessCtrlsSetIdent(C* control, std::string& ident, const std::string& value) {
  if (value == ident || !ident.empty() || value.empty()) return;
  ident = value;
  control->ApplyAccess();
}

// Visible as the rights for the ident (the control's access caption when it
// has none, else the group) allow; answers whether a check was made.
bool accessCtrlsApplyVisible(TControl* control, std::string& ident, const char* group) {
  IAccessObjects* objects = accessCtrlsObjects();
  if (!objects) return false;
  if (ident.empty()) ident = GetAccessCaption(control);
  control->SetVisible(objects->IsAllowed(control, ident.empty() ? std::string(group) : ident, AccessKeyVisible));
  return true;
}

}  // namespace

void TQELPageControl::SetAccessIdent(const std::string& value) { accessCtrlsSetIdent(this, accessIdent_, value); }

void TQELPageControl::ApplyAccess() {
  if (accessCtrlsApplyVisible(this, accessIdent_, "Закладки") && !Visible())
    ShowParentOfClass(this, TSplitterPanel::StaticClass(), false);
}

void TQELTabSheet::ApplyAccess() {
  if (IAccessObjects* objects = accessCtrlsObjects())
    SetTabVisible(objects->IsAllowed(this, Caption(), AccessKeyVisible));
}

void TQELTabSheet::SetActive(bool value) {
  TPageControl* pages = PageControl();
  if (!pages) return;
  if (value) {
    pages->SetActivePage(this);
  } else if (pages->ActivePage() == this && pages->PageCount() > 0) {
    pages->SetTabIndex((pages->TabIndex() + 1) % pages->PageCount());
  }
}

void TQELButtonPanel::SetAccessIdent(const std::string& value) { accessCtrlsSetIdent(this, accessIdent_, value); }

void TQELButtonPanel::ApplyAccess() { accessCtrlsApplyVisible(this, accessIdent_, "Кнопки"); }

// The rights take a button away; they never offer one whose action is
// off (a page's "Назад" on its first page): that button would look
// pressable and do nothing.
void TQELSpeedButton::ApplyAccess() {
  IAccessObjects* objects = accessCtrlsObjects();
  if (!objects) return;
  const auto* action = dynamic_cast<const TCustomAction*>(Action());
  SetEnabled(objects->IsAllowedByCaption(this, Caption(), AccessKeyVisible) && (!action || action->Enabled()));
}

namespace {

void InitializeQelAccessCtrls() {
  auto& classes = AccessCaptionClasses();
  classes.push_back(TQELGroupBox::StaticClass());
  classes.push_back(TTabSheet::StaticClass());
  classes.push_back(TForm::StaticClass());
  RegisterClasses({TQELPageControl::StaticClass(), TQELTabSheet::StaticClass(), TQELButtonPanel::StaticClass(),
                   TQELSpeedButton::StaticClass()});
}

[[maybe_unused]] const bool qelAccessCtrlsRegistered =
    RegisterUnit({UnitRank::qelaccessctrls, "qelaccessctrls", &InitializeQelAccessCtrls, nullptr});

}  // namespace

}  // namespace qel
