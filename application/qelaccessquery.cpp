/*
 * Passes questions about rights on to the application's rights service and supplies the answer
 * itself when there is none. The service is fetched through RootApp on each call, so setting or
 * clearing RootApp takes effect at once.
 */
#include "application/qelaccessquery.h"

#include "application/qelappIntf.h"

namespace qel {

namespace {

IAccessObjects* AccessQueryService() { return RootApp ? RootApp->GetAccessObjects() : nullptr; }

}  // namespace

bool HasAccessObjects() { return AccessQueryService() != nullptr; }

bool IsAccessAllowed(TComponent* component, const std::string& name, Integer key) {
  IAccessObjects* access = AccessQueryService();
  return !access || access->IsAllowed(component, name, key);
}

TQELAccessObject* FindAccessEntry(TComponent* component, const std::string& name, Integer key) {
  IAccessObjects* access = AccessQueryService();
  return access ? access->FindEntry(component, name, key) : nullptr;
}

TQELAccessObject* FindAccessChild(TQELAccessObject* entry, const std::string& name, Integer key) {
  IAccessObjects* access = AccessQueryService();
  // Accepts a nil entry, so the result of FindAccessEntry can be passed straight in and on to
  // AccessEntryAllowed, which reads nil as allowed.
  return access && entry ? access->FindChildEntry(entry, name, key) : nullptr;
}

bool AccessEntryAllowed(const TQELAccessObject* entry) { return !entry || entry->Allowed; }

std::string AccessCaptionOf(TControl* control) { return GetAccessCaption(control); }

}  // namespace qel
