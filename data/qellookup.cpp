/*
 * Creates datasets on the Zeos classes and gives each new lookup dataset a name that leads back to
 * its list. The factory, installed in RootEnv when the unit is initialised, picks a class by kind;
 * an owner that is a list component goes to the current lookup provider instead. A lookup is named
 * with a number from a table that forgets lists when they go. Key lookups hand the key fields that
 * are parameters to the query and search the rows for the rest.
 */
#include "data/qellookup.h"

#include <map>
#include <memory>
#include <vector>

#include "core/qelcls.h"
#include "core/qelco.h"
#include "core/qelunits.h"
#include "data/qelappserverintf.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "data/qellinkdesc.h"
#include "data/qelzeosdb.h"
#include "platform/db/params.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"

namespace qel {

QEL_RTTI(TDataSetFactory) {
  c.Implements<IrDataSets>();
}
QEL_RTTI(TQELLookup) {}
QEL_RTTI(TQELLookupZeos) {
  c.Implements<ISmartLookupDataSet, IHidenDataSet>();
  c.Implements<IHidenDataSet>();
  c.Implements<ILookupQuery>();
}

namespace {

// ---- The table of lookup names ------------------------------------------------------------

constexpr const char* kLookupPrefix = "LU_";

// Numbers of live lists. A list that goes leaves the table, so a stale name
// leads nowhere.
class TLookupNameTable : public TComponent {
  QEL_CLASS(TLookupNameTable, TComponent)

public:
  TLookupNameTable() : TComponent(nullptr) {}

  Integer NumberOf(TDBListDesc* desc) {
    for (const auto& [number, list] : lists_)
      if (list == desc) return number;
    // Counting starts at 1 and a number is not used again after its list goes, so 0 can mean no
    // list and an old name cannot lead to a different one.
    const Integer number = ++last_;
    lists_[number] = desc;
    // Ties the table to the list so that Notification can drop the entry when the list goes; the
    // map would otherwise keep a dangling pointer.
    CoLinkComponentTo(this, desc);
    return number;
  }
  TDBListDesc* ListOf(Integer number) const {
    const auto found = lists_.find(number);
    return found == lists_.end() ? nullptr : found->second;
  }
  void Notification(TComponent* component, TOperation operation) override {
    inherited::Notification(component, operation);
    if (operation != opRemove) return;
    for (auto it = lists_.begin(); it != lists_.end();) {
      if (IsCoComponentOf(component, it->second)) it = lists_.erase(it);
      else ++it;
    }
  }

private:
  std::map<Integer, TDBListDesc*> lists_;  // not owned
  Integer last_ = 0;
};

}  // namespace

QEL_RTTI(TLookupNameTable) {}

namespace {

TLookupNameTable& LookupNames() {
  // Made on first use and not freed, so it can still be asked for while other static objects are
  // destroyed.
  static TLookupNameTable* table = Create<TLookupNameTable>();
  return *table;
}

TQELLookup* lookupProvider = nullptr;

bool IsBlankKey(const Variant& value) {
  if (!VarIsArray(value)) return VarIsEmpty(value) || VarIsNull(value);
  // An array is blank only when all its parts are, nested ones included: Null and 5 together are
  // not blank, an array without elements is.
  for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
    if (!IsBlankKey(VarArrayGet(value, {i}))) return false;
  return true;
}

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> parts;
  std::string rest = names;
  // A name after the last ";" is added only if text follows: "A; B;" gives "A" and "B", while
  // "A;;B" gives an empty middle name.
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    parts.push_back(Trim(rest.substr(0, semi)));
    rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
  }
  return parts;
}

Variant KeyPart(const Variant& values, std::size_t index) {
  if (!VarIsArray(values)) return values;
  return VarArrayGet(values, {VarArrayLowBound(values, 1) + static_cast<int>(index)});
}

void InitializeQellookup() {
  if (RootEnv) RootEnv->SetDataSets(Create<TDataSetFactory>());
}

void FinalizeQellookup() {}

