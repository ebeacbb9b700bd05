// The recorded column keys run end to end through RunLirn: the flags they
// leave in their history entries, their hot references, the prepared
// arguments, the row-height rules, the default font, the column keys and
// the document options. Formulas compile in the real script host; format
// strings go through the identity evaluator of the fixture.
#include <cstdlib>
#include <functional>
#include <tuple>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_KeysCols.h"
#include "report/engine/qelLirn_KeysFlow.h"
#include "report/engine/qelLirn_KeysMes.h"
#include "report/engine/qelLirn_KeysStyle.h"
#include "report/engine/qelLirn_KeysWidth.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_Values.h"
#include "script/qelcodeh.h"
#include "core/qelcls.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

// One registration of the default font.
struct TFontCall {
  std::string name;
  std::int32_t size, style;
  // Both are stored as the service receives them, so a test can tell a full registration from a
  // name-only one.
  bool nameOnly, inFront;
  bool operator==(const TFontCall&) const = default;
};

// Replaces process-wide state for each test: the root environment, the modal hook and the text
// size service. The first two are saved in SetUp and put back in TearDown, so a new global
// replaced here needs the same pair of steps.
class LirnColKeysTest : public test::LirnRunTest {
protected:
  void SetUp() override {
    test::LirnRunTest::SetUp();
    char pattern[] = "/tmp/lirncolkeysXXXXXX";
    // mkdtemp rewrites the X characters in place, so the pattern has to be a writable array and is
    // copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    root_ = StartScriptHost();
    // These calls install the key handlers. The registration test at the end finds a key without
    // handlers if one of them is dropped.
    RegisterLirnFlowKeys();
    RegisterLirnMesKeys();
    RegisterRepClassesKeyHandlers();
    RegisterLirnKeyFlags();
    RegisterLirnWidthKeys();
    RegisterLirnColsKeys();
    RegisterLirnStyleKeys();
    // Answers each modal request with OK, so a script that raises a dialog does not wait for a
    // user.
    savedHook_ = SetModalHook([](TModalRequest&) { return Integer(mrOk); });
    // Records each font registration instead of performing it. The lambda returns the address of a
    // fixture member, so the pointer is valid only while the test object lives.
    LirnServices().FindOrAddTextSize = [this](TRF*, const std::string& name, std::int32_t size,
                                              std::int32_t style, bool nameOnly, bool inFront) {
      fonts_.push_back({name, size, style, nameOnly, inFront});
      return &textSize_;
    };
  }
  void TearDown() override {
    SetModalHook(savedHook_);
    test::LirnRunTest::TearDown();
    // The global is put back before env_ is deleted, so RootEnv does not point to a destroyed
    // object.
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Runs the script with its messages going to a file, so that no window
  // shows and no pause waits.
  TRF* RunScript(const std::string& script) {
    // The run is created with an empty script first, so the output file and the screen flag are in
    // place before RunLirn executes the real text. Results of an earlier script are not carried
    // over: the tests expect lists such as FPrepArgsKeys to hold the last script's items alone.
    TRF* run = Run("");
    run->FOutFileName = dir_ + "/out.txt";
    run->FMesToScreen = false;
    run->FScriptText = script;
    RunLirn(run, "", true);
    return run;
  }
  // Returns -1 for an entry that does not exist. No expected mask has that value, so a missing
  // entry shows up as a mismatch and not as a read past the end.
  std::int32_t FlagsOf(size_t entry) const {
    return entry < pars_->History.size() ? pars_->History[entry].Flags : -1;
  }
  // The pointer may be null, so a test asserts that it is set before the first use.
  TSpecFields* SpecFields() const { return run_->FCurPart->FSpecFields.get(); }

  std::vector<TFontCall> fonts_;
  TTextSize textSize_;
  std::string dir_;

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
  TModalHook savedHook_;
};

// Returns the text of the exception that the conversion throws, or an empty string if it throws
// none. Expected messages are thus taken from the conversion itself and follow its wording.
std::string ConversionMessage(const std::function<void()>& convert) {
  try {
    convert();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// ---- Flags --------------------------------------------------------------------------

TEST_F(LirnColKeysTest, EachKeyLeavesItsFlagsAndTheRunGoesOnAfterItsArguments) {
  // In the low three bits Head is 1, Total is 2 and Body is 4, so "Head Body" gives 0x5. The
  // higher bits depend on the key: value types for the cell keys, sides for borders and margins. A
  // group that the script leaves out gets the key's default. For -CellFormat the defaults are 0x6
  // for areas and 0xF8 for types: alone it gives 0xFE, with Float 0x10 | 0x6 = 0x16, and with Head
  // 0xF8 | 0x1 = 0xF9.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"-Color A red", 0x7},
      {"-Color A red Head Body", 0x5},
      {"-BgColor A red Total", 0x2},
      {"-Font A Arial Head", 0x1},
      {"-Size A 12", 0x7},
      {"-Style A B Body", 0x4},
      {"-Rotate A 90", 0x7},
      {"-Align A Center Middle", 0x187},
      {"-Align A Left Top Head", 0x19},
      {"-CellFormula A \"=B1\"", 0x4},
      {"-CellFormula A \"=B1\" Head", 0x1},
      {"-Format A x Total", 0x2},
      {"-Format A x", 0x7},
      {"-CellFormat A x", 0xFE},
      {"-CellFormat A x Float", 0x16},
      {"-CellFormat A x Head", 0xF9},
      {"-CellWrap A Wrap Head String", 0x9},
      {"-CellSplit A 10 Wrap", 0xFF},
      {"-CellSplit A 10 Wrap Body DateTime", 0x84},
      {"-Border A 1", 0x7F},
      {"-Border A 1 Left Head", 0x9},
      {"-Border A 1 Top Bottom", 0x57},
      {"-BorderColor A red Total", 0x7A},
      {"-BorderStyle A Double Right", 0x27},
      {"-Marg A 2 Right", 0x27},
      {"-AutoWidth A 100", 0x3},
      {"-AutoWidth A 100 Exclude Head,Total", 0x0},
      {"-AutoWidth A 100 Exclude Total", 0x1},
      {"-AutoWidth A 100 Exclude Head Exclude Head", 0x3},
      {"-AutoWidth A 100 Exclude Other", 0x3},
      {"-AutoWidth A 100 Style ChangeMaskSpan", 0x7},
      {"-AutoWidth A 100 Style ChangeMaskSpan Style ChangeWidth", 0x3},
      {"-AutoWidth A 100 Style ChangeMaskSpan Style Other", 0x3},
      {"-Hide \"x~A\"", 0x0},
      {"-Cols A Hide", 0x0},
      {"-ColsLevel A 1", 0x0},
      {"-NoVisible A", 0x0},
  };
  // For -AutoWidth the mask starts at 0x3 and Exclude flips a bit: Head once gives 0x2, Head twice
  // gives 0x3 again. Style ChangeMaskSpan adds 0x4, and a later Style with another word takes it
  // away.
  for (const auto& [script, flags] : cases) {
    // The trailing -Let shows that the key consumed exactly its own arguments. If it took one too
    // many or too few, Z would not be set or the history would not hold two entries.
    RunScript(std::string(script) + " -Let Z 1");
    EXPECT_FALSE(LirnRunFailed) << script;
    ASSERT_EQ(pars_->History.size(), 2u) << script;
    EXPECT_EQ(FlagsOf(0), flags) << script;
    EXPECT_EQ(FlagsOf(1), 0) << script;  // nothing reached the next key's entry
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1") << script;
  }
}

TEST_F(LirnColKeysTest, CellFormatsStoreTheirArgumentsWithTheFinalFlags) {
  RunScript("-CellFormat A x");
  // A single item after each run shows that the list starts empty for every script.
  ASSERT_EQ(run_->FPrepArgsKeys.size(), 1u);
  const TprepArgsKey& item = run_->FPrepArgsKeys.back();
  EXPECT_EQ(item.Key, keyCellFormat);
  EXPECT_EQ(item.Args[0], "A");
  EXPECT_EQ(item.Args[1], "x");
  // The script names no area or type, so the stored value has to be taken after the defaults are
  // filled in; before that it would be 0.
  EXPECT_EQ(item.Value, 0xFE);

  RunScript("-CellWrap \"A,B\" NoWrap Total Integer");
  ASSERT_EQ(run_->FPrepArgsKeys.size(), 1u);
  EXPECT_EQ(run_->FPrepArgsKeys.back().Key, keyCellWrap);
  EXPECT_EQ(run_->FPrepArgsKeys.back().Args[0], "A,B");
  EXPECT_EQ(run_->FPrepArgsKeys.back().Args[1], "NoWrap");
  // Total is 0x2 and Integer is 0x20.
  EXPECT_EQ(run_->FPrepArgsKeys.back().Value, 0x22);

  RunScript("-CellSplit A 10 Wrap");
  // -CellSplit fills in flags like the other two keys but leaves no prepared arguments.
  EXPECT_TRUE(run_->FPrepArgsKeys.empty());
}

TEST_F(LirnColKeysTest, TheSameKeyInALoopHasAnEntryOfItsOwnEachTime) {
  // The loop body runs for I = 0 and I = 1. Since Exclude flips its bit, a shared entry would go
  // from 0x3 to 0x2 and back to 0x3; separate entries both end at 0x2.
  RunScript("-Let I 0 -While [%I]<2 -Set I [%I]+1 -AutoWidth A 100 Exclude Head -WhileEnd");
  EXPECT_FALSE(LirnRunFailed);
  std::vector<std::int32_t> flags;
  // The history also holds the loop and variable keys, so the entries are picked out by the text
  // of their parameter.
  for (const TIndOfKeys& entry : pars_->History)
    if (pars_->GetText(entry.ParIndex) == "-AutoWidth") flags.push_back(entry.Flags);
  EXPECT_EQ(flags, (std::vector<std::int32_t>{0x2, 0x2}));
}

TEST_F(LirnColKeysTest, ARecordedKeyWithoutItsArgumentsEndsTheScriptQuietly) {
  // Each script stops where an argument is due. The key is already in the history by then, hence
  // one entry and no failure.
  for (const char* script : {"-Color", "-CellFormat", "-CellSplit", "-Hide", "-ColsIf",
                             "-RowHeight", "-AutoWidth", "-Options Protect", "-DefStyle"}) {
    RunScript(script);
    EXPECT_FALSE(LirnRunFailed) << script;
    EXPECT_EQ(pars_->History.size(), 1u) << script;
  }
}

// The null-text handlers, which the null key's own unit installs, called as
// the executor calls them; and flag operations without a current entry.
TEST_F(LirnColKeysTest, FlagOperationsActOnlyOnTheCurrentEntry) {
  Run("-Null A x");
  // The history is built by hand: entry 1 is made current, and entry 0 carries 0x40 so that a
  // write to the wrong entry is noticed.
  pars_->History = {{0, 0x40}, {0, 0}};
  pars_->HistoryTop = 1;
  // With no flags set, the end handler fills in its default, 0x1F.
  KeyNullEnd(run_);
  EXPECT_EQ(FlagsOf(1), 0x1F);
  SetKeyFlags(run_, 0);
  KeySetFlag<0x2>(run_);
  KeySetFlag<0x4>(run_);
  // Flags set by the script, 0x2 | 0x4, are kept: the end handler adds no defaults to them.
  KeyNullEnd(run_);
  EXPECT_EQ(FlagsOf(1), 0x6);
  ClearKeyFlags(run_, 0x2);
  EXPECT_EQ(FlagsOf(1), 0x4);
  EXPECT_EQ(FlagsOf(0), 0x40);

  // With two entries the valid tops are 0 and 1. The values tried lie just below, just past and
  // far past that range, and each operation must then do nothing.
  for (const std::int32_t top : {-1, 2, 1000}) {
    pars_->HistoryTop = top;
    EXPECT_EQ(CurrentKeyFlags(run_), nullptr);
    SetKeyFlags(run_, 0xFF);
    OrKeyFlags(run_, 0x1);
    KeyBorderEnd(run_);
    KeyCellSplitEnd(run_);
  }
  EXPECT_EQ(FlagsOf(0), 0x40);
  EXPECT_EQ(FlagsOf(1), 0x4);
}

// ---- Hot references -------------------------------------------------------------------

TEST_F(LirnColKeysTest, HotReferencesTakeTheFlagsOfTheirKeyWhenItEnds) {
  // Of the two listed columns only the one with a tilde is a hot reference. The plain name before
  // it is kept in PrevPlain.
  RunScript("-Color \"A,L~B\" red Head");
  EXPECT_EQ(specItems_, (std::vector<std::string>{"L~B"}));
  ASSERT_NE(SpecFields(), nullptr);
  ASSERT_EQ(SpecFields()->Count(), 1);
  EXPECT_EQ(SpecFields()->GetItem(0)->KeyStamp, 0x1);
  EXPECT_EQ(SpecFields()->GetItem(0)->PrevPlain, "A");

  // Emptied between scripts, so that the next check sees the references of one script alone.
  specItems_.clear();
  RunScript("-CellFormat \"L~B\" x");
  ASSERT_EQ(SpecFields()->Count(), 1);
  // The stamp includes the defaults, so references are stamped after the end handler has completed
  // the flags.
  EXPECT_EQ(SpecFields()->GetItem(0)->KeyStamp, 0xFE);

  specItems_.clear();
  RunScript("-Border \"L~B,L~C\" 1 Top");
  ASSERT_EQ(SpecFields()->Count(), 2);
  // All three areas, 0x7, plus Top, 0x10.
  EXPECT_EQ(SpecFields()->GetItem(1)->KeyStamp, 0x17);
  // Marks a reference that follows another one in the same list.
  EXPECT_TRUE(SpecFields()->GetItem(1)->FollowOn);

  specItems_.clear();
  RunScript("-CellSplit \"L~B\" 10 Wrap");
  // -CellSplit registers no reference for a name with a tilde, unlike the keys above.
  EXPECT_TRUE(specItems_.empty());

  // Visibility keys register their references but never stamp them.
  RunScript("-Hide \"x~A\"");
  EXPECT_EQ(specItems_, (std::vector<std::string>{"x~A"}));
  ASSERT_EQ(SpecFields()->Count(), 1);
  EXPECT_EQ(SpecFields()->GetItem(0)->KeyStamp, 0);
  EXPECT_EQ(FlagsOf(0), 0);
}

TEST_F(LirnColKeysTest, ALongListOfHotReferencesIsHandledWhole) {
  std::string list;
  // The comma goes before every item but the first: "L~0,L~1,L~2".
  for (int i = 0; i < 10000; ++i) list += (i ? ",L~" : "L~") + std::to_string(i);
  RunScript("-Color \"" + list + "\" red Body");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_NE(SpecFields(), nullptr);
  ASSERT_EQ(SpecFields()->Count(), 10000);
  // The first and last references are checked, so a stamp that reached only part of the list would
  // fail at one end.
  EXPECT_EQ(SpecFields()->GetItem(0)->KeyStamp, 0x4);
  EXPECT_EQ(SpecFields()->GetItem(9999)->KeyStamp, 0x4);
}

// ---- Row heights ----------------------------------------------------------------------

using Selector = std::tuple<std::int32_t, std::int32_t, bool>;  // layer, sub-row, excluded

// Turns the selectors into tuples, which compare and print without operators on TRowId.
std::vector<Selector> SelectorsOf(const TRowHeightData& rule) {
  std::vector<Selector> result;
  for (const TRowId& s : rule.Selectors) result.emplace_back(s.Layer, s.Number, s.Negated);
  return result;
}

TEST_F(LirnColKeysTest, RowHeightRulesHoldTheirRowsConditionAndHeight) {
  // Sub-rows are stored one higher than written, because 0 stands for the whole layer: "Body+1"
  // becomes 2. The star is layer -1, and "-*" moves to the front although it is written second.
  RunScript("-RowHeight \"Body+1,-*\" \"\" 5");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FRowHeightRules.size(), 1u);
  EXPECT_EQ(SelectorsOf(run_->FRowHeightRules[0]),
            (std::vector<Selector>{{-1, 0, true}, {glBody, 2, false}}));
  EXPECT_EQ(run_->FRowHeightRules[0].Height, 5);
  // An empty condition compiles nothing and leaves the formula null.
  EXPECT_EQ(run_->FRowHeightRules[0].Formula, nullptr);
  EXPECT_TRUE(run_->FRowHeightRulesOn);
  // A selector for a single sub-row makes the part count its page rows; whole layers do not, as a
  // later script shows.
  EXPECT_TRUE(run_->FCurPart->FCountsPageRows);

  // Exclusions first, each group in the order written.
  RunScript("-RowHeight \"*,-Body+1,HHead,-HTotal\" \"\" 5");
  EXPECT_EQ(SelectorsOf(run_->FRowHeightRules[0]),
            (std::vector<Selector>{{glBody, 2, true}, {glHTotal, 0, true}, {-1, 0, false},
                                   {glHHead, 0, false}}));
  RunScript("-RowHeight \"*,-HHead,Body\" \"\" 5");
  EXPECT_FALSE(run_->FCurPart->FCountsPageRows);  // whole layers only

  // A bare number is a row with no layer: glNone with the number as written, not raised by one.
  RunScript("-RowHeight 3 \"\" 4");
  EXPECT_EQ(SelectorsOf(run_->FRowHeightRules[0]), (std::vector<Selector>{{glNone, 3, false}}));
  EXPECT_TRUE(run_->FCurPart->FCountsPageRows);

  // "Body+0" is the first sub-row, stored as 1. "Body+x" and "Body+-1" both end as 0, the whole
  // layer, and the unknown name "-x" becomes an exclusion with glNone. None of them fails the run.
  RunScript("-RowHeight \"Body,Body+0,Body+x,Body+-1,-x\" \"\" 4");
  EXPECT_EQ(SelectorsOf(run_->FRowHeightRules[0]),
            (std::vector<Selector>{{glNone, 0, true}, {glBody, 0, false}, {glBody, 1, false},
                                   {glBody, 0, false}, {glBody, 0, false}}));
}

TEST_F(LirnColKeysTest, RowHeightsAreWholeMillimetresAndConditionsAreCompiled) {
  // Fractions are cut off, not rounded, so 5.7 gives 5 and 0.9 gives 0. A bare number is in
  // millimetres, 1cm gives 10, and an empty height gives -1.
  const std::pair<const char*, std::int32_t> heights[] = {
      {"5.7", 5}, {"", -1}, {"1cm", 10}, {"0.9", 0}};
  for (const auto& [height, expected] : heights) {
    RunScript(std::string("-RowHeight Body \"\" \"") + height + "\"");
    ASSERT_EQ(run_->FRowHeightRules.size(), 1u) << height;
    EXPECT_EQ(run_->FRowHeightRules[0].Height, expected) << height;
  }

  // Rules are appended in script order, and each keeps its own condition and height.
  RunScript("-RowHeight Body \"2>1\" 5 -RowHeight HHead \"\" 6");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FRowHeightRules.size(), 2u);
  ASSERT_NE(run_->FRowHeightRules[0].Formula, nullptr);
  EXPECT_TRUE(run_->FRowHeightRules[0].Formula->Execute().AsBoolean());
  EXPECT_EQ(run_->FRowHeightRules[1].Height, 6);
}

