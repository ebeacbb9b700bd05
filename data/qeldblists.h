// The run-time list model: the descriptors of lists and of their fields as
// one LISTS row and the LISTFLD rows of the list make them, their component
// twins through which form text describes lists too, the grid setups (the
// saved layouts of a list), and the registry "Lists" that owns every list of
// the process, loads the rows and resolves the link chains between fields.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "data/qellistdesc.h"
#include "data/qelmenus.h"
#include "data/qelmovesdesc.h"
#include "data/qelusersetup.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDescList;
class TList;
class TListDesc;
class TPropDesc;
class TPropDescList;
class TQELDescList;
class TQELListDesc;
class TQELPropDesc;

// ---- Grid setups ------------------------------------------------------------------------

// One layout of a list: its field views and up to ten user settings, pairs
// of an identifier and a text, in the order their identifiers first came.
class TGridSetup : public TListDescView {
  QEL_CLASS(TGridSetup, TListDescView)

public:
  static constexpr int kMaxUserProps = 10;

  explicit TGridSetup(TCollection* collection) : TListDescView(collection) {}

  // The stored setup's "ID", and whether its "UserFlag" was 1.
  Integer SetupID() const noexcept { return setupID_; }
  void SetSetupID(Integer id) noexcept { setupID_ = id; }
  bool UserFlag() const noexcept { return userFlag_; }
  void SetUserFlag(bool value) noexcept { userFlag_ = value; }

  int UserPropCount() const noexcept { return userPropCount_; }
  // Replaces the text of that identifier, or appends it; an eleventh
  // identifier raises and changes nothing.
  void SetUserProp(Integer id, const std::string& text);
  // 0 and the empty text for an index outside the entries.
  Integer GetUserPropID(int index) const;
  std::string GetUserPropValue(int index) const;

private:
  Integer setupID_ = 0;
  bool userFlag_ = false;
  int userPropCount_ = 0;
  std::array<Integer, kMaxUserProps> userPropIDs_{};
  std::array<std::string, kMaxUserProps> userPropTexts_;
};

class TGridSetups : public TListDescViews {
  QEL_CLASS(TGridSetups, TListDescViews)

public:
  explicit TGridSetups(TViewedListDesc* owner) : TListDescViews(owner, TGridSetup::StaticClass()) {}
};

TGridSetup* AddGridSetup(TListDescViews* views);
// Adds grid setups until the index exists.
TGridSetup* GridSetupByIndex(TListDescViews* views, int index);

// ---- Interfaces ---------------------------------------------------------------------------

// What a list answers about itself to those that hold only an object.
class IListDesc : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{074E9B69-6B5C-4075-A58F-53854E031666}");
  virtual std::string GetParamsText() = 0;
  virtual TPropDescList* GetProps() = 0;
  virtual TListDesc* GetListDescObject() = 0;

protected:
  ~IListDesc() = default;
};

// Answered by whatever holds the registry the lists are looked up in.
class IDescListRef : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{99AB8C24-C0AB-40D3-AE48-3725568F82FE}");
  virtual TQELDescList* GetDescListObject() = 0;

protected:
  ~IDescListRef() = default;
};

// ---- Field descriptors ------------------------------------------------------------------------

// One field of a list, read from one LISTFLD row.
class TPropDesc : public TDisplayedFieldDesc, public IrPropDesc {
  QEL_CLASS(TPropDesc, TDisplayedFieldDesc)

public:
  explicit TPropDesc(TCollection* collection) : TDisplayedFieldDesc(collection) {}
  // Its list forgets it as the list-ID field.
  ~TPropDesc() override;

  bool TemporarilyHidden() const noexcept { return temporarilyHidden_; }
  void SetTemporarilyHidden(bool value) override { temporarilyHidden_ = value; }
  bool ValueChanged() const noexcept { return valueChanged_; }
  void SetValueChanged(bool value) override { valueChanged_ = value; }
  bool CustomField() const noexcept { return customField_; }
  void SetCustomField(bool value) noexcept { customField_ = value; }
  const std::string& EditFormat() const noexcept { return editFormat_; }
  // ";;" clears the format and makes the field read-only; anything else is
  // the format of an editable field.
  void SetEditFormat(const std::string& format);
  bool Required() const noexcept { return required_; }
  void SetRequired(bool value) noexcept { required_ = value; }
  bool ReadOnly() const noexcept { return readOnly_; }
  // A 16-bit unsigned number.
  Integer Role() const noexcept { return role_; }
  void SetRole(Integer value) noexcept { role_ = static_cast<std::uint16_t>(value); }

