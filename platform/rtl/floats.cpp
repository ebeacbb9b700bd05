#include "platform/rtl/floats.h"

#include "platform/rtl/exceptions.h"

namespace qel {

namespace {
[[noreturn]] void NotYet(const char* name) { throw ENotImplemented(std::string(name) + " is not implemented yet"); }
}  // namespace

std::string FloatToStr(double) { NotYet("FloatToStr"); }
std::string FloatToStr(double, const TFormatSettings&) { NotYet("FloatToStr"); }
std::string FloatToStrF(double, TFloatFormat, int, int) { NotYet("FloatToStrF"); }
std::string FloatToStrF(double, TFloatFormat, int, int, const TFormatSettings&) { NotYet("FloatToStrF"); }
std::string FormatFloat(const std::string&, double) { NotYet("FormatFloat"); }
std::string FormatFloat(const std::string&, double, const TFormatSettings&) { NotYet("FormatFloat"); }
std::string FormatCurr(const std::string&, Currency) { NotYet("FormatCurr"); }
std::string CurrToStr(Currency) { NotYet("CurrToStr"); }
std::string CurrToStr(Currency, const TFormatSettings&) { NotYet("CurrToStr"); }
std::string CurrToStrF(Currency, TFloatFormat, int) { NotYet("CurrToStrF"); }
double StrToFloat(const std::string&) { NotYet("StrToFloat"); }
double StrToFloat(const std::string&, const TFormatSettings&) { NotYet("StrToFloat"); }
double StrToFloatDef(const std::string&, double) { NotYet("StrToFloatDef"); }
double StrToFloatDef(const std::string&, double, const TFormatSettings&) { NotYet("StrToFloatDef"); }
bool TryStrToFloat(const std::string&, double&) { NotYet("TryStrToFloat"); }
bool TryStrToFloat(const std::string&, double&, const TFormatSettings&) { NotYet("TryStrToFloat"); }
Currency StrToCurr(const std::string&) { NotYet("StrToCurr"); }
Currency StrToCurr(const std::string&, const TFormatSettings&) { NotYet("StrToCurr"); }
bool TryStrToCurr(const std::string&, Currency&, const TFormatSettings&) { NotYet("TryStrToCurr"); }

}  // namespace qel
