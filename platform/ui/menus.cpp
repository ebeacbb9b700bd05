/*
 * Keeps menus as trees of items and shows them through Qt. Each menu has a hidden root item, and
 * an item finds its menu by climbing to that root. A change to an item goes to the menu's
 * MenuChanged, with the shared menuChange telling whether one entry or the whole structure is
 * affected; a main menu passes this on to its window, while a popup menu is built anew when it
 * opens. Choosing a Qt entry or pressing a shortcut ends in the item's Click, which picks between
 * the item's own handler and the linked action.
 */
#include "platform/ui/menus.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/ui/uitest.h"

namespace qel {

// A lone "&" is dropped, also at the end, and "&&" yields one "&": "Save && E&xit" becomes "Save &
// Exit".
std::string StripHotkey(const std::string& caption) {
  std::string result;
  result.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        result += '&';
        ++i;
      }
      continue;
    }
    result += caption[i];
  }
  return result;
}

// The item has no owner, so the caller must free it unless it is inserted under another item,
// whose destructor then deletes it. With no parent yet, setting the state here reaches no menu and
// unchecks no siblings.
TMenuItem* NewItem(const std::string& caption, TShortCut shortCut, bool checked, bool enabled,
                   const TNotifyEvent& onClick, Integer helpContext, const std::string& name) {
  TMenuItem* item = Create<TMenuItem>(nullptr);
  item->SetCaption(caption);
  item->SetShortCut(shortCut);
  item->SetChecked(checked);
  item->SetEnabled(enabled);
  item->OnClick = onClick;
  item->SetHelpContext(helpContext);
  item->SetName(name);
  return item;
}

TMenuItem* NewLine() {
  TMenuItem* item = Create<TMenuItem>(nullptr);
  item->SetCaption("-");
  return item;
}

namespace {

// Form text names these classes.
[[maybe_unused]] const bool menusClassesRegistered = [] {
  RegisterClasses({TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass()});
  return true;
}();

// What changed in a menu while its MenuChanged runs (one GUI thread): the
// state of one item, or the items themselves; a change from anywhere else
// (the images) counts as the items'.
struct TMenuChange {
  TMenuItem* source = nullptr;
  bool rebuild = true;
};
// At rest this holds no source and rebuild set, so a MenuChanged called directly, as SetImages
// does, asks for a full rebuild.
TMenuChange menuChange;

// An item outside a menu has nobody to tell. The previous value comes back on leaving, so a change
// made while another is being reported does not disturb the outer report.
void NotifyMenu(TMenuItem* item, bool rebuild) {
  TMenu* menu = item->GetParentMenu();
  if (!menu) return;
  ValueRestorer change(menuChange, TMenuChange{item, rebuild});
  menu->MenuChanged();
}

}  // namespace

// ---- TMenuItem ----------------------------------------------------------------------------------------