  // The component twin; nil without one.
  TQELPropDesc* Owner() const;
  TPropDescList* PropList() const;
  // The list whose fields these are; nil outside a list.
  TListDesc* ListDesc() const;

  TClass GetItemComponentClass() const override;
  // The name "-LISTID-" (in any case) makes the field its list's list-ID field.
  void SetName(const std::string& name) override;

  // IrPropDesc
  using TDisplayedFieldDesc::GetName;
  using TDisplayedFieldDesc::GetDisplayName;
  std::string GetName() override { return Name(); }
  std::string GetDisplayName() override { return DisplayName(); }
  bool GetSearch() override { return Search(); }
  bool GetTemporarilyHidden() override { return temporarilyHidden_; }
  bool GetValueChanged() override { return valueChanged_; }
  IrLinkDesc* GetLinkDesc() override { return Link(); }
  std::string GetParentFieldName() override { return ParentFieldName(); }
  std::string GetSelfFieldName() override { return SelfFieldName(); }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TDisplayedFieldDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  bool temporarilyHidden_ = false;
  bool valueChanged_ = false;
  bool customField_ = true;
  std::string editFormat_;
  bool required_ = false;
  bool readOnly_ = false;
  std::uint16_t role_ = 0;
};

// The fields of a list; their twins are owned by the list's twin.
class TPropDescList : public TViewedFieldDescList {
  QEL_CLASS(TPropDescList, TViewedFieldDescList)

public:
  TPropDescList(TDataSetDesc* owner, TClass itemClass) : TViewedFieldDescList(owner, itemClass) {}

  TPropDesc* PropDesc(int index) const { return static_cast<TPropDesc*>(Items(index)); }
  TPropDesc* FindPropDesc(const std::string& name) const;
  // The field named "-LISTID-"; nil when there is none.
  TPropDesc* ListIDPropDesc() const noexcept { return listIDPropDesc_; }
  TListDesc* OwnerList() const;

  TComponent* GetItemParent() const override;

private:
  friend class TPropDesc;
  TPropDesc* listIDPropDesc_ = nullptr;  // one of the items
};

// ---- List descriptors -----------------------------------------------------------------------

// One list of the program, read from one LISTS row.
class TListDesc : public TMovesListDesc, public IrListDesc, public IListDesc {
  QEL_CLASS(TListDesc, TMovesListDesc)

public:
  explicit TListDesc(TCollection* collection);
  ~TListDesc() override;

  const std::string& CustomFields() const noexcept { return customFields_; }
  void SetCustomFields(const std::string& names) { customFields_ = names; }
  TQELEntryDesc* EntryDesc() const noexcept { return entryDesc_.get(); }
  // The user column set-ups of the list; nothing adds to them yet.
  TQELUserSetupObjects* UserSetupObjects() const noexcept { return userSetups_.get(); }
  bool IsTemplate() const noexcept { return isTemplate_; }
  void SetIsTemplate(bool value) noexcept { isTemplate_ = value; }
  Integer ParentID() const noexcept { return parentID_; }
  void SetParentID(Integer value) noexcept { parentID_ = value; }
  // Nothing sets it.
  TPropDesc* RootPropDesc() const noexcept { return nullptr; }
  bool HasSumTitle() const noexcept { return parentID_ == 777; }
  // Set once the grid setups were read into the views; a failed read leaves
  // it clear, so the next request reads them again.
  bool GridSetupsLoaded() const noexcept { return gridSetupsLoaded_; }
  void SetGridSetupsLoaded(bool value) noexcept { gridSetupsLoaded_ = value; }
  TPropDescList* PropList() const { return static_cast<TPropDescList*>(Props()); }
  TGridSetups* GridSetups() const { return static_cast<TGridSetups*>(Views()); }
  // The component twin; nil without one.
  TQELListDesc* Owner() const;
  TPropDesc* FindPropDesc(const std::string& name) const { return PropList()->FindPropDesc(name); }

  TClass GetItemComponentClass() const override;

