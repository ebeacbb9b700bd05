// Read-only data sets over the framework's descriptor tables: the setup
// tables the program reads after the login, the stored values and scripts.
// Nothing written through them can reach the server.
#pragma once

#include <string>

#include "data/qelzeos.h"

namespace qel {

// A table of an alias (ListID), read only.
class TDescTable : public TQELZeosTLocation {
  QEL_CLASS(TDescTable, TQELZeosTLocation)

public:
  explicit TDescTable(TComponent* owner);
};

// A query of an alias, read only.
class TDescQuery : public TQELZeosQLocation {
  QEL_CLASS(TDescQuery, TQELZeosQLocation)

public:
  explicit TDescQuery(TComponent* owner);
  void SetReadOnly(bool) override {}
};

// "_" followed by the object's address in decimal: the name of components
// made in code, unique while they live and never written with a form.
std::string AddressName(const TObject* object);

}  // namespace qel
