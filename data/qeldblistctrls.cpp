/*
 * Ties the fields of a data set to the property descriptors of a list descriptor and lets the data
 * set change that list while it is open. A field list change makes a property control for a field
 * and links it to the controls it depends on; a property change then writes formats, titles and
 * visibility to the fields. Record and scroll events read the row's list ID field, and a new name
 * there swaps the descriptor and starts the formatting again. Lists can also be found through a
 * link to a master, and the same descriptors drive the defaults of a new record, record copying
 * and the checks on required fields. Re-entry is held off by flags that must be dropped on
 * exceptions too, because data events arrive while fields are being changed.
 */
#include "data/qeldblistctrls.h"

#include <algorithm>

#include "core/qelcls.h"
#include "core/qelco.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qelblobutil.h"
#include "data/qelcounter.h"
#include "data/qellib.h"
#include "data/qellinkdesc.h"
#include "data/qelsearchobj.h"
#include "data/qelvalues.h"
#include "platform/classes/streams.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

// Caption, ParentFieldName and Search are registered with a getter alone, since they are derived
// from the descriptor or the field at each read.
QEL_RTTI(TPropControl) {
  c.Property("Caption", &TPropControl::Caption);
  c.Property("ParentFieldName", &TPropControl::ParentFieldName);
  c.Property("Search", &TPropControl::Search);
  c.Implements<IPropControl>();
  c.Implements<IrPropControl>();
}
QEL_RTTI(TClsListControl) {
  c.Property("AssignTitles", &TClsListControl::AssignTitles, &TClsListControl::SetAssignTitles).Default(true);
  c.Property("SubList", &TClsListControl::SubList, &TClsListControl::SetSubList).Default(false);
  c.Property("SubListField", &TClsListControl::SubListField);
  c.Property("ListKey", &TClsListControl::ListKey);
}
QEL_RTTI(TDBListControl) {
  c.Property("LinkBase", &TDBListControl::LinkBase, &TDBListControl::SetLinkBase).Default(lbNone);
  c.Property("LinkID", &TDBListControl::LinkID, &TDBListControl::SetLinkID);
  c.Property("OnGetLinkBase", &TDBListControl::OnGetLinkBase, &TDBListControl::OnGetLinkBase);
}
QEL_RTTI(TListControl) {
  c.Implements<IListControl>();
  c.Implements<IrListControl>();
  c.Implements<ISearchDataSet>();
}
QEL_RTTI(TListControls) {}

namespace {

// "-LISTID-": the field that names the list of a row.
constexpr const char* kListIDField = "-LISTID-";

// True for text that sorts after a single space, so an empty string and " " both count as no
// format, while "0.00" counts as one.
bool Above(const std::string& text) { return text > " "; }

// Accepts null so that ApplyFieldProps can pass the result of a failed FindPropDesc straight in.
TFieldView* DefaultViewOf(TPropDesc* desc) { return desc ? desc->Field() : nullptr; }

}  // namespace

// ---- TPropControl ---------------------------------------------------------------------------

TPropControl::~TPropControl() = default;

// The descriptor's name wins over the field's label; the literal text is returned when the control
// has neither.
std::string TPropControl::Caption() const {
  if (TPropDesc* desc = PropDesc()) return desc->DisplayName();
  TField* field = Field();
  return field ? field->DisplayLabel() : std::string("(Field = nil)");
}

std::string TPropControl::ParentFieldName() const {
  TPropDesc* desc = PropDesc();
  return desc ? desc->ParentFieldName() : std::string();
}

bool TPropControl::Search() const {
  TPropDesc* desc = PropDesc();
  return desc && desc->Search();
}

// Null is allowed and just clears the pointer. The control is held as a plain pointer, which
// Notification resets when the component behind it is removed.
void TPropControl::SetMasterControl(TPropControl* control) {
  master_ = control;
  if (control) CoLinkObjects(this, control);
}

void TPropControl::SetSourceControl(TPropControl* control) {
  source_ = control;
  if (control) CoLinkObjects(this, control);
}

// Null and a control already in the list are ignored, so ListFieldChanged writes to a dependant
// once per change.
void TPropControl::AddDependant(TPropControl* control) {
  if (!control || std::find(dependants_.begin(), dependants_.end(), control) != dependants_.end()) return;
  dependants_.push_back(control);
  CoLinkObjects(this, control);
}

// Clears the control from each role, because one control can be a source and a dependant at the
// same time.
void TPropControl::Forget(TPropControl* control) {
  if (master_ == control) master_ = nullptr;
  if (source_ == control) source_ = nullptr;
  dependants_.erase(std::remove(dependants_.begin(), dependants_.end(), control), dependants_.end());
}

void TPropControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // The braces copy both pointers before the loop starts, so Forget may clear master_ and source_
  // without disturbing it. If both name the same control, the second Forget finds nothing to do.
  for (TPropControl* held : {master_, source_})
    if (held && IsCoComponentOfItem(component, held)) Forget(held);
  // Counts down because Forget erases from this vector: the entries that move down have already
  // been visited.
  for (std::size_t i = dependants_.size(); i-- > 0;)
    if (IsCoComponentOfItem(component, dependants_[i])) Forget(dependants_[i]);
}

// The descriptor is handed out as an interface only while it has an owner; otherwise the caller
// gets null, as in GetDisplayedFieldDesc.
IrPropDesc* TPropControl::GetPropDesc() {
  TPropDesc* desc = PropDesc();
  return desc && desc->Owner() ? desc : nullptr;
}

IrDisplayedFieldDesc* TPropControl::GetDisplayedFieldDesc() {
  TPropDesc* desc = PropDesc();
  return desc && desc->Owner() ? desc : nullptr;
}

bool TPropControl::HasDescComponent() {
  TPropDesc* desc = PropDesc();
  return desc && desc->Owner();
}

// An index outside the descriptor's views gives null rather than an error, so callers can ask for
// a view that the descriptor does not have.
TFieldView* TPropControl::ViewOf(int view) const {
  TPropDesc* desc = PropDesc();
  if (!desc) return nullptr;
  TFieldViews* views = desc->FieldViews();
  if (!views || view < 0 || view >= views->Count()) return nullptr;
  return views->Items(view);
}

