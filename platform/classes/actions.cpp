#include "platform/classes/actions.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <limits>

namespace qel {

namespace {
constinit const TOrdinalTypeInfo typeImageIndex(tkInteger, "TImageIndex", TOrdType::SLong,
                                                std::numeric_limits<Integer>::min(),
                                                std::numeric_limits<Integer>::max());
constinit const TOrdinalTypeInfo typeHelpContext(tkInteger, "THelpContext", TOrdType::SLong,
                                                 std::numeric_limits<Integer>::min(),
                                                 std::numeric_limits<Integer>::max());
constinit const TOrdinalTypeInfo typeShortCut(tkInteger, "TShortCut", TOrdType::UWord, 0, 65535);
}  // namespace

QEL_RTTI(TBasicActionLink) {}
QEL_RTTI(TActionLink) {}
QEL_RTTI(TBasicAction) {}
QEL_RTTI(TContainedAction) {
  c.Property("Category", &TContainedAction::Category, &TContainedAction::SetCategory);
}
QEL_RTTI(TCustomAction) {}
QEL_RTTI(TAction) {
  c.Property("AutoCheck", &TAction::AutoCheck, &TAction::SetAutoCheck).Default(false);
  c.Property("Caption", &TAction::Caption, &TAction::SetCaption);
  c.Property("Checked", &TAction::Checked, &TAction::SetChecked).Default(false);
  c.Property("Enabled", &TAction::Enabled, &TAction::SetEnabled).Default(true);
  c.Property("GroupIndex", &TAction::GroupIndex, &TAction::SetGroupIndex).Default(0);
  c.Property("HelpContext", &TAction::HelpContext, &TAction::SetHelpContext)
      .Type(&typeHelpContext)
      .Default(0);
  c.Property("Hint", &TAction::Hint, &TAction::SetHint);
  c.Property("ImageIndex", &TAction::ImageIndex, &TAction::SetImageIndex).Type(&typeImageIndex).Default(-1);
  c.Property("ShortCut", &TAction::ShortCut, &TAction::SetShortCut).Type(&typeShortCut).Default(0);
  c.Property("Visible", &TAction::Visible, &TAction::SetVisible).Default(true);
  c.Property("OnExecute", &TAction::OnExecute, &TAction::SetOnExecute);
  c.Property("OnUpdate", &TBasicAction::OnUpdate, &TBasicAction::OnUpdate);
}
QEL_RTTI(TCustomActionList) {}
QEL_RTTI(TActionList) {
  c.Property("OnChange", &TCustomActionList::OnChange, &TCustomActionList::OnChange);
  c.Property("OnExecute", &TCustomActionList::OnExecute, &TCustomActionList::OnExecute);
  c.Property("OnUpdate", &TCustomActionList::OnUpdate, &TCustomActionList::OnUpdate);
}

// ---- Links ----------------------------------------------------------------------------

TBasicActionLink::TBasicActionLink(TObject* client) {
  AssignClient(client);
}

TBasicActionLink::~TBasicActionLink() {
  if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::AssignClient(TObject*) {}

void TBasicActionLink::SetAction(TBasicAction* action) {
  if (action == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  if (action) action->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* target) {
  if (!action_) return false;
  TBasicAction* action = action_;
  action->SetActionComponent(target);
  bool result;
  try {
    result = action->Execute();
  } catch (...) {
    if (action_ == action) action->SetActionComponent(nullptr);
    throw;
  }
  if (action_ == action) action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() {
  return action_ && action_->Update();
}

bool TBasicActionLink::IsOnExecuteLinked() { return true; }
void TBasicActionLink::SetOnExecute(const TNotifyEvent&) {}

void TBasicActionLink::Change() {
  OnChange(action_);
}

namespace {
bool IsCustomAction(const TBasicAction* action) {
  return action && action->Is<TCustomAction>();
}
}  // namespace

bool TActionLink::IsAutoCheckLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsCaptionLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsCheckedLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsEnabledLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsGroupIndexLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsHelpContextLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsHintLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsImageIndexLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsShortCutLinked() { return IsCustomAction(Action()); }
bool TActionLink::IsVisibleLinked() { return IsCustomAction(Action()); }

// ---- TBasicAction -------------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
  if (actionComponent_) RemoveFreeNotification(actionComponent_);
  while (!clients_.empty()) UnRegisterChanges(clients_.back());
}

bool TBasicAction::Execute() {
  if (!onExecute_) return false;
  onExecute_(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

bool TBasicAction::HandlesTarget(TObject*) { return false; }
void TBasicAction::ExecuteTarget(TObject*) {}
void TBasicAction::UpdateTarget(TObject*) {}

void TBasicAction::SetActionComponent(TComponent* component) {
  if (component == actionComponent_) return;
  if (actionComponent_) RemoveFreeNotification(actionComponent_);
  actionComponent_ = component;
  if (component) FreeNotification(component);
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  if (!link) return;
  if (link->action_ && link->action_ != this) link->action_->UnRegisterChanges(link);
  link->action_ = this;
  if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  auto it = std::find(clients_.begin(), clients_.end(), link);
  if (it == clients_.end()) return;
  clients_.erase(it);
  link->action_ = nullptr;
}

void TBasicAction::SetOnExecute(const TNotifyEvent& value) {
  if (value == onExecute_) return;
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) link->SetOnExecute(value);
  onExecute_ = value;
  Change();
}

void TBasicAction::Change() {
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_))
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
}

void TBasicAction::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == actionComponent_) actionComponent_ = nullptr;
}

// ---- TContainedAction ---------------------------------------------------------------------

TContainedAction::~TContainedAction() {
  if (actionList_) actionList_->RemoveAction(this);
}

