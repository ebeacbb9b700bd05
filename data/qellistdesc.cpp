/*
 * Keeps how a list's fields are shown and in what order. A field view joins its field on
 * construction and, when the list already has list views, the list view at the same position; its
 * destructor leaves both. Setting the Index of a default view that is already placed moves it by
 * binary search. Naming a title field reads its font and alignment and groups earlier titles,
 * while displayed fields answer for cells through descriptors made on demand. List views exist
 * only from AfterConstruction on, and the list frees its fields before them.
 */
#include "data/qellistdesc.h"

#include <algorithm>

#include "core/qellib.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TViewFields) {}
QEL_RTTI(TFieldViews) {}
QEL_RTTI(TFieldView) {}
QEL_RTTI(TDefaultFieldView) {
  c.Property("Index", &TDefaultFieldView::Index, &TDefaultFieldView::SetIndex).Stored(false);
  c.Property("Visible", &TDefaultFieldView::Visible, &TDefaultFieldView::SetVisible).Default(1);
  c.Property("PropertyVisible", &TDefaultFieldView::PropertyVisible, &TDefaultFieldView::SetPropertyVisible)
      .Default(1);
  c.Property("DisplayWidth", &TDefaultFieldView::DisplayWidth, &TDefaultFieldView::SetDisplayWidth).Default(0);
}
QEL_RTTI(TTitleGroup) {}
QEL_RTTI(TViewedFieldDesc) {
  c.Property("Alignment", &TViewedFieldDesc::Alignment).Default(taLeftJustify);
  c.Property("FontStyle", &TViewedFieldDesc::FontStyle);
  c.Property("FontSize", &TViewedFieldDesc::FontSize);
  c.Property("GroupField", &TViewedFieldDesc::GroupField);
  c.Property("Field", &TViewedFieldDesc::Field);
  c.Property("GroupFieldNames", &TViewedFieldDesc::GroupFieldNames, &TViewedFieldDesc::SetGroupFieldNames);
}
QEL_RTTI(TFieldCellDesc) {}
QEL_RTTI(TDisplayedFieldDesc) {
  c.Property("Color", &TDisplayedFieldDesc::Color, &TDisplayedFieldDesc::SetColor).Default(0);
  c.Property("DisplayFormat", &TDisplayedFieldDesc::DisplayFormat, &TDisplayedFieldDesc::SetDisplayFormat);
  // The getter falls back to the caption, so the stored check looks at the own label instead;
  // otherwise a borrowed caption would be written out as a label.
  c.Property("DisplayLabel", &TDisplayedFieldDesc::DisplayLabel, &TDisplayedFieldDesc::SetDisplayLabel)
      .Stored(&TDisplayedFieldDesc::IsDisplayLabelStored);
  c.Property("FieldHint", &TDisplayedFieldDesc::FieldHint, &TDisplayedFieldDesc::SetFieldHint)
      .Stored(&TDisplayedFieldDesc::IsFieldHintStored);
  c.Property("ImageDisplay", &TDisplayedFieldDesc::ImageDisplay, &TDisplayedFieldDesc::SetImageDisplay)
      .Default(0);
  c.Property("TitleStyleName", &TDisplayedFieldDesc::TitleStyleName, &TDisplayedFieldDesc::SetTitleStyleName);
  c.Property("StandardStyleName", &TDisplayedFieldDesc::StandardStyleName,
             &TDisplayedFieldDesc::SetStandardStyleName);
  c.Property("SelectedRowStyleName", &TDisplayedFieldDesc::SelectedRowStyleName,
             &TDisplayedFieldDesc::SetSelectedRowStyleName);
  c.Property("SelectedCellStyleName", &TDisplayedFieldDesc::SelectedCellStyleName,
             &TDisplayedFieldDesc::SetSelectedCellStyleName);
  c.Property("TitleColor", &TDisplayedFieldDesc::TitleColor, &TDisplayedFieldDesc::SetTitleColor).Default(0);
  c.template Implements<IrDisplayedFieldDesc>();
}
QEL_RTTI(TViewedFieldDescList) {}
QEL_RTTI(TListDescView) {}
QEL_RTTI(TListDescViews) {}
QEL_RTTI(TViewedListDesc) {
  c.Property("Views", &TViewedListDesc::Views);
}

