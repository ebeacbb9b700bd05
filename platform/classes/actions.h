// Actions: named commands (caption, hint, shortcut, enabled and checked
// state, an execute handler) that menu items and buttons share through action
// links, gathered in an action list that can handle or update every action.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/shortcuts.h"

namespace qel {

class TBasicAction;
class TContainedAction;
class TCustomActionList;

QEL_EVENT(TActionEvent, void, TBasicAction* Action, bool& Handled);

// A client's tie to an action: the client (a menu item, a button) owns the
// link; the action tells its links when it changes and is freed.
class TBasicActionLink : public TObject {
  QEL_CLASS(TBasicActionLink, TObject)

public:
  explicit TBasicActionLink(TObject* client);
  ~TBasicActionLink() override;

  TBasicAction* Action() const noexcept { return action_; }
  virtual void SetAction(TBasicAction* action);
  // The action's Execute (with the client as the action component); false
  // without action.
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();
  // Whether the client's OnClick is the action's OnExecute.
  virtual bool IsOnExecuteLinked();
  virtual void SetOnExecute(const TNotifyEvent& value);

  // Called when the action changed.
  TNotifyEvent OnChange;

protected:
  virtual void AssignClient(TObject* client);
  virtual void Change();

private:
  friend class TBasicAction;
  TBasicAction* action_ = nullptr;
};

// The setters a client's link overrides to follow the action's properties;
// each Is...Linked answers whether the client takes that property from the
// action (here: whenever the action is a TCustomAction).
class TActionLink : public TBasicActionLink {
  QEL_CLASS(TActionLink, TBasicActionLink)

public:
  explicit TActionLink(TObject* client) : TBasicActionLink(client) {}

  virtual bool IsAutoCheckLinked();
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsGroupIndexLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();

  virtual void SetAutoCheck(bool) {}
  virtual void SetCaption(const std::string&) {}
  virtual void SetChecked(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetGroupIndex(Integer) {}
  virtual void SetHelpContext(Integer) {}
  virtual void SetHint(const std::string&) {}
  virtual void SetImageIndex(Integer) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetVisible(bool) {}
};

class TBasicAction : public TComponent {
  QEL_CLASS(TBasicAction, TComponent)

public:
  explicit TBasicAction(TComponent* owner);
  ~TBasicAction() override;

  // OnExecute, when assigned: true. Descendants add the action list.
  virtual bool Execute();
  // OnUpdate, when assigned: true.
  virtual bool Update();
  virtual bool HandlesTarget(TObject* target);
  virtual void ExecuteTarget(TObject* target);
  virtual void UpdateTarget(TObject* target);

  // The client component whose link executed the action last.
  TComponent* ActionComponent() const noexcept { return actionComponent_; }
  void SetActionComponent(TComponent* component);

  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);
  int ClientCount() const noexcept { return static_cast<int>(clients_.size()); }
  TBasicActionLink* Clients(int index) const { return clients_.at(static_cast<std::size_t>(index)); }

  const TNotifyEvent& OnExecute() const noexcept { return onExecute_; }
  // Also hands the handler to the clients whose OnClick was the old one.
  virtual void SetOnExecute(const TNotifyEvent& value);
  TNotifyEvent OnUpdate;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Tells every link (Change).
  virtual void Change();

private:
  TNotifyEvent onExecute_;
  std::vector<TBasicActionLink*> clients_;
  TComponent* actionComponent_ = nullptr;
};

// An action that belongs to an action list (its parent component in form
// text) and has a category.
class TContainedAction : public TBasicAction {
  QEL_CLASS(TContainedAction, TBasicAction)

public:
  explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
  ~TContainedAction() override;

  // The list's OnExecute first; when it does not handle it, the action's own.
  bool Execute() override;
  bool Update() override;

  TCustomActionList* ActionList() const noexcept { return actionList_; }
  void SetActionList(TCustomActionList* list);
  const std::string& Category() const noexcept { return category_; }
  void SetCategory(const std::string& category);
  // The position in the action list; -1 outside one.
  int Index() const;
  void SetIndex(int index);

  bool HasParent() const override { return actionList_ != nullptr; }
  TComponent* GetParentComponent() const override;
  // An action list as parent puts the action into it (also while reading).
  void SetParentComponent(TComponent* parent) override;

private:
  friend class TCustomActionList;
  TCustomActionList* actionList_ = nullptr;
  std::string category_;
};

class TCustomAction : public TContainedAction {
  QEL_CLASS(TCustomAction, TContainedAction)

public:
  explicit TCustomAction(TComponent* owner);

  // Update, then, when enabled: AutoCheck toggles Checked (a checked action of
  // a group stays checked), then the inherited execution.
  bool Execute() override;

  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& value);
  bool Checked() const noexcept { return checked_; }
  // Checking an action of a group (GroupIndex > 0) unchecks the others of the
  // group in the same action list.
  void SetChecked(bool value);
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);
  Integer HelpContext() const noexcept { return helpContext_; }
  void SetHelpContext(Integer value);
  const std::string& Hint() const noexcept { return hint_; }
  void SetHint(const std::string& value);
  Integer ImageIndex() const noexcept { return imageIndex_; }
  void SetImageIndex(Integer value);
  TShortCut ShortCut() const noexcept { return shortCut_; }
  void SetShortCut(TShortCut value);
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool value);
  bool AutoCheck() const noexcept { return autoCheck_; }
  void SetAutoCheck(bool value);
  Integer GroupIndex() const noexcept { return groupIndex_; }
  // Joining a group as a checked action unchecks the others.
  void SetGroupIndex(Integer value);

private:
  template <class F>
  void ForEachLink(F apply);
  void UncheckGroup();

  std::string caption_;
  std::string hint_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool autoCheck_ = false;
  bool checking_ = false;
  Integer helpContext_ = 0;
  Integer imageIndex_ = -1;
  Integer groupIndex_ = 0;
  TShortCut shortCut_ = 0;
};

// The action that form text names, with its properties published.
class TAction : public TCustomAction {
  QEL_CLASS(TAction, TCustomAction)

public:
  explicit TAction(TComponent* owner) : TCustomAction(owner) {}
};

class TCustomActionList : public TComponent {
  QEL_CLASS(TCustomActionList, TComponent)

public:
  explicit TCustomActionList(TComponent* owner) : TComponent(owner) {}
  // Frees its actions.
  ~TCustomActionList() override;

  int ActionCount() const noexcept { return static_cast<int>(actions_.size()); }
  TContainedAction* Actions(int index) const;
  // OnExecute (or OnUpdate) of the list: whether it handled the action.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  virtual void Change();

private:
  friend class TContainedAction;
  void AddAction(TContainedAction* action);
  void RemoveAction(TContainedAction* action);

  std::vector<TContainedAction*> actions_;
};

class TActionList : public TCustomActionList {
  QEL_CLASS(TActionList, TCustomActionList)

public:
  explicit TActionList(TComponent* owner) : TCustomActionList(owner) {}
};

}  // namespace qel
