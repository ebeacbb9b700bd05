/*
 * Tests how a data set or field answers for an interface through the controls attached to it, and
 * the helper functions built on that. The control is asked along with its descriptor, and with
 * several controls the newest goes first, so a descriptor can withhold deleting, editing or
 * inserting and can receive transaction calls. The guards act when they are made and undo or
 * commit when the last reference goes, and they must cope with a data set or control freed before
 * them. References are dropped before the control behind them is deleted.
 */
#include "data/qeldbintf.h"

#include <gtest/gtest.h>

#include "data/qeldbclasses.h"
#include "data/qeldbdesc.h"
#include "platform/db/datasource.h"
#include "tests/data/datatest.h"
#include "tests/core/messages_fixture.h"

namespace qel {
namespace {

using datatest::MakeTable;
using datatest::OwnTable;

// A list descriptor that says who it is and what it allows.
class TActionsDesc : public TDataSetDesc, public IrEntryDesc, public IDataActions {
  QEL_CLASS(TActionsDesc, TDataSetDesc)

public:
  explicit TActionsDesc(TCollection* collection) : TDataSetDesc(collection) {}

  // The key is the descriptor's own name, so KeyOf shows which of several descriptors gave the
  // answer.
  std::string GetKey() override { return Name(); }
  bool CanDelete() override { return canDelete; }
  bool CanEdit() override { return canEdit; }
  bool CanInsert() override { return canInsert; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TDataSetDesc::QueryInterface(iid, out);
  }
  // Nothing is counted: the descriptor belongs to its collection, and interface references do not
  // affect its lifetime.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  bool canDelete = true, canEdit = true, canInsert = true;
};

// Records the transaction calls made of it.
class TRecordingTrnDesc : public TDataSetDesc, public ITransactionControl {
  QEL_CLASS(TRecordingTrnDesc, TDataSetDesc)

public:
  explicit TRecordingTrnDesc(TCollection* collection) : TDataSetDesc(collection) {}

