/*
 * Gives dialogs a top strip and a bottom row of buttons, which descendants extend through
 * inherited form text. The published Caption goes through SetFormCaption, so the window title and
 * the strip can change together. A double click on the strip switches the window state, and the
 * handlers share dragX_ and dragY_, where -1 in both means that no drag is under way.
 */
#include "forms/qelresf.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelpanel.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The right-aligned parts of the bottom strip go by their places: from the
// right edge a spacer, "Отмена", a spacer, "OK".
const TFormText resultFormText("TResultForm", R"(inherited ResultForm: TResultForm
  OnCreate = FormCreate
  object TopPanel: TPanel
    Align = alTop
    BevelOuter = bvNone
    Color = 11368280
    Height = 37
    OnDblClick = ResultPanelDblClick
    OnMouseDown = ResultPanelMouseDown
    OnMouseMove = ResultPanelMouseMove
    OnMouseUp = ResultPanelMouseUp
  end
  inherited ButtomPanel: TPanel
    object ResShape2: TShape
      Left = 456
      Align = alRight
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object CancelBtn: TAlignedBitBtn
      Left = 368
      Align = alRight
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      Width = 88
    end
    object ResShape1: TShape
      Left = 356
      Align = alRight
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object OkBtn: TAlignedBitBtn
      Left = 268
      Align = alRight
      Caption = 'OK'
      Default = True
      ModalResult = 1
      Width = 88
      OnClick = OkBtnClick
    end
  end
end)");

// Registers the class for scripts alone; a descendant such as TSearchForm makes its own
// registrations.
void InitializeQelresf() { RegisterScriptClasses({TResultForm::StaticClass()}); }
[[maybe_unused]] const bool qelresfRegistered =
    RegisterUnit({UnitRank::qelutilf, "qelresf", &InitializeQelresf, nullptr});

}  // namespace

// The window title is set in every case. The strip may not exist yet when a caption arrives, hence
// the null check; a strip that takes its parent's font keeps its own text.
void TResultForm::SetFormCaption(const std::string& value) {
  SetCaption(value);
  if (TopPanel && !TopPanel->ParentFont()) TopPanel->SetCaption(value);
}

void TResultForm::FormCreate(TObject*) {
  dragX_ = -1;
  dragY_ = -1;
}

void TResultForm::ResultPanelDblClick(TObject*) {
  dragX_ = -1;
  dragY_ = -1;
  // Only a normal window is maximised; a window in any other state goes back to normal.
  SetWindowState(WindowState() == wsNormal ? wsMaximized : wsNormal);
}

void TResultForm::ResultPanelMouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) {}

void TResultForm::ResultPanelMouseMove(TObject*, TShiftState, Integer x, Integer y) {
  // While both fields hold -1 the mouse may cross the strip without moving the window.
  if (dragX_ == -1 && dragY_ == -1) return;
  SetLeft(Left() + x - dragX_);
  SetTop(Top() + y - dragY_);
}

void TResultForm::ResultPanelMouseUp(TObject*, TMouseButton, TShiftState, Integer, Integer) {
  dragX_ = -1;
  dragY_ = -1;
}

// OkBtnClick is named in the form text but missing from this list, since the class does not
// declare it and inherits it from TUtilForm. Caption is published with its own getter and setter,
// so writing it by name reaches the virtual SetFormCaption.
QEL_RTTI(TResultForm) {
  c.Field("TopPanel", &TResultForm::TopPanel);
  c.Field("OkBtn", &TResultForm::OkBtn);
  c.Field("CancelBtn", &TResultForm::CancelBtn);
  c.Field("ResShape1", &TResultForm::ResShape1);
  c.Field("ResShape2", &TResultForm::ResShape2);
  c.Property("Caption", &TResultForm::FormCaption, &TResultForm::SetFormCaption);
  c.Method<&TResultForm::FormCreate>("FormCreate");
  c.Method<&TResultForm::ResultPanelDblClick>("ResultPanelDblClick");
  c.Method<&TResultForm::ResultPanelMouseDown>("ResultPanelMouseDown");
  c.Method<&TResultForm::ResultPanelMouseMove>("ResultPanelMouseMove");
  c.Method<&TResultForm::ResultPanelMouseUp>("ResultPanelMouseUp");
}

}  // namespace qel
