/*
 * Records which list a field links to by membership: setting a list name moves the field's link
 * into that list's incoming links, and the linked list, its name and its lookup data set are all
 * read back from there. Key texts are split when they are set, while a key path over several
 * fields is built on request by following the prior pointers. A list's script class has to be
 * declared before its fields can add script properties; their accessors look up the data-set field
 * by name at each call.
 */
#include "data/qellinkdesc.h"

#include "core/qelcls.h"
#include "core/qelco.h"
#include "data/qellib.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TLinkedListDesc) {
  c.Property("ClsName", &TLinkedListDesc::ClsName, &TLinkedListDesc::SetClsName);
  c.Property("ClsParentName", &TLinkedListDesc::ClsParentName, &TLinkedListDesc::SetClsParentName);
  c.Property("Links", &TLinkedListDesc::Links);
}
QEL_RTTI(TLinkedPropDescList) {}
QEL_RTTI(TLinkedDescList) {}
QEL_RTTI(TLinkList) {
  c.Property("LookupDataSet", &TLinkList::LookupDataSet);
  c.Property("DisplayFieldNames", &TLinkList::DisplayFieldNames);
}
QEL_RTTI(TLinkDesc) {
  c.Property("KeyFields", &TLinkDesc::KeyFields, &TLinkDesc::SetKeyFields);
  c.Property("LinkID", &TLinkDesc::LinkID, &TLinkDesc::SetLinkID).Stored(&TLinkDesc::IsLinkIDStored);
  c.Property("LinkIDChain", &TLinkDesc::LinkIDChain, &TLinkDesc::SetLinkIDChain);
  // LinkListID and ListID share one getter and setter; only ListID is stored, so the value is not
  // written twice.
  c.Property("LinkListID", &TLinkDesc::LinkListID, &TLinkDesc::SetLinkListID).Stored(false);
  c.Property("ListID", &TLinkDesc::LinkListID, &TLinkDesc::SetLinkListID);
  c.Property("ListIDChain", &TLinkDesc::ListIDChain);
  c.Property("ListIDFieldName", &TLinkDesc::ListIDFieldName, &TLinkDesc::SetListIDFieldName);
  c.Property("LookupKeyFields", &TLinkDesc::LookupKeyFields, &TLinkDesc::SetLookupKeyFields)
      .Stored(&TLinkDesc::IsLookupKeyFieldsStored);
  c.Property("NextFieldName", &TLinkDesc::NextFieldName, &TLinkDesc::SetNextFieldName);
  c.Property("NextPropDesc", &TLinkDesc::NextPropDesc);
  c.Property("PriorFieldName", &TLinkDesc::PriorFieldName);
  c.Property("PriorPropDesc", &TLinkDesc::PriorPropDesc);
  c.Property("SourcePropDesc", &TLinkDesc::SourcePropDesc);
  c.Property("DisplayFieldNames", &TLinkDesc::DisplayFieldNames);
  c.Property("ListDesc", &TLinkDesc::ListDesc);
  c.Property("LookupDataSet", &TLinkDesc::LookupDataSet);
  c.Property("SourceFieldName", &TLinkDesc::SourceFieldName);
  c.Property("SourceListDesc", &TLinkDesc::SourceListDesc);
  c.template Implements<IrLinkDesc>();
}
QEL_RTTI(TLinkedPropDesc) {
  c.Property("ParentFieldLevel", &TLinkedPropDesc::ParentFieldLevel).Default(1);
  c.Property("ParentFieldName", &TLinkedPropDesc::ParentFieldName, &TLinkedPropDesc::SetParentFieldName);
  c.Property("PropertyName", &TLinkedPropDesc::PropertyName, &TLinkedPropDesc::SetPropertyName)
      .Stored(&TLinkedPropDesc::IsPropertyNameStored);
  c.Property("SelfFieldName", &TLinkedPropDesc::SelfFieldName, &TLinkedPropDesc::SetSelfFieldName);
}

