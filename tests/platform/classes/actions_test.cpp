/*
 * Checks how actions, their list and their links work together. The host's handlers write to a
 * log, so the tests can compare both which handlers ran and in what order. A link subclass records
 * the values an action pushes to it. The fixture gives each test a new host and list, and
 * MakeAction adds named actions that the host owns and the list holds. Later tests cover lifetime,
 * by deleting actions and the list while others still refer to them, and access to properties by
 * name.
 */
#include "platform/classes/actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

// A form that handles actions and a client whose link follows them.
class THost : public TComponent {
  QEL_CLASS(THost, TComponent)

public:
  explicit THost(TComponent* owner) : TComponent(owner) {}
  // The cast needs a sender that is a TComponent; the log entries rely on the action itself being
  // passed.
  void Run(TObject* sender) { log.push_back("run " + static_cast<TComponent*>(sender)->Name()); }
  void Refresh(TObject* sender) { log.push_back("update " + static_cast<TComponent*>(sender)->Name()); }
  void ListExecute(TBasicAction* action, bool& handled) {
    log.push_back("list " + action->Name());
    // Lets a test choose whether the list's handler uses up the execution or passes it on to the
    // action.
    handled = handleInList;
  }
  std::vector<std::string> log;
  bool handleInList = false;
};
// Registers Run by name, which MethodAddress("Run") in PublishedProperties depends on. The other
// handlers are bound by pointer only.
QEL_RTTI(THost) {
  c.Method<&THost::Run>("Run");
}

class TMenuLink : public TActionLink {
  QEL_CLASS(TMenuLink, TActionLink)

public:
  explicit TMenuLink(TObject* client) : TActionLink(client) {}
  void SetCaption(const std::string& value) override { caption = value; }
  void SetChecked(bool value) override { checked = value; }
  void SetEnabled(bool value) override { enabled = value; }
  std::string caption;
  // Both flags start at the opposite of what LinksFollowTheActionAndLetGo sets, so its checks fail
  // if nothing is pushed.
  bool checked = false;
  bool enabled = true;
};
QEL_RTTI(TMenuLink) {}

// The host must be declared before list, whose initializer passes it as owner. Being the owner, it
// also frees the list and actions that a test leaves behind.
struct ActionsTest : ::testing::Test {
  THost host{nullptr};
  TActionList* list = new TActionList(&host);
  TAction* MakeAction(const std::string& name) {
    auto* action = new TAction(&host);
    action->SetName(name);
    action->SetActionList(list);
    return action;
  }
};

// The list's handler comes first, and the action's own runs only if that one leaves handled false.
// Execute returns true in both cases.
TEST_F(ActionsTest, ExecuteAsksTheListFirst) {
  TAction* open = MakeAction("Open");
  open->SetOnExecute(EventOf<&THost::Run>(&host));
  list->OnExecute = EventOf<&THost::ListExecute>(&host);
  EXPECT_TRUE(open->Execute());
  EXPECT_EQ(host.log, (std::vector<std::string>{"list Open", "run Open"}));
  host.log.clear();
  // With the list claiming the execution, "run Open" must be missing from the log.
  host.handleInList = true;
  EXPECT_TRUE(open->Execute());
  EXPECT_EQ(host.log, std::vector<std::string>{"list Open"});

  TAction* idle = MakeAction("Idle");
  host.handleInList = false;
  EXPECT_FALSE(idle->Execute());  // nobody handles it
  idle->SetEnabled(false);
  idle->SetOnExecute(EventOf<&THost::Run>(&host));
  host.log.clear();
  EXPECT_FALSE(idle->Execute());  // a disabled action does not run
  // An empty log shows that the list's handler was not asked either.
  EXPECT_TRUE(host.log.empty());
}

// No list handler is set, so the log holds just the two entries of the action.
TEST_F(ActionsTest, UpdateRunsBeforeExecute) {
  TAction* save = MakeAction("Save");
  save->OnUpdate = EventOf<&THost::Refresh>(&host);
  save->SetOnExecute(EventOf<&THost::Run>(&host));
  save->Execute();
  EXPECT_EQ(host.log, (std::vector<std::string>{"update Save", "run Save"}));
}

