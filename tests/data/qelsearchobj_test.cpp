/*
 * Exercises a list of search conditions in which picking a condition both stores and selects it. A
 * caller builds a condition outside the list and hands it to AddOrSelect, which either takes it in
 * behind the first item or gives it up for an equal one already stored. The item at index 0 thus
 * keeps its place, so a preset condition can stay first. Selection is a flag on the items, which
 * AddOrSelect and SelectByText clear and set anew.
 */
#include "data/qelsearchobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/intf.h"
#include "platform/classes/rtti.h"

namespace qel {
namespace {

// Returns a condition that no list owns yet; AddOrSelect takes it over, whether it stores or frees
// it. An empty display text falls back to the condition itself.
TQELSearchObject* NewCondition(const std::string& condition, const std::string& display = "") {
  auto* obj = Create<TQELSearchObject>(nullptr);
  obj->SetCondition(condition);
  obj->SetDisplayText(display.empty() ? condition : display);
  return obj;
}

std::vector<std::string> Conditions(const TQELSearchObjects& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->Condition());
  return out;
}

std::vector<int> SelectedIndexes(const TQELSearchObjects& list) {
  std::vector<int> out;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->Selected()) out.push_back(i);
  return out;
}

TEST(SearchObjects, StartsEmptyWithNothingSelected) {
  TQELSearchObjects list(nullptr);
  EXPECT_EQ(list.ListDesc(), nullptr);
  EXPECT_FALSE(list.SaveFilter());
  EXPECT_EQ(list.HasListConditions(), 0);
  EXPECT_EQ(list.FindSelected(), nullptr);
  EXPECT_EQ(list.SelectByText("A"), nullptr);
  // Add leaves a new item unselected, unlike AddOrSelect.
  list.Add();
  list.Add();
  EXPECT_EQ(list.FindSelected(), nullptr);
  EXPECT_EQ(list.ItemClass(), TQELSearchObject::StaticClass());
}

