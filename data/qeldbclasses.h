// The database layer of the descriptor and control model (qelclasses.h).
//
// Descriptors are metadata read from the database: a data set (a list) with
// its fields, a database alias and a connection. Controls bind them to the
// live objects of the data-set model: a field control to a TField, a
// data-set control to a TDataSet (with an index of the field controls of its
// fields), a database control with parameter access behind IrDataParams, a
// location control that moves its data set to another list and connection,
// and the connection control of a connection component.
//
// The lookup cache TQELLookupList keeps key-to-values rows for data sets that
// look values up by key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/qelclasses.h"
#include "data/qeldbintf.h"

namespace qel {

class TCollection;
class TConnectionDesc;
class TDBControl;
class TFieldDescList;
class TStringList;
class TStrings;

// ---- Descriptors ------------------------------------------------------------------------

// A descriptor with Name=Value settings beside its own properties.
class TParametrizedObjectDesc : public TDisplayedObjectDesc {
  QEL_CLASS(TParametrizedObjectDesc, TDisplayedObjectDesc)

public:
  explicit TParametrizedObjectDesc(TCollection* collection);
  ~TParametrizedObjectDesc() override;

  // Made on first use.
  TStrings* ParamValues();
  // The settings as text; empty (and nothing made) while there are none.
  std::string ParamValuesStr() const;
  bool HasParamValues() const noexcept { return paramValues_ != nullptr; }

  // Empty while there are no settings.
  std::string GetParamValue(const std::string& paramName) const;
  void SetParamValue(const std::string& paramName, const std::string& value);

private:
  TStringList* paramValues_ = nullptr;  // owned
};

// One field of a list; Name is the field name.
class TFieldDesc : public TParametrizedObjectDesc {
  QEL_CLASS(TFieldDesc, TParametrizedObjectDesc)

public:
  explicit TFieldDesc(TCollection* collection) : TParametrizedObjectDesc(collection) {}

  // Tells every open data set bound to this field (through a field control)
  // that its layout (`layout`) or its data changed.
  virtual void Changed(std::intptr_t info, bool layout);
};

class TDBAliasDesc : public TParametrizedObjectDesc {
  QEL_CLASS(TDBAliasDesc, TParametrizedObjectDesc)

public:
  explicit TDBAliasDesc(TCollection* collection) : TParametrizedObjectDesc(collection) {}
  ~TDBAliasDesc() override;

  // Not owned; forgotten when the connection descriptor goes.
  virtual TConnectionDesc* ConnDesc();
  void SetConnDesc(TConnectionDesc* desc);
  void Notification(TComponent* component, TOperation operation) override;

protected:
  TConnectionDesc* connDesc_ = nullptr;
};

class TDataSetDesc : public TDisplayedObjectDesc {
  QEL_CLASS(TDataSetDesc, TDisplayedObjectDesc)

public:
  explicit TDataSetDesc(TCollection* collection);
  ~TDataSetDesc() override;
  // Makes Props through the (overridable) CreateProps.
  void AfterConstruction() override;

  TDBAliasDesc* AliasDesc() const noexcept { return aliasDesc_; }
  void SetAliasDesc(TDBAliasDesc* desc);
  TFieldDescList* Props() const noexcept { return props_; }
  TObjectDesc* TableDesc() const noexcept { return tableDesc_; }
  void SetTableDesc(TObjectDesc* desc);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // A TFieldDescList of TFieldDesc; descendants give their own classes.
  virtual TFieldDescList* CreateProps();

private:
  TDBAliasDesc* aliasDesc_ = nullptr;  // not owned
  TFieldDescList* props_ = nullptr;    // owned
  TObjectDesc* tableDesc_ = nullptr;   // not owned
};

class TDBObjectDesc : public TObjectDesc {
  QEL_CLASS(TDBObjectDesc, TObjectDesc)

public:
  explicit TDBObjectDesc(TCollection* collection) : TObjectDesc(collection) {}
};

// One database connection; its controls are the live connections.
class TConnectionDesc : public TDisplayedObjectDesc {
  QEL_CLASS(TConnectionDesc, TDisplayedObjectDesc)

public:
  explicit TConnectionDesc(TCollection* collection) : TDisplayedObjectDesc(collection) {}