// A view width of 0 or less means not set and falls back to the width of the field, then to 0
// without a field.
int TPropControl::GetDisplayWidth(int view) {
  if (TFieldView* fieldView = ViewOf(view); fieldView && fieldView->DisplayWidth() > 0)
    return fieldView->DisplayWidth();
  TField* field = Field();
  return field ? field->DisplayWidth() : 0;
}

// With a descriptor the view decides alone, and a missing view means hidden. The field's own
// Visible counts only when there is no descriptor.
bool TPropControl::GetPropertyVisible(int view) {
  if (PropDesc()) {
    TFieldView* fieldView = ViewOf(view);
    return fieldView && fieldView->PropertyVisible();
  }
  TField* field = Field();
  return field && field->Visible();
}

bool TPropControl::GetVisible(int view) {
  if (PropDesc()) {
    TFieldView* fieldView = ViewOf(view);
    return fieldView && fieldView->Visible();
  }
  TField* field = Field();
  return field && field->Visible();
}

// Goes through the interface first and then checks the class, so an object whose property control
// is of another class gives null.
TPropControl* PropControlOf(TObject* object) {
  IrPropControl* control = GetPropControl(object);
  return control ? ClassOrNil<TPropControl>(control->GetPropControlObject()) : nullptr;
}

TPropDesc* GetPropDescOf(TObject* object) {
  IrPropControl* control = GetPropControl(object);
  return control ? ClassOrNil<TPropDesc>(control->GetFieldDescObject()) : nullptr;
}

// ---- TClsListControl ------------------------------------------------------------------------

TClsListControl::TClsListControl(TComponent* dataSet) : TQELLocationControl(dataSet) {}

std::string TClsListControl::ListID() const {
  TListDesc* list = ListDesc();
  return list ? list->Name() : std::string();
}

Integer TClsListControl::ListKey() const {
  TListDesc* list = ListDesc();
  return list ? list->ListKey() : 0;
}

// A data set owner that offers IDescListRef supplies the registry, and its answer is returned even
// when null. CurrentDescList is used only when the owner offers no such interface.
TQELDescList* TClsListControl::Registry() const {
  TDataSet* dataSet = DataSet();
  IDescListRef* ref = nullptr;
  if (dataSet && dataSet->Owner() && GetObjIntf(dataSet->Owner(), IDescListRef::IID, reinterpret_cast<void**>(&ref)) && ref)
    return ref->GetDescListObject();
  return CurrentDescList();
}

// Walks the lists in order and takes the first with this key. An unknown key clears the descriptor
// instead of keeping the old one.
void TClsListControl::SetObjectDescByID(Integer key) {
  TQELDescList* registry = Registry();
  TDescList* lists = registry ? registry->Lists() : nullptr;
  for (int i = 0; lists && i < lists->Count(); ++i) {
    TListDesc* list = ListDescByIndex(lists, i);
    if (list && list->ListKey() == key) {
      SetObjectDesc(list);
      return;
    }
  }
  SetObjectDesc(nullptr);
}

void TClsListControl::SetObjectDescByName(const std::string& name) {
  TQELDescList* registry = Registry();
  SetObjectDesc(registry ? registry->FindListDesc(name) : nullptr);
}

// Takes a list descriptor, the component that holds one, or a field that names a list: text is
// looked up as a name, an integer as a key. Anything else clears the descriptor.
void TClsListControl::SetObjectDescByObject(TObject* object) {
  if (auto* list = ClassOrNil<TListDesc>(object)) {
    SetObjectDesc(list);
  } else if (auto* component = ClassOrNil<TQELDataListDesc>(object)) {
    SetObjectDesc(component->GetListDesc());
  } else if (auto* field = ClassOrNil<TField>(object); field && field->DataType() == ftString) {
    SetObjectDescByName(Trim(field->AsString()));
  } else if (field && field->DataType() == ftInteger) {
    SetObjectDescByID(field->AsInteger());
  } else {
    SetObjectDesc(nullptr);
  }
}

void TClsListControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == subListField_) subListField_ = nullptr;
}

void TClsListControl::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deFieldListChange) {
    // An event whose info is neither the data set nor the current descriptor is ignored, so a
    // property change meant for something else does not reformat the fields.
    BindPropControls();
  } else if (event == dePropertyChange &&
             (info == reinterpret_cast<std::intptr_t>(DataSet()) ||
              (ObjectDesc() && info == reinterpret_cast<std::intptr_t>(ObjectDesc())))) {
    // Writing field properties can raise further events. The flag stops this step from entering
    // itself, and TDBListControl::DataEvent also stays idle while it is up.
    if (!RaiseFlag(dfFormatEvent)) return;
    try {
      ApplyFieldProps();
    } catch (...) {
      // Without this an exception would leave the flag up, and later property changes would be
      // ignored.
      DropFlag(dfFormatEvent);
      throw;
    }
    DropFlag(dfFormatEvent);
  }
}

namespace {

// The field's property control; made for a field without a control chain.
TPropControl* EnsurePropControl(TClsListControl* control, TField* field) {
  // A field that has a chain but no TPropControl in it gives null here, and BindPropControls
  // passes over it.
  if (field->VCLComObject()) return PropControlOf(field);
  auto* prop = Create<TPropControl>(field);
  control->AddFieldControl(prop);
  return prop;
}

}  // namespace

