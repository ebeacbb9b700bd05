// The program's list of database aliases with its two built-in aliases, the
// process-wide way to reach it, the roll-back of every connection of every
// alias, and the choice of the connection string (the caller's text, the
// command line, "QEL.INI"), with the cache of connection strings that the
// connections of qelzeosdb are kept under.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/qelcls.h"
#include "data/qeldbdesc.h"

namespace qel {

class TComponent;
class TDataSet;
class TField;
class TParam;
class TZConnection;

class TQELAliasDesc : public TAliasDesc {
  QEL_CLASS(TQELAliasDesc, TAliasDesc)

public:
  explicit TQELAliasDesc(TCollection* collection) : TAliasDesc(collection) {}
};

class TQELAliasList;

// Answered by a component that provides the alias list of what it owns.
class IAliasListRef : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{14AE3610-C1EA-4B4D-A1B9-8E2ACBE503FD}");
  virtual TQELAliasList* GetAliasList() = 0;

protected:
  ~IAliasListRef() = default;
};

// The aliases, with the built-in "  SETUP  " and "QEL". The list stands in
// the environment as its alias service and as empty transaction and version
// controls while it lives.
class TQELAliasList : public TAliasDescList,
                      public IrAliases,
                      public IrTrnCtrl,
                      public IrVerCtrl,
                      public IAliasListRef {
  QEL_CLASS(TQELAliasList, TAliasDescList)

public:
  TQELAliasList();
  // Takes its entries out of the environment.
  ~TQELAliasList() override;

  // Rolls back every connection of every alias and re-reads the data sets
  // that were updated on it; then the commit and rollback actions go off.
  void RollbackAll() override;
  // Commits every connection of every alias that is in a transaction; then
  // the commit and rollback actions go off.
  void CommitAll();

  // IrTrnCtrl and IrVerCtrl: nothing to do, nothing to answer.
  bool AutoSaveOff() override { return false; }
  void SetCommitVisible(bool) override {}
  bool Commit() override { return false; }
  bool Rollback() override { return false; }
  void SetEnabled(bool) override {}
  bool GetActive() override { return false; }
  bool SwitchOn() override { return false; }
  bool SwitchOff() override { return false; }
  void SetActive(bool) override {}

  TQELAliasList* GetAliasList() override { return this; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TAliasDescList::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  // Each connection control of each alias that is a connection of the
  // database, in list order.
  void ForEachConnection(const std::function<void(TConnectionControl*, ITrnControl*)>& step);
};

// The owner's list when the component's owner answers IAliasListRef (it
// becomes the current list); else the current list; else the default list,
// made once.
TQELAliasList* GetAliasList(TComponent* component = nullptr);
// The component's own IAliasListRef, else GetAliasList's.
IAliasListRef* GetAliasListRef(TComponent* component);

// ---- The location control ---------------------------------------------------------------

QEL_ENUM(TQELTableOption, toCopyRecord, toSeparateIndex, toDefaultIndex)
QEL_SET(TQELTableOptions, TQELTableOption)
QEL_ENUM(TDCOption, dcOnNewRecord, dcOnRefreshParams)
QEL_SET(TDCOptions, TDCOption)

// One copied field value (null for a null field).
class TQELRegularFieldData : public TObject {
  QEL_CLASS(TQELRegularFieldData, TObject)

public:
  explicit TQELRegularFieldData(const Variant& value) : Value(value) {}
  Variant Value;
};

// Ties a data set to an alias of its alias list: object names qualified
// with the alias's prefix and suffix, the alias's transaction control, the
// copy of the current record into a new one, and the new-record steps (key
// counter, defaults, the data set's own new-record event).
class TQELLocationControl : public TLocationControl {
  QEL_CLASS(TQELLocationControl, TLocationControl)

public:
  // Takes the alias list of the data set's owner (or the current one).
  explicit TQELLocationControl(TComponent* dataSet);
  ~TQELLocationControl() override;

  TQELAliasList* AliasList() const noexcept { return aliasList_; }
  TQELTableOptions TableOptions() const noexcept { return tableOptions_; }
  void SetTableOptions(TQELTableOptions options) noexcept { tableOptions_ = options; }
  TDCOptions DCOptions() const noexcept { return dcOptions_; }
  void SetDCOptions(TDCOptions options) noexcept { dcOptions_ = options; }
  bool CopyRecord() const noexcept { return tableOptions_.Contains(toCopyRecord); }
  void SetCopyRecord(bool value);
  // The alias's name; writes are ignored.
  std::string AliasID() const;
  void SetAliasID(const std::string&) {}
  bool IsAliasIDStored() const { return Options().Contains(dcoFixedDatabaseName); }

  // The alias of that name in the control's alias list.
  void SetObjectDescByName(const std::string& name) override;
  virtual bool CopyDataInProgress() const;
  // Data fields that are neither read-only nor "ID", of a plain type or blobs.
  virtual bool CanCopyField(const TField* field) const;
  // Counter 0 into a null field when there is a current counter.
  virtual bool AssignKeyCounter(TField* field);
  // Default values of a field name or "*"; nothing here.
  virtual void ApplyDefaults(const std::string& names);
  virtual void BeforeEdit() {}
  // Keeps the current record for the new one when CopyRecord is set.
  virtual void BeforeInsert();
  // The new-record steps; they do not run again inside themselves.
  virtual void NewRecord();

  // IAliasListRef from the list; ITransactionControl from the alias's connection.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  void PasteCopy();

  TQELAliasList* aliasList_ = nullptr;  // not owned
  std::unique_ptr<std::vector<std::unique_ptr<TObject>>> copy_;  // while a copy is under way
  TQELTableOptions tableOptions_;
  TDCOptions dcOptions_;
};

// The name itself when it is empty, without an alias or with a fixed
// database; else the alias's prefix + name + suffix.
std::string QualifiedObjectName(TQELLocationControl* control, const std::string& name);
// The field of that name `depth` masters up; nil when a master is missing.
TField* FindMasterField(TDataSet* dataSet, const std::string& fieldName, int depth);
// The parameter's value from a stored value or formula ("_"), or from a
// master field ("+NAME", ".NAME", "3"); true when it came from a master field.
bool AssignParamFromSource(TDataSet* dataSet, TParam* param);
void FieldToParam(TParam* param, TField* field);
// Beyond the end moves to the end; a negative index leaves the field.
void SetFieldIndex(TField* field, int index);

// Re-reads the data set keeping its record when it knows its key.
void ReopenKeepingRecord(TDataSet* dataSet);

// The connection string to use for the text: from the command line or
// "QEL.INI" when the text is empty; completed with the user part from the
// cache when it has none.
std::string ResolveConnectionString(const std::string& text);

// Full connection strings, compared without regard to case, each with the
// connection opened for it (nil until one is). The connections are freed
// when the process ends.
class TConnectionCache {
public:
  TConnectionCache() = default;
  TConnectionCache(const TConnectionCache&) = delete;
  TConnectionCache& operator=(const TConnectionCache&) = delete;
  ~TConnectionCache();

  int Count() const noexcept { return static_cast<int>(entries_.size()); }
  const std::string& Strings(int index) const { return entries_.at(static_cast<std::size_t>(index)).first; }
  TZConnection* Connection(int index) const { return entries_.at(static_cast<std::size_t>(index)).second; }
  void SetConnection(int index, TZConnection* connection);
  // -1 when absent.
  int IndexOf(const std::string& text) const;
  int Add(const std::string& text);

private:
  std::vector<std::pair<std::string, TZConnection*>> entries_;
};

TConnectionCache& ConnectionCache();

}  // namespace qel
