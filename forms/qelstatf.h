// The main window's log of status texts, newest first.
#pragma once

#include "platform/ui/forms.h"

namespace qel {

class TMemo;

class TStatusForm : public TForm {
  QEL_CLASS(TStatusForm, TForm)

public:
  explicit TStatusForm(TComponent* owner) : TForm(owner) {}

  TMemo* Memo = nullptr;

  // Puts "dd.mm.yyyy hh:nn:ss.zzz : " and the text at the top; the log
  // keeps the newest 4000 lines.
  void AddLine(const std::string& text);
};

// The log window, made on first use and owned by the application; nil before.
extern TStatusForm* StatusForm;
TStatusForm* NeedStatusForm();

}  // namespace qel