QEL_RTTI(TMenuItem) {
  c.Property("Action", &TMenuItem::Action, &TMenuItem::SetAction);
  c.Property("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
  c.Property("Bitmap", &TMenuItem::Bitmap, &TMenuItem::SetBitmap).Stored(&TMenuItem::HasBitmap);
  c.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption).Type(CaptionTypeInfo());
  c.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  c.Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
  c.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  c.Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
  c.Property("HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext).Default(0);
  c.Property("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
  c.Property("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Type(ImageIndexTypeInfo()).Default(-1);
  c.Property("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
  c.Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Type(ShortCutTypeInfo()).Default(0);
  c.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  c.Property("OnClick", &TMenuItem::OnClick, &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Leaves the parent first, so that the menu no longer lists the dying item. The loop over the
// children ends because each child's destructor calls Remove on this item, which takes the child
// out of items_.
TMenuItem::~TMenuItem() {
  if (parent_) parent_->Remove(this);
  while (!items_.empty()) delete items_.back();
  delete actionLink_;
  delete bitmap_;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
  return items_[static_cast<std::size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// All checks come before the first change, so a refused item leaves both sides as they were. The
// index Count() is allowed and appends. The climb through the parents refuses this item itself or
// the root above it, which would close a cycle and make GetParentMenu loop forever.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw EMenuError("Menu inserted twice");
  if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw EMenuError("Menu inserted twice");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  NotifyMenu(this, true);
}

// Detaches the item without freeing it, unlike Clear, which deletes. The range check is the one in
// Items, so that call must come before the erase.
void TMenuItem::Delete(int index) {
  TMenuItem* item = Items(index);
  items_.erase(items_.begin() + index);
  item->parent_ = nullptr;
  NotifyMenu(this, true);
}

void TMenuItem::Remove(TMenuItem* item) {
  int index = IndexOf(item);
  if (index < 0) throw EMenuError("Sub-menu is not in menu");
  Delete(index);
}

void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();
  NotifyMenu(this, true);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
  std::string wanted = StripHotkey(caption);
  for (TMenuItem* item : items_)
    if (AnsiSameText(StripHotkey(item->caption_), wanted)) return item;
  return nullptr;
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

// An index out of range is clamped rather than refused. The move works on items_ directly, so
// parent_ stays set and the menu is told once.
void TMenuItem::SetMenuIndex(int index) {
  if (!parent_) return;
  TMenuItem* parent = parent_;
  int count = parent->Count();
  index = std::clamp(index, 0, count - 1);
  int current = MenuIndex();
  if (current == index) return;
  parent->items_.erase(parent->items_.begin() + current);
  // The index now counts in the shortened list, which makes it the final position: moving A of A B
  // C to 2 leaves B C, and inserting at 2 gives B C A. The clamp to count - 1 keeps it within that
  // list's end.
  parent->items_.insert(parent->items_.begin() + index, this);
  NotifyMenu(this, true);
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

void TMenuItem::Changed() { NotifyMenu(this, false); }

void TMenuItem::Click() {
  if (!enabled_) return;
  if (autoCheck_ && !(actionLink_ && actionLink_->IsAutoCheckLinked())) SetChecked(!checked_);
  TBasicAction* action = Action();
  // A handler of the item's own that differs from the action's wins over the action. If both are
  // the same, or the item has none, the link executes the action, so a shared handler is not
  // called from here as well. Without an action, or in the designer, OnClick is called.
  if (OnClick && action && OnClick.Method() != action->OnExecute().Method()) OnClick(this);
  else if (actionLink_ && !ComponentState().Contains(csDesigning)) actionLink_->Execute(this);
  else OnClick(this);
}

void TMenuItem::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

void TMenuItem::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  // An item that becomes a separator, or stops being one, is another kind
  // of entry in the menu.
  const bool wasLine = IsLine();
  caption_ = caption;
  if (IsLine() != wasLine) NotifyMenu(this, true);
  else Changed();
}

// Radio items exclude one another only among siblings with the same group index. An item without a
// parent, or one that is not a radio item, leaves the others alone.
void TMenuItem::TurnSiblingsOff() {
  if (!parent_ || !radioItem_) return;
  for (TMenuItem* item : parent_->items_)
    if (item != this && item->checked_ && item->radioItem_ && item->groupIndex_ == groupIndex_) {
      item->checked_ = false;
      item->Changed();
    }
}

void TMenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (checked) TurnSiblingsOff();
  Changed();
}

void TMenuItem::SetDefault(bool value) {
  if (value == default_) return;
  if (value && parent_)
    for (TMenuItem* item : parent_->items_)
      if (item->default_) {
        item->default_ = false;
        item->Changed();
      }
  default_ = value;
  Changed();
}

void TMenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void TMenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void TMenuItem::SetGroupIndex(Byte index) {
  if (index == groupIndex_) return;
  groupIndex_ = index;
  // Needs the new index in place: a checked radio item moved from group 1 to group 2 clears the
  // mark already standing in group 2, not one in group 1.
  if (checked_) TurnSiblingsOff();
  Changed();
}

void TMenuItem::SetRadioItem(bool value) {
  if (value == radioItem_) return;
  radioItem_ = value;
  if (checked_) TurnSiblingsOff();
  Changed();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  if (shortCut == shortCut_) return;
  shortCut_ = shortCut;
  Changed();
}

void TMenuItem::SetImageIndex(Integer index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  Changed();
}

TBitmap* TMenuItem::Bitmap() {
  if (!bitmap_) bitmap_ = new TBitmap;
  return bitmap_;
}

void TMenuItem::SetBitmap(TBitmap* bitmap) {
  Bitmap()->Assign(bitmap);
  Changed();
}

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* action) {
  if (action == Action()) return;
  if (!action) {
    delete actionLink_;
    actionLink_ = nullptr;
    return;
  }
  if (!actionLink_) actionLink_ = Create<TMenuActionLink>(this);
  actionLink_->SetAction(action);
  actionLink_->OnChange = EventOf<&TMenuItem::DoActionChange>(this);
  // An action that is still loading fills only the fields left at their defaults, so values set on
  // the item itself are kept.
  ActionChange(action, action->ComponentState().Contains(csLoading));
  // Makes the action's destruction reach Notification, which drops the link before it could refer
  // to a freed action.
  action->FreeNotification(this);
}

void TMenuItem::DoActionChange(TObject* sender) {
  if (sender == Action()) ActionChange(sender, false);
}

// With checkDefaults only fields still at their initial value take the action's: a caption "Open"
// set on the item stays, an empty one is replaced, and a disabled item is not enabled again.
// Without it the action's values overwrite the item's. An action that is not a TCustomAction
// changes nothing.
void TMenuItem::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || caption_.empty()) SetCaption(action->Caption());
  if (!checkDefaults || !checked_) SetChecked(action->Checked());
  if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
  if (!checkDefaults || helpContext_ == 0) helpContext_ = action->HelpContext();
  if (!checkDefaults || hint_.empty()) hint_ = action->Hint();
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(action->ImageIndex());
  if (!checkDefaults || shortCut_ == scNone) SetShortCut(action->ShortCut());
  if (!checkDefaults || visible_) SetVisible(action->Visible());
  if (!checkDefaults || !autoCheck_) autoCheck_ = action->AutoCheck();
  if (!checkDefaults || groupIndex_ == 0) SetGroupIndex(static_cast<Byte>(action->GroupIndex()));
  if (!checkDefaults || !OnClick) OnClick = action->OnExecute();
}

void TMenuItem::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Runs over a copy, since proc may change items_, which would invalidate the iterators. Items
  // with an owner other than root are left out.
  for (TMenuItem* item : std::vector<TMenuItem*>(items_))
    if (item->Owner() == root) proc(item);
}

void TMenuItem::SetChildOrder(TComponent* child, int order) {
  if (auto* item = dynamic_cast<TMenuItem*>(child); item && item->parent_ == this) item->SetMenuIndex(order);
}

// Items at the top level name the menu, not its hidden root item; SetParentComponent does the
// reverse and maps a menu to its root.
TComponent* TMenuItem::GetParentComponent() const {
  if (parent_ && parent_->menu_) return parent_->menu_;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent* parent) {
  // Insert refuses an item that still has a parent, so the old one is left first. A new parent
  // that is neither a menu nor an item leaves the item detached.
  if (parent_) parent_->Remove(this);
  if (auto* menu = dynamic_cast<TMenu*>(parent)) menu->Items()->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(parent)) item->Add(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && actionLink_ && component == actionLink_->Action()) SetAction(nullptr);
}

void TMenuItem::Loaded() {
  TComponent::Loaded();
  if (TBasicAction* action = Action()) ActionChange(action, true);
}

// ---- TMenuActionLink ----------------------------------------------------------------------------------

QEL_RTTI(TMenuActionLink) {}

// A virtual call made while the base constructor runs would not reach this class, so client_ is
// set in this body. The client has to be a TMenuItem: for another type the cast gives null, and
// the tests below use client_ without checking it.
TMenuActionLink::TMenuActionLink(TObject* client) : TActionLink(client) { AssignClient(client); }

void TMenuActionLink::AssignClient(TObject* client) { client_ = dynamic_cast<TMenuItem*>(client); }

namespace {
TCustomAction* AsCustomAction(TBasicAction* action) { return dynamic_cast<TCustomAction*>(action); }
}  // namespace

bool TMenuActionLink::IsAutoCheckLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsAutoCheckLinked() && a && client_->AutoCheck() == a->AutoCheck();
}
// A property counts as linked while item and action hold the same value, so an item given a
// caption of its own stops following the action's caption but can still follow its other
// properties.
bool TMenuActionLink::IsCaptionLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsCaptionLinked() && a && client_->Caption() == a->Caption();
}
bool TMenuActionLink::IsCheckedLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsCheckedLinked() && a && client_->Checked() == a->Checked();
}
bool TMenuActionLink::IsEnabledLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsEnabledLinked() && a && client_->Enabled() == a->Enabled();
}
bool TMenuActionLink::IsHelpContextLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsHelpContextLinked() && a && client_->HelpContext() == a->HelpContext();
}
bool TMenuActionLink::IsHintLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsHintLinked() && a && client_->Hint() == a->Hint();
}
bool TMenuActionLink::IsGroupIndexLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsGroupIndexLinked() && a && client_->GroupIndex() == a->GroupIndex();
}
bool TMenuActionLink::IsImageIndexLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsImageIndexLinked() && a && client_->ImageIndex() == a->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsShortCutLinked() && a && client_->ShortCut() == a->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
  TCustomAction* a = AsCustomAction(Action());
  return TActionLink::IsVisibleLinked() && a && client_->Visible() == a->Visible();
}
bool TMenuActionLink::IsOnExecuteLinked() {
  return Action() && client_->OnClick.Method() == Action()->OnExecute().Method();
}

