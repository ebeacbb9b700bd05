// The ready-made steps: arithmetic on the value stack, actions and scans of
// data sets, field tests and assignments, constants and stored values, the
// field-change hook, and a step tree read from form text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "data/qeldatasource.h"
#include "data/qeldblists.h"
#include "data/qelvalues.h"
#include "data/qelzeos.h"
#include "platform/classes/actions.h"
#include "platform/classes/datamodule.h"
#include "platform/db/memdataset.h"
#include "script/qellib95.h"
#include "script/qellib96.h"
#include "script/qellib97.h"
#include "script/qellib98.h"
#include "tests/core/fake_clsroot.h"
#include "tests/core/messages_fixture.h"
#include "tests/data/datatest.h"
#include "tests/pgconnect.h"

namespace qel {

// A table with the framework's field-change event, as the list data sets
// publish it.
class TStepLibHookedTable : public TMemDataSet {
  QEL_CLASS(TStepLibHookedTable, TMemDataSet)

public:
  using TMemDataSet::TMemDataSet;
  // Public so that a test can both install a handler and call the event itself, which stands in
  // for a real change of a field's value.
  TFieldNotifyEvent OnFieldChange;
};
QEL_RTTI(TStepLibHookedTable) {
  // The same member serves for reading and writing, so whatever is assigned through the published
  // property is what a direct call on the member runs.
  c.Property("OnFieldChange", &TStepLibHookedTable::OnFieldChange,
             &TStepLibHookedTable::OnFieldChange);
}

// A table that answers the transaction control and the list control as a
// list data set does, recording what it is asked.
class TStepLibListTable : public TMemDataSet, public ITransactionControl, public IListControl {
  QEL_CLASS(TStepLibListTable, TMemDataSet)
  QEL_INTERFACES

public:
  using TMemDataSet::TMemDataSet;
  // Each call appends one word and a space to trace, so a single string comparison checks which
  // calls came, how often and in what order. No real transaction is begun or ended.
  void StartTransaction() override { trace += "start "; }
  void Commit() override { trace += "commit "; }
  void Rollback() override { trace += "rollback "; }

  TField* FieldByNameOrError(const std::string& name) override { return FieldByName(name); }
  TField* FindFieldOrProp(const std::string& name) override { return FindField(name); }
  // There is no list description here, in agreement with HasListDesc and GetListDescResolved; a
  // step that copies records or fills defaults has to manage without one.
  IrListDesc* GetListDesc() override { return nullptr; }
  std::intptr_t GetScrollInfo() override { return 0; }
  void SetChangedField(TField*) override {}
  // The value is written only while the table is being edited. A NAME of "default" afterwards
  // therefore proves that the caller opened the record for editing before asking for the defaults,
  // while the trace alone would show just that it asked.
  void ApplyDefaults(const std::string& names) override {
    trace += "defaults(" + names + ") ";
    if (State() == dsEdit) FieldByName("NAME")->SetAsString("default");
  }
  bool HasListDesc() override { return false; }
  void CopyRecordToAppended() override { CopyInto(true); }
  void CopyRecordToInserted() override { CopyInto(false); }
  std::intptr_t GetLastScrollInfo() override { return 0; }
  // The same operation as the data set's own.
  void DataEvent(TDataEvent event, std::intptr_t info) override { TMemDataSet::DataEvent(event, info); }
  TObject* GetControlObject() override { return this; }
  TObject* GetListDescResolved() override { return nullptr; }

  std::string trace;

private:
  // Reads the whole current record first and opens the new one afterwards. Append and Insert make
  // the new, blank record the current one, so reading after them would copy blanks.
  void CopyInto(bool append) {
    std::vector<Variant> values;
    for (int i = 0; i < Fields()->Count(); ++i) values.push_back(Fields()->Fields(i)->Value());
    if (append)
      Append();
    else
      Insert();
    // Copies by position and includes ID, BASEID and TYPEID unchanged. The new record is left
    // unposted in dsInsert, so the caller can still alter fields or cancel it.
    for (int i = 0; i < Fields()->Count(); ++i) Fields()->Fields(i)->SetValue(values[i]);
  }
};
QEL_RTTI(TStepLibListTable) {
  c.Implements<ITransactionControl>();
  // Both list interfaces are declared, so that a query for either one finds this table.
  c.Implements<IListControl>();
  c.Implements<IrListControl>();
}

// The environment's transaction and version control, recording the calls.
class TStepLibControls : public TObject, public IrTrnCtrl, public IrVerCtrl {
  QEL_CLASS(TStepLibControls, TObject)
  QEL_INTERFACES

public:
  bool AutoSaveOff() override { return false; }
  void SetCommitVisible(bool) override {}
  // The comma operator records the call and then yields true, so the caller sees a success. The
  // same form is used in Rollback, SwitchOn and SwitchOff; the remaining methods are inert and
  // leave no trace.
  bool Commit() override { return trace += "commit ", true; }
  bool Rollback() override { return trace += "rollback ", true; }
  void SetEnabled(bool) override {}
  bool GetActive() override { return false; }
  bool SwitchOn() override { return trace += "on ", true; }
  bool SwitchOff() override { return trace += "off ", true; }
  void SetActive(bool) override {}
  std::string trace;
};
QEL_RTTI(TStepLibControls) {
  c.Implements<IrTrnCtrl>();
  c.Implements<IrVerCtrl>();
}

// Records the records a step saw (the NAME of its data set's record).
class TStepLibProbe : public TObject {
  QEL_CLASS(TStepLibProbe, TObject)

public:
  // Has the signature of a step's AfterIt event, through which the tests attach it. It answers 0,
  // the result the tests expect from a step that went well, so the probe does not disturb the run
  // it watches.
  Integer Seen(TY*, TYA* stack, Integer) {
    // Without a table nothing is added to seen while runs still counts. The hook test relies on
    // this: there seen holds just what Former wrote.
    seen += table ? table->FieldByName("NAME")->AsString() + " " : "";
    // Once set, this stays true for the life of the probe, so a test that expects false has to
    // check it before running anything with the controls disabled.
    if (table && table->ControlsDisabled()) disabledSeen = true;
    // The bottom cell is taken, not the top one, because that is where a changed field is handed
    // to a step. An empty stack gives null.
    lastStack = stack->Count() > 0 ? stack->Bottom() : nullptr;
    // The object is read out while the cell is at hand, so tests can compare it after the run
    // without touching the cell. If the bottom is no tyrObject, lastObject keeps its earlier
    // value.
    if (auto* cell = ClassOrNil<tyrObject>(lastStack)) lastObject = cell->Value();
    ++runs;
    return 0;
  }
  void Former(TField* field) { seen += "former(" + field->FieldName() + ") "; }
  TDataSet* table = nullptr;
  std::string seen;
  bool disabledSeen = false;
  TYR* lastStack = nullptr;
  TObject* lastObject = nullptr;
  int runs = 0;
};
QEL_RTTI(TStepLibProbe) {}

namespace test {
namespace {

using datatest::FieldSpec;
using datatest::MakeTable;

// The cast is unchecked: the caller must already know that the stack is not empty and that its top
// cell is a tyrFloat.
long double TopFloat(TYA& stack) { return static_cast<tyrFloat*>(stack.Top())->Value; }

// The owner does more than free the step: a step created with another step as its owner becomes
// that step's child and runs as part of it. Tests build their small trees this way. With no name
// given the step stays unnamed.
template <class Step>
Step* MakeStep(TComponent* owner, const std::string& name = {}) {
  auto* step = Create<Step>(owner);
  if (!name.empty()) step->SetName(name);
  return step;
}

// Message boxes raised during a test are collected in the base fixture's boxes_, so a test can
// check that a step complained, or that it kept silent.
class StepLibTest : public MessagesTest {
protected:
  void SetUp() override {
    MessagesTest::SetUp();
    owner_ = Create<TComponent>(nullptr);
  }
  void TearDown() override {
    // The owner frees the tables and steps created under it, and does so before the base fixture
    // is taken down, so their destructors still run inside a working message fixture.
    delete owner_;
    MessagesTest::TearDown();
  }

