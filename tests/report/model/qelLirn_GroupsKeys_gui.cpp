// The head, tail, column-numbering, legend and grouping keys run end to end:
// what they leave in the grouping levels of the part and in the run.
// Compiled format strings are fakes that keep their source and markup flag.
#include <tuple>

#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_KeysGroup.h"
#include "report/model/qelLirn_KeysHead.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

using test::TFakeFormat;

// Runs whole scripts through the page-run fixture with the head and group keys registered, then
// reads back the levels, slots and run state they left. Each RunScript starts from a fresh part
// with an empty list of compiled formats, so formats_[0] is the first format of the latest script,
// and a reference taken from Level must be fetched again after the next run.
class LirnGroupsKeysTest : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    test::LirnPageRunTest::SetUp();
    RegisterLirnHeadKeys();
    // Both registrations are needed because scripts here mix head, tail and grouping keys, as in
    // "-GroupBy A Head Seps x y".
    RegisterLirnGroupKeys();
  }

  // A missing level is reported with its index and replaced by dummy_, so the test goes on to its
  // other checks instead of dereferencing null. A fatal ASSERT cannot be used here because the
  // method returns a value.
  TGroupBy& Level(int index) {
    TGroupBy* level = run_->FCurPart->FGroupBys.GetItem(index);
    EXPECT_NE(level, nullptr) << index;
    return level ? *level : dummy_;
  }
  // Level 0 exists without any GroupBy and is counted too, so one GroupBy gives 2.
  int LevelCount() const { return run_->FCurPart->FGroupBys.Count(); }
  // Side 0 is the head and 1 the tail; position 0 takes the first argument of Texts or Frames and
  // 1 the second; part 0, 1 and 2 answer to HFirst, HSequel and HLast.
  const TLayerSlot& Slot(int level, int side, int position, int part) {
    return Level(level).LayerSlots[static_cast<size_t>(LayerSlotIndex(side, position, part))];
  }
  std::string SlotText(int level, int side, int position, int part) {
    const TFakeFormat* fake = Fake(Slot(level, side, position, part).Format);
    return fake ? fake->text : "<none>";
  }

private:
  TGroupBy dummy_;
};

// ---- Which level ----------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, HeadUnderGroupBySetsThatLevelAndAloneLevelZero) {
  // Head and Tail without a dash continue the GroupBy before them and act on level 1. The dashed
  // -Head starts a key of its own and acts on level 0, even though a GroupBy came earlier.
  RunScript("-GroupBy A Head Seps x y Tail Seps t u -Head Seps p q");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(LevelCount(), 2);
  EXPECT_EQ(Level(1).HeadSeps, (std::array<std::string, 2>{"x", "y"}));
  EXPECT_EQ(Level(1).TailSeps, (std::array<std::string, 2>{"t", "u"}));
  EXPECT_TRUE(Level(1).HeadShown);
  EXPECT_TRUE(Level(1).TailShown);
  EXPECT_EQ(Level(0).HeadSeps, (std::array<std::string, 2>{"p", "q"}));
  EXPECT_EQ(Level(0).TailSeps, (std::array<std::string, 2>{"", ""}));
  EXPECT_FALSE(Level(0).TailShown);
  // The last key was the dashed -Head, so the current level has gone back from 1 to 0; the number
  // and the pointer must move together.
  EXPECT_EQ(run_->FCurGroupLevel, 0);
  EXPECT_EQ(run_->FCurGroupBy, &Level(0));
}

// ---- Switches ----------------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, SwitchesTakeTheirRowsDefaultForUnknownWords) {
  using Getter = bool (*)(const TGroupBy&);
  // Lambdas without captures convert to the plain function pointer Getter, which lets each table
  // row name the flag it checks.
  const Getter headShown = [](const TGroupBy& l) { return l.HeadShown; };
  const Getter tailShown = [](const TGroupBy& l) { return l.TailShown; };
  const Getter totalInHead = [](const TGroupBy& l) { return l.ShowTotalInHead; };
  const Getter headInTail = [](const TGroupBy& l) { return l.ShowHeadInTail; };
  const Getter groupText = [](const TGroupBy& l) { return l.ShowGroupText; };
  const Getter useTotal = [](const TGroupBy& l) { return l.UseTotal; };
  // An unknown word gives the default of its own switch: true for Showing and ShowingGroup, false
  // for ShowingTotal, UseTotal and ShowingHead. Letter case does not matter, and of two opposing
  // words the later wins, as in HideGroup ShowGroup.
  const std::tuple<const char*, Getter, bool> cases[] = {
      {"-Head", headShown, true},
      {"-Head Showing Maybe", headShown, true},
      {"-Head Showing off", headShown, false},
      {"-Head Hide", headShown, false},
      {"-Head ShowingTotal Maybe", totalInHead, false},
      {"-Head ShowingTotal YES", totalInHead, true},
      {"-Head ShowTotal", totalInHead, true},
      {"-Head", groupText, true},
      {"-Head ShowingGroup x", groupText, true},
      {"-Head ShowingGroup No", groupText, false},
      {"-Head HideGroup", groupText, false},
      {"-Head HideGroup ShowGroup", groupText, true},
      {"-Head UseTotal On", useTotal, true},
      {"-Head UseTotal x", useTotal, false},
      {"-Tail Showing x", tailShown, true},
      {"-Tail Showing False", tailShown, false},
      {"-Tail Hide", tailShown, false},
      {"-Tail ShowingHead x", headInTail, false},
      {"-Tail ShowingHead On", headInTail, true},
      {"-Tail ShowHead", headInTail, true},
  };
  for (const auto& [script, get, expected] : cases) {
    RunScript(script);
    EXPECT_FALSE(LirnRunFailed) << script;
    EXPECT_EQ(get(Level(0)), expected) << script;
  }
}

