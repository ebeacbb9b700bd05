/*
 * Constructors of the descriptor data sets, and component names built from an object's address.
 */
#include "data/qeldatasets.h"

#include <cstdint>

namespace qel {

QEL_RTTI(TDescTable) {}
QEL_RTTI(TDescQuery) {}

TDescTable::TDescTable(TComponent* owner) : TQELZeosTLocation(owner) {}

TDescQuery::TDescQuery(TComponent* owner) : TQELZeosQLocation(owner) {
  // Called by its qualified name because this class overrides SetReadOnly with an empty body; a
  // plain call would do nothing.
  TQELZeosQLocation::SetReadOnly(true);
}

std::string AddressName(const TObject* object) {
  return "_" + std::to_string(reinterpret_cast<std::uintptr_t>(object));
}

}  // namespace qel
