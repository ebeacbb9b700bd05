// The month calendar: a month of days with the chosen one marked, and
// headings that move to other months and years.
#pragma once

#include <string>

#include "platform/ui/controls.h"

namespace qel {

QEL_ENUM(TDisplaySetting, dsShowHeadings, dsShowDayNames, dsNoMonthChange, dsShowWeekNumbers, dsStartMonday)
QEL_SET(TDisplaySettings, TDisplaySetting)

class TCustomCalendar : public TWinControl {
  QEL_CLASS(TCustomCalendar, TWinControl)

public:
  explicit TCustomCalendar(TComponent* owner);

  // The chosen day; the calendar keeps the date part only.
  TDateTime DateTime() const noexcept { return date_; }
  void SetDateTime(TDateTime value);
  // The chosen day as text in the short date format; setting parses it
  // (EConvertError for a text that is no date).
  std::string Date() const;
  void SetDate(const std::string& value);
  TDisplaySettings DisplaySettings() const noexcept { return displaySettings_; }
  void SetDisplaySettings(TDisplaySettings value);
  // What the headings say, in the program's format settings whatever the
  // process's locale: the short day name over a column of days (0 the
  // first; the week starts on Monday, as the program's Russian week does)
  // and the long name of the month shown ("" without a window).
  std::string DayHeading(int column) const;
  std::string MonthHeading() const;

  // The chosen day changed (by the user or the program).
  TNotifyEvent OnChange;
  TNotifyEvent OnDayChanged;
  TNotifyEvent OnMonthChanged;
  TNotifyEvent OnYearChanged;

protected:
  // Runs OnChange and whichever of the day, month and year events apply.
  virtual void DateChanged(TDateTime previous);
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;

private:
  void PushDate();
  void PushSettings();
  void PushMonthNames();
  void UserChose(TDateTime value);

  TDateTime date_;
  TDisplaySettings displaySettings_ = {dsShowHeadings, dsShowDayNames};
};

class TCalendar : public TCustomCalendar {
  QEL_CLASS(TCalendar, TCustomCalendar)

public:
  explicit TCalendar(TComponent* owner) : TCustomCalendar(owner) {}
};

}  // namespace qel
