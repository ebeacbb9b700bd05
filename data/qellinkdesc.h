// Links between lists. A field of one list may hold a key of another list
// (or of its own list: a parent field), or lead through a chain of fields
// across several lists. Each field descriptor owns one link that names the
// linked list, the key fields on both sides, the field that holds the linked
// list's identifier and the next field of a chain; the link sits among the
// incoming links of the list it points to, so a list knows who points at it.
//
// This layer also gives a list its script class, and each field a script
// property of its name that reads and writes the data-set field.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "data/qeldblistdesc.h"

namespace qel {

class ICls;
class ICompItem;
class TDataSet;
class TLinkDesc;
class TLinkList;
class TLinkedPropDesc;
class TLinkedPropDescList;
class TQELLookupList;
class TStringList;

class TLinkedListDesc : public TDBListDesc {
  QEL_CLASS(TLinkedListDesc, TDBListDesc)

public:
  explicit TLinkedListDesc(TCollection* collection);
  // Frees the lookup cache and the incoming links (their fields get fresh
  // links), then the rest.
  ~TLinkedListDesc() override;

  ICls* Cls() const noexcept { return cls_; }
  const std::string& ClsName() const noexcept { return clsName_; }
  void SetClsName(const std::string& name) { clsName_ = name; }
  const std::string& ClsParentName() const noexcept { return clsParentName_; }
  void SetClsParentName(const std::string& name) { clsParentName_ = name; }
  // The links that point to this list.
  TLinkList* Links() const noexcept { return links_; }
  TLinkedPropDescList* LinkedProps() const;

  // The class `className` under `parentName`, which is declared at the top
  // when unknown; nothing for an empty class name.
  void DeclareScriptClass(const std::string& parentName, const std::string& className);
  // Made on the first call for those key fields; later calls keep it.
  TQELLookupList* GetLookupCache(const std::string& keyFieldNames);
  // Lookups read values directly for every list.
  bool UsesLookupCache() const noexcept { return false; }
  // The first field whose link has a linked list and whose LinkIDChain
  // begins with `key` ("*": any linked field); nil when none.
  TLinkedPropDesc* FindLinkedField(const std::string& key) const;

protected:
  TFieldDescList* CreateProps() override;

private:
  ICls* cls_ = nullptr;  // the script engine's
  std::string clsName_;
  std::string clsParentName_;
  TLinkList* links_ = nullptr;  // owned
  std::unique_ptr<TQELLookupList> lookupCache_;
};

class TLinkedPropDescList : public TDBPropDescList {
  QEL_CLASS(TLinkedPropDescList, TDBPropDescList)

public:
  TLinkedPropDescList(TDataSetDesc* owner, TClass itemClass) : TDBPropDescList(owner, itemClass) {}

  TLinkedPropDesc* LinkedProp(int index) const;
  TLinkedPropDesc* FindLinkedProp(const std::string& name) const;
  TLinkedPropDesc* GetOrAddLinkedProp(const std::string& name);
};

class TLinkedDescList : public TDBDescList {
  QEL_CLASS(TLinkedDescList, TDBDescList)

public:
  explicit TLinkedDescList(TClass itemClass = nullptr);

  TLinkedListDesc* LinkedListAt(int index) const;
  TLinkedListDesc* FindLinkedList(const std::string& name) const;
  TLinkedListDesc* GetOrAddLinkedList(const std::string& name);
};

// The incoming links of one list, with the data set that looks values up
// in that list.
class TLinkList : public TCoCollection {
  QEL_CLASS(TLinkList, TCoCollection)

public:
  explicit TLinkList(TLinkedListDesc* ownerList);
  // Closes and frees the lookup data set.
  ~TLinkList() override;

  TLinkedListDesc* OwnerList() const noexcept { return ownerList_; }
  // Made on first request by the program's data-set factory, owned by the
  // list's twin; nil without a factory.
  TDataSet* LookupDataSet();
  bool HasLookupDataSet() const noexcept { return lookupDataSet_ != nullptr; }
  const std::string& DisplayFieldNames() const noexcept { return displayFieldNames_; }
  TLinkDesc* Link(int index) const;

  // The source field of the index-th link whose LinkIDChain begins with
  // `key` ("*": every link); nil when there are fewer.
  TLinkedPropDesc* LinkedFieldAt(const std::string& key, int index) const;
  int LinkedFieldCount(const std::string& key) const;

  void Notification(TComponent* component, TOperation operation) override;

private:
  TLinkedListDesc* ownerList_;
  TDataSet* lookupDataSet_ = nullptr;  // owned
  std::string displayFieldNames_;
};

// The link of one field.
class TLinkDesc : public TCoCollectionItem, public IrLinkDesc {
  QEL_CLASS(TLinkDesc, TCoCollectionItem)

public:
  explicit TLinkDesc(TCollection* collection);
  // A link that still has its field gives the field a fresh one.
  ~TLinkDesc() override;

  TLinkedPropDesc* SourcePropDesc() const noexcept { return source_; }
  std::string SourceFieldName() const;
  TLinkedListDesc* SourceListDesc() const;
  // The linked list: the owner of the links this link is among.
  TLinkedListDesc* ListDesc() const;
  TDataSet* LookupDataSet() const;

