// Data-aware controls: edits, labels, check boxes, combo and list boxes,
// radio groups, memos, images, lookup lists and the data-set navigator.
//
// Each control holds a TFieldDataLink to one field of its data source's data
// set. The link shows the field when the record changes (DataChange), puts
// the data set into edit state when the user starts to change the value
// (Edit, through the data source's AutoEdit), remembers that the control holds
// an unwritten value (Modified) and writes it into the field when the data set
// asks for it (UpdateData: on Post, on leaving the control). While the data
// set is not editing, or the field or data set cannot be modified, the
// control does not let the user change its value. Escape gives the control
// the field's value back (Reset).
#pragma once

#include <string>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/mask.h"
#include "platform/ui/stdctrls.h"

namespace qel {

class TField;
class TDataSet;

// ---- The link of a control to one field ----------------------------------------------------

class TFieldDataLink : public TDataLink {
  QEL_CLASS(TFieldDataLink, TDataLink)

public:
  TFieldDataLink() = default;

  // The field named FieldName in the data set (nil while inactive or when
  // the data set has no such field).
  TField* Field() const noexcept { return field_; }
  const std::string& FieldName() const noexcept { return fieldName_; }
  void SetFieldName(const std::string& name);
  // The control the link belongs to (focused by TField::FocusControl).
  TComponent* Control() const noexcept { return control_; }
  void SetControl(TComponent* control) noexcept { control_ = control; }

  // Not read-only, a field, and the field can be modified.
  bool CanModify() const;
  // Editing the data set and able to modify the field.
  bool Editing() const noexcept { return editing_; }
  // Puts the data set into edit state when the field can be modified;
  // answers Editing.
  bool Edit();
  // The control's value changed and is to be written by UpdateData.
  void Modified() noexcept { modified_ = true; }
  bool IsModified() const noexcept { return modified_; }
  // Shows the field's value again, forgetting the control's changes.
  void Reset() { RecordChanged(nullptr); }

  TNotifyEvent OnDataChange;     // show the field's value
  TNotifyEvent OnEditingChange;  // Editing changed
  TNotifyEvent OnUpdateData;     // write the control's value into the field
  TNotifyEvent OnActiveChange;

protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

private:
  void UpdateField();
  void SetField(TField* field);
  void SetEditingState(bool value);

  TField* field_ = nullptr;
  std::string fieldName_;
  TComponent* control_ = nullptr;
  bool editing_ = false;
  bool modified_ = false;
};

// ---- TDBEdit -----------------------------------------------------------------------------------

class TDBEdit : public TCustomMaskEdit {
  QEL_CLASS(TDBEdit, TCustomMaskEdit)

public:
  explicit TDBEdit(TComponent* owner);
  ~TDBEdit() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  // The link's read-only flag (the edit itself is read-only while the data
  // set does not edit).
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value);
  TFieldDataLink* DataLink() const noexcept { return link_; }

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Change() override;
  void DoEnter() override;
  void DoExit() override;

private:
  void DataChange(TObject* sender);
  void EditingChange(TObject* sender);
  void UpdateData(TObject* sender);
  void SetFocused(bool value);

  TFieldDataLink* link_;  // owned
  bool focused_ = false;
};

// ---- TDBText -----------------------------------------------------------------------------------

class TDBText : public TCustomLabel {
  QEL_CLASS(TDBText, TCustomLabel)

public:
  explicit TDBText(TComponent* owner);
  ~TDBText() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }

private:
  void DataChange(TObject* sender);
  TFieldDataLink* link_;  // owned
};

// ---- TDBCheckBox -------------------------------------------------------------------------------

class TDBCheckBox : public TCustomCheckBox {
  QEL_CLASS(TDBCheckBox, TCustomCheckBox)

public:
  explicit TDBCheckBox(TComponent* owner);
  ~TDBCheckBox() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value) { link_->SetReadOnly(value); }
  // Texts of a non-boolean field that mean checked / unchecked, parted by
  // ";" (the first is written); compared without regard to case.
  const std::string& ValueChecked() const noexcept { return valueChecked_; }
  void SetValueChecked(const std::string& value);
  const std::string& ValueUnchecked() const noexcept { return valueUnchecked_; }
  void SetValueUnchecked(const std::string& value);

protected:
  void Toggle() override;
  void KeyPress(char& key) override;
  void DoExit() override;

private:
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  TCheckBoxState FieldState() const;

  TFieldDataLink* link_;  // owned
  std::string valueChecked_ = "True";
  std::string valueUnchecked_ = "False";
};

// ---- TDBComboBox -------------------------------------------------------------------------------

