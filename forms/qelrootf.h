// The root of every window class of the program: the action list and menus
// that the descendants fill, and the pop-up that every form offers the
// administrator: the run-time designer in three ways and the switch that
// shows every field in the form's data grids.
#pragma once

#include <string>

#include "platform/ui/forms.h"

namespace qel {

class TActionList;
class TMainMenu;
class TPopupMenu;
class TMenuItem;

// How the root form's pop-up asks for the run-time designer.
enum class TRootDesignerMode {
  Modal,      // modal and maximised, with no target form
  Side,       // not modal, at the top left of the screen, on a control
  FormModal,  // modal and maximised, on the form
};
// The designer's unit installs it; without one the items do nothing.
using TRootDesignerProc = void (*)(TRootDesignerMode mode, TCustomForm* form, TControl* target);
extern TRootDesignerProc RootFormDesigner;

// Sets the visible-field mask of every data grid owned by `owner` (a grid is
// a component with a published string property "VisibleFields").
void SetOwnedGridsVisibleFields(TComponent* owner, const std::string& mask);

class TRootForm : public TForm {
  QEL_CLASS(TRootForm, TForm)

public:
  explicit TRootForm(TComponent* owner) : TForm(owner) {}
  TRootForm(TComponent* owner, int dummy) : TForm(owner, dummy) {}
  ~TRootForm() override;

  TActionList* ActionList = nullptr;
  TMainMenu* MainMenu = nullptr;
  TPopupMenu* RootPopupMenu = nullptr;
  TMenuItem* PopUpDesignerMI = nullptr;
  TMenuItem* PopUpShowDesignerMI = nullptr;
  TMenuItem* PopUpFormDesignerMI = nullptr;
  TMenuItem* PopUpShowAllFields = nullptr;

  // Reading gives 0; writing frees every component of the form whose Tag
  // is the value, all together once they have been collected.
  Integer DestroyTagComponents() const noexcept { return 0; }
  void SetDestroyTagComponents(Integer tag);
  // The control the mouse last moved over (nil once it is freed).
  TControl* LastMouseControl() const noexcept { return mouseControl_; }

  // The designer and all-fields items belong to the administrator alone.
  void UpdateActions() override;
  void Notification(TComponent* component, TOperation operation) override;

  void PopUpDesignerMIClick(TObject* sender);
  void PopUpShowDesignerMIClick(TObject* sender);
  void PopUpFormDesignerMIClick(TObject* sender);
  void PopUpShowAllFieldsClick(TObject* sender);
  void FormMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y);
  void FormCreate(TObject* sender);

private:
  void EnableAdminItems();
  void SetMouseControl(TControl* control);
  TControl* mouseControl_ = nullptr;
};

}  // namespace qel