void TMenuActionLink::SetAutoCheck(bool value) {
  if (IsAutoCheckLinked()) client_->SetAutoCheck(value);
}
// The test compares with the action's current caption, so this has to run before the action stores
// the new one. With both at "Open" and the value "Load" the item follows; were the action already
// at "Load", the item would look unlinked and keep "Open". The other value setters depend on the
// same order.
void TMenuActionLink::SetCaption(const std::string& value) {
  if (IsCaptionLinked()) client_->SetCaption(value);
}
void TMenuActionLink::SetChecked(bool value) {
  if (IsCheckedLinked()) client_->SetChecked(value);
}
void TMenuActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) client_->SetEnabled(value);
}
void TMenuActionLink::SetHelpContext(Integer value) {
  if (IsHelpContextLinked()) client_->SetHelpContext(value);
}
void TMenuActionLink::SetHint(const std::string& value) {
  if (IsHintLinked()) client_->SetHint(value);
}
void TMenuActionLink::SetImageIndex(Integer value) {
  if (IsImageIndexLinked()) client_->SetImageIndex(value);
}
void TMenuActionLink::SetShortCut(TShortCut value) {
  if (IsShortCutLinked()) client_->SetShortCut(value);
}
void TMenuActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) client_->SetVisible(value);
}
void TMenuActionLink::SetOnExecute(const TNotifyEvent& value) {
  if (IsOnExecuteLinked()) client_->OnClick = value;
}