// Gives the fields their descriptors and builds the links that ListFieldChanged later follows. It
// can run again after each field list change, because links that already exist are kept and
// AddDependant drops duplicates.
void TClsListControl::BindPropControls() {
  TListDesc* list = ListDesc();
  TDataSet* dataSet = DataSet();
  if (!list || !dataSet) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    TPropControl* prop = EnsurePropControl(this, field);
    if (!prop) continue;
    TPropDesc* desc = list->FindPropDesc(field->FieldName());
    // Set even when desc is null, so a field unknown to the current list does not keep the
    // descriptor of the previous one.
    prop->SetObjectDesc(desc);
    if (!desc) continue;
    // A sub list field that is already set stays. The free notification lets Notification clear
    // the pointer when the field goes away.
    if (!subListField_ && AnsiSameText(field->FieldName(), kListIDField)) {
      subListField_ = field;
      field->FreeNotification(GetItemComponent());
    }
    const std::string& self = desc->SelfFieldName();
    // For a field such as "DEPTID.NAME" with the parent DEPTID, the control of DEPTID becomes the
    // master and this control becomes its source. DEPTID is also the dependant, so a change of the
    // shown name is passed on to the key.
    if (self.find('.') != std::string::npos && !desc->ParentFieldName().empty()) {
      if (!prop->MasterControl()) {
        TField* parent = dataSet->FindField(desc->ParentFieldName());
        // A parent that has no property control yet leaves this field unlinked; the next field
        // list change tries again, because the master is still missing then.
        if (TPropControl* master = parent ? PropControlOf(parent) : nullptr) {
          prop->SetMasterControl(master);
          master->SetSourceControl(prop);
          prop->AddDependant(master);
        }
      }
    } else if (!self.empty() && self.find('.') == std::string::npos && !prop->SourceControl()) {
      TField* sourceField = dataSet->FindField(self);
      if (TPropControl* source = sourceField ? PropControlOf(sourceField) : nullptr) {
        prop->SetSourceControl(source);
        source->AddDependant(prop);
      }
    }
  }
  // Sent once after the loop, so listeners see the finished links rather than each step.
  CallDataEvent(dataSet, deLayoutChange, 0);
}

// Needs an active data set and does nothing otherwise. It writes in two passes: order and tags by
// descriptor first, then the rest by field.
void TClsListControl::ApplyFieldProps() {
  TListDesc* list = ListDesc();
  TDataSet* dataSet = DataSet();
  if (!list || !dataSet || !dataSet->Active()) return;
  // Keeps the attached controls disabled until the method is left, whether it returns or throws.
  auto guard = AutoDisableControls(dataSet, true);
  TPropDescList* props = list->PropList();
  // Field order is settled in a pass of its own. SetFieldIndex moves fields, and doing that inside
  // the loop over field positions below could skip one field and visit another twice.
  for (int i = 0; i < props->Count(); ++i) {
    TPropDesc* desc = props->PropDesc(i);
    TField* field = dataSet->FindField(desc->Name());
    if (!field) continue;
    if (desc->Owner()) field->SetTag(desc->Owner()->Tag());
    if (assignTitles_)
      if (TFieldView* view = DefaultViewOf(desc)) SetFieldIndex(field, view->Index());
  }
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    TPropDesc* desc = list->FindPropDesc(field->FieldName());
    if (TPropControl* prop = PropControlOf(field)) prop->SetObjectDesc(desc);
    if (desc) {
      // When the field does not take a DisplayFormat, the same text is tried as its DisplayValues.
      if (Above(desc->DisplayFormat()) && !SetStrPropByName(field, "DisplayFormat", desc->DisplayFormat()))
        SetStrPropByName(field, "DisplayValues", desc->DisplayFormat());
      // A display format of exactly "dd.mm.yyyy" suppresses the edit format and the edit mask
      // alike.
      if (Above(desc->EditFormat()) && desc->DisplayFormat() != "dd.mm.yyyy" &&
          !SetStrPropByName(field, "EditFormat", desc->EditFormat()))
        SetStrPropByName(field, "EditMask", desc->EditFormat());
      // Required is only ever raised here. A field that is already required stays so even if its
      // descriptor does not ask for it.
      if (desc->Required()) field->SetRequired(true);
    }
    if (assignTitles_) {
      TFieldView* view = DefaultViewOf(desc);
      // While titles are assigned, a field without a descriptor or without a view is hidden, so
      // the list decides which columns are shown.
      field->SetVisible(desc && view && view->Visible());
      if (desc) {
        if (view) field->SetDisplayWidth(view->DisplayWidth());
        field->SetDisplayLabel(desc->DisplayLabel());
      }
    }
  }
  CallDataEvent(dataSet, deLayoutChange, 0);
}

namespace {

// Gives null when the data set has no field class for the type; the callers skip such a property.
TField* NewField(TDataSet* dataSet, const std::string& name, TFieldType type, int size, TFieldKind kind) {
  TClass cls = dataSet->GetFieldClass(type);
  if (!cls) return nullptr;
  auto* field = static_cast<TField*>(CreateComponent(cls, dataSet));
  try {
    // Only texts have a size; the size a descriptor declares for a number
    // ("=N10") is its display width.
    if (size > 0 && (type == ftString || type == ftWideString || type == ftFixedChar)) field->SetSize(size);
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    // Joining the data set comes last, so it receives a field whose size, name and kind are
    // already set.
    field->SetDataSet(dataSet);
  } catch (...) {
    // The half-built field is deleted before the exception goes on, so none is left behind.
    delete field;
    throw;
  }
  return field;
}

// The key fields a lookup field reads, one for each lookup key field of the
// linked list: a link whose key text already names its own field ("DEPTID"
// on the field DEPTID) gives "DEPTID;DEPTID", and two values never match the
// one key of the list, so the shown name would stay empty while the key is
// set. The last names pair with the lookup keys.
std::string LookupKeyOf(const std::string& keyFields, const std::string& lookupKeyFields) {
  // The number of names is the number of semicolons plus one, so an empty text counts as one name.
  const std::size_t wanted = static_cast<std::size_t>(std::count(lookupKeyFields.begin(), lookupKeyFields.end(), ';')) + 1;
  std::size_t at = keyFields.size();
  // Scans backwards for the separator in front of the last wanted names. With "DEPTID;DEPTID" and
  // one lookup key it stops at 7 and returns "DEPTID"; "A;B;C" with two keys gives "B;C". With
  // fewer names than wanted the scan reaches 0 and the whole text is returned.
  for (std::size_t found = 0; at > 0; --at)
    if (keyFields[at - 1] == ';' && ++found == wanted) break;
  return at == 0 ? keyFields : keyFields.substr(at);
}

}  // namespace

