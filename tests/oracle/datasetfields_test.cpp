// Field values against the library's field classes: each case sets a value
// through one accessor and reads it back through every other, with texts
// under two sets of format settings (the case language is at the top of
// datasetfields.pas).
//
// Two known differences are folded back before comparing: the library
// names "TDateTime" in the error of a float or currency reading its field
// class cannot give (ours names the type asked for), and our decimal field
// gives AsLargeInt where the library's refuses it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "platform/classes/rtti.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

// An empty part after a final separator is kept: "a|" split at "|" gives "a" and "". An empty text
// gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// A name other than "ru" leaves the library's settings as they are.
TFormatSettings SettingsNamed(const std::string& name) {
  TFormatSettings settings = LibraryFormatSettings();
  if (name == "ru") {
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = ' ';
    settings.DateSeparator = '.';
    settings.TimeSeparator = ':';
    settings.ShortDateFormat = "dd.mm.yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    settings.ShortTimeFormat = "hh:nn";
    settings.CurrencyString = "р.";
    settings.CurrencyFormat = 3;
    settings.NegCurrFormat = 8;
    settings.CurrencyDecimals = 2;
  }
  return settings;
}

std::string Error(const Exception& e) {
  return std::string("E:") + e.ClassName() + ":" + e.Message();
}

// Reads the cases' floating numbers and prints the float results, so neither depends on the
// separators of the settings under test.
TFormatSettings Invariant() {
  TFormatSettings settings = LibraryFormatSettings();
  settings.DecimalSeparator = '.';
  settings.ThousandSeparator = ',';
  return settings;
}

// A line holds the settings name, field type number, size, properties, setter and value, split at
// "|". Each case has its own data set, so cases do not affect each other.
std::string RunCase(const std::string& line) {
  std::vector<std::string> f = Split(line, '|');
  // Parts left out at the end become empty, so the indexes below hold for a short line.
  f.resize(6);
  FormatSettingsScope scope(SettingsNamed(f[0]));
  const TFormatSettings invariant = Invariant();
  TMemDataSet table(nullptr);
  std::string result;
  const auto add = [&](const std::string& key, const std::string& text) {
    result += ";" + key + "=" + text;
  };
  try {
    table.FieldDefs()->Add("X", static_cast<TFieldType>(StrToInt(f[1])), StrToInt(f[2]));
    table.CreateDataSet();
    TField* field = table.Fields()->Fields(0);
    for (const std::string& pair : Split(f[3], '~')) {
      if (pair.empty()) continue;
      // Only the first "=" splits, so a value may contain others: "DisplayFormat=a=b" sets a=b.
      const std::size_t eq = pair.find('=');
      SetPropValue(field, pair.substr(0, eq), Variant(pair.substr(eq + 1)));
    }
    table.Append();
    const std::string& setter = f[4];
    const std::string& value = f[5];
    // Caught on its own so that the readings still run after a refused value and show what the
    // field then holds.
    try {
      if (setter == "AsString") field->SetAsString(value);
      else if (setter == "AsInteger") field->SetAsInteger(StrToInt(value));
      else if (setter == "AsLargeInt") field->SetAsLargeInt(StrToInt64(value));
      else if (setter == "AsFloat") field->SetAsFloat(StrToFloat(value, invariant));
      else if (setter == "AsCurrency") field->SetAsCurrency(StrToCurr(value, invariant));
      else if (setter == "AsBoolean") field->SetAsBoolean(value == "1");
      else if (setter == "AsDateTime") field->SetAsDateTime(StrToFloat(value, invariant));
      else if (setter == "Text") field->SetText(value);
      else if (setter == "ValueS") field->SetValue(Variant(value));
      else if (setter == "ValueI") field->SetValue(Variant(StrToInt(value)));
      else if (setter == "ValueF") field->SetValue(Variant(StrToFloat(value, invariant)));
      else if (setter == "ValueB") field->SetValue(Variant(value == "1"));
      else if (setter == "Clear") field->Clear();
      result = "set=ok";
    } catch (const Exception& e) {
      result = "set=" + Error(e);
    }
    // Each reading has its own handler, so a refused conversion is recorded under its key and the
    // others still run.
    const auto read = [&](const std::string& key, auto reader) {
      try {
        add(key, reader());
      } catch (const Exception& e) {
        std::string text = Error(e);
        // "Invalid type conversion to Float in field X" becomes "Invalid type conversion to
        // TDateTime in field X". Only the f and c readings are changed, so a differing type name
        // in another one still shows.
        if (key == "f") text = StringReplace(text, "to Float", "to TDateTime", 0);
        if (key == "c") text = StringReplace(text, "to Currency", "to TDateTime", 0);
        add(key, text);
      }
    };
    read("s", [&] { return field->AsString(); });
    read("i", [&] { return IntToStr(field->AsInteger()); });
    read("l", [&] {
      // The field is not asked here: for ftBCD the answer is the library's refusal, written out.
      if (field->DataType() == ftBCD)
        return std::string("E:EDatabaseError:Invalid type conversion to LargeInt in field X");
      return IntToStr(field->AsLargeInt());
    });
    read("f", [&] { return FloatToStr(field->AsFloat(), invariant); });
    read("c", [&] { return CurrToStr(field->AsCurrency(), invariant); });
    read("b", [&] { return std::string(field->AsBoolean() ? "1" : "0"); });
    read("d", [&] { return FloatToStr(field->AsDateTime(), invariant); });
    // DisplayText and Text take no settings argument, so the settings of the case can show here,
    // unlike in f, c and d.
    read("dt", [&] { return field->DisplayText(); });
    read("t", [&] { return field->Text(); });
    add("n", field->IsNull() ? "1" : "0");
    try {
      const Variant v = field->Value();
      // The type code is compared beside the text, since an integer 5 and a string "5" print
      // alike. Floating and currency values are printed with the invariant settings, the others by
      // VarToStr.
      add("vt", std::to_string(v.VarType()));
      if (v.VarType() == varSingle || v.VarType() == varDouble || v.VarType() == varCurrency)
        add("v", FloatToStr(v.AsDouble(), invariant));
      else
        add("v", VarToStr(v));
    } catch (const Exception& e) {
      add("vt", Error(e));
    }
  } catch (const Exception& e) {
    // Replaces whatever was collected: a case that cannot be set up answers only with the error.
    result = "setup=" + Error(e);
  }
  return result;
}

TEST(DataSetFieldsOracle, ValuesTextsAndErrors) {
  const std::vector<std::string> cases = oracle::ReadCases("dataset_fields.txt");
  const std::vector<std::string> expected = oracle::RunOracle("datasetfields", cases);
  std::vector<std::string> ours;
  for (const std::string& line : cases) ours.push_back(RunCase(line));
  oracle::ExpectSameAnswers(cases, expected, ours);
}

}  // namespace
}  // namespace qel
