/*
 * Runs one select form modally on a timer tick and, unless told to keep it, hides the main window
 * meanwhile. The form is created with this module as its owner, and through that owner it reports
 * back: it sets the chosen flag and clears the form pointer on closing. The flag therefore tells
 * the outcome once ShowModal has returned.
 */
#include "forms/qelselectfdm.h"

#include <memory>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelmainf.h"
#include "forms/qelselectf.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The timer starts disabled; the module does nothing until its creator enables it, and then acts
// after about a millisecond.
const TFormText selectFormStartText("TSelectFormStartDM", R"(object SelectFormStartDM: TSelectFormStartDM
  OnCreate = DataModuleCreate
  object Timer: TTimer
    Enabled = False
    Interval = 1
    OnTimer = TimerTimer
  end
end)");

void InitializeQelselectfdm() {
  RegisterClasses({TSelectFormStartDM::StaticClass()});
  RegisterScriptClasses({TSelectFormStartDM::StaticClass()});
}
[[maybe_unused]] const bool qelselectfdmRegistered =
    RegisterUnit({UnitRank::qelselectf + 1, "qelselectfdm", &InitializeQelselectfdm, nullptr});

}  // namespace

void TSelectFormStartDM::DataModuleCreate(TObject*) {
  selectForm_ = nullptr;
  chosen_ = false;
}

void TSelectFormStartDM::TimerTimer(TObject*) {
  // Must come first: ShowModal runs a message loop of its own, in which a timer still enabled
  // would fire again and open a second form.
  if (Timer) Timer->SetEnabled(false);
  // The module is the owner, but the pointer deletes the form at the end of this run, or earlier
  // if an exception passes through.
  std::unique_ptr<TSelectForm> form(Create<TSelectForm>(this));
  selectForm_ = form.get();
  form->SetFormCaption(formCaption_);
  form->SetGridArgument(gridArgument_);
  TCustomForm* mainForm = Application->MainForm();
  if (!keepMainForm_ && mainForm) {
    mainForm->Hide();
    mainForm->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    mainForm->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  // Cleared just before showing, so a choice from an earlier run can't be taken for this one's.
  chosen_ = false;
  form->ShowModal();
  form.reset();
  selectForm_ = nullptr;
  if (keepMainForm_ || !mainForm) return;
  // The main window comes back without doing its first showing again.
  const bool skipped = ServerMissing;
  ServerMissing = true;
  try {
    mainForm->Show();
  } catch (...) {
    // The flag is put back on this path too; otherwise a failed Show would leave it set for the
    // rest of the program.
    ServerMissing = skipped;
    throw;
  }
  ServerMissing = skipped;
}

QEL_RTTI(TSelectFormStartDM) {
  c.Field("Timer", &TSelectFormStartDM::Timer);
  c.Property("FormCaption", &TSelectFormStartDM::FormCaption, &TSelectFormStartDM::SetFormCaption);
  c.Property("KeepMainForm", &TSelectFormStartDM::KeepMainForm, &TSelectFormStartDM::SetKeepMainForm)
      .Default(false);
  c.Method<&TSelectFormStartDM::DataModuleCreate>("DataModuleCreate");
  c.Method<&TSelectFormStartDM::TimerTimer>("TimerTimer");
}

}  // namespace qel
