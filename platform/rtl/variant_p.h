// Private to the Variant units (variant.cpp, varops.cpp): the conversion
// helpers both need, with the library's rules and error texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/variant.h"

namespace qel::detail {

// "Smallint", "Integer", "Array of Variant", "$0016" ...: the names the
// library's messages give the type codes.
std::string VarTypeName(TVarType type);

// EVariantError "Invalid variant type cast".
[[noreturn]] void RaiseCastError();
// EVariantTypeCastError "Could not convert variant of type (X) into type (Y)".
[[noreturn]] void RaiseConvertError(TVarType from, TVarType to);
// EInvalidOp "Invalid floating point operation".
[[noreturn]] void RaiseInvalidFloat();

// Halves to even; NaN and values beyond the 64-bit range raise EInvalidOp.
std::int64_t RoundToInt64(double value);
std::int64_t CurrencyToInt64(Currency value);
// Whether a number is a date the library accepts (years 1 to 9999).
bool IsDateInRange(double value);

// Texts read as the Variant conversions read them; failures raise the cast error.
std::int64_t TextToInt64(const std::string& s);    // Val's integer syntax
double TextToDouble(const std::string& s);         // thousand separators dropped
bool TextToBoolean(const std::string& s);          // "True"/"False" or a number
bool TryTextToBoolean(const std::string& s, bool& value);
Currency TextToCurrency(const std::string& s);     // exact, halves to even
TDateTime TextToDate(const std::string& s);        // the format settings' date and time

}  // namespace qel::detail
