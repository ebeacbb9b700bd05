// Format and the integer conversions of the run-time library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"

namespace qel {

// Format with the library's directives: %[index:][-][width][.precision]type for
// d u s x f g e n m p, '*' taking an index, width or precision from the
// arguments, %%. Each argument is a Variant whose type stands for the argument
// kind of the library's open array: the integer types (varLongWord and
// varInt64 as 64-bit, varQWord as unsigned 64-bit) serve d u x; varDouble,
// varSingle, varDate and varCurrency serve e f g n m; varString, varOleStr and
// a char serve s, and so do null and empty as the empty text; %p takes a
// varInt64 or varQWord holding the address; a boolean serves nothing.
// Float directives write through FloatToStrF with the settings (%g and %e with
// 17 digits unless a precision is given, %f %n 2 decimals, %m the currency
// decimals).
//
// Errors raise EConvertError: "Invalid argument index in format \"<format>\""
// for a missing argument or one the directive cannot serve (a negative index
// from '*': "Missing argument in format \"<format>\""); "Invalid format
// specifier : \"<format>\"" for a directive cut short by the end of the format,
// digits followed by '*', a '*' argument that is no integer, or a width or
// precision above MaxFormatWidth. A character after '%' that is no directive
// writes an empty field (padded to its width).
constexpr int MaxFormatWidth = 1000000;

std::string Format(const std::string& format, std::initializer_list<Variant> args);
std::string Format(const std::string& format, const std::vector<Variant>& args);
std::string Format(const std::string& format, std::initializer_list<Variant> args,
                   const TFormatSettings& settings);
std::string Format(const std::string& format, const std::vector<Variant>& args,
                   const TFormatSettings& settings);

std::string IntToStr(std::int32_t value);
std::string IntToStr(std::int64_t value);
std::string UIntToStr(std::uint64_t value);
// The same digits written into `buffer` (24 bytes hold every 64-bit value),
// for a caller that keeps them elsewhere than in a string of their own.
using TDecimalBuffer = char[24];
std::string_view DecimalDigits(std::int64_t value, TDecimalBuffer& buffer);
std::string_view UDecimalDigits(std::uint64_t value, TDecimalBuffer& buffer);
// Upper-case hexadecimal with at least Digits digits; a negative value gives
// its two's complement in 8 (32-bit) or 16 (64-bit) digits.
std::string IntToHex(std::int32_t value, int digits);
std::string IntToHex(std::int64_t value, int digits);
std::string IntToHex(std::uint64_t value, int digits);

// The library's integer syntax: optional blanks and sign, then decimal digits,
// or "$", "0x"/"0X", "x"/"X" for hexadecimal, "%" for binary, "&" for octal.
// Decimal values must lie in the type's range; the prefixed forms may also
// spell the type's whole unsigned range, which reads as the two's complement
// ("$FFFFFFFF" is -1 for 32 bits). Blanks and tabs may lead, nothing may
// follow. Failures raise EConvertError ("\"abc\" is an invalid integer").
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
// position of the first character that does not belong to it (the digit that
// overflows the type, or the length + 1 when the text ends too early); Value is
// 0 then. The unsigned form reads decimals up to the whole 64-bit range and
// fails on a '-' at the first digit after it. The double form reads '.' as the decimal point whatever the settings,
// with an optional exponent, and "Inf", "NaN" in any case; a value beyond the
// double range fails at its last character.
void Val(const std::string& s, std::int32_t& value, int& code);
void Val(const std::string& s, std::int64_t& value, int& code);
void Val(const std::string& s, std::uint64_t& value, int& code);
void Val(const std::string& s, double& value, int& code);

}  // namespace qel