namespace {

// Does `text` begin with `key`; "*" matches anything.
bool MatchesKey(const std::string& text, const std::string& key) {
  // A plain prefix test that knows nothing of separators: "A" matches "A;B" and also "AB", and an
  // empty key matches everything, just as "*" does.
  return key == "*" || text.starts_with(key);
}

// The ";"-separated parts of `text` into `parts`, the last of them into
// `last` and the parts joined again into `joined`.
void SplitFieldList(const std::string& text, TStringList* parts, std::string& last, std::string& joined) {
  parts->Clear();
  // The condition guards only against empty text; the loop ends at the break after the last part.
  // "A;B" gives the parts A and B, with B as the last, while "A;" gives A and an empty part, so
  // the last is empty.
  for (std::size_t start = 0; !text.empty();) {
    const std::size_t semicolon = text.find(';', start);
    parts->Add(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  last = parts->Count() > 0 ? parts->Strings(parts->Count() - 1) : std::string();
  joined.clear();
  for (int i = 0; i < parts->Count(); ++i) joined += (i ? ";" : "") + parts->Strings(i);
}

// A field stands for the data set it belongs to; an instance of another class gives nil, which the
// accessors below treat as "no field".
TDataSet* DataSetOf(TObject* instance) {
  if (auto* field = ClassOrNil<TField>(instance)) return field->DataSet();
  return ClassOrNil<TDataSet>(instance);
}

}  // namespace

// ---- TLinkedListDesc ----------------------------------------------------------------------

TLinkedListDesc::TLinkedListDesc(TCollection* collection)
    : TDBListDesc(collection), links_(Create<TLinkList>(this)) {}

TLinkedListDesc::~TLinkedListDesc() {
  // The links go while this object is still whole: each one's destructor hands its source field a
  // fresh link, and those fields may belong to this very list, whose field descriptors are freed
  // later by the base class.
  lookupCache_.reset();
  FreeAndNil(links_);
}

// The item class given here is what makes the unchecked casts in LinkedProps() and LinkedProp()
// valid.
TFieldDescList* TLinkedListDesc::CreateProps() {
  return Create<TLinkedPropDescList>(this, TLinkedPropDesc::StaticClass());
}

TLinkedPropDescList* TLinkedListDesc::LinkedProps() const {
  return static_cast<TLinkedPropDescList*>(Props());
}

void TLinkedListDesc::DeclareScriptClass(const std::string& parentName, const std::string& className) {
  // Cls() then stays as it was, and while it is nil DeclareProperty adds no script properties for
  // this list's fields.
  if (className.empty()) return;
  ICls* parent = FindScriptClass(parentName);
  if (!parent) parent = DeclareScriptType(nullptr, parentName);
  // Until the class itself is declared, Cls() answers with its parent.
  cls_ = parent;
  cls_ = DeclareScriptType(parent, className);
}

TQELLookupList* TLinkedListDesc::GetLookupCache(const std::string& keyFieldNames) {
  if (!lookupCache_) lookupCache_.reset(Create<TQELLookupList>(keyFieldNames));
  return lookupCache_.get();
}

// Searches the outgoing side, the links of this list's own fields; TLinkList::LinkedFieldAt
// searches the incoming side.
TLinkedPropDesc* TLinkedListDesc::FindLinkedField(const std::string& key) const {
  TLinkedPropDescList* props = LinkedProps();
  for (int i = 0; i < props->Count(); ++i) {
    TLinkedPropDesc* prop = props->LinkedProp(i);
    if (prop->Link()->ListDesc() && MatchesKey(prop->Link()->LinkIDChain(), key)) return prop;
  }
  return nullptr;
}

// ---- The typed collections ------------------------------------------------------------------

TLinkedPropDesc* TLinkedPropDescList::LinkedProp(int index) const {
  return static_cast<TLinkedPropDesc*>(Items(index));
}

TLinkedPropDesc* TLinkedPropDescList::FindLinkedProp(const std::string& name) const {
  return static_cast<TLinkedPropDesc*>(FindItem(name));
}

TLinkedPropDesc* TLinkedPropDescList::GetOrAddLinkedProp(const std::string& name) {
  return static_cast<TLinkedPropDesc*>(GetOrAdd(name));
}

// An item class passed in must be TLinkedListDesc or a descendant, because the accessors below
// cast without a check.
TLinkedDescList::TLinkedDescList(TClass itemClass)
    : TDBDescList(itemClass ? itemClass : TLinkedListDesc::StaticClass()) {}

TLinkedListDesc* TLinkedDescList::LinkedListAt(int index) const {
  return static_cast<TLinkedListDesc*>(ItemAt(index));
}

TLinkedListDesc* TLinkedDescList::FindLinkedList(const std::string& name) const {
  return static_cast<TLinkedListDesc*>(FindItem(name));
}

TLinkedListDesc* TLinkedDescList::GetOrAddLinkedList(const std::string& name) {
  return static_cast<TLinkedListDesc*>(GetOrAdd(name));
}

// ---- TLinkList ------------------------------------------------------------------------------

TLinkList::TLinkList(TLinkedListDesc* ownerList)
    : TCoCollection(TLinkDesc::StaticClass()), ownerList_(ownerList) {}

TLinkList::~TLinkList() {
  if (TDataSet* dataSet = lookupDataSet_) {
    // Cleared before the delete, so that a removal notice arriving while the data set is being
    // freed finds nothing left to match.
    lookupDataSet_ = nullptr;
    dataSet->Close();
    delete dataSet;
  }
}

TLinkDesc* TLinkList::Link(int index) const { return static_cast<TLinkDesc*>(Items(index)); }

TDataSet* TLinkList::LookupDataSet() {
  // Without a factory the result is nil but nothing is remembered, so a later call tries again
  // once RootEnv has one.
  if (lookupDataSet_ || !RootEnv || !RootEnv->DataSets) return lookupDataSet_;
  lookupDataSet_ = RootEnv->DataSets->CreateDataSet(dskSPList, ownerList_->GetItemComponent());
  CoLinkObjects(this, lookupDataSet_);
  return lookupDataSet_;
}

// The data set's owner is the list's component, which can free it before this collection goes.
// Forgetting the pointer here keeps the destructor from closing and deleting it a second time.
void TLinkList::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && lookupDataSet_ && IsCoComponentOf(component, lookupDataSet_))
    lookupDataSet_ = nullptr;
}

