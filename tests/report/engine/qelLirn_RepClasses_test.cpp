/*
 * Checks the small records and lists of a report run by calling them directly; the last test alone
 * needs the script host. The lists are filled through free functions or their own Add and then
 * searched: frames and sheet names without regard to case, line rules with the newest winning,
 * number ranges by the number they hold. Pointers matter too: a deleted link leaves both
 * references, and a mark keeps its address while others are added. Compiled formulas pass script
 * errors on as they were raised.
 */
#include "report/engine/qelLirn_RepClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/classes/stringlist.h"
#include "tests/script/host_fixture.h"

namespace qel {
namespace {

// A second SetFrame under the same name overwrites the frame in place, the spelling of the name
// included, and returns the element of the list itself.
TEST(LirnFrames, OneFramePerNameWithoutRegardToCase) {
  TReportFrames frames;
  SetFrame(frames, "frame1", "s1", "b1", true, false);
  TReportFrame& frame = SetFrame(frames, "FRAME1", "s2", "b2", false, true);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(&frame, &frames[0]);
  EXPECT_EQ(frame.Name, "FRAME1");
  EXPECT_EQ(frame.StyleText, "s2");
  EXPECT_EQ(frame.FrameText, "b2");
  EXPECT_FALSE(frame.OldStyle);
  EXPECT_TRUE(frame.Cover);
  EXPECT_EQ(FindByName(frames, "Frame1"), &frames[0]);
  EXPECT_EQ(FindByName(frames, "Frame2"), nullptr);
  SetFrame(frames, "Рамка", "", "", false, false);
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(FindByName(frames, "Рамка"), &frames[1]);
}

TEST(LirnFrames, SubColumnsOfTheFirstUseStayWithTheFrame) {
  TReportFrames frames;
  TReportFrame& made = SetFrame(frames, "f", "W:10", "b", false, false);
  EXPECT_EQ(made.SubCols, nullptr);
  made.SubCols = std::make_unique<TMaskSubCols>();
  made.SubCols->Add().Width = 4;
  made.FirstUseLevel = 2;
  made.FirstUseLayer = glTText2;
  made.FirstUseVariant = 1;
  // Setting the frame again changes its texts, not what its use recorded;
  // growing the list moves the frames with their sub-columns.
  SetFrame(frames, "F", "W:20", "b2", false, false);
  for (int i = 0; i < 20; ++i) SetFrame(frames, "g" + std::to_string(i), "", "", false, false);
  // The frame is looked up again because growing the list may have moved it; the reference made
  // must not be used after the additions.
  TReportFrame* frame = FindByName(frames, "f");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->SubCols, nullptr);
  EXPECT_EQ(frame->SubCols->GetItem(0)->Width, 4);
  EXPECT_EQ(frame->StyleText, "W:20");
  EXPECT_EQ(frame->FirstUseLevel, 2);
  EXPECT_EQ(frame->FirstUseLayer, glTText2);
  EXPECT_EQ(frame->FirstUseVariant, 1);
}

// The rules numbered 2 and 3 are both of kind 1 and name Sum; 3 was added later and wins. The rule
// numbered 4 is newer still but of kind 0, so a search for kind 1 passes it over.
TEST(LirnIfMoreLines, TheRuleAddedLastOfTheKindThatNamesTheColumn) {
  TIfMoreLines rules;
  AddIfMoreLine(rules, "Sum", 1, 2, "|", "|");
  AddIfMoreLine(rules, "Sum,Code", 1, 3, "[", "]");
  AddIfMoreLine(rules, "Sum", 0, 4, "-", "-");
  const TIfMoreLine* rule = FindRule(rules, 1, "A", "Sum");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->Number, 3);
  EXPECT_EQ(rule->Text1, "[");
  EXPECT_EQ(FindRule(rules, 0, "A", "Sum")->Number, 4);
  EXPECT_EQ(FindRule(rules, 0, "A", "Code"), nullptr);  // only HORSEP names Code
  EXPECT_EQ(FindRule(rules, 1, "B", "Sum"), nullptr);   // another source

