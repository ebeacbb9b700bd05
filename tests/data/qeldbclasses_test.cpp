/*
 * Tests how descriptors of lists, tables and fields act on live data sets through control objects,
 * and how a lookup cache finds, moves and drops its rows. A control is created on a data set or
 * field, is given a descriptor, and from then on carries the descriptor's changes to that data set
 * as events, a new object name or a changed open state. The small classes at the top stand in for
 * query data sets and controls, and count calls instead of connecting. Several tests free the
 * table, field, parameter or control in a chosen order, because each side must notice when the
 * other is gone.
 */
#include "data/qeldbclasses.h"

#include <gtest/gtest.h>

#include "data/qeldbdesc.h"
#include "platform/db/params.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

using datatest::MakeTable;
using datatest::OwnTable;
using datatest::TEventDataSet;

// A data set that reads a named object, as the query data sets do.
class TObjectDataSet : public TEventDataSet, public IDataSetControl {
  QEL_CLASS(TObjectDataSet, TEventDataSet)

public:
  explicit TObjectDataSet(TComponent* owner) : TEventDataSet(owner) {}
  std::string GetObjectName() override { return objectName; }
  void SetObjectName(const std::string& name) override { objectName = name; }

  // Both bases declare the interface methods, so they are overridden once here and the query is
  // passed to the data set's own lookup.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TEventDataSet::QueryInterface(iid, out);
  }
  // Returning -1 without counting means that interface references neither keep the data set alive
  // nor free it; its lifetime rests with whoever owns the object.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::string objectName;
};

QEL_RTTI(TObjectDataSet) {
  c.Implements<IDataSetControl>();
}

// Finds its list by name in one list of descriptors.
class TNamedLocation : public TLocationControl {
  QEL_CLASS(TNamedLocation, TLocationControl)

public:
  explicit TNamedLocation(TComponent* dataSet) : TLocationControl(dataSet) {}
  // The name is looked up in lists. While lists is null any name clears the descriptor, so a test
  // sets lists before it calls SetListID.
  void SetObjectDescByName(const std::string& name) override {
    SetObjectDesc(lists ? lists->FindDesc(name) : nullptr);
  }
  // Connect is replaced by a counter, so a test can tell whether a relocation asked for a
  // connection at all.
  int connects = 0;
  void Connect() override { ++connects; }
  TDataSetDescList* lists = nullptr;
};

QEL_RTTI(TNamedLocation) {}

// Parameters of its own, as the query controls map theirs.
class TParamsControl : public TDBControl {
  QEL_CLASS(TParamsControl, TDBControl)

public:
  explicit TParamsControl(TComponent* dataSet) : TDBControl(dataSet) {}

  TCollection* GetParams() override { return &params; }
  // The casts in these overrides hold because params is a TParams collection, whose items are
  // TParam objects.
  std::string GetParamName(TCollectionItem* param) override { return static_cast<TParam*>(param)->Name(); }
  Variant GetParamValue(TCollectionItem* param) override { return static_cast<TParam*>(param)->Value(); }
  void SetParamValue(TCollectionItem* param, const Variant& value) override {
    static_cast<TParam*>(param)->SetValue(value);
  }
  TFieldType GetParamDataType(TCollectionItem* param) override {
    return static_cast<TParam*>(param)->DataType();
  }

  TParams params;
};

QEL_RTTI(TParamsControl) {}

// One alias MAIN with a table GOODS, and a list L_GOODS that points at both. Since members are
// destroyed in reverse order, lists goes before aliases, and no list descriptor outlives the alias
// and table it refers to.
struct Place {
  TAliasDescList aliases;
  // The class passed here decides what GetOrAdd creates, which is what makes the cast to
  // TDataSetDesc below valid.
  TDataSetDescList lists{TDataSetDesc::StaticClass()};
  TDataSetDesc* list;

  Place() {
    TAliasDesc* alias = aliases.FindAlias("MAIN");
    TObjectDesc* table = static_cast<TObjectDesc*>(alias->Tables()->GetOrAdd("GOODS"));
    list = static_cast<TDataSetDesc*>(lists.GetOrAdd("L_GOODS"));
    list->SetDisplayName("Товары");
    list->SetAliasDesc(alias);
    list->SetTableDesc(table);
  }
};

