// Global script variables: a process-wide store of named Variants grouped by
// scope, through which the scripts of different windows share values.
//
// A scope is any object (a form, a root, a data module) or none (the global
// scope). A group lives as long as its scope object; a variable set with an
// object lives as long as that object (and a group left empty by that goes
// too). Names compare without regard to case. Nothing raises on a missing
// name: a read gives the integer 1 (a shortint Variant), a write creates.
//
// Scripts reach the store through GetGlobal, SetGlobal, GetGlobalObject and
// SetGlobalObject; form text through TGV, a component that makes its parent
// a global object variable named after itself.
#pragma once

#include <string>

#include "core/qelclasses.h"
#include "platform/classes/component.h"
#include "platform/rtl/variant.h"

namespace qel {

class TGlobalVariables;

class TVariantCollectionItem : public TNamedCollectionItem {
  QEL_CLASS(TVariantCollectionItem, TNamedCollectionItem)

public:
  explicit TVariantCollectionItem(TCollection* collection);

  const Variant& Value() const noexcept { return value_; }
  // A plain value: the variable no longer follows an object.
  void SetValue(const Variant& value);
  // The object's reference as the value; the variable goes when it goes.
  void SetObject(TObject* object);

  void Notification(TComponent* component, TOperation operation) override;

private:
  Variant value_;
  TObject* held_ = nullptr;  // the object the variable follows
};

// The variables of one scope.
class TVariantCollection : public TNamedCollection {
  QEL_CLASS(TVariantCollection, TNamedCollection)

public:
  TVariantCollection(TGlobalVariables* store, const std::string& key, TObject* scope);
  // Leaves the store's list.
  ~TVariantCollection() override;

  const std::string& Key() const noexcept { return key_; }
  TVariantCollectionItem* Find(const std::string& name) const;

  // The scope object going takes the group with it.
  void Notification(TComponent* component, TOperation operation) override;

private:
  TGlobalVariables* store_;
  std::string key_;
  TObject* scope_;
};

class TGlobalVariables {
public:
  TGlobalVariables();
  ~TGlobalVariables();
  TGlobalVariables(const TGlobalVariables&) = delete;
  TGlobalVariables& operator=(const TGlobalVariables&) = delete;

  // The decimal text of the scope's address; "0" for no scope.
  static std::string ScopeKey(const TObject* scope);

  // The group of the scope; made (and linked with the scope) when asked to.
  TVariantCollection* FindScope(TObject* scope, bool create);
  TVariantCollectionItem* SetGlobal(const std::string& name, const Variant& value, TObject* scope);
  TVariantCollectionItem* SetGlobalObject(const std::string& name, TObject* object,
                                          TObject* scope);
  // The value; the shortint 1 when the scope or the name has none.
  Variant GetGlobal(const std::string& name, TObject* scope);
  // The object; nil when the name has none.
  TObject* GetGlobalObject(const std::string& name, TObject* scope);

  // The groups by scope key (owned through this store).
  TFastStringList& Scopes() noexcept { return *scopes_; }

private:
  friend class TVariantCollection;
  // The variable of the name in the scope's group, made with the group when
  // missing; FindVariable answers nil instead.
  TVariantCollectionItem* Variable(const std::string& name, TObject* scope);
  TVariantCollectionItem* FindVariable(const std::string& name, TObject* scope);

  TFastStringList* scopes_;  // owned; its objects are the groups
};

// The store of the process, made on first use.
TGlobalVariables& GlobalVariables();

// Stands in form text for a global object variable: placed inside a
// component, it makes that component a variable named after the TGV (or
// after the component when the TGV has no name).
class TGV : public TComponent {
  QEL_CLASS(TGV, TComponent)

public:
  explicit TGV(TComponent* owner);

  // The variable this TGV stands for; nil before it has a parent.
  TVariantCollectionItem* Variable() const noexcept { return variable_; }
  // The scope of the variable; nil for the global scope (and without one).
  TObject* GetScope() const;
  void SetScope(TObject* scope);

  void SetParentComponent(TComponent* parent) override;
  void SetName(const std::string& name) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TObject* HeldObject() const;
  void StandFor(TVariantCollectionItem* variable);

  TVariantCollectionItem* variable_ = nullptr;  // not owned
};

// Makes the store known to scripts: GetGlobal, SetGlobal, GetGlobalObject,
// SetGlobalObject, the class TGV and its properties NAME and SCOPE.
void RegisterGlobalVariableBindings();

}  // namespace qel
