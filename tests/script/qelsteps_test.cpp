// The step engine: result codes through a tree of steps, the value stack and
// its cells, and cells written into and compared with fields.
#include "script/qelsteps.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "platform/classes/actions.h"
#include "platform/db/memdataset.h"
#include "tests/core/messages_fixture.h"

namespace qel {

// Answers the events of the steps of a test from tables and records the
// order in which they came.
class TStepProbe : public TObject {
  QEL_CLASS(TStepProbe, TObject)

public:
  // The lookup with [] gives 0 for a step the test did not list, so tables need entries just for
  // steps that should answer something else. After and Scan use the same default.
  Integer Before(TY* step, TYA*, Integer) {
    trace += step->Name() + ".before ";
    return before[step->Name()];
  }
  Integer After(TY* step, TYA*, Integer) {
    trace += step->Name() + ".after ";
    // The trace entry is already written at this point, so a step that throws still shows up in
    // the recorded order.
    if (step->Name() == thrower) throw Exception("boom in " + step->Name());
    if (step->Name() == alien) throw std::runtime_error("not ours");
    return after[step->Name()];
  }
  Integer Scan(TY* step, TYA*, Integer result) {
    trace += step->Name() + ".scan(" + std::to_string(result) + ") ";
    return scan[step->Name()];
  }
  // Records the incoming flag before overwriting it, which lets a test see what the engine
  // proposed. A step missing from accepts gets false, so a test that binds OnAccept must list the
  // step to have it accepted.
  void Accept(TObject* sender, bool& accept) {
    auto* step = static_cast<TY*>(sender);
    trace += step->Name() + ".accept(" + (accept ? "1" : "0") + ") ";
    accept = accepts[step->Name()];
  }
  void Run(TObject*) { trace += "action "; }

  std::map<std::string, Integer> before, after, scan;
  std::map<std::string, bool> accepts;
  std::string thrower, alien;
  std::string trace;
};
QEL_RTTI(TStepProbe) {}

namespace test {
namespace {

class StepsTest : public MessagesTest {
protected:
  // The steps go first, while probe_, which their events point to, and the message fixture are
  // still in place. With no step made, root_ is nil and the delete does nothing.
  void TearDown() override {
    delete root_;
    MessagesTest::TearDown();
  }

  // A step under `owner` (the test's root step for nil) with the events the
  // names ask for: "b" BeforeIt, "a" AfterIt, "s" OnScanIt, "c" OnAccept.
  TY* Step(TComponent* owner, const std::string& name, const std::string& events = "a",
           Integer onResult = 0) {
    auto* step = Create<TY>(owner ? owner : Holder());
    step->SetName(name);
    step->SetOnResult(onResult);
    // The handlers hold the address of probe_, so the probe has to outlive the steps. It does: it
    // is a member, and TearDown frees the steps before members are destroyed.
    if (events.find('b') != std::string::npos) step->BeforeIt = EventOf<&TStepProbe::Before>(&probe_);
    if (events.find('a') != std::string::npos) step->AfterIt = EventOf<&TStepProbe::After>(&probe_);
    if (events.find('s') != std::string::npos) step->OnScanIt = EventOf<&TStepProbe::Scan>(&probe_);
    if (events.find('c') != std::string::npos) step->OnAccept = EventOf<&TStepProbe::Accept>(&probe_);
    return step;
  }
  TComponent* Holder() {
    if (!root_) root_ = Create<TComponent>(nullptr);
    return root_;
  }
  // Gives the run an empty stack of its own, so nothing is carried over between two runs in one
  // test.
  Integer Run(TY* step) {
    TYA stack;
    return step->Execute(&stack);
  }