TEST(DataDescriptors, ParamValuesAreMadeOnlyWhenUsed) {
  TAliasDescList aliases;
  TAliasDesc* alias = aliases.FindAlias("A");
  EXPECT_EQ(alias->ParamValuesStr(), "");
  // Reading must not create the storage for values: after ParamValuesStr and after GetParamValue
  // for an unknown name, HasParamValues is still false. Only SetParamValue creates it.
  EXPECT_FALSE(alias->HasParamValues());
  EXPECT_EQ(alias->GetParamValue("CONNSTR"), "");
  EXPECT_FALSE(alias->HasParamValues());
  alias->SetParamValue("CONNSTR", "x=1");
  EXPECT_EQ(alias->GetParamValue("CONNSTR"), "x=1");
  // The value may itself contain an equals sign: CONNSTR=x=1 reads back as x=1, so the name ends
  // at the first one.
  EXPECT_NE(alias->ParamValuesStr().find("CONNSTR=x=1"), std::string::npos);
}

TEST(DataDescriptors, LookupListKeysMatchElementByElement) {
  // The semicolon separates key fields, so a row's key is an array of two values, compared one by
  // one.
  TQELLookupList cache("ID;TYPE");
  EXPECT_EQ(cache.KeyCount(), 2);
  cache.AddRow(VarArrayOf({Variant(1), Variant("A")}))->Values = Variant("one");
  // A row with too short a key is accepted and counted, but no search reaches it. It is the one
  // row left after the removal at the end.
  cache.AddRow(Variant(1))->Values = Variant("short");
  EXPECT_EQ(cache.FindRow(Variant(1)), nullptr);  // one element never matches two key fields
  EXPECT_EQ(cache.FindRow(Variant::Null()), nullptr);
  EXPECT_EQ(cache.FindRow(Variant()), nullptr);
  Variant values;
  EXPECT_TRUE(cache.Lookup(VarArrayOf({Variant(1), Variant("A")}), values));
  EXPECT_EQ(values, Variant("one"));
  EXPECT_FALSE(cache.Lookup(VarArrayOf({Variant(1), Variant("B")}), values));
  // A failed lookup clears the output, so the earlier result "one" cannot be mistaken for an
  // answer.
  EXPECT_TRUE(VarIsEmpty(values));
  cache.RemoveRow(VarArrayOf({Variant(1), Variant("A")}));
  EXPECT_EQ(cache.RowCount(), 1);
}

TEST(DataDescriptors, LookupListMovesOnlyDistantHitsToTheEnd) {
  TQELLookupList cache("ID");
  // Each key equals its starting index, so the keys read back below show directly which rows have
  // moved.
  for (int i = 0; i < 100; ++i) cache.AddRow(Variant(i));
  cache.FindRow(Variant(49));  // exactly 50 before the end: stays
  EXPECT_EQ(cache.Rows(49)->Key, Variant(49));
  cache.FindRow(Variant(48));  // 51 before the end: moves
  EXPECT_EQ(cache.Rows(99)->Key, Variant(48));
  // Taking row 48 out shifts the rows behind it down by one: key 49 goes from index 49 to 48, and
  // the last index, 99, is free for key 48. An index held from before a search may therefore point
  // at another row.
  EXPECT_EQ(cache.Rows(48)->Key, Variant(49));
}

TEST(DataDescriptors, LookupListFieldIndexDropsRowsOnlyForNewNames) {
  TQELLookupList cache("ID");
  // FieldIndex adds a name it does not know and returns its position. Names are compared without
  // regard to case, so "name" finds 0 and leaves the rows alone.
  EXPECT_EQ(cache.FieldIndex("NAME"), 0);
  cache.AddRow(Variant(1));
  EXPECT_EQ(cache.FieldIndex("name"), 0);
  EXPECT_EQ(cache.RowCount(), 1);
  // PRICE is new and gets index 1. Rows cached before it hold no value for that field, so they are
  // dropped.
  EXPECT_EQ(cache.FieldIndex("PRICE"), 1);
  EXPECT_EQ(cache.RowCount(), 0);
  EXPECT_EQ(cache.FieldNames(), "NAME;PRICE");
  cache.AddRow(Variant(1));
  // Keep protects the rows from one Clear only: that call leaves the row in place and switches
  // Keep off.
  cache.SetKeep(true);
  cache.Clear();
  EXPECT_EQ(cache.RowCount(), 1);
  EXPECT_FALSE(cache.Keep());
}

