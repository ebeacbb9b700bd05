// Format settings: separators, date and time formats and month and day names
// used by every conversion of numbers and dates to and from text. One mutable
// process-wide record is the default; the program installs its own values at
// start-up and a report run may change them for its duration.
#pragma once

#include <array>
#include <string>

namespace qel {

struct TFormatSettings {
  unsigned char CurrencyFormat = 1;  // amount then currency string: 1$
  unsigned char NegCurrFormat = 5;   // -1$
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  unsigned char CurrencyDecimals = 2;
  char DateSeparator = '-';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string CurrencyString = "$";
  std::string ShortDateFormat = "d/m/y";
  std::string LongDateFormat = "dd\" \"mmmm\" \"yyyy";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  // Sunday first, as the library orders them.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Two-digit years fall within this many years before now or after it.
  int TwoDigitYearCenturyWindow = 50;
};

// The process-wide default settings, which every routine without an explicit
// settings argument uses. Initially the run-time library's own defaults.
TFormatSettings& DefaultFormatSettings();

// The run-time library's own initial defaults (what DefaultFormatSettings()
// holds before anything changes it).
TFormatSettings LibraryFormatSettings();

// Replaces the default settings while alive and puts the old ones back after.
class FormatSettingsScope {
public:
  explicit FormatSettingsScope(const TFormatSettings& settings)
      : saved_(DefaultFormatSettings()) {
    DefaultFormatSettings() = settings;
  }
  ~FormatSettingsScope() { DefaultFormatSettings() = saved_; }
  FormatSettingsScope(const FormatSettingsScope&) = delete;
  FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

private:
  TFormatSettings saved_;
};

}  // namespace qel