// ---- ROWSLESS ----------------------------------------------------------------------------

struct TRowsLessCase {
  const char* script;
  // Matters only for DelIfCantHide, which becomes Hide or Del according to the report type.
  TRepType type;
  int rule;  // the rule set; the others stay empty
  TLessCond cond;
  // No rule has index -1, so a case that leaves this out expects one rule only.
  int rule2 = -1;
  TLessCond cond2{};
};

// Head rules start at index 0 and tail rules at 4; rules without ForRows lie 2 further on. Each of
// these kinds has two slots, so a plain head rule goes to 2 and then 3, and a plain tail rule to
// 6.
TEST_F(LirnGroupsKeysTest, RowsLessRulesGoToTheirKindAndSlot) {
  // With three plain head rules the third overwrites the second, leaving 1 Hide in slot 2 and 3
  // Del in slot 3. A rule whose action is None leaves its slot free, so the next one lands there.
  // In ForParts each layer sets the bit of its number: HText1 and hhead give 1 + 2 = 0x3, while a
  // "+2" suffix, unknown names and empty entries add nothing.
  const TRowsLessCase cases[] = {
      {"-Head RowsLess 3 Hide", rtText, 2, {rhtHide, 3, 0}},
      {"-Head RowsLess 3 Hide ForRows Exist", rtText, 0, {rhtHide, 3, 0}},
      {"-Head RowsLess 3 Hide ForRows All", rtText, 0, {rhtHide, 3, 0}},
      {"-Head RowsLess 3 Hide ForRows x", rtText, 0, {rhtHide, 3, 0}},
      {"-Tail RowsLess 2 Show", rtText, 6, {rhtShow, 2, 0}},
      {"-Tail RowsLess 2 Show ForRows exist", rtText, 4, {rhtShow, 2, 0}},
      {"-Head RowsLess 1 Hide RowsLess 2 Show RowsLess 3 Del", rtText, 2, {rhtHide, 1, 0}, 3,
       {rhtDel, 3, 0}},
      {"-Head RowsLess 1 None RowsLess 2 Hide", rtText, 2, {rhtHide, 2, 0}},
      {"-Head RowsLess 1 x", rtText, 2, {rhtNone, 1, 0}},
      {"-Head RowsLess 4 Hide ForParts \"HText1,hhead\"", rtText, 2, {rhtHide, 4, 0x3}},
      {"-Tail RowsLess 4 Hide ForParts \"TTotal+2,x,,Body\"", rtText, 6,
       {rhtHide, 4, (1u << glTTotal) | (1u << glBody)}},
      {"-Head RowsLess 5 DelIfCantHide", rtHExcel, 2, {rhtHide, 5, 0}},
      {"-Head RowsLess 5 DelIfCantHide", rtText, 2, {rhtDel, 5, 0}},
      {"-Tail RowsLess 5 DelIfCantHide", rtHTML, 6, {rhtDel, 5, 0}},
  };
  for (const TRowsLessCase& c : cases) {
    RunScript(c.script, c.type);
    EXPECT_FALSE(LirnRunFailed) << c.script;
    const auto& rules = Level(0).RowsLessRules;
    // All the rules are compared, not just the expected ones, so a rule that also lands in a
    // neighbouring slot fails the case.
    for (int i = 0; i < static_cast<int>(rules.size()); ++i) {
      const TLessCond expected = i == c.rule ? c.cond : i == c.rule2 ? c.cond2 : TLessCond{};
      EXPECT_EQ(rules[static_cast<size_t>(i)].Action, expected.Action) << c.script << " " << i;
      EXPECT_EQ(rules[static_cast<size_t>(i)].Rows, expected.Rows) << c.script << " " << i;
      EXPECT_EQ(rules[static_cast<size_t>(i)].Parts, expected.Parts) << c.script << " " << i;
    }
  }
}

