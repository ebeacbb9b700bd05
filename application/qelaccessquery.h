// The access rights as the grids ask for them: plain functions over the
// application's rights, for units that cannot include the rights'
// interfaces themselves (the grid setups declare the client-form interface
// their own way). Without the rights service every right is allowed.
#pragma once

#include <string>

#include "platform/rtl/systypes.h"

namespace qel {

class TComponent;
class TControl;
class TQELAccessObject;

// The application object offers the rights service.
bool HasAccessObjects();
// True without the service.
bool IsAccessAllowed(TComponent* component, const std::string& name, Integer key);
// Nil without the service or without a match.
TQELAccessObject* FindAccessEntry(TComponent* component, const std::string& name, Integer key);
TQELAccessObject* FindAccessChild(TQELAccessObject* entry, const std::string& name, Integer key);
bool AccessEntryAllowed(const TQELAccessObject* entry);
// The caption of the nearest parent that names access entries.
std::string AccessCaptionOf(TControl* control);

}  // namespace qel
