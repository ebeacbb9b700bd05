/*
 * Holds the user's access entries and answers whether a named right is allowed. Lookups scan the
 * list from the front and the first match decides, so the order of the rows is part of the
 * meaning. One kind of lookup compares form, control and key directly; the other first finds a
 * base entry and then searches everything below it through the parent links. The list owns its
 * entries, so pointers from the finders last only until the next ClearEntries or LoadEntries.
 */
#include "application/qelaccessobj.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/qelsys.h"
#include "data/qellib.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/controls.h"

namespace qel {

TQELAccessObjects::~TQELAccessObjects() { ClearEntries(); }

void TQELAccessObjects::ClearEntries() {
  // The entries are deleted while the list still holds their pointers; after Clear they could no
  // longer be reached.
  for (int i = 0; i < Count(); ++i) delete Entry(i);
  Clear();
}

void TQELAccessObjects::LoadEntries(TDataSet* rows) {
  // Runs before the nil check, so a nil data set also leaves the list empty.
  ClearEntries();
  if (!rows) return;
  try {
    TField* id = rows->FindField("ID");
    TField* parentId = rows->FindField("PARENTID");
    TField* formId = rows->FindField("FORMID");
    TField* controlId = rows->FindField("CONTROLID");
    TField* key = rows->FindField("TYPEID");
    TField* name = rows->FindField("NAME");
    TField* allowed = rows->FindField("ALLOWED");
    for (rows->First(); !rows->Eof(); rows->Next()) {
      // The unique_ptr frees the current entry if reading a field throws; the entries already
      // added are freed by the catch block.
      std::unique_ptr<TQELAccessObject> entry(Create<TQELAccessObject>());
      entry->ID = FieldAsIntegerDef(id, 0);
      entry->ParentID = FieldAsIntegerDef(parentId, 0);
      entry->FormID = FieldAsIntegerDef(formId, 0);
      entry->ControlID = FieldAsIntegerDef(controlId, 0);
      entry->Key = FieldAsIntegerDef(key, 0);
      entry->Name = FieldAsStringDef(name, "");
      entry->Allowed = FieldAsBooleanDef(allowed, false);
      AddEntry(entry.release());
    }
  } catch (...) {
    ClearEntries();
    throw;
  }
}

TQELAccessObject* TQELAccessObjects::AddEntry(TQELAccessObject* entry) {
  Add(entry);
  return entry;
}

// Names match by prefix, so order counts: if "Edit" stands before "EditPrice" with the same
// numbers and key, a query for "EditPrice" gets the "Edit" entry.
TQELAccessObject* TQELAccessObjects::FindEntry(TComponent* control, const std::string& name,
                                               Integer key) {
  if (!HasAccessForm(control)) return nullptr;
  const Integer formId = AccessFormID(control);
  const Integer controlId = AccessControlID(control);
  for (int i = 0; i < Count(); ++i) {
    TQELAccessObject* entry = Entry(i);
    if (entry->MatchesName(name) && entry->FormID == formId && entry->ControlID == controlId &&
        entry->Key == key)
      return entry;
  }
  return nullptr;
}

bool TQELAccessObjects::IsAllowed(TComponent* component, const std::string& name, Integer key) {
  const TQELAccessObject* entry = FindEntry(component, name, key);
  return !entry || entry->Allowed;
}

// Looks at direct children only, unlike AllowedBelow, which reaches any depth.
TQELAccessObject* TQELAccessObjects::FindChildEntry(TQELAccessObject* entry,
                                                    const std::string& name, Integer key) {
  if (!entry) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TQELAccessObject* child = Entry(i);
    if (child->ParentID == entry->ID && child->Key == key && child->MatchesName(name)) return child;
  }
  return nullptr;
}

// The IDs an entry must hang under to lie below the base: the base's own
// and those of every entry below it. Which entries hang under an ID depends
// only on the ID, so the search walks IDs; each is expanded once, which
// ends it on parent links that form a cycle.
std::unordered_set<Integer> TQELAccessObjects::ParentIDsBelow(const TQELAccessObject* base) const {
  // Indexing by ParentID avoids a scan of the list for each ID. With entry 2 under 1 and 3 under
  // 2, base 1 gives the set 1, 2, 3.
  std::unordered_multimap<Integer, const TQELAccessObject*> children;
  for (int i = 0; i < Count(); ++i) children.emplace(Entry(i)->ParentID, Entry(i));
  std::unordered_set<Integer> seen{base->ID};
  std::vector<Integer> pending{base->ID};
  while (!pending.empty()) {
    const Integer id = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(id);
    // insert reports true only for an ID not seen before, so a shared or cyclic ID is queued once.
    for (auto it = first; it != last; ++it)
      if (seen.insert(it->second->ID).second) pending.push_back(it->second->ID);
  }
  return seen;
}

// Tests the entry's ParentID, not its ID: the set contains the base's own ID, so testing ID would
// count the base as lying below itself.
bool TQELAccessObjects::LiesBelow(const TQELAccessObject* entry,
                                  const TQELAccessObject* base) const {
  return entry && base && ParentIDsBelow(base).contains(entry->ParentID);
}

bool TQELAccessObjects::AllowedBelow(const TQELAccessObject* base, const std::string& name,
                                     Integer key, const Integer* formId) const {
  const std::unordered_set<Integer> parents = ParentIDsBelow(base);
  // The scan follows list order, not tree depth: a deeper entry that comes earlier in the list
  // wins over a direct child. A nil formId accepts entries of any form.
  for (int i = 0; i < Count(); ++i) {
    const TQELAccessObject* entry = Entry(i);
    if (!entry->MatchesName(name) || entry->Key != key) continue;
    if (formId && entry->FormID != *formId) continue;
    if (parents.contains(entry->ParentID)) return entry->Allowed;
  }
  return true;
}

bool TQELAccessObjects::IsAllowedByCaption(TControl* control, const std::string& name, Integer key) {
  if (!HasAccessForm(control)) return true;
  const std::string caption = GetAccessCaption(control);
  if (caption.empty()) return true;
  const Integer formId = AccessFormID(control);
  const Integer controlId = AccessControlID(control);
  // The base is chosen by caption, form and control, without regard to its key. Only the first
  // such base is searched; if nothing matches below it, the answer is true and later bases are not
  // tried.
  for (int i = 0; i < Count(); ++i) {
    const TQELAccessObject* base = Entry(i);
    if (base->MatchesName(caption) && base->FormID == formId && base->ControlID == controlId)
      return AllowedBelow(base, name, key, &formId);
  }
  return true;
}

// Works like IsAllowedByCaption, but the caller gives the base name and control number, and forms
// are compared neither for the base nor below it.
bool TQELAccessObjects::IsNameAllowed(const std::string& baseName, const std::string& name,
                                      Integer controlId, Integer key) {
  if (baseName.empty()) return true;
  for (int i = 0; i < Count(); ++i) {
    const TQELAccessObject* base = Entry(i);
    if (base->MatchesName(baseName) && base->ControlID == controlId)
      return AllowedBelow(base, name, key, nullptr);
  }
  return true;
}

QEL_RTTI(TQELAccessObjects) { c.Implements<IAccessObjects>(); }

}  // namespace qel