[[maybe_unused]] const bool qellookupRegistered =
    RegisterUnit({UnitRank::qellookup, "qellookup", &InitializeQellookup, &FinalizeQellookup});

}  // namespace

Integer LookupNumberOf(TDBListDesc* desc) { return desc ? LookupNames().NumberOf(desc) : 0; }

TDBListDesc* LookupListOf(const std::string& name) {
  // "LU_12" gives the list numbered 12. Another prefix, text that is not a number or a list that
  // has gone gives null. The 3 here and in substr is the length of the prefix.
  if (name.compare(0, 3, kLookupPrefix) != 0) return nullptr;
  Integer number = 0;
  if (!TryStrToInt(name.substr(3), number)) return nullptr;
  return LookupNames().ListOf(number);
}

// ---- The factory --------------------------------------------------------------------------

TClass DataSetClassFor(TDataSetKind kind) {
  if (ConnType() != ctUnknown) return nullptr;
  switch (kind) {
    case dskTable:
    case dskLocation:
      return TQELZeosTLocation::StaticClass();
    case dskList:
    case dskSPList:
      return TQELZeosSPList::StaticClass();
    case dskQLocation:
      return TQELZeosQLocation::StaticClass();
    case dskSelectProc:
      return TQELZeosSelectProc::StaticClass();
  }
  return nullptr;
}

namespace {

// Classes are matched exactly, so a class added to DataSetClassFor needs a branch here too. A null
// class gives null.
TDataSet* NewDataSetOf(TClass cls, TComponent* owner) {
  if (cls == TQELZeosTLocation::StaticClass()) return Create<TQELZeosTLocation>(owner);
  if (cls == TQELZeosSPList::StaticClass()) return Create<TQELZeosSPList>(owner);
  if (cls == TQELZeosQLocation::StaticClass()) return Create<TQELZeosQLocation>(owner);
  if (cls == TQELZeosSelectProc::StaticClass()) return Create<TQELZeosSelectProc>(owner);
  return nullptr;
}

}  // namespace

TDataSet* TDataSetFactory::CreateDataSet(TDataSetKind kind, TComponent* owner) {
  if (auto* listComponent = ClassOrNil<TQELListDesc>(owner)) {
    if (ConnType() != ctUnknown) return nullptr;
    TQELLookup* provider = lookupProvider;
    if (!provider) {
      TComponent* providerOwner = nullptr;
      if (auto* registry = ClassOrNil<TComponent>(listComponent->Owner())) providerOwner = registry;
      // The provider's constructor stores itself in lookupProvider, so later calls find it. The
      // kind plays no part on this path.
      provider = Create<TQELLookup>(providerOwner);
    }
    return provider->CreateLookupFor(listComponent->GetListDesc());
  }
  TDataSet* dataSet = NewDataSetOf(DataSetClassFor(kind), owner);
  // A location is the table object of the report keys, which append to it.
  if (auto* table = ClassOrNil<TQELZeosTLocation>(dataSet); table && kind == dskLocation)
    table->SetAppendRecords(true);
  return dataSet;
}

// ---- TQELLookup ---------------------------------------------------------------------------

TQELLookup::TQELLookup(TComponent* owner) : TComponent(owner) {
  if (!lookupProvider) lookupProvider = this;
}

TQELLookup::~TQELLookup() {
  if (lookupProvider == this) lookupProvider = nullptr;
}

TQELLookup* LookupProvider() { return lookupProvider; }

TDataSet* TQELLookup::CreateLookupDataSet(TDBListDesc* desc, TComponent* owner) {
  if (!desc) return nullptr;
  // A list whose links already have a lookup dataset gives that one back; the owner passed in is
  // then not used.
  if (auto* linked = ClassOrNil<TLinkedListDesc>(desc); linked && linked->Links() && linked->Links()->HasLookupDataSet())
    return linked->Links()->LookupDataSet();
  if (ConnType() != ctUnknown) return nullptr;
  auto* lookup = Create<TQELLookupZeos>(owner);
  if (!desc->Name().empty()) lookup->BindToList(desc->Name());
  lookup->SetName(kLookupPrefix + IntToStr(LookupNumberOf(desc)));
  return lookup;
}

