/*
 * Keeps named Variants in groups, each group keyed by the address text of its scope object. Script
 * handlers and TGV both go through the one TGlobalVariables, which finds the group with FindScope
 * and then the variable inside it. Lifetimes run through CoLinkObjects: when a linked object goes,
 * Notification deletes the variable or group that depended on it. A group takes itself off the
 * store's list in its destructor. TGV merely points at a variable, yet deletes it when it moves on
 * to another name or scope.
 */
#include "script/qelglobals.h"

#include <span>

#include "core/qelcls.h"
#include "core/qelco.h"
#include "core/qelsys.h"
#include "core/qelunits.h"

namespace qel {

// ---- Variables and groups ------------------------------------------------------------------

TVariantCollectionItem::TVariantCollectionItem(TCollection* collection)
    : TNamedCollectionItem(collection) {}

// Clearing held_ is what ends the following. A link made by an earlier SetObject is not undone
// here, but Notification returns early while held_ is nil.
void TVariantCollectionItem::SetValue(const Variant& value) {
  value_ = value;
  held_ = nullptr;
}

// A nil object is stored as well, but then nothing is linked and no held object's end can remove
// the variable.
void TVariantCollectionItem::SetObject(TObject* object) {
  value_ = ObjToVar(object);
  held_ = object;
  if (object) CoLinkObjects(object, this);
}

// Matches against the object held now, so the end of an object that was since replaced leaves the
// variable alone.
void TVariantCollectionItem::Notification(TComponent* component, TOperation operation) {
  TNamedCollectionItem::Notification(component, operation);
  if (operation != opRemove || !held_ || !IsCoComponentOf(component, held_)) return;
  // The object is going: so is its variable, and a group left empty.
  TCollection* group = Collection();
  // The group is fetched beforehand because no member may be touched after this line. The item
  // leaves its group as it is deleted, so a count of 0 afterwards means it was the last variable.
  delete this;
  if (group && group->Count() == 0) delete group;
}

TVariantCollection::TVariantCollection(TGlobalVariables* store, const std::string& key,
                                       TObject* scope)
    : TNamedCollection(TVariantCollectionItem::StaticClass()),
      store_(store),
      key_(key),
      scope_(scope) {}

// The entry is looked up by pointer and removed, or FindScope would go on handing out the deleted
// group.
TVariantCollection::~TVariantCollection() {
  if (!store_) return;
  TFastStringList& scopes = store_->Scopes();
  const int index = scopes.IndexOfObject(this);
  if (index >= 0) scopes.Delete(index);
}

TVariantCollectionItem* TVariantCollection::Find(const std::string& name) const {
  return static_cast<TVariantCollectionItem*>(FindItem(name));
}

void TVariantCollection::Notification(TComponent* component, TOperation operation) {
  TNamedCollection::Notification(component, operation);
  // The global group has a nil scope_ and so never goes this way. Nothing may follow the deletion.
  if (operation == opRemove && scope_ && IsCoComponentOf(component, scope_)) delete this;
}

// ---- The store --------------------------------------------------------------------------------

TGlobalVariables::TGlobalVariables() : scopes_(Create<TFastStringList>()) {}

// Deleting a group shortens the list through the group's destructor, which still uses scopes_, so
// the list itself has to go last.
TGlobalVariables::~TGlobalVariables() {
  // Each group leaves the list as it goes.
  while (scopes_->Count() > 0) {
    TObject* group = scopes_->GetObject(scopes_->Count() - 1);
    // An entry without a group has no destructor to remove it; unless it is deleted here, the loop
    // would never end.
    if (!group) {
      scopes_->Delete(scopes_->Count() - 1);
      continue;
    }
    delete group;
  }
  delete scopes_;
}

std::string TGlobalVariables::ScopeKey(const TObject* scope) {
  return PtrToStr(scope);
}

// Without create a missing group gives nil, so reads leave the list as it was. The link lets the
// new group hear of its scope's end; the global group has no object to link with.
TVariantCollection* TGlobalVariables::FindScope(TObject* scope, bool create) {
  const std::string key = ScopeKey(scope);
  if (TObject* group = scopes_->FindObject(key)) return static_cast<TVariantCollection*>(group);
  if (!create) return nullptr;
  auto* group = Create<TVariantCollection>(this, key, scope);
  if (scope) CoLinkObjects(scope, group);
  scopes_->AddObject(key, group);
  return group;
}

// Needs no nil check, since FindScope with create answers an existing or a new group.
TVariantCollectionItem* TGlobalVariables::Variable(const std::string& name, TObject* scope) {
  return static_cast<TVariantCollectionItem*>(FindScope(scope, true)->GetOrAdd(name));
}

TVariantCollectionItem* TGlobalVariables::FindVariable(const std::string& name, TObject* scope) {
  TVariantCollection* group = FindScope(scope, false);
  return group ? group->Find(name) : nullptr;
}

TVariantCollectionItem* TGlobalVariables::SetGlobal(const std::string& name, const Variant& value,
                                                    TObject* scope) {
  TVariantCollectionItem* variable = Variable(name, scope);
  variable->SetValue(value);
  return variable;
}

TVariantCollectionItem* TGlobalVariables::SetGlobalObject(const std::string& name, TObject* object,
                                                          TObject* scope) {
  TVariantCollectionItem* variable = Variable(name, scope);
  variable->SetObject(object);
  return variable;
}

// A caller cannot tell a missing variable from one that holds the shortint 1.
Variant TGlobalVariables::GetGlobal(const std::string& name, TObject* scope) {
  TVariantCollectionItem* variable = FindVariable(name, scope);
  return variable ? variable->Value() : Variant::FromShortInt(1);
}

TObject* TGlobalVariables::GetGlobalObject(const std::string& name, TObject* scope) {
  TVariantCollectionItem* variable = FindVariable(name, scope);
  return variable ? VarToObj(variable->Value()) : nullptr;
}

namespace {
TGlobalVariables* store = nullptr;
}  // namespace

TGlobalVariables& GlobalVariables() {
  if (!store) store = new TGlobalVariables();
  return *store;
}

// ---- TGV --------------------------------------------------------------------------------------

namespace {

// The name a variable is kept under: the given one, else the held
// component's own name.
std::string VariableName(const std::string& name, TObject* held) {
  // Only a TComponent has a name to lend; with another kind of object, or none, an empty name
  // stays empty.
  if (name.empty() && held && held->InheritsFrom(TComponent::StaticClass()))
    return static_cast<TComponent*>(held)->Name();
  return name;
}

}  // namespace

TGV::TGV(TComponent* owner) : TComponent(owner) {}

TObject* TGV::HeldObject() const {
  return variable_ ? VarToObj(variable_->Value()) : nullptr;
}

// variable_ moves on before the old variable is deleted, so that removal no longer matches in
// Notification and the new pointer stays. The early return matters when the store answers the same
// variable again, as for an unchanged name: without it the variable in use would be deleted.
void TGV::StandFor(TVariantCollectionItem* variable) {
  if (variable == variable_) return;
  TVariantCollectionItem* old = variable_;
  variable_ = variable;
  if (variable_) CoLinkObjects(this, variable_);
  delete old;  // leaves its group
}

// Works back from the group's key, where "0" means no scope and other text is the address of the
// scope object.
TObject* TGV::GetScope() const {
  if (!variable_) return nullptr;
  auto* group = static_cast<TVariantCollection*>(variable_->Collection());
  if (!group || group->Key() == "0") return nullptr;
  return StrToObj(group->Key());
}

// Does nothing until a parent has given this TGV a variable. The held object is read first and
// stored under the new scope; only then does StandFor delete the old variable.
void TGV::SetScope(TObject* scope) {
  if (!variable_) return;
  auto* group = static_cast<TVariantCollection*>(variable_->Collection());
  if (group && group->Key() == TGlobalVariables::ScopeKey(scope)) return;
  TObject* held = HeldObject();
  StandFor(GlobalVariables().SetGlobalObject(VariableName(Name(), held), held, scope));
}

// The variable starts in the global scope. A nil parent leaves the present variable as it is.
void TGV::SetParentComponent(TComponent* parent) {
  TComponent::SetParentComponent(parent);
  if (!parent) return;
  const std::string& name = Name().empty() ? parent->Name() : Name();
  StandFor(GlobalVariables().SetGlobalObject(name, parent, nullptr));
}

// Renaming from A to B puts the held object into B in the same scope and deletes A. Before there
// is a variable, only the component's name changes.
void TGV::SetName(const std::string& name) {
  if (variable_) {
    TObject* held = HeldObject();
    StandFor(GlobalVariables().SetGlobalObject(VariableName(name, held), held, GetScope()));
  }
  TComponent::SetName(name);
}

// The variable can go first, with its held object or its scope, and the pointer must not outlast
// it.
void TGV::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && variable_ && IsCoComponentOf(component, variable_))
    variable_ = nullptr;
}