// ---- TViewFields, TFieldViews ---------------------------------------------------------------

TViewFields::~TViewFields() {
  // Each view is cut off from both sides before it is deleted. With viewFields_ and field_ null
  // its destructor touches neither list, and erasing it from the field's list keeps TFieldViews
  // from deleting it a second time.
  while (!views_.empty()) {
    TFieldView* view = views_.back();
    views_.pop_back();
    view->viewFields_ = nullptr;
    if (TFieldViews* fieldViews = view->field_ ? view->field_->FieldViews() : nullptr) {
      auto& list = fieldViews->views_;
      list.erase(std::remove(list.begin(), list.end(), view), list.end());
    }
    view->field_ = nullptr;
    delete view;
  }
}

int TViewFields::IndexOf(const TFieldView* view) const {
  auto it = std::find(views_.begin(), views_.end(), view);
  return it == views_.end() ? -1 : static_cast<int>(it - views_.begin());
}

void TViewFields::Add(TFieldView* view) { Insert(Count(), view); }

void TViewFields::Insert(int index, TFieldView* view) {
  // The clamp lets callers pass a position past either end: in a list of 3, -1 becomes 0 and 9
  // becomes 3. IndexedCount is left alone, so a caller that extends the indexed part raises it
  // itself.
  index = std::clamp(index, 0, Count());
  views_.insert(views_.begin() + index, view);
  view->viewFields_ = this;
}

// The view keeps its viewFields_ pointer, and TFieldView::SetIndex inserts it again through that
// pointer. Taking a view from the indexed part shortens that part by one.
void TViewFields::Remove(TFieldView* view) {
  const int index = IndexOf(view);
  if (index < 0) return;
  views_.erase(views_.begin() + index);
  if (index < indexedCount_) --indexedCount_;
}

// Each view is popped before it is deleted. Its destructor then takes it out of its list view,
// which must still be alive.
TFieldViews::~TFieldViews() {
  while (!views_.empty()) {
    TFieldView* view = views_.back();
    views_.pop_back();
    delete view;
  }
}

int TFieldViews::IndexOf(const TFieldView* view) const {
  auto it = std::find(views_.begin(), views_.end(), view);
  return it == views_.end() ? -1 : static_cast<int>(it - views_.begin());
}

// ---- TFieldView -----------------------------------------------------------------------------

TFieldView::TFieldView(TViewedFieldDesc* field) : field_(field) {
  TFieldViews* views = field->FieldViews();
  // The position is taken before the view is added, so it is the view's own place: a field with
  // two views gives the third one position 2 and list view 2, which ViewAt adds if it is missing.
  const int position = views->Count();
  views->views_.push_back(this);
  TViewedListDesc* list = field->ViewedList();
  if (list && list->Views()) {
    TViewFields* fields = list->Views()->ViewAt(position)->Fields();
    fields->Add(this);
    index_ = fields->Count() - 1;
    indexed_ = true;
  }
}