  // NAME and ID rows "a", "b", "c" with ids 1, 2, 3, owned by the test's owner.
  template <class T = TMemDataSet>
  T* ThreeRows(const std::string& name = "Table") {
    auto* table = MakeTable<T>({{"ID", ftInteger}, {"NAME", ftString, 20}, {"BASEID", ftInteger},
                                {"TYPEID", ftInteger}, {"AMOUNT", ftFloat}},
                               owner_);
    table->SetName(name);
    int id = 0;
    for (const char* name : {"a", "b", "c"}) {
      ++id;
      // AMOUNT becomes 1.5, 3 and 4.5, which add up to 9. BASEID 0 and TYPEID 7 are the same in
      // each row, so a copy that changes them can be told from one that keeps them, whichever row
      // was copied.
      table->AppendRecord({Variant(id), Variant(name), Variant(0), Variant(7), Variant(id * 1.5)});
    }
    // Appending leaves the cursor on the last row; tests count on starting at "a".
    table->First();
    return table;
  }

  // Comparing the complete list of texts also checks the number of boxes, so an extra message
  // fails the test just as a wrong one does.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    return texts;
  }

  TComponent* owner_ = nullptr;
};

// ---- Registration ---------------------------------------------------------------------------

TEST(StepLibRegistration, TheFourUnitsRegisterTheirThirtyThreeStepsInOrder) {
  RecordingClsRoot root;
  datatest::ScopedRootEnv env;
  // The recording root must be in place before the Register calls, since the list of registrations
  // is read from it afterwards.
  env->SetClsRoot(&root);
  RegisterArithmeticSteps();
  RegisterDataSetSteps();
  RegisterFieldSteps();
  RegisterValueSteps();
  std::vector<std::string> classes;
  // Other kinds of recorded operations are skipped; the names that remain keep the order in which
  // they were registered.
  for (const Registration& r : root.registrations)
    if (r.operation == "RegisterClass") classes.push_back(r.name);
  const std::vector<std::string> expected = {
      "tyRound",      "tyDiv",        "tyMul",       "tyAdd",        "tySub",
      "tyMin",        "tyMax",        "tySign",      "tyOnFieldChange", "tyDS",
      "tyDSForward",  "tyDSBackward", "tyDSDefVal",  "tyLinkIDTail", "tyFieldNames",
      "tyField",      "tyGetField",   "tyCheckField", "tyAssignField", "tyFieldAsFloat",
      "tyFloat",      "tyDateTime",   "tyInteger",   "tyBoolean",    "tyChar",
      "tyString",     "tyObject",     "tyGetValueA", "tyGetValueN",  "tyGetValueI",
      "tyGetValueD",  "tyGetValueT",  "tyGetValueL"};
  // Vector equality is sensitive to order and length, so a step that is added, dropped or moved
  // must be changed in the expected list too.
  EXPECT_EQ(classes, expected);
  for (const std::string& name : expected) EXPECT_NE(GetClass(name), nullptr) << name;
}

// ---- Arithmetic -----------------------------------------------------------------------------

TEST_F(StepLibTest, ArithmeticOnTheTopCells) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // Operands are pushed from left to right, so the last one is the top cell. The field after lists
  // the whole expected stack from bottom to top, and result is what Execute returns.
  struct Case {
    TClass step;
    std::vector<long double> operands;
    Integer result;
    std::vector<long double> after;
  };
  // The lower cell is the left operand: 10 and 3 give 7 for tySub, 9 and 4 give 2.25 for tyDiv.
  // Division by zero answers 1 and leaves both operands in place. tyMin passes on a NaN in the
  // lower cell, and tySign turns NaN into -1. tySign replaces just the top cell, so in the last
  // case the 7 stays beneath the 1.
  const Case cases[] = {
      {tyAdd::StaticClass(), {1, 2.5}, 0, {3.5}},
      {tySub::StaticClass(), {10, 3}, 0, {7}},
      {tyMul::StaticClass(), {4, 2.5}, 0, {10}},
      {tyDiv::StaticClass(), {9, 4}, 0, {2.25}},
      {tyDiv::StaticClass(), {5, 0}, 1, {5, 0}},
      {tyMin::StaticClass(), {2, 2}, 0, {2}},
      {tyMin::StaticClass(), {5, 3}, 0, {3}},
      {tyMin::StaticClass(), {nan, 3}, 0, {nan}},
      {tyMax::StaticClass(), {-1, 3}, 0, {3}},
      {tyMax::StaticClass(), {4, 3}, 0, {4}},
      {tySign::StaticClass(), {0}, 0, {0}},
      {tySign::StaticClass(), {-0.5}, 0, {-1}},
      {tySign::StaticClass(), {nan}, 0, {-1}},
      {tySign::StaticClass(), {7, 0.25}, 0, {7, 1}},
  };
  for (const Case& c : cases) {
    auto* step = static_cast<TY*>(c.step->CreateInstance(owner_));
    TYA stack;
    for (long double v : c.operands) stack.Push(Create<tyrFloat>(v));
    EXPECT_EQ(step->Execute(&stack), c.result) << c.step->Name();
    ASSERT_EQ(stack.Count(), static_cast<int>(c.after.size())) << c.step->Name();
    for (int i = 0; i < stack.Count(); ++i) {
      const long double got = static_cast<tyrFloat*>(stack.Peek(i))->Value;
      // NaN compares unequal to itself, so an expected NaN needs its own test; EXPECT_EQ would
      // fail even on the right result.
      if (std::isnan(c.after[i]))
        EXPECT_TRUE(std::isnan(got)) << c.step->Name();
      else
        EXPECT_EQ(got, c.after[i]) << c.step->Name() << " cell " << i;
    }
  }
  // This covers the division by zero as well: it is reported through the result alone, without a
  // message box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StepLibTest, AnOperandThatIsNoFloatLeavesTheStack) {
  for (TClass cls : {tyAdd::StaticClass(), tySign::StaticClass(), tyRound::StaticClass()}) {
    auto* step = static_cast<TY*>(cls->CreateInstance(owner_));
    TYA stack;
    stack.Push(Create<tyrFloat>(1));
    // The integer has to be the top cell, because tySign, which takes a single operand, looks no
    // deeper. The step must refuse before it removes anything: the count stays 2 and the integer
    // is still on top.
    stack.Push(Create<tyrInteger>(2));
    EXPECT_EQ(step->Execute(&stack), 1) << cls->Name();
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_TRUE(stack.Top()->Is<tyrInteger>());
  }
}

TEST_F(StepLibTest, RoundGoesThroughTheMoneyRounding) {
  auto* step = MakeStep<tyRound>(owner_);
  // With a limit of 100, mode 3 takes 1201 up to 1300, where rounding to the nearest hundred would
  // give 1200. Mode 1 then takes 1249.99 down to 1200.
  step->Limit = 100;
  step->Mode = 3;
  TYA stack;
  stack.Push(Create<tyrFloat>(1201));
  EXPECT_EQ(step->Execute(&stack), 0);
  ASSERT_EQ(stack.Count(), 1);
  EXPECT_EQ(TopFloat(stack), 1300);
  step->Mode = 1;
  // This value lies on top of the 1300 from the first run; the step works on the top cell and the
  // older one is not looked at again.
  stack.Push(Create<tyrFloat>(1249.99L));
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(TopFloat(stack), 1200);
}

// ---- Data-set actions -----------------------------------------------------------------------

TEST_F(StepLibTest, CursorMovesAndPlainDataSetOperations) {
  auto* table = ThreeRows();
  auto* step = MakeStep<tyDS>(owner_);
  step->SetDataSet(table);
  TYA stack;
  // One step is reused for the whole sequence, so each call starts from the cursor position and
  // state that the previous one left behind.
  auto run = [&](TDSActionType action) {
    step->SetAction(action);
    return step->Execute(&stack);
  };
  EXPECT_EQ(run(nbLast), 0);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "c");
  EXPECT_EQ(run(nbPrior), 0);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "b");
  EXPECT_EQ(run(nbFirst), 0);
  EXPECT_EQ(run(nbNext), 0);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "b");
  EXPECT_EQ(run(nbEdit), 0);
  EXPECT_EQ(table->State(), dsEdit);
  table->FieldByName("NAME")->SetAsString("B");
  EXPECT_EQ(run(nbPost), 0);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(run(nbPost), 0);  // nothing to post
  EXPECT_EQ(run(nbAppend), 0);
  EXPECT_EQ(table->State(), dsInsert);
  EXPECT_EQ(run(nbCancel), 0);
  // The cancelled append has left the table in dsBrowse on one of its stored rows. Which row is
  // deleted does not matter here, as the check is on the count.
  EXPECT_EQ(run(nbDelete), 0);
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_EQ(run(nbDisableControls), 0);
  EXPECT_TRUE(table->ControlsDisabled());
  EXPECT_EQ(run(nbEnableControls), 0);
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_EQ(run(nbClose), 0);
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(run(nbOpen), 0);
  EXPECT_TRUE(table->Active());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StepLibTest, WithheldActionsOfTheDataSourceRefuseWithTheirWarnings) {
  auto* table = ThreeRows();
  auto* source = Create<TQELDataSource>(owner_);
  source->SetDataSet(table);
  auto* deleteAction = Create<TAction>(owner_);
  auto* editAction = Create<TAction>(owner_);
  auto* insertAction = Create<TAction>(owner_);
  source->SetDeleteAction(deleteAction);
  source->SetEditAction(editAction);
  source->SetInsertAction(insertAction);
  auto* step = MakeStep<tyDS>(owner_);
  step->SetDataSet(table);
  // The step was given just the table, yet it finds the data source attached to that table. The
  // source's actions are what decide whether the step may run.
  ASSERT_EQ(step->DataSource(), source);
  // A disabled action withholds even while it is visible.
  for (TAction* action : {deleteAction, editAction, insertAction}) action->SetEnabled(false);
  // Eight step actions are governed by three actions of the data source, so the inserting and
  // appending ones have to share. Each still has a warning text of its own.
  const std::pair<TDSActionType, const char*> cases[] = {
      {nbDelete, "Удаление запрещено!"},
      {nbEdit, "Редактирование запрещено!"},
      {nbInsert, "Вставка запрещена!"},
      {nbAppend, "Добавление запрещено!"},
      {nbInsertCopy, "Вставка копии запрещена!"},
      {nbAppendCopy, "Добавление копии запрещено!"},
      {nbInsertCont, "Вставка полной копии запрещена!"},
      {nbAppendCont, "Добавление полной копии запрещено!"},
  };
  // A child is attached to show that a refusal stops the whole branch: after all refused cases the
  // probe must not have run once.
  auto* child = MakeStep<TY>(step);
  TStepLibProbe probe;
  child->AfterIt = EventOf<&TStepLibProbe::Seen>(&probe);
  for (const auto& [action, warning] : cases) {
    // Boxes gather over the whole test, so they are cleared to compare each case with its own
    // warning alone.
    boxes_.clear();
    step->SetAction(action);
    TYA stack;
    EXPECT_EQ(step->Execute(&stack), 1) << warning;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{warning});
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 3);
  }
  EXPECT_EQ(probe.runs, 0);
  // Enabled but hidden withholds too; enabled and visible lets it run.
  deleteAction->SetEnabled(true);
  deleteAction->SetVisible(false);
  step->SetAction(nbDelete);
  TYA stack;
  EXPECT_EQ(step->Execute(&stack), 1);
  deleteAction->SetVisible(true);
  // Drops the warning from the hidden case just above, so the final check on boxes_ speaks for the
  // permitted deletion alone.
  boxes_.clear();
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_TRUE(boxes_.empty());
  // A freed action no longer withholds anything.
  delete editAction;
  // The edit action was still disabled when it was freed. That editing now succeeds shows the
  // source has dropped its link to it.
  step->SetAction(nbEdit);
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(table->State(), dsEdit);
}