  // IrListDesc
  std::string GetKey() override { return entryDesc_->Key(); }
  Integer GetListKind() override { return 0; }
  int GetPropCount() override { return Props()->Count(); }
  IrPropDesc* GetPropDesc(int index) override;
  std::string GetListID() override { return Name(); }
  std::string GetListName() override { return Name(); }
  bool Reserved() override { return false; }
  // IListDesc
  std::string GetParamsText() override { return Params(); }
  TPropDescList* GetProps() override { return PropList(); }
  TListDesc* GetListDescObject() override { return this; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMovesListDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

protected:
  TObjectControls* CreateObjectControls() override;
  TFieldDescList* CreateProps() override;
  TListDescViews* CreateViews() override;

private:
  std::string customFields_;
  std::unique_ptr<TQELEntryDesc> entryDesc_;
  std::unique_ptr<TQELUserSetupObjects> userSetups_;
  bool isTemplate_ = false;
  Integer parentID_ = 0;
  bool gridSetupsLoaded_ = false;
};

// Makes the controls a list keeps of those bound to it; the list controls'
// unit installs its own. Nil: the descriptors' plain controls.
using TListControlsFactory = TObjectControls* (*)(TListDesc* list);
extern TListControlsFactory ListControlsFactory;

// ---- Component twins ----------------------------------------------------------------------

// The master keys of a detail list are gathered into `Keys`.
QEL_EVENT(TLoadMasterKeysEvent, void, TDataSet* Sender, TList* Keys);

class TQELDataListDesc : public TCoItemComponent {
  QEL_CLASS(TQELDataListDesc, TCoItemComponent)

public:
  // Whatever owner it is given, the registry owns it.
  explicit TQELDataListDesc(TComponent* owner);

  TListDesc* GetListDesc() const { return ClassOrNil<TListDesc>(Item()); }

  TDataSetNotifyEvent OnCalcFields;
  TFieldNotifyEvent OnFieldChange;
  TLoadMasterKeysEvent OnLoadMasterKeys;

  virtual void DoCalcFields(TDataSet* dataSet);
  // Tells OnFieldChange. The list data sets' own steps (copy increments,
  // file paths, dependants) come with the property controls.
  virtual void DoFieldChange(TField* field);
  virtual void DoLoadMasterKeys(TDataSet* sender, TList* keys);

  void AssignTo(TPersistent* dest) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
};

class TQELDBListDesc : public TQELDataListDesc {
  QEL_CLASS(TQELDBListDesc, TQELDataListDesc)

public:
  explicit TQELDBListDesc(TComponent* owner) : TQELDataListDesc(owner) {}
};

class TQELListDesc : public TQELDBListDesc {
  QEL_CLASS(TQELListDesc, TQELDBListDesc)

public:
  explicit TQELListDesc(TComponent* owner) : TQELDBListDesc(owner) {}

  // Form text may set the list's published properties, and its entry's Key
  // and Entries, on the component.
  void DefineProperties(TFiler& filer) override;
  TCollection* GetParentCollection(TComponent* parent) const override;
};

class TQELPropDesc : public TCoItemComponent {
  QEL_CLASS(TQELPropDesc, TCoItemComponent)

public:
  explicit TQELPropDesc(TComponent* owner) : TCoItemComponent(owner) {}

  TPropDesc* GetObjectDesc() const { return ClassOrNil<TPropDesc>(Item()); }
  TLinkDesc* Link() const;
  void SetLink(TLinkDesc* link);
  // Each of these does nothing while there is no twin.
  Integer DisplayWidth() const;
  void SetDisplayWidth(Integer value);
  std::string FieldCaption() const;
  void SetFieldCaption(const std::string& caption);
  std::string DisplayLabel() const;
  void SetDisplayLabel(const std::string& text);
  std::string DisplayFormat() const;
  void SetDisplayFormat(const std::string& format);
  std::string EditFormat() const;
  void SetEditFormat(const std::string& format);
  bool CustomField() const;
  void SetCustomField(bool value);
  bool Visible() const;
  void SetVisible(bool value);
  bool PropertyVisible() const;
  void SetPropertyVisible(bool value);
  std::string SelfFieldName() const;
  void SetSelfFieldName(const std::string& name);

  void AssignTo(TPersistent* dest) override;
  // Unknown properties of form text go to the field, its link or its
  // default view, the first that publishes them.
  void DefineProperties(TFiler& filer) override;
  void Loaded() override;
  // The twin follows the name; a field named from form text goes last.
  void SetName(const std::string& name) override;
  void SetParentComponent(TComponent* parent) override;
  TCollection* GetParentCollection(TComponent* parent) const override;

private:
  void MoveToEndWhenUnplaced();
};

// The holder of the item to select and the key the object tree opens at.
class TTwoKeys : public TPersistent {
  QEL_CLASS(TTwoKeys, TPersistent)

public:
  TTwoKeys() = default;