// ---- TMenu ----------------------------------------------------------------------------------------------------

QEL_RTTI(TMenu) {
  c.Property("Images", &TMenu::Images, &TMenu::SetImages);
}

// The root item is created with the menu as its owner, so the destructor does not delete it by
// hand; menu_ marks it as the root that GetParentMenu looks for.
TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(Create<TMenuItem>(this)), imageLink_(new TChangeLink) {
  items_->menu_ = this;
  imageLink_->OnChange = EventOf<&TMenu::ImageListChange>(this);
}

TMenu::~TMenu() {
  if (images_) images_->UnRegisterChanges(imageLink_);
  delete imageLink_;
}

void TMenu::SetImages(TCustomImageList* images) {
  if (images == images_) return;
  if (images_) {
    images_->UnRegisterChanges(imageLink_);
    images_->RemoveFreeNotification(this);
  }
  images_ = images;
  if (images_) {
    images_->RegisterChanges(imageLink_);
    images_->FreeNotification(this);
  }
  MenuChanged();
}

void TMenu::ImageListChange(TObject*) { MenuChanged(); }

namespace {
// Searches depth first, an item before its own sub-menu, and the first match wins even if it is
// disabled or hidden. The item passed in is not tested itself.
TMenuItem* FindShortCut(TMenuItem* item, TShortCut shortCut) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    if (sub->ShortCut() == shortCut) return sub;
    if (TMenuItem* found = FindShortCut(sub, shortCut)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const {
  // Items without a shortcut hold scNone, so a search for it would return the first of them.
  return shortCut == scNone ? nullptr : FindShortCut(items_, shortCut);
}

bool TMenu::IsShortCut(TWMKey& message) {
  TShortCut shortCut = ShortCut(message.CharCode, KeyDataToShiftState(message.KeyData));
  TMenuItem* item = FindItemByShortCut(shortCut);
  if (!item) return false;
  // Comes before the test of Enabled because updating the action can change that state. A disabled
  // item gives false, as though no item had the key.
  item->InitiateAction();
  if (!item->Enabled()) return false;
  item->Click();
  return true;
}

void TMenu::MenuChanged() {}

void TMenu::GetChildren(const TGetChildProc& proc, TComponent* root) { items_->GetChildren(proc, root); }

void TMenu::SetChildOrder(TComponent* child, int order) { items_->SetChildOrder(child, order); }

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Clears the pointer so that the destructor does not unregister from a freed list; MenuChanged
  // then lets a main menu be built again without its images.
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    MenuChanged();
  }
}