TEST_F(StepLibTest, TransactionsAndVersionControl) {
  datatest::ScopedRootEnv env;
  TStepLibControls controls;
  // The cast picks the interface part of an object that has several bases; the same object serves
  // as both controls, so their calls land in one trace.
  env->TrnCtrl = static_cast<IrTrnCtrl*>(&controls);
  env->VerCtrl = static_cast<IrVerCtrl*>(&controls);
  auto* table = ThreeRows<TStepLibListTable>();
  auto* step = MakeStep<tyDS>(owner_);
  TYA stack;
  auto run = [&](TDSActionType action) {
    step->SetAction(action);
    return step->Execute(&stack);
  };
  // Without a data set only commit and rollback do something.
  EXPECT_EQ(run(nbCommit), 0);
  EXPECT_EQ(run(nbRollback), 0);
  // A cursor move without a data set is no failure: it answers 0 and leaves no trace.
  EXPECT_EQ(run(nbNext), 0);
  EXPECT_EQ(controls.trace, "commit rollback ");
  step->SetDataSet(table);
  controls.trace.clear();
  // Once a data set is assigned these three still answer 0, but neither the environment's control
  // nor the table's own transaction control is asked.
  for (TDSActionType action : {nbCommit, nbRollback, nbApplyChanges}) EXPECT_EQ(run(action), 0);
  EXPECT_EQ(controls.trace, "");
  EXPECT_EQ(table->trace, "");
  EXPECT_EQ(run(nbStartTransaction), 0);
  EXPECT_EQ(run(nbExecSQL), 0);
  // Both nbStartTransaction and nbExecSQL reached the table's transaction control as a start,
  // hence the word appears twice.
  EXPECT_EQ(table->trace, "start start ");
  EXPECT_EQ(run(nbStartVerCtrl), 0);
  EXPECT_EQ(run(nbStopVerCtrl), 0);
  EXPECT_EQ(controls.trace, "on off ");
  // Locals are destroyed in reverse order, so controls goes before env. Clearing the pointers here
  // keeps the environment from holding a control that no longer exists.
  env->TrnCtrl = nullptr;
  env->VerCtrl = nullptr;
}