// Opens the data sets behind the properties that CreateFieldsForProps would turn into lookup
// fields: those without a type of their own and with a dotted self name.
void TClsListControl::OpenLookupDataSets() {
  TListDesc* list = ListDesc();
  if (!list || ObjHasIntf(DataSet(), IHidenDataSet::IID)) return;
  TPropDescList* props = list->PropList();
  for (int i = 0; i < props->Count(); ++i) {
    const std::string& self = props->PropDesc(i)->SelfFieldName();
    const std::size_t dot = self.find('.');
    if (props->PropDesc(i)->FieldType() != ftUnknown || dot == std::string::npos) continue;
    TPropDesc* keyDesc = list->FindPropDesc(self.substr(0, dot));
    TLinkDesc* link = keyDesc ? keyDesc->Link() : nullptr;
    TDataSet* lookup = link ? link->LookupDataSet() : nullptr;
    // The comparison with DataSet() keeps a list that links to itself from opening its own data
    // set here.
    if (lookup && lookup != DataSet() && !lookup->Active()) lookup->Open();
  }
}

// Returns the number of fields created. A property whose field exists gets none, a typed one
// becomes a calculated field, an untyped one with a dotted self name becomes a lookup field, and
// others are passed over.
int TClsListControl::CreateFieldsForProps() {
  TListDesc* list = ListDesc();
  TDataSet* dataSet = DataSet();
  if (!list || !dataSet) return 0;
  const bool hidden = ObjHasIntf(dataSet, IHidenDataSet::IID);
  int count = 0;
  TPropDescList* props = list->PropList();
  for (int i = 0; i < props->Count(); ++i) {
    TPropDesc* desc = props->PropDesc(i);
    TField* existing = dataSet->FindField(desc->Name());
    if (existing) {
      // This is the one step that a hidden data set gets as well; new fields are never added to
      // it.
      if (desc->Required()) existing->SetRequired(true);
      continue;
    }
    if (hidden) continue;
    if (desc->FieldType() != ftUnknown) {
      TField* field = NewField(dataSet, desc->Name(), desc->FieldType(), desc->DataSize(), fkCalculated);
      if (!field) continue;
      // The handler is bound to the descriptor, so the descriptor has to outlive the field's use
      // of it. The cast is not checked: a descriptor with a default value must be a TDBPropDesc.
      if (!desc->DefaultValue().empty()) field->OnGetText = EventOf<&TDBPropDesc::GetDefaultText>(static_cast<TDBPropDesc*>(desc));
      ++count;
      continue;
    }
    const std::string& self = desc->SelfFieldName();
    const std::size_t dot = self.find('.');
    if (dot == std::string::npos) continue;
    // "DEPTID.NAME" splits into the key DEPTID, which must be a field of this data set and have a
    // link, and the result NAME, which is read from the linked list.
    const std::string keyName = self.substr(0, dot);
    const std::string resultName = self.substr(dot + 1);
    TField* keyField = dataSet->FindField(keyName);
    TPropDesc* keyDesc = list->FindPropDesc(keyName);
    TLinkDesc* link = keyDesc ? keyDesc->Link() : nullptr;
    TDataSet* lookup = keyField && link ? link->LookupDataSet() : nullptr;
    if (!lookup) continue;
    // Opened before FindField, since the result field supplies the type and size of the new field.
    if (!lookup->Active()) lookup->Open();
    TField* result = lookup->FindField(resultName);
    if (!result) continue;
    TField* field = NewField(dataSet, desc->Name(), result->DataType(), result->Size(), fkLookup);
    if (!field) continue;
    field->SetRequired(result->Required());
    // A link that names no key fields uses the part before the dot.
    field->SetKeyFields(LookupKeyOf(link->KeyFields().empty() ? keyName : link->KeyFields(), link->LookupKeyFields()));
    field->SetLookupKeyFields(link->LookupKeyFields());
    field->SetLookupResultField(resultName);
    field->SetLookupDataSet(lookup);
    // The lookup list is read once per opening rather than searched per row.
    field->SetLookupCache(true);
    ++count;
  }
  return count;
}

// ---- TDBListControl -------------------------------------------------------------------------

TQELLinkBase TDBListControl::LinkBase() {
  // The handler runs at each read and before the value is returned, so it can set LinkBase for
  // this very call. Callers that compare the value more than once should keep it in a local.
  if (OnGetLinkBase) OnGetLinkBase(this);
  return linkBase_;
}

// Text that is equal after trimming raises no event, so setting the same ID again costs nothing.
void TDBListControl::SetLinkID(const std::string& id) {
  const std::string trimmed = Trim(id);
  if (trimmed == linkID_) return;
  linkID_ = trimmed;
  CallDataEvent(DataSet(), dePropertyChange, reinterpret_cast<std::intptr_t>(this));
}

void TDBListControl::SetLinkIDTail(const std::string& tail) {
  const std::string trimmed = Trim(tail);
  if (trimmed == linkIDTail_) return;
  linkIDTail_ = trimmed;
  CallDataEvent(DataSet(), dePropertyChange, reinterpret_cast<std::intptr_t>(this));
}

// From another control of this kind only the title setting is taken; the link settings stay as
// they are.
void TDBListControl::Assign(TPersistent* source) {
  if (auto* other = ClassOrNil<TDBListControl>(source)) {
    SetAssignTitles(other->AssignTitles());
    return;
  }
  inherited::Assign(source);
}

void TDBListControl::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deDataSetScroll) lastScrollInfo_ = info;
  inherited::DataEvent(event, info);
  // Only these events can bring another row, or another value in it, and so another list ID.
  if (event != deRecordChange && event != deDataSetChange && event != deDataSetScroll) return;
  TDataSet* dataSet = DataSet();
  // Skipped while formats are being applied or a field is changing, and when there is no row to
  // read a list ID from.
  if (!dataSet || !dataSet->Active() || GetFlag(dfFormatEvent) || GetFlag(dfFieldChanging) || dataSet->IsEmpty())
    return;
  // Switching the list can raise data events of its own; the flag keeps them from starting a
  // second switch inside the first.
  if (!RaiseFlag(dfTableEvent)) return;
  bool switched = false;
  try {
    switched = UpdateLinkedList();
  } catch (...) {
    DropFlag(dfTableEvent);
    throw;
  }
  DropFlag(dfTableEvent);
  // Sent after the flag is dropped. The info is the new descriptor, which is what
  // TClsListControl::DataEvent looks for before it formats the fields.
  if (switched) CallDataEvent(dataSet, dePropertyChange, reinterpret_cast<std::intptr_t>(ObjectDesc()));
}

