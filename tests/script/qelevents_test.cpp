// Site classes, the binding of handler names read from form text, and event
// packages.
#include "script/qelevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "script/qelsteps.h"
#include "tests/script/host_fixture.h"

namespace qel {

// The root component of a reading, with published methods that handler
// names may name.
class THostForm : public TComponent {
  QEL_CLASS(THostForm, TComponent)

public:
  explicit THostForm(TComponent* owner) : TComponent(owner) {}
  // The return values tell which handler ran: StepDone gives 70 + Res, the form's Shared gives
  // 500, and the script routine of the same name gives 1.
  Integer StepDone(TY*, TYA*, Integer Res) { return 70 + Res; }
  Integer Shared(TY*, TYA*, Integer) { return 500; }
  // Adds 10 per call, so the counter shows both that the form's method ran and how often.
  void SharedClick(TObject*) { clicks += 10; }

  int clicks = 0;
};

// Its event is a TNotifyEvent, a type that neither registered package serves, so a name held here
// can bind to a published method of the form but not to a script routine.
class THostButton : public TComponent {
  QEL_CLASS(THostButton, TComponent)

public:
  explicit THostButton(TComponent* owner) : TComponent(owner) {}
  TNotifyEvent OnClick;
};

// Something whose list event a script may serve.
class THostList : public TComponent {
  QEL_CLASS(THostList, TComponent)

public:
  explicit THostList(TComponent* owner) : TComponent(owner) {}
  TQELListEventNotify OnListEvent;
};

// Handler names are looked up among these published names. A method left out here could not be
// bound by name, even though it exists in C++.
QEL_RTTI(THostForm) {
  c.Method<&THostForm::StepDone>("StepDone");
  c.Method<&THostForm::Shared>("Shared");
  c.Method<&THostForm::SharedClick>("SharedClick");
}
QEL_RTTI(THostButton) {
  c.Property("OnClick", &THostButton::OnClick, &THostButton::OnClick);
}
QEL_RTTI(THostList) {
  c.Property("OnListEvent", &THostList::OnListEvent, &THostList::OnListEvent);
}

namespace test {
namespace {

// One list shared by the tests in the process, which is why SetUp clears it.
std::vector<Variant>& Notes() {
  static std::vector<Variant> notes;
  return notes;
}
// Serves the script procedure HostNote: it appends the arguments in call order and leaves the
// result and the object alone.
void Note(Variant&, TObject*, std::span<Variant> Args) {
  Notes().insert(Notes().end(), Args.begin(), Args.end());
}

// Fills the caller's list and returns its address, so the list must live as long as the returned
// pointer is used.
TStringList* CodeLines(TStringList& lines, const std::string& text) {
  lines.SetText(text);
  return &lines;
}

class EventsTest : public HostTest {
protected:
  // HostTest::SetUp comes first because the registrations below need its script environment. The
  // form has no owner, so the fixture has to delete it.
  void SetUp() override {
    HostTest::SetUp();
    Notes().clear();
    RegisterEventPackage(TYEventPackage::StaticClass());
    RegisterEventPackage(TQELListEventPackage::StaticClass());
    RegisterScriptClasses({TY::StaticClass(), THostButton::StaticClass(), THostList::StaticClass(),
                           THostForm::StaticClass()});
    RegisterScriptProc("HostNote", &Note, {pkValue});
    form_ = Create<THostForm>(nullptr);
    form_->SetName("Form1");
  }
  // Deleting the form also frees the components it owns. This happens while the script environment
  // still stands, since site classes and event packages go away together with their components.
  void TearDown() override {
    delete form_;
    HostTest::TearDown();
  }

