#include "platform/rtl/codepages.h"

#include "platform/rtl/exceptions.h"

namespace qel {

std::string Cp1251ToUtf8(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string Utf8ToCp1251(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool TryUtf8ToCp1251(const std::string&, std::string&) { throw ENotImplemented("not implemented yet"); }
std::u16string Cp1251ToUtf16(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string Utf16ToCp1251(const std::u16string&) { throw ENotImplemented("not implemented yet"); }
std::string Cp1251ToCp866(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string Cp866ToCp1251(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string Cp1251ToKoi8r(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string Koi8rToCp1251(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ConvertCodePage(const std::string&, const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }

}  // namespace qel