// Finds the list on the other end of the link. By link ID it is the list named in the current row;
// by link it is the list of the master data set. linkedList_ keeps the last answer, and a failed
// search resets it to null.
TListDesc* TDBListControl::GetLinkedListDesc() {
  TDataSet* dataSet = DataSet();
  switch (LinkBase()) {
    case lbLinkID: {
      TListDesc* list = ListDesc();
      if (!list || !dataSet || !dataSet->Active() || dataSet->IsEmpty()) return linkedList_ = nullptr;
      TPropDescList* props = list->PropList();
      for (int i = 0; i < props->Count(); ++i) {
        TLinkDesc* link = props->PropDesc(i)->Link();
        if (!link || !AnsiSameText(link->LinkID(), linkID_)) continue;
        TField* named = dataSet->FindField(link->ListIDFieldName());
        // Only the first property with this link ID is considered. If the data set lacks the field
        // that names its list, the result is null and no later property is tried.
        if (!named) break;
        const std::string text = Trim(named->AsString());
        // While the rows keep naming the same list, the search in the registry is saved.
        if (linkedList_ && linkedList_->Name() == text) return linkedList_;
        TQELDescList* registry = Registry();
        return linkedList_ = registry ? registry->FindListDesc(text) : nullptr;
      }
      return linkedList_ = nullptr;
    }
    case lbLink: {
      TDataSource* source = dataSet ? dataSet->DataSource() : nullptr;
      // The master is asked for its resolved list. If it is a TListControl without a list, it
      // first resolves its own, so the call can climb through a chain of masters.
      IrListControl* master = source ? GetListControl(source->DataSet()) : nullptr;
      return linkedList_ = master ? ClassOrNil<TListDesc>(master->GetListDescResolved()) : nullptr;
    }
    default:
      return linkedList_ = nullptr;
  }
}

// True only when the descriptor has really changed, because the caller then sends a property
// change.
bool TDBListControl::UpdateLinkedList() {
  TField* listField = GetSubListField();
  // An empty list ID keeps the current list.
  if (!listField || listField->AsString().empty()) return false;
  const std::string text = Trim(listField->AsString());
  if (text == ListID()) return false;
  TQELDescList* registry = Registry();
  TListDesc* candidate = registry ? registry->FindListDesc(text) : nullptr;
  // A name the registry does not know gives null. That clears a current list, but it is no switch
  // when there was none.
  if (candidate == ListDesc()) return false;
  SetObjectDesc(candidate);
  return true;
}

// Without a master, an open data set that has rows and a list searches by its root list; otherwise
// the links of the linked list are searched. If the first way finds nothing, the second is not
// tried.
TLinkedPropDesc* TDBListControl::FindLinkByTail(const std::string& tail) {
  TDataSet* dataSet = DataSet();
  const bool hasMaster = dataSet && dataSet->DataSource() && dataSet->DataSource()->DataSet();
  if (!AnsiSameText(linkID_, "Источник") && dataSet && !hasMaster && dataSet->Active() &&
      !dataSet->IsEmpty() && ListDesc()) {
    // Rows handled by this branch need a ROOTLISTID field, as FieldByName raises an error for a
    // missing one.
    const std::string rootList = dataSet->FieldByName("ROOTLISTID")->AsString();
    TQELDescList* registry = Registry();
    TDescList* lists = registry ? registry->Lists() : nullptr;
    for (int i = 0; lists && i < lists->Count(); ++i) {
      TPropDesc* rootId = lists->ListDesc(i)->PropList()->FindPropDesc("ROOTID");
      auto* linked = ClassOrNil<TLinkedPropDesc>(rootId);
      // The match is the first list whose ROOTID property links to the root list named in the row;
      // case does not matter.
      if (linked && AnsiSameText(linked->Link()->LinkListID(), rootList)) return linked;
    }
    return nullptr;
  }
  auto* linkedList = ClassOrNil<TLinkedListDesc>(GetLinkedListDesc());
  if (!linkedList) return nullptr;
  // Link ID "A" with the tail "B" is searched as "A;B", and with an empty tail as "A".
  return linkedList->Links()->LinkedFieldAt(tail.empty() ? linkID_ : linkID_ + ";" + tail, 0);
}

TLinkedPropDesc* TDBListControl::FindLinkForListID() {
  // Read once into a local, because LinkBase calls the OnGetLinkBase handler each time.
  const TQELLinkBase base = LinkBase();
  if (base != lbLinkID && base != lbLink) return nullptr;
  TLinkedPropDesc* found = FindLinkByTail(linkIDTail_);
  if (!found && !linkIDTail_.empty()) {
    // A tail that leads nowhere is given up: the link is searched without it, and the stored tail
    // is cleared so that later calls do not try it again.
    found = FindLinkByTail("");
    SetLinkIDTail("");
  }
  return found;
}

// Without a link, or with a link that has no list, the current list and position stay untouched.
void TDBListControl::ReopenOnLink(bool reopen) {
  TLinkedPropDesc* found = FindLinkForListID();
  TLinkedListDesc* list = found ? found->GetListDesc() : nullptr;
  if (!list) return;
  SetObjectDescByName(list->Name());
  Relocate(reopen);
}

// The names are either "*", which fills just the fields that are still null, or a list of names,
// whose fields get their default even over an existing value.
void TDBListControl::ApplyDefaults(const std::string& names) {
  TListDesc* list = ListDesc();
  auto* self = ClassOrNil<TListControl>(this);
  if (!list) return;
  const bool all = names == "*";
  if (all)
    if (TField* listField = GetSubListField()) SetFieldString(listField, ListID());
  TPropDescList* props = list->PropList();
  for (int i = 0; i < props->Count(); ++i) {
    TPropDesc* desc = props->PropDesc(i);
    // A TListControl finds the field through its field controls; other controls ask the data set
    // directly.
    TField* field = self ? self->FindFieldOrProp(desc->Name()) : DataSet()->FindField(desc->Name());
    if (!field) continue;
    if (all ? field->IsNull() : CheckNameList(desc->Name(), names)) ApplyDefault(field, desc);
  }
}

