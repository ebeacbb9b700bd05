#include "platform/rtl/interfaces.h"

#include "platform/rtl/exceptions.h"

namespace qel {

TGUID StringToGUID(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string GUIDToString(const TGUID&) { throw ENotImplemented("not implemented yet"); }

}  // namespace qel