TEST(SearchObjects, NewConditionsGoToIndexOneAndRepeatsSelectInPlace) {
  TQELSearchObjects list(nullptr);
  TQELSearchObject* a = list.AddOrSelect(NewCondition("A"));
  EXPECT_EQ(Conditions(list), (std::vector<std::string>{"A"}));
  list.AddOrSelect(NewCondition("B"));
  // The list A, B gets C at index 1, which pushes B to 2: A, C, B.
  TQELSearchObject* c = list.AddOrSelect(NewCondition("C"));
  EXPECT_EQ(Conditions(list), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(SelectedIndexes(list), std::vector<int>{1});
  EXPECT_EQ(list.FindSelected(), c);

  // The same condition again: the stored item is kept where it is.
  TQELSearchObject* again = list.AddOrSelect(NewCondition("A", "another text"));
  // The stored item comes back, not the one passed in, and it keeps its old display text.
  EXPECT_EQ(again, a);
  EXPECT_EQ(a->DisplayText(), "A");
  EXPECT_EQ(Conditions(list), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(SelectedIndexes(list), std::vector<int>{0});

  // Conditions compare with regard to case.
  list.AddOrSelect(NewCondition("a"));
  // "a" is no repeat of "A", so it enters at index 1 and moves C and B up by one.
  EXPECT_EQ(Conditions(list), (std::vector<std::string>{"A", "a", "C", "B"}));
  EXPECT_EQ(SelectedIndexes(list), std::vector<int>{1});
}

TEST(SearchObjects, EmptyConditionIsStoredOnce) {
  TQELSearchObjects list(nullptr);
  list.AddOrSelect(NewCondition("A"));
  TQELSearchObject* empty = list.AddOrSelect(NewCondition(""));
  // The empty text counts as a condition: it enters at index 1 the first time, and the second
  // object is given up for the stored one.
  EXPECT_EQ(list.AddOrSelect(NewCondition("")), empty);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(empty->Index(), 1);
  EXPECT_TRUE(empty->DisplayText().empty());
  EXPECT_TRUE(empty->Selected());
}

TEST(SearchObjects, SelectByTextSelectsEveryEqualAndMovesTheLast) {
  TQELSearchObjects list(nullptr);
  // Items added directly (as the list definition adds its own) may repeat.
  for (const char* text : {"X", "A", "B", "A", "C"}) list.Add()->SetCondition(text);
  list.GetItem(0)->SetSelected(true);
  // Taken before the call, since the item's index then changes from 3 to 1.
  TQELSearchObject* last = list.GetItem(3);

  // Both A items, at 1 and 3, get selected and the last one moves to 1, so X, A, B, A, C becomes
  // X, A, A, B, C. X loses its selection.
  EXPECT_EQ(list.SelectByText("A"), last);
  EXPECT_EQ(Conditions(list), (std::vector<std::string>{"X", "A", "A", "B", "C"}));
  EXPECT_EQ(last->Index(), 1);
  EXPECT_EQ(SelectedIndexes(list), (std::vector<int>{1, 2}));
  // Two items are selected now; the one with the lower index is returned, which is the moved item.
  EXPECT_EQ(list.FindSelected(), last);

  // A text without a match still clears the selection but leaves the order alone.
  EXPECT_EQ(list.SelectByText("none"), nullptr);
  EXPECT_TRUE(SelectedIndexes(list).empty());
  EXPECT_EQ(Conditions(list), (std::vector<std::string>{"X", "A", "A", "B", "C"}));

  TQELSearchObjects single(nullptr);
  single.Add()->SetCondition("A");
  // With one item there is no index 1 to move to, so the match stays at 0.
  EXPECT_EQ(single.SelectByText("A"), single.GetItem(0));
}

TEST(SearchObjects, ListConditionsAndSaveFilterAreKept) {
  TQELSearchObjects list(nullptr);
  TQELSearchObject* preset = list.Add();
  preset->SetCondition("STATE = 1");
  preset->SetDisplayText("Open");
  preset->SetFixed(true);
  preset->SetSelected(true);
  list.SetHasListConditions(1);
  EXPECT_EQ(list.FindSelected(), preset);

  list.SetSaveFilter(true);
  EXPECT_TRUE(list.SaveFilter());
  list.SetSaveFilter(false);
  EXPECT_FALSE(list.SaveFilter());

  // A new condition leaves the preset first and unselected.
  list.AddOrSelect(NewCondition("NAME = 'x'"));
  // The preset keeps index 0 because the new condition enters behind it. It loses its selection
  // but not its fixed flag.
  EXPECT_EQ(list.GetItem(0), preset);
  EXPECT_FALSE(preset->Selected());
  EXPECT_TRUE(preset->Fixed());
  EXPECT_FALSE(list.GetItem(1)->Fixed());
}

TEST(SearchObjects, CellsLiveWithTheirCondition) {
  TQELSearchObjects list(nullptr);
  TQELSearchObject* obj = NewCondition("( NAME  like 'ab%')");
  TQELSearchObjectCell* cell = obj->Cells()->Add();
  cell->SetItemIndex(1);
  cell->SetVectorIndex(3);
  cell->SetCellText("ab*");
  cell->SetFieldName("NAME");
  obj->SetStateFlags("10");
  // No equal condition is stored yet, so the list keeps this very object and obj stays valid
  // below.
  list.AddOrSelect(obj);
  ASSERT_EQ(obj->Cells()->Count(), 1);
  EXPECT_EQ(obj->Cells()->GetItem(0)->CellText(), "ab*");
  EXPECT_EQ(obj->Cells()->GetItem(0)->FieldName(), "NAME");

  // A duplicate is freed with its cells (the sanitizers watch the leak).
  TQELSearchObject* twin = NewCondition("( NAME  like 'ab%')");
  twin->Cells()->Add()->SetCellText("ab*");
  // twin may not be used after this call, because the stored obj wins and the duplicate is gone.
  EXPECT_EQ(list.AddOrSelect(twin), obj);
}

TEST(SearchObjects, PublishedPropertiesAreReadableByName) {
  TQELSearchObjects list(nullptr);
  TQELSearchObject* obj = list.Add();
  obj->SetCondition("A = 1");
  obj->SetFixed(true);
  EXPECT_EQ(GetStrProp(obj, FindPropInfo(obj, "condition")), "A = 1");
  // Booleans travel as ordinals here: true reads as 1, and writing 1 sets the flag.
  EXPECT_EQ(GetOrdProp(obj, FindPropInfo(obj, "Fixed")), 1);
  SetOrdProp(&list, FindPropInfo(&list, "SaveFilter"), 1);
  EXPECT_TRUE(list.SaveFilter());
  TQELSearchObjectCell* cell = obj->Cells()->Add();
  SetStrProp(cell, FindPropInfo(cell, "FieldName"), "NAME");
  EXPECT_EQ(cell->FieldName(), "NAME");
}

// A holder of the collection answers it through the interface.
class THolder : public TObject, public ISearchObjects {
  QEL_CLASS(THolder, TObject)
  QEL_INTERFACES

public:
  // The pointer leads into the holder, so it lasts no longer than the holder does.
  TQELSearchObjects* GetSearchObjects() override { return &objects; }
  TQELSearchObjects objects{nullptr};
};

}  // namespace

// Declares the interface in the class's type information, so that Supports can answer for it.
QEL_RTTI(THolder) { c.template Implements<ISearchObjects>(); }

namespace {

TEST(SearchObjects, AnsweredThroughTheInterface) {
  THolder holder;
  ISearchObjects* intf = nullptr;
  ASSERT_TRUE(Supports(&holder, &intf));
  EXPECT_EQ(intf->GetSearchObjects(), &holder.objects);
  intf->Release();
}

}  // namespace
}  // namespace qel
