// The base of the small modal forms: they take their arguments as a value
// stack parked by the caller and park their result the same way.
#pragma once

#include "forms/qelbasef.h"

namespace qel {

class TPanel;
class TYA;

class TUtilForm : public TBaseForm {
  QEL_CLASS(TUtilForm, TBaseForm)

public:
  explicit TUtilForm(TComponent* owner) : TBaseForm(owner) {}
  ~TUtilForm() override;

  TPanel* ClientPanel = nullptr;
  TPanel* ButtomPanel = nullptr;

  // The form's arguments (owned); nil until the form is shown.
  TYA* Args() const noexcept { return args_; }

  // Takes over the parked stack (or a new empty one) as its arguments; the
  // form's first entry takes the keys unless the form text chose one.
  void FormShow(TObject* sender);
  // Frees the parked stack: descendants park their result after it.
  virtual void OkBtnClick(TObject* sender);

protected:
  // The first entry of the form in the tab order becomes its active
  // control, unless one is chosen already and can still take the keys: the
  // window gives the focus to that control once it is shown.
  void ChooseFirstEntry();

private:
  TYA* args_ = nullptr;
};

}  // namespace qel