TEST_F(StepLibTest, CopiesOfTheRecordThroughTheListControl) {
  auto* table = ThreeRows<TStepLibListTable>();
  auto* step = MakeStep<tyDS>(owner_);
  step->SetDataSet(table);
  // Row "b" has ID 2, which differs from the BASEID of 0 in each row, so a BASEID of 2 in the copy
  // can only have come from the source record's ID.
  table->Locate("NAME", Variant("b"), {});
  step->SetAction(nbInsertCont);
  TYA stack;
  EXPECT_EQ(step->Execute(&stack), 0);
  ASSERT_EQ(table->State(), dsInsert);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "b");
  // The table's own copy carries over BASEID 0 and TYPEID 7. The 2 and the 0 seen here are
  // therefore written by the step after the copy, pointing the new record at its source.
  EXPECT_EQ(table->FieldByName("BASEID")->AsInteger(), 2);
  EXPECT_EQ(table->FieldByName("TYPEID")->AsInteger(), 0);
  table->Cancel();
  // A plain copy keeps BASEID and TYPEID.
  step->SetAction(nbAppendCopy);
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(table->FieldByName("BASEID")->AsInteger(), 0);
  EXPECT_EQ(table->FieldByName("TYPEID")->AsInteger(), 7);
  table->Cancel();
  // A record with ID 0 is not continued.
  table->Edit();
  table->FieldByName("ID")->SetAsInteger(0);
  table->Post();
  step->SetAction(nbAppendCont);
  EXPECT_EQ(step->Execute(&stack), 0);
  // The step answers 0 all the same: having no ID to continue from counts as nothing to do, not as
  // a failure.
  EXPECT_EQ(table->State(), dsBrowse);
  // A data set without a list control copies nothing.
  auto* plain = ThreeRows("Plain");
  step->SetDataSet(plain);
  step->SetAction(nbInsertCopy);
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(plain->State(), dsBrowse);
}

