// The Math and SysUtils routines given what no script case can spell: texts
// that are no numbers or dates, values of the wrong kind, dates outside the
// calendar, huge texts, NaN and the infinities. Each ends in the platform's
// result or a clear error, and var arguments change only on success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlmath.h"
#include "script/qelcode.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

// Calls a registered global routine as the script engine calls it.
Variant CallRoutine(const std::string& name, std::vector<Variant>& args) {
  TCompItem* item = RootCls()->ItemByName(name);
  if (!item || !item->InheritsFrom(TEntryItem::StaticClass())) throw Exception("no " + name);
  Variant result;
  static_cast<TEntryItem*>(item)->Call(result, nullptr, args);
  return result;
}

Variant CallRoutine(const std::string& name, std::vector<Variant>&& args) {
  return CallRoutine(name, args);
}

// The class of what the call raised; empty when it raised nothing.
std::string RaisedClass(const std::string& name, std::vector<Variant> args) {
  try {
    CallRoutine(name, args);
  } catch (const Exception& e) {
    return e.ClassName();
  }
  return {};
}

TEST_F(BindingTest, TextsThatAreNoNumberOrDateRaiseConvertErrors) {
  const std::string big(10 * 1024, '7');
  for (const std::string& text : {std::string(), std::string(" "), std::string("1.2.3"),
                                  std::string("32.13.2023"), std::string("25:61"), big}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(RaisedClass("StrToInt", {Variant(text)}), "EConvertError");
    EXPECT_EQ(RaisedClass("StrToTime", {Variant(text)}), "EConvertError");
    if (text != big) {
      EXPECT_EQ(RaisedClass("StrToFloat", {Variant(text)}), "EConvertError");
    }
    // "1.2.3" reads as the 1st of February 2003 in the short date format.
    if (text != "1.2.3") {
      EXPECT_EQ(RaisedClass("StrToDate", {Variant(text)}), "EConvertError");
      EXPECT_EQ(RaisedClass("StrToDateTime", {Variant(text)}), "EConvertError");
      EXPECT_EQ(RaisedClass("DateToStr", {Variant(text)}), "EConvertError");
    }
  }
  EXPECT_EQ(RaisedClass("EncodeDate", {Variant(0), Variant(0), Variant(0)}), "EConvertError");
  EXPECT_EQ(RaisedClass("EncodeDate", {Variant(2023), Variant(13), Variant(1)}), "EConvertError");
}

TEST_F(BindingTest, ValuesOfTheWrongKindFailBeforeTheRoutine) {
  const Variant array = VarArrayOf({Variant(1), Variant(2)});
  EXPECT_EQ(RaisedClass("StrToInt", {array}), "EVariantError");
  EXPECT_EQ(RaisedClass("IntToStr", {array}), "EVariantError");
  EXPECT_EQ(RaisedClass("Ln", {Variant("x")}), "EVariantError");
  // Null follows the platform's rule for dates: no date at all.
  EXPECT_EQ(RaisedClass("DateToStr", {Variant::Null()}), "EVariantError");

  // A var argument that holds no number fails the call and nothing is written.
  std::vector<Variant> args = {Variant("31.12.2023"), Variant(1), Variant(5), Variant("abc")};
  EXPECT_THROW(CallRoutine("DecodeDate", args), Exception);
  EXPECT_EQ(args[1].AsInteger(), 1);
  EXPECT_EQ(args[2].AsInteger(), 5);
  EXPECT_EQ(args[3].AsString(), "abc");
}

TEST_F(BindingTest, DatesOutsideTheCalendarAreRefused) {
  for (double days : {-700000.0, 3000000.0}) {
    SCOPED_TRACE(days);
    std::vector<Variant> decode = {Variant::FromDate(days), Variant(), Variant(), Variant()};
    EXPECT_THROW(CallRoutine("DecodeDate", decode), Exception);
    EXPECT_TRUE(decode[1].IsEmpty());
    EXPECT_THROW(CallRoutine("DateToStr", {Variant::FromDate(days)}), Exception);
    EXPECT_THROW(CallRoutine("FormatDateTime", {Variant("yyyy"), Variant::FromDate(days)}),
                 Exception);
  }
}

TEST_F(BindingTest, HugeAndBrokenFormatsEndInTheirResult) {
  const std::string format(10 * 1024, 'y');
  const std::string year = CallRoutine("FormatDateTime", {Variant(format), Variant(45291)}).AsString();
  EXPECT_FALSE(year.empty());
  for (const char* broken : {"yyyy 'open", "0.00 \"open"}) {
    SCOPED_TRACE(broken);
    try {
      CallRoutine("FormatDateTime", {Variant(broken), Variant(45291)});
      CallRoutine("FormatFloat", {Variant(broken), Variant(2.5)});
    } catch (const Exception&) {
      // The platform's error is an answer too; what matters is no crash.
    }
  }
  const std::string floats(10 * 1024, '0');
  EXPECT_FALSE(CallRoutine("FormatFloat", {Variant(floats), Variant(2.5)}).AsString().empty());
}

TEST_F(BindingTest, ValOfAHugeTextAnswersThePosition) {
  std::string digits(10 * 1024 * 1024, '1');
  digits[5 * 1024 * 1024] = 'x';
  std::vector<Variant> args = {Variant(digits), Variant(), Variant()};
  CallRoutine("Val", args);
  EXPECT_GT(args[2].AsInteger(), 0);
  EXPECT_LE(args[2].AsInteger(), 5 * 1024 * 1024 + 1);
}

TEST_F(BindingTest, LogarithmsAndExponentRefuseNaNAndInfinities) {
  for (const char* name : {"Ln", "Exp", "LnXP1"})
    for (double value : {NaN, Infinity, NegInfinity}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
      EXPECT_EQ(RaisedClass(name, {Variant(value)}), "EInvalidOp");
    }
}

}  // namespace
}  // namespace qel::test
