// The login panel: user name, password, OK and Cancel. The main form
// descends from it and does the login itself.
#pragma once

#include "forms/qelbasef.h"

namespace qel {

class TPanel;
class TLabel;
class TImage;
class TComboBox;
class TEdit;
class TCheckBox;
class TButton;
class TShape;

class TPassForm : public TBaseForm {
  QEL_CLASS(TPassForm, TBaseForm)

public:
  explicit TPassForm(TComponent* owner) : TBaseForm(owner) {}
  TPassForm(TComponent* owner, int dummy) : TBaseForm(owner, dummy) {}

  TPanel* FormPanel = nullptr;
  TPanel* TopPanel = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TImage* Image1 = nullptr;
  TComboBox* UserNameComboBox = nullptr;
  TEdit* PasswordEdit = nullptr;
  TCheckBox* ChangePassword = nullptr;
  TPanel* BottomPanel = nullptr;
  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TShape* Shape1 = nullptr;
  TShape* Shape2 = nullptr;
  TShape* Shape3 = nullptr;
  TShape* Shape4 = nullptr;
  TShape* Shape5 = nullptr;
  TShape* Shape6 = nullptr;

  // Failed user checks since the program started; never reset.
  Integer FailureCount() const noexcept { return failures_; }

  virtual void OKBtnClick(TObject* sender);
  virtual void CancelBtnClick(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormCreate(TObject* sender);
  void Shape1ChangeBounds(TObject* sender);

protected:
  Integer failures_ = 0;
};

}  // namespace qel