TLinkedPropDesc* TLinkList::LinkedFieldAt(const std::string& key, int index) const {
  for (int i = 0; i < Count(); ++i) {
    TLinkDesc* link = Link(i);
    // The index counts matching links only, since the decrement runs only after a match. With
    // index 1 and matches at positions 0 and 2, position 0 lowers it to 0, position 1 leaves it
    // alone and position 2 is returned.
    if (MatchesKey(link->LinkIDChain(), key) && index-- == 0) return link->SourcePropDesc();
  }
  return nullptr;
}

// Uses the same test as LinkedFieldAt, so the indexes from 0 to this count less one are the ones
// that find a link there.
int TLinkList::LinkedFieldCount(const std::string& key) const {
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (MatchesKey(Link(i)->LinkIDChain(), key)) ++count;
  return count;
}

// ---- TLinkDesc ------------------------------------------------------------------------------

TLinkDesc::TLinkDesc(TCollection* collection)
    : TCoCollectionItem(collection),
      keyFieldList_(std::make_unique<TStringList>()),
      listFields_(std::make_unique<TStringList>()) {}

TLinkDesc::~TLinkDesc() {
  // A field is never without its link: one freed with the list it pointed
  // to leaves a fresh one behind.
  if (TLinkedPropDesc* source = source_) {
    source_ = nullptr;
    // Nothing is carried over: the fresh link is in no collection, so its ListDesc() is nil, and
    // its key fields, identifiers and neighbours are empty until they are set again.
    auto* fresh = Create<TLinkDesc>(nullptr);
    fresh->source_ = source;
    source->link_ = fresh;
  }
}