// ---- Script bindings --------------------------------------------------------------------------

namespace {

void GetGlobalFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = GlobalVariables().GetGlobal(HandlerArg(Args, 0).AsString(),
                                       VarToObj(HandlerArg(Args, 1)));
}

// Stores the value as given: even an object reference passed here is not followed, unlike with
// SetGlobalObject.
void SetGlobalProc(Variant&, TObject*, std::span<Variant> Args) {
  GlobalVariables().SetGlobal(HandlerArg(Args, 0).AsString(), HandlerArg(Args, 1),
                              VarToObj(HandlerArg(Args, 2)));
}

void GetGlobalObjectFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = ObjToVar(GlobalVariables().GetGlobalObject(HandlerArg(Args, 0).AsString(),
                                                     VarToObj(HandlerArg(Args, 1))));
}

void SetGlobalObjectProc(Variant&, TObject*, std::span<Variant> Args) {
  GlobalVariables().SetGlobalObject(HandlerArg(Args, 0).AsString(), VarToObj(HandlerArg(Args, 1)),
                                    VarToObj(HandlerArg(Args, 2)));
}

void GetTGVName(Variant& Result, TObject* Slf, std::span<Variant>) {
  Result = Variant(CheckClass<TGV>(Slf)->Name());
}

void SetTGVName(Variant&, TObject* Slf, std::span<Variant> Args) {
  CheckClass<TGV>(Slf)->SetName(HandlerArg(Args, 0).AsString());
}

