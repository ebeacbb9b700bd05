/*
 * Deletes the set-up items before emptying the list that owns them.
 */
#include "data/qelusersetup.h"

namespace qel {

QEL_RTTI(TQELUserSetupObject) {}
QEL_RTTI(TQELUserSetupObjects) {}

TQELUserSetupObjects::~TQELUserSetupObjects() {
  for (int i = 0; i < Count(); ++i) delete Objects(i);
  Clear();
}

}  // namespace qel