TEST_F(LirnGroupsKeysTest, AThousandLayersInOneListAreRead) {
  std::string list;
  // Even positions hold TText2 and odd ones x, so 500 known names all set the same bit and 500
  // unknown ones set none.
  for (int i = 0; i < 1000; ++i) list += (i ? "," : "") + std::string(i % 2 ? "x" : "TText2");
  RunScript("-Tail RowsLess 1 Hide ForParts \"" + list + "\" -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Level(0).RowsLessRules[6].Parts, 1u << glTText2);
  // The key after the list still runs, which shows that the long list was consumed as a single
  // argument and reading went on behind it.
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

// ---- TEXTS and FRAMES --------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, TextsFillTheSlotsOfTheirPositionAndParts) {
  RunScript("-Head Texts \"\" after");
  EXPECT_FALSE(LirnRunFailed);
  // No part word was given, so the text goes to the first, sequel and last part alike.
  for (int part = 0; part < 3; ++part) {
    EXPECT_EQ(Slot(0, 0, 0, part).Format, nullptr) << part;
    EXPECT_EQ(SlotText(0, 0, 1, part), "after") << part;
    EXPECT_EQ(Slot(0, 0, 1, part).Format, Slot(0, 0, 1, 0).Format) << part;  // one object
  }
  EXPECT_TRUE(Fake(Slot(0, 0, 1, 0).Format)->markup);
  // Giving texts for the head switches the automatic group text off. The tail flag below stays
  // false because it follows the tail's texts alone.
  EXPECT_FALSE(Level(0).ShowGroupText);
  EXPECT_FALSE(run_->FTailTextsSet);

  // The sequel gets its own text, the last part shares it, the first keeps
  // the text it had; the object the three shared is still held, not freed.
  RunScript("-Head Texts one \"\" Texts two \"\" HSequel HLast");
  EXPECT_EQ(SlotText(0, 0, 0, 0), "one");
  EXPECT_EQ(SlotText(0, 0, 0, 1), "two");
  EXPECT_EQ(Slot(0, 0, 0, 2).Format, Slot(0, 0, 0, 1).Format);
  EXPECT_EQ(Slot(0, 1, 0, 0).Format, nullptr);  // the tail's slots are apart
  EXPECT_TRUE(freed_.empty());

  // New texts for every part free each replaced object once.
  RunScript("-Head Texts one \"\" Texts two \"\" HSequel HLast Texts three \"\"");
  // Formats are listed in the order they were compiled: "one" is 0, "two" is 1 and "three" is 2.
  TFormatCommands* firstOne = reinterpret_cast<TFormatCommands*>(formats_[0].get());
  TFormatCommands* firstTwo = reinterpret_cast<TFormatCommands*>(formats_[1].get());
  // The whole list is compared, so count and order both matter. "two" sat in the sequel and the
  // last slot yet appears once: it may be freed only when its last holder lets go, otherwise it
  // would be freed twice.
  EXPECT_EQ(freed_, (std::vector<TFormatCommands*>{firstOne, firstTwo}));
  for (int part = 0; part < 3; ++part) EXPECT_EQ(SlotText(0, 0, 0, part), "three") << part;
}

TEST_F(LirnGroupsKeysTest, FramesNameSlotsAndReplaceTheGroupText) {
  // Frames comes after ShowingGroup On and still switches the group text off, so the explicit
  // switch does not survive it.
  RunScript("-Head ShowingGroup On Frames \"\" \"\"");
  EXPECT_FALSE(Level(0).ShowGroupText);
  EXPECT_EQ(Slot(0, 0, 0, 0).FrameName, "");

  // A slot holds either a text or a frame. "old" was given to HFirst only, so when the frame takes
  // that slot the text has no holder left and is freed; the sequel, not named by Frames, gets no
  // frame.
  RunScript("-Head Texts old \"\" HFirst Frames Cover \"\" HFirst HLast");
  EXPECT_EQ(Slot(0, 0, 0, 0).FrameName, "Cover");
  EXPECT_EQ(Slot(0, 0, 0, 0).Format, nullptr);
  EXPECT_EQ(Slot(0, 0, 0, 2).FrameName, "Cover");
  EXPECT_EQ(Slot(0, 0, 0, 1).FrameName, "");
  // Fatal on purpose, since the next line reads formats_[0].
  ASSERT_EQ(formats_.size(), 1u);
  EXPECT_TRUE(Freed(reinterpret_cast<TFormatCommands*>(formats_[0].get())));

  // The flag follows the current tail's contents: a later -Tail starts over and drops it, although
  // the same script had set a text before.
  const std::tuple<const char*, bool> tails[] = {
      {"-Tail Frames \"\" \"\"", false},
      {"-Tail Frames \"\" F", true},
      {"-Tail Texts t \"\"", true},
      {"-Tail Texts t \"\" -Tail", false},
  };
  for (const auto& [script, set] : tails) {
    RunScript(script);
    EXPECT_EQ(run_->FTailTextsSet, set) << script;
  }
  // HSequel works for the tail as well; the second argument goes to side 1, position 1, part 1,
  // and the first part is left alone.
  RunScript("-Tail Frames \"\" F HSequel");
  EXPECT_EQ(Slot(0, 1, 1, 1).FrameName, "F");
  EXPECT_EQ(Slot(0, 1, 1, 0).FrameName, "");
}

// ---- Recorded cell settings ---------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, CellSettingsRecordTheParameterItsArgumentsAndSides) {
  // Words are counted from 0, the key included: Head 0, Color 1, "A,B" 2, red 3, Border 4, A 5 and
  // so on. ArgPos is the index of the first argument, so the four head settings record 2, 5, 8 and
  // 13.
  RunScript(
      "-Head Color \"A,B\" red Border A 1 Border B 2 Left Top Marg C 3 -Tail BorderColor A red "
      "Right Bottom Size B 12 -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
  const TGroupBy& level = Level(0);
  // The counts are checked fatally before the records are read by index.
  ASSERT_EQ(level.CellSettingCount[0], 4);
  ASSERT_EQ(level.CellSettingCount[1], 2);
  const auto& head = level.CellSettings[0];
  // Sides is a mask of Left 1, Top 2, Right 4 and Bottom 8. Border B with Left Top gives 1 + 2 =
  // 3; Border or Marg without a side word means all four, 15; Color has no sides and records 0.
  const std::tuple<std::int32_t, std::int32_t, int> expectedHead[] = {
      {parHeadColor, 2, 0}, {parHeadBorder, 5, 15}, {parHeadBorder, 8, 3}, {parHeadMarg, 13, 15}};
  for (int i = 0; i < 4; ++i) {
    const auto& [param, pos, sides] = expectedHead[i];
    EXPECT_EQ(head[static_cast<size_t>(i)].Param, param) << i;
    EXPECT_EQ(head[static_cast<size_t>(i)].ArgPos, pos) << i;
    EXPECT_EQ(head[static_cast<size_t>(i)].Sides, sides) << i;
  }
  // A record keeps a position in the script rather than the text itself, so whoever uses it must
  // read the argument back from the same parameters.
  EXPECT_EQ(pars_->GetText(head[3].ArgPos), "C");
  const auto& tail = level.CellSettings[1];
  EXPECT_EQ(tail[0].Param, parTailBorderColor);
  // Right and Bottom give 4 + 8 = 12.
  EXPECT_EQ(tail[0].Sides, 12);
  EXPECT_EQ(pars_->GetText(tail[0].ArgPos), "A");
  EXPECT_EQ(tail[1].Param, parTailSize);
  EXPECT_EQ(tail[1].Sides, 0);

  // A second HEAD starts the head's records over; the tail's stay.
  RunScript("-Head Color A red -Tail Color A red -Head");
  EXPECT_EQ(Level(0).CellSettingCount[0], 0);
  EXPECT_EQ(Level(0).CellSettingCount[1], 1);
}

TEST_F(LirnGroupsKeysTest, ASideHoldsTwoHundredCellSettings) {
  std::string script = "-Head";
  // Fills the head's table exactly to its limit, each record with the Left side only.
  for (int i = 0; i < MaxCellSettings; ++i) script += " Border A 1 Left";
  RunScript(script + " Border A 1 Top Color B red -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Level(0).CellSettingCount[0], MaxCellSettings);
  // The Border that no longer fits carries Top. Had its side word been added to the last stored
  // record, Sides would be 1 + 2 = 3 instead of 1.
  EXPECT_EQ(Level(0).CellSettings[0][MaxCellSettings - 1].Sides, 1);  // not the ignored one's
  EXPECT_EQ(Level(0).CellSettingCount[1], 0);
  // Settings beyond the limit are dropped but their arguments are still consumed, otherwise the
  // following key would not be reached properly.
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

// ---- Legend --------------------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, TheTotalLegend) {
  // A tail without a Legend word still gets one: the built-in text, compiled without markup and
  // aligned right. A legend given in the script is compiled with markup, as the next script shows.
  RunScript("-Tail");
  const TGroupBy& plain = Level(0);
  ASSERT_TRUE(plain.LegendSet);
  ASSERT_NE(Fake(plain.LegendFormat), nullptr);
  EXPECT_EQ(Fake(plain.LegendFormat)->text, "Итого:");
  EXPECT_FALSE(Fake(plain.LegendFormat)->markup);
  EXPECT_EQ(plain.LegendProps.HAlign, haRight);
  EXPECT_EQ(plain.LegendFrom, 0);
  EXPECT_EQ(plain.LegendTo, 0);

  RunScript("-Tail Legend \"Всего\" From 2 To 3 LegColor red LegAlign Middle -Let Z 1");
  const TGroupBy& given = Level(0);
  ASSERT_NE(Fake(given.LegendFormat), nullptr);
  EXPECT_EQ(Fake(given.LegendFormat)->text, "Всего");
  EXPECT_TRUE(Fake(given.LegendFormat)->markup);
  EXPECT_EQ(given.LegendFrom, 2);
  EXPECT_EQ(given.LegendTo, 3);
  EXPECT_EQ(given.LegendProps.FontColor, ColorByName("red"));
  EXPECT_EQ(given.LegendProps.VAlign, vaMiddle);
  EXPECT_EQ(given.LegendProps.HAlign, haRight);  // a vertical word leaves it
  // Only the given text was compiled; the built-in one is added when no legend was set, not
  // compiled first and then replaced.
  EXPECT_EQ(formats_.size(), 1u);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");

  // A later TAIL keeps the text and starts the legend's cell over.
  RunScript("-Tail Legend Sum From 2 LegColor red -Tail");
  EXPECT_EQ(Fake(Level(0).LegendFormat)->text, "Sum");
  EXPECT_EQ(Level(0).LegendFrom, 0);
  // -1 is the colour of a cell that was given none, so the red from the first -Tail is gone while
  // its text stays.
  EXPECT_EQ(Level(0).LegendProps.FontColor, -1);
  EXPECT_EQ(Level(0).LegendProps.HAlign, haRight);
  EXPECT_TRUE(freed_.empty());

  // A second legend frees the first and forgets its columns; a totals row
  // in the head needs a legend.
  RunScript("-Tail Legend a From 2 To 3 Legend b");
  EXPECT_TRUE(Freed(reinterpret_cast<TFormatCommands*>(formats_[0].get())));
  EXPECT_EQ(Fake(Level(0).LegendFormat)->text, "b");
  EXPECT_EQ(Level(0).LegendFrom, 0);
  EXPECT_EQ(Level(0).LegendTo, 0);
  RunScript("-Head ShowTotal");
  EXPECT_EQ(Fake(Level(0).LegendFormat)->text, "Итого:");
  // The counterpart to ShowTotal: a head whose totals row is switched off, in a script without a
  // tail, gets no legend.
  RunScript("-Head ShowingTotal Off");
  EXPECT_FALSE(Level(0).LegendSet);
}

TEST_F(LirnGroupsKeysTest, LegendCellProperties) {
  // The word itself picks the axis. Middle and bottom set the vertical alignment and leave the
  // default right; Left replaces it; an unknown word clears the horizontal alignment instead of
  // keeping the default.
  const std::tuple<const char*, THAlign, TVAlign, TWrap> aligns[] = {
      {"-Tail Legend L LegAlign Middle", haRight, vaMiddle, wNoSet},
      {"-Tail Legend L LegAlign bottom", haRight, vaBottom, wNoSet},
      {"-Tail Legend L LegAlign Left", haLeft, vaNoSet, wNoSet},
      {"-Tail Legend L LegAlign x", haNoSet, vaNoSet, wNoSet},
      {"-Tail Legend L LegWrap Wrap", haRight, vaNoSet, wWrap},
      {"-Tail Legend L LegWrap Cut", haRight, vaNoSet, wNoWrap},
  };
  for (const auto& [script, hAlign, vAlign, wrap] : aligns) {
    RunScript(script);
    EXPECT_EQ(Level(0).LegendProps.HAlign, hAlign) << script;
    EXPECT_EQ(Level(0).LegendProps.VAlign, vAlign) << script;
    EXPECT_EQ(Level(0).LegendProps.Wrap, wrap) << script;
  }

  RunScript(
      "-Tail Legend L LegFont Arial LegSize 9.25 LegStyle BU LegRotate x LegBgColor 255 "
      "LegBorder 1 Left LegBorder 2 Right LegMarg 3 LegBorderStyle Double Top");
  const TCellProp& props = Level(0).LegendProps;
  EXPECT_EQ(props.FontName, "Arial");
  // Font sizes are kept in half points as whole numbers: 9.25 gives 18.5, stored as 18.
  EXPECT_EQ(props.FontSize, 18);
  EXPECT_EQ(props.FontStyle, 9);
  EXPECT_TRUE(props.StyleGiven);
  // A rotation that is not a number becomes 0 and does not end the run, unlike an unreadable size.
  EXPECT_EQ(props.Rotation, 0);
  EXPECT_EQ(props.BgColor, 255);
  // Widths are given in points and kept in twips, 20 to the point, in the order left, top, right,
  // bottom: 1 becomes 20 and 2 becomes 40. -1 marks a side that was not given. LegMarg 3 names no
  // side, so all four margins become 60.
  EXPECT_EQ(props.BorderWidth, (std::array<std::int16_t, 4>{20, -1, 40, -1}));
  EXPECT_EQ(props.Margin, (std::array<std::int16_t, 4>{60, 60, 60, 60}));
  EXPECT_EQ(props.BorderStyle, (std::array<TLineStyle, 4>{lsNone, lsDouble, lsNone, lsNone}));

  RunScript(
      "-Tail Legend L LegBorderColor red LegBorderColor nothing Left -Tail Legend L "
      "LegBorder 2000 Bottom");
  // 2000 points would be 40000 twips, more than 16 bits can hold, so the width stops at 32767
  // instead of wrapping to a negative number.
  EXPECT_EQ(Level(0).LegendProps.BorderWidth, (std::array<std::int16_t, 4>{-1, -1, -1, 32767}));
  RunScript("-Tail Legend L LegBorderColor red LegBorderColor nothing Left");
  const std::int32_t red = ColorByName("red");
  // The unknown colour name clears only the side it names; the other three keep the red set
  // before.
  EXPECT_EQ(Level(0).LegendProps.BorderColor,
            (std::array<std::int32_t, 4>{NoColor, red, red, red}));
  // Without its value at the end of the script: no colour on every side.
  RunScript("-Tail Legend L LegBorderColor red LegBorderColor");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Level(0).LegendProps.BorderColor,
            (std::array<std::int32_t, 4>{NoColor, NoColor, NoColor, NoColor}));
  // The side bits are the key's own: they never reach the next key.
  RunScript("-Tail Legend L LegBorder 1 Left -Let Z 1");
  // The two entries are the -Tail key and the -Let key after it. Flags left over from the first
  // would be misread as words given to the second.
  EXPECT_EQ(pars_->History[0].Flags, 0x8);
  EXPECT_EQ(pars_->History[1].Flags, 0);
}

// ---- Column numbering ----------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, TheNumberingRow) {
  // The word alone shows the row with a default cell and built-in separators.
  RunScript("-Head NumCols");
  EXPECT_TRUE(Level(0).ShowNumCols);
  EXPECT_EQ(Level(0).NumColsProps, DefaultCellProp);
  EXPECT_EQ(Level(0).NumColsSeps, (std::array<std::string, 2>{"", "--"}));
  EXPECT_EQ(fontNames_, (std::vector<std::string>{""}));

  RunScript(
      "-Head NumCols NCFont Courier NCSize 9.5 NCStyle I NCRotate 90 NCColor red NCBgColor $FF "
      "NCSeps \"=\" \"-\" NCBorder 1 Top NCMarg 2 NCBorderStyle Dotted Left Bottom "
      "NCBorderColor 16 -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  const TCellProp& props = Level(0).NumColsProps;
  // Exactly one name is recorded: with NCFont given, the default font is not looked up as well.
  EXPECT_EQ(fontNames_, (std::vector<std::string>{"Courier"}));
  // In half points again, 9.5 gives 19 without loss. The same twip rule gives 20 for the top
  // border and 40 for each margin, and $FF is read as hexadecimal 255.
  EXPECT_EQ(props.FontSize, 19);
  EXPECT_EQ(props.FontStyle, 2);
  EXPECT_EQ(props.Rotation, 90);
  EXPECT_EQ(props.FontColor, ColorByName("red"));
  EXPECT_EQ(props.BgColor, 255);
  EXPECT_EQ(Level(0).NumColsSeps, (std::array<std::string, 2>{"=", "-"}));
  EXPECT_EQ(props.BorderWidth, (std::array<std::int16_t, 4>{-1, 20, -1, -1}));
  EXPECT_EQ(props.Margin, (std::array<std::int16_t, 4>{40, 40, 40, 40}));
  // Left and Bottom are the first and last entries of the side order, so the two in between stay
  // lsNone.
  EXPECT_EQ(props.BorderStyle, (std::array<TLineStyle, 4>{lsDotted, lsNone, lsNone, lsDotted}));
  EXPECT_EQ(props.BorderColor, (std::array<std::int32_t, 4>{16, 16, 16, 16}));
  EXPECT_EQ(Level(0).LegendProps, DefaultCellProp);  // the legend is apart
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");

  // A later HEAD hides the row again and clears its cell.
  RunScript("-Head NumCols NCSize 12 -Head");
  EXPECT_FALSE(Level(0).ShowNumCols);
  EXPECT_EQ(Level(0).NumColsProps, DefaultCellProp);
  RunScript("-Head NumCols NCRotate x");
  EXPECT_EQ(Level(0).NumColsProps.Rotation, 0);
}

// ---- Breaks --------------------------------------------------------------------------------

struct TBreakCase {
  const char* script;
  TBreakType kind;
  // Signed number of rows written after the position word; 0 when it is missing or unreadable.
  std::int32_t offset;
  const char* sheetName;  // nil: no sheet-name format
};

TEST_F(LirnGroupsKeysTest, BreakPositionsAndKinds) {
  // Only a plus or minus followed by a number makes an offset, and blanks around it are allowed;
  // "+x" and "*3" give 0 without an error. An unknown kind gives btNone but keeps the offset,
  // while None and Before leave both unset. A sheet name follows the colon, and without one the
  // built-in numbered name is used.
  const TBreakCase cases[] = {
      {"-Break AfterAll+2 Page", btPage, 2, nullptr},
      {"-Break AfterAll-1 Page", btPage, -1, nullptr},
      {"-Break AfterAll Page", btPage, 0, nullptr},
      {"-Break \"AfterAll + 7 \" File", btFile, 7, nullptr},
      {"-Break AfterAll+x Page", btPage, 0, nullptr},
      {"-Break AfterAll*3 Page", btPage, 0, nullptr},
      {"-Break afterall+1 x", btNone, 1, nullptr},
      {"-Break None Page", btNone, 0, nullptr},
      {"-Break Before+1 Page", btNone, 0, nullptr},
      {"-Break AfterAll Sheet:Totals", btSheet, 0, "Totals"},
      {"-Break AfterAll Sheet", btSheet, 0, "Лист[?SheetNum]"},
      {"-Break AfterAll Sheet:", btSheet, 0, "Лист[?SheetNum]"},
  };
  for (const TBreakCase& c : cases) {
    // The appended key proves that Break consumed the right number of words, also where its
    // position or kind was not recognised.
    RunScript(std::string(c.script) + " -Let Z 1");
    EXPECT_FALSE(LirnRunFailed) << c.script;
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1") << c.script;
    EXPECT_EQ(Level(0).BreakKind, c.kind) << c.script;
    EXPECT_EQ(Level(0).BreakOffset, c.offset) << c.script;
    const TFakeFormat* sheet = Fake(Level(0).SheetNameFormat);
    if (c.sheetName) {
      ASSERT_NE(sheet, nullptr) << c.script;
      EXPECT_EQ(sheet->text, c.sheetName) << c.script;
      // Sheet names are compiled as plain text, without markup.
      EXPECT_FALSE(sheet->markup) << c.script;
    } else {
      EXPECT_EQ(sheet, nullptr) << c.script;
    }
  }

  // As with Head, the undashed Break belongs to the GroupBy before it and the dashed one to level
  // 0; neither disturbs the other.
  RunScript("-GroupBy A Break AfterAll Sheet -Break AfterAll Page");
  EXPECT_EQ(Level(1).BreakKind, btSheet);
  EXPECT_NE(Level(1).SheetNameFormat, nullptr);
  EXPECT_EQ(Level(0).BreakKind, btPage);
  // A new Break on the same level clears the earlier sheet name and frees its format, so nothing
  // of the first break is left behind.
  RunScript("-Break AfterAll Sheet -Break None");
  EXPECT_EQ(Level(0).SheetNameFormat, nullptr);
  EXPECT_TRUE(Freed(reinterpret_cast<TFormatCommands*>(formats_[0].get())));
}

// ---- Levels --------------------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, GroupByAddsLevelsAndOneEachRowLevel) {
  // Three GroupBy keys plus level 0 make four levels. The word is matched in any letter case, and
  // the second EachRow still adds level 3 but EachRowLevel stays at the first one, 2.
  RunScript("-GroupBy \"A.REGION\" -GroupBy eachrow -GroupBy EachRow");
  ASSERT_EQ(LevelCount(), 4);
  EXPECT_EQ(Level(1).GroupFields, "A.REGION");
  EXPECT_EQ(Level(2).GroupFields, "eachrow");
  EXPECT_EQ(run_->FCurPart->FGroupBys.EachRowLevel, 2);
  EXPECT_EQ(run_->FCurGroupLevel, 3);
  EXPECT_EQ(run_->FCurGroupBy, &Level(3));
  EXPECT_FALSE(Level(3).HeadShown);
}

