// The script bindings of the library: one registration routine per library
// unit, each registering its classes first and then its members and
// constants. The script library calls them once at start-up, in this order;
// a routine that runs again changes nothing, because a registered name keeps
// its first item.
#pragma once

namespace qel {

void RegisterClassesBindings();
void RegisterControlsBindings();
void RegisterDBBindings();
void RegisterDBCtrlsBindings();
void RegisterDialogsBindings();
void RegisterExtCtrlsBindings();
void RegisterFormsBindings();
void RegisterMathBindings();
void RegisterStdCtrlsBindings();
void RegisterRuntimeBindings();
void RegisterSysUtilsBindings();

// All eleven groups in the order above; the script library calls it at
// start-up.
void RegisterLibraryBindings();

}  // namespace qel