  // The component of the first control whose component is of the class.
  TComponent* FindConnection(TClass connectionClass) const;
  // Whether a control of this descriptor is bound to the component.
  bool HasConnection(const TComponent* connection) const;

protected:
  TObjectControls* CreateObjectControls() override;
};

class TFieldDescList : public TObjectDescList {
  QEL_CLASS(TFieldDescList, TObjectDescList)

public:
  TFieldDescList(TDataSetDesc* owner, TClass itemClass);

  TDataSetDesc* OwnerDesc() const noexcept { return owner_; }
  TPersistent* GetOwner() const override;
  TFieldDesc* FieldDesc(int index) const;
  TFieldDesc* FindFieldDesc(const std::string& name) const;

private:
  TDataSetDesc* owner_;
};

class TDataSetDescList : public TObjectDescList {
  QEL_CLASS(TDataSetDescList, TObjectDescList)

public:
  explicit TDataSetDescList(TClass itemClass);
};

// ---- The lookup cache ---------------------------------------------------------------------

// Rows of a key (one value, or an array of one value per key field) and the
// values the caller stores (one value, or an array in the order of Fields).
// A hit found far from the end moves to the end, so frequent keys are found
// first by the backward search.
class TQELLookupList : public TObject {
  QEL_CLASS(TQELLookupList, TObject)

public:
  struct Row {
    Variant Key;
    Variant Values;
  };

  // The key fields as one ";" text.
  explicit TQELLookupList(const std::string& keyFields);
  ~TQELLookupList() override;

  int KeyCount() const noexcept { return keyCount_; }
  const std::string& KeyFields() const noexcept { return keyFields_; }
  // The field names as one ";" text.
  const std::string& FieldNames() const noexcept { return fieldNames_; }
  int RowCount() const noexcept { return static_cast<int>(rows_.size()); }
  Row* Rows(int index) const { return rows_.at(static_cast<std::size_t>(index)).get(); }
  bool Keep() const noexcept { return keep_; }
  void SetKeep(bool value) noexcept { keep_ = value; }

  Row* AddRow(const Variant& key);
  // Frees every row unless Keep is set; Keep is cleared in any case.
  void Clear();
  // Nil for an empty or null key.
  Row* FindRow(const Variant& key);
  void RemoveRow(const Variant& key);
  // The field's position; a new name is appended and empties the cache.
  int FieldIndex(const std::string& fieldName);
  bool Lookup(const Variant& key, Variant& values);

private:
  bool KeysEqual(const Variant& a, const Variant& b) const;

  TStringList* fields_ = nullptr;  // owned, made on first use
  int keyCount_;
  std::string keyFields_;
  std::vector<std::unique_ptr<Row>> rows_;
  bool keep_ = false;
  std::string fieldNames_;
};

class TQELCacheList : public TQELLookupList {
  QEL_CLASS(TQELCacheList, TQELLookupList)

public:
  explicit TQELCacheList(const std::string& keyFields) : TQELLookupList(keyFields) {}
};

// ---- Controls -----------------------------------------------------------------------------

// The control of one field.
class TFieldControl : public TObjectControl, public IFieldControl {
  QEL_CLASS(TFieldControl, TObjectControl)

public:
  explicit TFieldControl(TComponent* field) : TObjectControl(field) {}

  TField* Field() const noexcept;
  // "(Field = nil)" once the field is gone.
  std::string FieldName() const;

  // Hands the field to the destination's Assign; the source to the field.
  void AssignTo(TPersistent* dest) override;
  void Assign(TPersistent* source) override;

