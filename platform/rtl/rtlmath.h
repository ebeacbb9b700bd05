// Numeric routines of the run-time library and its Math unit. Invalid
// arguments raise the library's floating-point exceptions: EInvalidOp
// ("Invalid floating point operation"), EZeroDivide ("Floating point division
// by zero") and EOverflow ("Floating point overflow"); results too small for a
// double become zero.
#pragma once

#include <cstdint>

namespace qel {

// Round halves to even (banker's rounding), as the library does; NaN, the
// infinities and values outside the 64-bit range raise EInvalidOp.
std::int64_t Round(double value);
std::int64_t Trunc(double value);
double Frac(double value);  // with the sign of the value; NaN for the infinities
double Int(double value);   // truncated towards zero
std::int64_t Ceil(double value);
std::int64_t Floor(double value);
// Integral exponents multiply (a negative base allowed), others go through
// logarithms (a negative base raises EInvalidOp); 0 to a negative power raises
// EZeroDivide; anything to the power 0 is 1.
double Power(double base, double exponent);
double IntPower(double base, int exponent);
double Ln(double value);     // 0 raises EZeroDivide, below 0 EInvalidOp
double Exp(double value);    // beyond the double range EOverflow, NaN and infinities EInvalidOp
double LnXP1(double value);  // ln(1 + x), accurate near 0; -1 raises EZeroDivide
double Log10(double value);
double Sqrt(double value);   // below 0 raises EInvalidOp
bool IsNan(double value);
bool IsInfinite(double value);
extern const double NaN;
extern const double Infinity;
extern const double NegInfinity;
// Round(value / 10^digits) * 10^digits: halves to even on the quotient as the
// double arithmetic leaves it (RoundTo(1.235, -2) = 1.24, RoundTo(2.5, 0) = 2,
// RoundTo(1250, 2) = 1200).
double RoundTo(double value, int digits);
// Halves away from zero (SimpleRoundTo(2.5, 0) = 3, SimpleRoundTo(1250, 2) =
// 1300), without the 64-bit limit of RoundTo.
double SimpleRoundTo(double value, int digits = -2);

// The library's random generator (a Mersenne twister seeded by RandSeed):
// Random() in [0, 1), Random(n) in [0, n) for n > 0 (and in [n, 0) for
// n < 0, as the library answers). The same seed gives the same sequence.
double Random();
std::int32_t Random(std::int32_t range);
void Randomize();  // seeds from the clock
void SetRandSeed(std::uint32_t seed);
std::uint32_t RandSeed();

}  // namespace qel
