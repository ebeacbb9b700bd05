// The script library at start-up: what a running program's scripts can
// call, registered with the script host in a fixed order (a name registered
// twice keeps its first registration, so the order decides).
//
//   RegisterScriptStartup:
//     RegisterScriptLibrary      the eleven class-library groups of the
//                                bindings, money rounding, the utility
//                                functions
//     RegisterProgressBindings   the progress stack of long operations
//     RegisterGlobalVariableBindings
//     RegisterFrameworkBindings  the framework's own objects
//     RegisterOwnControlBindings the framework's own panels, group boxes and
//                                grid, those the program holds
//
// The unit also runs the objects that stored scripts register to be run:
// a step runs over a stack that holds the step itself.
#pragma once

#include "platform/classes/object.h"
#include "script/qelsteps.h"

namespace qel {

// A step that, after its own work, has the list registry resolve the links
// of every list descriptor.
class tyUpdateLinks : public TY {
  QEL_CLASS(tyUpdateLinks, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

// TY::RunAndFree of the object over a new stack holding it; false (nothing
// run) when the object is no step. The stored-script host calls it through
// ScriptStepRunner, which this unit installs when it comes up.
bool RunScriptObjectStep(TObject* object);

// The utility routines of the framework under their script names: dialogs,
// name lists, dates, amounts in words, texts, MD5, code pages, dispatch,
// and the fields of a data set by name ("TDataSet.F" and its typed siblings).
void RegisterUtilityBindings();
// The bindings of the class library stand above the script host: they hand in
// the routine that registers their eleven groups in order (Classes, Controls,
// DB, DBCtrls, Dialogs, ExtCtrls, Forms, Math, StdCtrls, run-time routines and
// variants, SysUtils) while the program's statics are made. A program built
// without them registers no group.
using TRegisterBindingsProc = void (*)();
void SetLibraryBindingsRegistrar(TRegisterBindingsProc registrar);
// The application object stands above the script host as well: it hands in
// the routine that registers its classes and members ("RunObjScript" among
// them), which the framework's bindings call at their place.
void SetApplicationBindingsRegistrar(TRegisterBindingsProc registrar);
// The progress stack: new item, step, stop, free.
void RegisterProgressBindings();
// The class-library groups, then money rounding, then the utility routines.
void RegisterScriptLibrary();
// The framework's own objects: field classes, data-set parameters, the
// application object, stored values, list descriptors, event packages,
// steps and lookups.
void RegisterFrameworkBindings();
// The framework's own controls, found by their class names among the
// classes registered with the class library.
void RegisterOwnControlBindings();
// The whole start-up sequence, in its order.
void RegisterScriptStartup();

}  // namespace qel
