// The database layer of a list descriptor: where the rows of a list come
// from (alias, table, view or procedure with its parameter text) and how
// they are changed (insert, modify and delete statements, primary key),
// with the default order, the types of the FILTER and ORDER parameters, one
// preset search condition and, on Oracle, the package-qualified names of the
// list's procedures. All of it is read from one row of the list table:
// ParseListDefinition turns the texts of that row into the descriptor.
//
// The field layer TDBPropDesc gives a field its default value, the name of
// the parameter that carries it (or a keyword that fills that parameter in
// a new record), a declared type and size, and whether it is searchable.
#pragma once

#include <memory>
#include <string>

#include "data/qeldbclasses.h"
#include "data/qeldbdesc.h"
#include "data/qelsearchobj.h"
#include "platform/rtl/datetime.h"

namespace qel {

class TDBPropDescList;
class TField;
class TParam;
class TStrings;

class TDBListDesc : public TDataSetDesc, public ISearchObjects {
  QEL_CLASS(TDBListDesc, TDataSetDesc)

public:
  explicit TDBListDesc(TCollection* collection);
  ~TDBListDesc() override;
  // Selects the main alias "QEL" once the descriptor is whole.
  void AfterConstruction() override;

  Integer ListKey() const noexcept { return listKey_; }
  void SetListKey(Integer key) noexcept { listKey_ = key; }
  TQELListKind ListKind() const noexcept { return listKind_; }
  const std::string& Params() const noexcept { return params_; }
  void SetParams(const std::string& text) { params_ = text; }
  const std::string& PrimaryFields() const noexcept { return primaryFields_; }
  // An empty text never clears earlier key fields; with a table, the key
  // fields also name the table's primary index (added when missing).
  void SetPrimaryFields(const std::string& text);
  TNamedCollectionItem* PrimaryIndex() const noexcept { return primaryIndex_; }
  const std::string& InsertSQL() const noexcept { return insertSQL_; }
  void SetInsertSQL(const std::string& text) { insertSQL_ = text; }
  const std::string& ModifySQL() const noexcept { return modifySQL_; }
  void SetModifySQL(const std::string& text) { modifySQL_ = text; }
  const std::string& DeleteSQL() const noexcept { return deleteSQL_; }
  void SetDeleteSQL(const std::string& text) { deleteSQL_ = text; }
  // "/"-separated tables from which an Oracle procedure's results are read.
  const std::string& TempTableNames() const noexcept { return tempTableNames_; }
  void SetTempTableNames(const std::string& names) { tempTableNames_ = names; }
  TParamType FilterParamType() const noexcept { return filterParamType_; }
  void SetFilterParamType(TParamType type) noexcept { filterParamType_ = type; }
  TParamType OrderParamType() const noexcept { return orderParamType_; }
  void SetOrderParamType(TParamType type) noexcept { orderParamType_ = type; }
  const std::string& OrderBy() const noexcept { return orderBy_; }
  void SetOrderBy(const std::string& order) { orderBy_ = order; }
  // When not blank, the list's data sets call it instead of the procedure.
  const std::string& ExecName() const noexcept { return execName_; }
  void SetExecName(const std::string& name) { execName_ = name; }
  bool UpdateSQLPrepared() const noexcept { return updateSQLPrepared_; }

  TAliasDesc* Alias() const;
  // The alias's name; empty without alias.
  std::string AliasID() const;
  // A name selects that alias of the program's alias list; an empty name or
  // "  SETUP  " the first (setup) alias, none when the list is empty.
  void SetAliasID(const std::string& name);
  TTableDesc* Table() const;
  // Sets the table; the list then lives on the table's alias.
  void SetTable(TTableDesc* table);
  std::string TableName() const;
  // With an alias and a name: the alias's table of that name, added when
  // missing; otherwise no table.
  void SetTableName(const std::string& name);
  // The names of the table's indexes; nothing without table.
  TStrings* Indexes() const;
  void SetIndexes(TStrings* names);
  TDBPropDescList* DBProps() const;

  // The 0-based element of TempTableNames; empty when there are fewer.
  std::string GetTempTableName(int index) const;
  // Puts field names for the field numbers of the three statements: ":N"
  // becomes ":NAME" and ":-N" ":OLD_NAME" for each field with tag N above
  // 0. Once per descriptor.
  void PrepareUpdateSQL();
  std::string GetListName() const { return Name(); }
  std::string GetParamsText() const { return params_; }
  // A new selected preset condition, its date macros expanded.
  void AddPresetCondition(const std::string& condition, const std::string& caption);

  // A string field or parameter gets Name, an integer one ListKey.
  void AssignTo(TPersistent* dest) override;

