// The handlers of the dialog keys: -DialogShowing, and -Dialog (or -?) with
// its tree of window settings, elements, element settings, rules, file and
// lookup buttons, navigation and SHOW. They fill the run's dialog model.
#pragma once

namespace qel {

class TRF;

// Installs the handlers in the key table; run at start-up.
void RegisterDialogKeyHandlers();

}  // namespace qel