TEST(DataDescriptors, FieldDescChangedReachesOpenDataSetsOnly) {
  TDataSetDescList lists(TDataSetDesc::StaticClass());
  auto* list = static_cast<TDataSetDesc*>(lists.GetOrAdd("L"));
  auto* desc = static_cast<TFieldDesc*>(list->Props()->GetOrAdd("NAME"));
  auto open = OwnTable<TEventDataSet>({{"NAME", ftString, 10}});
  auto closed = OwnTable<TEventDataSet>({{"NAME", ftString, 10}});
  // Both data sets have a control on the same descriptor, so one Changed call could reach either
  // of them.
  Create<TFieldControl>(open->FieldByName("NAME"))->SetObjectDesc(desc);
  Create<TFieldControl>(closed->FieldByName("NAME"))->SetObjectDesc(desc);
  closed->Close();
  // Opening and closing raise events of their own; the lists are emptied so that only those caused
  // by Changed are counted.
  open->events.clear();
  closed->events.clear();

  // The second argument chooses the event: true gives one deLayoutChange, false one
  // deDataSetChange.
  desc->Changed(7, true);
  desc->Changed(8, false);
  ASSERT_EQ(open->Count(deLayoutChange), 1);
  EXPECT_EQ(open->Count(deDataSetChange), 1);
  EXPECT_TRUE(closed->events.empty());
  lists.Clear();  // the controls go with their descriptors
}

TEST(DataControls, AFieldControlOutlivesItsField) {
  auto table = OwnTable({{"NAME", ftString, 10}});
  auto* control = Create<TFieldControl>(table->FieldByName("NAME"));
  EXPECT_EQ(control->FieldName(), "NAME");
  EXPECT_TRUE(control->HasDataSetField());
  // Freeing the table takes its fields with it but not this control, which answers with a
  // placeholder name and a null data set. The test must then delete the control itself.
  table.reset();
  EXPECT_EQ(control->FieldName(), "(Field = nil)");
  EXPECT_EQ(control->GetDataSet(), nullptr);
  EXPECT_FALSE(control->HasDataSetField());
  delete control;
}

TEST(DataControls, TheDataSetControlForgetsFieldsThatGo) {
  auto table = OwnTable({{"NAME", ftString, 10}, {"QTY", ftInteger}});
  auto* dataSetControl = Create<TDataSetControl>(table.get());
  dataSetControl->AddFieldControl(Create<TFieldControl>(table->FieldByName("NAME")));
  auto* qty = Create<TFieldControl>(table->FieldByName("QTY"));
  dataSetControl->AddFieldControl(qty);
  EXPECT_EQ(dataSetControl->FindFieldControl("name")->FieldName(), "NAME");
  // The two lookups differ on a missing name: FieldControlByName raises, FindFieldControl returns
  // null.
  EXPECT_THROW(dataSetControl->FieldControlByName("PRICE"), Exception);
  EXPECT_EQ(dataSetControl->FindFieldControl("PRICE"), nullptr);

  // Deleting a field control also takes it off the data set control's list, so a later search
  // gives null and not a dangling pointer.
  delete qty;
  EXPECT_EQ(dataSetControl->FindFieldControl("QTY"), nullptr);
  table->Close();
  table->Fields()->Clear();  // frees NAME: its control goes with it
  EXPECT_EQ(dataSetControl->FieldControlCount(), 0);
  EXPECT_TRUE(dataSetControl->Is<TDataSetControl>());
  delete dataSetControl;
}

TEST(DataControls, ParametersAreFoundByNameOrRaise) {
  auto table = OwnTable({{"ID", ftInteger}});
  table->SetName("Goods");
  auto* control = Create<TParamsControl>(table.get());
  control->params.CreateParam(ftInteger, "ID", ptInput);
  IrDataParams* params = control;
  EXPECT_EQ(params->GetParamCount(), 1);
  EXPECT_EQ(params->FindItem("NONE"), nullptr);
  try {
    params->ItemByName("NONE");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.Message()).find("NONE"), std::string::npos);
  }
  TIntfRef<IrDataItem> item(params->FindItem("id"));
  item->Release();  // FindItem handed out its own reference
  // The flag is lowered first, so that finding it raised afterwards proves that setting the value
  // through the item did it.
  control->SetParamsChanged(false);
  item->SetValue(Variant(42));
  EXPECT_TRUE(control->ParamsChanged());
  EXPECT_EQ(item->GetName(), "ID");
  EXPECT_EQ(item->GetIndex(), 0);
  EXPECT_EQ(control->params.ParamByName("ID")->Value(), Variant(42));
  EXPECT_TRUE(DataValueEquals(item.Get(), Variant(42), ftInteger));

  control->params.Clear();  // the parameter goes: the item refuses
  EXPECT_THROW(item->GetValue(), Exception);
  delete control;  // the control goes: the item still refuses
  // The item is held by its own reference and outlives both its parameter and its control. It has
  // to notice that both are gone and raise, not reach into freed memory.
  EXPECT_THROW(item->SetValue(Variant(1)), Exception);
}