TEST_F(ActionsTest, AutoCheckAndGroups) {
  TAction* left = MakeAction("Left");
  TAction* right = MakeAction("Right");
  TAction* other = MakeAction("Other");
  for (TAction* a : {left, right}) {
    a->SetGroupIndex(1);
    a->SetAutoCheck(true);
  }
  other->SetAutoCheck(true);
  left->Execute();
  EXPECT_TRUE(left->Checked());
  right->Execute();
  EXPECT_TRUE(right->Checked());
  EXPECT_FALSE(left->Checked());
  right->Execute();  // a checked action of a group stays checked
  EXPECT_TRUE(right->Checked());
  // Two runs take Other from unchecked to checked and back, without touching the group of Left and
  // Right.
  other->Execute();
  other->Execute();  // outside a group it toggles
  EXPECT_FALSE(other->Checked());
  EXPECT_TRUE(right->Checked());
  // Joining the group as a checked action unchecks the others.
  other->SetChecked(true);
  other->SetGroupIndex(1);
  EXPECT_FALSE(right->Checked());
}

TEST_F(ActionsTest, LinksFollowTheActionAndLetGo) {
  TAction* print = MakeAction("Print");
  auto* link = new TMenuLink(nullptr);
  link->SetAction(print);
  EXPECT_EQ(print->ClientCount(), 1);
  print->SetCaption("Печать");
  print->SetChecked(true);
  print->SetEnabled(false);
  EXPECT_EQ(link->caption, "Печать");
  EXPECT_TRUE(link->checked);
  EXPECT_FALSE(link->enabled);
  EXPECT_TRUE(link->IsCaptionLinked());
  // A disabled action would not run, so it is enabled again before the link executes it.
  print->SetEnabled(true);
  print->SetOnExecute(EventOf<&THost::Run>(&host));
  TComponent button(nullptr);
  button.SetName("Button1");
  EXPECT_TRUE(link->Execute(&button));
  // The component passed to Execute is not kept once the call is over.
  EXPECT_EQ(print->ActionComponent(), nullptr);
  delete print;  // the link lets go
  EXPECT_EQ(link->Action(), nullptr);
  EXPECT_FALSE(link->Execute());
  // No owner was given to the link, so the test frees it, after the checks that it no longer
  // points to the deleted action.
  delete link;
}

TEST_F(ActionsTest, TheListHoldsItsActionsInOrder) {
  TAction* a = MakeAction("A");
  TAction* b = MakeAction("B");
  EXPECT_EQ(a->GetParentComponent(), list);
  EXPECT_TRUE(b->HasParent());
  // Moves B to the front, so GetChildren has to follow the list's order, not the order of
  // creation.
  b->SetIndex(0);
  EXPECT_EQ(list->Actions(0), b);
  std::vector<TComponent*> children;
  list->GetChildren([&](TComponent* child) { children.push_back(child); }, &host);
  EXPECT_EQ(children, (std::vector<TComponent*>{b, a}));
  delete b;
  EXPECT_EQ(list->ActionCount(), 1);
  auto* loose = new TAction(&host);
  loose->SetParentComponent(list);  // how form text puts an action into its list
  EXPECT_EQ(loose->ActionList(), list);
  // With B deleted and the loose action added behind it, A is the first.
  EXPECT_EQ(a->Index(), 0);
  delete list;  // frees its actions, which leave their owner
  // Zero covers the list itself as well as A and the loose action. The fixture's list pointer must
  // not be used after this.
  EXPECT_EQ(host.ComponentCount(), 0);
}

TEST_F(ActionsTest, PublishedProperties) {
  TAction* a = MakeAction("Find");
  SetStrProp(a, "Caption", "Найти");
  SetOrdProp(a, "ShortCut", scCtrl + 'F');
  SetStrProp(a, "Category", "Edit");
  // Binds the handler as a code address and object pair, the way a published event is set by name.
  SetMethodProp(a, "OnExecute", TMethod{host.MethodAddress("Run"), &host});
  EXPECT_EQ(a->Caption(), "Найти");
  EXPECT_EQ(a->ShortCut(), scCtrl + 'F');
  EXPECT_EQ(a->Category(), "Edit");
  a->Execute();
  EXPECT_EQ(host.log, std::vector<std::string>{"run Find"});
  struct Default {
    const char* name;
    Int64 value;
  };
  // Checks the declared default and the value the action really has. The two must agree, since
  // form streaming leaves out a property that equals its default.
  for (Default d : {Default{"Enabled", 1}, Default{"Visible", 1}, Default{"ImageIndex", -1},
                    Default{"Checked", 0}, Default{"GroupIndex", 0}}) {
    SCOPED_TRACE(d.name);
    const TPropInfo& prop = FindPropInfo(a, d.name);
    EXPECT_TRUE(prop.HasDefault());
    EXPECT_EQ(prop.Default(), d.value);
    EXPECT_EQ(GetOrdProp(a, prop), d.value);
  }
  EXPECT_STREQ(TypeName(FindPropInfo(a, "ShortCut").PropType()), "TShortCut");
}

}  // namespace
}  // namespace qel
