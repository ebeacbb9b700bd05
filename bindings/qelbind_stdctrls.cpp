#include "bindings/qelbindings.h"

namespace qel {

// Nothing of this library unit is bound for scripts yet.
void RegisterStdCtrlsBindings() {}

}  // namespace qel
