#include "platform/rtl/md5.h"

#include "platform/rtl/exceptions.h"

namespace qel {

std::string MD5Print(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string MD5Digest(const std::string&) { throw ENotImplemented("not implemented yet"); }

}  // namespace qel
