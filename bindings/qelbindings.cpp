#include "bindings/qelbindings.h"

#include "script/qelscriptlib.h"

namespace qel {

void RegisterLibraryBindings() {
  RegisterClassesBindings();
  RegisterControlsBindings();
  RegisterDBBindings();
  RegisterDBCtrlsBindings();
  RegisterDialogsBindings();
  RegisterExtCtrlsBindings();
  RegisterFormsBindings();
  RegisterMathBindings();
  RegisterStdCtrlsBindings();
  RegisterRuntimeBindings();
  RegisterSysUtilsBindings();
}

namespace {
// The script library, below this floor, calls the groups when it comes up.
[[maybe_unused]] const bool libraryBindingsHandedIn =
    (SetLibraryBindingsRegistrar(&RegisterLibraryBindings), true);
}  // namespace

}  // namespace qel
