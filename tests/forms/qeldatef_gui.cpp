// The calendar's starting date: the session's date, or a column's date
// passed below an integer cell, never the empty date of 30 December 1899.
#include <gtest/gtest.h>

#include <memory>

#include "application/qelmdm.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelcalcf.h"
#include "forms/qeldatef.h"

#include "platform/rtl/datetime.h"
#include "script/qelsteps.h"

namespace qel {
namespace {

// The calls go from the weakest source to the strongest: today when nothing else is given, then
// the session date, then a date in the arguments. The session's 0.75 and the column's 0.25 are
// times of day and must be dropped, so the result is a whole day.
TEST(CalendarStartTest, TheSessionDateOrTheColumnsDateOrToday) {
  const TDateTime today = EncodeDate(2026, 12, 14);
  const TDateTime session = EncodeDate(2026, 1, 5) + 0.75;
  EXPECT_EQ(CalendarStartDate(Variant::Null(), nullptr, today), today);
  EXPECT_EQ(CalendarStartDate(Variant::FromDate(session), nullptr, today), EncodeDate(2026, 1, 5));
  // Arguments that hold nothing count as no arguments, and the session date still applies.
  std::unique_ptr<TYA> empty(new TYA);
  EXPECT_EQ(CalendarStartDate(Variant::FromDate(session), empty.get(), today), EncodeDate(2026, 1, 5));

  const TDateTime column = EncodeDate(2025, 3, 8) + 0.25;
  // CreateArgs leaves its last value on top, so the integer 1 covers the date below it.
  std::unique_ptr<TYA> byVariant(TYA::CreateArgs({Variant::FromDate(column), 1}));
  EXPECT_EQ(CalendarStartDate(Variant::Null(), byVariant.get(), today), EncodeDate(2025, 3, 8));
  // The cast makes the value a plain float, which must be read as a date as well.
  std::unique_ptr<TYA> byFloat(TYA::CreateArgs({static_cast<double>(column), 1}));
  EXPECT_EQ(CalendarStartDate(Variant::Null(), byFloat.get(), today), EncodeDate(2025, 3, 8));
  // An empty column gives today even though a session date is present: once the column is the
  // source, there is no falling back to the session.
  std::unique_ptr<TYA> emptyColumn(TYA::CreateArgs({Variant(), 1}));
  EXPECT_EQ(CalendarStartDate(Variant::FromDate(session), emptyColumn.get(), today), today);
  // Zero is the date 30 December 1899, so it is treated as empty.
  std::unique_ptr<TYA> zeroColumn(TYA::CreateArgs({0.0, 1}));
  EXPECT_EQ(CalendarStartDate(Variant::Null(), zeroColumn.get(), today), today);
  // Without an integer on top the arguments give no date.
  std::unique_ptr<TYA> noInteger(TYA::CreateArgs({static_cast<double>(column), "x"}));
  EXPECT_EQ(CalendarStartDate(Variant::Null(), noInteger.get(), today), today);
}

TEST(CalendarStartTest, TheCalendarAndCalculatorFillTheirFormClassRows) {
  // The form classes stand in two separate tables, and both must name the same class after the
  // units start.
  InitializeUnits();
  EXPECT_EQ(AcFormClasses(aftCalendar).FormClass, TCalendarForm::StaticClass());
  EXPECT_EQ(AcFormClasses(aftCalculator).FormClass, TCalculatorForm::StaticClass());
  EXPECT_EQ(MainDMForms().CalendarFormClass, TCalendarForm::StaticClass());
  EXPECT_EQ(MainDMForms().CalculatorFormClass, TCalculatorForm::StaticClass());
  EXPECT_NE(MainDMForms().OptionsForm, nullptr);
}

}  // namespace
}  // namespace qel
