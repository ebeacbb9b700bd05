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

  // Takes over the parked stack (or a new empty one) as its arguments.
  void FormShow(TObject* sender);
  // Frees the parked stack: descendants park their result after it.
  virtual void OkBtnClick(TObject* sender);

private:
  TYA* args_ = nullptr;
};

}  // namespace qel
