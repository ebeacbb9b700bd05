// The calendar: picks a date for a date column or, opened by itself, the
// session's working date (field SPDATE of the list "сеанс").
#pragma once

#include "forms/qelutilf.h"
#include "platform/rtl/variant.h"

namespace qel {

class TCalendar;
class TButton;
class TDataSet;

// The date the calendar starts on: the session's date (today when null),
// or the date below an integer cell on top of the arguments; only the date
// part, and today for an empty date.
TDateTime CalendarStartDate(const Variant& sessionDate, TYA* args, TDateTime today);

class TCalendarForm : public TUtilForm {
  QEL_CLASS(TCalendarForm, TUtilForm)

public:
  explicit TCalendarForm(TComponent* owner);

  TCalendar* MonthCalendar = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;

  // The session list's data set, owned by the form.
  TDataSet* SessQ() const noexcept { return sessQ_; }

  void CalendarFormShow(TObject* sender);
  void OkBtnClick(TObject* sender) override;
  void MonthCalendarDblClick(TObject* sender);

private:
  TDataSet* sessQ_ = nullptr;
};

extern TCustomForm* CalendarForm;

}  // namespace qel
