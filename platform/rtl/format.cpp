#include "platform/rtl/format.h"

#include "platform/rtl/exceptions.h"

namespace qel {

std::string Format(const std::string&, std::initializer_list<Variant>) {
  throw ENotImplemented("Format");
}

std::string Format(const std::string&, const std::vector<Variant>&) {
  throw ENotImplemented("Format");
}

std::string Format(const std::string&, std::initializer_list<Variant>, const TFormatSettings&) {
  throw ENotImplemented("Format");
}

std::string Format(const std::string&, const std::vector<Variant>&, const TFormatSettings&) {
  throw ENotImplemented("Format");
}

std::string IntToStr(std::int32_t) {
  throw ENotImplemented("IntToStr");
}

std::string IntToStr(std::int64_t) {
  throw ENotImplemented("IntToStr");
}

std::string UIntToStr(std::uint64_t) {
  throw ENotImplemented("UIntToStr");
}

std::string IntToHex(std::int64_t, int) {
  throw ENotImplemented("IntToHex");
}

std::int32_t StrToInt(const std::string&) {
  throw ENotImplemented("StrToInt");
}

std::int64_t StrToInt64(const std::string&) {
  throw ENotImplemented("StrToInt64");
}

std::int32_t StrToIntDef(const std::string&, std::int32_t) {
  throw ENotImplemented("StrToIntDef");
}

std::int64_t StrToInt64Def(const std::string&, std::int64_t) {
  throw ENotImplemented("StrToInt64Def");
}

bool TryStrToInt(const std::string&, std::int32_t&) {
  throw ENotImplemented("TryStrToInt");
}

bool TryStrToInt64(const std::string&, std::int64_t&) {
  throw ENotImplemented("TryStrToInt64");
}

bool StrToBool(const std::string&) {
  throw ENotImplemented("StrToBool");
}

bool TryStrToBool(const std::string&, bool&) {
  throw ENotImplemented("TryStrToBool");
}

std::string BoolToStr(bool, bool) {
  throw ENotImplemented("BoolToStr");
}

void Val(const std::string&, std::int32_t&, int&) {
  throw ENotImplemented("Val");
}

void Val(const std::string&, std::int64_t&, int&) {
  throw ENotImplemented("Val");
}

void Val(const std::string&, double&, int&) {
  throw ENotImplemented("Val");
}

}  // namespace qel