TFieldView::~TFieldView() {
  // FieldViews is null while the field's own destructor resets views_, because unique_ptr clears
  // its pointer before it deletes; TViewFields clears field_ instead. Both cases skip this step.
  if (TFieldViews* views = field_ ? field_->FieldViews() : nullptr) {
    auto& list = views->views_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (viewFields_) viewFields_->Remove(this);
}

int TFieldView::GetIndex() const { return viewFields_ ? viewFields_->IndexOf(this) : -1; }

void TFieldView::SetIndex(int value) {
  if (!viewFields_ || viewFields_->IndexOf(this) < 0) return;
  viewFields_->Remove(this);
  viewFields_->Insert(value, this);
}

template <class V>
void TFieldView::Change(V& field, V value) {
  if (field == value) return;
  field = value;
  ViewChanged();
}

void TFieldView::SetVisible(bool value) { Change(visible_, value); }
void TFieldView::SetPropertyVisible(bool value) { Change(propertyVisible_, value); }
void TFieldView::SetDisplayWidth(Integer value) { Change(displayWidth_, value); }

// ---- TDefaultFieldView ----------------------------------------------------------------------

int TDefaultFieldView::GetIndex() const {
  return indexed_ ? index_ : (viewFields_ ? viewFields_->IndexOf(this) : -1);
}

namespace {

// Index first, then the name without regard to case.
int CompareViews(int index1, const std::string& name1, const TFieldView* view) {
  const int index2 = view->GetIndex();
  if (index1 != index2) return index1 < index2 ? -1 : 1;
  return CompareText(name1, view->Field() ? view->Field()->Name() : std::string());
}

}  // namespace

void TDefaultFieldView::SetIndex(int value) {
  if (field_ && field_->FieldViews()) {
    TViewedListDesc* list = field_->ViewedList();
    if (field_->Name().empty() || !list) return;
    const bool loading = field_->ItemComponent() &&
                         field_->ItemComponent()->ComponentState().Contains(csLoading);
    // Names in the field order keep their place and ignore the new index. Others are moved behind
    // them: with 3 fixed names, 2 becomes 5. While the component loads, the value is taken as it
    // stands.
    if (TStringList* order = list->FieldOrder(); order && !loading) {
      if (order->IndexOf(UpperCase(field_->Name())) >= 0) return;
      value += order->Count();
    }
    // The view was made before the list had its list views. It goes to the list view of its own
    // position, or to 0 if it is not found among the field's views.
    if (!viewFields_) {
      const int position = std::max(field_->FieldViews()->IndexOf(this), 0);
      viewFields_ = list->Views()->ViewAt(position)->Fields();
    }
    PlaceInOrder(value);
  }
  if (value != index_) {
    index_ = value;
    ViewChanged();
  }
}

void TDefaultFieldView::PlaceInOrder(int value) {
  TViewFields* fields = viewFields_;
  // The first placement ignores the value: the view goes right behind the indexed part, which
  // grows by one. Remove comes first, so a view already in the list is not held twice.
  if (!indexed_) {
    fields->Remove(this);
    fields->Insert(fields->IndexedCount(), this);
    fields->SetIndexedCount(fields->IndexedCount() + 1);
    indexed_ = true;
    return;
  }
  fields->Remove(this);
  viewFields_ = fields;
  const std::string& name = field_->Name();
  int low = 0;
  int high = fields->Count() - 1;
  // Finds the first place whose view sorts after this one. With others at 0, 2 and 5 and value 3,
  // middle 1 compares above 2, then middle 2 below 5, and low ends at 2, between them.
  while (low <= high) {
    const int middle = (low + high) / 2;
    const TFieldView* other = fields->Items(middle);
    if (!other->Indexed()) throw Exception("Представление должно быть проиндексировано");
    const int order = CompareViews(value, name, other);
    if (order == 0) throw Exception("Дублирование представления поля");
    if (order > 0) low = middle + 1;
    else high = middle - 1;
  }
  fields->Insert(low, this);
}

// ---- TTitleGroup ----------------------------------------------------------------------------

void TTitleGroup::Add(TViewedFieldDesc* member) {
  members_.push_back(member);
  member->groupField_ = owner_;
}

void TTitleGroup::Remove(TViewedFieldDesc* member) {
  members_.erase(std::remove(members_.begin(), members_.end(), member), members_.end());
}

void TTitleGroup::Clear() {
  for (TViewedFieldDesc* member : members_) member->groupField_ = nullptr;
  members_.clear();
}

// ---- TViewedFieldDesc -----------------------------------------------------------------------

TViewedFieldDesc::TViewedFieldDesc(TCollection* collection)
    : TLinkedPropDesc(collection), views_(std::make_unique<TFieldViews>()) {}

TViewedFieldDesc::~TViewedFieldDesc() {
  // Leaving the group first keeps its owner from writing to a freed member in Clear. When the
  // owner goes first, Clear has already nulled groupField_ here.
  if (groupField_ && groupField_->titleGroup_) groupField_->titleGroup_->Remove(this);
  titleGroup_.reset();
  views_.reset();
}

TViewedListDesc* TViewedFieldDesc::ViewedList() const { return ClassOrNil<TViewedListDesc>(GetListDesc()); }

TFieldView* TViewedFieldDesc::Field() {
  if (views_->Count() == 0) Create<TDefaultFieldView>(this);
  return views_->Items(0);
}

std::string TViewedFieldDesc::GroupFieldNames() const {
  std::string names;
  if (!titleGroup_) return names;
  for (int i = 0; i < titleGroup_->Count(); ++i) names += (i ? ";" : "") + titleGroup_->Items(i)->Name();
  return names;
}

TFieldView* TViewedFieldDesc::ViewFor(TListDescView* listView) {
  TFieldView* defaultView = Field();
  const int n = listView ? std::max(listView->Index(), 0) : 0;
  // Each new view adds itself to views_, which ends the loop: a field with only its default view,
  // asked for list view 2, gets views 1 and 2.
  while (views_->Count() <= n) {
    TFieldView* view = Create<TFieldView>(this);
    view->SetVisible(defaultView->Visible());
    view->SetPropertyVisible(defaultView->PropertyVisible());
    view->SetDisplayWidth(defaultView->DisplayWidth());
  }
  return views_->Items(n);
}

void TViewedFieldDesc::SetName(const std::string& name) {
  inherited::SetName(name);
  TCollection* fields = Collection();
  // Only the last of at least two fields goes on, so GatherTitleFields can look at Index() - 1
  // without a check.
  if (!IsTitleField() || !fields || fields->Count() < 2 || Index() != fields->Count() - 1) return;
  if (!titleGroup_) titleGroup_ = std::make_unique<TTitleGroup>(this);
  int pos = static_cast<int>(name.size());
  // The size, styles and alignment are read through the same pos from the end of the name, so
  // these three calls must keep their order.
  fontSize_ = ParseTrailingNumber(name, pos, 0);
  const int styles = ParseFontStyleSuffix(name, pos);
  // Cleared first so that a renamed title keeps no style from its old name. The bits add up, so 5
  // gives bold and strikeout.
  fontStyle_ = TFontStyles();
  if (styles & 1) fontStyle_.Include(fsBold);
  if (styles & 2) fontStyle_.Include(fsItalic);
  if (styles & 4) fontStyle_.Include(fsStrikeOut);
  if (styles & 8) fontStyle_.Include(fsUnderline);
  alignment_ = static_cast<TAlignment>(ParseAlignSuffix(name, pos));
  GatherTitleFields();
}

void TViewedFieldDesc::GatherTitleFields() {
  // Only a title right before this one starts a gathering; the title
  // fields before it that stand in no group yet join this one's.
  TCollection* fields = Collection();
  const int here = Index();
  auto* previous = ClassOrNil<TViewedFieldDesc>(fields->Items(here - 1));
  if (!previous || !previous->IsTitleField()) return;
  // The walk goes on past ordinary fields. With "-A", "X", "-B", "-C" named in that order, "-C"
  // takes "-B" and then "-A", and GroupFieldNames gives "-B;-A". "-B" itself gathered nothing, as
  // "X" stands before it.
  for (int i = here - 1; i >= 0; --i) {
    auto* field = ClassOrNil<TViewedFieldDesc>(fields->Items(i));
    if (field && field->IsTitleField() && !field->groupField_) titleGroup_->Add(field);
  }
}

// ---- TFieldCellDesc, TDisplayedFieldDesc ----------------------------------------------------

std::string TFieldCellDesc::GetName() { return field_->Name(); }

std::string TFieldCellDesc::GetDisplayLabel() {
  return kind_ == ckCell ? field_->DisplayLabel() : field_->DisplayName();
}

std::string TFieldCellDesc::GetStyleName(TCellDisplayType displayType) {
  // "flipped;grid;search": each kind of cell reads its own part.
  static constexpr int kPart[] = {2, 1, 3};
  return GetWord(field_->StyleName(static_cast<int>(displayType)), ";", kPart[kind_]);
}

std::int32_t TFieldCellDesc::QueryInterface(const TGUID& iid, void** out) {
  void* answer = nullptr;
  // The pointer goes through IrFlippedCellDesc, the same path CellDesc takes, so both hand out the
  // same IrCellDesc. The flipped and search interfaces are answered only by their own kind.
  if (iid == IrCellDesc::IID || iid == IrFieldDesc::IID)
    answer = static_cast<IrCellDesc*>(static_cast<IrFlippedCellDesc*>(this));
  else if (iid == IrFlippedCellDesc::IID && kind_ == ckFlipped)
    answer = static_cast<IrFlippedCellDesc*>(this);
  else if (iid == IrSearchCellDesc::IID && kind_ == ckSearch)
    answer = static_cast<IrSearchCellDesc*>(this);
  if (answer) {
    if (out) *out = answer;
    return S_OK;
  }
  return TObject::QueryInterface(iid, out);
}

TDisplayedFieldDesc::TDisplayedFieldDesc(TCollection* collection) : TViewedFieldDesc(collection) {}

TDisplayedFieldDesc::~TDisplayedFieldDesc() = default;

std::string TDisplayedFieldDesc::DisplayLabel() const {
  return displayLabel_.empty() ? DisplayName() : displayLabel_;
}

void TDisplayedFieldDesc::SetDisplayLabel(const std::string& text) {
  if (text.empty() || text == displayLabel_) return;
  displayLabel_ = text;
  TCollectionItem::Changed(false);
}

void TDisplayedFieldDesc::SetFieldHint(const std::string& text) {
  if (text.empty() || text == fieldHint_) return;
  fieldHint_ = text;
  TCollectionItem::Changed(false);
}

bool TDisplayedFieldDesc::IsDisplayLabelStored() const {
  return !displayLabel_.empty() && displayLabel_ != DisplayName();
}

bool TDisplayedFieldDesc::IsFieldHintStored() const {
  return !fieldHint_.empty() && fieldHint_ != DisplayName();
}

std::string TDisplayedFieldDesc::StyleName(int index) const {
  return index >= 0 && index < 4 ? styleNames_[static_cast<std::size_t>(index)] : std::string();
}

void TDisplayedFieldDesc::SetStyleName(int index, const std::string& name) {
  if (index >= 0 && index < 4) styleNames_[static_cast<std::size_t>(index)] = name;
}

void TDisplayedFieldDesc::SetDisplayName(const std::string& caption) {
  const std::string current = DisplayName();
  // Label and hint are compared with the old caption. When "Name" becomes "Title", a label "Name"
  // follows and a label "Short" stays; an empty new caption leaves both as they are.
  if (displayLabel_ == current) SetDisplayLabel(caption);
  if (fieldHint_ == current) SetFieldHint(caption);
  inherited::SetDisplayName(caption);
}

void TDisplayedFieldDesc::CopyCaptions(TDisplayedFieldDesc* source) {
  // The caption goes first, since setting it can also change the label and hint, and the calls
  // after it have the last word. An empty source hint is ignored.
  SetDisplayName(source->DisplayName());
  SetDisplayLabel(source->DisplayLabel());
  SetFieldHint(source->FieldHint());
}

void TDisplayedFieldDesc::SetCaptions(const std::string& caption, const std::string& label,
                                      const std::string& hint) {
  SetDisplayName(caption);
  SetDisplayLabel(label);
  SetFieldHint(hint);
}

IrCellDesc* TDisplayedFieldDesc::CellDesc(TFieldCellDesc::Kind kind) {
  auto& desc = cellDescs_[static_cast<std::size_t>(kind)];
  // Made on first use and kept for the life of the field, so repeated calls return the same
  // pointer, which the caller must not free.
  if (!desc) desc.reset(Create<TFieldCellDesc>(this, kind));
  return static_cast<IrFlippedCellDesc*>(desc.get());
}

IrCellDesc* TDisplayedFieldDesc::GetCellDesc(bool flipped) {
  return CellDesc(flipped ? TFieldCellDesc::ckFlipped : TFieldCellDesc::ckCell);
}

std::string TDisplayedFieldDesc::GetFieldHint() { return fieldHint_.empty() ? DisplayName() : fieldHint_; }

std::int32_t TDisplayedFieldDesc::QueryInterface(const TGUID& iid, void** out) {
  TFieldCellDesc::Kind kind;
  if (iid == IrCellDesc::IID) kind = TFieldCellDesc::ckCell;
  else if (iid == IrFlippedCellDesc::IID) kind = TFieldCellDesc::ckFlipped;
  else if (iid == IrSearchCellDesc::IID) kind = TFieldCellDesc::ckSearch;
  else return TViewedFieldDesc::QueryInterface(iid, out);
  return CellDesc(kind) ? (out ? (*out = CellDesc(kind), S_OK) : S_OK) : E_NOINTERFACE;
}

// ---- TListDescView, TListDescViews ----------------------------------------------------------

TListDescView::TListDescView(TCollection* collection)
    : TIndexedCollectionItem(collection), fields_(std::make_unique<TViewFields>()) {}

TListDescView::~TListDescView() = default;

TViewedListDesc* TListDescView::GetListDesc() const {
  auto* views = ClassOrNil<TListDescViews>(Collection());
  return views ? views->OwnerList() : nullptr;
}

TFieldView* TListDescView::FieldView(const std::string& fieldName) {
  TViewedListDesc* list = GetListDesc();
  auto* field = list ? ClassOrNil<TViewedFieldDesc>(list->Props()->FindItem(fieldName)) : nullptr;
  return field ? field->ViewFor(this) : nullptr;
}

void TListDescView::CopyFieldViews(TListDescView* source) {
  for (int i = 0; i < source->Fields()->Count(); ++i) {
    TFieldView* from = source->Fields()->Items(i);
    if (!from->Field()) continue;
    // The constructor chooses where the copy goes: the end of the field's views and the list view
    // at that position. For a field with two views that is list view 2.
    TFieldView* copy = Create<TFieldView>(from->Field());
    copy->SetVisible(from->Visible());
    copy->SetPropertyVisible(from->PropertyVisible());
    copy->SetDisplayWidth(from->DisplayWidth());
  }
}

TListDescViews::TListDescViews(TViewedListDesc* owner, TClass itemClass)
    : TCollection(itemClass), owner_(owner) {}

TPersistent* TListDescViews::GetOwner() const { return owner_; }

TListDescView* TListDescViews::ViewAt(int index) {
  while (Count() <= index) Add();
  return static_cast<TListDescView*>(Items(index));
}

// ---- TViewedListDesc ------------------------------------------------------------------------

TViewedListDesc::~TViewedListDesc() {
  // The fields' views leave the list views: the fields go first.
  Props()->Clear();
  FreeAndNil(views_);
  fieldOrder_.reset();
}

void TViewedListDesc::AfterConstruction() {
  inherited::AfterConstruction();
  // CreateViews is virtual, and a call from the constructor would not reach an override in a
  // derived class. Until this line Views() is null and new field views join no list view.
  views_ = CreateViews();
  views_->Add();
  views_->Add();
}

TFieldDescList* TViewedListDesc::CreateProps() {
  return Create<TViewedFieldDescList>(this, TViewedFieldDesc::StaticClass());
}

TListDescViews* TViewedListDesc::CreateViews() {
  return Create<TListDescViews>(this, TListDescView::StaticClass());
}

void TViewedListDesc::SetFieldOrder(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return;
  if (!fieldOrder_) fieldOrder_ = std::make_unique<TStringList>();
  fieldOrder_->Clear();
  // Upper case matches the search in TDefaultFieldView::SetIndex: " Id;Name " becomes "ID" and
  // "NAME". Views already placed are not moved.
  SplitToStrings(*fieldOrder_, UpperCase(trimmed), ";");
}

}  // namespace qel