TEST_F(LirnColKeysTest, ARowHeightForAnotherFormatAddsNoRule) {
  RunScript("-RowHeight Body \"\" 5 For RTF");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_TRUE(run_->FRowHeightRules.empty());
  EXPECT_FALSE(run_->FRowHeightRulesOn);
  // The texts collected for the rule must be emptied even when the rule is dropped, or they would
  // remain for the next -RowHeight.
  EXPECT_EQ(run_->FRowHeightMask, "");
  EXPECT_EQ(run_->FRowHeightCond, "");
  EXPECT_EQ(run_->FRowHeightText, "");

  // The run writes text, so the same key with a matching format does add its rule.
  RunScript("-RowHeight Body \"\" 5 For Text");
  EXPECT_EQ(run_->FRowHeightRules.size(), 1u);
  EXPECT_EQ(run_->FRowHeightMask, "");
}

TEST_F(LirnColKeysTest, TextSplitAndAddWidthSetThePart) {
  // A limit that is not a number does not fail here, as a bad height does: it becomes the largest
  // 32-bit integer, in effect no limit.
  RunScript("-TextSplit abc Wrap -AddWidth A 10");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(run_->FCurPart->FTextSplitLimit, 2147483647);
  EXPECT_EQ(run_->FCurPart->FTextSplitKind, cstWrap);
  EXPECT_TRUE(run_->FCurPart->FAddWidthUsed);
  EXPECT_EQ(pars_->History.size(), 2u);

  RunScript("-TextSplit 12 Break");
  EXPECT_EQ(run_->FCurPart->FTextSplitLimit, 12);
  EXPECT_EQ(run_->FCurPart->FTextSplitKind, cstBreak);
}

