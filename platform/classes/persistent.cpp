/*
 * Supplies the default behaviour of filers and persistent objects: assignment goes from target to
 * source and ends in an exception unless an override handles it.
 */
#include "platform/classes/persistent.h"

#include "platform/classes/rtti.h"
#include "platform/rtl/format.h"

namespace qel {

QEL_RTTI(TPersistent) {}

void TFiler::ReadPropertyInto(TPersistent*) {
  throw EInvalidOperation("No property is being read");
}

void TFiler::ReadData(TComponent*) {
  throw EInvalidOperation("This filer does not read components");
}

void TFiler::WriteData(TComponent*) {
  throw EInvalidOperation("This filer does not write components");
}

void TPersistent::Assign(TPersistent* source) {
  // A nil source has no AssignTo to call, so the error is raised here.
  if (source) source->AssignTo(this);
  else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) {
  // The call is made on dest so that the message names this object as the source and dest as the
  // target.
  dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) {
  std::string sourceName = source ? source->ClassName() : "nil";
  throw EConvertError(Format("Cannot assign a %s to a %s", {sourceName, ClassName()}));
}

std::string TPersistent::GetNamePath() const {
  std::string path = ClassName();
  // Recurses up the owners, outermost name first, so a cycle of owners would never end.
  if (TPersistent* owner = GetOwner()) {
    std::string ownerPath = owner->GetNamePath();
    // An empty owner path is dropped, which avoids a leading dot.
    if (!ownerPath.empty()) path = ownerPath + "." + path;
  }
  return path;
}

void TPersistent::DefineProperties(TFiler&) {}

}  // namespace qel