// Null when there is no running application or it gives no root for this data set.
TDataSet* TDBListControl::WindowValuesDataSet() {
  IrAppRoot* root = nullptr;
  if (RootEnv && RootEnv->App) RootEnv->App->GetAppRootOf(root, DataSet());
  return root ? root->ValuesDataSet() : nullptr;
}

// The first source that applies wins: the parent field, a window value, a keyword, the default
// text, and last a value chosen by the field's name.
void TDBListControl::ApplyDefault(TField* field, TPropDesc* desc) {
  if (!field || !desc) return;
  if (!desc->ParentFieldName().empty()) {
    // A parent that is named but not found is no error; the next sources are tried.
    if (TField* parent = FindMasterField(DataSet(), desc->ParentFieldName(), desc->ParentFieldLevel())) {
      AssignFieldValue(field, parent);
      return;
    }
  }
  const std::string& paramName = desc->ParamName();
  if (!paramName.empty() && paramName[0] == '@') {
    // For "@DEPT" the value DEPT is asked for, with the default value passed along. At most 99
    // characters of the name are used.
    SetFieldText(field, GetValueText(WindowValuesDataSet(), paramName.substr(1, 99), desc->DefaultValue()));
  } else if (!paramName.empty()) {
    // A parameter name that is no known keyword leaves the field as it is, and the default text is
    // not used either. "INC" is such a name: it takes effect in ListFieldChanged.
    ApplyDefaultKeyword(field, paramName);
  } else if (!desc->DefaultValue().empty() && !field->ReadOnly()) {
    // A read-only field does not take the default text but can still get a value by its name
    // below.
    SetFieldText(field, desc->DefaultValue());
  } else if (AnsiSameText(desc->Name(), "DATE") || AnsiSameText(desc->Name(), "ADATE")) {
    SetFieldDateTime(field, GetQELDefaultDate());
  } else if (AnsiSameText(desc->Name(), "PRICEMUL") || AnsiSameText(desc->Name(), "PRICEDIV")) {
    SetFieldInteger(field, 1);
  }
}

namespace {

bool IsDateType(TFieldType type) { return type == ftDate || type == ftDateTime; }

}  // namespace

// Expects text that is not empty, as ApplyDefault ensures. Keywords are compared in upper case,
// and one that does not suit the field's type mostly does nothing.
void TDBListControl::ApplyDefaultKeyword(TField* field, const std::string& text) {
  const std::string keyword = UpperCase(text);
  TDataSet* dataSet = DataSet();
  const TFieldType type = field->DataType();
  if (keyword.rfind("COUNTER", 0) == 0) {
    TQELCounter* counter = CurrentCounter();
    // Checked before the counter is used, so a field that already has a value takes no number.
    if (!counter || !field->IsNull()) return;
    // "COUNTER" means counter 0, and "COUNTER12" is cut after its seven letters and gives counter
    // 12.
    const Integer number = keyword == "COUNTER" ? 0 : StrToInt(keyword.substr(7, 10));
    counter->AssignToField(number, field);
  } else if (keyword == "CLEAR") {
    ClearField(field);
  } else if (keyword == "SPACE") {
    SetFieldString(field, "");
  } else if (keyword == "DATE") {
    if (IsDateType(type)) SetFieldDateTime(field, GetQELDefaultDate());
  } else if (keyword == "TIME") {
    if (type == ftTime || type == ftDateTime) SetFieldDateTime(field, Time());
  } else if (keyword == "NOW") {
    // In a field that is not a date with time, the moment is written as its plain number, in text
    // form.
    if (type == ftDateTime) SetFieldDateTime(field, Now());
    else SetFieldText(field, FloatToStr(Now()));
  } else if (keyword == "NOW0" || keyword == "NOW16" || keyword == "NOW41") {
    // The digits after "NOW" are passed on, so "NOW16" asks for TimeStampName(16). Only these
    // three forms are recognised.
    SetFieldText(field, TimeStampName(StrToInt(keyword.substr(3))));
  } else if (keyword == "PARENTDATE") {
    if (!IsDateType(type)) return;
    TDataSource* source = dataSet ? dataSet->DataSource() : nullptr;
    TDataSet* master = source ? source->DataSet() : nullptr;
    // The first of these names that the master has decides. If that field is null, 0 is written,
    // and neither the later names nor the default date are tried.
    for (const char* name : {"DATE", "ADATE", "DOCDATE"}) {
      if (TField* parent = master ? master->FindField(name) : nullptr) {
        SetFieldDateTime(field, parent->IsNull() ? 0 : parent->AsFloat());
        return;
      }
    }
    SetFieldDateTime(field, GetQELDefaultDate());
  } else if (keyword[0] == ':') {
    // Uses the text as given rather than the upper-case copy, so the parameter name keeps its
    // case.
    ParamToField(field, dataSet, text.substr(1));
  }
}

// ---- TListControl ---------------------------------------------------------------------------

TListControl::~TListControl() = default;

std::int32_t TListControl::QueryInterface(const TGUID& iid, void** out) {
  // The list's own interfaces only while it has its component.
  if (iid == IrListDesc::IID || iid == IListDesc::IID) {
    TListDesc* list = ListDesc();
    if (!list || !list->Owner()) {
      // COM callers expect a null pointer together with E_NOINTERFACE.
      if (out) *out = nullptr;
      return E_NOINTERFACE;
    }
  }
  return inherited::QueryInterface(iid, out);
}

TField* TListControl::FindFieldOrProp(const std::string& name) {
  TFieldControl* control = FindFieldControl(name);
  return control ? control->Field() : nullptr;
}

// For callers that cannot go on without the field: DatabaseError raises an exception whose message
// starts with the data set's name.
TField* TListControl::FieldByNameOrError(const std::string& name) {
  TField* field = FindFieldOrProp(name);
  if (!field) {
    TDataSet* dataSet = DataSet();
    DatabaseError(Format("%s : %s", {dataSet ? dataSet->Name() : std::string(),
                                      Format("Поле/свойство '%s' не найдено", {name})}),
                  nullptr);
  }
  return field;
}