// The same copies over a list data set of the server: the list's own control
// copies the record, and a full copy continues it. Unbound to a list, the
// data set copies nothing, and nothing is written into the record in hand.
TEST_F(StepLibTest, CopiesOfAServerListsRecord) {
  QEL_NEED_PG();
  const auto connection = pgtest::ConnectToTestServer();
  // The default list registry is global. It is saved here, replaced by one that belongs to this
  // test, and put back at the end so that other tests find it unchanged.
  TDBDescList* savedLists = DefaultDescList;
  DefaultDescList = nullptr;
  TQELDescList* registry = GetDescList();
  DefaultDescList = registry->Lists();
  registry->AddListDesc("STEPCOPIES");
  std::unique_ptr<TQELZeosSPList> list(Create<TQELZeosSPList>(nullptr));
  list->SetConnection(connection.get());
  // The rows are literals, so no table has to exist on the server. The column names are quoted
  // because PostgreSQL folds unquoted names to lower case. TYPEID is 5 in one row and 7 in the
  // other, which shows which of them was copied.
  list->SQL()->SetText(
      "select * from (values (1, 'a'::varchar(10), 0, 5), (2, 'b'::varchar(10), 0, 7))"
      " as t(\"ID\", \"NAME\", \"BASEID\", \"TYPEID\") order by 1");
  list->Open();
  auto* step = MakeStep<tyDS>(owner_);
  step->SetDataSet(list.get());
  TYA stack;
  // Places the cursor on the named row before running the step, then insists that no message
  // appeared. The state of the list is left for the caller to check and cancel.
  auto copy = [&](TDSActionType action, const char* name) {
    EXPECT_TRUE(list->Locate("NAME", Variant(name), {}));
    step->SetAction(action);
    EXPECT_EQ(step->Execute(&stack), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    boxes_.clear();
  };

  copy(nbInsertCont, "b");
  EXPECT_EQ(list->State(), dsBrowse);
  list->Edit();
  // Executed directly, without the lambda, so that the record stays in editing and is not moved
  // away from. Were the step to write its link fields without a new record having been made, row
  // "b" would now show BASEID 2 and TYPEID 0 in place of 0 and 7.
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(list->State(), dsEdit);
  EXPECT_EQ(list->FieldByName("BASEID")->AsInteger(), 0);
  EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 7);
  list->Cancel();

  // Binding the list to the description registered above is the one thing that changes; the action
  // that did nothing before now makes a copy.
  list->SetListID("STEPCOPIES");
  copy(nbInsertCont, "b");
  ASSERT_EQ(list->State(), dsInsert);
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "b");
  EXPECT_EQ(list->FieldByName("BASEID")->AsInteger(), 2);
  EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 0);
  list->Cancel();
  copy(nbAppendCopy, "a");
  ASSERT_EQ(list->State(), dsInsert);
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "a");
  EXPECT_EQ(list->FieldByName("BASEID")->AsInteger(), 0);
  EXPECT_EQ(list->FieldByName("TYPEID")->AsInteger(), 5);
  list->Cancel();
  EXPECT_EQ(list->RecordCount(), 2);
  // The list is bound to a description in the registry, so it is released first, then the
  // registry, and last the global pointer is restored.
  list.reset();
  delete registry;
  DefaultDescList = savedLists;
}

TEST_F(StepLibTest, DefaultsAreFilledAndTheRecordPosted) {
  auto* table = ThreeRows<TStepLibListTable>();
  auto* step = MakeStep<tyDSDefVal>(owner_);
  step->SetDataSet(table);
  step->FieldNames = "NAME;AMOUNT";
  TYA stack;
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(table->trace, "defaults(NAME;AMOUNT) ");
  EXPECT_EQ(table->State(), dsBrowse);
  // The table writes this text only in dsEdit, so the step must have opened the record, asked for
  // the defaults and then posted, in that order.
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "default");
  // An empty list data set, and a data set without a list control: nothing.
  auto* empty = MakeTable<TStepLibListTable>({{"NAME", ftString, 20}}, owner_);
  step->SetDataSet(empty);
  EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(empty->trace, "");
  auto* linked = MakeStep<tyLinkIDTail>(owner_);
  linked->SetDataSet(table);
  // The edit is left pending on purpose. The step must end it by posting: the table is back in
  // dsBrowse and "x" is kept, where a cancel would have brought the old text back.
  table->Edit();
  table->FieldByName("NAME")->SetAsString("x");
  EXPECT_EQ(linked->Execute(&stack), 0);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "x");
}

// ---- Scans ----------------------------------------------------------------------------------

TEST_F(StepLibTest, ScansRunTheChildrenOncePerRecordInTheirDirection) {
  auto* table = ThreeRows();
  TStepLibProbe probe;
  probe.table = table;
  auto* backward = MakeStep<tyDSBackward>(owner_);
  backward->SetDataSet(table);
  MakeStep<TY>(backward)->AfterIt = EventOf<&TStepLibProbe::Seen>(&probe);
  TYA stack;
  // The cursor stands on "a" at this point, yet the scan begins with "c": it goes to its own
  // starting end instead of continuing from the current record.
  EXPECT_EQ(backward->Execute(&stack), 0);
  EXPECT_EQ(probe.seen, "c b a ");
  // Has to be checked before the forward scan, which disables the controls and sets the flag for
  // good.
  EXPECT_FALSE(probe.disabledSeen);

  auto* forward = MakeStep<tyDSForward>(owner_);
  forward->SetDataSet(table);
  forward->ControlsDisabled = true;
  MakeStep<TY>(forward)->AfterIt = EventOf<&TStepLibProbe::Seen>(&probe);
  probe.seen.clear();
  EXPECT_EQ(forward->Execute(&stack), 0);
  EXPECT_EQ(probe.seen, "a b c ");
  EXPECT_TRUE(probe.disabledSeen);
  // The scan undoes its own disabling when it is done, so the table is not left cut off from its
  // controls.
  EXPECT_FALSE(table->ControlsDisabled());

  // An empty data set and none at all run no child.
  table->Close();
  table->Open();
  auto* empty = MakeTable({{"NAME", ftString, 20}}, owner_);
  forward->SetDataSet(empty);
  probe.seen.clear();
  EXPECT_EQ(forward->Execute(&stack), 0);
  forward->SetDataSet(nullptr);
  EXPECT_EQ(forward->Execute(&stack), 0);
  // Three runs come from the backward scan and three from the forward one; the two last executions
  // added none.
  EXPECT_EQ(probe.runs, 6);
}