bool TContainedAction::Execute() {
  return (actionList_ && actionList_->ExecuteAction(this)) || inherited::Execute();
}

bool TContainedAction::Update() {
  return (actionList_ && actionList_->UpdateAction(this)) || inherited::Update();
}

void TContainedAction::SetActionList(TCustomActionList* list) {
  if (list == actionList_) return;
  if (actionList_) actionList_->RemoveAction(this);
  if (list) list->AddAction(this);
}

void TContainedAction::SetCategory(const std::string& category) {
  if (category == category_) return;
  category_ = category;
  Change();
}

int TContainedAction::Index() const {
  if (!actionList_) return -1;
  const auto& actions = actionList_->actions_;
  auto it = std::find(actions.begin(), actions.end(), this);
  return it == actions.end() ? -1 : static_cast<int>(it - actions.begin());
}

void TContainedAction::SetIndex(int index) {
  int current = Index();
  if (current < 0) return;
  auto& actions = actionList_->actions_;
  index = std::clamp(index, 0, static_cast<int>(actions.size()) - 1);
  if (index == current) return;
  actions.erase(actions.begin() + current);
  actions.insert(actions.begin() + index, this);
}

TComponent* TContainedAction::GetParentComponent() const {
  return actionList_;
}

void TContainedAction::SetParentComponent(TComponent* parent) {
  if (parent && parent->Is<TCustomActionList>()) SetActionList(static_cast<TCustomActionList*>(parent));
}

// ---- TCustomAction -----------------------------------------------------------------------

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

template <class F>
void TCustomAction::ForEachLink(F apply) {
  for (int i = 0; i < ClientCount(); ++i) {
    TBasicActionLink* link = Clients(i);
    if (link->Is<TActionLink>()) apply(static_cast<TActionLink*>(link));
  }
}

bool TCustomAction::Execute() {
  Update();
  if (enabled_ && autoCheck_ && (!checked_ || groupIndex_ == 0)) SetChecked(!checked_);
  return enabled_ && inherited::Execute();
}

void TCustomAction::SetCaption(const std::string& value) {
  if (value == caption_) return;
  ForEachLink([&](TActionLink* link) { link->SetCaption(value); });
  caption_ = value;
  Change();
}

// The others of this action's group in its list give up their check.
void TCustomAction::UncheckGroup() {
  if (groupIndex_ <= 0 || !checked_ || !ActionList()) return;
  TCustomActionList* list = ActionList();
  for (int i = 0; i < list->ActionCount(); ++i) {
    TContainedAction* other = list->Actions(i);
    if (other == this || !other->Is<TCustomAction>()) continue;
    auto* action = static_cast<TCustomAction*>(other);
    if (action->groupIndex_ == groupIndex_) action->SetChecked(false);
  }
}

void TCustomAction::SetChecked(bool value) {
  if (checking_ || value == checked_) return;
  ValueRestorer checking(checking_, true);
  ForEachLink([&](TActionLink* link) { link->SetChecked(value); });
  checked_ = value;
  UncheckGroup();
  Change();
}

void TCustomAction::SetGroupIndex(Integer value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  UncheckGroup();
  ForEachLink([&](TActionLink* link) { link->SetGroupIndex(value); });
  Change();
}

void TCustomAction::SetEnabled(bool value) {
  if (value == enabled_) return;
  ForEachLink([&](TActionLink* link) { link->SetEnabled(value); });
  enabled_ = value;
  Change();
}

void TCustomAction::SetHelpContext(Integer value) {
  if (value == helpContext_) return;
  ForEachLink([&](TActionLink* link) { link->SetHelpContext(value); });
  helpContext_ = value;
  Change();
}

void TCustomAction::SetHint(const std::string& value) {
  if (value == hint_) return;
  ForEachLink([&](TActionLink* link) { link->SetHint(value); });
  hint_ = value;
  Change();
}

void TCustomAction::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  ForEachLink([&](TActionLink* link) { link->SetImageIndex(value); });
  imageIndex_ = value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut value) {
  if (value == shortCut_) return;
  ForEachLink([&](TActionLink* link) { link->SetShortCut(value); });
  shortCut_ = value;
  Change();
}

void TCustomAction::SetVisible(bool value) {
  if (value == visible_) return;
  ForEachLink([&](TActionLink* link) { link->SetVisible(value); });
  visible_ = value;
  Change();
}

void TCustomAction::SetAutoCheck(bool value) {
  if (value == autoCheck_) return;
  ForEachLink([&](TActionLink* link) { link->SetAutoCheck(value); });
  autoCheck_ = value;
  Change();
}

// ---- TCustomActionList --------------------------------------------------------------------

TCustomActionList::~TCustomActionList() {
  while (!actions_.empty()) {
    TContainedAction* action = actions_.back();
    if (action->IsDestroying()) RemoveAction(action);
    else delete action;  // leaves the list from its destructor
  }
}

TContainedAction* TCustomActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return actions_[static_cast<std::size_t>(index)];
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  OnUpdate(action, handled);
  return handled;
}

void TCustomActionList::AddAction(TContainedAction* action) {
  actions_.push_back(action);
  action->actionList_ = this;
  action->FreeNotification(this);
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (it == actions_.end()) return;
  actions_.erase(it);
  action->actionList_ = nullptr;
  if (!IsDestroying()) Change();
}

void TCustomActionList::Change() {
  OnChange(this);
}

void TCustomActionList::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
    if (action->Owner() == root) proc(action);
}

void TCustomActionList::SetChildOrder(TComponent* child, int order) {
  auto it = std::find(actions_.begin(), actions_.end(), child);
  if (it != actions_.end()) (*it)->SetIndex(order);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component && component->Is<TContainedAction>())
    RemoveAction(static_cast<TContainedAction*>(component));
}

}  // namespace qel
