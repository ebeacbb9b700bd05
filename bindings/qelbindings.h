// The script adapters of the class library and the run-time library, one
// registration routine per group. RegisterScriptLibrary calls them in this
// order, before money rounding and the utility routines; each registers its
// classes, properties, routines and constants with the script host, and a
// registration of an unknown class or of a member already registered
// changes nothing.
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

}  // namespace qel