// A link always comes first, and its result is final even if it yields no list. The application
// root's tables are consulted only while the data set is still loading, has a name and has no
// negative tag.
TResolvedListID TListControl::ResolveListIDFor() {
  TResolvedListID resolved;
  TDataSet* dataSet = DataSet();
  if (RootEnv && RootEnv->App) RootEnv->App->GetAppRootOf(resolved.root, dataSet);
  if (TLinkedPropDesc* found = FindLinkForListID()) {
    if (TLinkedListDesc* list = found->GetListDesc()) resolved.listID = list->Name();
    return resolved;
  }
  if (!resolved.root || !dataSet || !dataSet->ComponentState().Contains(csLoading) || dataSet->Tag() < 0 ||
      dataSet->Name().empty())
    return resolved;
  // The root's master data set takes the ID kept for the master list; another data set looks up
  // its own name in the table, where a missing table gives an empty ID.
  if (!AnsiSameText(dataSet->Name(), resolved.root->MasterItem(kRootMasterListName)))
    resolved.listID = resolved.root->MasterLists() ? resolved.root->MasterLists()->Values(dataSet->Name()) : "";
  else
    resolved.listID = resolved.root->MasterItem(kRootMasterListID);
  return resolved;
}

// A list ID resolved through an application root overrides the text passed in. If the root's
// master list is not active, the data set is closed and the list ID is left unchanged.
void TListControl::SetListID(const std::string& text) {
  std::string listID = text;
  const TResolvedListID resolved = ResolveListIDFor();
  if (resolved.root && !resolved.listID.empty()) {
    listID = resolved.listID;
    if (!resolved.root->MasterListActive()) {
      if (TDataSet* dataSet = DataSet()) dataSet->Close();
      return;
    }
  }
  TDBListControl::SetListID(listID);
}

// Resolves the list at the first request and keeps it, so later calls return the stored descriptor
// at once.
TObject* TListControl::GetListDescResolved() {
  if (!ListDesc()) {
    const TResolvedListID resolved = ResolveListIDFor();
    if (resolved.root && !resolved.listID.empty()) {
      SetObjectDescByName(resolved.listID);
      Relocate(false);
    }
  }
  return ListDesc();
}

IrListDesc* TListControl::GetListDesc() {
  TListDesc* list = ListDesc();
  return list && list->Owner() ? list : nullptr;
}

bool TListControl::HasListDesc() {
  TListDesc* list = ListDesc();
  return list && list->Owner();
}

void TListControl::SetChangedField(TField* field) {
  lastChanged_ = field;
  // Needed so that Notification can clear the pointer before the field is gone.
  if (field) field->FreeNotification(GetItemComponent());
}

void TListControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == lastChanged_) lastChanged_ = nullptr;
}

// The saved values double as a flag: they exist exactly while CopyRecordTo is filling the new
// record.
bool TListControl::CopyDataInProgress() const { return inherited::CopyDataInProgress() || saved_ != nullptr; }

bool TListControl::CanCopyField(const TField* field) const {
  // Null fields are left out, so a value that the new record receives on its own is not
  // overwritten with null.
  if (!field || field->IsNull() || !inherited::CanCopyField(field)) return false;
  TPropDesc* desc = GetPropDescOf(const_cast<TField*>(field));
  // A field that shows a linked list's value ("DEPTID.NAME") follows its key
  // field, which is copied; written itself, it would hand its text on to
  // the key.
  return !desc || (!desc->CustomField() && desc->SelfFieldName().find('.') == std::string::npos);
}

// Copies the current row into a new one. The values are taken first, because Append and Insert
// move to the new record and the old values are then no longer current.
void TListControl::CopyRecordTo(bool append) {
  TDataSet* dataSet = DataSet();
  if (!ListDesc() || !dataSet || CopyDataInProgress() || (CopyRecord() && !AllFieldsNull(dataSet))) return;
  auto saved = std::make_unique<std::vector<Variant>>();
  const int count = dataSet->FieldCount();
  for (int i = 0; i < count; ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    // A field that is not copied still gets an empty Variant, which keeps positions in the list
    // equal to field positions.
    saved->push_back(CanCopyField(field) ? field->AsVariant() : Variant());
  }
  // Stored before the record is added, so CopyDataInProgress is already true for the events that
  // Append or Insert raise.
  saved_ = std::move(saved);
  try {
    if (append) dataSet->Append();
    else dataSet->Insert();
    // Values are matched by position. If adding the record changed the number of fields, none is
    // written.
    if (dataSet->FieldCount() == count)
      for (int i = 0; i < count; ++i) {
        const Variant& value = (*saved_)[static_cast<std::size_t>(i)];
        if (!VarIsEmpty(value)) SetFieldVariant(dataSet->Fields()->Fields(i), value);
      }
  } catch (...) {
    // Without the reset, CopyDataInProgress would stay true after an error and further copies
    // would be refused.
    saved_.reset();
    throw;
  }
  saved_.reset();
}

// Hands over the condition of the selected search once. The pending condition is cleared first, so
// each early return leaves nothing to apply.
void TListControl::TakeSelectedSearch() {
  TListDesc* list = ListDesc();
  TQELSearchObjects* searches = list ? list->GetSearchObjects() : nullptr;
  conditionToApply_.clear();
  if (!searches || searches->Count() == 0) return;
  if (!searches->SaveFilter() && searches->HasListConditions() == 0) return;
  TQELSearchObject* selected = searches->FindSelected();
  // The display text of the last search taken serves as its mark: the same text again is not
  // applied a second time.
  if (!selected || (!searchText_.empty() && searchText_ == selected->DisplayText())) return;
  conditionToApply_ = selected->Condition();
  searchText_ = selected->DisplayText();
}

void TListControl::DataEvent(TDataEvent event, std::intptr_t info) { inherited::DataEvent(event, info); }

// ---- Routines -------------------------------------------------------------------------------

void NoteFieldChange(TListControl* control, TField* field) {
  // The control remembers the field in any case; the descriptor is marked as changed only while
  // the control has a list.
  if (!control) return;
  control->SetChangedField(field);
  if (control->ListDesc())
    if (TPropDesc* desc = GetPropDescOf(field)) desc->SetValueChanged(true);
}