  // IrFieldControl
  TDataSet* GetDataSet() override;
  TField* GetField() override { return Field(); }
  std::string GetFieldName() override { return FieldName(); }
  bool HasDataSetField() override;
  bool IsDataSetField() override { return HasDataSetField(); }
  TObject* GetControlObject() override { return this; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TObjectControl::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

// The control of one data set, with the field controls of its fields by name.
class TDataSetControl : public TObjectControl {
  QEL_CLASS(TDataSetControl, TObjectControl)

public:
  explicit TDataSetControl(TComponent* dataSet);
  // Frees the field controls still in the index.
  ~TDataSetControl() override;

  TDataSet* DataSet() const noexcept;
  // A data set is bound and open.
  bool Active() const;

  // The index takes the control under the field's name, and frees it.
  void AddFieldControl(TFieldControl* control);
  TFieldControl* FindFieldControl(const std::string& fieldName) const;
  // The index's "ItemByName" error when there is none.
  TFieldControl* FieldControlByName(const std::string& fieldName) const;
  int FieldControlCount() const;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  virtual void DataSetHook() {}

private:
  TObjectStringList* fieldControls_;  // owned, owns its objects
};

// A data set with parameters, reached through IrDataParams. The parameter
// accessors are empty here: descendants map them onto their parameters.
class TDBControl : public TDataSetControl, public IrDataParams {
  QEL_CLASS(TDBControl, TDataSetControl)

public:
  explicit TDBControl(TComponent* dataSet) : TDataSetControl(dataSet) {}

  // Set at creation and whenever a value is set through a TDataParam.
  bool ParamsChanged() const noexcept { return paramsChanged_; }
  void SetParamsChanged(bool value) noexcept { paramsChanged_ = value; }

  // The connection of the data set through its IConnectionRef; nil without one.
  virtual TComponent* GetConnection();
  // Binds the data set to its connection; nothing here.
  virtual void Connect() {}
  virtual TFieldType GetParamDataType(TCollectionItem* param);
  virtual std::string GetParamName(TCollectionItem* param);
  virtual int GetParamSize(TCollectionItem* param);
  virtual Variant GetParamValue(TCollectionItem* param);
  virtual void LoadParamFromStream(TCollectionItem* param, TStream* stream);
  virtual void SetParamDataType(TCollectionItem* param, TFieldType type);
  virtual void SetParamSize(TCollectionItem* param, int size);
  virtual void SetParamName(TCollectionItem* param, const std::string& name);
  virtual void SetParamValue(TCollectionItem* param, const Variant& value);
  // Nil outside the parameter collection.
  virtual TCollectionItem* GetParam(int index);
  // The parameter collection; nil here.
  virtual TCollection* GetParams();
  // The first parameter whose name equals `name` without regard to case.
  virtual TCollectionItem* FindParam(const std::string& name);
  // The library's missing-parameter error, with the data set as component.
  virtual TCollectionItem* ParamByName(const std::string& name);
  // A new counted TDataParam for the parameter (nil for nil); the caller releases it.
  virtual IrDataItem* WrapParam(TCollectionItem* param);

  // IrDataParams
  int GetParamCount() override;
  IrDataItem* GetItem(int index) override;
  IrDataItem* FindItem(const std::string& name) override;
  IrDataItem* ItemByName(const std::string& name) override;
  void ClearParams() override;
  std::string ParseSQL(const std::string& sql, bool create) override;
  TObject* GetControlObject() override { return this; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TObjectControl::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // Whether the parameter is still one of this control's.
  bool HoldsParam(const TCollectionItem* param);

private:
  bool paramsChanged_ = true;
};

// Moves its data set to the list (and the connection) of its descriptor.
class TLocationControl : public TDBControl, public ITableDesc {
  QEL_CLASS(TLocationControl, TDBControl)

public:
  explicit TLocationControl(TComponent* dataSet) : TDBControl(dataSet) {}

  bool ActiveList() const noexcept { return activeList_; }
  void SetActiveList(bool value) noexcept { activeList_ = value; }
  TQELDataSetControlOptions Options() const noexcept { return options_; }
  void SetOptions(TQELDataSetControlOptions options) noexcept { options_ = options; }
  TQELDataSetFlags Flags() const noexcept { return flags_; }
  // The display name of the list descriptor; writes are ignored.
  std::string ListName() const;
  void SetListName(const std::string&) {}

  // The options of another location control.
  void Assign(TPersistent* source) override;
  virtual std::string GetListID();
  // Binds the list of that name and relocates, reopening the data set when
  // it was open or ActiveList is set.
  virtual void SetListID(const std::string& listName);

  // The alias of the list (or the alias the control is bound to); nil without.
  TDBAliasDesc* GetAliasDesc() const;
  // Locates the data set on the list's table; closes it without an alias.
  void Relocate(bool reopen);
  // Moves the data set to the object and the alias's connection when it is
  // elsewhere; whether it was moved.
  bool Locate(const std::string& objectName, bool reopen);
  // Only while no relocation is under way.
  void RelocateIfIdle();
  void NotifyIfIdle();

  // ICanceledDataSet, ITableDesc
  bool GetCanceled() override { return GetFlag(dfCanceled); }
  bool GetCanceledInsert() override { return GetFlag(dfCanceledInsert); }
  void SetCanceled(bool value) override { SetFlag(dfCanceled, value); }
  void SetCanceledInsert(bool value) override { SetFlag(dfCanceledInsert, value); }
  bool GetUpdated() override { return GetFlag(dfUpdated); }
  void SetUpdated(bool value) override { SetFlag(dfUpdated, value); }
  TQELDataSetFlags GetFlags() override { return flags_; }
  bool GetFlag(TQELDataSetFlag flag) override { return flags_.Contains(flag); }
  void SetFlag(TQELDataSetFlag flag, bool value) override;
  bool RaiseFlag(TQELDataSetFlag flag) override;
  bool DropFlag(TQELDataSetFlag flag) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TObjectControl::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  bool activeList_ = false;
  TQELDataSetFlags flags_;
  TQELDataSetControlOptions options_;
};

// The control of one connection component.
class TConnectionControl : public TObjectControl {
  QEL_CLASS(TConnectionControl, TObjectControl)

public:
  explicit TConnectionControl(TComponent* connection) : TObjectControl(connection) {}

  bool Connected() { return GetConnected(); }
  int DataSetCount() { return GetDataSetCount(); }

  virtual bool GetConnected() = 0;
  virtual TDataSet* GetDataSet(int index) = 0;
  virtual int GetDataSetCount() = 0;
};

class TConnectionControls : public TObjectControls {
  QEL_CLASS(TConnectionControls, TObjectControls)

public:
  TConnectionControls(TObjectDesc* desc, TClass controlClass) : TObjectControls(desc, controlClass) {}
};

// One parameter of a database control as IrDataItem. Counted; it keeps
// neither its control nor its parameter alive: once either is gone every
// call raises an error instead of touching it.
class TDataParam : public TCoInterfacedObject, public IrDataItem {
  QEL_CLASS(TDataParam, TCoInterfacedObject)

public:
  TDataParam(TDBControl* control, TCollectionItem* param);

  TDBControl* Control() const noexcept { return control_; }
  TCollectionItem* Param() const noexcept { return param_; }

  TFieldType GetDataType() override;
  Variant GetValue() override;
  void SetDataType(TFieldType type) override;
  void SetValue(const Variant& value) override;
  int GetIndex() override;
  std::string GetName() override;
  int GetSize() override;
  void LoadFromStream(TStream* stream) override;
  void SetIndex(int index) override;
  void SetName(const std::string& name) override;
  void SetSize(int size) override;

  void Notification(TComponent* component, TOperation operation) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TCoInterfacedObject::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return TCoInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TCoInterfacedObject::Release(); }

private:
  // The control, after checking that it and the parameter are still there.
  TDBControl* Checked();

  TDBControl* control_;
  TCollectionItem* param_;
};

}  // namespace qel