  TStepProbe probe_;
  TComponent* root_ = nullptr;
};

// ---- Result codes -------------------------------------------------------------------------

TEST_F(StepsTest, AStepWithoutEventsOrChildrenAnswersZero) {
  EXPECT_EQ(Run(Step(nullptr, "Job", "")), 0);
  EXPECT_EQ(probe_.trace, "");
}

TEST_F(StepsTest, ChildrenRunWhileTheResultMatchesTheirOnResult) {
  TY* job = Step(nullptr, "Job", "ba");
  // The running result starts at 0 and passes from child to child: First matches 0 and makes it 3,
  // Skipped wants 9 and Second wants 0, so both are passed over. OnThree matches and brings it
  // back to 0, which lets Last run. Moving a child therefore changes which ones run.
  Step(job, "First");
  Step(job, "Skipped", "a", 9);
  Step(job, "Second");
  probe_.after["First"] = 3;
  Step(job, "OnThree", "a", 3);  // runs after First answered 3, and answers 0
  Step(job, "Last");
  // The step's own AfterIt comes after its children, and its answer replaces theirs as the result
  // of Execute.
  probe_.after["Job"] = 12;
  EXPECT_EQ(Run(job), 12);
  EXPECT_EQ(probe_.trace, "Job.before First.after OnThree.after Last.after Job.after ");
}

TEST_F(StepsTest, ARefusedStepRunsItsMinusOneChildrenAndThenItsOwnWork) {
  TY* job = Step(nullptr, "Job", "ca");
  Step(job, "Normal");
  Step(job, "Fallback", "a", -1);
  // Without a BeforeIt the flag arrives as true, hence accept(1). The refusal makes the running
  // result -1: Normal, waiting for 0, is passed over, while Fallback matches and answers 0.
  probe_.accepts["Job"] = false;
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "Job.accept(1) Fallback.after Job.after ");

  // OnAccept is asked with the flag cleared when BeforeIt answered non-zero;
  // an accepted step goes on with 0 whatever BeforeIt said.
  probe_.trace.clear();
  job->BeforeIt = EventOf<&TStepProbe::Before>(&probe_);
  probe_.before["Job"] = 4;
  probe_.accepts["Job"] = true;
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "Job.before Job.accept(0) Normal.after Job.after ");
}

TEST_F(StepsTest, APositiveBeforeItSelectsChildrenAndSkipsTheWork) {
  TY* job = Step(nullptr, "Job", "ba");
  // OnZero is passed over because the children are matched against BeforeIt's 5, not against 0.
  Step(job, "OnZero");
  Step(job, "OnFive", "a", 5);
  probe_.before["Job"] = 5;
  // Left out of the table, OnFive would answer 0 and the running result would no longer be 5. As
  // it stays non-zero after the last child, Job.after is missing from the trace.
  probe_.after["OnFive"] = 5;  // keeps the result
  EXPECT_EQ(Run(job), 5);
  EXPECT_EQ(probe_.trace, "Job.before OnFive.after ");

  probe_.trace.clear();
  probe_.after["OnFive"] = 7;  // a child changes it
  EXPECT_EQ(Run(job), 7);
}

// A child's negative answer ends its parent's own work and comes out one nearer to zero: the
// child's -2 leaves Parent as -1, and Grand turns that -1 into 0 and goes on to its AfterIt, which
// answers 8.
TEST_F(StepsTest, NegativeResultsClimbOneLevelPerExecute) {
  TY* grand = Step(nullptr, "Grand");
  TY* parent = Step(grand, "Parent");
  Step(parent, "Child");
  Step(grand, "Sibling");  // waits: the parent answered -1
  probe_.after["Child"] = -2;
  probe_.after["Grand"] = 8;
  // A nil stack will do here, since the probe's handlers ignore the stack argument.
  EXPECT_EQ(parent->Execute(nullptr), -1);
  probe_.trace.clear();
  EXPECT_EQ(Run(grand), 8);
  // Parent.after is absent because -2 stopped Parent before its own work. Sibling is absent
  // because it waits for 0 while the running result was -1.
  EXPECT_EQ(probe_.trace, "Child.after Grand.after ");

  // -1 is absorbed by the step whose children produced it.
  probe_.trace.clear();
  probe_.after["Child"] = -1;
  EXPECT_EQ(Run(parent), 0);
  EXPECT_EQ(probe_.trace, "Child.after Parent.after ");
}

TEST_F(StepsTest, OnScanItHasTheLastWord) {
  TY* job = Step(nullptr, "Job", "sa");
  Step(job, "Child");
  probe_.after["Child"] = 6;
  // OnScanIt receives the children's result, 6, and its answer takes the place of it. The 0 lets
  // AfterIt run; a 6 left standing would have skipped it, as a positive result does.
  probe_.scan["Job"] = 0;
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "Child.after Job.scan(6) Job.after ");
}