namespace {

bool IsTextField(const TField* field) {
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string FieldCaptionForUser(TField* field) {
  std::string caption;
  if (TPropDesc* desc = GetPropDescOf(field)) caption = desc->Caption();
  // A descriptor caption made of blanks counts as missing.
  if (Trim(caption).empty()) caption = field->DisplayName();
  for (char& c : caption)
    if (c == '\r' || c == '\n') c = ' ';
  return Trim(caption);
}

bool RequiredFieldLeftEmpty(TField* field) {
  // Fields the user cannot fill are exempt: read-only ones, those not stored as data, and
  // auto-increment ones, which get their number from the database.
  if (!field->Required() || field->ReadOnly() || field->FieldKind() != fkData || field->DataType() == ftAutoInc)
    return false;
  // Blanks alone count as empty in a text field. A number 0 is a value and passes.
  return field->IsNull() || (IsTextField(field) && Trim(field->AsString()).empty());
}

std::string EmptyRequiredFieldText(TField* field) {
  return "Поле «" + FieldCaptionForUser(field) + "» должно быть заполнено";
}

void RefuseEmptyRequiredField(TField* field) {
  // The focus moves before the exception is thrown, so the user is already at the field when the
  // message appears.
  field->FocusControl();
  throw EDatabaseError(EmptyRequiredFieldText(field));
}

// Stops at the first empty field in field order, as the refusal throws.
void CheckRequiredFields(TDataSet* dataSet) {
  if (!dataSet) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    if (RequiredFieldLeftEmpty(field)) RefuseEmptyRequiredField(field);
  }
}

TField* FieldOfNotNullRefusal(TDataSet* dataSet, const std::string& column) {
  if (!dataSet || column.empty()) return nullptr;
  // The server names its own column; the record's field of that name is
  // the one meant only when it is what the record left empty.
  TField* field = dataSet->FindField(column);
  if (!field || field->FieldKind() != fkData) return nullptr;
  // Required is not consulted here, since it is the server that has refused the null.
  if (field->IsNull() || (IsTextField(field) && Trim(field->AsString()).empty())) return field;
  return nullptr;
}

void FillCalcFieldDefaults(TListControl* control) {
  TDataSet* dataSet = control ? control->DataSet() : nullptr;
  // Nothing is written while the data set is working out its internally calculated fields.
  if (!dataSet || dataSet->State() == dsInternalCalc) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    if (field->FieldKind() != fkCalculated) continue;
    if (TPropDesc* desc = GetPropDescOf(field)) field->SetAsString(desc->DefaultValue());
  }
}

// Tries the list's primary fields, then the longest lookup key among its links, then the default
// name. The first field of an open data set is used only when it has no field of the default name.
std::string KeyFieldNamesOf(TListControl* control, const std::string& defaultName) {
  TListDesc* list = control ? control->ListDesc() : nullptr;
  if (list) {
    if (!list->PrimaryFields().empty()) return list->PrimaryFields();
    std::string longest;
    if (TLinkList* links = list->Links())
      for (int i = 0; i < links->Count(); ++i)
        if (links->Link(i)->LookupKeyFields().size() > longest.size()) longest = links->Link(i)->LookupKeyFields();
    if (!longest.empty()) return longest;
  }
  TDataSet* dataSet = control ? control->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active() || dataSet->FindField(defaultName) || dataSet->FieldCount() == 0)
    return defaultName;
  return dataSet->Fields()->Fields(0)->FieldName();
}

// Does three things in order: raises a number while a record is being copied, loads a file into
// its blob field, and passes the value on to the dependants.
void ListFieldChanged(TField* field) {
  TDataSet* dataSet = field ? field->DataSet() : nullptr;
  if (!dataSet) return;
  TPropControl* prop = PropControlOf(field);
  TPropDesc* desc = prop ? prop->PropDesc() : nullptr;
  // The step is limited to copying, so that a number typed by the user is left as typed.
  if (desc && desc->ParamName() == "INC" && GetOrdPropByName(dataSet, "CopyDataInProgress") != 0) {
    switch (field->DataType()) {
      case ftString:
      case ftWideString:
      case ftFixedChar: {
        const std::string text = field->AsString();
        const std::string next = NextNumberText(text);
        // Writing only a different text avoids a needless change of the field.
        if (next != text) field->SetAsString(next);
        break;
      }
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftBCD:
      case ftLargeint:
        // A copied 41 becomes 42.
        field->SetAsLargeInt(field->AsLargeInt() + 1);
        break;
      default:
        break;
    }
  }
  // A data field counts even when it is null, so emptying the path reaches the step below; a field
  // of another kind must have a value.
  if ((field->FieldKind() == fkData || !field->IsNull()) && AnsiStartsText("FILEPATH", field->FieldName()) &&
      (field->DataType() == ftString || field->DataType() == ftWideString) && prop &&
      !prop->ParentFieldName().empty()) {
    TField* parent = dataSet->FieldByName(prop->ParentFieldName());
    const std::string path = field->AsString();
    // An empty path clears the blob, while a path to a file that does not exist leaves the blob as
    // it was.
    if (path.empty()) parent->Clear();
    else if (FileExists(path)) LoadFileToBlobField(path, parent, -1);  // any size
  }
  // Comes last and uses the field itself, so dependants receive the value after the increment
  // above.
  if (prop)
    for (int i = 0; i < prop->DependantCount(); ++i)
      if (TField* target = prop->Dependant(i)->Field()) AssignFieldValue(target, field);
}

namespace {

TObjectControls* MakeListControls(TListDesc* list) { return Create<TListControls>(list); }

// The factory pointer is set while the unit is active and reset at its end, so that code elsewhere
// can create list controls without naming this class.
void InitializeQeldblistctrls() { ListControlsFactory = &MakeListControls; }
void FinalizeQeldblistctrls() { ListControlsFactory = nullptr; }

// The constant exists only to run RegisterUnit during static initialisation; its value is not read
// here.
[[maybe_unused]] const bool qeldblistctrlsRegistered =
    RegisterUnit({UnitRank::qeldblists, "qeldblistctrls", &InitializeQeldblistctrls, &FinalizeQeldblistctrls});

}  // namespace

}  // namespace qel
