// The list controls: what binds a list descriptor to a live data set.
//
//   TQELLocationControl > TClsListControl > TDBListControl > TListControl
//
// TClsListControl binds a list (by key, by name, by object), gives every
// field a property control bound to the field descriptor of its name,
// makes the calculated and lookup fields the descriptors ask for and copies
// the descriptors' formats, titles, widths and visibility into the fields.
// TDBListControl fills default values into new records and follows links to
// the list the current row names. TListControl answers IrListControl and
// ISearchDataSet for grids, forms and scripts, and copies records.
//
// TPropControl is the control of one field: its descriptor, and the fields
// that take this field's value when it changes (its dependants).
//
// These classes belong with the list descriptors (qeldblists.h); they are
// kept in files of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/qeldb.h"
#include "data/qeldblists.h"

namespace qel {

class IrAppRoot;
class TLinkedPropDesc;

class TListControl;

// ---- Property controls ----------------------------------------------------------------------

class TPropControl : public TFieldControl, public IPropControl {
  QEL_CLASS(TPropControl, TFieldControl)

public:
  explicit TPropControl(TComponent* field) : TFieldControl(field) {}
  ~TPropControl() override;

  TPropDesc* PropDesc() const { return ClassOrNil<TPropDesc>(ObjectDesc()); }
  // The descriptor's display name; the field's label without one.
  std::string Caption() const;
  std::string ParentFieldName() const;
  bool Search() const;
  TPropControl* MasterControl() const noexcept { return master_; }
  TPropControl* SourceControl() const noexcept { return source_; }
  int DependantCount() const { return static_cast<int>(dependants_.size()); }
  TPropControl* Dependant(int index) const { return dependants_.at(static_cast<std::size_t>(index)); }
  void SetMasterControl(TPropControl* control);
  void SetSourceControl(TPropControl* control);
  void AddDependant(TPropControl* control);

  void Notification(TComponent* component, TOperation operation) override;

  // IrPropControl
  TDataSet* GetDataSet() override { return TFieldControl::GetDataSet(); }
  TField* GetField() override { return Field(); }
  std::string GetFieldName() override { return FieldName(); }
  bool HasDataSetField() override { return TFieldControl::HasDataSetField(); }
  bool IsDataSetField() override { return TFieldControl::IsDataSetField(); }
  TObject* GetControlObject() override { return this; }
  std::string GetCaption() override { return Caption(); }
  std::string GetParentFieldName() override { return ParentFieldName(); }
  IrPropDesc* GetPropDesc() override;
  bool GetSearch() override { return Search(); }
  IrDisplayedFieldDesc* GetDisplayedFieldDesc() override;
  bool HasDescComponent() override;
  int GetDisplayWidth(int view) override;
  TObject* GetPropControlObject() override { return this; }
  TObject* GetFieldDescObject() override { return ObjectDesc(); }
  bool GetPropertyVisible(int view) override;
  bool GetVisible(int view) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override { return TFieldControl::QueryInterface(iid, out); }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TFieldView* ViewOf(int view) const;
  void Forget(TPropControl* control);

  TPropControl* master_ = nullptr;           // linked for free notification
  TPropControl* source_ = nullptr;           // linked for free notification
  std::vector<TPropControl*> dependants_;    // linked for free notification
};

// The property control of a field (or of what answers for one); nil without.
TPropControl* PropControlOf(TObject* object);
// The field descriptor of a field's property control; nil without.
TPropDesc* GetPropDescOf(TObject* object);

// ---- List controls --------------------------------------------------------------------------

class TClsListControl : public TQELLocationControl {
  QEL_CLASS(TClsListControl, TQELLocationControl)

public:
  explicit TClsListControl(TComponent* dataSet);

  bool AssignTitles() const noexcept { return assignTitles_; }
  void SetAssignTitles(bool value) noexcept { assignTitles_ = value; }
  bool SubList() const noexcept { return subList_; }
  void SetSubList(bool value) noexcept { subList_ = value; }
  TField* SubListField() const noexcept { return subListField_; }
  // The bound list; nil without one.
  TListDesc* ListDesc() const { return ClassOrNil<TListDesc>(ObjectDesc()); }
  std::string ListID() const;
  Integer ListKey() const;
  // Where lists are looked up: the owner's registry, else the process's.
  TQELDescList* Registry() const;

