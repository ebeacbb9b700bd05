// Grid setups: stored arrangements of a list's columns (order, visibility,
// width) that apply to a grid only in a given context (window object, form
// or data module, setup index, orientation). They are read once per list
// through four stored procedures on the list "QEL" into the list's views
// (views 0 and 1 are the list's own; setups follow them), and the grid asks
// for the first setup whose settings all match its context.
#pragma once

#include <string>

#include "application/qelappIntf.h"
#include "core/qelscript.h"
#include "platform/classes/intf.h"
#include "platform/rtl/systypes.h"

namespace qel {

class TComponent;
class TDataSource;
class TGridSetup;
class TListDesc;
class TRootEnv;

// Identifiers of the settings that describe a setup's context.
namespace GridSetupProp {
inline constexpr Integer ObjectID = -45110;
inline constexpr Integer BaseID = -45120;
inline constexpr Integer ObjectText = -45130;
inline constexpr Integer SourceOwner = -45140;
inline constexpr Integer Flipped = -45150;
inline constexpr Integer SetupIndex = -45160;
}  // namespace GridSetupProp

// Loads the list's setups unless they were loaded; a failed load leaves
// them to be loaded again on the next request.
void LoadGridSetups(TListDesc* list);
bool GridSetupsLoaded(TListDesc* list);
// Forgets that the list's setups were loaded (the next request reads them).
void ForgetGridSetups(TListDesc* list);
// The first setup of the data set's list that matches the grid's context;
// nil without one.
TGridSetup* FindGridSetup(TDataSource* source, TComponent* grid, Integer setupIndex, bool flipped);

}  // namespace qel