  // Separate counters let a test show that a guard commits exactly once and does not roll back as
  // well.
  void StartTransaction() override { ++starts; }
  void Commit() override { ++commits; }
  void Rollback() override { ++rollbacks; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TDataSetDesc::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  int starts = 0, commits = 0, rollbacks = 0;
};

QEL_RTTI(TActionsDesc) {
  c.Implements<IrEntryDesc>();
  c.Implements<IDataActions>();
}
QEL_RTTI(TRecordingTrnDesc) {
  c.Implements<ITransactionControl>();
}

// Asks for the interface on the data set or other object passed in; "nobody" means that no
// attached descriptor supplied it.
std::string KeyOf(TObject* object) {
  auto entry = IntfOf<IrEntryDesc>(object);
  return entry ? entry->GetKey() : "nobody";
}

TEST(DataInterfaces, TheNewestControlsDescriptorAnswersAndTheOlderTakesOverWhenItGoes) {
  // The list creates items of the class given here, which the casts below depend on.
  TDataSetDescList lists(TActionsDesc::StaticClass());
  auto* older = static_cast<TActionsDesc*>(lists.GetOrAdd("OLDER"));
  auto* newer = static_cast<TActionsDesc*>(lists.GetOrAdd("NEWER"));
  auto table = OwnTable({{"ID", ftInteger}});
  auto* first = Create<TLocationControl>(table.get());
  first->SetObjectDesc(older);
  // Created after first, so its descriptor is asked first. The class of the control plays no part
  // in that order.
  auto* second = Create<TDataSetControl>(table.get());
  second->SetObjectDesc(newer);

  EXPECT_EQ(KeyOf(table.get()), "NEWER");
  // The newer control's own interfaces do not hide the older one's.
  EXPECT_TRUE(IntfOf<ITableDesc>(table.get()));
  // The older control was only covered, not replaced, so its descriptor answers again at once.
  delete second;
  EXPECT_EQ(KeyOf(table.get()), "OLDER");
  delete older;  // frees `first` with it
  EXPECT_EQ(KeyOf(table.get()), "nobody");
  EXPECT_FALSE(IntfOf<ITableDesc>(table.get()));
}

TEST(DataInterfaces, AFieldAnswersItsFieldControlAndNeverAConnectionControl) {
  auto table = OwnTable({{"ID", ftInteger}});
  TField* field = table->FieldByName("ID");
  auto* control = Create<TFieldControl>(field);
  auto fieldControl = IntfOf<IrFieldControl>(field);
  ASSERT_TRUE(fieldControl);
  EXPECT_EQ(fieldControl->GetFieldName(), "ID");
  EXPECT_EQ(fieldControl->GetDataSet(), table.get());
  EXPECT_TRUE(IntfOf<IFieldControl>(field));
  EXPECT_FALSE(IntfOf<IConnControl>(field));
  // Interfaces are looked up by their IID alone. If two of these were equal, a query for one could
  // return the other, and the caller would use the wrong methods.
  EXPECT_FALSE(IConnControl::IID == IrPropControl::IID);
  EXPECT_FALSE(IConnControl::IID == IPropControl::IID);
  EXPECT_FALSE(IPropControl::IID == IrPropControl::IID);
  EXPECT_FALSE(IListControl::IID == IrListControl::IID);
  // Released first, because the reference leads to the control about to be deleted.
  fieldControl = nullptr;
  delete control;
  EXPECT_FALSE(IntfOf<IrFieldControl>(field));
}

TEST(DataInterfaces, EditingAnEmptyDataSetMeansInserting) {
  TDataSetDescList lists(TActionsDesc::StaticClass());
  auto* desc = static_cast<TActionsDesc*>(lists.GetOrAdd("L"));
  desc->canInsert = false;
  auto table = OwnTable({{"ID", ftInteger}});
  Create<TDataSetControl>(table.get())->SetObjectDesc(desc);
  TDataSource source(nullptr);
  source.SetDataSet(table.get());

  // The data set check looks only at the edit permission. The source check also sees that the
  // table is empty, where editing would mean inserting, and that is refused.
  EXPECT_TRUE(DataSetCanEdit(table.get()));
  EXPECT_FALSE(SourceCanEdit(&source));  // empty, and inserting is not allowed
  // With one record there is something to edit, so canEdit decides and the refused insert no
  // longer matters.
  table->AppendRecord({Variant(1)});
  EXPECT_TRUE(SourceCanEdit(&source));
  desc->canDelete = false;
  EXPECT_FALSE(SourceCanDelete(&source));
  EXPECT_FALSE(SourceCanInsert(&source));
}

TEST(DataInterfaces, PlainDataSetsMayDoEverythingAndNilNothing) {
  auto table = OwnTable({{"ID", ftInteger}});
  // No control is attached, so nothing withholds an operation. Without a data set or source, the
  // answer is no.
  EXPECT_TRUE(DataSetCanEdit(table.get()));
  EXPECT_TRUE(DataSetCanDelete(table.get()));
  EXPECT_TRUE(DataSetCanInsert(table.get()));
  EXPECT_FALSE(DataSetCanEdit(nullptr));
  EXPECT_FALSE(DataSetCanDelete(nullptr));
  EXPECT_FALSE(SourceCanEdit(nullptr));
  EXPECT_FALSE(SourceCanInsert(nullptr));
}

TEST(DataInterfaces, VarTypeToFieldTypeTakesTheDefaultFirst) {
  struct Case {
    Variant value;
    TFieldType defaultType;
    TFieldType expected;
  };
  // A default other than ftUnknown wins over the value: a 64-bit 5 with ftString stays ftString.
  // Otherwise 64-bit integers give ftLargeint and the smaller ones ftInteger, currency becomes
  // ftFloat, and both null and empty give ftUnknown.
  const Case cases[] = {
      {Variant(std::int64_t{5}), ftUnknown, ftLargeint},
      {Variant(std::int64_t{5}), ftString, ftString},
      {Variant(5), ftUnknown, ftInteger},
      {VarAsType(Variant(5), varSmallint), ftUnknown, ftInteger},
      {VarAsType(Variant(5), varByte), ftUnknown, ftInteger},
      {VarAsType(Variant(5), varLongWord), ftUnknown, ftInteger},
      {Variant(2.5), ftUnknown, ftFloat},
      {VarAsType(Variant(2.5), varCurrency), ftUnknown, ftFloat},
      {VarFromDateTime(45000), ftUnknown, ftDateTime},
      {Variant("x"), ftUnknown, ftString},
      {Variant(true), ftUnknown, ftBoolean},
      {Variant::Null(), ftUnknown, ftUnknown},
      {Variant(), ftUnknown, ftUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarTypeToFieldType(c.value, c.defaultType), c.expected) << VarType(c.value);
}

TEST(DataInterfaces, AutoDisableControlsGuardsOnlyWhatItDisabled) {
  auto table = OwnTable({{"ID", ftInteger}});
  // With false nothing is disabled and no guard comes back, so there is nothing to undo later.
  EXPECT_FALSE(AutoDisableControls(table.get(), false));
  EXPECT_FALSE(table->ControlsDisabled());
  {
    auto guard = AutoDisableControls(table.get(), true);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(table->ControlsDisabled());
    // The inner call gets no guard. If it did, its release would enable the controls while the
    // outer guard still needs them disabled.
    EXPECT_FALSE(AutoDisableControls(table.get(), true));  // already disabled
  }
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_FALSE(AutoDisableControls(nullptr, true));

  // A data set freed before its guard is not touched by it.
  auto guard = AutoDisableControls(table.get(), true);
  // The guard is still held when its table is freed, so on release it must know this and not
  // enable controls on a dead object.
  table.reset();
  guard = nullptr;
}

TEST(DataInterfaces, AutoSaveTransactionCommitsOnceWhenReleased) {
  TDataSetDescList lists(TRecordingTrnDesc::StaticClass());
  auto* desc = static_cast<TRecordingTrnDesc*>(lists.GetOrAdd("T"));
  auto table = OwnTable({{"ID", ftInteger}});
  Create<TDataSetControl>(table.get())->SetObjectDesc(desc);
  {
    // Making the guard starts the transaction through the descriptor of the table's control.
    auto guard = AutoSaveTransaction(table.get());
    ASSERT_TRUE(guard);
    EXPECT_EQ(desc->starts, 1);
    // Both variables share one guard. The commit waits until the last of them goes, so the count
    // is still 0 here and 1 after the block.
    auto copy = guard;
    EXPECT_EQ(desc->commits, 0);
  }
  EXPECT_EQ(desc->commits, 1);
  EXPECT_EQ(desc->rollbacks, 0);

  auto plain = OwnTable({{"ID", ftInteger}});
  // Nothing here handles transactions, so no guard is made and there will be no commit.
  EXPECT_FALSE(AutoSaveTransaction(plain.get()));
  EXPECT_FALSE(AutoSaveTransaction(nullptr));

  // A control that goes before the guard is not called.
  auto guard = AutoSaveTransaction(table.get());
  // Clearing the list frees the descriptor while the guard still waits to commit to it.
  lists.Clear();
  guard = nullptr;
}

TEST(DataInterfaces, ListFieldsFallBackToTheDataSetsOwnLookups) {
  auto table = OwnTable({{"ID", ftInteger}});
  // With no list control attached, the search falls back to the table's own fields. A missing name
  // gives null here, but raises in ListFieldByName.
  EXPECT_EQ(FindListField(table.get(), "ID"), table->FieldByName("ID"));
  EXPECT_EQ(FindListField(table.get(), "NONE"), nullptr);
  EXPECT_EQ(FindListField(nullptr, "ID"), nullptr);
  EXPECT_THROW(ListFieldByName(table.get(), "NONE"), EDatabaseError);
  EXPECT_EQ(GetListControl(table.get()), nullptr);
  EXPECT_EQ(MasterSourceOf(nullptr), nullptr);
  EXPECT_EQ(FindDataParam(table.get(), "ID"), nullptr);
  // The data set has no parameters, so there is nothing to copy and the answer is false.
  EXPECT_FALSE(ParamToField(table->FieldByName("ID"), table.get(), "ID"));
}

TEST(DataInterfaces, GUIDsReadAsWritten) {
  EXPECT_EQ(GUIDToString(IrDataSet::IID), "{DD44C20A-0EFF-444A-B1DE-70CBCD050B02}");
  // These two interfaces share one IID, so a query by IID cannot tell them apart.
  EXPECT_EQ(IrDataItem::IID, IrDataValue::IID);
  EXPECT_TRUE(IFieldRef::IID.IsEmpty());
}

// A control that fails whenever the data set tells it of a change.
class FailingLink : public TDataLink {
protected:
  // Throws on each notification, including the one sent when the controls are enabled again.
  void DataSetChanged() override { throw Exception("Настройки не прочитаны"); }
};

class GuardErrors : public test::MessagesTest {};

TEST_F(GuardErrors, AControlFailingAsTheGuardReleasesItIsShownNotFatal) {
  auto table = OwnTable({{"ID", ftInteger}});
  TDataSource source(nullptr);
  source.SetDataSet(table.get());
  FailingLink link;
  link.SetDataSource(&source);
  {
    // Releasing this guard enables the controls, which notifies the link, which throws. The
    // release runs as the guard is destroyed, where an escaping exception would end the program,
    // so the error is shown in a message box instead.
    auto guard = AutoDisableControls(table.get(), true);
    ASSERT_TRUE(guard);
  }
  // The controls must be enabled again even though a notified control failed on the way.
  EXPECT_FALSE(table->ControlsDisabled());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("Настройки не прочитаны"), std::string::npos) << boxes_[0].text;
  link.SetDataSource(nullptr);
}

}  // namespace
}  // namespace qel
