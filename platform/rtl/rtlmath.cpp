#include "platform/rtl/rtlmath.h"

#include <string>

#include "platform/rtl/exceptions.h"

namespace qel {

namespace {
[[noreturn]] void NotYet(const char* name) { throw ENotImplemented(std::string(name) + " is not implemented yet"); }
}  // namespace

const double NaN = __builtin_nan("");
const double Infinity = __builtin_inf();
const double NegInfinity = -__builtin_inf();

std::int64_t Round(double) { NotYet("Round"); }
std::int64_t Trunc(double) { NotYet("Trunc"); }
double Frac(double) { NotYet("Frac"); }
double Int(double) { NotYet("Int"); }
std::int64_t Ceil(double) { NotYet("Ceil"); }
std::int64_t Floor(double) { NotYet("Floor"); }
double Power(double, double) { NotYet("Power"); }
std::int64_t IntPower(std::int64_t, int) { NotYet("IntPower"); }
double Ln(double) { NotYet("Ln"); }
double Exp(double) { NotYet("Exp"); }
double LnXP1(double) { NotYet("LnXP1"); }
double Log10(double) { NotYet("Log10"); }
double Sqrt(double) { NotYet("Sqrt"); }
bool IsNan(double value) { return value != value; }
bool IsInfinite(double value) { return value == Infinity || value == NegInfinity; }
double RoundTo(double, int) { NotYet("RoundTo"); }
double SimpleRoundTo(double, int) { NotYet("SimpleRoundTo"); }
double Random() { NotYet("Random"); }
std::int32_t Random(std::int32_t) { NotYet("Random"); }
void Randomize() { NotYet("Randomize"); }
void SetRandSeed(std::uint32_t) { NotYet("SetRandSeed"); }
std::uint32_t RandSeed() { NotYet("RandSeed"); }

}  // namespace qel
