#include "bindings/qelbindings.h"

namespace qel {

// The adapters of this group are not written yet: nothing is registered.
void RegisterClassesBindings() {}

}  // namespace qel
