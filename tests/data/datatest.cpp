/*
 * Defines the runtime type information of TEventDataSet, registering nothing further.
 */
#include "tests/data/datatest.h"

namespace qel::datatest {

QEL_RTTI(TEventDataSet) {}

}  // namespace qel::datatest
