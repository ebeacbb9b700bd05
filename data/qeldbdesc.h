// Where data lives: a database alias (one row of the table ALIASES) with its
// object prefix and suffix and its tables, the connection descriptor the
// aliases share (driver, select-procedure kind, parameter prefix, and the
// transaction rules of its connections), and the connection control that
// binds a connection component to that descriptor.
//
// Reading an alias row is one of the writers of the process's ServerKind
// (core/qelcls.h): a database name tagged "_ORA", "_MSS", "_ADO" or "_PGS"
// sets it.
#pragma once

#include <string>

#include "data/qeldbclasses.h"

namespace qel {

class TAliasDesc;
class TDataSet;
class TTableDescList;

// One database connection shared by aliases.
class TConnDesc : public TConnectionDesc, public ITransactionControl {
  QEL_CLASS(TConnDesc, TConnectionDesc)

public:
  explicit TConnDesc(TCollection* collection) : TConnectionDesc(collection) {}

  bool CaseSensitive() const noexcept { return caseSensitive_; }
  void SetCaseSensitive(bool value) noexcept { caseSensitive_ = value; }
  const std::string& DriverName() const noexcept { return driverName_; }
  void SetDriverName(const std::string& name) { driverName_ = name; }
  const std::string& InternalDatabaseName() const noexcept { return databaseName_; }
  void SetInternalDatabaseName(const std::string& name) { databaseName_ = name; }
  bool AlwaysTransact() const noexcept { return alwaysTransact_; }
  const std::string& ParamPrefix() const noexcept { return paramPrefix_; }
  void SetParamPrefix(const std::string& prefix) { paramPrefix_ = prefix; }
  TSelectProcKind SelectProcKind() const noexcept { return selectProcKind_; }
  // spkUnknown chooses by the driver; "@" is the prefix of spkExec.
  void SetSelectProcKind(TSelectProcKind kind);

  // Kept under the upper-case name; a name with lower-case letters is case-sensitive.
  void SetName(const std::string& name) override;
  // From an alias row's database and driver names: the driver (derived from
  // the database name's tag when empty), the server kind, always-transact
  // and the select-procedure kind.
  void Init(const std::string& databaseName, const std::string& driverName);

  // ITransactionControl over the connections of this descriptor that offer
  // ITrnControl, with the program's commit and rollback actions.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override {}

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TConnectionDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  // Enables the commit and rollback actions while the connection is in a transaction.
  static void ShowTransactionState(ITrnControl* connection);

  bool caseSensitive_ = false;
  std::string driverName_;
  std::string databaseName_;
  bool alwaysTransact_ = false;
  std::string paramPrefix_;
  TSelectProcKind selectProcKind_ = spkUnknown;
};

class TConnDescList : public TObjectDescList {
  QEL_CLASS(TConnDescList, TObjectDescList)

public:
  TConnDescList();
  // Destroying the global list clears it.
  ~TConnDescList() override;

  TConnDesc* FindConnDesc(const std::string& name) const;
  // Added when absent.
  TConnDesc* GetOrAddConnDesc(const std::string& name);
};

// The process's list: the first one created, or one made on first use.
TConnDescList* GlobalConnDescList();

// A connection control answering IConnControl: itself and its descriptor.
class TConnControl : public TConnectionControl, public IConnControl {
  QEL_CLASS(TConnControl, TConnectionControl)

public:
  explicit TConnControl(TComponent* connection) : TConnectionControl(connection) {}

  TObject* GetControlObject() override { return this; }
  TObject* GetConnDesc() override { return ObjectDesc(); }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TConnectionControl::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

// The connection control attached to a connection component; nil without one.
TConnControl* GetConnControlOf(TComponent* connection);

class TTableDesc : public TDBObjectDesc, public ITransactionControl {
  QEL_CLASS(TTableDesc, TDBObjectDesc)

public:
  explicit TTableDesc(TCollection* collection);
  ~TTableDesc() override;

  TNamedCollection* Indexes() const noexcept { return indexes_; }
  bool SubList() const noexcept { return subList_; }
  void SetSubList(bool value) noexcept { subList_ = value; }
  // The alias whose table list holds this table.
  TAliasDesc* AliasDesc() const;

  // The alias's connection descriptor's.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TDBObjectDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  ITransactionControl* Transactions() const;

  TNamedCollection* indexes_;  // owned
  bool subList_ = false;
};

class TTableDescList : public TObjectDescList {
  QEL_CLASS(TTableDescList, TObjectDescList)

public:
  TTableDescList(TAliasDesc* owner, TClass itemClass);

  TAliasDesc* OwnerAlias() const noexcept { return owner_; }
  TPersistent* GetOwner() const override;

private:
  TAliasDesc* owner_;
};

// One database alias.
class TAliasDesc : public TDBAliasDesc {
  QEL_CLASS(TAliasDesc, TDBAliasDesc)

public:
  explicit TAliasDesc(TCollection* collection) : TDBAliasDesc(collection) {}
  ~TAliasDesc() override;
  // Makes Tables through CreateTables.
  void AfterConstruction() override;

  // The one set, else the shared descriptor with the empty name of the
  // global list (added when absent).
  TConnectionDesc* ConnDesc() override;
  // ConnDesc as the shared descriptor class; nil when it is another.
  TConnDesc* Conn();

  const std::string& ObjectPrefix() const noexcept { return objectPrefix_; }
  // A new prefix also chooses the connection's select-procedure kind.
  void SetObjectPrefix(const std::string& prefix);
  const std::string& ObjectSuffix() const noexcept { return objectSuffix_; }
  void SetObjectSuffix(const std::string& suffix);
  TTableDescList* Tables() const noexcept { return tables_; }
  // The data set the alias was read from; nil once it is gone.
  TDataSet* SourceDataSet() const noexcept { return sourceDataSet_; }

  // The current row of an alias table.
  void ReadRow(TDataSet* dataSet);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  virtual TTableDescList* CreateTables();

private:
  std::string objectPrefix_;
  std::string objectSuffix_;
  TDataSet* sourceDataSet_ = nullptr;  // not owned
  TTableDescList* tables_ = nullptr;   // owned
};

class TAliasDescList : public TObjectDescList {
  QEL_CLASS(TAliasDescList, TObjectDescList)

public:
  explicit TAliasDescList(TClass itemClass = nullptr);

  bool Loaded() const noexcept { return loaded_; }
  TAliasDesc* AliasAt(int index) const;
  // Before loading, the alias of that name, added when absent; once loaded,
  // or for a blank name, the alias of that name or the "ItemByName" error.
  TAliasDesc* FindAlias(const std::string& name);
  // Reads the alias rows once: each row into the alias its ROOTID names
  // (added when absent); a row with an empty ROOTID into the first alias
  // when `useFirst` is set.
  void LoadFrom(TDataSet* dataSet, bool useFirst);

private:
  bool loaded_ = false;
};

}  // namespace qel