std::string TLinkDesc::SourceFieldName() const { return source_ ? source_->Name() : std::string(); }

TLinkedListDesc* TLinkDesc::SourceListDesc() const { return source_ ? source_->GetListDesc() : nullptr; }

TLinkedListDesc* TLinkDesc::ListDesc() const {
  // The collection is the only record of the linked list, so SetCollection changes the answer
  // here, in LinkListID() and in LookupDataSet() together.
  auto* links = ClassOrNil<TLinkList>(Collection());
  return links ? links->OwnerList() : nullptr;
}

TDataSet* TLinkDesc::LookupDataSet() const {
  auto* links = ClassOrNil<TLinkList>(Collection());
  return links ? links->LookupDataSet() : nullptr;
}

// Returns more than SetKeyFields stored: the field's own name is added at the end. With "FIRMID"
// stored on field GOODSID the result is "FIRMID;GOODSID". With nothing stored, the prior field's
// result comes first, so A followed by B gives "A;B" for B. KeyParam() and KeyFieldList() hold the
// stored part alone.
std::string TLinkDesc::KeyFields() const {
  std::string text = keyFields_;
  if (text.empty() && prior_) text = prior_->Link()->KeyFields();
  const std::string name = SourceFieldName();
  return text.empty() ? name : text + ";" + name;
}

void TLinkDesc::SetKeyFields(const std::string& text) {
  // Every stored form is derived from the upper-case text: "a;b" leaves B in keyField_ and "A;B"
  // in keyParam_.
  keyFields_ = UpperCase(text);
  SplitFieldList(keyFields_, keyFieldList_.get(), keyField_, keyParam_);
}

void TLinkDesc::SetLookupKeyFields(const std::string& text) {
  lookupKeyFields_ = UpperCase(text);
  SplitFieldList(lookupKeyFields_, listFields_.get(), lookupKeyField_, lookupKeyParam_);
}

void TLinkDesc::SetLookupKeyFieldsChecked(const std::string& text) {
  TLinkedListDesc* list = ListDesc();
  // The check needs a list whose fields are known. One that SetLinkListID has just added is still
  // empty, so the text is then taken as it stands.
  if (list && list->Props()->Count() > 0 && !list->Props()->FindItem(text) &&
      !list->PrimaryFields().empty())
    SetLookupKeyFields(list->PrimaryFields());
  else
    SetLookupKeyFields(text);
}

std::string TLinkDesc::LinkListID() const {
  TLinkedListDesc* list = ListDesc();
  return list ? list->Name() : std::string();
}

void TLinkDesc::SetLinkListID(const std::string& text) {
  // The whole text is kept as the chain, but only its first part picks the linked list: "A;B" puts
  // the link among those of A.
  listIDChain_ = text;
  if (text.empty()) {
    // Leaves the link outside any list; its field still owns it.
    SetCollection(nullptr);
    return;
  }
  // With no default list the chain text is recorded and the link stays in the collection it was
  // in.
  if (!DefaultDescList) return;
  auto* list = ClassOrNil<TLinkedListDesc>(DefaultDescList->GetOrAdd(text.substr(0, text.find(';'))));
  if (list && Collection() != list->Links()) SetCollection(list->Links());
}

