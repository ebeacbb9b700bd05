/*
 * Carries the administrator's pop-up for all windows that descend from this form. The designer
 * items go through RunRootFormDesigner to a procedure installed from outside, and the all-fields
 * item writes a mask into the grids the form owns. FormMouseMove records the control under the
 * mouse as the target for the side designer, held with a free notification so that it cannot
 * dangle. UpdateActions keeps the items in step with AdminMode, and the handlers test it again
 * when they run.
 */
#include "forms/qelrootf.h"

#include <memory>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "platform/classes/actions.h"
#include "platform/classes/rtti.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

// Null until a designer is installed, so calls go through RunRootFormDesigner, which tests it.
TRootDesignerProc RootFormDesigner = nullptr;

namespace {

const TFormText rootFormText("TRootForm", R"(object RootForm: TRootForm
  Caption = 'RootForm'
  PopupMenu = RootPopupMenu
  OnCreate = FormCreate
  OnMouseMove = FormMouseMove
  object ActionList: TActionList
  end
  object MainMenu: TMainMenu
  end
  object RootPopupMenu: TPopupMenu
    object PopUpDesignerMI: TMenuItem
      Caption = 'Дизайнер ...'
      ShortCut = 24608
      OnClick = PopUpDesignerMIClick
    end
    object PopUpShowDesignerMI: TMenuItem
      Caption = 'Дизайнер (слева) ...'
      ShortCut = 8314
      OnClick = PopUpShowDesignerMIClick
    end
    object PopUpFormDesignerMI: TMenuItem
      Caption = 'Дизайнер (форма)'
      ShortCut = 16506
      OnClick = PopUpFormDesignerMIClick
    end
    object PopUpShowAllFields: TMenuItem
      Caption = 'Все поля'
      ShortCut = 16507
      OnClick = PopUpShowAllFieldsClick
    end
  end
end)");

void RunRootFormDesigner(TRootDesignerMode mode, TCustomForm* form, TControl* target) {
  // AdminMode is tested here as well as on the items, because the click handlers are published and
  // can be reached without an enabled item.
  if (AdminMode && RootFormDesigner) RootFormDesigner(mode, form, target);
}

}  // namespace

// Walks only the components that `owner` owns directly; grids owned by a nested component are not
// reached. Grids are recognised by property and not by class, and the type test passes over a
// VisibleFields that is not a string.
void SetOwnedGridsVisibleFields(TComponent* owner, const std::string& mask) {
  if (!owner) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    const TPropInfo* prop = GetPropInfo(component, "VisibleFields");
    if (prop && (PropIsType(component, "VisibleFields", tkLString) || PropIsType(component, "VisibleFields", tkAString))) SetStrProp(component, *prop, mask);
  }
}

TRootForm::~TRootForm() {
  // A control that outlives the form must not keep a reference to it.
  if (mouseControl_) mouseControl_->RemoveFreeNotification(this);
}

void TRootForm::SetDestroyTagComponents(Integer tag) {
  // Freeing one component may free others it owns: collect first.
  std::vector<std::unique_ptr<TComponent>> doomed;
  // Freeing inside the loop would shift the list: with tags 5, 5, 0, removing index 0 moves the
  // second match to index 0 while the loop goes on to 1. Tag is 0 by default, so writing 0 takes
  // every untagged component, menus included.
  for (int i = 0; i < ComponentCount(); ++i)
    if (Components(i)->Tag() == tag) doomed.emplace_back(Components(i));
  // Let go of the control while it is still alive, since SetMouseControl calls a method on the old
  // one.
  if (mouseControl_ && mouseControl_->Tag() == tag) SetMouseControl(nullptr);
  doomed.clear();
}

void TRootForm::SetMouseControl(TControl* control) {
  // Mouse moves arrive in great numbers over the same control, so the usual case ends here without
  // touching notifications.
  if (control == mouseControl_) return;
  if (mouseControl_) mouseControl_->RemoveFreeNotification(this);
  mouseControl_ = control;
  if (control) control->FreeNotification(this);
}

void TRootForm::EnableAdminItems() {
  // Writes only on a difference, so repeated updates do not disturb the menu.
  for (TMenuItem* item : {PopUpDesignerMI, PopUpShowDesignerMI, PopUpFormDesignerMI, PopUpShowAllFields})
    if (item && item->Enabled() != AdminMode) item->SetEnabled(AdminMode);
}

void TRootForm::UpdateActions() {
  TForm::UpdateActions();
  EnableAdminItems();
}

void TRootForm::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == opRemove && component == mouseControl_) mouseControl_ = nullptr;
}

void TRootForm::PopUpDesignerMIClick(TObject*) { RunRootFormDesigner(TRootDesignerMode::Modal, nullptr, nullptr); }

void TRootForm::PopUpShowDesignerMIClick(TObject*) {
  // Until the mouse has passed over a control, or after that control is freed, the form itself is
  // the target.
  RunRootFormDesigner(TRootDesignerMode::Side, this, mouseControl_ ? mouseControl_ : this);
}

void TRootForm::PopUpFormDesignerMIClick(TObject*) { RunRootFormDesigner(TRootDesignerMode::FormModal, this, this); }

void TRootForm::PopUpShowAllFieldsClick(TObject*) {
  if (!AdminMode || !PopUpShowAllFields) return;
  // The item's check mark is the only memory of the state, so without the item nothing happens.
  // From unchecked, a click writes "*" and checks it; the next click writes an empty mask and
  // unchecks it.
  const bool showAll = !PopUpShowAllFields->Checked();
  SetOwnedGridsVisibleFields(this, showAll ? "*" : "");
  PopUpShowAllFields->SetChecked(showAll);
}

void TRootForm::FormMouseMove(TObject* sender, TShiftState, Integer, Integer) {
  // A sender that is not a control gives null and so clears the remembered one.
  SetMouseControl(ClassOrNil<TControl>(sender));
}

void TRootForm::FormCreate(TObject*) {}

QEL_RTTI(TRootForm) {
  c.Field("ActionList", &TRootForm::ActionList);
  c.Field("MainMenu", &TRootForm::MainMenu);
  c.Field("RootPopupMenu", &TRootForm::RootPopupMenu);
  c.Field("PopUpDesignerMI", &TRootForm::PopUpDesignerMI);
  c.Field("PopUpShowDesignerMI", &TRootForm::PopUpShowDesignerMI);
  c.Field("PopUpFormDesignerMI", &TRootForm::PopUpFormDesignerMI);
  c.Field("PopUpShowAllFields", &TRootForm::PopUpShowAllFields);
  // Not stored, because writing this property destroys components: a value saved with the form
  // would do so on loading.
  c.Property("DestroyTagComponents", &TRootForm::DestroyTagComponents, &TRootForm::SetDestroyTagComponents)
      .Stored(false);
  c.Method<&TRootForm::PopUpDesignerMIClick>("PopUpDesignerMIClick");
  c.Method<&TRootForm::PopUpShowDesignerMIClick>("PopUpShowDesignerMIClick");
  c.Method<&TRootForm::PopUpFormDesignerMIClick>("PopUpFormDesignerMIClick");
  c.Method<&TRootForm::PopUpShowAllFieldsClick>("PopUpShowAllFieldsClick");
  c.Method<&TRootForm::FormMouseMove>("FormMouseMove");
  c.Method<&TRootForm::FormCreate>("FormCreate");
}

}  // namespace qel