  void SetObjectDescByID(Integer key) override;
  void SetObjectDescByName(const std::string& name) override;
  void SetObjectDescByObject(TObject* object) override;
  virtual void DataEvent(TDataEvent event, std::intptr_t info);
  virtual TField* GetSubListField() { return subListField_; }

  // Every field gets its property control, bound to its descriptor.
  void BindPropControls();
  // The descriptors' tags, order, formats, titles, widths into the fields.
  void ApplyFieldProps();
  // Opens the lookup data sets the lookup fields will read, before the data
  // set's own statement runs (one statement at a time on a connection).
  void OpenLookupDataSets();
  // The calculated and lookup fields of the descriptors; how many were made.
  int CreateFieldsForProps();

  void Notification(TComponent* component, TOperation operation) override;

private:
  bool assignTitles_ = true;
  bool subList_ = false;
  TField* subListField_ = nullptr;  // linked for free notification
};

QEL_ENUM(TQELLinkBase, lbNone, lbCustom, lbField, lbSource, lbMaster, lbLinkID, lbLink)

class TDBListControl : public TClsListControl {
  QEL_CLASS(TDBListControl, TClsListControl)

public:
  explicit TDBListControl(TComponent* dataSet) : TClsListControl(dataSet) {}

  TQELLinkBase LinkBase();
  void SetLinkBase(TQELLinkBase value) noexcept { linkBase_ = value; }
  const std::string& LinkID() const noexcept { return linkID_; }
  void SetLinkID(const std::string& id);
  const std::string& LinkIDTail() const noexcept { return linkIDTail_; }
  void SetLinkIDTail(const std::string& tail);
  TNotifyEvent OnGetLinkBase;
  std::intptr_t LastScrollInfo() const noexcept { return lastScrollInfo_; }

  // Only AssignTitles comes from another list control.
  void Assign(TPersistent* source) override;
  void DataEvent(TDataEvent event, std::intptr_t info) override;
  // "*": every null field of a descriptor gets its default, and the
  // "-LISTID-" field the list's name; else the named fields, whatever they hold.
  void ApplyDefaults(const std::string& names) override;
  virtual void ApplyDefault(TField* field, TPropDesc* desc);
  virtual void ApplyDefaultKeyword(TField* field, const std::string& text);
  // The values data set of the window root the data set belongs to; nil
  // outside a window.
  TDataSet* WindowValuesDataSet();

  // The list the link base designates; nil without one.
  TListDesc* GetLinkedListDesc();
  // Binds the list the "-LISTID-" field names; whether the list changed.
  bool UpdateLinkedList();
  // The field descriptor the link leads to with this tail: a detail of no
  // master is found by its row's ROOTLISTID among the lists' ROOTID fields,
  // otherwise among the linked list's links by the chain LinkID;tail.
  TLinkedPropDesc* FindLinkByTail(const std::string& tail);
  // FindLinkByTail, again without the tail (which is then cleared) when the
  // tail found nothing; only for the link bases that follow links.
  TLinkedPropDesc* FindLinkForListID();
  // Binds the list the link leads to and moves the data set there, reopening
  // it when asked; nothing when the link leads nowhere.
  void ReopenOnLink(bool reopen);

private:
  TListDesc* linkedList_ = nullptr;  // a cache: looked up again by name before use
  TQELLinkBase linkBase_ = lbNone;
  std::string linkID_;
  std::string linkIDTail_;
  std::intptr_t lastScrollInfo_ = 0;
};

// The window root a data set belongs to and the list it gives the data set.
struct TResolvedListID {
  IrAppRoot* root = nullptr;
  std::string listID;
};

class TListControl : public TDBListControl, public IListControl, public ISearchDataSet {
  QEL_CLASS(TListControl, TDBListControl)

public:
  explicit TListControl(TComponent* dataSet) : TDBListControl(dataSet) {}
  ~TListControl() override;

  const std::string& SearchText() const noexcept { return searchText_; }
  TField* LastChangedField() const noexcept { return lastChanged_; }