class TDBComboBox : public TCustomComboBox {
  QEL_CLASS(TDBComboBox, TCustomComboBox)

public:
  explicit TDBComboBox(TComponent* owner);
  ~TDBComboBox() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value) { link_->SetReadOnly(value); }

  void Click() override;

protected:
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void InitializePeer() override;

private:
  void DataChange(TObject* sender);
  void EditingChange(TObject* sender);
  void UpdateData(TObject* sender);
  void ShowText(const std::string& value);
  std::string ComboText() const;
  void UpdateEditReadOnly();

  TFieldDataLink* link_;  // owned
  bool showing_ = false;  // the program shows the field's value
};

// ---- TDBListBox --------------------------------------------------------------------------------

class TDBListBox : public TCustomListBox {
  QEL_CLASS(TDBListBox, TCustomListBox)

public:
  explicit TDBListBox(TComponent* owner);
  ~TDBListBox() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value) { link_->SetReadOnly(value); }

protected:
  void UserSelected(int index) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;

private:
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  TFieldDataLink* link_;  // owned
};

// ---- TDBRadioGroup -------------------------------------------------------------------------------

class TDBRadioGroup : public TCustomRadioGroup {
  QEL_CLASS(TDBRadioGroup, TCustomRadioGroup)

public:
  explicit TDBRadioGroup(TComponent* owner);
  ~TDBRadioGroup() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value) { link_->SetReadOnly(value); }
  // The field values the buttons stand for (a button without a value
  // stands for its caption).
  TStrings* Values() const noexcept { return values_; }
  void SetValues(TStrings* values) { values_->Assign(values); }
  // The value of the selected button; setting it selects the button whose
  // value matches (none when no button does).
  const std::string& Value() const noexcept { return value_; }
  void SetValue(const std::string& value);

  void Click() override;

  TNotifyEvent OnChange;

protected:
  void DoExit() override;

private:
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  std::string ButtonValue(int index) const;

  TFieldDataLink* link_;  // owned
  TStringList* values_;   // owned
  std::string value_;
  bool inSetValue_ = false;
};

// ---- TDBMemo -----------------------------------------------------------------------------------

class TDBMemo : public TCustomMemo {
  QEL_CLASS(TDBMemo, TCustomMemo)

public:
  explicit TDBMemo(TComponent* owner);
  ~TDBMemo() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value);

protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Change() override;
  void DoExit() override;

private:
  void DataChange(TObject* sender);
  void EditingChange(TObject* sender);
  void UpdateData(TObject* sender);

  TFieldDataLink* link_;  // owned
};

// ---- TDBImage ----------------------------------------------------------------------------------

// Shows the picture held in a blob field (a bitmap's bytes); a picture
// pasted or assigned while editing is written back on post.
class TDBImage : public TCustomControl {
  QEL_CLASS(TDBImage, TCustomControl)

public:
  explicit TDBImage(TComponent* owner);
  ~TDBImage() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }
  bool ReadOnly() const { return link_->ReadOnly(); }
  void SetReadOnly(bool value) { link_->SetReadOnly(value); }
  TPicture* Picture() const noexcept { return picture_; }
  // Copies the picture; a change by the program or the user puts the data
  // set into edit state and is written on post.
  void SetPicture(TPicture* picture) { picture_->Assign(picture); }
  bool Stretch() const noexcept { return stretch_; }
  void SetStretch(bool value);
  bool Center() const noexcept { return center_; }
  void SetCenter(bool value);
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  // Reads the picture from the field again.
  void LoadPicture();

protected:
  void Paint() override;
  void KeyPress(char& key) override;
  void DoExit() override;

private:
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  void PictureChanged(TObject* sender);

  TFieldDataLink* link_;  // owned
  TPicture* picture_;     // owned
  bool stretch_ = false;
  bool center_ = true;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool loading_ = false;
};

// ---- Lookup lists ----------------------------------------------------------------------------------

class TDBLookupHelper;

