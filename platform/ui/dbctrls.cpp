/*
 * Ties edit, label, check box, combo, list, radio, memo, image, lookup and navigator controls to
 * the fields and cursor of a data set. A bound control owns a TFieldDataLink. When the record
 * changes, the link finds the field and raises OnDataChange, which loads the control. Before the
 * user changes anything, the control asks the link to Edit(); a change then marks the link
 * modified, and leaving the control has the link write the value through OnUpdateData. The lookup
 * controls instead put a picked key into the field at once, through a shared helper that also
 * reads the list's rows. The navigator has a plain data link that only enables its buttons, and
 * its clicks move or edit the data set directly.
 */
#include "platform/ui/dbctrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <memory>

#include "platform/classes/streams.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

namespace {

// The initializer runs for its side effect during static initialization, and nothing reads the
// constant afterwards, hence maybe_unused.
[[maybe_unused]] const bool dbctrlsClassesRegistered = [] {
  RegisterClasses({TDBEdit::StaticClass(), TDBText::StaticClass(), TDBCheckBox::StaticClass(),
                   TDBComboBox::StaticClass(), TDBListBox::StaticClass(), TDBRadioGroup::StaticClass(),
                   TDBMemo::StaticClass(), TDBImage::StaticClass(), TDBNavigator::StaticClass(),
                   TDBLookupListBox::StaticClass(), TDBLookupComboBox::StaticClass()});
  return true;
}();

// The names of a ";" list, blanks around each removed.
std::vector<std::string> SplitNames(const std::string& list) {
  // The loop runs while start <= size, so an empty list still gives one empty name and "A;" gives
  // "A" and "". For "A; B" the first pass takes "A" and sets start to 2; the second takes " B",
  // trimmed to "B", and sets start to 5, past the size of 4.
  std::vector<std::string> names;
  std::string::size_type start = 0;
  while (start <= list.size()) {
    std::string::size_type end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    names.push_back(Trim(list.substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

// front() needs a non-empty vector, and SplitNames returns at least one name even for an empty
// list.
std::string FirstName(const std::string& list) { return SplitNames(list).front(); }

// Combo styles whose text the user types (the others pick an item).
bool IsTypedStyle(TComboBoxStyle style) { return style == csDropDown || style == csSimple; }

// Whether one of the ";" list's values is the text, without regard to case.
bool ValueMatch(const std::string& list, const std::string& text) {
  // An empty list counts as one empty value, so it matches an empty text.
  for (const std::string& value : SplitNames(list))
    if (AnsiCompareText(value, text) == 0) return true;
  return false;
}

// What every control with a field link publishes.
template <class T>
void DataBinding(TClassBuilder<T>& c) {
  c.Property("DataField", &T::DataField, &T::SetDataField);
  c.Property("DataSource", &T::DataSource, &T::SetDataSource);
}

template <class T>
void ReadOnlyBinding(TClassBuilder<T>& c) {
  c.Property("ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
}

// Binds a control's link events to the control's handlers.
template <auto DataChange, auto UpdateData, class T>
TFieldDataLink* MakeLink(T* control) {
  // The caller owns the link and deletes it in its destructor. This runs from the controls' member
  // initializer lists, so the handlers are bound here before the constructor body begins.
  auto* link = new TFieldDataLink;
  link->SetControl(control);
  link->OnDataChange = EventOf<DataChange>(control);
  link->OnUpdateData = EventOf<UpdateData>(control);
  return link;
}

// Writes the control's pending value when the focus leaves it; on failure
// the focus goes back, so the user can mend the value.
void UpdateOnExit(TWinControl* control, TFieldDataLink* link) {
  // The exception goes on to the caller, so a DoExit that calls this never reaches its inherited
  // DoExit when the write fails.
  try {
    link->UpdateRecord();
  } catch (...) {
    if (control->CanFocus()) control->SetFocus();
    throw;
  }
}

}  // namespace

// ---- TFieldDataLink -----------------------------------------------------------------------------

QEL_RTTI(TFieldDataLink) {}

// The same name does not cause a new lookup here; reopening or a changed layout reaches
// UpdateField() by ActiveChanged and LayoutChanged instead.
void TFieldDataLink::SetFieldName(const std::string& name) {
  if (fieldName_ == name) return;
  fieldName_ = name;
  UpdateField();
}

// Three things must hold: the link is not read-only, a field has been found, and that field
// accepts changes. Whether the data set is editing now is a separate matter, joined to this in
// EditingChanged().
bool TFieldDataLink::CanModify() const { return !ReadOnly() && field_ && field_->CanModify(); }

// The answer is the link's own editing state, not whether the request was made. A read-only link
// asks nothing of the data set and returns editing_ as it stands, so callers use the result to
// accept or refuse a key or click.
bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return editing_;
}

void TFieldDataLink::UpdateField() {
  // The field is looked up again even when the name is the same: a data set
  // reopened has new fields.
  field_ = nullptr;
  // With field_ cleared above, SetField() cannot stop at its equality test when the lookup gives
  // the same pointer, so the control is loaded again in that case too.
  TField* field = nullptr;
  if (Active() && !fieldName_.empty()) field = DataSet()->FindField(fieldName_);
  SetField(field);
  // With no field found, SetField(nullptr) returns at once because field_ is already null. The
  // steps it would have taken are done here, so the control leaves the editing state and empties
  // itself.
  if (!field) {
    SetEditingState(false);
    if (OnDataChange) OnDataChange(this);
    modified_ = false;
  }
}

// The editing state is brought up to date before the control is loaded, so a data change handler
// that asks Editing() or CanModify() gets the answer for the new field. The null passed to
// RecordChanged() means the whole record and so passes its filter.
void TFieldDataLink::SetField(TField* field) {
  if (field_ == field) return;
  field_ = field;
  EditingChanged();
  RecordChanged(nullptr);
}

// Entering or leaving the editing state drops the modified mark, and does so before the event, so
// handlers see a fresh state. A repeated value raises no event.
void TFieldDataLink::SetEditingState(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  modified_ = false;
  if (OnEditingChange) OnEditingChange(this);
}

// The field is looked up first, so an OnActiveChange handler already finds the new Field().
void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

// The link counts as editing only if its own field can be changed too: in a data set being edited,
// a control on a read-only field still stays locked.
void TFieldDataLink::EditingChanged() { SetEditingState(TDataLink::Editing() && CanModify()); }

// The field pointer is both input and answer: the request is for *field, and a link that takes it
// sets *field to null. Links on another field, and controls that cannot take the focus, leave it
// untouched.
void TFieldDataLink::FocusControl(TField** field) {
  if (!field || !*field || *field != field_) return;
  auto* control = dynamic_cast<TWinControl*>(control_);
  if (!control || !control->CanFocus()) return;
  // A control on a window not shown now (a wizard's other page) cannot
  // take the focus: the field is left to the other controls.
  const TCustomForm* form = GetParentForm(control);
  if (form && !(form->Visible() && form->Enabled())) return;
  *field = nullptr;
  control->SetFocus();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

// A null field stands for the whole record; a change of some other field is ignored. The modified
// mark is cleared after the event because loading a control may run its Change(), which marks the
// link as if the user had typed.
void TFieldDataLink::RecordChanged(TField* field) {
  if (field && field != field_) return;
  if (OnDataChange) OnDataChange(this);
  modified_ = false;
}

// The mark is cleared only after the handler returns. If the handler throws, for example because
// the text does not fit the field, the value stays pending and is tried again on the next update.
void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  if (field_ && OnUpdateData) OnUpdateData(this);
  modified_ = false;
}

// ---- TDBEdit ------------------------------------------------------------------------------------------

QEL_RTTI(TDBEdit) {
  published::CommonWinControl(c, true);
  c.Property("AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect).Default(true);
  published::AutoSize(c, true);
  c.Property("BorderStyle", &TDBEdit::BorderStyle, &TDBEdit::SetBorderStyle).Default(TBorderStyle::bsSingle);
  c.Property("CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase).Default(ecNormal);
  published::Color(c, clWindow);
  DataBinding(c);
  published::Font(c);
  c.Property("MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength).Default(0);
  c.Property("PasswordChar", &TDBEdit::PasswordChar, &TDBEdit::SetPasswordChar).Default(0);
  // Setting the published ReadOnly goes to the link. The edit's own read-only flag follows the
  // editing state and is not what gets stored.
  ReadOnlyBinding(c);
  c.Property("OnChange", &TDBEdit::OnChange, &TDBEdit::OnChange);
}

TDBEdit::TDBEdit(TComponent* owner)
    : TCustomMaskEdit(owner), link_(MakeLink<&TDBEdit::DataChange, &TDBEdit::UpdateData>(this)) {
  // Assigned apart from MakeLink(), which binds just the data and update events: this one lets the
  // edit unlock when editing begins and lock again when it ends.
  link_->OnEditingChange = EventOf<&TDBEdit::EditingChange>(this);
  // Typing is possible only once the data set edits.
  TCustomMaskEdit::SetReadOnly(true);
}

TDBEdit::~TDBEdit() { delete link_; }

void TDBEdit::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

// Only the link is told. The inherited flag is left to EditingChange(), since a bound edit has to
// stay locked until the data set edits, whatever this value is.
void TDBEdit::SetReadOnly(bool value) { link_->SetReadOnly(value); }

void TDBEdit::DataChange(TObject*) {
  TField* field = link_->Field();
  if (!field) {
    // At design time an unbound edit shows its own name, so the designer can tell it from others;
    // at run time it is empty.
    SetText(ComponentState().Contains(csDesigning) ? Name() : std::string());
    return;
  }
  // The mask is set before the text, so the text is laid out under the new field's mask, and only
  // when it differs.
  if (EditMask() != field->EditMask()) SetEditMask(field->EditMask());
  // The field's size serves as the limit only while none is set, and only for string fields; a
  // limit other than 0 is left alone.
  if (MaxLength() == 0 && (field->DataType() == ftString || field->DataType() == ftWideString))
    SetMaxLength(field->Size());
  // With the focus, and on a field that can be changed, the edit shows the text in the form the
  // user edits; otherwise it shows the formatted display text. SetFocused() reloads the edit when
  // this choice changes.
  if (focused_ && link_->CanModify()) {
    SetText(field->Text());
  } else {
    SetText(field->DisplayText());
    // Setting the text may drop the edit's modified flag, so it is set again while the link still
    // holds an unsaved change.
    if (link_->Editing() && link_->IsModified()) SetModified(true);
  }
}

// The inherited setter is named because TDBEdit's own SetReadOnly() would change the link instead
// of the edit.
void TDBEdit::EditingChange(TObject*) { TCustomMaskEdit::SetReadOnly(!link_->Editing()); }

void TDBEdit::UpdateData(TObject*) {
  // Validation comes first, so a text that fails the mask throws before the field is touched.
  // Field() is not null here, as the link raises this event only when it has a field.
  ValidateEdit();
  link_->Field()->SetText(Text());
}

void TDBEdit::Change() {
  // The link is marked before the inherited Change(), so a handler that runs there and asks for an
  // update finds the change pending.
  link_->Modified();
  TCustomMaskEdit::Change();
}

void TDBEdit::KeyDown(Word& key, TShiftState shift) {
  // The inherited method runs first and gets the key by reference, so the tests below see the key
  // as it left it; a key set to 0 starts nothing.
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == VK_ESCAPE) {
    link_->Reset();
    SelectAll();
    key = 0;
    return;
  }
  // These keys change text without a character arriving in KeyPress() for each of them: Delete,
  // Backspace and Shift+Insert, which pastes. Edit() has to come before the key takes effect,
  // because the edit is read-only until then.
  if (key == VK_DELETE || key == VK_BACK || (key == VK_INSERT && shift.Contains(ssShift))) link_->Edit();
}

void TDBEdit::KeyPress(char& key) {
  TCustomMaskEdit::KeyPress(key);
  // The cast matters where char is signed: a letter stored as byte 0xCF would be -49 and fail the
  // c >= 32 test below, while as unsigned it is 207 and starts editing.
  auto c = static_cast<unsigned char>(key);
  if (c == 27) {
    link_->Reset();
    SelectAll();
    key = 0;
  } else if (c >= 32 || c == 8 || c == 22 || c == 24) {
    link_->Edit();
  }
}

void TDBEdit::SetFocused(bool value) {
  if (focused_ == value) return;
  // The new state is stored before Reset(), since DataChange() reads focused_ to pick the editing
  // text or the display text.
  focused_ = value;
  link_->Reset();
}

void TDBEdit::DoEnter() {
  // The switch to the editing text comes before the inherited DoEnter(), so code run from there
  // sees the text that will be edited.
  SetFocused(true);
  TCustomMaskEdit::DoEnter();
}

void TDBEdit::DoExit() {
  // The value is written before SetFocused(false), whose Reset() would otherwise replace the typed
  // text with the field's. On failure focused_ stays true, the text is selected for retyping and
  // the exception goes on, so neither step after the try block runs.
  try {
    link_->UpdateRecord();
  } catch (...) {
    SelectAll();
    if (CanFocus()) SetFocus();
    throw;
  }
  SetFocused(false);
  TCustomMaskEdit::DoExit();
}

// ---- TDBText ------------------------------------------------------------------------------------------

QEL_RTTI(TDBText) {
  published::CommonControl(c);
  c.Property("Alignment", &TDBText::Alignment, &TDBText::SetAlignment).Default(taLeftJustify);
  published::AutoSize(c, false);
  published::Color(c, clBtnFace, true);
  DataBinding(c);
  published::Font(c);
  c.Property("Layout", &TDBText::Layout, &TDBText::SetLayout).Default(tlTop);
  c.Property("Transparent", &TDBText::Transparent, &TDBText::SetTransparent).Default(false);
  c.Property("WordWrap", &TDBText::WordWrap, &TDBText::SetWordWrap).Default(false);
}

// The link gets no update event, because a label only shows the field and has nothing to write
// back.
TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), link_(new TFieldDataLink) {
  link_->SetControl(this);
  link_->OnDataChange = EventOf<&TDBText::DataChange>(this);
  SetAutoSize(false);
  // Field data may hold an ampersand; with accelerator characters off it is shown as it is and
  // does not underline the next letter.
  SetShowAccelChar(false);
}

TDBText::~TDBText() { delete link_; }

void TDBText::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

void TDBText::DataChange(TObject*) {
  TField* field = link_->Field();
  if (field) SetCaption(field->DisplayText());
  else SetCaption(ComponentState().Contains(csDesigning) ? Name() : std::string());
}

// ---- TDBCheckBox ------------------------------------------------------------------------------------

QEL_RTTI(TDBCheckBox) {
  published::CommonWinControl(c, true);
  c.Property("Alignment", &TDBCheckBox::Alignment, &TDBCheckBox::SetAlignment).Default(taRightJustify);
  c.Property("AllowGrayed", &TDBCheckBox::AllowGrayed, &TDBCheckBox::SetAllowGrayed).Default(false);
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  DataBinding(c);
  published::Font(c);
  ReadOnlyBinding(c);
  c.Property("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked);
  c.Property("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked);
}

TDBCheckBox::TDBCheckBox(TComponent* owner)
    : TCustomCheckBox(owner), link_(MakeLink<&TDBCheckBox::DataChange, &TDBCheckBox::UpdateData>(this)) {}

TDBCheckBox::~TDBCheckBox() { delete link_; }

void TDBCheckBox::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

// Changing either value list can change which state the field's present text stands for, so the
// box is worked out again at once.
void TDBCheckBox::SetValueChecked(const std::string& value) {
  valueChecked_ = value;
  DataChange(this);
}

void TDBCheckBox::SetValueUnchecked(const std::string& value) {
  valueUnchecked_ = value;
  DataChange(this);
}

// The order of tests decides the state. Null comes first and is grayed; a boolean field ignores
// both value lists; other fields compare their text, with the checked list tried first. With
// "Yes;Y" as ValueChecked the text "y" gives checked, and a text found in neither list gives
// grayed, not unchecked.
TCheckBoxState TDBCheckBox::FieldState() const {
  TField* field = link_->Field();
  if (!field) return cbUnchecked;
  if (field->IsNull()) return cbGrayed;
  if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
  std::string text = field->Text();
  if (ValueMatch(valueChecked_, text)) return cbChecked;
  if (ValueMatch(valueUnchecked_, text)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) { SetState(FieldState()); }

void TDBCheckBox::UpdateData(TObject*) {
  TField* field = link_->Field();
  // Grayed is written back as null, mirroring FieldState(). For fields that are not boolean the
  // first name of the list is written: with "Yes;Y" a record that held "Y" is saved as "Yes" once
  // the box is changed to checked.
  if (State() == cbGrayed) field->Clear();
  else if (field->DataType() == ftBoolean) field->SetAsBoolean(Checked());
  else field->SetText(FirstName(Checked() ? valueChecked_ : valueUnchecked_));
}

void TDBCheckBox::Toggle() {
  // Editing must be granted before the state changes. Modified() comes after the toggle, so the
  // link is marked only once there is a new state to write.
  if (link_->Edit()) {
    TCustomCheckBox::Toggle();
    link_->Modified();
    return;
  }
  // The click was refused: the box shows the field's state again.
  if (auto* box = detail::WidgetOf<QCheckBox>(this)) {
    // State() is unchanged on this path; only the native box needs putting right, so it is set
    // from State() inside a PeerUpdate.
    detail::PeerUpdate update(this);
    box->setCheckState(State() == cbChecked ? Qt::Checked
                                            : State() == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
}

void TDBCheckBox::KeyPress(char& key) {
  TCustomCheckBox::KeyPress(key);
  // Space and Backspace ask for editing here, and the result is not needed, as Toggle() asks again
  // and handles a refusal. Escape gives up the pending change.
  if (key == ' ' || key == 8) link_->Edit();
  else if (key == 27) link_->Reset();
}

void TDBCheckBox::DoExit() {
  UpdateOnExit(this, link_);
  TCustomCheckBox::DoExit();
}

// ---- TDBComboBox ------------------------------------------------------------------------------------

QEL_RTTI(TDBComboBox) {
  published::CommonWinControl(c, true);
  c.Property("CharCase", &TDBComboBox::CharCase, &TDBComboBox::SetCharCase).Default(ecNormal);
  published::Color(c, clWindow);
  DataBinding(c);
  c.Property("DropDownCount", &TDBComboBox::DropDownCount, &TDBComboBox::SetDropDownCount).Default(8);
  published::Font(c);
  c.Property("ItemHeight", &TDBComboBox::ItemHeight, &TDBComboBox::SetItemHeight).Default(16);
  c.Property("Items", &TDBComboBox::Items, &TDBComboBox::SetItems);
  c.Property("MaxLength", &TDBComboBox::MaxLength, &TDBComboBox::SetMaxLength).Default(0);
  ReadOnlyBinding(c);
  c.Property("Sorted", &TDBComboBox::Sorted, &TDBComboBox::SetSorted).Default(false);
  c.Property("Style", &TDBComboBox::Style, &TDBComboBox::SetStyle).Default(csDropDown);
  c.Property("OnChange", &TDBComboBox::OnChange, &TDBComboBox::OnChange);
  c.Property("OnCloseUp", &TDBComboBox::OnCloseUp, &TDBComboBox::OnCloseUp);
  c.Property("OnDropDown", &TDBComboBox::OnDropDown, &TDBComboBox::OnDropDown);
  c.Property("OnSelect", &TDBComboBox::OnSelect, &TDBComboBox::OnSelect);
}

TDBComboBox::TDBComboBox(TComponent* owner)
    : TCustomComboBox(owner), link_(MakeLink<&TDBComboBox::DataChange, &TDBComboBox::UpdateData>(this)) {
  // The constructor does not lock the text; InitializePeer() does that once the native combo box
  // exists.
  link_->OnEditingChange = EventOf<&TDBComboBox::EditingChange>(this);
}

TDBComboBox::~TDBComboBox() { delete link_; }

void TDBComboBox::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

void TDBComboBox::ShowText(const std::string& value) {
  {
    // While showing_ is true, Change() does not mark the link modified, so loading a record is not
    // taken for typing. The restorer puts the old value back at the end of the block, also on an
    // exception.
    ValueRestorer showing(showing_, true);
    if (IsTypedStyle(Style())) {
      SetText(value);
    } else {
      // In the pick-only styles a value missing from the items gives index -1, so the box shows no
      // item while the field keeps its value.
      SetItemIndex(Items()->IndexOf(value));
    }
  }
}

// For the pick-only styles no selection gives an empty string, which UpdateData() then writes to
// the field.
std::string TDBComboBox::ComboText() const {
  if (IsTypedStyle(Style())) return Text();
  return ItemIndex() >= 0 ? Items()->Get(ItemIndex()) : std::string();
}

void TDBComboBox::DataChange(TObject*) {
  // While the list is open a reload would move the highlighted item under the user, so it is
  // skipped.
  if (DroppedDown()) return;
  TField* field = link_->Field();
  if (field) ShowText(field->Text());
  else ShowText(ComponentState().Contains(csDesigning) ? Name() : std::string());
}

void TDBComboBox::EditingChange(TObject*) { UpdateEditReadOnly(); }

// Only an editable QComboBox has a line edit. For the pick-only styles, and before the widget
// exists, the pointer is null and nothing is done.
void TDBComboBox::UpdateEditReadOnly() {
  QComboBox* combo = detail::WidgetOf<QComboBox>(this);
  if (QLineEdit* edit = combo ? combo->lineEdit() : nullptr) edit->setReadOnly(!link_->Editing());
}

void TDBComboBox::InitializePeer() {
  // The line edit belongs to the widget, so its lock is applied after the inherited method has set
  // the widget up; an EditingChange() that came earlier had nothing to act on.
  TCustomComboBox::InitializePeer();
  UpdateEditReadOnly();
}

void TDBComboBox::UpdateData(TObject*) { link_->Field()->SetText(ComboText()); }

void TDBComboBox::Change() {
  // Changes made by ShowText() are the field's own value coming in and leave the link unmarked;
  // the inherited Change() runs in both cases.
  if (!showing_) link_->Modified();
  TCustomComboBox::Change();
}

void TDBComboBox::Click() {
  // Editing is asked for before the inherited Click(), so a refused pick does not reach the code
  // run there. The link is marked last, and ComboText() is read when the focus leaves or the
  // record is posted.
  if (!link_->Edit()) {
    // The data set cannot take the pick: the box shows the field again.
    DataChange(this);
    return;
  }
  TCustomComboBox::Click();
  link_->Modified();
}

void TDBComboBox::KeyDown(Word& key, TShiftState shift) {
  TCustomComboBox::KeyDown(key, shift);
  if (key == VK_BACK || key == VK_DELETE || key == VK_UP || key == VK_DOWN ||
      (key == VK_INSERT && shift.Contains(ssShift))) {
    // When editing is refused, Up and Down are swallowed, as they would pick another item. The
    // deleting and pasting keys are let through, since the locked line edit does not take them.
    if (!link_->Edit() && (key == VK_UP || key == VK_DOWN)) key = 0;
  }
}

void TDBComboBox::KeyPress(char& key) {
  TCustomComboBox::KeyPress(key);
  auto c = static_cast<unsigned char>(key);
  if (c == 27) {
    link_->Reset();
    SelectAll();
    key = 0;
  } else if (c >= 32 || c == 8 || c == 22 || c == 24) {
    // In the pick-only styles a letter can select an item by itself, so it is swallowed if editing
    // is refused. In the typed styles the read-only line edit already keeps the text as it is.
    if (!link_->Edit() && !IsTypedStyle(Style())) key = 0;
  }
}

void TDBComboBox::DoExit() {
  UpdateOnExit(this, link_);
  TCustomComboBox::DoExit();
}

// ---- TDBListBox ---------------------------------------------------------------------------------------

QEL_RTTI(TDBListBox) {
  published::CommonWinControl(c, true);
  c.Property("BorderStyle", &TDBListBox::BorderStyle, &TDBListBox::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::Color(c, clWindow);
  DataBinding(c);
  published::Font(c);
  c.Property("IntegralHeight", &TDBListBox::IntegralHeight, &TDBListBox::SetIntegralHeight).Default(false);
  c.Property("ItemHeight", &TDBListBox::ItemHeight, &TDBListBox::SetItemHeight).Default(0);
  c.Property("Items", &TDBListBox::Items, &TDBListBox::SetItems);
  ReadOnlyBinding(c);
}

TDBListBox::TDBListBox(TComponent* owner)
    : TCustomListBox(owner), link_(MakeLink<&TDBListBox::DataChange, &TDBListBox::UpdateData>(this)) {}

TDBListBox::~TDBListBox() { delete link_; }

void TDBListBox::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

void TDBListBox::DataChange(TObject*) {
  TField* field = link_->Field();
  // No field, or a field text that is not among the items, gives -1 and leaves nothing selected.
  SetItemIndex(field ? Items()->IndexOf(field->Text()) : -1);
}

void TDBListBox::UpdateData(TObject*) {
  // The text of the selected item is written, not its index; with nothing selected the field gets
  // an empty text.
  link_->Field()->SetText(ItemIndex() >= 0 ? Items()->Get(ItemIndex()) : std::string());
}

void TDBListBox::UserSelected(int index) {
  // On refusal the selection has already moved in the list, so DataChange() puts it back to the
  // field's item and the inherited handler is not run.
  if (!link_->Edit()) {
    DataChange(this);
    return;
  }
  TCustomListBox::UserSelected(index);
  link_->Modified();
}

void TDBListBox::KeyDown(Word& key, TShiftState shift) {
  TCustomListBox::KeyDown(key, shift);
  switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      // All of these keys would move the selection and so change the value. They ask for editing
      // first and are swallowed when it is refused.
      if (!link_->Edit()) key = 0;
      break;
    default:
      break;
  }
}

void TDBListBox::KeyPress(char& key) {
  TCustomListBox::KeyPress(key);
  auto c = static_cast<unsigned char>(key);
  if (c == 27) {
    link_->Reset();
    key = 0;
  } else if (c >= 32 && !link_->Edit()) {
    key = 0;
  }
}

void TDBListBox::DoExit() {
  UpdateOnExit(this, link_);
  TCustomListBox::DoExit();
}

// ---- TDBRadioGroup ----------------------------------------------------------------------------------

QEL_RTTI(TDBRadioGroup) {
  published::CommonControl(c);
  published::Tabs(c, true);
  published::FocusEvents(c);
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  c.Property("Columns", &TDBRadioGroup::Columns, &TDBRadioGroup::SetColumns).Default(1);
  DataBinding(c);
  published::Font(c);
  c.Property("Items", &TDBRadioGroup::Items, &TDBRadioGroup::SetItems);
  ReadOnlyBinding(c);
  c.Property("Values", &TDBRadioGroup::Values, &TDBRadioGroup::SetValues);
  c.Property("OnChange", &TDBRadioGroup::OnChange, &TDBRadioGroup::OnChange);
}

TDBRadioGroup::TDBRadioGroup(TComponent* owner)
    : TCustomRadioGroup(owner),
      link_(MakeLink<&TDBRadioGroup::DataChange, &TDBRadioGroup::UpdateData>(this)),
      values_(new TStringList) {}

TDBRadioGroup::~TDBRadioGroup() {
  // The link goes first, so no data event can arrive once the values are gone.
  delete link_;
  delete values_;
}

void TDBRadioGroup::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

// A non-empty entry in Values wins, otherwise the button's caption is its value. With Items
// "Open", "Closed" and Values holding just "O", button 0 stands for "O" and button 1 for "Closed".
// The index must not be negative; Click() checks that before calling.
std::string TDBRadioGroup::ButtonValue(int index) const {
  if (index < values_->Count() && !values_->Get(index).empty()) return values_->Get(index);
  if (index < Items()->Count()) return Items()->Get(index);
  return {};
}

// The buttons are matched again even for the same value: the items may
// have changed since.
void TDBRadioGroup::SetValue(const std::string& value) {
  {
    // Moving the selection may run Click(); with the flag set, Click() returns at once and does
    // not take it for the user's choice.
    ValueRestorer inSetValue(inSetValue_, true);
    Integer index = -1;
    for (int i = 0; i < Items()->Count(); ++i)
      if (ButtonValue(i) == value) {
        // The first match wins, so when two buttons have the same value the earlier one is shown,
        // even if the user clicked the later. No match leaves the index at -1.
        index = i;
        break;
      }
    SetItemIndex(index);
  }
  // OnChange reports only a new value. By now the buttons are matched and value_ is stored, so the
  // handler sees both in agreement.
  if (value == value_) return;
  value_ = value;
  OnChange(this);
}

void TDBRadioGroup::DataChange(TObject*) {
  TField* field = link_->Field();
  SetValue(field ? field->Text() : std::string());
}

// value_ is written, not the selected button, so a value that matches no button is kept unchanged.
void TDBRadioGroup::UpdateData(TObject*) { link_->Field()->SetText(value_); }

void TDBRadioGroup::Click() {
  if (inSetValue_) return;
  // A group with no field is not refused: it goes on below and works as an ordinary radio group,
  // holding its value in value_.
  if (!link_->Edit() && link_->Field()) {
    // Refused: the buttons show the field's value again.
    std::string value = value_;
    // With value_ emptied, SetValue() does not stop at its equality test for a non-empty value:
    // after matching the buttons it stores the value again and raises OnChange.
    value_.clear();
    SetValue(value);
    return;
  }
  TCustomRadioGroup::Click();
  // The value is taken from the clicked button before the link is marked, because UpdateData()
  // writes value_. An unbound group is not editing and so leaves its link unmarked.
  if (ItemIndex() >= 0) SetValue(ButtonValue(ItemIndex()));
  if (link_->Editing()) link_->Modified();
}

void TDBRadioGroup::DoExit() {
  UpdateOnExit(this, link_);
  TCustomRadioGroup::DoExit();
}

// ---- TDBMemo ------------------------------------------------------------------------------------------

QEL_RTTI(TDBMemo) {
  published::CommonWinControl(c, true);
  c.Property("Alignment", &TDBMemo::Alignment, &TDBMemo::SetAlignment).Default(taLeftJustify);
  c.Property("BorderStyle", &TDBMemo::BorderStyle, &TDBMemo::SetBorderStyle).Default(TBorderStyle::bsSingle);
  c.Property("CharCase", &TDBMemo::CharCase, &TDBMemo::SetCharCase).Default(ecNormal);
  published::Color(c, clWindow);
  DataBinding(c);
  published::Font(c);
  c.Property("MaxLength", &TDBMemo::MaxLength, &TDBMemo::SetMaxLength).Default(0);
  ReadOnlyBinding(c);
  c.Property("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars).Default(ssNone);
  c.Property("WantReturns", &TDBMemo::WantReturns, &TDBMemo::SetWantReturns).Default(true);
  c.Property("WantTabs", &TDBMemo::WantTabs, &TDBMemo::SetWantTabs).Default(false);
  c.Property("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap).Default(true);
  c.Property("OnChange", &TDBMemo::OnChange, &TDBMemo::OnChange);
}

TDBMemo::TDBMemo(TComponent* owner)
    : TCustomMemo(owner), link_(MakeLink<&TDBMemo::DataChange, &TDBMemo::UpdateData>(this)) {
  link_->OnEditingChange = EventOf<&TDBMemo::EditingChange>(this);
  // The memo starts locked, like TDBEdit, and EditingChange() unlocks it when the data set begins
  // to edit.
  TCustomMemo::SetReadOnly(true);
}

TDBMemo::~TDBMemo() { delete link_; }

void TDBMemo::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

void TDBMemo::SetReadOnly(bool value) { link_->SetReadOnly(value); }

void TDBMemo::DataChange(TObject*) {
  TField* field = link_->Field();
  if (!field) SetText(ComponentState().Contains(csDesigning) ? Name() : std::string());
  else if (field->IsBlob()) SetText(field->AsString());
  else SetText(field->Text());
}

void TDBMemo::EditingChange(TObject*) { TCustomMemo::SetReadOnly(!link_->Editing()); }

void TDBMemo::UpdateData(TObject*) { link_->Field()->SetAsString(Text()); }

void TDBMemo::Change() {
  link_->Modified();
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(Word& key, TShiftState shift) {
  TCustomMemo::KeyDown(key, shift);
  // Escape drops the pending text without selecting everything as TDBEdit does, and the key goes
  // no further.
  if (key == VK_ESCAPE) {
    link_->Reset();
    key = 0;
    return;
  }
  if (key == VK_DELETE || key == VK_BACK || (key == VK_INSERT && shift.Contains(ssShift))) link_->Edit();
}

void TDBMemo::KeyPress(char& key) {
  TCustomMemo::KeyPress(key);
  auto c = static_cast<unsigned char>(key);
  if (c == 27) {
    link_->Reset();
    key = 0;
  } else if (c >= 32 || c == 8 || c == 13 || c == 22 || c == 24) {
    link_->Edit();
  }
}

void TDBMemo::DoExit() {
  UpdateOnExit(this, link_);
  TCustomMemo::DoExit();
}

// ---- TDBImage -------------------------------------------------------------------------------------------

QEL_RTTI(TDBImage) {
  published::CommonWinControl(c, true);
  c.Property("BorderStyle", &TDBImage::BorderStyle, &TDBImage::SetBorderStyle).Default(TBorderStyle::bsSingle);
  c.Property("Center", &TDBImage::Center, &TDBImage::SetCenter).Default(true);
  published::Color(c, clWindow);
  DataBinding(c);
  ReadOnlyBinding(c);
  c.Property("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch).Default(false);
}

TDBImage::TDBImage(TComponent* owner)
    : TCustomControl(owner),
      link_(MakeLink<&TDBImage::DataChange, &TDBImage::UpdateData>(this)),
      picture_(new TPicture) {
  picture_->OnChange = EventOf<&TDBImage::PictureChanged>(this);
  SetBounds(Left(), Top(), 105, 105);
  SetTabStop(true);
  // The colour is set first and ParentColor is turned off after it, so the image keeps the window
  // colour whatever its parent has.
  SetColor(clWindow);
  SetParentColor(false);
}

TDBImage::~TDBImage() {
  delete link_;
  // The event is cut before the picture goes: PictureChanged() uses link_, which has just been
  // deleted.
  picture_->OnChange = nullptr;
  delete picture_;
}

void TDBImage::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

void TDBImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TDBImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}

void TDBImage::SetBorderStyle(TBorderStyle value) {
  borderStyle_ = value;
  Invalidate();
}

void TDBImage::LoadPicture() {
  {
    // Setting the graphic raises PictureChanged(). With loading_ set, that handler only repaints;
    // without it, merely moving to another record would try to put the data set into edit.
    ValueRestorer loading(loading_, true);
    TField* field = link_->Field();
    if (!field || field->IsNull()) {
      picture_->SetGraphic(nullptr);
    } else {
      TMemoryStream stream;
      field->SaveToStream(stream);
      // After the save the stream stands at its end, so it is rewound before the bitmap is read
      // from it. The data is read as a bitmap.
      stream.SetPosition(0);
      TBitmap bitmap;
      bitmap.LoadFromStream(stream);
      picture_->SetGraphic(&bitmap);
    }
  }
  Invalidate();
}

void TDBImage::DataChange(TObject*) { LoadPicture(); }

void TDBImage::UpdateData(TObject*) {
  TField* field = link_->Field();
  auto* bitmap = dynamic_cast<TBitmap*>(picture_->Graphic());
  // No bitmap, or an empty one, is stored as null, which LoadPicture() shows again as no picture.
  if (!bitmap || bitmap->Empty()) {
    field->Clear();
    return;
  }
  TMemoryStream stream;
  bitmap->SaveToStream(stream);
  // Rewound for the same reason as in LoadPicture(): the field has to read from the beginning of
  // what the bitmap wrote.
  stream.SetPosition(0);
  field->LoadFromStream(stream);
}

void TDBImage::PictureChanged(TObject*) {
  Invalidate();
  if (loading_) return;
  // A picture given while the data set cannot edit stays the field's.
  if (link_->Edit()) link_->Modified();
}

void TDBImage::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  if (borderStyle_ == TBorderStyle::bsSingle) {
    TRect frame = client;
    Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
    // Frame3D shrinks the rectangle it is given by the width of the frame, so the picture is drawn
    // inside the border: 0 to 105 becomes 1 to 104.
    client = frame;
  }
  TGraphic* graphic = picture_->Graphic();
  if (!graphic || graphic->Empty()) return;
  if (stretch_) {
    canvas->StretchDraw(client, graphic);
    return;
  }
  Integer x = client.Left, y = client.Top;
  // Half of the space left over goes before the picture. In a client from 1 to 104, 103 wide, a
  // graphic 33 wide starts at 1 + 70 / 2 = 36. A graphic larger than the client gives a negative
  // offset, so it runs over on both sides: with 203 the start is 1 - 50 = -49.
  if (center_) {
    x += (client.Width() - graphic->Width()) / 2;
    y += (client.Height() - graphic->Height()) / 2;
  }
  canvas->Draw(x, y, graphic);
}

void TDBImage::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == 27) link_->Reset();
}

void TDBImage::DoExit() {
  UpdateOnExit(this, link_);
  TCustomControl::DoExit();
}

// ---- Lookup lists -------------------------------------------------------------------------------------

// The list data set's rows as keys and texts, and the data field that takes
// the key. The rows are read once when the list opens or changes, not on
// every move of its cursor.
class TDBLookupHelper : public TObject {
  QEL_CLASS(TDBLookupHelper, TObject)

public:
  // `items` are the control's texts; `select` shows an index (-1: none).
  TDBLookupHelper(TWinControl* control, TStrings* items, std::function<void(int)> select)
      : items_(items), select_(std::move(select)), listLink_(this) {
    // The data link has no update event, since Pick() writes the field itself. Its activation
    // reloads the rows too, because a lookup data field brings a list data set of its own.
    dataLink_.SetControl(control);
    dataLink_.OnDataChange = EventOf<&TDBLookupHelper::DataChange>(this);
    dataLink_.OnActiveChange = EventOf<&TDBLookupHelper::FieldsChanged>(this);
  }

  TFieldDataLink& DataLink() { return dataLink_; }
  TDataLink& ListLink() { return listLink_; }
  // listField may hold several names separated by ";", and listFieldIndex says which of them is
  // shown. Whoever changes one of these three has to call Reload(), as the setters below do.
  std::string keyField, listField;
  Integer listFieldIndex = 0;

  // The field whose value is shown and written: the data field, or a
  // lookup field's key fields in its data set.
  bool HasMasterField() const { return dataLink_.Field() != nullptr; }

  Variant KeyValue() const { return keyValue_; }

  // Only the shown key changes; the data field is not written. Pick() is the way to write it.
  void SetKeyValue(const Variant& value) {
    keyValue_ = value;
    ShowKey();
  }

  // The user picked row `index`.
  void Pick(int index) {
    // An index outside the rows read, -1 included, is no pick: the selection goes back to the
    // current key.
    if (index < 0 || index >= static_cast<int>(keys_.size())) {
      ShowKey();
      return;
    }
    const Variant& key = keys_[static_cast<std::size_t>(index)];
    // With no data field the control is unbound, and the picked key is simply kept as its
    // KeyValue.
    if (!HasMasterField()) {
      SetKeyValue(key);
      return;
    }
    // A lookup field is never modified itself: its key fields are.
    TField* field = dataLink_.Field();
    TDataSet* dataSet = field->DataSet();
    // For a lookup field, the first of its key fields is the one asked whether it can be modified.
    TField* master = field->Lookup() ? dataSet->FindField(FirstName(field->KeyFields())) : field;
    if (!master || dataLink_.ReadOnly() || !master->CanModify()) {
      ShowKey();
      return;
    }
    // TFieldDataLink::Edit() would first ask whether the lookup field itself can be modified, so
    // the base class's Edit() is called. Its outcome is read from the data set's state, as the
    // link's editing_ depends on that same field.
    static_cast<TDataLink&>(dataLink_).Edit();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) {
      ShowKey();
      return;
    }
    // keyValue_ is not set here: DataChange() takes it from the field, so the control shows what
    // the field accepted. For a lookup the key goes to the key fields together, as it was read
    // from the list.
    if (field->Lookup()) field->DataSet()->SetFieldValues(field->KeyFields(), key);
    else field->SetValue(key);
  }

  void Reload() {
    // A list being edited is read once it posts or cancels (reading it now
    // would move its cursor off the record being edited).
    TDataSet* list = listLink_.DataSet();
    // loading_ stops nested calls, since reading the rows makes the list data set notify this
    // helper again. An inactive list passes the test, so closing it empties the items.
    if (loading_ || (list && list->State() != dsBrowse && list->State() != dsInactive)) return;
    {
      ValueRestorer loading(loading_, true);
      Fill();
    }
    // The items are new and their old selection is gone, so the key is looked up among the new
    // rows.
    ShowKey();
  }

  void FieldsChanged(TObject*) { Reload(); }

private:
  // Passes on the list data set's events that can change its rows: opening or closing, changed
  // data and a changed layout. The helper pointer is not owned, as the watcher is a member of that
  // helper.
  class ListWatcher : public TDataLink {
  public:
    explicit ListWatcher(TDBLookupHelper* helper) : helper_(helper) {}

  protected:
    void ActiveChanged() override { helper_->Reload(); }
    void DataSetChanged() override { helper_->Reload(); }
    void LayoutChanged() override { helper_->Reload(); }
    // The list's own cursor moving changes nothing shown.
    void DataSetScrolled(int) override {}
    void RecordChanged(TField*) override {}

  private:
    TDBLookupHelper* helper_;
  };

  // The list data set and its key and text fields (a lookup data field
  // names its own).
  TDataSet* ListDataSet(std::string& key, std::string& text) const {
    // A lookup field carries its own list data set and field names, and these take the place of
    // KeyField, ListField and ListSource.
    TField* field = dataLink_.Field();
    if (field && field->Lookup()) {
      key = field->LookupKeyFields();
      text = field->LookupResultField();
      return field->LookupDataSet();
    }
    key = keyField;
    std::vector<std::string> names = SplitNames(listField);
    // The index is kept within the names: for "Name;City", 1 gives City, 5 is cut to 1 and -1
    // raised to 0. SplitNames() returns at least one name, so the upper bound is never below 0.
    Integer index = std::clamp<Integer>(listFieldIndex, 0, static_cast<Integer>(names.size()) - 1);
    text = names[static_cast<std::size_t>(index)];
    // Without a text field the key itself is shown, so setting KeyField alone is enough to fill
    // the list.
    if (text.empty()) text = key;
    return listLink_.DataSet();
  }

  void Fill() {
    // keys_ and the items run in parallel, row i of one belonging to row i of the other, so both
    // are emptied before any row is read. If the list is closed or a field is not found, both stay
    // empty.
    keys_.clear();
    items_->BeginUpdate();
    try {
      items_->Clear();
      std::string keyName, textName;
      TDataSet* list = ListDataSet(keyName, textName);
      if (list && list->Active() && !keyName.empty()) {
        TField* key = list->FindField(keyName);
        TField* text = list->FindField(textName);
        if (key && text) ReadRows(list, key, text);
      }
    } catch (...) {
      // BeginUpdate() has to be paired on the failing path as well, or the items would stay in
      // their updating state.
      items_->EndUpdate();
      throw;
    }
    items_->EndUpdate();
  }

  void ReadRows(TDataSet* list, TField* key, TField* text) {
    // The rows are read by moving the list's own cursor, so its place is remembered, and controls
    // are disabled so that others on the same data set do not follow each step.
    TBookmark mark = list->Bookmark();
    list->DisableControls();
    try {
      for (list->First(); !list->Eof(); list->Next()) {
        keys_.push_back(key->Value());
        items_->Add(text->DisplayText());
      }
      // The bookmark is checked first: an empty data set may give none, and the row may no longer
      // be there. The cursor is put back before controls are enabled, so they see it where it was.
      if (!mark.empty() && list->BookmarkValid(mark)) list->GotoBookmark(mark);
    } catch (...) {
      list->EnableControls();
      throw;
    }
    // This may notify the watcher at once; Reload() still has loading_ set around Fill(), so no
    // second reading starts.
    list->EnableControls();
  }

  void DataChange(TObject*) {
    TField* field = dataLink_.Field();
    // Without a field the key is left alone, so a KeyValue set by code survives in an unbound
    // control.
    if (!field) return;
    // For a lookup, the value comes from the key fields in the same form Pick() writes it, not
    // from the looked-up text.
    if (field->Lookup()) keyValue_ = field->DataSet()->FieldValues(field->KeyFields());
    else keyValue_ = field->Value();
    ShowKey();
  }

  void ShowKey() {
    int index = -1;
    // A null or empty key selects nothing, even if a row has a null key. Otherwise the rows are
    // searched in order and the first equal one wins; with keys 10, 20, 20 the key 20 gives index
    // 1, and 30 gives -1.
    if (!keyValue_.IsNull() && !keyValue_.IsEmpty())
      for (std::size_t i = 0; i < keys_.size(); ++i)
        if (!keys_[i].IsNull() && VarEquals(keys_[i], keyValue_)) {
          index = static_cast<int>(i);
          break;
        }
    select_(index);
  }

  // The control's own strings, filled here but not owned.
  TStrings* items_;
  std::function<void(int)> select_;
  TFieldDataLink dataLink_;
  ListWatcher listLink_;
  std::vector<Variant> keys_;
  Variant keyValue_ = Variant::Null();
  bool loading_ = false;
};

QEL_RTTI(TDBLookupHelper) {}

namespace {

template <class T>
void PublishLookup(TClassBuilder<T>& c) {
  published::CommonWinControl(c, true);
  published::Color(c, clWindow);
  DataBinding(c);
  published::Font(c);
  c.Property("KeyField", &T::KeyField, &T::SetKeyField);
  c.Property("ListField", &T::ListField, &T::SetListField);
  c.Property("ListFieldIndex", &T::ListFieldIndex, &T::SetListFieldIndex).Default(0);
  c.Property("ListSource", &T::ListSource, &T::SetListSource);
  ReadOnlyBinding(c);
}

}  // namespace

// The two lookup controls have different base classes, so their common accessors are written once
// here and passed to the helper. Setters for field names reload explicitly because a changed name
// raises no list event; the source setters leave that to the links' events.
#define QEL_DB_LOOKUP_DEFINE(T)                                                                  \
  TDataSource* T::DataSource() const { return lookup_->DataLink().DataSource(); }               \
  void T::SetDataSource(TDataSource* source) { lookup_->DataLink().SetDataSource(source); }     \
  const std::string& T::DataField() const { return lookup_->DataLink().FieldName(); }           \
  void T::SetDataField(const std::string& name) {                                               \
    lookup_->DataLink().SetFieldName(name);                                                     \
    lookup_->Reload();                                                                          \
  }                                                                                             \
  TField* T::Field() const { return lookup_->DataLink().Field(); }                              \
  TDataSource* T::ListSource() const { return lookup_->ListLink().DataSource(); }               \
  void T::SetListSource(TDataSource* source) { lookup_->ListLink().SetDataSource(source); }     \
  const std::string& T::KeyField() const { return lookup_->keyField; }                          \
  void T::SetKeyField(const std::string& name) {                                                \
    lookup_->keyField = name;                                                                   \
    lookup_->Reload();                                                                          \
  }                                                                                             \
  const std::string& T::ListField() const { return lookup_->listField; }                        \
  void T::SetListField(const std::string& names) {                                              \
    lookup_->listField = names;                                                                 \
    lookup_->Reload();                                                                          \
  }                                                                                             \
  Integer T::ListFieldIndex() const { return lookup_->listFieldIndex; }                         \
  void T::SetListFieldIndex(Integer index) {                                                    \
    lookup_->listFieldIndex = index;                                                            \
    lookup_->Reload();                                                                          \
  }                                                                                             \
  bool T::ReadOnly() const { return lookup_->DataLink().ReadOnly(); }                           \
  void T::SetReadOnly(bool value) { lookup_->DataLink().SetReadOnly(value); }                   \
  Variant T::KeyValue() const { return lookup_->KeyValue(); }                                   \
  void T::SetKeyValue(const Variant& value) { lookup_->SetKeyValue(value); }                    \
  void T::ReloadList() { lookup_->Reload(); }

QEL_DB_LOOKUP_DEFINE(TDBLookupListBox)
QEL_DB_LOOKUP_DEFINE(TDBLookupComboBox)

#undef QEL_DB_LOOKUP_DEFINE

QEL_RTTI(TDBLookupListBox) {
  PublishLookup(c);
  c.Property("BorderStyle", &TDBLookupListBox::BorderStyle, &TDBLookupListBox::SetBorderStyle)
      .Default(TBorderStyle::bsSingle);
}

TDBLookupListBox::TDBLookupListBox(TComponent* owner) : TCustomListBox(owner) {
  // Made in the constructor body, when the base list box and its Items() exist. The callback holds
  // this control, which deletes the helper in its destructor.
  lookup_ = new TDBLookupHelper(this, Items(), [this](int index) { SetItemIndex(index); });
}

TDBLookupListBox::~TDBLookupListBox() { delete lookup_; }

void TDBLookupListBox::UserSelected(int index) {
  TCustomListBox::UserSelected(index);
  // Pick() has the last word on the selection: if the data set refuses the key, it goes back to
  // the row of the current one.
  lookup_->Pick(index);
}

void TDBLookupListBox::KeyPress(char& key) {
  TCustomListBox::KeyPress(key);
  if (key == 27) lookup_->DataLink().Reset();
}

void TDBLookupListBox::DoExit() {
  // Pick() has already put the key into the field, so there is no pending value of the control's
  // own to write; the call keeps the common exit path with its return of focus on failure.
  UpdateOnExit(this, &lookup_->DataLink());
  TCustomListBox::DoExit();
}

QEL_RTTI(TDBLookupComboBox) {
  PublishLookup(c);
  c.Property("DropDownCount", &TDBLookupComboBox::DropDownCount, &TDBLookupComboBox::SetDropDownCount).Default(8);
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner) : TCustomComboBox(owner) {
  // With the drop-down list style the user can only pick a row, so each choice made has a key in
  // the helper.
  SetStyle(csDropDownList);
  lookup_ = new TDBLookupHelper(this, Items(), [this](int index) {
    SetItemIndex(index);
    // When no row matches, the text is cleared too, so the box does not go on showing the previous
    // record's text.
    if (index < 0) SetText(std::string());
  });
}

TDBLookupComboBox::~TDBLookupComboBox() { delete lookup_; }

void TDBLookupComboBox::Click() {
  TCustomComboBox::Click();
  lookup_->Pick(ItemIndex());
}

void TDBLookupComboBox::KeyPress(char& key) {
  TCustomComboBox::KeyPress(key);
  if (key == 27) lookup_->DataLink().Reset();
}

void TDBLookupComboBox::DoExit() {
  UpdateOnExit(this, &lookup_->DataLink());
  TCustomComboBox::DoExit();
}

// ---- TDBNavigator -----------------------------------------------------------------------------------

namespace {
// Used for the constructor's starting value and for the published default; the two must agree, or
// an untouched navigator would differ from its declared default.
const TNavButtonSet kAllNavButtons = {nbFirst,  nbPrior, nbNext, nbLast,   nbInsert,
                                      nbDelete, nbEdit,  nbPost, nbCancel, nbRefresh};
}  // namespace

const std::string& DefaultNavigatorHint(TNavigateBtn button) {
  // Indexed by the button's number, so the texts must keep the order of the buttons: first, prior,
  // next, last, insert, delete, edit, post, cancel, refresh. Being static, the array outlives the
  // returned reference.
  static const std::string hints[] = {"Первая запись",   "Предыдущая запись",   "Следующая запись",
                                      "Последняя запись", "Вставить запись",     "Удалить запись",
                                      "Изменить запись",  "Сохранить изменения", "Отменить изменения",
                                      "Обновить данные"};
  return hints[button];
}

// The navigator's link: every change of the data set's state or position
// enables the buttons again.
class TDBNavigator::Link : public TDataLink {
public:
  explicit Link(TDBNavigator* navigator) : navigator_(navigator) {}

protected:
  // The buttons' state depends on whether the data set is open, where its cursor is and whether it
  // is editing; each of these events can change one of them.
  void ActiveChanged() override { navigator_->UpdateButtons(); }
  void DataSetChanged() override { navigator_->UpdateButtons(); }
  void EditingChanged() override { navigator_->UpdateButtons(); }

private:
  TDBNavigator* navigator_;
};

QEL_RTTI(TNavButton) {}

TNavButton::TNavButton(TComponent* owner) : TSpeedButton(owner) {}

// The button's symbol, drawn over the button's face.
void TNavButton::Paint() {
  TSpeedButton::Paint();
  TCanvas* canvas = Canvas();
  TColor color = Enabled() ? clBtnText : clGrayText;
  canvas->Pen()->SetColor(color);
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(bsSolid);
  bool pressed = State() == bsDown;
  // The symbol is placed around the button's middle and moves one pixel right and down while
  // pressed. On a 24 pixel wide button cx is 12, or 13 when pressed, and with s = 4 most shapes
  // reach from 8 to 16.
  Integer cx = Width() / 2 + (pressed ? 1 : 0);
  Integer cy = Height() / 2 + (pressed ? 1 : 0);
  const Integer s = 4;  // half the symbol's size
  switch (index_) {
    case nbFirst:
      // A bar two pixels wide with a triangle pointing at it: for cx = 12 the bar runs from 7 to
      // 9, the triangle's tip is at 10 and its base at 15. nbLast draws the mirror image.
      canvas->FillRect(cx - s - 1, cy - s, cx - s + 1, cy + s + 1);
      canvas->Polygon({{cx + s - 1, cy - s}, {cx - s + 2, cy}, {cx + s - 1, cy + s}});
      break;
    case nbPrior:
      canvas->Polygon({{cx + s / 2, cy - s}, {cx - s / 2, cy}, {cx + s / 2, cy + s}});
      break;
    case nbNext:
      canvas->Polygon({{cx - s / 2, cy - s}, {cx + s / 2, cy}, {cx - s / 2, cy + s}});
      break;
    case nbLast:
      canvas->Polygon({{cx - s + 1, cy - s}, {cx + s - 2, cy}, {cx - s + 1, cy + s}});
      canvas->FillRect(cx + s - 1, cy - s, cx + s + 1, cy + s + 1);
      break;
    case nbInsert:
      canvas->FillRect(cx - s, cy - 1, cx + s + 1, cy + 1);
      canvas->FillRect(cx - 1, cy - s, cx + 1, cy + s + 1);
      break;
    case nbDelete:
      canvas->FillRect(cx - s, cy - 1, cx + s + 1, cy + 1);
      break;
    case nbEdit:
      canvas->Polygon({{cx - s, cy + s / 2}, {cx, cy - s / 2}, {cx + s, cy + s / 2}});
      break;
    case nbPost:
      // The tick is drawn twice, the second time one pixel lower, to make it thicker.
      canvas->Polyline({{cx - s, cy}, {cx - 1, cy + s - 1}, {cx + s, cy - s}});
      canvas->Polyline({{cx - s, cy + 1}, {cx - 1, cy + s}, {cx + s, cy - s + 1}});
      break;
    case nbCancel:
      canvas->Polyline({{cx - s, cy - s}, {cx + s, cy + s}});
      canvas->Polyline({{cx + s, cy - s}, {cx - s, cy + s}});
      break;
    case nbRefresh:
      // The brush is cleared so that the ellipse is only a ring, then made solid again to fill the
      // arrowhead.
      canvas->Brush()->SetStyle(bsClear);
      canvas->Ellipse(cx - s, cy - s, cx + s + 1, cy + s + 1);
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Polygon({{cx + s - 2, cy - s - 2}, {cx + s + 2, cy - 1}, {cx + s - 3, cy + 1}});
      break;
  }
}

QEL_RTTI(TDBNavigator) {
  published::Action(c);
  published::Align(c);
  published::Anchors(c);
  published::Constraints(c);
  published::Drag(c);
  published::Enabled(c);
  published::Hints(c);
  published::PopupMenu(c);
  published::Visible(c);
  published::Tabs(c, false);
  c.Property("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(true);
  published::Color(c, clBtnFace, true);
  c.Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
  c.Property("Flat", &TDBNavigator::Flat, &TDBNavigator::SetFlat).Default(false);
  c.Property("Hints", &TDBNavigator::Hints, &TDBNavigator::SetHints);
  c.Property("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
      .Default(kAllNavButtons);
  c.Property("BeforeAction", &TDBNavigator::BeforeAction, &TDBNavigator::BeforeAction);
  // Published as OnClick but bound to OnNavClick, whose handler also receives the button that was
  // clicked.
  c.Property("OnClick", &TDBNavigator::OnNavClick, &TDBNavigator::OnNavClick);
  published::DragEvents(c);
  published::FocusEvents(c);
  published::MouseEvents(c);
  published::Resize(c);
}

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomPanel(owner),
      link_(new Link(this)),
      hints_(new TStringList),
      visibleButtons_(kAllNavButtons) {
  // Without these styles the panel takes no controls dropped on it in the designer and does not
  // take its name as caption.
  SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls, csSetCaption});
  SetBevelOuter(bvNone);
  SetCaption(std::string());
  hints_->OnChange = EventOf<&TDBNavigator::HintsChanged>(this);
  // The buttons are created with the navigator as owner, which is why the destructor does not
  // delete them. The array index equals the button's TNavigateBtn value, and the loops below
  // depend on that.
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    auto* button = Create<TNavButton>(this);
    button->index_ = static_cast<TNavigateBtn>(i);
    button->SetParent(this);
    button->OnClick = EventOf<&TDBNavigator::ButtonClicked>(this);
    buttons_[i] = button;
  }
  // The buttons exist by now, so this call also lays them out through the overridden SetBounds().
  SetBounds(Left(), Top(), 241, 25);
  UpdateHints();
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  delete link_;
  // The hints' event is cut before they are deleted, so their destruction cannot call
  // UpdateHints() on a navigator being destroyed.
  hints_->OnChange = nullptr;
  delete hints_;
}

void TDBNavigator::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet value) {
  visibleButtons_ = value;
  for (int i = nbFirst; i <= nbRefresh; ++i)
    buttons_[i]->SetVisible(value.Contains(static_cast<TNavigateBtn>(i)));
  // Hiding a button frees its share of the width, so the remaining ones are spread out again.
  LayoutButtons();
  Invalidate();
}

void TDBNavigator::SetFlat(bool value) {
  flat_ = value;
  for (TNavButton* button : buttons_) button->SetFlat(value);
}

void TDBNavigator::SetEnabled(bool enabled) {
  TCustomPanel::SetEnabled(enabled);
  // ButtonEnabled() takes the navigator's own Enabled() into account, so the buttons follow it in
  // both directions.
  UpdateButtons();
}

void TDBNavigator::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TCustomPanel::SetBounds(left, top, width, height);
  LayoutButtons();
}

void TDBNavigator::Loaded() {
  // The stored properties are all read by now, so layout, hints and enabled states are worked out
  // once more from their final values.
  TCustomPanel::Loaded();
  LayoutButtons();
  UpdateHints();
  UpdateButtons();
}

// The visible buttons share the width; the pixels left over go to the
// first buttons, one each.
void TDBNavigator::LayoutButtons() {
  // Calls may come before the constructor has made the buttons; there is nothing to place then.
  if (!buttons_[nbFirst]) return;
  int count = 0;
  for (int i = nbFirst; i <= nbRefresh; ++i)
    if (visibleButtons_.Contains(static_cast<TNavigateBtn>(i))) ++count;
  // With no visible button there is nothing to share, and the division below would be by zero.
  if (count == 0) return;
  // For a width of 243 and ten buttons the share is 24 with 3 left over: the first three get 25
  // and the other seven 24, which is 75 + 168 = 243, so no gap is left at the right edge.
  Integer width = Width() / count;
  Integer extra = Width() - width * count;
  Integer x = 0;
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    if (!visibleButtons_.Contains(static_cast<TNavigateBtn>(i))) continue;
    Integer w = width + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    buttons_[i]->SetBounds(x, 0, w, Height());
    x += w;
  }
}

void TDBNavigator::HintsChanged(TObject*) { UpdateHints(); }

void TDBNavigator::UpdateHints() {
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    // Hints match buttons by position, hidden ones included. A line that is missing or empty falls
    // back to the default text, so one hint can be changed by leaving the lines before it empty.
    std::string hint = i < hints_->Count() ? hints_->Get(i) : std::string();
    buttons_[i]->SetHint(hint.empty() ? DefaultNavigatorHint(static_cast<TNavigateBtn>(i)) : hint);
  }
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn index) {
  // This test comes first because the data set is used below and is there only while the link is
  // active.
  if (!Enabled() || !link_->Active()) return false;
  TDataSet* dataSet = link_->DataSet();
  bool canModify = dataSet->CanModify();
  bool editing = link_->Editing();
  switch (index) {
    case nbFirst:
    case nbPrior: return !dataSet->Bof();
    case nbNext:
    case nbLast: return !dataSet->Eof();
    // Bof and Eof both true mean that the data set is empty, so there is nothing to delete. At the
    // first or last of several rows only one may be true and the button stays enabled.
    case nbDelete: return canModify && !(dataSet->Bof() && dataSet->Eof());
    case nbInsert: return canModify;
    case nbEdit: return canModify && !editing;
    case nbPost:
    // Post and Cancel are enabled only while editing, and Edit only while not, so the two sides
    // are never enabled together.
    case nbCancel: return canModify && editing;
    case nbRefresh: return true;
  }
  return false;
}

void TDBNavigator::UpdateButtons() {
  // Reached from the constructor's own calls and from link events, so both the buttons and the
  // link are tested first.
  if (!buttons_[nbFirst] || !link_) return;
  for (int i = nbFirst; i <= nbRefresh; ++i) buttons_[i]->SetEnabled(ButtonEnabled(static_cast<TNavigateBtn>(i)));
}

void TDBNavigator::ButtonClicked(TObject* sender) {
  auto* button = dynamic_cast<TNavButton*>(sender);
  if (button) BtnClick(button->Index());
}

void TDBNavigator::BtnClick(TNavigateBtn index) {
  TDataSource* source = DataSource();
  if (source && source->State() != dsInactive) {
    bool designing = ComponentState().Contains(csDesigning);
    // BeforeAction runs before the data set is touched, and an exception thrown from it stops the
    // action. At design time the events are not raised, but the action itself is still carried
    // out.
    if (!designing) BeforeAction(this, index);
    TDataSet* dataSet = source->DataSet();
    switch (index) {
      case nbFirst: dataSet->First(); break;
      case nbPrior: dataSet->Prior(); break;
      case nbNext: dataSet->Next(); break;
      case nbLast: dataSet->Last(); break;
      case nbInsert: dataSet->Insert(); break;
      case nbEdit: dataSet->Edit(); break;
      case nbCancel: dataSet->Cancel(); break;
      case nbPost: dataSet->Post(); break;
      case nbRefresh: dataSet->Refresh(); break;
      case nbDelete:
        // The question is asked only when confirmDelete_ is set; otherwise the test ends at its
        // first part and the record is deleted at once.
        if (!confirmDelete_ || MessageDlg("Удалить запись?", mtConfirmation, mbOKCancel, 0) != mrCancel)
          dataSet->Delete();
        break;
    }
  }
  // The click is reported even when no open data set was there to act on. If the action throws,
  // this line is not reached, so a handler hears only of clicks that went through.
  if (!ComponentState().Contains(csDesigning) && IsLiveObject(this)) OnNavClick(this, index);
}

}  // namespace qel
