/*
 * Gives small dialogs their arguments and their first focus. Showing the form takes over the
 * parked argument stack, which the form then owns until it is shown again or destroyed. OkBtnClick
 * clears the parking place, so that a descendant can leave its result there.
 */
#include "forms/qelutilf.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qeldllintf.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "script/qelsteps.h"

namespace qel {

namespace {

const TFormText utilFormText("TUtilForm", R"(inherited UtilForm: TUtilForm
  BorderIcons = []
  BorderStyle = bsSingle
  ClientHeight = 270
  ClientWidth = 480
  Color = 16250312
  Position = poScreenCenter
  object ClientPanel: TPanel
    Align = alClient
    BevelOuter = bvNone
    Color = 15138790
  end
  object ButtomPanel: TPanel
    Align = alBottom
    BevelOuter = bvNone
    BorderWidth = 6
    Color = 11368280
    Height = 37
  end
end)");

void InitializeQelutilf() { RegisterScriptClasses({TUtilForm::StaticClass()}); }
[[maybe_unused]] const bool qelutilfRegistered =
    RegisterUnit({UnitRank::qelutilf, "qelutilf", &InitializeQelutilf, nullptr});

}  // namespace

TUtilForm::~TUtilForm() { delete args_; }

void TUtilForm::FormShow(TObject* sender) {
  TBaseForm::FormShow(sender);
  // A form shown a second time still owns the stack of the first showing.
  delete args_;
  args_ = TakeParkedArgs();
  // After showing, Args is never null: a caller that parked nothing gives an empty stack.
  if (!args_) args_ = new TYA;
  ChooseFirstEntry();
}

void TUtilForm::ChooseFirstEntry() {
  if (TWinControl* chosen = ActiveControl(); chosen && chosen->CanFocus()) return;
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  // A control found under another parent form is not taken; the active control is then cleared.
  SetActiveControl(first && GetParentForm(first) == this ? first : nullptr);
}

void TUtilForm::OkBtnClick(TObject*) { SetParkedArgs(nullptr); }

QEL_RTTI(TUtilForm) {
  c.Field("ClientPanel", &TUtilForm::ClientPanel);
  c.Field("ButtomPanel", &TUtilForm::ButtomPanel);
  c.Method<&TUtilForm::FormShow>("FormShow");
  c.Method<&TUtilForm::OkBtnClick>("OkBtnClick");
}

}  // namespace qel
