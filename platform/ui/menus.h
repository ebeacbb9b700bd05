// Menus: TMenuItem trees held by a TMainMenu (a form's menu bar) or a
// TPopupMenu, with captions ("&" marks the access key, "-" makes a
// separator), shortcuts, check marks, radio groups, images and actions.
//
// In form text the items are the menu's children (owned by the form):
//   object MainMenu1: TMainMenu
//     object FileItem: TMenuItem
//       Caption = '&Файл'
//       object OpenItem: TMenuItem
//         ShortCut = 16463
//         OnClick = OpenItemClick
//       end
//     end
//   end
#pragma once

#include <string>
#include <vector>

#include "platform/classes/actions.h"
#include "platform/classes/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/imglist.h"

namespace qel {

class TMenu;
class TMenuActionLink;
class TCustomForm;

class TMenuItem : public TComponent {
  QEL_CLASS(TMenuItem, TComponent)

public:
  explicit TMenuItem(TComponent* owner);
  // Leaves the parent item; frees the sub-items (the library's rule).
  ~TMenuItem() override;

  // ---- Sub-items
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // EMenuError "Menu index out of range" outside the list.
  TMenuItem* Items(int index) const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Delete(int index);
  void Remove(TMenuItem* item);
  // Frees every sub-item.
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  // The sub-item whose caption without "&" is the text (regardless of case).
  TMenuItem* Find(const std::string& caption) const;
  TMenuItem* Parent() const noexcept { return parent_; }
  int MenuIndex() const;
  void SetMenuIndex(int index);
  // A separator ("-").
  bool IsLine() const { return caption_ == "-"; }
  // The menu that holds the item (through its parents); nil when none.
  TMenu* GetParentMenu() const;

  // AutoCheck, then the action or OnClick.
  virtual void Click();
  // Updates the action (when linked) so that the item follows it.
  void InitiateAction();

  // ---- Properties
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& caption);
  bool Checked() const noexcept { return checked_; }
  // Checking a radio item unchecks the others of its group.
  void SetChecked(bool checked);
  bool Default() const noexcept { return default_; }
  void SetDefault(bool value);
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible);
  Byte GroupIndex() const noexcept { return groupIndex_; }
  void SetGroupIndex(Byte index);
  bool RadioItem() const noexcept { return radioItem_; }
  void SetRadioItem(bool value);
  bool AutoCheck() const noexcept { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  TShortCut ShortCut() const noexcept { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  const std::string& Hint() const noexcept { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  Integer ImageIndex() const noexcept { return imageIndex_; }
  void SetImageIndex(Integer index);
  Integer HelpContext() const noexcept { return helpContext_; }
  void SetHelpContext(Integer context) { helpContext_ = context; }
  // Made on first use.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* bitmap);
  bool HasBitmap() const noexcept { return bitmap_ != nullptr && !bitmap_->Empty(); }
  TBasicAction* Action() const;
  void SetAction(TBasicAction* action);

  TNotifyEvent OnClick;

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* parent) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

protected:
  friend class TMenuActionLink;
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  // Tells the menu that the item changed (the menu bar is rebuilt).
  void Changed();

private:
  void DoActionChange(TObject* sender);
  void TurnSiblingsOff();

  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
  std::string caption_;
  std::string hint_;
  bool checked_ = false;
  bool default_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool radioItem_ = false;
  bool autoCheck_ = false;
  Byte groupIndex_ = 0;
  TShortCut shortCut_ = scNone;
  Integer imageIndex_ = -1;
  Integer helpContext_ = 0;
  TBitmap* bitmap_ = nullptr;              // owned
  TMenuActionLink* actionLink_ = nullptr;  // owned
  friend class TMenu;
};

class TMenuActionLink : public TActionLink {
  QEL_CLASS(TMenuActionLink, TActionLink)

public:
  explicit TMenuActionLink(TObject* client);
  bool IsAutoCheckLinked() override;
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsGroupIndexLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetAutoCheck(bool value) override;
  void SetCaption(const std::string& value) override;
  void SetChecked(bool value) override;
  void SetEnabled(bool value) override;
  void SetHelpContext(Integer value) override;
  void SetHint(const std::string& value) override;
  void SetImageIndex(Integer value) override;
  void SetShortCut(TShortCut value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(const TNotifyEvent& value) override;

protected:
  void AssignClient(TObject* client) override;

private:
  TMenuItem* client_ = nullptr;
};

QEL_DECLARE_EXCEPTION(EMenuError, Exception);

class TMenu : public TComponent {
  QEL_CLASS(TMenu, TComponent)

public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;

  // The root item; its sub-items are the menu's items.
  TMenuItem* Items() const noexcept { return items_; }
  TCustomImageList* Images() const noexcept { return images_; }
  void SetImages(TCustomImageList* images);
  // The first item (sub-items included) with that shortcut; nil when none.
  TMenuItem* FindItemByShortCut(TShortCut shortCut) const;
  // Clicks the enabled item with the key's shortcut.
  virtual bool IsShortCut(TWMKey& message);
  // After any item changed.
  virtual void MenuChanged();

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  void ImageListChange(TObject* sender);
  TMenuItem* items_;  // owned
  TCustomImageList* images_ = nullptr;
  TChangeLink* imageLink_;  // owned
};

// The menu bar of the form that holds it in its Menu property.
class TMainMenu : public TMenu {
  QEL_CLASS(TMainMenu, TMenu)

public:
  explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
  TCustomForm* Window() const noexcept { return window_; }
  void SetWindow(TCustomForm* window) { window_ = window; }
  void MenuChanged() override;
  bool AutoMerge() const noexcept { return autoMerge_; }
  void SetAutoMerge(bool value) { autoMerge_ = value; }

private:
  TCustomForm* window_ = nullptr;
  bool autoMerge_ = false;
};

QEL_ENUM(TPopupAlignment, paLeft, paRight, paCenter)

class TPopupMenu : public TMenu {
  QEL_CLASS(TPopupMenu, TMenu)

public:
  explicit TPopupMenu(TComponent* owner) : TMenu(owner) {}

  // Shows the menu at the screen point: OnPopup, the actions of the items
  // updated, then the user's choice (the modal hook's in tests), whose
  // click runs once the menu is closed; OnClose.
  virtual void Popup(Integer x, Integer y);
  TComponent* PopupComponent() const noexcept { return popupComponent_; }
  void SetPopupComponent(TComponent* component);
  bool AutoPopup() const noexcept { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  TPopupAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }
  // The screen point of the last Popup.
  TPoint PopupPoint() const noexcept { return popupPoint_; }

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  virtual void DoPopup(TObject* sender);
  virtual void DoClose();

private:
  TComponent* popupComponent_ = nullptr;
  bool autoPopup_ = true;
  TPopupAlignment alignment_ = paLeft;
  TPoint popupPoint_;
};

// The caption without its "&" marks ("&&" stays one "&").
std::string StripHotkey(const std::string& caption);
// A new item with the given properties, as the library's NewItem.
TMenuItem* NewItem(const std::string& caption, TShortCut shortCut, bool checked, bool enabled,
                   const TNotifyEvent& onClick, Integer helpContext, const std::string& name);
TMenuItem* NewLine();

}  // namespace qel