TEST_F(LirnGroupsKeysTest, OutlineVisibilityAndConditionsOfALevel) {
  // Level follows the same rule: alone it marks level 0, under a GroupBy only that group.
  RunScript("-Level");
  EXPECT_TRUE(Level(0).InOutline);
  RunScript("-GroupBy A Level");
  EXPECT_FALSE(Level(0).InOutline);
  EXPECT_TRUE(Level(1).InOutline);

  // Everything after the third GroupBy acts on level 3. Each InLevel pairs a level with the action
  // that follows it, and all four pairs belong to the single RowsIf condition.
  RunScript(
      "-GroupBy A -GroupBy B -GroupBy C Level Rows DelIfCantHide From HHead+1 To TTotal+2 "
      "RowsIf \"2>1\" InLevel CurLevel Hide InLevel Body Del InLevel x Show InLevel 2 "
      "DelIfCantHide");
  EXPECT_FALSE(LirnRunFailed);
  TGroupBy& level = Level(3);
  EXPECT_TRUE(level.InOutline);
  EXPECT_EQ(level.RowsHide, rhtDel);  // a text report cannot hide rows
  EXPECT_EQ(level.LayerFrom, glHHead);
  // The number after the layer name is split off: HHead+1 is stored as layer glHHead and start
  // number 1, TTotal+2 as glTTotal and end number 2.
  EXPECT_EQ(level.OutlineStartNum, 1);
  EXPECT_EQ(level.LayerTo, glTTotal);
  EXPECT_EQ(level.OutlineEndNum, 2);
  EXPECT_TRUE(run_->FCurPart->FRowsIfUsed);
  ASSERT_EQ(level.HideConds.size(), 1u);
  const TLevelHideCond& cond = level.HideConds[0];
  ASSERT_NE(cond.Condition, nullptr);
  EXPECT_TRUE(cond.Condition->Execute().AsBoolean());
  // CurLevel is resolved to 3, the level being described; Body is -1, the value SetLayerRowHide
  // takes for the body alone; a word that names no level gives -2; a number is taken as it stands.
  // DelIfCantHide is already resolved to Del for a text report.
  const std::vector<std::pair<TRowHideType, std::int32_t>> expected = {
      {rhtHide, 3}, {rhtDel, -1}, {rhtShow, -2}, {rhtDel, 2}};
  ASSERT_EQ(cond.Levels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(cond.Levels[i].Action, expected[i].first) << i;
    EXPECT_EQ(cond.Levels[i].Level, expected[i].second) << i;
  }

  RunScript("-Level Rows DelIfCantHide Hide", rtHExcel);
  EXPECT_EQ(Level(0).RowsHide, rhtHide);
  EXPECT_FALSE(run_->FCurPart->FRowsIfUsed);
  // Without the trailing Hide the result is the same, so it is the report type that turns
  // DelIfCantHide into Hide here.
  RunScript("-Level Rows DelIfCantHide", rtHExcel);
  EXPECT_EQ(Level(0).RowsHide, rhtHide);
}