// What the two lookup controls share: the data field that holds the key,
// the list data set (ListSource) whose KeyField rows are offered, showing
// their ListField ("a;b" shows ListFieldIndex's field). A lookup field as
// DataField brings its own list: its LookupDataSet, LookupKeyFields and
// LookupResultField, and writes its KeyFields.
#define QEL_DB_LOOKUP_MEMBERS                                                        \
public:                                                                              \
  TDataSource* DataSource() const;                                                  \
  void SetDataSource(TDataSource* source);                                          \
  const std::string& DataField() const;                                             \
  void SetDataField(const std::string& name);                                       \
  TField* Field() const;                                                            \
  TDataSource* ListSource() const;                                                  \
  void SetListSource(TDataSource* source);                                          \
  const std::string& KeyField() const;                                              \
  void SetKeyField(const std::string& name);                                        \
  const std::string& ListField() const;                                             \
  void SetListField(const std::string& names);                                      \
  Integer ListFieldIndex() const;                                                   \
  void SetListFieldIndex(Integer index);                                            \
  bool ReadOnly() const;                                                            \
  void SetReadOnly(bool value);                                                     \
  /* The key of the selected row (null when none); setting it selects the row */    \
  /* with that key. */                                                              \
  Variant KeyValue() const;                                                         \
  void SetKeyValue(const Variant& value);                                           \
  /* Fills the list from the list data set again. */                                \
  void ReloadList();                                                                \
                                                                                    \
private:                                                                            \
  friend class TDBLookupHelper;                                                     \
  TDBLookupHelper* lookup_; /* owned */

class TDBLookupListBox : public TCustomListBox {
  QEL_CLASS(TDBLookupListBox, TCustomListBox)
  QEL_DB_LOOKUP_MEMBERS

public:
  explicit TDBLookupListBox(TComponent* owner);
  ~TDBLookupListBox() override;

protected:
  void UserSelected(int index) override;
  void KeyPress(char& key) override;
  void DoExit() override;
};

class TDBLookupComboBox : public TCustomComboBox {
  QEL_CLASS(TDBLookupComboBox, TCustomComboBox)
  QEL_DB_LOOKUP_MEMBERS

public:
  explicit TDBLookupComboBox(TComponent* owner);
  ~TDBLookupComboBox() override;

  void Click() override;

protected:
  void KeyPress(char& key) override;
  void DoExit() override;
};

#undef QEL_DB_LOOKUP_MEMBERS

// ---- TDBNavigator ----------------------------------------------------------------------------------

QEL_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
QEL_SET(TNavButtonSet, TNavigateBtn)
QEL_ENUM(TNavGlyph, ngEnabled, ngDisabled)

QEL_EVENT(ENavClick, void, TObject* Sender, TNavigateBtn Button);

class TDBNavigator;

// A button of a navigator (owned by it).
class TNavButton : public TSpeedButton {
  QEL_CLASS(TNavButton, TSpeedButton)

public:
  explicit TNavButton(TComponent* owner);
  TNavigateBtn Index() const noexcept { return index_; }

protected:
  friend class TDBNavigator;
  void Paint() override;

private:
  TNavigateBtn index_ = nbFirst;
};

class TDBNavigator : public TCustomPanel {
  QEL_CLASS(TDBNavigator, TCustomPanel)

public:
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  TNavButtonSet VisibleButtons() const noexcept { return visibleButtons_; }
  void SetVisibleButtons(TNavButtonSet value);
  // Hints of the buttons in button order; an empty or missing line leaves the
  // button its default hint.
  TStrings* Hints() const noexcept { return hints_; }
  void SetHints(TStrings* hints) { hints_->Assign(hints); }
  // Whether deleting asks "Delete record?" first.
  bool ConfirmDelete() const noexcept { return confirmDelete_; }
  void SetConfirmDelete(bool value) noexcept { confirmDelete_ = value; }
  bool Flat() const noexcept { return flat_; }
  void SetFlat(bool value);
  TNavButton* Buttons(TNavigateBtn index) const { return buttons_[index]; }

  // Performs the button's action on the data set as a click would
  // (BeforeAction first, OnClick after).
  void BtnClick(TNavigateBtn index);
  // Enables each button as ButtonEnabled answers.
  void UpdateButtons();

  void SetEnabled(bool enabled) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  void Loaded() override;

  ENavClick BeforeAction;
  ENavClick OnNavClick;  // published as OnClick

protected:
  // Whether the button may be used now: moving back needs a record before
  // the current one, moving on one after it; insert, edit, post, cancel,
  // delete and refresh need a data set that can be modified, in the editing
  // state each needs. Descendants narrow it.
  virtual bool ButtonEnabled(TNavigateBtn index);
  void ButtonClicked(TObject* sender);

private:
  friend class TNavButton;
  class Link;
  void HintsChanged(TObject* sender);
  void LayoutButtons();
  void UpdateHints();

  TDataLink* link_;  // owned (a Link)
  TNavButton* buttons_[nbRefresh + 1] = {};
  TStringList* hints_;  // owned
  TNavButtonSet visibleButtons_;
  bool confirmDelete_ = true;
  bool flat_ = false;
};

// The hints a navigator's buttons have when Hints does not say otherwise.
const std::string& DefaultNavigatorHint(TNavigateBtn button);

}  // namespace qel