  // What the form-text reader leaves in an event property: the held name.
  void Hold(TComponent* component, const std::string& event, const std::string& name) {
    // The event must name a method property, because its type is cast to TMethodTypeInfo
    // unchecked. The holder makes a method value of that type, and the event keeps it until a
    // compile with binding replaces or clears it.
    const TPropInfo& prop = FindPropInfo(component, event);
    auto* holder = static_cast<TMethodNameHolder*>(Root().HoldMethodName(form_, name));
    const TTypeInfo* type = prop.PropType();
    SetMethodProp(component, prop,
                  holder->HeldMethod(static_cast<const TMethodTypeInfo*>(type)));
  }
  // Returns the error text, empty on success. Empty code is passed as a null pointer and means
  // there is no script at all, which differs from "END.\n", a script without routines. The line
  // list is local, but it outlives the call that reads it.
  std::string Compile(TComponent* component, const std::string& code, bool bind = true,
                      const std::string& kind = "") {
    TStringList lines;
    return Root().CompileComponentScript(code.empty() ? nullptr : CodeLines(lines, code),
                                         component, bind, kind);
  }
  // The owner frees the component, so tests delete one themselves just where its early end is the
  // point or a loop makes several.
  template <class T>
  T* Make(TComponent* owner, const std::string& name) {
    auto* made = Create<T>(owner);
    made->SetName(name);
    return made;
  }

  THostForm* form_ = nullptr;
};

// ---- Packages ------------------------------------------------------------------------------

TEST_F(EventsTest, PackagesFitSignatureClassesByTheAdapterName) {
  // The signature class is found by its type name, and the adapter method by that name with M in
  // place of the leading T: TYNotifyEvent is served by MYNotifyEvent. TNotifyEvent has no such
  // adapter in the two packages, so its event class stays null.
  TEntryCls* stepEvent = static_cast<TEntryCls*>(FindCls("TYNotifyEvent"));
  ASSERT_NE(stepEvent, nullptr);
  EXPECT_EQ(stepEvent->EventClass(), TYEventPackage::StaticClass());
  EXPECT_EQ(stepEvent->EventMethod(),
            FindPublishedMethod(TYEventPackage::StaticClass(), "MYNotifyEvent")->Code);
  TEntryCls* listEvent = static_cast<TEntryCls*>(FindCls("TQELListEventNotify"));
  ASSERT_NE(listEvent, nullptr);
  EXPECT_EQ(listEvent->EventClass(), TQELListEventPackage::StaticClass());
  auto* notify = static_cast<TEntryCls*>(FindCls("TNotifyEvent"));
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify->EventClass(), nullptr);

  // A package registered after the signature class exists fits it then;
  // each class is listed once.
  ClearEventPackageClasses();
  // Class and method are both cleared, so the fit checked below can come from the new registration
  // alone. Registering the package twice must still leave one entry.
  stepEvent->SetEventClass(nullptr);
  stepEvent->SetEventMethod(nullptr);
  RegisterEventPackage(TYEventPackage::StaticClass());
  RegisterEventPackage(TYEventPackage::StaticClass());
  RegisterEventPackage(TY::StaticClass());  // not a package: ignored
  EXPECT_EQ(EventPackageClasses(), std::vector<TClass>{TYEventPackage::StaticClass()});
  EXPECT_EQ(stepEvent->EventClass(), TYEventPackage::StaticClass());
  // Puts back the package removed by the clearing above; the field signature that follows needs
  // it.
  RegisterEventPackage(TQELListEventPackage::StaticClass());

