// Floating values and currency to and from text, as the run-time library
// writes and reads them (NaN, +Inf, -Inf included).
#pragma once

#include <string>

#include "platform/rtl/currency.h"
#include "platform/rtl/formatsettings.h"

namespace qel {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format with 15 significant digits, the default settings' separator;
// NaN and the infinities are written "Nan", "+Inf" and "-Inf".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
// FloatToStr(value) written into text, whose buffer a cell formatted row
// after row keeps.
void FloatToStrInto(std::string& text, double value);
void FloatToStrInto(std::string& text, double value, const TFormatSettings& settings);
// Precision counts significant digits (2..17, -1 for 17) of the general and
// exponent formats; digits is the number of decimals of the fixed, number and
// currency formats (0..18, -1 for 2) and the least number of exponent digits
// of the exponent format (0..4).
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
// The fixed, number and currency texts (any other format gives the fixed
// one) of the exact binary value, rounded half away from zero: what Format
// writes, since the library widens a float argument to its extended type,
// whose digits carry the double exactly. FloatToStrF instead rounds the
// double's 15 or 17 significant digits, so 2.675 gives 2.68 there and 2.67
// here.
std::string ExactFloatToStrF(double value, TFloatFormat format, int digits,
                             const TFormatSettings& settings);
// Format strings: 0 # . , E+ E- e+ e-, quoted texts, up to three ';' sections
// (positive; negative; zero); an empty section writes the general format.
// NaN raises EInvalidOp as the library does; the infinities give "+Inf" and
// "-Inf".
std::string FormatFloat(const std::string& format, double value);
std::string FormatFloat(const std::string& format, double value, const TFormatSettings& settings);
std::string FormatCurr(const std::string& format, Currency value);
std::string FormatCurr(const std::string& format, Currency value, const TFormatSettings& settings);
// Every digit of the amount, trailing zeros of the fraction dropped.
std::string CurrToStr(Currency value);
// CurrToStr's text of the amount under the separator, put from put on
// (room: 24 characters); the end of it. Below 10^11 (at most 15 digits) it
// is also FloatToStr's text of the amount's double, which shows those very
// digits: see CurrShowsAsItsDouble.
char* PutCurrDigits(char* put, Currency value, char separator);
// Whether the amount has at most 15 significant digits, so that FloatToStr
// writes its double as PutCurrDigits writes the amount.
inline bool CurrShowsAsItsDouble(Currency value) {
  return value.Raw > -1000000000000000 && value.Raw < 1000000000000000;
}
std::string CurrToStr(Currency value, const TFormatSettings& settings);
std::string CurrToStrF(Currency value, TFloatFormat format, int digits);
std::string CurrToStrF(Currency value, TFloatFormat format, int digits,
                       const TFormatSettings& settings);

// Reading: blanks around, sign, digits with the settings' decimal separator,
// exponent; "NaN", "Inf", "+Inf", "-Inf" in any case as the library reads
// them. A text holding the thousand separator is refused, as the library
// refuses it. Failures raise EConvertError ("\"x\" is an invalid float").
double StrToFloat(const std::string& s);
double StrToFloat(const std::string& s, const TFormatSettings& settings);
double StrToFloatDef(const std::string& s, double defaultValue);
double StrToFloatDef(const std::string& s, double defaultValue, const TFormatSettings& settings);
// The value is left alone when the text is not a number.
bool TryStrToFloat(const std::string& s, double& value);
bool TryStrToFloat(const std::string& s, double& value, const TFormatSettings& settings);
// Currency is read as the library reads it: the number in an 80-bit float,
// times 10000, rounded half to even ("0.00025" gives 0.0002).
Currency StrToCurr(const std::string& s);
Currency StrToCurr(const std::string& s, const TFormatSettings& settings);
bool TryStrToCurr(const std::string& s, Currency& value);
bool TryStrToCurr(const std::string& s, Currency& value, const TFormatSettings& settings);

}  // namespace qel
