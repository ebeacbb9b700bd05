// Format and the integer conversions of the run-time library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"

namespace qel {

// Format with the library's directives: %[index:][-][width][.precision]type for
// d u s x f g e n m p, '*' taking width or precision from the arguments, %%.
// Each argument is a Variant whose type stands for the argument kind of the
// library's open array (varInteger: integer, varInt64: 64-bit integer,
// varDouble: extended, varCurrency: currency, varString: text, varBoolean:
// boolean). A directive the argument cannot serve raises EConvertError with
// the library's text ('Format "%d" invalid or incompatible with argument' etc).
std::string Format(const std::string& format, std::initializer_list<Variant> args);
std::string Format(const std::string& format, const std::vector<Variant>& args);
std::string Format(const std::string& format, std::initializer_list<Variant> args,
                   const TFormatSettings& settings);
std::string Format(const std::string& format, const std::vector<Variant>& args,
                   const TFormatSettings& settings);

std::string IntToStr(std::int32_t value);
std::string IntToStr(std::int64_t value);
std::string UIntToStr(std::uint64_t value);
// Upper-case hexadecimal with at least Digits digits.
std::string IntToHex(std::int64_t value, int digits);

// The library's integer syntax: optional blanks and sign, then decimal digits,
// or "$", "0x"/"0X", "x"/"X" for hexadecimal, "%" for binary, "&" for octal.
// Failures raise EConvertError ("\"abc\" is an invalid integer").
std::int32_t StrToInt(const std::string& s);
std::int64_t StrToInt64(const std::string& s);
std::int32_t StrToIntDef(const std::string& s, std::int32_t defaultValue);
std::int64_t StrToInt64Def(const std::string& s, std::int64_t defaultValue);
bool TryStrToInt(const std::string& s, std::int32_t& value);
bool TryStrToInt64(const std::string& s, std::int64_t& value);
bool StrToBool(const std::string& s);  // "True"/"False" in any case, or a number
bool TryStrToBool(const std::string& s, bool& value);
std::string BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"

// Val: reads a number; Code is 0 when the whole text is one, else the 1-based
// position of the first character that does not belong to it.
void Val(const std::string& s, std::int32_t& value, int& code);
void Val(const std::string& s, std::int64_t& value, int& code);
void Val(const std::string& s, double& value, int& code);

}  // namespace qel