TEST_F(LirnGroupsKeysTest, RowLimitsContinuationAndPageBreaks) {
  // An unknown action word falls back to starting a new group. A limit in Rows records the deepest
  // limited level but leaves FGroupRowLimits off; SubRows switches it on, as the scripts below
  // show.
  RunScript("-GroupBy A Max Rows 3 Foo");
  EXPECT_EQ(Level(1).MaxMeasure, rgmRows);
  EXPECT_EQ(Level(1).MaxCount, 3);
  EXPECT_EQ(Level(1).MaxAction, rgaNewGroup);
  EXPECT_EQ(run_->FCurPart->FDeepestMinMaxLevel, 1);
  EXPECT_FALSE(run_->FCurPart->FGroupRowLimits);

  RunScript("-GroupBy A Max SubRows 4 DelIfCantHide -GroupBy B Min Rows 2");
  EXPECT_EQ(Level(1).MaxMeasure, rgmSubRows);
  // Unlike Rows and RowsLess, Max keeps DelIfCantHide as an action of its own instead of resolving
  // it by report type.
  EXPECT_EQ(Level(1).MaxAction, rgaDelIfCantHide);
  EXPECT_EQ(Level(2).MinMeasure, rgmRows);
  EXPECT_EQ(Level(2).MinCount, 2);
  EXPECT_TRUE(run_->FCurPart->FGroupRowLimits);
  EXPECT_EQ(run_->FCurPart->FDeepestMinMaxLevel, 2);

  // The dashed Min limits level 0. Level 1 exists but has no limit, so the deepest limited level
  // is 0 and not the deepest level there is.
  RunScript("-GroupBy A -Min Pages 3");
  EXPECT_EQ(static_cast<std::int32_t>(Level(0).MinMeasure), -4);
  EXPECT_EQ(Level(0).MinCount, 3);
  EXPECT_EQ(Level(1).MinCount, 0);
  EXPECT_EQ(run_->FCurPart->FDeepestMinMaxLevel, 0);
  RunScript("-Min SubRows 2");
  EXPECT_TRUE(run_->FCurPart->FGroupRowLimits);

  RunScript("-GroupBy A Continue NextPart");
  EXPECT_TRUE(Level(1).ContinueNextPart);
  EXPECT_TRUE(run_->FContinuePart);
  EXPECT_TRUE(run_->FContinueNext);
  // Any other word leaves the level's flag and the run's FContinueNext off.
  RunScript("-GroupBy A Continue Later");
  EXPECT_FALSE(Level(1).ContinueNextPart);
  EXPECT_FALSE(run_->FContinueNext);

  RunScript("-BreakPage maybenext -NoCol");
  EXPECT_TRUE(run_->FBreakPageMayBeNext);
  EXPECT_FALSE(run_->FCurPart->FShowColNames);
  RunScript("-BreakPage Now");
  EXPECT_FALSE(run_->FBreakPageMayBeNext);
}