TEST_F(StepsTest, AnAcceptActionGatesTheStep) {
  TY* job = Step(nullptr, "Job");
  // The action belongs to the holder, not to the step, so the step merely refers to it and has to
  // cope with its being freed first.
  auto* action = Create<TAction>(Holder());
  job->SetAcceptAction(action);
  // Enabled and visible, but nothing executes it.
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "Job.after ");  // -1 absorbed: the work still runs
  // With a child waiting for -1 the refusal becomes visible in the trace. The step's result is 0
  // either way.
  Step(job, "OnRefused", "a", -1);
  probe_.trace.clear();
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "OnRefused.after Job.after ");

  // Now the action has something to execute and counts as accepted: the running result is 0, so
  // OnRefused, which waits for -1, stays out of the trace.
  action->SetOnExecute(EventOf<&TStepProbe::Run>(&probe_));
  probe_.trace.clear();
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "action Job.after ");
  // A disabled action refuses without its handler being called, so "action" does not appear.
  action->SetEnabled(false);
  probe_.trace.clear();
  Run(job);
  EXPECT_EQ(probe_.trace, "OnRefused.after Job.after ");

  // A freed action is forgotten: the step runs as one without it.
  delete action;
  // The step's reference is cleared when the action goes, so no dangling pointer is left for the
  // next Execute to follow.
  EXPECT_EQ(job->AcceptAction(), nullptr);
  probe_.trace.clear();
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "Job.after ");
}