  TIfMoreLines all;
  // The star takes in columns that are not listed, and the minus takes one out again, so Code is
  // not matched although the star covers it.
  AddIfMoreLine(all, "*,-Code", 1, 1, "", "");
  EXPECT_NE(FindRule(all, 1, "A", "Sum"), nullptr);
  EXPECT_NE(FindRule(all, 1, "A", "Name"), nullptr);
  EXPECT_EQ(FindRule(all, 1, "A", "Code"), nullptr);
  EXPECT_EQ(FindRule(all, 0, "A", "Sum"), nullptr);
}

// Both ends of a range belong to it: 1 and 3 give 7. A number in a gap or past the last range,
// such as 4 or 10, gives the caller's default.
TEST(LirnValOnDiaps, ValueOfTheFirstRangeHoldingTheNumber) {
  TValOnDiaps ranges;
  EXPECT_EQ(ValueFor(ranges, 5, -1), -1);
  EXPECT_EQ(LastHigh(ranges), 0);
  AddRange(ranges, 1, 3, 7);
  AddRange(ranges, 5, 9, 2);
  EXPECT_EQ(ValueFor(ranges, 1, 0), 7);
  EXPECT_EQ(ValueFor(ranges, 3, 0), 7);
  EXPECT_EQ(ValueFor(ranges, 4, 0), 0);
  EXPECT_EQ(ValueFor(ranges, 9, 0), 2);
  EXPECT_EQ(ValueFor(ranges, 10, -5), -5);
  EXPECT_EQ(LastHigh(ranges), 9);
  // The first number is the position: the range 4 to 4 goes in at index 1 and fills the gap
  // between 3 and 5.
  InsertRange(ranges, 1, 4, 4, 11);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[1].Low, 4);
  EXPECT_EQ(ranges[1].Value, 11);
  EXPECT_EQ(ValueFor(ranges, 4, 0), 11);
  InsertRange(ranges, 0, -3, -1, 8);
  EXPECT_EQ(ranges[0].Value, 8);
  InsertRange(ranges, 99, 20, 30, 1);  // beyond the end: appended
  EXPECT_EQ(LastHigh(ranges), 30);
}

// A walk over many ranges costs a pass over them and no more.
TEST(LirnValOnDiaps, ManyRangesAnswerWithOneWalk) {
  TValOnDiaps ranges;
  // Range i holds the numbers i*10 to i*10+9, without gaps, so 999999 belongs to range 99999 and
  // 1000000 to none.
  for (int i = 0; i < 100000; ++i) AddRange(ranges, i * 10, i * 10 + 9, i);
  std::int64_t sum = 0;
  for (int n = 0; n < 1000000; n += 997) sum += ValueFor(ranges, n, 0);
  EXPECT_GT(sum, 0);
  EXPECT_EQ(ValueFor(ranges, 999999, -1), 99999);
  EXPECT_EQ(ValueFor(ranges, 1000000, -1), -1);
}

TEST(LirnSheetNames, NamesDifferingOnlyInCaseAreOneSheet) {
  struct Case {
    std::vector<std::string> before;
    std::string name, expected;
  };
  const Case cases[] = {
      {{"лист1"}, "Лист1", "Лист1(2)"},
      {{"Лист1", "Лист1(2)"}, "Лист1", "Лист1(3)"},
      {{"ЛИСТ1", "лист1(2)"}, "Лист1", "Лист1(3)"},
      {{}, "Sheet 1", "Sheet 1"},
      {{"sheet 1"}, "Sheet 1", "Sheet 1(2)"},
      {{"Лист1"}, "Лист2", "Лист2"},
  };
  for (const Case& c : cases) {
    // Add takes the earlier names as they are; AddUnique then looks for a free suffix from (2) up.
    // With ЛИСТ1 and лист1(2) taken, Лист1 becomes Лист1(3): suffixed names are compared without
    // case too, and the new name keeps its own spelling.
    TSheetNames names;
    for (const std::string& name : c.before) names.Add(name);
    EXPECT_EQ(names.AddUnique(c.name), c.expected) << c.name;
    ASSERT_EQ(names.Count(), static_cast<int>(c.before.size()) + 1);
    EXPECT_EQ(names.Strings(names.Count() - 1), c.expected);
  }
}