// ---- Bad input ------------------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, ConversionErrorsEndTheRunNamingTheirToken) {
  // The expected message is taken from the real conversion, so the test does not depend on a
  // copied wording.
  const auto notInt = [](const char* text) {
    return ConversionMessage([text] { StrToInt(text); });
  };
  // The error names the keyword whose value failed, with its index counted from 0, not the bad
  // value: RowsLess is word 1, and From below is word 3 after Tail, Legend and a.
  ExpectConversionError("-Head RowsLess x Hide", notInt("x"), "1 RowsLess");
  ExpectConversionError("-Tail Legend a From x", notInt("x"), "3 From");
  ExpectConversionError("-Head NumCols NCSize big",
                        ConversionMessage([] { StrToFloatDot("big"); }), "2 NCSize");
  // Row counts must be whole numbers, so 2.5 fails here although font sizes accept fractions.
  ExpectConversionError("-Min Rows 2.5", notInt("2.5"), "1 Rows");
  ExpectConversionError("-GroupBy A Max Rows x Hide", notInt("x"), "3 Rows");
  // As the last word, without its value, the width cannot be read: the
  // run ends and nothing is written.
  RunScript("-Tail Legend L LegBorder 1 LegBorder");
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.back().Text,
            "Ошибка: " + ConversionMessage([] { StrToMeasure("", muPoint, muTwip, 89); }) +
                "\r\nПараметр: 5 LegBorder");
  // These 20 twips come from the first LegBorder 1, which names no side. What was read before the
  // error stays in the level.
  EXPECT_EQ(Level(0).LegendProps.BorderWidth, (std::array<std::int16_t, 4>{20, 20, 20, 20}));
}

// ---- Registration ------------------------------------------------------------------------

TEST_F(LirnGroupsKeysTest, EveryRowOfTheseKeysHasItsHandlers) {
  // Both ends are included. The check relies on the declared order of TKeys: a key added inside
  // one of these ranges is covered at once, while one placed outside them is not.
  auto in = [](TKeys key, TKeys first, TKeys last) { return key >= first && key <= last; };
  // The list may also hold keys that this fixture does not register, so only those inside the
  // three ranges count as failures.
  for (const TKeys key : KeysMissingHandlers()) {
    EXPECT_FALSE(in(key, keyFrame, parTailSHOWHEAD)) << KeyName(key);
    EXPECT_FALSE(in(key, parColSpanBorder, parColSpanMargLeft)) << KeyName(key);
    EXPECT_FALSE(in(key, keyBreak, keyNOCOL)) << KeyName(key);
  }
}

}  // namespace
}  // namespace qel