void GetTGVScope(Variant& Result, TObject* Slf, std::span<Variant>) {
  Result = ObjToVar(CheckClass<TGV>(Slf)->GetScope());
}

void SetTGVScope(Variant&, TObject* Slf, std::span<Variant> Args) {
  CheckClass<TGV>(Slf)->SetScope(VarToObj(HandlerArg(Args, 0)));
}

// With the pointer reset, a later GlobalVariables call would make a new store instead of using the
// deleted one.
void FinalizeQelglobals() {
  delete store;
  store = nullptr;
}

[[maybe_unused]] const bool qelglobalsRegistered =
    RegisterUnit({UnitRank::qelglobals, "qelglobals", nullptr, &FinalizeQelglobals});

}  // namespace

// The scope is the last argument of each routine, matching the indexes the handlers read.
void RegisterGlobalVariableBindings() {
  RegisterScriptFunc("GetGlobal", &GetGlobalFunc, {pkValue, pkValue});
  RegisterScriptProc("SetGlobal", &SetGlobalProc, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("GetGlobalObject", &GetGlobalObjectFunc, {pkValue, pkValue});
  RegisterScriptProc("SetGlobalObject", &SetGlobalObjectProc, {pkValue, pkValue, pkValue});
  RegisterScriptClasses({TGV::StaticClass()});
  RegisterScriptProp("TGV.NAME", &GetTGVName, &SetTGVName);
  RegisterScriptProp("TGV.SCOPE", &GetTGVScope, &SetTGVScope);
}

QEL_RTTI(TVariantCollectionItem) {}
QEL_RTTI(TVariantCollection) {}
QEL_RTTI(TGV) {
  c.Property("Scope", &TGV::GetScope, &TGV::SetScope);
}

}  // namespace qel
