#include "forms/qelopf.h"

#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelbasef.h"
#include "forms/qelmainf.h"
#include "forms/qelpanel.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "platform/zdb/zdriver.h"

namespace qel {

TOpForm* OpForm = nullptr;

namespace {

// The groups stand from the top in the order tree, lookups, saving, above
// the buttons' strip: the bottom-aligned saving group and the strip go by
// their places, the lowest at the bottom, and so do the strip's
// right-aligned parts: "OK", a spacer, "Отмена", a spacer. Each radio group
// gives its three rows of two items the height of a radio button.
const TFormText opFormText("TOpForm", R"(object OpForm: TOpForm
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Параметры'
  ClientHeight = 437
  ClientWidth = 360
  Color = 16250312
  Position = poScreenCenter
  OnCreate = FormCreate
  object QELPanel4: TGroupBox
    Top = 0
    Align = alTop
    Caption = '&'
    Height = 126
    object QELPanel1: TPanel
      Align = alTop
      BevelOuter = bvNone
      Height = 22
      object RefreshTreeCB: TCheckBox
        Align = alClient
        AllowGrayed = True
        Caption = 'Обновлять дерево при сохранении'
      end
    end
    object RefreshTreeRG: TRadioGroup
      Align = alClient
      Caption = 'Обновлять дерево:'
      Columns = 2
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
    end
  end
  object ButtomPanel: TPanel
    Top = 400
    Align = alBottom
    BevelOuter = bvNone
    Height = 37
    object ResShape2: TShape
      Left = 348
      Align = alRight
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object CancelBtn: TAlignedBitBtn
      Left = 260
      Align = alRight
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      Width = 88
      OnClick = CancelBtnClick
    end
    object ResShape1: TShape
      Left = 248
      Align = alRight
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object OkBtn: TAlignedBitBtn
      Left = 160
      Align = alRight
      Caption = 'OK'
      Default = True
      ModalResult = 1
      Width = 88
      OnClick = OkBtnClick
    end
  end
  object QELPanel3: TGroupBox
    Top = 252
    Align = alBottom
    Caption = '&'
    Height = 148
    object QELPanel6: TPanel
      Align = alTop
      BevelOuter = bvNone
      Height = 22
      object AutosaveCB: TCheckBox
        Align = alClient
        AllowGrayed = False
        Caption = 'Всегда сохранять транзакцию'
      end
    end
    object QELPanel9: TPanel
      Align = alTop
      BevelOuter = bvNone
      Height = 22
      object AutosaveConfirmCB: TCheckBox
        Align = alClient
        AllowGrayed = True
        Caption = 'Сохранять с подтверждением'
      end
    end
    object AutosaveRG: TRadioGroup
      Align = alClient
      Caption = 'Сохранять:'
      Columns = 2
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
    end
  end
  object QELPanel7: TGroupBox
    Top = 126
    Align = alClient
    Caption = '&'
    Height = 126
    object QELPanel2: TPanel
      Align = alTop
      BevelOuter = bvNone
      Height = 22
      object RefreshLookupsCB: TCheckBox
        Align = alClient
        AllowGrayed = True
        Caption = 'Обновлять справочники при сохранении'
      end
    end
    object RefreshLookupsRG: TRadioGroup
      Align = alClient
      Caption = 'Обновлять справочники:'
      Columns = 2
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
    end
  end
  object RefreshTreeTimer: TTimer
    Enabled = False
    Interval = 10000
    OnTimer = RefreshTreeTimerTimer
  end
  object RefreshLookupsTimer: TTimer
    Enabled = False
    Interval = 10000
    OnTimer = RefreshLookupsTimerTimer
  end
  object AutosaveTimer: TTimer
    Enabled = False
    Interval = 10000
    OnTimer = AutosaveTimerTimer
  end
end)");

// Minutes by the radio groups' item index; item 0 is manual: no timer.
constexpr Cardinal opFormIntervalMinutes[] = {0, 1, 5, 10, 30, 60};

void ApplyOpFormTimer(TTimer* timer, TRadioGroup* group) {
  if (!timer || !group) return;
  const Integer index = group->ItemIndex();
  const bool on = index >= 1 && index <= 5;
  if (on) timer->SetInterval(opFormIntervalMinutes[index] * 60000);
  timer->SetEnabled(on);
}

bool OpFormChecked(const TCheckBox* box) { return box && box->State() == cbChecked; }

// A tick while a statement waits for the server's answer (the user may be
// asked whether to wait on) or a statement given up still has its answer
// to come is left for the next one: the timers' saves and refreshes would
// only wait on the same server.
void PerformOnOpFormMainForm(Cardinal message) {
  if (zdb::ServerAnswerAwaited()) return;
  if (TCustomForm* main = Application->MainForm()) main->Perform(message);
}

TCustomForm* OpFormForMainDM() { return OpForm; }
void MakeOpForm() {
  if (!OpForm) Application->CreateForm(OpForm);
}

void InitializeQelopf() {
  MainDMForms().OptionsForm = &OpFormForMainDM;
  MainFormOptionsMaker = &MakeOpForm;
}
void FinalizeQelopf() {
  MainDMForms().OptionsForm = nullptr;
  MainFormOptionsMaker = nullptr;
}
[[maybe_unused]] const bool qelopfRegistered =
    RegisterUnit({UnitRank::qelmainf, "qelopf", &InitializeQelopf, &FinalizeQelopf});

}  // namespace

// The main data module asks the options form on every save; a form freed
// with its owner must not stay behind as the one it asks.
TOpForm::~TOpForm() {
  if (OpForm == this) OpForm = nullptr;
}

bool TOpForm::RefreshTreeChecked() const { return OpFormChecked(RefreshTreeCB); }
bool TOpForm::RefreshLookupsChecked() const { return OpFormChecked(RefreshLookupsCB); }
bool TOpForm::AutosaveConfirmChecked() const { return AutosaveConfirmCB && AutosaveConfirmCB->State() != cbUnchecked; }
bool TOpForm::AutosaveChecked() const { return OpFormChecked(AutosaveCB); }

void TOpForm::LoadOptions() {
  if (AutosaveCB) AutosaveCB->SetState(cbChecked);
  for (TCheckBox* box : {AutosaveConfirmCB, RefreshTreeCB, RefreshLookupsCB})
    if (box) box->SetState(cbUnchecked);
  for (TRadioGroup* group : {RefreshTreeRG, RefreshLookupsRG, AutosaveRG})
    if (group) group->SetItemIndex(0);
}

void TOpForm::ApplyOptions() {
  if (RootEnv && RootEnv->TrnCtrl) RootEnv->TrnCtrl->SetCommitVisible(!AutosaveChecked());
  ApplyOpFormTimer(RefreshTreeTimer, RefreshTreeRG);
  ApplyOpFormTimer(RefreshLookupsTimer, RefreshLookupsRG);
  ApplyOpFormTimer(AutosaveTimer, AutosaveRG);
}

void TOpForm::FormCreate(TObject*) {
  LoadOptions();
  ApplyOptions();
}

// The options are kept for this run only: saving stores nothing.
void TOpForm::OkBtnClick(TObject*) { ApplyOptions(); }
void TOpForm::CancelBtnClick(TObject*) { LoadOptions(); }
void TOpForm::RefreshTreeTimerTimer(TObject*) { PerformOnOpFormMainForm(AM_REFRESHTREE); }
void TOpForm::RefreshLookupsTimerTimer(TObject*) { PerformOnOpFormMainForm(AM_REFRESHLOOKUPS); }
void TOpForm::AutosaveTimerTimer(TObject*) { PerformOnOpFormMainForm(AM_AUTOSAVE); }

QEL_RTTI(TOpForm) {
  c.Field("QELPanel3", &TOpForm::QELPanel3);
  c.Field("QELPanel4", &TOpForm::QELPanel4);
  c.Field("QELPanel7", &TOpForm::QELPanel7);
  c.Field("QELPanel1", &TOpForm::QELPanel1);
  c.Field("QELPanel2", &TOpForm::QELPanel2);
  c.Field("QELPanel6", &TOpForm::QELPanel6);
  c.Field("QELPanel9", &TOpForm::QELPanel9);
  c.Field("RefreshTreeCB", &TOpForm::RefreshTreeCB);
  c.Field("RefreshLookupsCB", &TOpForm::RefreshLookupsCB);
  c.Field("AutosaveCB", &TOpForm::AutosaveCB);
  c.Field("AutosaveConfirmCB", &TOpForm::AutosaveConfirmCB);
  c.Field("RefreshTreeRG", &TOpForm::RefreshTreeRG);
  c.Field("RefreshLookupsRG", &TOpForm::RefreshLookupsRG);
  c.Field("AutosaveRG", &TOpForm::AutosaveRG);
  c.Field("ButtomPanel", &TOpForm::ButtomPanel);
  c.Field("OkBtn", &TOpForm::OkBtn);
  c.Field("CancelBtn", &TOpForm::CancelBtn);
  c.Field("ResShape1", &TOpForm::ResShape1);
  c.Field("ResShape2", &TOpForm::ResShape2);
  c.Field("RefreshTreeTimer", &TOpForm::RefreshTreeTimer);
  c.Field("RefreshLookupsTimer", &TOpForm::RefreshLookupsTimer);
  c.Field("AutosaveTimer", &TOpForm::AutosaveTimer);
  c.Method<&TOpForm::FormCreate>("FormCreate");
  c.Method<&TOpForm::OkBtnClick>("OkBtnClick");
  c.Method<&TOpForm::CancelBtnClick>("CancelBtnClick");
  c.Method<&TOpForm::RefreshTreeTimerTimer>("RefreshTreeTimerTimer");
  c.Method<&TOpForm::RefreshLookupsTimerTimer>("RefreshLookupsTimerTimer");
  c.Method<&TOpForm::AutosaveTimerTimer>("AutosaveTimerTimer");
}

}  // namespace qel
