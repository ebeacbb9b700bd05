// Numeric routines of the run-time library and its Math unit.
#pragma once

#include <cstdint>

namespace qel {

// Round halves to even (banker's rounding), as the library does; a value
// outside the 64-bit range raises EInvalidOp.
std::int64_t Round(double value);
std::int64_t Trunc(double value);
double Frac(double value);  // with the sign of the value
double Int(double value);   // truncated towards zero
std::int64_t Ceil(double value);
std::int64_t Floor(double value);
double Power(double base, double exponent);
std::int64_t IntPower(std::int64_t base, int exponent);
double Ln(double value);
double Exp(double value);
double LnXP1(double value);
double Log10(double value);
double Sqrt(double value);
bool IsNan(double value);
bool IsInfinite(double value);
extern const double NaN;
extern const double Infinity;
extern const double NegInfinity;
// Rounds to 10^digits (RoundTo(1.235, -2) = 1.24 as the library rounds).
double RoundTo(double value, int digits);
double SimpleRoundTo(double value, int digits = -2);

// The library's random generator: Random() in [0, 1), Random(n) in [0, n).
double Random();
std::int32_t Random(std::int32_t range);
void Randomize();
void SetRandSeed(std::uint32_t seed);
std::uint32_t RandSeed();

}  // namespace qel