  // Stored in upper case; the parts, the last one and the parts joined by ";"
  // come with it.
  std::string KeyFields() const;
  void SetKeyFields(const std::string& text);
  const std::string& KeyParam() const noexcept { return keyParam_; }
  const std::string& KeyField() const noexcept { return keyField_; }
  TStringList* KeyFieldList() const noexcept { return keyFieldList_.get(); }
  const std::string& LookupKeyFields() const noexcept { return lookupKeyFields_; }
  void SetLookupKeyFields(const std::string& text);
  // The list's primary fields when the text names none of its fields.
  void SetLookupKeyFieldsChecked(const std::string& text);
  const std::string& LookupKeyParam() const noexcept { return lookupKeyParam_; }
  const std::string& LookupKeyField() const noexcept { return lookupKeyField_; }
  TStringList* ListFields() const noexcept { return listFields_.get(); }

  const std::string& LinkID() const noexcept { return linkID_; }
  void SetLinkID(const std::string& id) { linkID_ = id; }
  const std::string& LinkIDChain() const noexcept { return linkIDChain_; }
  void SetLinkIDChain(const std::string& chain) { linkIDChain_ = chain; }
  const std::string& ListIDChain() const noexcept { return listIDChain_; }
  // The name of the linked list; empty when there is none.
  std::string LinkListID() const;
  // A list name moves the link among that list's links (the list is added,
  // empty, to the default list when missing); an empty text takes it out.
  void SetLinkListID(const std::string& text);
  const std::string& ListIDFieldName() const noexcept { return listIDFieldName_; }
  // Empty: made from the field's name (GOODSID: GOODSLISTID, ID: LISTID).
  void SetListIDFieldName(const std::string& text);
  const std::string& NextFieldName() const noexcept { return nextFieldName_; }
  void SetNextFieldName(const std::string& name) { nextFieldName_ = name; }
  TLinkedPropDesc* NextPropDesc() const noexcept { return next_; }
  // Also tells the next field's link which field comes before it.
  void SetNextPropDesc(TLinkedPropDesc* field);
  const std::string& PriorFieldName() const noexcept { return priorFieldName_; }
  TLinkedPropDesc* PriorPropDesc() const noexcept { return prior_; }
  const std::string& DisplayFieldNames() const noexcept { return displayFieldNames_; }

  // One field row's link columns.
  void SetLinkData(const std::string& linkListID, const std::string& lookupKeyFields,
                   const std::string& keyFields, const std::string& listIDFieldName,
                   const std::string& nextFieldName, const std::string& linkID);

  void Assign(TPersistent* source) override;
  std::string GetDisplayName() const override;

  std::string GetDisplayFields() override;
  std::string GetLinkListID() override { return LinkListID(); }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TCoCollectionItem::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  friend class TLinkedPropDesc;
  bool IsLinkIDStored() const;
  bool IsLookupKeyFieldsStored() const { return lookupKeyField_ != "ROOTID"; }

  TLinkedPropDesc* source_ = nullptr;
  std::unique_ptr<TStringList> keyFieldList_;
  std::string keyParam_;
  std::string keyField_;
  std::string keyFields_;
  std::string linkID_;
  std::string linkIDChain_;
  std::unique_ptr<TStringList> listFields_;
  std::string listIDChain_;
  std::string listIDFieldName_;
  std::string lookupKeyParam_;
  std::string lookupKeyField_;
  std::string lookupKeyFields_;
  std::string nextFieldName_;
  TLinkedPropDesc* next_ = nullptr;
  std::string priorFieldName_;
  TLinkedPropDesc* prior_ = nullptr;
  std::string displayFieldNames_;
};

class TLinkedPropDesc : public TDBPropDesc {
  QEL_CLASS(TLinkedPropDesc, TDBPropDesc)

public:
  // The field comes with its link, whose lookup key is "ROOTID".
  explicit TLinkedPropDesc(TCollection* collection);
  ~TLinkedPropDesc() override;

  TLinkDesc* Link() const noexcept { return link_; }
  TLinkedListDesc* GetListDesc() const;
  Integer ParentFieldLevel() const noexcept { return parentFieldLevel_; }
  const std::string& ParentFieldName() const noexcept { return parentFieldName_; }
  // One level plus one for each leading "."; the rest in upper case.
  void SetParentFieldName(const std::string& text);
  const std::string& PropertyName() const noexcept { return propertyName_; }
  void SetPropertyName(const std::string& text);
  const std::string& SelfFieldName() const noexcept { return selfFieldName_; }
  void SetSelfFieldName(const std::string& name) { selfFieldName_ = name; }
  ICompItem* FieldProperty() const noexcept { return fieldProperty_; }
  ICompItem* NamedProperty() const noexcept { return namedProperty_; }

  // Renames the field, its twin, and what followed the old name.
  void RenameField(const std::string& name);

  IrLinkDesc* GetLinkDesc() const { return link_; }
  std::string GetSelfFieldName() const { return selfFieldName_; }

  // The script property's accessors: the instance is a data set or one of
  // its fields, and the data-set field of this field's name is read or
  // written.
  void GetFieldValue(Variant& result, TObject* instance, std::span<Variant> args);
  void SetFieldValue(Variant& result, TObject* instance, std::span<Variant> args);

private:
  friend class TLinkDesc;
  void DeclareProperty(const std::string& name, ICompItem*& slot);
  bool IsPropertyNameStored() const { return propertyName_ != Name(); }

  TLinkDesc* link_ = nullptr;  // owned
  Integer parentFieldLevel_ = 0;
  std::string parentFieldName_;
  std::string propertyName_;
  std::string selfFieldName_;
  ICompItem* fieldProperty_ = nullptr;  // the script class's
  ICompItem* namedProperty_ = nullptr;  // the script class's
};

}  // namespace qel