void TQELLookup::CreateAllLookups() {
  TQELDescList* registry = CurrentDescList();
  TDescList* lists = registry ? registry->Lists() : nullptr;
  if (!Owner() || !lists) return;
  for (int i = 0; i < lists->Count(); ++i) CreateLookupFor(lists->ListDesc(i));
}

// ---- TQELLookupZeos -----------------------------------------------------------------------

void MarkParamsInput(TParams* params) {
  if (!params) return;
  for (int i = 0; i < params->Count(); ++i)
    if (params->Items(i)->ParamType() == ptUnknown) params->Items(i)->SetParamType(ptInput);
}

void TQELLookupZeos::BindToList(const std::string& listName) {
  SetListID(listName);
  TDBListDesc* desc = ListDesc();
  if (desc && !desc->Params().empty() && desc->Params() != SPExec()->Params()) SPExec()->SetParams(desc->Params());
  if (ListControl()) ListControl()->Connect();
  const std::string sql = DataSetSQL(this);
  if (!sql.empty()) SQL()->SetText(sql + " ");
  if (desc && !desc->Params().empty()) MarkParamsInput(Params());
  SetReadOnly(true);
}

void TQELLookupZeos::InternalOpen() {
  // With a list ID of a single blank, the list is found through the dataset's own LU_ name just
  // before the inherited open. A name that leads nowhere leaves the ID as it is.
  if (ListID() == " ") {
    TDBListDesc* desc = LookupListOf(Name());
    if (desc) {
      SetListID(desc->Name());
      if (desc->Params() != SPExec()->Params()) SPExec()->SetParams(desc->Params());
    }
    MarkParamsInput(Params());
  }
  inherited::InternalOpen();
}

void TQELLookupZeos::RefreshWithParams() {
  if (Params()->Count() > 0) TQELZeosSPList::RefreshRows();
}

void TQELLookupZeos::LookupValue(Variant& result, const std::string& keyFields, const Variant& keyValues,
                                 const std::string& resultFields) {
  // Set first, so each early return answers Null; result and keyValues must therefore not be the
  // same Variant.
  result = Variant::Null();
  if (IsBlankKey(keyValues)) return;
  const std::vector<std::string> names = SplitNames(keyFields);
  std::string paramNames;
  std::vector<Variant> paramValues;
  std::string restNames;
  std::vector<Variant> restValues;
  // Key fields that name a parameter go to the query, the others are searched in its rows. With
  // keys "A;B", values 1 and 2 and only A a parameter, LookupParams gets 1 and the row search gets
  // 2.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Variant value = KeyPart(keyValues, i);
    if (Params()->FindParam(names[i])) {
      paramNames += (paramNames.empty() ? "" : ";") + names[i];
      paramValues.push_back(value);
    } else {
      restNames += (restNames.empty() ? "" : ";") + names[i];
      restValues.push_back(value);
    }
  }
  if (!paramNames.empty())
    TQELZeosSPList::LookupParams(paramNames, paramValues.size() == 1 ? paramValues[0] : VarArrayOf(paramValues),
                                 Variant());
  if (restNames.empty()) {
    // All keys were parameters, so the current row after LookupParams is the answer; without rows
    // the result stays Null.
    if (Active() && !IsEmpty()) result = FieldValues(resultFields);
    return;
  }
  const Variant rest = restValues.size() == 1 ? restValues[0] : VarArrayOf(restValues);
  if (IsBlankKey(rest)) return;
  if (!Active()) Open();
  // The call is qualified because this class's own Lookup calls LookupValue, and a virtual call
  // would go round for ever.
  result = TDataSet::Lookup(restNames, rest, resultFields);
}

Variant TQELLookupZeos::Lookup(const std::string& keyFields, const Variant& keyValues,
                               const std::string& resultFields) {
  Variant result;
  LookupValue(result, keyFields, keyValues, resultFields);
  return result;
}

}  // namespace qel