  // The script-only field signature is served by name.
  auto* declared = Create<TProcedureCls>(FindCls("TProcedureCls"));
  // The class is made by hand and has no C++ event type behind it, so the name alone decides the
  // fit.
  declared->SetName("TQELListFieldEventNotify");
  FitEventPackages(declared);
  EXPECT_EQ(declared->EventClass(), TQELListEventPackage::StaticClass());
}

// ---- Site classes ---------------------------------------------------------------------------

TEST_F(EventsTest, SiteClassesBelongToOneComponentEach) {
  // Both buttons have the same C++ class, so a routine compiled for one would show up in the other
  // if site classes were made per class instead of per component.
  auto* first = Make<THostButton>(form_, "First");
  auto* second = Make<THostButton>(form_, "Second");
  Make<THostButton>(first, "Knob");
  EXPECT_EQ(Compile(first,
                    "function T.OnlyFirst(x: Integer): Integer;\n"
                    "begin\n"
                    "  Result := x + 1;\n"
                    "end;\n"
                    "END.\n"),
            "");
  // The second button gets a script without routines. It therefore has a site class of its own,
  // and the failed call to OnlyFirst below is not due to a missing class.
  EXPECT_EQ(Compile(second, "END.\n"), "");
  TCls* firstSite = SiteClassOf(first);
  TCls* secondSite = SiteClassOf(second);
  ASSERT_NE(firstSite, nullptr);
  ASSERT_NE(secondSite, nullptr);
  EXPECT_NE(firstSite, secondSite);
  EXPECT_EQ(firstSite->Name(), SiteClassName(first));
  // The pointer text after the class name keeps the names of two components of one class apart.
  EXPECT_EQ(firstSite->Name(), "THostButton" + ClsPtrToStr(first));
  EXPECT_EQ(firstSite->Owner(), first);
  EXPECT_EQ(firstSite->ClsParent(), ClsOfClass(THostButton::StaticClass()));

  // Children are fields of the site class; the routine is not the other's.
  EXPECT_EQ(VarToObj(Formula("Result := Knob;", first)), first->FindComponent("Knob"));
  EXPECT_EQ(Formula("Result := OnlyFirst(1);", first).AsInteger(), 2);
  EXPECT_NE(RaisedBy([&] { Formula("Result := OnlyFirst(1);", second); }), "");

  // Compiling again reuses the class; a child added since becomes a field.
  Make<THostButton>(first, "Lever");
  // The second compile has no routines but still refreshes the children, which is how Lever
  // becomes visible to formulas.
  EXPECT_EQ(Compile(first, "END.\n"), "");
  EXPECT_EQ(SiteClassOf(first), firstSite);
  EXPECT_EQ(VarToObj(Formula("Result := Lever;", first)), first->FindComponent("Lever"));

  // The class goes with its component.
  const std::string name = firstSite->Name();
  // The name is copied first because the site class is freed with the button and can no longer be
  // asked for it.
  delete first;
  EXPECT_EQ(FindCls(name), nullptr);
}

// An empty kind or one that begins with a colon counts as script. The test is on the very first
// character, so " :" is skipped just like "SQL".
TEST_F(EventsTest, OnlyScriptKindsOfCodeBlocksAreCompiled) {
  struct Case {
    const char* kind;
    bool compiled;
  };
  const std::string broken = "function T.Broken: Integer;\nbegin\n  Result := Zork;\nend;\nEND.\n";
  for (const Case& c : {Case{"", true}, Case{":", true}, Case{":anything", true},
                        Case{"SQL", false}, Case{" :", false}}) {
    SCOPED_TRACE(std::string("kind '") + c.kind + "'");
    auto* button = Make<THostButton>(form_, "");
    Make<THostButton>(button, "Inner");
    // Binding is off, so the outcome depends on the kind of the block and not on handler names.
    const std::string error = Compile(button, broken, false, c.kind);
    if (c.compiled)
      EXPECT_EQ(error.rfind("Syntax error in  (3): ", 0), 0u) << error;
    else
      EXPECT_EQ(error, "");
    // Either way the site class keeps its name and owner and sees the child.
    TCls* site = SiteClassOf(button);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->Name(), SiteClassName(button));
    EXPECT_EQ(site->Owner(), button);
    EXPECT_EQ(VarToObj(Formula("Result := Inner;", button)), button->FindComponent("Inner"));
    delete button;
  }
  // Without code nothing is made.
  auto* plain = Make<THostButton>(form_, "Plain");
  // With a null script the component gets no site class, whereas a skipped block above still made
  // one.
  EXPECT_EQ(Compile(plain, ""), "");
  EXPECT_EQ(SiteClassOf(plain), nullptr);
}

// ---- Binding held names ----------------------------------------------------------------------

const char* const kJobCode =
    "function T.Done(Sender: TObject; Args: TObject; Res: Integer): Integer;\n"
    "begin\n"
    "  HostNote(Sender);\n"
    "  HostNote(Args);\n"
    "  HostNote(Res);\n"
    "  HostNote(Self);\n"
    "  Result := Res + 40 + Step1.OnResult;\n"
    "end;\n"
    "function T.Shared(Sender: TObject; Args: TObject; Res: Integer): Integer;\n"
    "begin\n"
    "  Result := 1;\n"
    "end;\n"
    "procedure T.SharedClick(Sender: TObject);\n"
    "begin\n"
    "  HostNote('script click');\n"
    "end;\n"
    "END.\n";

// Follows one event from the held name to the script. Done returns Res + 40 + Step1.OnResult, so
// with OnResult set to 2 a call with 0 gives 42 and a call with 5 gives 47. Step1 must exist
// before the compile, because the script reaches it as a field of the job's site class.
TEST_F(EventsTest, AStepEventBoundToAScriptFunctionAnswersItsResult) {
  auto* job = Make<TY>(form_, "Job");
  auto* step1 = Make<TY>(job, "Step1");
  step1->SetOnResult(2);
  Hold(job, "AfterIt", "Done");
  ASSERT_EQ(Compile(job, kJobCode), "");
  EXPECT_EQ(Root().MethodHolders().Count(), 0);

  // The package sits in the event, served by the job that owns the routine.
  TMethod bound = GetMethodProp(job, "AfterIt");
  // The data pointer of the bound event is the package and not the job. The package carries the
  // call over to the script and is owned by the job.
  auto* package = dynamic_cast<TYEventPackage*>(static_cast<TObject*>(bound.Data));
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->Owner(), job);
  EXPECT_EQ(package->GetParentComponent(), job);

