// The options dialog "Параметры": saving transactions and refreshing the
// object tree and the lookups, with the three timers that drive them.
// Nothing is kept from one run of the program to the next: loading sets
// the defaults.
#pragma once

#include "platform/ui/forms.h"

namespace qel {

class TGroupBox;
class TPanel;
class TCheckBox;
class TRadioGroup;
class TTimer;
class TShape;
class TAlignedBitBtn;

class TOpForm : public TForm {
  QEL_CLASS(TOpForm, TForm)

public:
  explicit TOpForm(TComponent* owner) : TForm(owner) {}
  ~TOpForm() override;

  TGroupBox* QELPanel3 = nullptr;
  TGroupBox* QELPanel4 = nullptr;
  TGroupBox* QELPanel7 = nullptr;
  TPanel* QELPanel1 = nullptr;
  TPanel* QELPanel2 = nullptr;
  TPanel* QELPanel6 = nullptr;
  TPanel* QELPanel9 = nullptr;
  TCheckBox* RefreshTreeCB = nullptr;
  TCheckBox* RefreshLookupsCB = nullptr;
  TCheckBox* AutosaveCB = nullptr;
  TCheckBox* AutosaveConfirmCB = nullptr;
  TRadioGroup* RefreshTreeRG = nullptr;
  TRadioGroup* RefreshLookupsRG = nullptr;
  TRadioGroup* AutosaveRG = nullptr;
  TPanel* ButtomPanel = nullptr;
  TAlignedBitBtn* OkBtn = nullptr;
  TAlignedBitBtn* CancelBtn = nullptr;
  TShape* ResShape1 = nullptr;
  TShape* ResShape2 = nullptr;
  TTimer* RefreshTreeTimer = nullptr;
  TTimer* RefreshLookupsTimer = nullptr;
  TTimer* AutosaveTimer = nullptr;

  // What the main data module asks after a save or a rollback.
  bool RefreshTreeChecked() const;
  bool RefreshLookupsChecked() const;
  bool AutosaveConfirmChecked() const;  // checked or grayed
  bool AutosaveChecked() const;

  // The defaults; the choices into the transaction control and the timers.
  void LoadOptions();
  void ApplyOptions();

  void FormCreate(TObject* sender);
  void OkBtnClick(TObject* sender);
  void CancelBtnClick(TObject* sender);
  void RefreshTreeTimerTimer(TObject* sender);
  void RefreshLookupsTimerTimer(TObject* sender);
  void AutosaveTimerTimer(TObject* sender);
};

// The options form of the process; nil before the main window makes it.
extern TOpForm* OpForm;

}  // namespace qel