TEST_F(StepLibTest, StepsForgetADataSetFreedBeforeTheyRun) {
  auto* table = ThreeRows();
  auto* source = Create<TQELDataSource>(owner_);
  source->SetDataSet(table);
  auto* ds = MakeStep<tyDS>(owner_);
  auto* scan = MakeStep<tyDSForward>(owner_);
  auto* defaults = MakeStep<tyDSDefVal>(owner_);
  auto* link = MakeStep<tyLinkIDTail>(owner_);
  auto* field = MakeStep<tyAssignField>(owner_);
  ds->SetDataSet(table);
  scan->SetDataSet(table);
  defaults->SetDataSet(table);
  link->SetDataSet(table);
  field->SetField(table->FieldByName("NAME"));
  ds->SetAction(nbDelete);
  // The steps and the data source hold links to the table, and its destruction has to clear each
  // of them. The assigning step was bound through a field, so its link must go with the field.
  delete table;
  EXPECT_EQ(ds->DataSet(), nullptr);
  EXPECT_EQ(ds->DataSource(), nullptr);
  EXPECT_EQ(scan->DataSet(), nullptr);
  EXPECT_EQ(defaults->DataSet(), nullptr);
  EXPECT_EQ(link->DataSet(), nullptr);
  EXPECT_EQ(field->Field(), nullptr);
  TYA stack;
  stack.Push(Create<tyrString>("x"));
  // With no data set these four have nothing to do and answer 0, whereas the assignment below has
  // a value it cannot store and answers 1, leaving that value on the stack.
  for (TY* step : std::initializer_list<TY*>{ds, scan, defaults, link}) EXPECT_EQ(step->Execute(&stack), 0);
  EXPECT_EQ(field->Execute(&stack), 1);
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StepLibTest, AFailingDataSetOperationIsReportedAndAnswersOne) {
  auto* table = ThreeRows();
  // Moving the cursor of a closed data set is an error. The step must catch it, show it in one box
  // and turn it into the result 1, so that nothing escapes from Execute.
  table->Close();
  auto* step = MakeStep<tyDS>(owner_);
  step->SetDataSet(table);
  step->SetAction(nbNext);
  TYA stack;
  EXPECT_EQ(step->Execute(&stack), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  // rfind with position 0 can match at the start only, so this tests for the prefix; the rest of
  // the text depends on the error itself.
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка выполнения:", 0), 0u) << boxes_[0].text;
}

// ---- Fields ---------------------------------------------------------------------------------

TEST_F(StepLibTest, FieldTestsAcceptTheChangedFieldAtTheBottom) {
  auto* table = ThreeRows();
  TField* name = table->FieldByName("NAME");
  TField* id = table->FieldByName("ID");
  auto* names = MakeStep<tyFieldNames>(owner_);
  // Written in a different case from the real field names, so that a match on NAME shows the list
  // is compared without regard to case.
  names->FieldNames = "amount;Name";
  auto* check = MakeStep<tyCheckField>(owner_);
  check->SetField(name);
  // Assigning a field fills in both the data set and the field name; assigning null at the end of
  // the test empties both again.
  EXPECT_EQ(check->DataSet(), table);
  EXPECT_EQ(check->FieldName, "NAME");
  struct Case {
    TYR* bottom;
    Integer names, check;
  };
  // Accept answers 0 to let the step run and -1 to refuse. Refused are another field, an object
  // that is no field, a string that merely spells the right name, and an empty stack.
  const Case cases[] = {
      {Create<tyrObject>(name), 0, 0},
      {Create<tyrObject>(id), -1, -1},
      {Create<tyrObject>(table), -1, -1},
      {Create<tyrString>("NAME"), -1, -1},
      {nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    TYA stack;
    if (c.bottom) {
      stack.Push(c.bottom);
      stack.Push(Create<tyrObject>(id));  // only the bottom counts
    }
    EXPECT_EQ(names->Accept(&stack), c.names);
    EXPECT_EQ(check->Accept(&stack), c.check);
  }
  check->SetField(nullptr);
  EXPECT_EQ(check->DataSet(), nullptr);
  EXPECT_EQ(check->FieldName, "");
}

TEST_F(StepLibTest, FieldValuesComeAndGoThroughTheStack) {
  auto* table = ThreeRows();
  auto* get = MakeStep<tyGetField>(owner_);
  get->SetField(table->FieldByName("NAME"));
  auto* asFloat = MakeStep<tyFieldAsFloat>(owner_);
  asFloat->SetField(table->FieldByName("AMOUNT"));
  auto* assign = MakeStep<tyAssignField>(owner_);
  assign->SetField(table->FieldByName("AMOUNT"));
  TYA stack;
  EXPECT_EQ(get->Execute(&stack), 0);
  // The cell holds the field object itself, not its value; tyFieldAsFloat is the step that pushes
  // a number.
  EXPECT_EQ(static_cast<tyrObject*>(stack.Top())->Value(), table->FieldByName("NAME"));
  EXPECT_EQ(asFloat->Execute(&stack), 0);
  EXPECT_EQ(TopFloat(stack), 1.5);
  stack.Push(Create<tyrFloat>(42));
  EXPECT_EQ(assign->Execute(&stack), 0);
  // The assignment consumed the 42: the stack held the field, 1.5 and 42, and is back to two
  // cells.
  EXPECT_EQ(stack.Count(), 2);
  // The step starts editing when needed but does not post, so that is left to the caller.
  EXPECT_EQ(table->State(), dsEdit);
  EXPECT_EQ(table->FieldByName("AMOUNT")->AsFloat(), 42);
  table->Post();
  // A missing field: nil pushed, 1 without a write, a reported failure.
  get->FieldName = "NOPE";
  assign->FieldName = "NOPE";
  asFloat->FieldName = "NOPE";
  EXPECT_EQ(get->Execute(&stack), 0);
  EXPECT_EQ(static_cast<tyrObject*>(stack.Top())->Value(), nullptr);
  EXPECT_EQ(assign->Execute(&stack), 1);
  EXPECT_EQ(stack.Count(), 3);
  EXPECT_EQ(asFloat->Execute(&stack), 1);
  EXPECT_EQ(stack.Count(), 3);
  // Of the three steps with a missing field only tyFieldAsFloat shows a box. The stack grew from 2
  // to 3 by the null that tyGetField pushed, and neither failing step changed it.
  EXPECT_EQ(boxes_.size(), 1u);
}

// ---- Constants and stored values ----------------------------------------------------------

TEST_F(StepLibTest, ConstantsPushTheirValues) {
  auto* f = MakeStep<tyFloat>(owner_);
  f->Value = 2.5L;
  auto* i = MakeStep<tyInteger>(owner_);
  i->Value = -4;
  auto* b = MakeStep<tyBoolean>(owner_);
  b->Value = true;
  auto* ch = MakeStep<tyChar>(owner_);
  ch->Value = 'Я';
  auto* s = MakeStep<tyString>(owner_);
  s->Value = "текст";
  auto* d = MakeStep<tyDateTime>(owner_);
  d->Value = 45000.5;
  auto* o = MakeStep<tyObject>(owner_);
  auto* target = Create<TComponent>(owner_);
  o->SetValue(target);
  TYA stack;
  // The steps run in this order, so Peek(0), the bottom cell, belongs to the first of them and
  // Peek(6) to the last.
  for (TY* step : std::initializer_list<TY*>{f, i, b, ch, s, d, o}) EXPECT_EQ(step->Execute(&stack), 0);
  ASSERT_EQ(stack.Count(), 7);
  EXPECT_EQ(static_cast<tyrFloat*>(stack.Peek(0))->Value, 2.5L);
  EXPECT_EQ(static_cast<tyrInteger*>(stack.Peek(1))->Value, -4);
  EXPECT_TRUE(static_cast<tyrBoolean*>(stack.Peek(2))->Value);
  EXPECT_EQ(static_cast<tyrChar*>(stack.Peek(3))->Value, 'Я');
  EXPECT_EQ(static_cast<tyrString*>(stack.Peek(4))->Value, "текст");
  EXPECT_EQ(static_cast<tyrDateTime*>(stack.Peek(5))->Value, 45000.5);
  EXPECT_EQ(static_cast<tyrObject*>(stack.Peek(6))->Value(), target);
  // The constant must forget an object that is freed. It still succeeds afterwards and pushes a
  // cell with null.
  delete target;
  EXPECT_EQ(o->Value(), nullptr);
  EXPECT_EQ(o->Execute(&stack), 0);
  EXPECT_EQ(static_cast<tyrObject*>(stack.Top())->Value(), nullptr);
}

TEST_F(StepLibTest, StoredValuesByTheStepsName) {
  auto* values = MakeTable({{"ROOTID", ftString, 40}, {"VSTRING", ftString, 40},
                            {"VINTEGER", ftInteger}, {"VFLOAT", ftFloat},
                            {"VDATE", ftDateTime}, {"VTIME", ftDateTime},
                            {"VBOOLEAN", ftBoolean}},
                           owner_);
  // The first column is the key, matched against the step's name; each of the others holds the
  // value for one type of step. Date and time are kept apart, as the whole number 45000 and the
  // fraction 0.5.
  values->AppendRecord({Variant("Counter"), Variant("двенадцать"), Variant(12), Variant(1.25),
                        Variant::FromDate(45000), Variant::FromDate(0.5), Variant(true)});
  // The registered tables are shared by the whole program, so leftovers are cleared first. They
  // are cleared again at the end, before the fixture frees this table.
  ClearValueTables();
  RegisterValueTable(values);
  TYA stack;
  for (TClass cls : {tyGetValueA::StaticClass(), tyGetValueN::StaticClass(),
                     tyGetValueI::StaticClass(), tyGetValueD::StaticClass(),
                     tyGetValueT::StaticClass(), tyGetValueL::StaticClass()}) {
    auto* step = static_cast<TY*>(cls->CreateInstance(owner_));
    step->SetName("Counter");
    EXPECT_EQ(step->Execute(&stack), 0);
    // All six steps take the same name under the same owner, so each one is freed before the next
    // is given that name.
    delete step;
  }
  ASSERT_EQ(stack.Count(), 6);
  EXPECT_EQ(static_cast<tyrString*>(stack.Peek(0))->Value, "двенадцать");
  EXPECT_EQ(static_cast<tyrFloat*>(stack.Peek(1))->Value, 1.25L);
  EXPECT_EQ(static_cast<tyrInteger*>(stack.Peek(2))->Value, 12);
  EXPECT_EQ(static_cast<tyrDateTime*>(stack.Peek(3))->Value, 45000);
  EXPECT_EQ(static_cast<tyrDateTime*>(stack.Peek(4))->Value, 0.5);
  EXPECT_TRUE(static_cast<tyrBoolean*>(stack.Peek(5))->Value);
  auto* other = MakeStep<tyGetValueI>(owner_, "Other");
  // No row has this name. The step still succeeds and pushes 0, so a missing value looks the same
  // as a stored zero.
  EXPECT_EQ(other->Execute(&stack), 0);
  EXPECT_EQ(static_cast<tyrInteger*>(stack.Top())->Value, 0);
  ClearValueTables();
}

// ---- The field-change hook ------------------------------------------------------------------

TEST_F(StepLibTest, HookRunsTheFormerHandlerThenItsEventWithTheChangedField) {
  TStepLibProbe probe;
  auto* first = MakeTable<TStepLibHookedTable>({{"NAME", ftString, 20}}, owner_);
  auto* second = MakeTable<TStepLibHookedTable>({{"NAME", ftString, 20}}, owner_);
  // Installed before the hook is attached, because the hook takes over the handler it finds at
  // that moment and keeps it for later.
  first->OnFieldChange = EventOf<&TStepLibProbe::Former>(&probe);
  auto* hook = MakeStep<tyOnFieldChange>(owner_);
  auto* event = MakeStep<TY>(owner_);
  event->AfterIt = EventOf<&TStepLibProbe::Seen>(&probe);
  hook->SetEvent(event);
  hook->SetDataSet(first);
  TField* name = first->FieldByName("NAME");
  first->OnFieldChange(name);
  EXPECT_EQ(probe.seen, "former(NAME) ");
  EXPECT_EQ(probe.runs, 1);
  // The changed field was at the bottom of the stack on which the event step ran.
  EXPECT_EQ(probe.lastObject, name);
  // Moved to another data set, the first gets its handler back.
  hook->SetDataSet(second);
  EXPECT_EQ(first->OnFieldChange, (EventOf<&TStepLibProbe::Former>(&probe)));
  // The second table had no handler of its own, so the event step runs while seen stays as it was.
  second->OnFieldChange(second->FieldByName("NAME"));
  EXPECT_EQ(probe.runs, 2);
  EXPECT_EQ(probe.seen, "former(NAME) ");
  // Without Event the owning step runs; a freed event is forgotten.
  delete event;
  EXPECT_EQ(hook->Event(), nullptr);
  auto* owningStep = MakeStep<TY>(owner_);
  owningStep->AfterIt = EventOf<&TStepLibProbe::Seen>(&probe);
  // The hook gets no Event, so a change in its data set runs the step that owns it.
  auto* inner = MakeStep<tyOnFieldChange>(owningStep);
  inner->SetDataSet(first);
  first->OnFieldChange(name);
  EXPECT_EQ(probe.runs, 3);
  // A freed hook gives the handler back; a freed data set is forgotten.
  delete inner;
  EXPECT_EQ(first->OnFieldChange, (EventOf<&TStepLibProbe::Former>(&probe)));
  delete second;
  EXPECT_EQ(hook->DataSet(), nullptr);
  EXPECT_TRUE(boxes_.empty());
}

// ---- Form text ------------------------------------------------------------------------------

// The steps and the test's classes as the program's start-up registers them.
void RegisterStepLibClasses() {
  // Form text names its classes as strings, so each class used in it must be registered before the
  // text is read, including the plain TY and the test's own table.
  RegisterClasses({TY::StaticClass(), TStepLibHookedTable::StaticClass()});
  RegisterArithmeticSteps();
  RegisterDataSetSteps();
  RegisterFieldSteps();
  RegisterValueSteps();
}

TEST_F(StepLibTest, AStepTreeFromFormTextSumsAColumn) {
  RegisterStepLibClasses();
  auto* module = Create<TDataModule>(owner_);
  module->SetName("Module");
  auto* table = ThreeRows();
  // References such as "DataSet = Table" are resolved among the module's components, so the table
  // has to move from the fixture's owner to the module. Totals is created there directly.
  ChangeOwner(table, module);
  auto* totals = MakeTable({{"SUM", ftFloat}}, module);
  totals->SetName("Totals");
  // One row starting at 0 gives the scan a current record to read the sum from and write it back
  // to.
  totals->AppendRecord({Variant(0.0)});
  // For each row of Table the scan runs its children in the order written: push SUM, push AMOUNT,
  // add the two, store the result in SUM. The sum goes from 0 to 1.5, 4.5 and 9. Each pass takes
  // off what it pushed, so the stack is empty again before the next.
  const std::string text = R"(object Module: TDataModule
  object Job: TY
    object Scan: tyDSForward
      DataSet = Table
      object Total: tyFieldAsFloat
        DataSet = Totals
        FieldName = 'SUM'
      end
      object Amount: tyFieldAsFloat
        DataSet = Table
        FieldName = 'AMOUNT'
      end
      object Plus: tyAdd
      end
      object Store: tyAssignField
        DataSet = Totals
        FieldName = 'SUM'
      end
    end
    object Result: tyGetField
      DataSet = Totals
      FieldName = 'SUM'
    end
  end
end)";
  ASSERT_TRUE(TextToComponent(text, module));
  auto* job = CheckClass<TY>(module->FindComponent("Job"));
  ASSERT_NE(job->FindComponent("Scan"), nullptr);
  TYA stack;
  // On failure the text of the first box is printed, which usually names the step's error better
  // than the bare result.
  EXPECT_EQ(job->Execute(&stack), 0) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_DOUBLE_EQ(totals->FieldByName("SUM")->AsFloat(), 9.0);
  // The scan left nothing behind, so the single cell is the one pushed by Result, which runs after
  // the scan has finished.
  ASSERT_EQ(stack.Count(), 1);
  EXPECT_EQ(static_cast<tyrObject*>(stack.Top())->Value(), totals->FieldByName("SUM"));
}

TEST_F(StepLibTest, AHookWrittenInsideADataSetBindsToIt) {
  RegisterStepLibClasses();
  auto* module = Create<TDataModule>(owner_);
  module->SetName("Module");
  // The hook has no DataSet line and must take the table that encloses it. Its Event names Watch,
  // which comes later in the text, so that reference can be settled only once Watch has been
  // created.
  const std::string text = R"(object Module: TDataModule
  object Hooked: TStepLibHookedTable
    object Hook: tyOnFieldChange
      Event = Watch
    end
  end
  object Watch: TY
  end
end)";
  ASSERT_TRUE(TextToComponent(text, module));
  auto* hooked = CheckClass<TStepLibHookedTable>(module->FindComponent("Hooked"));
  auto* watch = CheckClass<TY>(module->FindComponent("Watch"));
  auto* hook = CheckClass<tyOnFieldChange>(hooked->FindComponent("Hook"));
  EXPECT_EQ(hook->DataSet(), hooked);
  EXPECT_EQ(hook->Event(), watch);
  TStepLibProbe probe;
  watch->AfterIt = EventOf<&TStepLibProbe::Seen>(&probe);
  // A field of an unrelated table is passed on purpose: the hook hands on the field it was called
  // with, without looking one up in its own data set.
  auto* other = MakeTable({{"NAME", ftString, 20}}, owner_);
  hooked->OnFieldChange(other->FieldByName("NAME"));
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.lastObject, other->FieldByName("NAME"));
}

}  // namespace
}  // namespace test
}  // namespace qel