  TQELSearchObjects* GetSearchObjects() override { return searchObjects_.get(); }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TDataSetDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

protected:
  TFieldDescList* CreateProps() override;
  // Runs whenever the alias is set: the table follows to the alias's table
  // of the same name (none without alias).
  virtual void AliasChanged();

private:
  friend void ParseListDefinition(TDBListDesc*, const std::string&, const std::string&,
                                  const std::string&, const std::string&, const std::string&);
  void SetAlias(TAliasDesc* alias);

  Integer listKey_ = 0;
  TQELListKind listKind_ = lkTable;
  std::string params_;
  std::string primaryFields_;
  TNamedCollectionItem* primaryIndex_ = nullptr;  // not owned: the table's
  std::unique_ptr<TQELSearchObjects> searchObjects_;
  std::string deleteSQL_;
  std::string insertSQL_;
  std::string modifySQL_;
  std::string tempTableNames_;
  TParamType filterParamType_ = ptInput;
  TParamType orderParamType_ = ptInput;
  std::string orderBy_;
  bool updateSQLPrepared_ = false;
  std::string execName_;
};

class TDBPropDesc : public TFieldDesc, public IrSearchFieldDesc {
  QEL_CLASS(TDBPropDesc, TFieldDesc)

public:
  explicit TDBPropDesc(TCollection* collection) : TFieldDesc(collection) {}

  Integer DataSize() const noexcept { return dataSize_; }
  const std::string& DefaultValue() const noexcept { return defaultValue_; }
  void SetDefaultValue(const std::string& value) { defaultValue_ = value; }
  TFieldType FieldType() const noexcept { return fieldType_; }
  const std::string& ModifySQL() const noexcept { return modifySQL_; }
  void SetModifySQL(const std::string& text) { modifySQL_ = text; }
  const std::string& ParamName() const noexcept { return paramName_; }
  // "=" letter [size] declares the type and size (the name stays); any
  // other text is the parameter's name or a value keyword.
  void SetParamName(const std::string& text);
  bool Search() const noexcept { return search_; }
  void SetSearch(bool value) noexcept { search_ = value; }
  // The tag of the field's twin component; 0 without twin.
  Integer FieldTag() const;

  // The get-text handler of data-set fields made for declared fields.
  void GetDefaultText(TField* sender, std::string& text, bool displayText);

  // A field gets DefaultValue as its text; a parameter gets it as its value
  // and then what the keyword in ParamName gives.
  void AssignTo(TPersistent* dest) override;

  using TFieldDesc::GetName;
  std::string GetName() override { return Name(); }
  using TFieldDesc::GetDisplayName;
  std::string GetDisplayName() override { return DisplayName(); }
  bool GetSearch() override { return search_; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TFieldDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  void ApplyValueKeyword(TParam* param) const;

  Integer dataSize_ = 0;
  std::string defaultValue_;
  TFieldType fieldType_ = ftUnknown;
  std::string modifySQL_;
  std::string paramName_;
  bool search_ = false;
};

class TDBPropDescList : public TFieldDescList {
  QEL_CLASS(TDBPropDescList, TFieldDescList)

public:
  TDBPropDescList(TDataSetDesc* owner, TClass itemClass) : TFieldDescList(owner, itemClass) {}

  TDBPropDesc* PropDesc(int index) const { return static_cast<TDBPropDesc*>(Items(index)); }
};

class TDBDescList : public TDataSetDescList {
  QEL_CLASS(TDBDescList, TDataSetDescList)

public:
  // The first list ever made, while still empty, becomes DefaultDescList.
  explicit TDBDescList(TClass itemClass = nullptr);
  ~TDBDescList() override;

  // Nil out of range.
  TDBListDesc* ListAt(int index) const;
  TDBListDesc* FindList(const std::string& name) const;
  TDBListDesc* GetOrAddList(const std::string& name);
};

// The first TDBDescList made, until it is freed.
extern TDBDescList* DefaultDescList;

// Fills the list from the texts of its row: the table text (object name, a
// blank, the procedure's parameter text), the three statements and the
// option text (ORD, ORAPROC, "*", the "~" preset condition).
void ParseListDefinition(TDBListDesc* list, const std::string& tableText, const std::string& insertSQL,
                         const std::string& modifySQL, const std::string& deleteSQL,
                         const std::string& optionText);

// Takes "key ... )" out of `text`, parentheses inside the value balanced;
// without the closing one the value runs to the end.
bool ExtractOption(const std::string& key, std::string& text, std::string& value);

// The Oracle form of a statement: "EXEC P A,B" becomes "CALL P (A,B)" and
// "CALL P()" without arguments; the first of the comma-separated `packages`
// is used up and qualifies the procedure.
void ConvertExecToCall(std::string& statement, std::string& packages);

// Replaces "@[n]@" by the date n days before `now`, "@[n]M@", "@[n]Q@",
// "@[n]Y@" by the earlier of that and the start of the month, quarter or
// year, each as 'yyyy-mm-dd'. A "@" whose digits end the text is left as
// written and ends the expansion.
std::string ExpandDateMacros(const std::string& condition, TDateTime now);

}  // namespace qel
