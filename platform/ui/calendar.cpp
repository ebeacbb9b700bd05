/*
 * Keeps a chosen day as a whole TDateTime and shows it in a QCalendarWidget, with the day and
 * month names taken from the program's format settings. The field date_ is the truth: a change by
 * the program is stored, pushed to the widget and then announced, while a click comes back through
 * selectionChanged and is stored and announced without a push. The Push methods do nothing while
 * there is no widget, so InitializePeer runs them all once it exists.
 */
#include "platform/ui/calendar.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QItemDelegate>
#include <QMenu>
#include <QToolButton>

#include <utility>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

namespace {

// The Julian day of 30 December 1899, day 0 of TDateTime.
constexpr qint64 kJulianDayOfZero = 2415019;

// The cast drops the time of day. Day 2 becomes Julian day 2415021, which is 1 January 1900.
QDate ToQDate(TDateTime value) { return QDate::fromJulianDay(kJulianDayOfZero + static_cast<qint64>(value)); }
TDateTime FromQDate(const QDate& date) { return static_cast<TDateTime>(date.toJulianDay() - kJulianDayOfZero); }

// The week starts on Monday, as the program's Russian week does.
constexpr Qt::DayOfWeek kFirstDay = Qt::Monday;

// The program's short name of the day in a column of the week (0 the first).
std::string DayName(int column) {
  // Column 0 gives day 1 and index 1, Monday; column 6 gives day 7, and 7 % 7 is index 0, Sunday.
  int day = (kFirstDay - 1 + column) % 7 + 1;  // Qt counts Monday 1 .. Sunday 7
  return DefaultFormatSettings().ShortDayNames[static_cast<std::size_t>(day % 7)];  // ours: Sunday 0
}

QToolButton* MonthButton(QCalendarWidget* calendar) {
  // Finds the button by the object name the toolkit gives it; the result is null if no child has
  // that name, so callers must check.
  return calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
}

// Draws the day names over the columns in the program's words (the toolkit
// would take them from its locale); the days themselves the calendar's own
// delegate still draws.
class DayNamesDelegate : public QItemDelegate {
public:
  // The calendar becomes the parent and deletes this delegate; the wrapped one is only borrowed
  // and must live as long.
  DayNamesDelegate(QCalendarWidget* calendar, QAbstractItemDelegate* days)
      : QItemDelegate(calendar), calendar_(calendar), days_(days) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Week numbers take up the view's first column, so the day columns then start at 1. The week
    // number column itself comes out as -1 and is left to the calendar's own delegate.
    int column = index.column() - (calendar_->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1);
    bool heading = index.row() == 0 && column >= 0 &&
                   calendar_->horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader;
    if (!heading) {
      days_->paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem look = setOptions(index, option);
    drawBackground(painter, look, index);
    drawDisplay(painter, look, look.rect, ToQString(DayName(column)));
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return days_->sizeHint(option, index);
  }

private:
  QCalendarWidget* calendar_;
  QAbstractItemDelegate* days_;
};

}  // namespace

QEL_RTTI(TCustomCalendar) {}

QEL_RTTI(TCalendar) {
  published::CommonWinControl(c, true);
  published::AutoSize(c);
  published::BorderWidth(c);
  c.Property("DateTime", &TCalendar::DateTime, &TCalendar::SetDateTime).Type(DateTimeTypeInfo());
  c.Property("DisplaySettings", &TCalendar::DisplaySettings, &TCalendar::SetDisplaySettings)
      .Default(TDisplaySettings{dsShowHeadings, dsShowDayNames});
  published::Font(c);
  published::Resize(c);
  c.Property("OnChange", &TCalendar::OnChange, &TCalendar::OnChange);
  c.Property("OnDayChanged", &TCalendar::OnDayChanged, &TCalendar::OnDayChanged);
  c.Property("OnMonthChanged", &TCalendar::OnMonthChanged, &TCalendar::OnMonthChanged);
  c.Property("OnYearChanged", &TCalendar::OnYearChanged, &TCalendar::OnYearChanged);
}

// The qel:: is needed: inside the class, plain Date would find the member that returns text.
TCustomCalendar::TCustomCalendar(TComponent* owner) : TWinControl(owner), date_(qel::Date()) {
  SetTabStop(true);
  SetBounds(0, 0, 191, 153);
}

// The time is cut off before the comparison, so another hour of the same day raises no events. The
// field must be set before PushDate, which reads it, and the events come last, when field and
// widget agree.
void TCustomCalendar::SetDateTime(TDateTime value) {
  value = DateOf(value);
  if (value == date_) return;
  TDateTime previous = date_;
  date_ = value;
  PushDate();
  DateChanged(previous);
}

std::string TCustomCalendar::Date() const { return DateToStr(date_); }

void TCustomCalendar::SetDate(const std::string& value) { SetDateTime(StrToDate(value)); }

void TCustomCalendar::SetDisplaySettings(TDisplaySettings value) {
  if (value == displaySettings_) return;
  displaySettings_ = value;
  PushSettings();
}

void TCustomCalendar::DateChanged(TDateTime previous) {
  if (ComponentState().Contains(csLoading)) return;
  Word y0, m0, d0, y1, m1, d1;
  // Both dates are decoded before the first event, so a handler that sets another date doesn't
  // alter which events follow. Going from 31 January to 1 February raises the day and month events
  // but not the year's.
  DecodeDate(previous, y0, m0, d0);
  DecodeDate(date_, y1, m1, d1);
  OnChange(this);
  // A handler may free the calendar, so this is asked again before each further event is touched.
  if (!IsLiveObject(this)) return;
  if (d0 != d1) OnDayChanged(this);
  if (!IsLiveObject(this)) return;
  if (m0 != m1) OnMonthChanged(this);
  if (!IsLiveObject(this)) return;
  if (y0 != y1) OnYearChanged(this);
}

