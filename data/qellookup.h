// Where the program's data sets come from. Every unit asks the environment's
// factory (IrDataSets) for a data set of a kind; the factory picks the class
// by the kind and by the connection mode, so the application-server modes,
// which have no database access here, get no data sets at all.
//
// A list's values are looked up by key through its lookup data set, which
// the lookup provider makes when the factory is asked with a list component
// as owner. A lookup data set is named "LU_" and a number; the number leads
// back to its list through a process-wide table of live lists, never through
// an address.
#pragma once

#include <string>

#include "data/qelzeos.h"
#include "platform/classes/intf.h"

namespace qel {

class TDBListDesc;

class TDataSetFactory : public TInterfacedObject, public IrDataSets {
  QEL_CLASS(TDataSetFactory, TInterfacedObject)

public:
  TDataSetFactory() = default;

  // A list component as owner gives that list's lookup data set whatever the
  // kind; otherwise the class of the kind, owned by `owner`; nil in an
  // application-server mode.
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }
};

// The class of the factory's table for the kind in the current connection
// mode; nil when the mode has none.
TClass DataSetClassFor(TDataSetKind kind);

// Makes lookup data sets; the first one made is the process's provider.
class TQELLookup : public TComponent {
  QEL_CLASS(TQELLookup, TComponent)

public:
  explicit TQELLookup(TComponent* owner);
  ~TQELLookup() override;

  // The list's lookup data set: the one its links already hold, else a new
  // one owned by `owner`, bound to the list and named "LU_" + its number.
  TDataSet* CreateLookupDataSet(TDBListDesc* desc, TComponent* owner);
  TDataSet* CreateLookupFor(TDBListDesc* desc) { return CreateLookupDataSet(desc, this); }
  // The lookup data set of every list of the registry, in order; only a
  // provider with an owner makes them (it then holds them all).
  void CreateAllLookups();
};

// The registered provider; nil before the first.
TQELLookup* LookupProvider();

// The number of a live list in the table of lookup names (added when new).
Integer LookupNumberOf(TDBListDesc* desc);
// The list of a "LU_" name; nil for any other name or a list that is gone.
TDBListDesc* LookupListOf(const std::string& name);

// IHidenDataSet carries the table of ISmartLookupDataSet, and answers for it.
class TQELLookupZeos : public TQELZeosSPList, public IHidenDataSet, public ILookupQuery {
  QEL_CLASS(TQELLookupZeos, TQELZeosSPList)

public:
  explicit TQELLookupZeos(TComponent* owner) : TQELZeosSPList(owner) {}

  // ISmartLookupDataSet
  void LookupParams(const std::string& keyFields, const Variant& keyValues, const Variant& extra) override {
    TQELZeosSPList::LookupParams(keyFields, keyValues, extra);
  }
  void LookupValue(Variant& result, const std::string& keyFields, const Variant& keyValues,
                   const std::string& resultFields) override;
  // Lists keep no cache of looked-up values here: nothing is stored.
  void StoreLookupValue(const std::string&, const Variant&, const std::string&, const Variant&) override {}
  void BindToList(const std::string& listName) override;

  // ILookupQuery
  TDataSet* GetDataSet() override { return this; }
  void RefreshRows() override { TQELZeosSPList::RefreshRows(); }
  void ReloadData() override { TQELZeosSPList::ReloadData(); }
  void RestoreHiddenFields() override { TQELZeosSPList::RestoreHiddenFields(); }
  void ClearLookupCaches() override {}
  // Only a data set with parameters is refreshed.
  void RefreshWithParams() override;

  Variant Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields);

  // Lookup data sets are never written to form text.
  void WriteState(TFiler&) override {}

  std::int32_t QueryInterface(const TGUID& iid, void** out) override { return inherited::QueryInterface(iid, out); }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

protected:
  // A data set that is not bound yet finds its list by its "LU_" name.
  void InternalOpen() override;
};

// Parameters of unknown direction become input parameters.
void MarkParamsInput(TParams* params);

}  // namespace qel