// ---- TMainMenu ------------------------------------------------------------------------------------------------

QEL_RTTI(TMainMenu) {
  c.Property("AutoMerge", &TMainMenu::AutoMerge, &TMainMenu::SetAutoMerge).Default(false);
}

// CM_MENUCHANGED carries the item whose own state changed (wParam) and
// whether the items themselves changed (lParam 1: the bar is built again).
void TMainMenu::MenuChanged() {
  if (window_ && !IsDestroying() && window_->Menu() == this)
    window_->Perform(CM_MENUCHANGED, reinterpret_cast<WPARAM>(menuChange.source), menuChange.rebuild ? 1 : 0);
}

// ---- The Qt side of menus ---------------------------------------------------------------------------------------

namespace {

QString ItemText(TMenuItem* item) {
  QString text = ToQString(item->Caption());
  // Qt shows the part after the tab as the shortcut. No shortcut is set on the QAction itself, so
  // the key is only displayed here and is matched by IsShortCut.
  if (item->ShortCut() != scNone) text += QLatin1Char('\t') + ToQString(ShortCutToText(item->ShortCut()));
  return text;
}

QIcon ItemIcon(TMenuItem* item, TCustomImageList* images) {
  if (images && item->ImageIndex() >= 0) return ImageListIcon(images, item->ImageIndex());
  if (item->HasBitmap()) {
    QImage image = detail::GraphicImage(item->Bitmap());
    return QIcon(QPixmap::fromImage(image));
  }
  return QIcon();
}

// The item an entry of a menu stands for, kept on the entry so that a change
// of the item's state reaches its entry alone.
constexpr char kItemProperty[] = "qelMenuItem";

void TagAction(QAction* action, TMenuItem* item) {
  action->setProperty(kItemProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
}

TMenuItem* TaggedItem(const QAction* action) {
  return reinterpret_cast<TMenuItem*>(action->property(kItemProperty).value<quintptr>());
}

// What the entry shows of the item's state.
void ShowItemState(QAction* action, TMenuItem* item, TCustomImageList* images) {
  action->setVisible(item->Visible());
  if (item->IsLine()) return;
  action->setText(action->menu() ? ToQString(item->Caption()) : ItemText(item));
  action->setEnabled(item->Enabled());
  action->setIcon(ItemIcon(item, images));
  const bool checkable = !action->menu() && (item->Checked() || item->AutoCheck() || item->RadioItem());
  action->setCheckable(checkable);
  // setChecked emits toggled, not the triggered signal that MakeAction connects, so showing the
  // state does not click the item.
  if (checkable) action->setChecked(item->Checked());
  QFont font = action->font();
  font.setBold(item->Default());
  action->setFont(font);
  action->setStatusTip(item->Hint().empty() ? QString() : ToQString(GetLongHint(item->Hint())));
}

// A plain entry that clicks its item; FillActions tags it and shows the
// item's state, as it does every other entry.
QAction* MakeAction(QWidget* owner, TMenuItem* item) {
  auto* action = new QAction(owner);
  QObject::connect(action, &QAction::triggered, action, [item](bool) {
    // The entry can outlive its item, for example when a deleted item's bar has not been built
    // again yet, so the captured pointer is tested before use.
    if (!IsLiveObject(item)) return;
    detail::GuardEvent(nullptr, [item] { item->Click(); });
  });
  return action;
}

// Every item has its entry; a hidden item's entry is hidden, so that showing
// it again is a change of its state.
void FillActions(QWidget* menu, TMenuItem* root, TCustomImageList* images) {
  auto* asMenu = qobject_cast<QMenu*>(menu);
  auto* asBar = qobject_cast<QMenuBar*>(menu);
  // The kind of entry follows from the item: a separator, a sub-menu if it has children, otherwise
  // a plain action. An item that gains its first child therefore needs a rebuild, which Insert
  // asks for.
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    QAction* entry = nullptr;
    if (item->IsLine()) {
      entry = asMenu ? asMenu->addSeparator() : asBar ? asBar->addSeparator() : nullptr;
    } else if (item->Count() > 0) {
      // The sub-menu is a child of the menu it hangs in, so it is freed with it, and FreeEntries
      // can recognise it by that parent.
      auto* sub = new QMenu(menu);
      FillActions(sub, item, images);
      entry = sub->menuAction();
      if (asMenu) asMenu->addMenu(sub);
      else if (asBar) asBar->addMenu(sub);
    } else {
      entry = MakeAction(menu, item);
      menu->addAction(entry);
    }
    if (!entry) continue;
    TagAction(entry, item);
    ShowItemState(entry, item, images);
  }
}

// The entry of the item among the menu's entries and their sub-menus.
QAction* FindEntry(QWidget* menu, const TMenuItem* item) {
  for (QAction* action : menu->actions()) {
    if (TaggedItem(action) == item) return action;
    if (QMenu* sub = action->menu())
      if (QAction* found = FindEntry(sub, item)) return found;
  }
  return nullptr;
}

int menuBarBuilds = 0;

// The entries a bar replaces are freed with what they hold (their
// sub-menus and those menus' entries); while the toolkit is still
// delivering an event of one of them, once that event is over.
void FreeEntries(QMenuBar* bar) {
  // Taken before clear(), after which the bar no longer names its entries. Clearing a bar only
  // takes them off, so those it owns are deleted by hand below.
  const QList<QAction*> entries = bar->actions();
  bar->clear();
  for (QAction* entry : entries) {
    // For a sub-menu the QMenu is freed, which takes its menuAction with it. An entry whose parent
    // is not the bar belongs to someone else and is left alone.
    QObject* owned = entry->menu() && entry->menu()->parent() == bar ? static_cast<QObject*>(entry->menu())
                     : entry->parent() == bar                          ? static_cast<QObject*>(entry)
                                                                       : nullptr;
    if (!owned) continue;
    if (detail::InsideEvent()) owned->deleteLater();
    else delete owned;
  }
}

}  // namespace