// The widget already shows this day, so unlike SetDateTime nothing is pushed back to it.
void TCustomCalendar::UserChose(TDateTime value) {
  if (value == date_) return;
  TDateTime previous = date_;
  date_ = value;
  DateChanged(previous);
}

detail::QtPeer* TCustomCalendar::CreatePeer() {
  auto* calendar = new QCalendarWidget;
  auto* peer = new detail::QtPeer(this, calendar);
  // The days are an inner view: its mouse (double clicks above all) counts
  // as the calendar's.
  if (auto* view = calendar->findChild<QAbstractItemView*>()) {
    peer->Watch(view->viewport());
    // The view's present delegate is handed over before it is replaced, as it goes on drawing the
    // days. Setting a new delegate doesn't delete the old one.
    view->setItemDelegate(new DayNamesDelegate(calendar, view->itemDelegate()));
  }
  // The toolkit names the month anew whenever the page turns.
  QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar, [this, peer] {
    if (Peer() == peer) PushMonthNames();
  });
  QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar, [this, peer, calendar] {
    // Selections made by the Push methods arrive here too; the updating mark keeps them from
    // counting as the user's choice. A signal from a widget that is no longer this control's peer
    // is dropped as well.
    if (peer->updating || Peer() != peer) return;
    detail::GuardEvent(this, [&] { UserChose(FromQDate(calendar->selectedDate())); });
  });
  return peer;
}

void TCustomCalendar::InitializePeer() {
  TWinControl::InitializePeer();
  // Settings go before the date because they set the range it must lie in. The month names come
  // last, since they depend on the page then shown.
  PushSettings();
  PushDate();
  PushMonthNames();
}

void TCustomCalendar::PushDate() {
  auto* calendar = detail::WidgetOf<QCalendarWidget>(this);
  if (!calendar) return;
  detail::PeerUpdate update(this);
  // The range must move first: while it still covers the old month, a day in another month can't
  // be selected.
  if (displaySettings_.Contains(dsNoMonthChange)) PushSettings();  // the month shown is the chosen day's
  calendar->setSelectedDate(ToQDate(date_));
}

void TCustomCalendar::PushSettings() {
  auto* calendar = detail::WidgetOf<QCalendarWidget>(this);
  if (!calendar) return;
  detail::PeerUpdate update(this);
  calendar->setNavigationBarVisible(displaySettings_.Contains(dsShowHeadings));
  // This only decides whether the heading row exists; its words are drawn by DayNamesDelegate.
  calendar->setHorizontalHeaderFormat(displaySettings_.Contains(dsShowDayNames) ? QCalendarWidget::ShortDayNames
                                                                                : QCalendarWidget::NoHorizontalHeader);
  calendar->setVerticalHeaderFormat(displaySettings_.Contains(dsShowWeekNumbers) ? QCalendarWidget::ISOWeekNumbers
                                                                                 : QCalendarWidget::NoVerticalHeader);
  calendar->setFirstDayOfWeek(kFirstDay);
  // Without month changes the user stays in the month of the chosen day.
  if (displaySettings_.Contains(dsNoMonthChange)) {
    // For 15 February 2024 the range is 1 to 29 February.
    QDate day = ToQDate(date_);
    calendar->setDateRange(QDate(day.year(), day.month(), 1),
                           QDate(day.year(), day.month(), day.daysInMonth()));
  } else {
    // The toolkit's own limits are read once from an untouched widget, because setDateRange
    // overwrites those of the calendar in use.
    static const std::pair<QDate, QDate> kWholeRange = [] {
      QCalendarWidget fresh;
      return std::make_pair(fresh.minimumDate(), fresh.maximumDate());
    }();
    calendar->setDateRange(kWholeRange.first, kWholeRange.second);
  }
}

void TCustomCalendar::PushMonthNames() {
  auto* calendar = detail::WidgetOf<QCalendarWidget>(this);
  QToolButton* button = calendar ? MonthButton(calendar) : nullptr;
  if (!button) return;
  const auto& names = DefaultFormatSettings().LongMonthNames;
  // monthShown counts from 1, the names from 0.
  button->setText(ToQString(names[static_cast<std::size_t>(calendar->monthShown() - 1)]));
  if (QMenu* menu = button->menu()) {
    QList<QAction*> months = menu->actions();
    for (int i = 0; i < months.size() && i < 12; ++i)
      months[i]->setText(ToQString(names[static_cast<std::size_t>(i)]));
  }
}

std::string TCustomCalendar::DayHeading(int column) const {
  // The check is needed because DayName would wrap column 7 round to Monday, and a column below -1
  // would give a negative index.
  return column >= 0 && column < 7 ? DayName(column) : std::string();
}

// Reads the text actually on the button instead of working it out from the date, so it follows the
// page the user has turned to.
std::string TCustomCalendar::MonthHeading() const {
  auto* calendar = detail::WidgetOf<QCalendarWidget>(this);
  QToolButton* button = calendar ? MonthButton(calendar) : nullptr;
  return button ? FromQString(button->text()) : std::string();
}

namespace {
[[maybe_unused]] const bool calendarClassesRegistered = (RegisterClasses({TCalendar::StaticClass()}), true);
}  // namespace

}  // namespace qel