void TLinkDesc::SetListIDFieldName(const std::string& text) {
  if (!text.empty()) {
    // The display part stays in the stored name too, which lets Assign get the display fields back
    // by passing this text through the setter again. "GOODSLISTID.NAME)" sets them to "NAME".
    listIDFieldName_ = text;
    // "field.display fields)": the part after the point, its last
    // character dropped, names the fields to show.
    if (std::size_t point = text.find('.'); point != std::string::npos) {
      std::string shown = text.substr(point + 1);
      if (!shown.empty()) shown.pop_back();
      displayFieldNames_ = shown;
    }
    return;
  }
  const std::string name = SourceFieldName();
  const std::size_t id = name.find("ID");
  // A name without "ID" is kept whole, so CODE gives CODELISTID; a link without a field has an
  // empty name and gives LISTID.
  if (id != std::string::npos && id + 2 == name.size()) listIDFieldName_ = name.substr(0, id) + "LISTID";
  else listIDFieldName_ = name + "LISTID";
}

void TLinkDesc::SetNextPropDesc(TLinkedPropDesc* field) {
  // A field that already comes before this one keeps its own prior. With A before B, making A the
  // next of B must not make B the prior of A, or KeyFields() could call itself back and forth
  // between the two without end.
  if (field && field != prior_) {
    field->Link()->prior_ = source_;
    field->Link()->priorFieldName_ = SourceFieldName();
  }
  next_ = field;
}

void TLinkDesc::SetLinkData(const std::string& linkListID, const std::string& lookupKeyFields,
                            const std::string& keyFields, const std::string& listIDFieldName,
                            const std::string& nextFieldName, const std::string& linkID) {
  // Has to come first, because the key and field columns are applied only to a link that is in a
  // collection. The link identifier is stored in either case.
  SetLinkListID(linkListID);
  if (Collection()) {
    SetLookupKeyFields(lookupKeyFields);
    SetKeyFields(keyFields);
    // An empty lookup column falls back to the same key that a new field's link starts with.
    if (lookupKeyField_.empty()) SetLookupKeyFields("ROOTID");
    SetListIDFieldName(listIDFieldName);
    nextFieldName_ = nextFieldName;
  }
  linkID_ = linkID;
}

// Joins this link to the same linked list as the other, or takes it out when the other has none.
// The source field, the key fields and the prior and next pointers remain this link's own.
void TLinkDesc::Assign(TPersistent* source) {
  auto* other = ClassOrNil<TLinkDesc>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  SetLinkListID(other->LinkListID());
  linkID_ = other->linkID_;
  linkIDChain_ = other->linkIDChain_;
  // Goes through the setter so that the split parts are rebuilt along with the text.
  SetLookupKeyFields(other->lookupKeyFields_);
  nextFieldName_ = other->nextFieldName_;
  SetListIDFieldName(other->listIDFieldName_);
}

std::string TLinkDesc::GetDisplayName() const {
  const std::string name = SourceFieldName();
  return linkID_ + ":" + linkIDChain_ + ". " + name + " -> " + name;
}

std::string TLinkDesc::GetDisplayFields() {
  // Names taken from this link's ListIDFieldName win over those of the linked list.
  if (!displayFieldNames_.empty()) return displayFieldNames_;
  auto* links = ClassOrNil<TLinkList>(Collection());
  return links ? links->DisplayFieldNames() : std::string();
}

bool TLinkDesc::IsLinkIDStored() const { return !source_ || linkID_ != source_->PropertyName(); }

// ---- TLinkedPropDesc ------------------------------------------------------------------------

TLinkedPropDesc::TLinkedPropDesc(TCollection* collection) : TDBPropDesc(collection) {
  // Made in no collection, so the field links to nothing until SetLinkListID names a list.
  link_ = Create<TLinkDesc>(nullptr);
  link_->source_ = this;
  link_->SetLookupKeyFields("ROOTID");
}

TLinkedPropDesc::~TLinkedPropDesc() {
  // Freed by its field, a link leaves nothing behind.
  link_->source_ = nullptr;
  delete link_;
}