  auto* stack = Create<TYA>();
  EXPECT_EQ(job->Execute(stack), 42);  // DoIt: AfterIt(job, stack, 0)
  ASSERT_EQ(Notes().size(), 4u);
  EXPECT_EQ(VarToObj(Notes()[0]), job);
  EXPECT_EQ(VarToObj(Notes()[1]), stack);
  EXPECT_EQ(Notes()[2].AsInteger(), 0);
  EXPECT_EQ(VarToObj(Notes()[3]), job);  // Self is the served component
  EXPECT_EQ(job->AfterIt(job, stack, 5), 47);
  // The stack was created without an owner, so the test frees it.
  delete stack;

  // Freeing the job frees the package; nothing dangles.
  delete job;
}

// The event's type decides where a name is sought. With a package the script routine wins over a
// form method of the same name, and the form method serves when the script has none. Without a
// package just the form's methods count.
TEST_F(EventsTest, HandlerNamesBindByThePackageRule) {
  auto* job = Make<TY>(form_, "Job");
  auto* step1 = Make<TY>(job, "Step1");
  auto* step2 = Make<TY>(job, "Step2");
  auto* button = Make<THostButton>(job, "Button");
  auto* quiet = Make<THostButton>(job, "Quiet");
  // Both a published method of the form and a script routine.
  Hold(step1, "BeforeIt", "Shared");      // packaged type: the script routine
  Hold(button, "OnClick", "SharedClick");  // no package: the form's method
  // Only a published method of the form.
  Hold(step1, "AfterIt", "StepDone");
  // Neither.
  Hold(step2, "BeforeIt", "Missing");  // packaged: a warning, cleared
  Hold(quiet, "OnClick", "Nowhere");   // no package: silently empty
  ASSERT_EQ(Compile(job, kJobCode), "");

  // The 1 comes from the script's Shared; the form's method would have given 500.
  EXPECT_EQ(step1->BeforeIt(step1, nullptr, 0), 1);
  EXPECT_EQ(step1->AfterIt(step1, nullptr, 3), 73);
  // A form method is bound directly: the data pointer is the form itself, with no package in
  // between.
  EXPECT_EQ(GetMethodProp(step1, "AfterIt").Data, form_);
  button->OnClick(button);
  EXPECT_EQ(form_->clicks, 10);
  // The script's SharedClick would have left a note, so the empty list shows that the click went
  // to the form's method alone.
  EXPECT_TRUE(Notes().empty());
  EXPECT_FALSE(step2->BeforeIt);
  EXPECT_FALSE(quiet->OnClick);

  // One box for two unresolved names: Missing is reported and Nowhere is not. Both holders are
  // released all the same.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Загрузка: Метод \"THostForm.Missing\" не найден");
  EXPECT_EQ(Root().MethodHolders().Count(), 0);
}