void FillMenuBar(QMenuBar* bar, TMenuItem* root, TCustomImageList* images) {
  FreeEntries(bar);
  FillActions(bar, root, images);
}

void FillMenu(QMenu* menu, TMenuItem* root, TCustomImageList* images) {
  menu->clear();
  FillActions(menu, root, images);
}

int MenuBarBuilds() { return menuBarBuilds; }

void BuildMenuBar(TMainMenu* menu, QMenuBar* bar) {
  ++menuBarBuilds;
  FillMenuBar(bar, menu->Items(), menu->Images());
}

// Updates the one entry in place, without a rebuild. False means that the item has no entry on the
// bar, as is the case for the root item.
bool ShowMenuBarItem(TMainMenu* menu, QMenuBar* bar, TMenuItem* item) {
  QAction* entry = FindEntry(bar, item);
  if (!entry) return false;
  ShowItemState(entry, item, menu->Images());
  return true;
}

// ---- TPopupMenu ---------------------------------------------------------------------------------------------------

QEL_RTTI(TPopupMenu) {
  c.Property("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
  c.Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  c.Property("OnClose", &TPopupMenu::OnClose, &TPopupMenu::OnClose);
  c.Property("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::OnPopup);
}

void TPopupMenu::SetPopupComponent(TComponent* component) {
  if (component == popupComponent_) return;
  if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
  popupComponent_ = component;
  if (component) component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation == opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::DoPopup(TObject* sender) { OnPopup(sender); }

void TPopupMenu::DoClose() { OnClose(this); }

// OnPopup runs first, so its handler can still change the items; then the top-level items update
// their actions, and only then is the Qt menu filled, so it shows the result of both. exec blocks
// until the menu closes, which puts OnClose after the choice.
void TPopupMenu::Popup(Integer x, Integer y) {
  popupPoint_ = {x, y};
  DoPopup(this);
  for (int i = 0; i < Items()->Count(); ++i) Items()->Items(i)->InitiateAction();
  TModalRequest request;
  request.Kind = TModalKind::PopupMenu;
  request.Subject = this;
  Integer answer = 0;
  // When the hook handles the request no Qt menu is built or shown; OnPopup and OnClose run all
  // the same.
  if (!CallModalHook(request, answer)) {
    EnsureQtApplication();
    // The toolkit closes the menu before it reports the chosen item, whose
    // click then runs (as the library delivers it after the menu is gone).
    QMenu menu;
    FillMenu(&menu, Items(), Images());
    menu.exec(QPoint(x, y));
  }
  DoClose();
}

}  // namespace qel