TLinkedListDesc* TLinkedPropDesc::GetListDesc() const {
  auto* props = ClassOrNil<TFieldDescList>(Collection());
  return props ? ClassOrNil<TLinkedListDesc>(props->OwnerDesc()) : nullptr;
}

void TLinkedPropDesc::SetParentFieldName(const std::string& text) {
  // "..parentid" has two points, giving level 3 and the name PARENTID; "parentid" gives level 1,
  // and so does an empty text, with an empty name.
  std::size_t points = 0;
  while (points < text.size() && text[points] == '.') ++points;
  parentFieldLevel_ = static_cast<Integer>(points) + 1;
  parentFieldName_ = UpperCase(text.substr(points));
}

void TLinkedPropDesc::SetPropertyName(const std::string& text) {
  if (text == propertyName_) return;
  propertyName_ = text;
  // A property name equal to the field's name needs no second script property, as fieldProperty_
  // is the slot for that name.
  if (propertyName_ != Name()) DeclareProperty(propertyName_, namedProperty_);
  else namedProperty_ = nullptr;
}

void TLinkedPropDesc::RenameField(const std::string& name) {
  // Taken before SetName, since the two comparisons below must find what still carries the old
  // name. SetName in turn must precede SetPropertyName, which compares with Name(): renaming A to
  // B with PropertyName A then ends with both equal and no separate named property.
  const std::string oldName = Name();
  SetName(name);
  GetItemComponent()->SetNameNoCheck(name);
  DeclareProperty(name, fieldProperty_);
  if (propertyName_ == oldName) SetPropertyName(name);
  if (link_->linkID_ == oldName) link_->linkID_ = name;
}

void TLinkedPropDesc::DeclareProperty(const std::string& name, ICompItem*& slot) {
  TLinkedListDesc* list = GetListDesc();
  // Does nothing for a field outside a list, for a list without a script class, or when the slot
  // is already filled.
  if (name.empty() || !list || !list->Cls() || slot) return;
  ICls* cls = list->Cls();
  // An item the class already has under this name is left in place, and the slot stays nil.
  if (cls->HasItem(name)) return;
  slot = cls->AddPropCalls(name + ":Variant", EventOf<&TLinkedPropDesc::GetFieldValue>(this),
                           EventOf<&TLinkedPropDesc::SetFieldValue>(this));
}

// When the instance is itself a field, the value still comes from the field called Name() in the
// same data set, not from the instance. An unknown instance or a missing field gives an empty
// Variant.
void TLinkedPropDesc::GetFieldValue(Variant& result, TObject* instance, std::span<Variant>) {
  result = Variant();
  TDataSet* dataSet = DataSetOf(instance);
  TField* field = dataSet ? dataSet->FindField(Name()) : nullptr;
  if (!field) return;
  if (field->Is<TStringField>()) result = field->AsString();
  else if (field->Is<TLargeintField>()) result = static_cast<Integer>(field->AsLargeInt());
  else if (field->Is<TIntegerField>()) result = field->AsInteger();
  else if (field->Is<TFloatField>()) result = field->AsFloat();
  else if (field->Is<TBooleanField>()) result = field->AsBoolean();
  else if (field->Is<TDateTimeField>()) result = VarFromDateTime(field->AsDateTime());
  else if (field->Is<TBCDField>()) result = field->AsCurrency();
  else result = field->Value();
}

void TLinkedPropDesc::SetFieldValue(Variant&, TObject* instance, std::span<Variant> args) {
  TDataSet* dataSet = DataSetOf(instance);
  TField* field = dataSet ? dataSet->FindField(Name()) : nullptr;
  // A write without a matching field is dropped silently, just as a read gives an empty value.
  if (!field) return;
  const Variant& value = HandlerArg(args, 0);
  // Numeric fields receive the value converted to a double; the others get the Variant as it is.
  if (field->Is<TNumericField>()) SetFieldFloat(field, value.AsDouble());
  else field->SetValue(value);
}

}  // namespace qel
