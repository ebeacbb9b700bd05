/*
 * Writes time-stamped status lines into a read-only memo and creates the window that holds it on
 * demand. Callers get the form from NeedStatusForm and then call AddLine.
 */
#include "forms/qelstatf.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

TStatusForm* StatusForm = nullptr;

namespace {

constexpr int statusFormMaxLines = 4000;

const TFormText statusFormText("TStatusForm", R"(object StatusForm: TStatusForm
  BorderIcons = [biSystemMenu, biMaximize]
  Caption = 'Строка состояния'
  Width = 800
  Height = 600
  Position = poScreenCenter
  object Memo: TMemo
    Align = alClient
    ReadOnly = True
    ScrollBars = ssBoth
    WordWrap = False
    TabOrder = 0
  end
end)");

}  // namespace

void TStatusForm::AddLine(const std::string& text) {
  if (!Memo) return;
  TStrings* lines = Memo->Lines();
  // New lines go in at index 0, so trimming from the end drops the oldest ones.
  lines->Insert(0, FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", Now()) + " : " + text);
  while (lines->Count() > statusFormMaxLines) lines->Delete(lines->Count() - 1);
}

TStatusForm* NeedStatusForm() {
  // The pointer may outlast the form it names, so a non-null value is not enough; a dead one is
  // cleared before a new form is created.
  if (!StatusForm || !IsLiveObject(StatusForm)) {
    StatusForm = nullptr;
    Application->CreateForm(StatusForm);
  }
  return StatusForm;
}

QEL_RTTI(TStatusForm) { c.Field("Memo", &TStatusForm::Memo); }

}  // namespace qel