// ---- Styles ---------------------------------------------------------------------------

TEST_F(LirnColKeysTest, DefaultSizeAndStyle) {
  // Sizes are kept in half points, and exact halves round to the even number: 10.25 doubles to
  // 20.5 and gives 20, while 10.75 doubles to 21.5 and gives 22.
  const std::pair<const char*, std::int32_t> sizes[] = {
      {"10.25", 20}, {"10.75", 22}, {"12", 24}, {"7.5", 15}};
  for (const auto& [size, expected] : sizes) {
    RunScript(std::string("-DefSize ") + size);
    EXPECT_EQ(run_->FDefFontSize, expected) << size;
  }
  const std::pair<const char*, std::int32_t> styles[] = {
      {"BU", 9}, {"bu", 0}, {"", 0}, {"UIB", 11}, {"xBx", 1}};
  for (const auto& [letters, expected] : styles) {
    RunScript(std::string("-DefStyle \"") + letters + "\"");
    EXPECT_EQ(run_->FDefFontStyle, expected) << letters;
  }
  EXPECT_TRUE(fonts_.empty());  // neither key registers the font
}

TEST_F(LirnColKeysTest, FontStyleLetters) {
  EXPECT_EQ(FontStyleFromLetters("IBx"), 3);
  EXPECT_EQ(FontStyleFromLetters("ibu"), 0);
  TCellProp props;
  SetCellFontStyle(props, "BU");
  EXPECT_EQ(props.FontStyle, 9);
  EXPECT_TRUE(props.StyleGiven);
  // Empty letters still count as a given style: the cell is explicitly plain, which differs from a
  // cell whose style was never set.
  SetCellFontStyle(props, "");
  EXPECT_EQ(props.FontStyle, 0);
  EXPECT_TRUE(props.StyleGiven);
}

