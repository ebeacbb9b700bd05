// Floating values and currency to and from text, as the run-time library
// writes and reads them (NaN, +Inf, -Inf included).
#pragma once

#include <string>

#include "platform/rtl/currency.h"
#include "platform/rtl/formatsettings.h"

namespace qel {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format with 15 significant digits, the default settings' separator.
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
// Format strings: 0 # . , E+ E- e+ e-, quoted texts, up to three ';' sections
// (positive; negative; zero).
std::string FormatFloat(const std::string& format, double value);
std::string FormatFloat(const std::string& format, double value, const TFormatSettings& settings);
std::string FormatCurr(const std::string& format, Currency value);
std::string CurrToStr(Currency value);
std::string CurrToStr(Currency value, const TFormatSettings& settings);
std::string CurrToStrF(Currency value, TFloatFormat format, int digits);

// Reading: blanks around, sign, digits with the settings' decimal separator,
// exponent; "NaN", "Inf", "+Inf", "-Inf" as the library reads them. Failures
// raise EConvertError ("\"x\" is an invalid float").
double StrToFloat(const std::string& s);
double StrToFloat(const std::string& s, const TFormatSettings& settings);
double StrToFloatDef(const std::string& s, double defaultValue);
double StrToFloatDef(const std::string& s, double defaultValue, const TFormatSettings& settings);
bool TryStrToFloat(const std::string& s, double& value);
bool TryStrToFloat(const std::string& s, double& value, const TFormatSettings& settings);
Currency StrToCurr(const std::string& s);
Currency StrToCurr(const std::string& s, const TFormatSettings& settings);
bool TryStrToCurr(const std::string& s, Currency& value, const TFormatSettings& settings);

}  // namespace qel