// The first part of the dotted name is looked up among the children of the job's owner, the form,
// so a handler may live in a sibling. Other is compiled first because Far has to exist when the
// job's names are bound.
TEST_F(EventsTest, DottedHandlerNamesWalkTheOwnersChildren) {
  auto* other = Make<THostButton>(form_, "Other");
  ASSERT_EQ(Compile(other,
                    "function T.Far(Sender: TObject; Args: TObject; Res: Integer): Integer;\n"
                    "begin\n"
                    "  HostNote(Self);\n"
                    "  Result := Res * 2;\n"
                    "end;\n"
                    "END.\n"),
            "");
  auto* job = Make<TY>(form_, "Job");
  Hold(job, "BeforeIt", "Other.Far");
  Hold(job, "AfterIt", "Other.Nothing.Far");  // stops at the missing child, finds Far there
  ASSERT_EQ(Compile(job, "END.\n"), "");
  // Far doubles its argument: 4 gives 8 here, and 5 gives 10 through the second name.
  EXPECT_EQ(job->BeforeIt(job, nullptr, 4), 8);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(VarToObj(Notes()[0]), other);  // the routine runs for its own component
  EXPECT_EQ(job->AfterIt(job, nullptr, 5), 10);
  EXPECT_TRUE(boxes_.empty());
}

// The script declares Info as an Integer while the event passes 64 bits. The 7 in the upper half
// is there to show up if the value were not cut down to the 5 below it.
TEST_F(EventsTest, ListEventsReachScriptRoutines) {
  auto* list = Make<THostList>(form_, "List");
  Hold(list, "OnListEvent", "Changed");
  ASSERT_EQ(Compile(list,
                    "procedure T.Changed(Sender: TObject; Event: Integer; Info: Integer);\n"
                    "begin\n"
                    "  HostNote(Sender);\n"
                    "  HostNote(Event);\n"
                    "  HostNote(Info);\n"
                    "end;\n"
                    "END.\n"),
            "");
  list->OnListEvent(list, deDataSetScroll, (Int64{7} << 32) | 5);
  ASSERT_EQ(Notes().size(), 3u);
  EXPECT_EQ(VarToObj(Notes()[0]), list);
  EXPECT_EQ(Notes()[1].AsInteger(), static_cast<Integer>(deDataSetScroll));
  EXPECT_EQ(Notes()[2].AsInteger(), 5);  // the low 32 bits
}

// A compile without binding keeps the holder, and the held event answers 0. The later call has no
// code at all and still binds, after which StepDone gives 70 + 1 = 71.
TEST_F(EventsTest, NamesHeldWithoutBindingWaitForTheNextBinding) {
  auto* job = Make<TY>(form_, "Job");
  Hold(job, "AfterIt", "StepDone");
  ASSERT_EQ(Compile(job, "END.\n", false), "");
  EXPECT_EQ(Root().MethodHolders().Count(), 1);
  // An event fired before binding does nothing.
  EXPECT_EQ(job->AfterIt(job, nullptr, 1), 0);
  ASSERT_EQ(Compile(job, "", true), "");
  EXPECT_EQ(Root().MethodHolders().Count(), 0);
  EXPECT_EQ(job->AfterIt(job, nullptr, 1), 71);
}

// The search asks the component first and then its owners in turn. Step1 has no Done, so the job's
// site class supplies it, while Name is already found at Step1 through the class that mirrors
// TComponent.
TEST_F(EventsTest, FindMethodOwnerWalksUpTheOwners) {
  auto* job = Make<TY>(form_, "Job");
  auto* step = Make<TY>(job, "Step1");
  ASSERT_EQ(Compile(job, kJobCode), "");
  TCompItem* item = nullptr;
  EXPECT_EQ(FindMethodOwner(step, "Done", item), job);
  EXPECT_EQ(item, SiteClassOf(job)->ItemByName("Done"));
  EXPECT_EQ(FindMethodOwner(step, "Name", item), step);  // its own mirror first
  EXPECT_EQ(item->Owner(), ClsOfClass(TComponent::StaticClass()));
  // A failed search also sets the item to null, so the value left by the previous search cannot be
  // mistaken for a hit.
  EXPECT_EQ(FindMethodOwner(step, "NoSuchThing", item), nullptr);
  EXPECT_EQ(item, nullptr);
}

}  // namespace
}  // namespace test
}  // namespace qel