TEST_F(LirnColKeysTest, OnlyTheDefaultFontKeyRegistersTheFont) {
  // The font is registered with the size and style in force at that moment, 24 half points and 1 +
  // 2 = 3. The later -DefSize changes the stored default to 28 but causes no second registration,
  // so the order of these keys in a script matters.
  RunScript("-DefSize 12 -DefStyle BI -DefFont Arial -DefSize 14");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(fonts_, (std::vector<TFontCall>{{"Arial", 24, 3, false, true}}));
  EXPECT_EQ(run_->FDefFontName, "Arial");
  EXPECT_EQ(run_->FDefFontSize, 28);
}

// ---- Column keys ----------------------------------------------------------------------

TEST_F(LirnColKeysTest, KeyFieldKeysSetTheirFlags) {
  // As in the flag tests, the trailing -Let proves that the key's argument was consumed and the
  // script went on.
  RunScript("-KeyFields \"A,B\" -Let Z 1");
  EXPECT_TRUE(run_->FKeyFieldsGiven);
  EXPECT_FALSE(run_->FNoKeyFieldsGiven);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
  RunScript("-NoKeyFields A -Let Z 1");
  EXPECT_TRUE(run_->FNoKeyFieldsGiven);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

TEST_F(LirnColKeysTest, ColumnConditionsArePrepared) {
  RunScript("-ColsIf \"A,B\" AllNull Hide Level 2 -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FPrepArgsKeys.size(), 1u);
  const TprepArgsKey& item = run_->FPrepArgsKeys.back();
  EXPECT_EQ(item.Key, keyColsIf);
  EXPECT_EQ(item.Args, (std::array<std::string, 3>{"A,B", "AllNull", "Hide"}));
  // The number after Level goes into Value, while the three texts before it fill Args in the order
  // written.
  EXPECT_EQ(item.Value, 2);
  EXPECT_TRUE(run_->FCurPart->FColsIfUsed);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

// ---- Options --------------------------------------------------------------------------

TEST_F(LirnColKeysTest, DocumentOptions) {
  struct Case {
    const char* script;
    std::function<void(const TRF&)> check;
  };
  // An untouched set of options, used below as the reference for values that a script must leave
  // alone.
  const TDocOptions reset;
  // Each script is the text after -Options, and its check reads the finished run. Switch words
  // ignore letter case, so "hide" works like "Hide", and words that are not recognised, such as
  // "Grid No" or "View Other", leave the setting as it was. BlackAndWhite accepts On and yes but
  // not True. One -Options key may hold several options, with a later one overriding an earlier
  // one.
  const Case cases[] = {
      {"Grid No", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.GridShown); }},
      {"Grid Hide", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.GridShown); }},
      {"Grid hide", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.GridShown); }},
      {"Headings No", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.HeadingsShown); }},
      {"Headings Hide", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.HeadingsShown); }},
      {"Levels Hide", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.OutlineSymbols); }},
      {"Levels Hide Levels Show", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.OutlineSymbols); }},
      {"Levels Down", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.SummaryRowsAbove); }},
      {"Levels Down Levels Up", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.SummaryRowsAbove); }},
      {"Levels Right", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.SummaryColsRight); }},
      {"Levels Right Levels Left", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.SummaryColsRight); }},
      {"Levels Hide Levels Down Levels Right Levels Other",
       [](const TRF& r) {
         // The unknown word at the end of the script undoes none of the three settings before it.
         EXPECT_FALSE(r.FDocOptions.OutlineSymbols);
         EXPECT_FALSE(r.FDocOptions.SummaryRowsAbove);
         EXPECT_TRUE(r.FDocOptions.SummaryColsRight);
       }},
      {"Tabs Hide",
       [](const TRF& r) {
         EXPECT_TRUE(r.FDocOptions.TabsGiven);
         EXPECT_FALSE(r.FDocOptions.TabsShown);
       }},
      {"Tabs Show", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.TabsShown); }},
      {"Scroll HorVer",
       [](const TRF& r) {
         EXPECT_TRUE(r.FDocOptions.HScrollBar);
         EXPECT_TRUE(r.FDocOptions.VScrollBar);
       }},
      {"Scroll Ver",
       [](const TRF& r) {
         // Naming one bar turns the other off.
         EXPECT_FALSE(r.FDocOptions.HScrollBar);
         EXPECT_TRUE(r.FDocOptions.VScrollBar);
       }},
      {"Scroll Hide",
       [](const TRF& r) {
         EXPECT_FALSE(r.FDocOptions.HScrollBar);
         EXPECT_FALSE(r.FDocOptions.VScrollBar);
       }},
      {"Scroll Hide Scroll All",
       [](const TRF& r) {
         EXPECT_TRUE(r.FDocOptions.HScrollBar);
         EXPECT_TRUE(r.FDocOptions.VScrollBar);
       }},
      {"Fit 2 3",
       [](const TRF& r) {
         EXPECT_EQ(r.FDocOptions.FitWidth, 2);
         EXPECT_EQ(r.FDocOptions.FitHeight, 3);
       }},
      {"PrintScale 80", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.PrintScale, 80); }},
      {"Zoom 75", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.Zoom, 75); }},
      {"BlackAndWhite True", [](const TRF& r) { EXPECT_FALSE(r.FDocOptions.BlackAndWhite); }},
      {"BlackAndWhite On", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.BlackAndWhite); }},
      {"BlackAndWhite yes", [](const TRF& r) { EXPECT_TRUE(r.FDocOptions.BlackAndWhite); }},
      {"View Print", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.View, 1); }},
      {"View Normal", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.View, 4); }},
      {"View Master", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.View, 2); }},
      {"View Web", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.View, 5); }},
      {"View Web View Other", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.View, 5); }},
      {"Title \"Отчёт\"", [](const TRF& r) { EXPECT_EQ(r.FTitle, "Отчёт"); }},
      {"FreezeCols 3",
       [](const TRF& r) {
         EXPECT_EQ(r.FCurPart->FFreezeCols, 3);
         EXPECT_EQ(r.FCurPart->FFreezeColsName, "3");
       }},
      {"FreezeCols Name",
       [](const TRF& r) {
         // A text that is not a number gives -1 and is kept as a column name.
         EXPECT_EQ(r.FCurPart->FFreezeCols, -1);
         EXPECT_EQ(r.FCurPart->FFreezeColsName, "Name");
       }},
      {"FreezeCols 3 FreezeCols \"\"", [](const TRF& r) { EXPECT_EQ(r.FCurPart->FFreezeCols, 0); }},
      {"FreezeRows HHead,1",
       [](const TRF& r) {
         EXPECT_EQ(r.FDocOptions.FreezeRowsLayer, glHHead);
         // The number after the comma is the level within the layer; without it the level is -1.
         EXPECT_EQ(r.FFreezeRowsLevel, 1);
         EXPECT_EQ(r.FDocOptions.FreezeRows, 0);
       }},
      {"FreezeRows Body",
       [](const TRF& r) {
         // Body does not map to the body layer here but to glHText2.
         EXPECT_EQ(r.FDocOptions.FreezeRowsLayer, glHText2);
         EXPECT_EQ(r.FFreezeRowsLevel, -1);
       }},
      {"FreezeRows 3",
       [](const TRF& r) {
         // A plain number is a row count and clears the layer, so only one of the two forms is in
         // force.
         EXPECT_EQ(r.FDocOptions.FreezeRows, 3);
         EXPECT_EQ(r.FDocOptions.FreezeRowsLayer, glNone);
       }},
      {"FreezeRows \"\"",
       [](const TRF& r) {
         // An empty value selects the HHead layer, unlike the empty FreezeCols above, which gives
         // 0.
         EXPECT_EQ(r.FDocOptions.FreezeRowsLayer, glHHead);
         EXPECT_EQ(r.FDocOptions.FreezeRows, 0);
       }},
      {"ThroughCols \"$A:$C\"",
       [](const TRF& r) {
         EXPECT_TRUE(r.FCurPart->FThroughColsGiven);
         // A value in dollar notation is kept whole as a range; otherwise the text is split at the
         // colon into first and last column names.
         EXPECT_EQ(r.FCurPart->FThroughColsRange, "$A:$C");
         EXPECT_EQ(r.FCurPart->FThroughColsFirst, "");
         EXPECT_EQ(r.FCurPart->FThroughColsLast, "");
       }},
      {"ThroughCols A:C",
       [](const TRF& r) {
         EXPECT_EQ(r.FCurPart->FThroughColsRange, "");
         EXPECT_EQ(r.FCurPart->FThroughColsFirst, "A");
         EXPECT_EQ(r.FCurPart->FThroughColsLast, "C");
       }},
      {"ThroughCols A",
       [](const TRF& r) {
         EXPECT_EQ(r.FCurPart->FThroughColsFirst, "A");
         // A single name is both the first and the last column.
         EXPECT_EQ(r.FCurPart->FThroughColsLast, "A");
       }},
      {"ThroughCols \"\"", [](const TRF& r) { EXPECT_FALSE(r.FCurPart->FThroughColsGiven); }},
      {"ThroughRows \"$2:$4\"",
       [](const TRF& r) {
         EXPECT_EQ(r.FDocOptions.ThroughRows, "$2:$4");
         // The row numbers are also read out of the range text: "$2:$4" gives 2 and 4.
         EXPECT_EQ(r.FPrintTitleRowFirst, 2);
         EXPECT_EQ(r.FPrintTitleRowLast, 4);
         EXPECT_EQ(r.FDocOptions.ThroughRowsFirstLayer, glNone);
       }},
      {"ThroughRows HHead:HTotal,2",
       [](const TRF& r) {
         EXPECT_EQ(r.FDocOptions.ThroughRows, "");
         EXPECT_EQ(r.FDocOptions.ThroughRowsFirstLayer, glHHead);
         EXPECT_EQ(r.FDocOptions.ThroughRowsLastLayer, glHTotal);
         EXPECT_EQ(r.FThroughRowsFirstLevel, -1);
         EXPECT_EQ(r.FThroughRowsLastLevel, 2);
         // With layers the row numbers are not known from the script, so they are 0 and only
         // layers and levels are set.
         EXPECT_EQ(r.FPrintTitleRowFirst, 0);
         EXPECT_EQ(r.FPrintTitleRowLast, 0);
         EXPECT_EQ(r.FThroughRowCounters, (std::array<std::int32_t, 2>{0, 0}));
       }},
      {"Protect Contents,AllowSort",
       [](const TRF& r) { EXPECT_EQ(r.FDocOptions.Protection, 0x10001); }},
      {"Protect \"Contents, AllowSort\"", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.Protection, 0x1); }},
      {"Protect allowscenarios,Other", [](const TRF& r) { EXPECT_EQ(r.FDocOptions.Protection, 1 << 20); }},
      {"FreezeRows HHead,1 Protect Contents,ReadOnly -Options Protect AllowSort",
       [](const TRF& r) {
         // Each Protect starts its mask anew, so only AllowSort, 0x10000, is left of the two
         // lists. Within one list the codes are combined: Contents and AllowSort give 0x10001.
         // Blanks are not trimmed, so " AllowSort" after a comma is not recognised.
         EXPECT_EQ(r.FDocOptions.Protection, 0x10000);
         // A second -Options key keeps the options that the first one set.
         EXPECT_EQ(r.FDocOptions.FreezeRowsLayer, glHHead);
         EXPECT_EQ(r.FFreezeRowsLevel, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunScript(std::string("-Options ") + c.script);
    EXPECT_FALSE(LirnRunFailed);
    c.check(*run_);
  }
  // Nothing else of the options changes.
  RunScript("-Options Grid Hide");
  TDocOptions expected = reset;
  expected.GridShown = false;
  EXPECT_EQ(run_->FDocOptions.HeadingsShown, expected.HeadingsShown);
  EXPECT_EQ(run_->FDocOptions.Protection, expected.Protection);
  EXPECT_EQ(run_->FDocOptions.View, expected.View);
}

TEST_F(LirnColKeysTest, AProtectListOfManyCodes) {
  std::string codes = "Contents";
  // Repeating a code has no further effect, since its bit is set and not flipped.
  for (int i = 0; i < 10000; ++i) codes += ",AllowSort";
  RunScript("-Options Protect \"" + codes + "\"");
  EXPECT_EQ(run_->FDocOptions.Protection, 0x10001);
}

// ---- Bad input ------------------------------------------------------------------------

TEST_F(LirnColKeysTest, ConversionErrorsEndTheRunNamingTheirToken) {
  const std::string notMeasure =
      ConversionMessage([] { StrToMeasure("abc", muMM, muMM, 89); });
  const std::string notInt = ConversionMessage([] { StrToInt("x"); });
  const std::string notEmpty = ConversionMessage([] { StrToInt(""); });
  ASSERT_FALSE(notMeasure.empty());
  ASSERT_FALSE(notInt.empty());
  ASSERT_FALSE(notEmpty.empty());
  // The third item is the parameter the error message names, with its position. -RowHeight names
  // the failing argument itself, while the option and -DefSize cases name the word that the
  // argument belongs to.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"-RowHeight Body \"\" abc", notMeasure, "3 abc"},
      {"-Options Fit x 1", notInt, "1 Fit"},
      {"-Options Zoom \"\"", notEmpty, "1 Zoom"},
      {"-Options FreezeRows \"HHead,x\"", notInt, "1 FreezeRows"},
      {"-Options ThroughRows \"HHead,x:HTotal\"", notInt, "1 ThroughRows"},
      {"-DefSize big", ConversionMessage([] { StrToFloatDot("big"); }), "0 -DefSize"},
  };
  for (const auto& [script, message, token] : cases) {
    RunScript(std::string(script) + " -Let Z 1");
    EXPECT_TRUE(LirnRunFailed) << script;
    ASSERT_FALSE(pars_->Errs.empty()) << script;
    EXPECT_EQ(pars_->Errs.back().Text, "Ошибка: " + message + "\r\nПараметр: " + token) << script;
    // The key after the failing one must not have run, so Z is still empty.
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "") << script;
  }
  // The rule stays with what was set before the height failed.
  RunScript("-RowHeight Body \"\" abc");
  // The rule is added, with its rows, before its height is converted.
  ASSERT_EQ(run_->FRowHeightRules.size(), 1u);
  EXPECT_EQ(SelectorsOf(run_->FRowHeightRules[0]), (std::vector<Selector>{{glBody, 0, false}}));
}

// ---- Registration ---------------------------------------------------------------------

TEST_F(LirnColKeysTest, EveryRowOfTheseKeysHasItsHandlers) {
  // The ranges include both ends and rest on the declaration order of TKeys, so a key inserted
  // between the bounds is covered automatically.
  auto in = [](TKeys key, TKeys first, TKeys last) { return key >= first && key <= last; };
  // Keys outside the three ranges may be listed here without failing the test, because their
  // handlers are not registered by this fixture.
  for (const TKeys key : KeysMissingHandlers()) {
    EXPECT_FALSE(in(key, keyAUTOWIDTH, parFormatColorTotal)) << KeyName(key);
    EXPECT_FALSE(in(key, keyTotal, parOptionsProtect)) << KeyName(key);
    EXPECT_FALSE(in(key, keyColor, keyMargBorder)) << KeyName(key);
  }
}

}  // namespace
}  // namespace qel