  // The field of the property control registered under the name; nil before
  // the fields were bound.
  TField* FindFieldOrProp(const std::string& name) override;
  // "<data set> : Поле/свойство '<name>' не найдено" when there is none.
  TField* FieldByNameOrError(const std::string& name) override;
  // Appends or inserts a record with the copyable values of the current one.
  void CopyRecordTo(bool append);
  // The list a data set of a window takes without naming one: the list its
  // link leads to, else, while it is read from form text, the root's list
  // for its name (or the root's own list for the root's master data set).
  TResolvedListID ResolveListIDFor();
  // A data set of a window that resolves a list takes that list, and stays
  // closed while the window's master list is not active.
  void SetListID(const std::string& text) override;
  // Before the data set opens: when the list keeps its selected saved
  // condition in force (SaveFilter, or conditions of the list's own) and it
  // is not in force here yet, its SQL becomes the condition to apply and its
  // readable text the search text. One whose readable text is the search
  // text already is in force: the search grid put it into FILTER itself, in
  // the form its host may have changed, and a refresh must not undo that.
  void TakeSelectedSearch();
  // The condition TakeSelectedSearch found to apply at this opening; empty
  // when there is none.
  const std::string& ConditionToApply() const noexcept { return conditionToApply_; }

  bool CopyDataInProgress() const override;
  bool CanCopyField(const TField* field) const override;
  void DataEvent(TDataEvent event, std::intptr_t info) override;
  void Notification(TComponent* component, TOperation operation) override;

  // IrListControl
  IrListDesc* GetListDesc() override;
  std::intptr_t GetScrollInfo() override { return LastScrollInfo(); }
  void SetChangedField(TField* field) override;
  void ApplyDefaults(const std::string& names) override { TDBListControl::ApplyDefaults(names); }
  bool HasListDesc() override;
  void CopyRecordToAppended() override { CopyRecordTo(true); }
  void CopyRecordToInserted() override { CopyRecordTo(false); }
  std::intptr_t GetLastScrollInfo() override { return LastScrollInfo(); }
  TObject* GetControlObject() override { return this; }
  // The bound list; an unbound data set of a window first takes the list it
  // resolves, without reopening.
  TObject* GetListDescResolved() override;
  // ISearchDataSet
  std::string GetSearchText() override { return searchText_; }
  void SetSearchText(const std::string& text) override { searchText_ = text; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  std::unique_ptr<std::vector<Variant>> saved_;  // while a record is copied
  std::string searchText_;  // readable, as the search grid and the window titles show it
  std::string conditionToApply_;
  TField* lastChanged_ = nullptr;  // linked for free notification
};

// The list controls a list keeps of those bound to it.
class TListControls : public TObjectControls {
  QEL_CLASS(TListControls, TObjectControls)

public:
  explicit TListControls(TObjectDesc* desc) : TObjectControls(desc, TListControl::StaticClass()) {}
};

// The field becomes the control's last changed field and its descriptor's
// value is marked changed.
void NoteFieldChange(TListControl* control, TField* field);
// Refuses to save a record whose required field (a field marked Required,
// as the list's field descriptor or the server's NOT NULL marks it) is
// empty, or blank for a text, naming the field's caption; the field gets
// the focus.
void CheckRequiredFields(TDataSet* dataSet);
// The caption the user knows the field by: its descriptor's, else its
// display name, on one line.
std::string FieldCaptionForUser(TField* field);
// Whether the field is one the user must fill and has left empty: a
// required data field (not read-only, no counter) that is null, or blank
// for a text.
bool RequiredFieldLeftEmpty(TField* field);
// The refusal that names the field by its caption: "Поле «...» должно быть
// заполнено".
std::string EmptyRequiredFieldText(TField* field);
// Refuses the save of the record whose required field is empty, naming the
// field's caption; the field gets the focus.
[[noreturn]] void RefuseEmptyRequiredField(TField* field);
// The field of the record being saved that the server refused as null in
// its column (a NOT NULL the list's rows do not report): a data field of
// that name left empty; nil when the record has none.
TField* FieldOfNotNullRefusal(TDataSet* dataSet, const std::string& column);
// Calculated fields with a descriptor show its DefaultValue.
void FillCalcFieldDefaults(TListControl* control);
// The list's key fields, else the longest lookup key of its links, else the
// default name (or the first field of an open data set without it).
std::string KeyFieldNamesOf(TListControl* control, const std::string& defaultName);
// What a list data set does when a field changed, before the list's own
// handler: increments of copied numbers, files loaded into their blob
// fields, and the value handed on to the dependent fields.
void ListFieldChanged(TField* field);

}  // namespace qel
