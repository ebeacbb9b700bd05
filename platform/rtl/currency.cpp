#include "platform/rtl/currency.h"

#include "platform/rtl/exceptions.h"

namespace qel {

Currency Currency::FromDouble(double) { throw ENotImplemented("Currency::FromDouble"); }
Currency operator*(Currency, Currency) { throw ENotImplemented("Currency multiply"); }
Currency operator/(Currency, Currency) { throw ENotImplemented("Currency divide"); }

}  // namespace qel
