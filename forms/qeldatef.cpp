/*
 * Lets the user pick a date and hands it back through the parked-arguments slot. Showing the form
 * opens the session list's data set and moves the calendar to the date that CalendarStartDate
 * works out from SPDATE, the form's arguments and today. OK parks the chosen date for the caller;
 * when the form was opened without arguments, it first stores that date as the session's working
 * date.
 */
#include "forms/qeldatef.h"

#include <cmath>

#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelunits.h"
#include "data/qeldsutil.h"
#include "forms/qelActnCtrls.h"
#include "forms/qeldllintf.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/calendar.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "script/qelsteps.h"

namespace qel {

TCustomForm* CalendarForm = nullptr;

namespace {

const TFormText calendarFormText("TCalendarForm", R"(inherited CalendarForm: TCalendarForm
  Caption = 'Календарь'
  ClientHeight = 220
  ClientWidth = 220
  OnShow = CalendarFormShow
  inherited ClientPanel: TPanel
    object MonthCalendar: TCalendar
      Align = alClient
      OnDblClick = MonthCalendarDblClick
    end
  end
  inherited ButtomPanel: TPanel
    object OkBtn: TButton
      Align = alLeft
      Caption = 'OK'
      Default = True
      ModalResult = 1
      Width = 88
      OnClick = OkBtnClick
    end
    object CancelBtn: TButton
      Align = alRight
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      Width = 88
    end
  end
end)");

// A date value counts days and keeps the time as a fraction, so 45000.75 becomes 45000.
TDateTime CalendarDatePart(TDateTime value) { return std::floor(value); }

void InitializeQeldatef() {
  RegisterScriptClasses({TCalendarForm::StaticClass()});
  AcFormClasses(aftCalendar) = {TCalendarForm::StaticClass(), &CalendarForm};
  MainDMForms().CalendarFormClass = TCalendarForm::StaticClass();
  MainDMForms().DropParkedResult = [] { SetParkedArgs(nullptr); };
}
[[maybe_unused]] const bool qeldatefRegistered =
    RegisterUnit({UnitRank::qeldatef, "qeldatef", &InitializeQeldatef, nullptr});

}  // namespace

// An integer on top of at least two arguments makes the cell below it replace the session's date.
// With 45000.75 below the integer the result is 45000; a null variant there gives 0, which ends as
// today. A cell below of another class leaves the session's date in force.
TDateTime CalendarStartDate(const Variant& sessionDate, TYA* args, TDateTime today) {
  TDateTime date = sessionDate.IsNull() || sessionDate.IsEmpty() ? today : CalendarDatePart(sessionDate.AsDouble());
  if (args && args->Count() >= 2) {
    TYR* top = args->Top();
    if (top && top->InheritsFrom(tyrInteger::StaticClass())) {
      TYR* below = args->Peek(-2);
      if (auto* variant = ClassOrNil<tyrVariant>(below))
        date = variant->Value.IsNull() || variant->Value.IsEmpty() ? 0 : variant->Value.AsDouble();
      else if (auto* dateTime = ClassOrNil<tyrDateTime>(below))
        date = dateTime->Value;
      else if (auto* number = ClassOrNil<tyrFloat>(below))
        date = static_cast<double>(number->Value);
    }
  }
  date = CalendarDatePart(date);
  // Day numbers below 1 count as no date: 0 and 0.5, already cut down to 0, both give today.
  return date < 1 ? today : date;
}

TCalendarForm::TCalendarForm(TComponent* owner) : TUtilForm(owner) {
  // The data set may be null; the form then still picks a date but stores none.
  sessQ_ = NewSPListDataSet(this);
  if (sessQ_) {
    sessQ_->SetName("SessQ");
    SetDataSetListID(sessQ_, "сеанс");
  }
}

void TCalendarForm::CalendarFormShow(TObject* sender) {
  TUtilForm::FormShow(sender);
  Variant sessionDate;
  if (sessQ_) {
    sessQ_->Open();
    // Without the field the variant stays empty, which CalendarStartDate treats like null.
    if (TField* field = sessQ_->FindField("SPDATE")) sessionDate = field->Value();
  }
  if (MonthCalendar) MonthCalendar->SetDateTime(CalendarStartDate(sessionDate, Args(), Date()));
}

void TCalendarForm::OkBtnClick(TObject* sender) {
  // Read before the inherited handler runs, so that nothing it does to the arguments can change
  // the answer.
  const bool byItself = !Args() || Args()->Count() == 0;
  TUtilForm::OkBtnClick(sender);
  const TDateTime chosen = MonthCalendar ? CalendarDatePart(MonthCalendar->DateTime()) : Date();
  if (byItself && sessQ_) {
    sessQ_->Edit();
    TField* field = sessQ_->FieldByName("SPDATE");
    // Picking today clears SPDATE instead of storing it, so a later opening starts on the date of
    // that day rather than on this one.
    if (chosen != Date()) {
      SetQELDefaultDate(chosen);
      field->SetAsDateTime(chosen);
    } else {
      SetQELDefaultDate(0);
      field->Clear();
    }
    sessQ_->Post();
  }
  // The slot owns this stack from here on, and a result parked earlier is freed.
  SetParkedArgs(TYA::CreateArgs({static_cast<TObject*>(this), sender, static_cast<double>(chosen)}));
}

void TCalendarForm::MonthCalendarDblClick(TObject*) {}

// The form text refers to its controls and handlers by these strings, so a name must change in
// both places.
QEL_RTTI(TCalendarForm) {
  c.Field("MonthCalendar", &TCalendarForm::MonthCalendar);
  c.Field("OkBtn", &TCalendarForm::OkBtn);
  c.Field("CancelBtn", &TCalendarForm::CancelBtn);
  c.Property("SessQ", &TCalendarForm::SessQ);
  c.Method<&TCalendarForm::CalendarFormShow>("CalendarFormShow");
  c.Method<&TCalendarForm::OkBtnClick>("OkBtnClick");
  c.Method<&TCalendarForm::MonthCalendarDblClick>("MonthCalendarDblClick");
}

}  // namespace qel
