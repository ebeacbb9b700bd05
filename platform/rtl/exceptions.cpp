/*
 * Matches exception class names without regard to case, walking from the dynamic class up to
 * Exception.
 */
#include "platform/rtl/exceptions.h"

#include <strings.h>

namespace qel {

namespace detail {
bool SameClassName(const char* a, const char* b) noexcept {
  return strcasecmp(a, b) == 0;  // class names are ASCII
}
}  // namespace detail

// The virtual call starts at the dynamic type: EDivByZero also answers to "eInterror".
bool Exception::InheritsFrom(const char* className) const noexcept {
  return IsNamed(className);
}

// Ends the chain, so an unknown name yields false here.
bool Exception::IsNamed(const char* className) const noexcept {
  return detail::SameClassName(className, "Exception");
}

}  // namespace qel
