// The standard controls: labels, edits, memos, combo boxes, list boxes,
// buttons, check boxes, radio buttons, scroll bars and group boxes.
//
// Each keeps its state itself (text, items, selection, check state) and
// mirrors it into its widget, so that form text, scripts and tests see the
// same values with or without a window. Events follow the library: OnChange
// of edits fires for every change of the text (the program's too), OnClick
// of check boxes and radio buttons when their state changes, OnClick and
// OnSelect of combo and list boxes only when the user picks an item.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/alignment.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

namespace qel {

class TControlStrings;

QEL_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
QEL_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
QEL_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
QEL_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
QEL_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual)
QEL_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
         scEndScroll)

QEL_EVENT(TScrollEvent, void, TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
QEL_EVENT(TMeasureItemEvent, void, TWinControl* Control, Integer Index, Integer& Height);

// ---- Labels ---------------------------------------------------------------------------------------------

class TCustomLabel : public TGraphicControl {
  QEL_CLASS(TCustomLabel, TGraphicControl)

public:
  explicit TCustomLabel(TComponent* owner);

  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const noexcept { return layout_; }
  void SetLayout(TTextLayout layout);
  bool ShowAccelChar() const noexcept { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  bool Transparent() const noexcept { return transparent_; }
  void SetTransparent(bool value);
  bool WordWrap() const noexcept { return wordWrap_; }
  void SetWordWrap(bool value);
  // The control that the label's access key focuses.
  TWinControl* FocusControl() const noexcept { return focusControl_; }
  void SetFocusControl(TWinControl* control);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  void Paint() override;
  void AdjustSize() override;
  // The text drawn: the caption, or a blank line for an empty one.
  std::string LabelText() const;

private:
  TTextStyle Style() const;

  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool showAccelChar_ = true;
  bool transparent_ = false;
  bool wordWrap_ = false;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
  QEL_CLASS(TLabel, TCustomLabel)

public:
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// ---- Edits -------------------------------------------------------------------------------------------------

class TCustomEdit : public TWinControl {
  QEL_CLASS(TCustomEdit, TWinControl)

public:
  explicit TCustomEdit(TComponent* owner) : TCustomEdit(owner, true) {}

  bool AutoSelect() const noexcept { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TEditCharCase CharCase() const noexcept { return charCase_; }
  // Converts the text now and what is typed from now on.
  void SetCharCase(TEditCharCase charCase);
  bool HideSelection() const noexcept { return hideSelection_; }
  void SetHideSelection(bool value) { hideSelection_ = value; }
  // 0: no limit. The limit stops typing; the program may set longer texts.
  Integer MaxLength() const noexcept { return maxLength_; }
  void SetMaxLength(Integer length);
  bool Modified() const noexcept { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  char PasswordChar() const noexcept { return passwordChar_; }
  void SetPasswordChar(char c);
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool value);

  // ---- Selection (positions count characters from 0)
  Integer SelStart() const;
  void SetSelStart(Integer start);
  Integer SelLength() const;
  void SetSelLength(Integer length);
  std::string SelText() const;
  // Replaces the selected text.
  void SetSelText(const std::string& text);
  void SelectAll();
  void ClearSelection();
  void Clear();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  bool CanUndo() const;

  TNotifyEvent OnChange;

protected:
  // A memo is not sized to its font: measuring the font would load the
  // font database only for a height the memo never keeps.
  TCustomEdit(TComponent* owner, bool autoSize);
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerColor() override;
  void SetTextValue(const std::string& text) override;
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void AdjustSize() override;
  void DoEnter() override;
  void UpdatePeerFont() override;
  virtual void Change();
  // The text as typed by the user (the widget changed it).
  virtual void TextEdited(const std::string& text);
  std::string ApplyCharCase(const std::string& text) const;
  // The selection kept while there is no widget.
  void StoreSelection(Integer start, Integer length);

private:
  bool autoSelect_ = true;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  TEditCharCase charCase_ = ecNormal;
  bool hideSelection_ = true;
  Integer maxLength_ = 0;
  bool modified_ = false;
  char passwordChar_ = '\0';
  bool readOnly_ = false;
  Integer selStart_ = 0;
  Integer selLength_ = 0;
};

class TEdit : public TCustomEdit {
  QEL_CLASS(TEdit, TCustomEdit)

public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

// ---- Memos -----------------------------------------------------------------------------------------------

class TCustomMemo : public TCustomEdit {
  QEL_CLASS(TCustomMemo, TCustomEdit)

public:
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;

  // The text's lines (a line break ends each but the last).
  TStrings* Lines() const noexcept { return lines_; }
  void SetLines(TStrings* lines);
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
  void SetScrollBars(TScrollStyle style);
  bool WantReturns() const noexcept { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool WantTabs() const noexcept { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  bool WordWrap() const noexcept { return wordWrap_; }
  void SetWordWrap(bool value);
  // Adds the text at the end, as a log grows: what is shown already is
  // neither copied nor laid out again. The caret and selection stay.
  void AppendText(const std::string& text);
  // The caret's line (Y) and column (X), from 0.
  TPoint CaretPos() const;
  void SetCaretPos(const TPoint& pos);

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerColor() override;
  void SetTextValue(const std::string& text) override;
  LRESULT WantedKeys() const override;
  void AdjustSize() override {}

private:
  friend class TMemoStrings;
  TStrings* lines_;  // owned
  TAlignment alignment_ = taLeftJustify;
  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool wordWrap_ = true;
};

class TMemo : public TCustomMemo {
  QEL_CLASS(TMemo, TCustomMemo)

public:
  explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};

// ---- Combo boxes ---------------------------------------------------------------------------------------------

class TCustomComboBox : public TWinControl {
  QEL_CLASS(TCustomComboBox, TWinControl)

public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  TStrings* Items() const;
  void SetItems(TStrings* items);
  // -1: nothing selected. EListError "List index (%d) out of bounds"
  // outside -1 .. Count - 1 (form text may name it before the items).
  Integer ItemIndex() const noexcept { return itemIndex_; }
  void SetItemIndex(Integer index);
  TComboBoxStyle Style() const noexcept { return style_; }
  void SetStyle(TComboBoxStyle style);
  Integer DropDownCount() const noexcept { return dropDownCount_; }
  void SetDropDownCount(Integer count);
  bool DroppedDown() const;
  void SetDroppedDown(bool value);
  bool Sorted() const noexcept { return sorted_; }
  void SetSorted(bool value);
  Integer MaxLength() const noexcept { return maxLength_; }
  void SetMaxLength(Integer length);
  TEditCharCase CharCase() const noexcept { return charCase_; }
  void SetCharCase(TEditCharCase charCase);
  Integer ItemHeight() const noexcept { return itemHeight_; }
  void SetItemHeight(Integer height) { itemHeight_ = height; }
  Integer SelStart() const;
  void SetSelStart(Integer start);
  Integer SelLength() const;
  void SetSelLength(Integer length);
  std::string SelText() const;
  void SetSelText(const std::string& text);
  void SelectAll();
  void Clear();

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  void Loaded() override;

protected:
  friend class TControlStrings;
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerColor() override;
  void SetTextValue(const std::string& text) override;
  LRESULT WantedKeys() const override;
  bool ClicksFromMouse() const override { return false; }
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // The items changed (through Items): the widget and the index follow.
  void ItemsChanged();

private:
  void UserPicked(int index);
  void UserTyped(const std::string& text);
  void PushItems();

  TControlStrings* items_;  // owned
  Integer itemIndex_ = -1;
  Integer pendingIndex_ = -2;  // read from form text before the items
  TComboBoxStyle style_ = csDropDown;
  Integer dropDownCount_ = 8;
  bool sorted_ = false;
  Integer maxLength_ = 0;
  TEditCharCase charCase_ = ecNormal;
  Integer itemHeight_ = 16;
};

class TComboBox : public TCustomComboBox {
  QEL_CLASS(TComboBox, TCustomComboBox)

public:
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// ---- List boxes -----------------------------------------------------------------------------------------------------

class TCustomListBox : public TWinControl {
  QEL_CLASS(TCustomListBox, TWinControl)

public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;

  TStrings* Items() const;
  void SetItems(TStrings* items);
  Integer ItemIndex() const noexcept { return itemIndex_; }
  void SetItemIndex(Integer index);
  Integer TopIndex() const;
  void SetTopIndex(Integer index);
  bool MultiSelect() const noexcept { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool ExtendedSelect() const noexcept { return extendedSelect_; }
  void SetExtendedSelect(bool value);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const;
  bool Sorted() const noexcept { return sorted_; }
  void SetSorted(bool value);
  TListBoxStyle Style() const noexcept { return style_; }
  void SetStyle(TListBoxStyle style) { style_ = style; }
  Integer ItemHeight() const;
  void SetItemHeight(Integer height) { itemHeight_ = height; }
  Integer Columns() const noexcept { return columns_; }
  void SetColumns(Integer columns) { columns_ = columns; }
  bool IntegralHeight() const noexcept { return integralHeight_; }
  void SetIntegralHeight(bool value) { integralHeight_ = value; }
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  void Clear();
  void ClearSelection();
  void SelectAll();
  // The item at a client point; -1 (or Count when `existing` is false and
  // the point lies below the last item) when none.
  Integer ItemAtPos(const TPoint& pos, bool existing) const;
  TRect ItemRect(Integer index) const;
  // The height of one item: ItemHeight, changed by OnMeasureItem when it is set.
  Integer MeasureItem(Integer index);

  void Loaded() override;

  // Asked for the height of an item of a list of variable item heights.
  TMeasureItemEvent OnMeasureItem;

protected:
  friend class TControlStrings;
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerColor() override;
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  bool ClicksFromMouse() const override { return false; }
  void ItemsChanged();
  // The items with what the list keeps beside each.
  TControlStrings* ListItems() const noexcept { return items_; }
  // The widget's items, made from Items (descendants add check boxes).
  virtual void PushItems();
  virtual void UserSelected(int index);

private:
  TControlStrings* items_;  // owned
  Integer itemIndex_ = -1;
  Integer pendingIndex_ = -2;
  Integer topIndex_ = 0;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  bool sorted_ = false;
  TListBoxStyle style_ = lbStandard;
  Integer itemHeight_ = 0;
  Integer columns_ = 0;
  bool integralHeight_ = false;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
};

class TListBox : public TCustomListBox {
  QEL_CLASS(TListBox, TCustomListBox)

public:
  explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

// ---- Buttons --------------------------------------------------------------------------------------------------------

class TButtonControl : public TWinControl {
  QEL_CLASS(TButtonControl, TWinControl)

public:
  explicit TButtonControl(TComponent* owner);

protected:
  bool ClicksFromMouse() const override { return false; }
  void UpdatePeerColor() override {}
};

class TButton : public TButtonControl {
  QEL_CLASS(TButton, TButtonControl)

public:
  explicit TButton(TComponent* owner);

  // Escape clicks it.
  bool Cancel() const noexcept { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  // Enter clicks it (when no other button has the focus).
  bool Default() const noexcept { return default_; }
  void SetDefault(bool value);
  // Set on the form when clicked (before OnClick).
  TModalResult ModalResult() const noexcept { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  void Click() override;

  void CMDialogKey(TMessage& message);

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void SetTextValue(const std::string& text) override;
  LRESULT WantedKeys() const override;

private:
  bool cancel_ = false;
  bool default_ = false;
  TModalResult modalResult_ = 0;
};

class TCustomCheckBox : public TButtonControl {
  QEL_CLASS(TCustomCheckBox, TButtonControl)

public:
  explicit TCustomCheckBox(TComponent* owner);

  // taRightJustify: the box on the left, the text on its right.
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AllowGrayed() const noexcept { return allowGrayed_; }
  void SetAllowGrayed(bool value);
  bool Checked() const noexcept { return state_ == cbChecked; }
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const noexcept { return state_; }
  // A change of state clicks the box (OnClick), as the library does.
  void SetState(TCheckBoxState state);
  // With AutoSize the control is as wide as its box and caption.
  void AdjustSize() override;

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void SetTextValue(const std::string& text) override;
  // The user clicked: unchecked, checked, grayed (when allowed) in turn.
  virtual void Toggle();

private:
  TAlignment alignment_ = taRightJustify;
  bool allowGrayed_ = false;
  TCheckBoxState state_ = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
  QEL_CLASS(TCheckBox, TCustomCheckBox)

public:
  explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
};

class TRadioButton : public TButtonControl {
  QEL_CLASS(TRadioButton, TButtonControl)

public:
  explicit TRadioButton(TComponent* owner);

  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool Checked() const noexcept { return checked_; }
  // Checking turns the other radio buttons of the parent off and clicks
  // this one (OnClick); the checked button is a tab stop, the others not.
  void SetChecked(bool checked);

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void SetTextValue(const std::string& text) override;
  // The user clicked the button: it becomes checked.
  virtual void ButtonClicked();

private:
  TAlignment alignment_ = taRightJustify;
  bool checked_ = false;
};

// ---- Scroll bars and group boxes -------------------------------------------------------------------------------------

class TScrollBar : public TWinControl {
  QEL_CLASS(TScrollBar, TWinControl)

public:
  explicit TScrollBar(TComponent* owner);

  TScrollBarKind Kind() const noexcept { return kind_; }
  void SetKind(TScrollBarKind kind);
  Integer Min() const noexcept { return min_; }
  void SetMin(Integer value) { SetParams(position_, value, max_); }
  Integer Max() const noexcept { return max_; }
  void SetMax(Integer value) { SetParams(position_, min_, value); }
  Integer Position() const noexcept { return position_; }
  void SetPosition(Integer value) { SetParams(value, min_, max_); }
  Integer PageSize() const noexcept { return pageSize_; }
  void SetPageSize(Integer value);
  Word SmallChange() const noexcept { return smallChange_; }
  void SetSmallChange(Word value);
  Word LargeChange() const noexcept { return largeChange_; }
  void SetLargeChange(Word value);
  // EInvalidOperation "Scroll bar property out of range" when Max < Min.
  void SetParams(Integer position, Integer min, Integer max);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS; }
  bool ClicksFromMouse() const override { return false; }
  virtual void Change();
  virtual void Scroll(TScrollCode code, Integer& position);

private:
  void PushRange();
  TScrollBarKind kind_ = sbHorizontal;
  Integer min_ = 0;
  Integer max_ = 100;
  Integer position_ = 0;
  Integer pageSize_ = 0;
  Word smallChange_ = 1;
  Word largeChange_ = 1;
};

class TCustomGroupBox : public TCustomControl {
  QEL_CLASS(TCustomGroupBox, TCustomControl)

public:
  explicit TCustomGroupBox(TComponent* owner);
  void AdjustClientRect(TRect& rect) override;

protected:
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
  QEL_CLASS(TGroupBox, TCustomGroupBox)

public:
  explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
};

// ---- The items of combo and list boxes ------------------------------------------------------------------------------

// Texts with objects, kept for a combo or list box that shows them.
class TControlStrings : public TStrings {
  QEL_CLASS(TControlStrings, TStrings)

public:
  explicit TControlStrings(TWinControl* control) : control_(control) {}

  std::string Get(int index) const override;
  int GetCount() const override { return static_cast<int>(items_.size()); }
  void Clear() override;
  void Delete(int index) override;
  void Insert(int index, const std::string& s) override;
  void Put(int index, const std::string& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  // Sorted lists place new texts where they sort.
  int Add(const std::string& s) override { return AddObject(s, nullptr); }
  int AddObject(const std::string& s, TObject* object) override;
  void Exchange(int index1, int index2) override;
  void Move(int currentIndex, int newIndex) override;
  bool Sorted() const noexcept { return sorted_; }
  void SetSorted(bool sorted);

  // What a list keeps beside each text (selection, check state, enabled);
  // it moves with its item.
  struct Item {
    std::string text;
    TObject* object = nullptr;
    bool selected = false;
    TCheckBoxState state = cbUnchecked;
    bool enabled = true;
  };
  Item& At(int index);
  const Item& At(int index) const;
  // Told after every change (once after a BeginUpdate ... EndUpdate batch).
  std::function<void()> OnItemsChange;

protected:
  void SetUpdateState(bool updating) override;

private:
  void CheckIndex(int index) const;
  void Changed();

  TWinControl* control_;
  std::vector<Item> items_;
  bool sorted_ = false;
  bool updating_ = false;
  bool changedWhileUpdating_ = false;
};

}  // namespace qel