TEST(DataControls, RelocatingMovesTheDataSetToTheListsTable) {
  // Declared before the table, so it is destroyed after it: the control still points into these
  // lists when the table goes.
  Place place;
  auto table = OwnTable<TObjectDataSet>({{"ID", ftInteger}});
  table->objectName = "OLD";
  auto* control = Create<TNamedLocation>(table.get());
  control->lists = &place.lists;
  control->SetObjectDesc(place.list);
  EXPECT_EQ(control->ListName(), "Товары");
  EXPECT_EQ(control->GetListID(), "L_GOODS");

  table->events.clear();
  // Relocating closes the open table, takes the object name GOODS from the list's table
  // descriptor, connects once and sends one property change. The location-changing flag must be
  // down again when it returns.
  control->Relocate(false);
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(table->objectName, "GOODS");
  EXPECT_EQ(control->connects, 1);
  EXPECT_EQ(table->Count(dePropertyChange), 1);
  EXPECT_FALSE(control->GetFlag(dfLocationChanging));

  // The table was left closed by the relocation. With the list active, setting the list ID opens
  // it.
  control->SetActiveList(true);
  control->SetListID("L_GOODS");
  EXPECT_TRUE(table->Active());
}

TEST(DataControls, FixedLocationsKeepTheirDataSetButStillTell) {
  Place place;
  auto table = OwnTable<TObjectDataSet>({{"ID", ftInteger}});
  table->objectName = "OLD";
  auto* control = Create<TNamedLocation>(table.get());
  control->lists = &place.lists;
  // With both the object name and the database fixed there is nothing to move, so the table stays
  // open as OLD and Connect is not called. The property change is still sent, because the list
  // itself is different.
  control->SetOptions({dcoFixedObjectName, dcoFixedDatabaseName});
  table->events.clear();
  control->SetListID("L_GOODS");
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(table->objectName, "OLD");
  EXPECT_EQ(control->connects, 0);
  EXPECT_EQ(table->Count(dePropertyChange), 1);
}

TEST(DataControls, AClosedDataSetStaysClosedUnlessTheListIsActive) {
  Place place;
  auto table = OwnTable<TObjectDataSet>({{"ID", ftInteger}});
  // Setting the list still gives a closed table the new object name; only opening it is left out.
  table->Close();
  auto* control = Create<TNamedLocation>(table.get());
  control->lists = &place.lists;
  control->SetListID("L_GOODS");
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(table->objectName, "GOODS");
}

TEST(DataControls, LocatingWithoutAnAliasRaisesAndRelocatingCloses) {
  auto table = OwnTable<TObjectDataSet>({{"ID", ftInteger}});
  table->SetName("Goods");
  auto* control = Create<TLocationControl>(table.get());
  try {
    // The control has no descriptor and hence no alias. Locate raises, with the data set's name in
    // the message, while Relocate just closes the table.
    control->Locate("X", false);
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Goods.AliasDesc = nil");
  }
  control->Relocate(true);
  EXPECT_FALSE(table->Active());
  delete control;
}

TEST(DataControls, FlagsAnswerWhetherTheyChanged) {
  auto table = OwnTable({{"ID", ftInteger}});
  auto* control = Create<TLocationControl>(table.get());
  // The table itself is asked for the interface and the control attached to it answers, so the
  // flags below are the control's.
  auto flags = IntfOf<ITableDesc>(table.get());
  ASSERT_TRUE(flags);
  EXPECT_TRUE(flags->RaiseFlag(dfUpdated));
  EXPECT_FALSE(flags->RaiseFlag(dfUpdated));
  EXPECT_TRUE(flags->GetUpdated());
  EXPECT_TRUE(flags->DropFlag(dfUpdated));
  EXPECT_FALSE(flags->DropFlag(dfUpdated));
  flags->SetCanceledInsert(true);
  EXPECT_TRUE(flags->GetCanceledInsert());
  EXPECT_FALSE(flags->GetCanceled());
  // dfUpdated was dropped above, so the cancelled insert is the only flag left, and it does not
  // count as a plain cancel.
  EXPECT_EQ(flags->GetFlags(), TQELDataSetFlags{dfCanceledInsert});
  auto* other = Create<TLocationControl>(table.get());
  control->SetOptions({dcoFixedSessionName});
  other->Assign(control);
  EXPECT_EQ(other->Options(), TQELDataSetControlOptions{dcoFixedSessionName});
  // The reference leads to a control, so it is let go before the controls are deleted.
  flags = nullptr;
  delete other;
  delete control;
}

}  // namespace
}  // namespace qel