  Variant ItemKey;
  Variant RootKey;
};

// ---- Reading rows -------------------------------------------------------------------------

// The current LISTS row into the list.
void ReadListRow(TQELDataListDesc* list, TDataSet* dataSet);
// The current LISTFLD row into the field.
void ReadFieldRow(TQELPropDesc* field, TDataSet* dataSet);
// Steps 3 to 5 of reading a LISTS row from given values.
void SetListDefinition(TQELDataListDesc* list, const std::string& caption, const std::string& componentName,
                       const std::string& className, const std::string& classParentName,
                       const std::string& entryKey, const std::string& customFields, Integer parentID,
                       const std::string& aliasID, const std::string& tableText,
                       const std::string& optionText, const std::string& primaryFields,
                       const std::string& insertSQL, const std::string& modifySQL,
                       const std::string& deleteSQL);
TPropDesc* FindPropDescOf(TQELDataListDesc* list, const std::string& name);
TPropDesc* FindOrAddPropDesc(TQELDataListDesc* list, const std::string& name);
// The list behind an object that answers IListDesc; nil otherwise.
TListDesc* GetListDescOf(TObject* object);
// The list that owns the field's collection; nil outside a list.
TListDesc* PropDescListDesc(const TPropDesc* field);
TPropDesc* PropDescByIndex(TPropDescList* props, int index);
// The name is not empty and begins with "-".
bool IsGroupTitleField(const TPropDesc* field);
// Pads the fields' display labels with line breaks so that neighbouring
// titles have as many lines.
void AlignFieldTitles(TListDesc* list);

// ---- The registry -------------------------------------------------------------------------

// The lists of the registry, found by name without regard to case.
class TDescList : public TLinkedDescList {
  QEL_CLASS(TDescList, TLinkedDescList)

public:
  explicit TDescList(TQELDescList* registry);

  TQELDescList* Registry() const noexcept { return registry_; }
  TListDesc* ListDesc(int index) const { return static_cast<TListDesc*>(Items(index)); }

  TComponent* GetItemParent() const override;

private:
  TQELDescList* registry_;
};

class TQELDescList : public TComponent, public IrLists, public IDescListRef {
  QEL_CLASS(TQELDescList, TComponent)

public:
  explicit TQELDescList(TComponent* owner);
  // Leaves the environment, then frees every list.
  ~TQELDescList() override;

  TDescList* Lists() const noexcept { return lists_; }
  bool LinksUpdated() const noexcept { return linksUpdated_; }
  void ClearLinksUpdated() noexcept { linksUpdated_ = false; }
  bool HasGridSetups() const noexcept { return hasGridSetups_; }
  void SetHasGridSetups(bool value) noexcept { hasGridSetups_ = value; }

  // The list of that name, made when missing.
  TListDesc* AddListDesc(const std::string& name);
  // Nil for an unknown name.
  TListDesc* FindListDesc(const std::string& name) const;
  // One list per LISTS row; ROOTID is required.
  void LoadListsFrom(TDataSet* dataSet);
  // One field per LISTFLD row of a known list; ROOTID and FieldName are
  // required; rows of unknown lists are skipped.
  void LoadPropsFrom(TDataSet* dataSet);
  // Orders the fields of every list and resolves the link chains.
  void ResolveLinkChains();
  // ResolveLinkChains once, until LinksUpdated is cleared.
  void UpdateLinks();

  IrListDesc* GetListDesc(const std::string& name) override;
  void Reserved() override {}
  TQELDescList* GetDescListObject() override { return this; }

  void Notification(TComponent* component, TOperation operation) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  void ResolveListChains(TListDesc* list);

  TDescList* lists_ = nullptr;  // owned
  bool linksUpdated_ = false;
  bool hasGridSetups_ = false;
};

// The registry of the process, made by the first call with the alias lists
// and the built-in lists; an application component in the environment owns
// it, whichever of the two came first.
TQELDescList* GetDescList();
// The registry while it exists; nil otherwise (never makes one).
TQELDescList* CurrentDescList() noexcept;
TListDesc* ListDescByIndex(TDescList* lists, int index);

// Makes the list and field components known to form text.
void RegisterListDescClasses();

// Shows "<caption> . . ." for rows whose keys bring new first letters: one
// " ." for each first letter that differs from the previous row's and has
// not been seen in upper case before.
class TLoadProgress {
public:
  explicit TLoadProgress(std::string caption) : caption_(std::move(caption)) {}
  // True when the row's key showed a new caption.
  bool Row(const std::string& key);
  std::string Caption() const { return caption_ + dots_; }

private:
  std::string caption_;
  std::string dots_;
  std::string letters_;
  char previous_ = 0;
  bool first_ = true;
};

}  // namespace qel
