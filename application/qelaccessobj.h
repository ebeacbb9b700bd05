// The list of access rights that the application object owns: the entries
// in their order, owned, answering the questions of IAccessObjects. The
// login fills it with the user's rights from a list of the database
// (LoadEntries).
#pragma once

#include <string>
#include <unordered_set>

#include "application/qelappIntf.h"
#include "core/qelco.h"

namespace qel {

class TDataSet;

class TQELAccessObjects : public TCoList, public IAccessObjects {
  QEL_CLASS(TQELAccessObjects, TCoList)
  QEL_INTERFACES

public:
  TQELAccessObjects() = default;
  // Frees every entry, first to last.
  ~TQELAccessObjects() override;

  // Appends the entry, which the list then owns.
  TQELAccessObject* AddEntry(TQELAccessObject* entry);
  TQELAccessObject* Entry(int index) const { return static_cast<TQELAccessObject*>(Items(index)); }
  // Frees every entry: nothing is restricted any more.
  void ClearEntries();
  // The entries become the rows of the data set, in their order, one entry
  // per row: its fields by column name, ID, PARENTID, FORMID, CONTROLID,
  // TYPEID (the kind of right, as the rights editor names it), NAME and
  // ALLOWED; a missing column or a null gives 0, the empty name (which
  // matches nothing) or not allowed. The entries held before go, also when
  // reading fails, so no earlier user's rights are left half replaced.
  void LoadEntries(TDataSet* rows);

  TQELAccessObject* FindEntry(TComponent* control, const std::string& name, Integer key) override;
  bool IsAllowed(TComponent* component, const std::string& name, Integer key) override;
  TQELAccessObject* FindChildEntry(TQELAccessObject* entry, const std::string& name,
                                   Integer key) override;
  bool IsAllowedByCaption(TControl* control, const std::string& name, Integer key) override;
  bool IsNameAllowed(const std::string& baseName, const std::string& name, Integer controlId,
                     Integer key) override;

  // Whether the entry lies below the base: its parent is the base or lies
  // below it. Parent links that form a cycle end the search, not loop it.
  bool LiesBelow(const TQELAccessObject* entry, const TQELAccessObject* base) const;

private:
  std::unordered_set<Integer> ParentIDsBelow(const TQELAccessObject* base) const;
  // The first entry with the key matching the name below the base; its
  // right, or true when there is none. A form number given must match too.
  bool AllowedBelow(const TQELAccessObject* base, const std::string& name, Integer key,
                    const Integer* formId) const;
};

}  // namespace qel