TEST_F(StepsTest, AnExceptionInAfterItIsShownAndAnswersOne) {
  TY* job = Step(nullptr, "Job");
  TY* child = Step(job, "Child");
  Step(job, "OnOne", "a", 1);
  probe_.thrower = "Child";
  // The exception does not leave Execute: it turns into a message box, collected in boxes_, and
  // the result 1.
  EXPECT_EQ(Run(child), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  // rfind with position 0 can match only at the very start, so this checks that the text begins
  // with the Russian words for "Execution error:". The exception's own message is looked for
  // separately.
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка выполнения:", 0), 0u) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find("boom in Child"), std::string::npos) << boxes_[0].text;
  // The parent carries on with the child's 1.
  probe_.trace.clear();
  EXPECT_EQ(Run(job), 0);
  // Child's 1 selects OnOne, which answers 0, and that in turn lets Job's AfterIt run. A failed
  // child thus does not stop its parent when a sibling handles 1.
  EXPECT_EQ(probe_.trace, "Child.after OnOne.after Job.after ");

  // What is not an Exception passes on.
  probe_.thrower.clear();
  probe_.alien = "Child";
  TYA stack;
  EXPECT_THROW(child->Execute(&stack), std::runtime_error);
}

TEST_F(StepsTest, FindingAndRunningStepsByName) {
  TY* job = Step(nullptr, "Job");
  probe_.after["Job"] = 4;
  EXPECT_EQ(FindStep(Holder(), "Job"), job);
  EXPECT_EQ(FindStep(Holder(), "job"), nullptr);  // exact
  EXPECT_EQ(FindStep(nullptr, "Job"), nullptr);
  // The name exists under the owner but belongs to an action, so FindStep has to check the class
  // as well as the name.
  Create<TAction>(Holder())->SetName("NotAStep");
  EXPECT_EQ(FindStep(Holder(), "NotAStep"), nullptr);
  TYA stack;
  EXPECT_EQ(RunStep(Holder(), "Job", &stack), 4);
  // An unknown name gives -1 and no exception. A step may answer -1 itself, so the number alone
  // does not tell the two apart.
  EXPECT_EQ(RunStep(Holder(), "Nowhere", &stack), -1);

  // RunAndFree frees the stack, also when something passes out.
  EXPECT_EQ(job->RunAndFree(TYA::CreateArgs({1, 2})), 4);
  probe_.alien = "Job";
  EXPECT_THROW(job->RunAndFree(TYA::CreateArgs({1})), std::runtime_error);
}

TEST_F(StepsTest, StepsNestByTheirParent) {
  TY* job = Step(nullptr, "Job", "");
  TY* loose = Step(nullptr, "Loose");
  // Changing the parent also changes the owner: Loose leaves the holder and becomes a child that
  // Job runs, as the trace at the end shows.
  loose->SetParentComponent(job);
  EXPECT_EQ(loose->Owner(), job);
  job->SetParentComponent(loose);  // never under one of its own steps
  // The request is ignored without an error. Honouring it would make Job and Loose own each other.
  EXPECT_EQ(job->Owner(), Holder());
  EXPECT_EQ(Run(job), 0);
  EXPECT_EQ(probe_.trace, "Loose.after ");
}

// ---- The value stack ------------------------------------------------------------------------

TEST(ValueStack, PeekCountsFromBothEnds) {
  std::unique_ptr<TYA> stack(TYA::CreateArgs({10, 20, 30}));
  auto value = [](TYR* cell) { return static_cast<tyrInteger*>(cell)->Value; };
  // Indices from 0 count up from the bottom and negative ones count down from the top, -1 being
  // the newest cell. Three cells thus allow -3 to 2, and anything outside raises EListError.
  EXPECT_EQ(value(stack->Peek(-1)), 30);
  EXPECT_EQ(value(stack->Peek(-2)), 20);
  EXPECT_EQ(value(stack->Peek(-3)), 10);
  EXPECT_EQ(value(stack->Peek(0)), 10);
  EXPECT_EQ(value(stack->Peek(2)), 30);
  EXPECT_EQ(value(stack->Top()), 30);
  EXPECT_EQ(value(stack->Bottom()), 10);
  EXPECT_THROW(stack->Peek(3), EListError);
  EXPECT_THROW(stack->Peek(-4), EListError);

  // Operands replaced by a result.
  stack->DropAndPush(Create<tyrInteger>(50), 2);
  // Two cells go and one comes: 10 20 30 becomes 10 50.
  ASSERT_EQ(stack->Count(), 2);
  EXPECT_EQ(value(stack->Top()), 50);
  stack->DropAndPushVariant(Variant("text"), 1);
  EXPECT_EQ(stack->Top()->ClassType(), tyrVariant::StaticClass());
  // A count of 0 drops nothing, so this is a plain push and the stack grows to three.
  stack->DropAndPushVarRec(2.5, 0);
  ASSERT_EQ(stack->Count(), 3);
  EXPECT_EQ(stack->Top()->GetAsFloat(), 2.5);
  // A nil cell means there is nothing to push: only the drop takes place, and no empty entry is
  // left behind.
  stack->DropAndPush(nullptr, 1);
  EXPECT_EQ(stack->Count(), 2);

  // A popped cell is the caller's.
  std::unique_ptr<TYR> popped(stack->Pop());
  EXPECT_EQ(stack->Count(), 1);
  // Asking for more cells than there are empties the stack. On an empty stack Top and Pop answer
  // nil, unlike Peek, which raises for an index out of range.
  stack->Drop(5);
  EXPECT_EQ(stack->Count(), 0);
  EXPECT_EQ(stack->Top(), nullptr);
  EXPECT_EQ(stack->Pop(), nullptr);
}

TEST(ValueStack, CreateArgsMakesOneCellPerElementByItsKind) {
  // Created without an owner, because the test frees it by hand further down to see what becomes
  // of its cell.
  auto* object = Create<TComponent>(nullptr);
  const std::string text = "abc";
  // The static type of an element decides its cell: the same object goes in once as void* and once
  // as an object, and gives a pointer cell and an object cell. A literal and a std::string both
  // become tyrString.
  std::unique_ptr<TYA> stack(TYA::CreateArgs(
      {7, true, 'x', 1.25, "pchar", text, static_cast<void*>(object), object,
       TComponent::StaticClass(), Variant(3), Int64{1} << 40}));
  const TClass expected[] = {
      tyrInteger::StaticClass(), tyrBoolean::StaticClass(), tyrChar::StaticClass(),
      tyrFloat::StaticClass(),   tyrString::StaticClass(),  tyrString::StaticClass(),
      tyrPointer::StaticClass(), tyrObject::StaticClass(),  tyrClass::StaticClass(),
      tyrVariant::StaticClass(), tyrInt64::StaticClass()};
  ASSERT_EQ(stack->Count(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(stack->Peek(i)->ClassType(), expected[i]) << i;
  EXPECT_EQ(static_cast<tyrString*>(stack->Peek(4))->Value, "pchar");
  EXPECT_EQ(static_cast<tyrObject*>(stack->Peek(7))->Value(), object);
  EXPECT_EQ(static_cast<tyrInt64*>(stack->Peek(10))->Value, Int64{1} << 40);

  // Freeing the object empties its cell.
  delete object;
  // The object cell follows the life of what it refers to, so it answers nil here instead of a
  // stale address.
  EXPECT_EQ(static_cast<tyrObject*>(stack->Peek(7))->Value(), nullptr);
}

TEST(ValueStack, UnsupportedElementsAreRefusedWithTheirKind) {
  struct Case {
    TVarRec element;
    int kind;
  };
  const Case cases[] = {
      {Currency::FromRaw(10000), 12}, {u'ж', 9},   {u"wide", 10},
      {std::u16string(u"wide"), 18},  {std::uint64_t{5}, 17},
  };
  for (const Case& c : cases) {
    try {
      // The cells made before the refused element are freed with the stack.
      delete TYA::CreateArgs({1, "two", c.element});
      ADD_FAILURE() << "no error for kind " << c.kind;
    } catch (const Exception& e) {
      // The number in the message is the kind of the element, not its position: the refused
      // element is third in the list, yet the currency case reads "#12".
      EXPECT_EQ(e.Message(), "Параметр #" + std::to_string(c.kind) + " не поодерживается");
    }
  }
}

TEST(ValueStack, ReferenceCellsLeadToTheCellThatHoldsTheValue) {
  TYA stack;
  auto* target = Create<tyrInteger>(5);
  stack.Push(target);
  // This reference is not pushed, so the stack does not own it and the test deletes it below.
  auto* ref = Create<tyrRef>(target);
  stack.Push(Create<tyrRef>(ref));  // a reference to a reference
  EXPECT_EQ(stack.Top(), target);
  EXPECT_EQ(stack.Peek(-1), target);
  // A popped reference comes out itself.
  std::unique_ptr<TYR> popped(stack.Pop());
  // Top and Peek follow references to the end, but Pop hands over the cell that was really on the
  // stack. Target still leads through both references to the integer.
  EXPECT_EQ(popped->ClassType(), tyrRef::StaticClass());
  EXPECT_EQ(popped->Target(), target);
  // The referred cell going leaves the reference empty.
  stack.Drop(1);
  EXPECT_EQ(ref->Target(), nullptr);
  delete ref;
  // The middle reference is gone too, and popped answers nil rather than following a freed cell.
  EXPECT_EQ(popped->Target(), nullptr);
}

// ---- Cells and fields -------------------------------------------------------------------------

class CellsTest : public ::testing::Test {
protected:
  // The last argument marks a field as required: FR and SR are the required twins of F and S. L
  // and D stay null. Post leaves the data set in dsBrowse, so a later dsEdit shows that a test has
  // written something.
  void SetUp() override {
    data_.FieldDefs()->Add("F", ftFloat);
    data_.FieldDefs()->Add("FR", ftFloat, 0, true);
    data_.FieldDefs()->Add("I", ftInteger);
    data_.FieldDefs()->Add("L", ftLargeint);
    data_.FieldDefs()->Add("S", ftString, 20);
    data_.FieldDefs()->Add("SR", ftString, 20, true);
    data_.FieldDefs()->Add("B", ftBoolean);
    data_.FieldDefs()->Add("D", ftDateTime);
    data_.CreateDataSet();
    data_.Append();
    data_.FieldByName("F")->SetAsFloat(5);
    data_.FieldByName("FR")->SetAsFloat(5);
    data_.FieldByName("I")->SetAsInteger(3);
    data_.FieldByName("S")->SetAsString("old");
    data_.FieldByName("SR")->SetAsString("kept");
    data_.FieldByName("B")->SetAsBoolean(true);
    data_.Post();
  }
  TField* Field(const std::string& name) { return data_.FieldByName(name); }
  // Answers the message of the exception, or "no error" when none came, so a refusal that fails to
  // happen shows up as a plain text mismatch.
  static std::string Raised(const std::function<void()>& run) {
    try {
      run();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }

  TMemDataSet data_{nullptr};
};

TEST_F(CellsTest, AFloatOfZeroClearsAnOptionalField) {
  tyrFloat zero(0);
  Field("F")->Assign(&zero);  // the field's Assign: the data set goes into edit
  EXPECT_EQ(data_.State(), dsEdit);
  EXPECT_TRUE(Field("F")->IsNull());
  // The same zero is stored as a value here, since a required field may not become null.
  Field("FR")->Assign(&zero);
  EXPECT_FALSE(Field("FR")->IsNull());
  EXPECT_EQ(Field("FR")->AsFloat(), 0);
  // The field holds 0 and the cell 0.00004. The comparison treats them as equal, so the exact 0
  // remains.
  tyrFloat almost(0.00004);
  Field("FR")->Assign(&almost);  // within the tolerance: left alone
  EXPECT_EQ(Field("FR")->AsFloat(), 0);
  data_.Post();
}

TEST_F(CellsTest, FieldsAreWrittenOnlyWhenTheValueDiffers) {
  tyrInteger three(3);
  // The cell is compared with the field before the data set is touched. An equal value, 3 against
  // 3, therefore leaves it in dsBrowse, and 4 is what opens the edit.
  three.AssignToField(Field("I"));
  EXPECT_EQ(data_.State(), dsBrowse);
  tyrInteger four(4);
  four.AssignToField(Field("I"));
  EXPECT_EQ(data_.State(), dsEdit);
  EXPECT_EQ(Field("I")->AsInteger(), 4);
  data_.Post();

  struct Case {
    TYR* cell;
    const char* field;
    const char* text;  // the field's text afterwards
  };
  tyrString text("new");
  tyrBoolean no(false);
  tyrInt64 big(Int64{1} << 40);
  tyrInteger intoFloat(7);
  tyrVariant variant(Variant("via variant"));
  tyrDateTime date(45000.5);
  tyrFloat fraction(2.5);
  // The cases write to one record in turn, so each starts from what the earlier ones left: F goes
  // from 5 to 7, to 2.5, and then to 2 to the power 40, which a double holds exactly.
  const Case cases[] = {
      {&text, "S", "new"},          {&no, "B", "False"},        {&big, "L", "1099511627776"},
      {&intoFloat, "F", "7"},       {&variant, "S", "via variant"},
      {&fraction, "F", "2.5"},      {&big, "F", "1099511627776"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell->ClassName() + " into " + c.field);
    c.cell->AssignToField(Field(c.field));
    EXPECT_EQ(Field(c.field)->AsString(), c.text);
    EXPECT_TRUE(c.cell->IsEqual(Field(c.field)));
  }
  date.AssignToField(Field("D"));
  EXPECT_EQ(Field("D")->AsDateTime(), 45000.5);
  EXPECT_TRUE(date.IsEqualField(Field("D")));
  EXPECT_FALSE(tyrInteger(8).IsEqualField(Field("I")));
  EXPECT_TRUE(tyrInteger(5).IsEqualField(Field("FR")));  // compared as floats
  // A difference of 0.00004 is within the tolerance for floats, so the cell counts as equal to the
  // field's 5.
  EXPECT_TRUE(tyrFloat(5.00004L).IsEqualField(Field("FR")));
  data_.Post();
}

TEST_F(CellsTest, CellsRefuseWhatTheirValueCannotDo) {
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  tyrChar character('x');
  tyrBoolean yes(true);
  tyrInteger number(1);
  tyrPointer pointer(nullptr);
  tyrClass cls(nullptr);
  // The messages are put together from the class name of the cell and either the name of the field
  // or the class of the other object, so renaming a cell class changes them.
  const Case cases[] = {
      {[&] { character.AssignToField(Field("S")); }, "Can Not Assign tyrChar To Field (S)"},
      {[&] { yes.AssignToField(Field("I")); }, "Can Not Assign tyrBoolean To Field (I)"},
      {[&] { number.AssignToField(Field("S")); }, "Can Not Assign tyrInteger To Field (S)"},
      {[&] { yes.GetAsFloat(); }, "tyrBoolean Is Not Float"},
      {[&] { pointer.AsVariant(); }, "tyrPointer Is Not Variant"},
      {[&] { cls.IsEqualField(Field("S")); }, "tyrClass Is Not Equal Field (S)"},
      {[&] { number.IsEqualField(Field("S")); }, "tyrInteger Is Not Equal Field (S)"},
      {[&] { number.IsEqual(&data_); }, "tyrInteger Is Not Equal TMemDataSet"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raised(c.run), c.message);
  // A string cell does try to convert its text, so bad text gives a conversion error and not the
  // "Is Not Float" refusal.
  EXPECT_THROW(tyrString("twelve").GetAsFloat(), EConvertError);
  EXPECT_EQ(tyrString("12.5").GetAsFloat(), 12.5L);
  EXPECT_EQ(data_.State(), dsBrowse);  // nothing was written
  // Into anything but a field: the library's refusal.
  tyrInteger into(1);
  tyrInteger other(2);
  EXPECT_THROW(other.Assign(&into), Exception);
}

TEST_F(CellsTest, ObjectCellsWriteAndReadThroughWhatTheyHold) {
  tyrObject empty(nullptr);
  // A nil object stands for "no value": it clears an optional field such as S, but SR is required
  // and keeps its text, without even going into edit.
  empty.AssignToField(Field("SR"));  // required: left alone
  EXPECT_EQ(Field("SR")->AsString(), "kept");
  EXPECT_EQ(data_.State(), dsBrowse);
  empty.AssignToField(Field("S"));
  EXPECT_TRUE(Field("S")->IsNull());
  data_.Post();

  // A field is a persistent object: the field's Assign copies it.
  tyrObject fromField(Field("I"));
  Field("F")->Assign(&fromField);
  EXPECT_EQ(Field("F")->AsFloat(), 3);
  EXPECT_EQ(fromField.GetAsFloat(), 3);
  EXPECT_EQ(fromField.AsVariant().AsInteger(), 3);
  data_.Post();

  tyrFloat inner(1.5);
  // An object cell can also hold another cell, and then its readings come from that inner cell.
  tyrObject fromCell(&inner);
  EXPECT_EQ(fromCell.GetAsFloat(), 1.5);
  EXPECT_EQ(fromCell.AsVariant().AsDouble(), 1.5);

  // A bare TObject is neither a field, a cell nor a persistent object, so there is nothing to copy
  // or read through, and the refusals name tyrObject itself.
  TStepProbe notPersistent;
  tyrObject odd(&notPersistent);
  EXPECT_EQ(Raised([&] { odd.AssignToField(Field("S")); }), "Can Not Assign tyrObject To Field (S)");
  EXPECT_EQ(Raised([&] { odd.GetAsFloat(); }), "tyrObject Is Not Float");
}

}  // namespace
}  // namespace test
}  // namespace qel