TEST(LirnDBLinks, AddLinkKeepsNothingAndLinksLeaveBothReferences) {
  TDBLinks links;
  EXPECT_EQ(links.AddLink("db", "user", "secret", {"x"}), nullptr);
  EXPECT_EQ(links.Count(), 0);
  EXPECT_EQ(links.InEffect(), nullptr);

  // Current and Overriding are plain pointers into the list, and InEffect prefers Overriding. A
  // link being deleted has to clear them, or InEffect would return freed memory.
  auto* current = static_cast<TDBLink*>(links.Add());
  auto* overriding = static_cast<TDBLink*>(links.Add());
  links.Current = current;
  EXPECT_EQ(links.InEffect(), current);
  links.Overriding = overriding;
  EXPECT_EQ(links.InEffect(), overriding);
  delete overriding;
  EXPECT_EQ(links.Overriding, nullptr);
  EXPECT_EQ(links.InEffect(), current);

  // One link may hold both roles at once, so its deletion has to clear both pointers, not just the
  // first that matches.
  links.Overriding = current;
  delete current;
  EXPECT_EQ(links.Current, nullptr);
  EXPECT_EQ(links.Overriding, nullptr);
  EXPECT_EQ(links.Count(), 0);
}

TEST(LirnRepClasses, StringsCountPlusOne) {
  EXPECT_EQ(StringsCountPlusOne(nullptr), 1);
  TStringList list;
  EXPECT_EQ(StringsCountPlusOne(&list), 1);
  list.Add("a");
  list.Add("b");
  list.Add("c");
  EXPECT_EQ(StringsCountPlusOne(&list), 4);
}

TEST(LirnMarks, NewMarkIsEmptyAndMarksAreKeptInOrder) {
  TMarks marks;
  TMark& first = marks.Add();
  EXPECT_EQ(first.Level, -1);
  EXPECT_EQ(first.Formula, nullptr);
  EXPECT_EQ(first.ForCols, "");
  // The first mark keeps its address when the second is added, so a reference from Add stays
  // usable while the list grows.
  marks.Add().Level = 2;
  EXPECT_EQ(marks.Count(), 2);
  EXPECT_EQ(marks.GetItem(0), &first);
  EXPECT_EQ(marks.GetItem(1)->Level, 2);
  EXPECT_EQ(marks.GetItem(2), nullptr);
  TMarkCases cases;
  EXPECT_EQ(cases.Count(), 0);
  cases.Add();
  EXPECT_NE(cases.GetItem(0), nullptr);
  // A mark's cases start empty and go with it.
  EXPECT_EQ(first.Cases.Count(), 0);
  first.Cases.Add();
  first.Cases.Add();
  EXPECT_EQ(first.Cases.Count(), 2);
  // Frees the marks together with their cases; the reference first must not be used from here on.
  marks.Clear();
}

using LirnCompiledFormula = test::HostTest;

TEST_F(LirnCompiledFormula, RunsAndPassesScriptErrorsOnUnchanged) {
  TCompileCode sum(Root().CompileFormula(nullptr, "Result := 2+3;"));
  EXPECT_EQ(sum.Execute().AsInteger(), 5);

  // The failure of the script's own conversion, with the script's message.
  const std::string expected = RaisedBy([&] { Formula("Result := 'abc' * 1;"); });
  ASSERT_FALSE(expected.empty());
  TCompileCode failing(Root().CompileFormula(nullptr, "Result := 'abc' * 1;"));
  EXPECT_EQ(RaisedBy([&] { failing.Execute(); }), expected);
  // A failed execution does not use the formula up: running it again raises again.
  EXPECT_THROW(failing.Execute(), Exception);
}

}  // namespace
}  // namespace qel
