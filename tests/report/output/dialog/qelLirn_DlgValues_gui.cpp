// How the values of dialog elements reach the script's variables: check
// lists, REPLACE, INVVAR dates, RESULT (with the typed value as a literal),
// DEFTEST, the start values of revisited screens, and the ONCHANGE rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/fieldtypes.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/output/dialog/qelLirn_Dlg.h"
#include "tests/report/output/dialog/dlg_fixture.h"

namespace qel::test {
namespace {

using DlgValues = DlgRunTest;

TEST_F(DlgValues, CheckListAlternativesSetTheirVariablesAndJoinTheRest) {
  struct {
    const char* bits;
    const char* a;
    const char* list;
  } cases[] = {
      {"111", "Да", "x;y"},
      {"011", "Нет", "x;y"},
      {"100", "Да", ""},
      {"001", "Нет", "y"},
  };
  for (const auto& c : cases) {
    Then(TypeAndForward("L", c.bits));
    ASSERT_TRUE(RunScript(
        "-Dialog CheckListBox Var L Item \"Да;Нет;A;\" Первый Item \"x;;;\" Второй "
        "Item \"y;;;\" Третий Show"));
    EXPECT_EQ(Var("A"), c.a) << c.bits;
    EXPECT_EQ(Var("L"), c.list) << c.bits;
  }
}

TEST_F(DlgValues, ParseCheckItem) {
  const struct {
    const char* item;
    TDlgCheckItem parts;
  } cases[] = {
      {"Да;Нет;A;", {"Да", "Нет", "A", "Нет"}},
      {"Да;Нет;A;Да", {"Да", "Нет", "A", "Да"}},
      {"1;0", {"1", "0", "", "0"}},
      {";x;;", {"", "x", "", ""}},
      {"a\\;b;c", {"a;b", "c", "", "c"}},
  };
  for (const auto& c : cases) {
    const TDlgCheckItem parts = ParseCheckItem(c.item);
    EXPECT_EQ(parts.TrueText, c.parts.TrueText) << c.item;
    EXPECT_EQ(parts.FalseText, c.parts.FalseText) << c.item;
    EXPECT_EQ(parts.Var, c.parts.Var) << c.item;
    EXPECT_EQ(parts.Default, c.parts.Default) << c.item;
  }
}

TEST_F(DlgValues, ACheckItemOfDataSplitsAtTheScriptsOwnSeparatorsOnly) {
  // An alternative's text as evaluated: pieces the script wrote and values
  // read from data, in order; "\\" is one backslash.
  struct Piece {
    const char* text;
    bool data;
  };
  const struct {
    std::vector<Piece> pieces;
    TDlgCheckItem parts;
  } cases[] = {
      {{{"x;;;1", false}}, {"x", "", "", "1"}},
      {{{"a\\;b;c", false}}, {"a;b", "c", "", "c"}},
      {{{"a\\\\;b", false}}, {"a\\", "b", "", "b"}},
      {{{"a;b", true}, {";;V;1", false}}, {"a;b", "", "V", "1"}},
      {{{";", true}, {";n;V", false}}, {";", "n", "V", "n"}},
      {{{"a\\", true}, {";n;V", false}}, {"a\\", "n", "V", "n"}},
      {{{"y;", false}, {"a\\;b", true}, {";V", false}}, {"y", "a\\;b", "V", "a\\;b"}},
      {{{"a\\", false}, {";b", true}, {";c", false}}, {"a\\;b", "c", "", "c"}},
      {{{"x;", false}, {"y;V2;1", true}}, {"x", "y;V2;1", "", "y;V2;1"}},
  };
  for (const auto& c : cases) {
    std::string marked, shown;
    for (const Piece& piece : c.pieces) {
      marked += piece.data ? MarkedSQLData(sdkField, "H.K", piece.text) : piece.text;
      shown += std::string(piece.data ? "<" : "") + piece.text + (piece.data ? ">" : "");
    }
    const TDlgCheckItem parts = ParseCheckItem(CheckItemValueOfMarked(marked));
    EXPECT_EQ(parts.TrueText, c.parts.TrueText) << shown;
    EXPECT_EQ(parts.FalseText, c.parts.FalseText) << shown;
    EXPECT_EQ(parts.Var, c.parts.Var) << shown;
    EXPECT_EQ(parts.Default, c.parts.Default) << shown;
  }
}

TEST_F(DlgValues, ReplaceInvVarAndResult) {
  struct {
    const char* params;
    const char* typed;
    const char* v;
    const char* inv;  // nullptr: INVVAR takes no part
  } cases[] = {
      {"Replace 1 Первый Result \"result+'!'\"", "1", "Первый", nullptr},
      {"Replace 1 Первый Result \"result+'!'\"", "2", "2!", nullptr},
      {"Replace 1 Первый", "2", "2", nullptr},
      {"Type Date InvVar I", "05.03.2007", "05.03.2007", "2007.03.05"},
      {"Type Time InvVar I", "10:20:30", "10:20:30", "10:20:30"},
      {"Type DateTime InvVar I", "05.03.2007 10:20:30", "05.03.2007 10:20:30",
       "2007.03.05 10:20:30"},
      {"Type Date InvVar I", "не дата", "не дата", "не дата"},
      {"Type Date InvVar I InvReplace 1 один", "1", "1", "один"},
      {"Type Date InvVar I Result \"'<'+result+'>'\"", "05.03.2007", "<05.03.2007>",
       "<2007.03.05>"},
  };
  for (const auto& c : cases) {
    Then(TypeAndForward("V", c.typed));
    ASSERT_TRUE(RunScript(std::string("-Dialog Edit Var V ") + c.params + " Show"))
        << c.params << Messages();
    EXPECT_EQ(Var("V"), c.v) << c.params << " / " << c.typed;
    if (c.inv) EXPECT_EQ(Var("I"), c.inv) << c.params << " / " << c.typed;
    else EXPECT_FALSE(VarExists("I")) << c.params;
  }
}

// The typed value stands in the RESULT formula as a literal: whatever the
// user types, no script of theirs runs.
TEST_F(DlgValues, ResultTakesTheTypedValueAsALiteral) {
  struct {
    const char* formula;
    TFieldType type;
    const char* value;
    const char* expected;
  } cases[] = {
      {"result+'!'", ftString, "x", "'x'+'!'"},
      {"result+'!'", ftString, "x'+Halt+'", "\"x'+Halt+'\"+'!'"},
      {"result+'!'", ftString, "a'b\"c", "('a'+\"'b\"+'\"c')+'!'"},
      {"'<result>'", ftString, "ab", "'<ab>'"},
      {"'<result>'", ftString, "a'b", "'<'+\"a'b\"+'>'"},
      {"\"<result>\"", ftString, "a'b", "\"<a'b>\""},
      {"result*2", ftInteger, "21", "21*2"},
      {"10-result", ftInteger, "-3", "10-(-3)"},
      {"result*2", ftInteger, "2;Halt", "'2;Halt'*2"},
      {"result*2", ftFloat, "1.5e3", "1.5e3*2"},
      {"result*2", ftFloat, "1,5", "'1,5'*2"},
      {"Result+result", ftString, "v", "Result+'v'"},  // case-sensitive
  };
  for (const auto& c : cases)
    EXPECT_EQ(DlgResultFormula(c.formula, c.value, c.type), c.expected) << c.formula << " / " << c.value;

  for (const char* typed : {"x'+IntToStr(7)+'", "x\"+IntToStr(7)+\"", "a'b\"c"}) {
    Then(TypeAndForward("V", typed));
    ASSERT_TRUE(RunScript("-Dialog Edit Var V Result \"result+'!'\" Show")) << Messages();
    EXPECT_EQ(Var("V"), std::string(typed) + "!");
  }
  Then(TypeAndForward("V", "21"));
  ASSERT_TRUE(RunScript("-Dialog Edit Var V Type Integer Result \"result*2\" Show")) << Messages();
  EXPECT_EQ(Var("V"), "42");
}

// A RESULT that fails ends the run before any variable is written.
TEST_F(DlgValues, AFailingResultWritesNoVariable) {
  EXPECT_FALSE(RunScript(
      "-DialogShowing Off -Let V old -Let I old "
      "-Dialog Edit Var V InvVar I Type Date DefTest 05.03.2007 Result \"1+\" Show -Let Z 1"));
  EXPECT_EQ(Var("V"), "old");
  EXPECT_EQ(Var("I"), "old");
  EXPECT_EQ(Var("Z"), "");
}

// On a revisit the rules run without setting values: the screen shows what
// was typed, not what the rules would make of it.
TEST_F(DlgValues, RulesOfARevisitedScreenSetNothing) {
  Then(TypeAndForward("B", "typed"));
  Then(Back());
  Then([](TDlgRep& rep) { rep.PressExit(); });
  RunScript(
      "-Dialog Edit Var A Def a0 OnChange When 1=1 SetVal B \"[=A]x\" Edit Var B Show "
      "-Dialog Edit Var Z Show");
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].values, (std::vector<std::string>{"a0", "a0x"}));
  EXPECT_EQ(seen_[2].values, (std::vector<std::string>{"a0", "typed"}));
}

TEST_F(DlgValues, DefTestStandsInOnlyWhileDialogsAreOff) {
  Then(Forward());
  ASSERT_TRUE(RunScript("-Dialog Edit Var V Def d DefTest t Show"));
  EXPECT_EQ(Var("V"), "d");
  ASSERT_TRUE(RunScript("-DialogShowing Off -Dialog Edit Var V Def d DefTest t Show"));
  EXPECT_EQ(Var("V"), "t");
}

TEST_F(DlgValues, VarIsMadeAtOnceAndKeepsAValue) {
  ASSERT_TRUE(RunScript("-Let V old -Dialog Edit Var V Var W -Let X [%W]-[%V]"));
  EXPECT_EQ(Var("X"), "-old");
  EXPECT_TRUE(VarExists("W"));
}

// A screen revisited by Back shows the values typed before where RESTOREVAL
// allows it, else the state it was built with.
TEST_F(DlgValues, RestoreValDecidesWhatARevisitShows) {
  struct {
    const char* word;
    std::vector<std::string> shown;
  } cases[] = {
      {"Always", {"e1", "g2", "1", "b1"}},
      {"OnlyBack", {"e1", "g2", "1", "b1"}},
      {"OnlyForward", {"e0", "", "0", "b0"}},
      {"No", {"e0", "", "0", "b0"}},
  };
  for (const auto& c : cases) {
    const std::string r = std::string(" RestoreVal ") + c.word;
    Then([](TDlgRep& rep) {
      Type(rep, "E", "e1");
      Type(rep, "G", "g2");
      Type(rep, "C", "1");
      Type(rep, "B", "b1");
      rep.PressForward();
    });
    Then(Back());
    Then([](TDlgRep& rep) { rep.PressExit(); });
    RunScript("-Dialog Edit Var E Def e0" + r + " RadioGroup Var G Item g1 G1 Item g2 G2" + r +
              " CheckListBox Var C Item \"1;0;;\" c1" + r + " ComboBox Var B Def b0 Mode Edit" + r +
              " Show -Dialog Edit Var Z Show");
    ASSERT_EQ(seen_.size(), 3u) << c.word;
    EXPECT_EQ(seen_[0].values, (std::vector<std::string>{"e0", "", "0", "b0"})) << c.word;
    EXPECT_EQ(seen_[2].values, c.shown) << c.word;
  }
}

TEST_F(DlgValues, ItemIndexChoosesTheStartAlternative) {
  struct {
    const char* params;
    const char* g;
  } cases[] = {
      {"ItemIndex 0", "a"},
      {"ItemIndex 5", "b"},  // clamped to the last
      {"ItemIndex -1", ""},
      {"Def b", "b"},  // without ITEMINDEX DEF chooses
      {"Def zz", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(RunScript(std::string("-DialogShowing Off -Dialog RadioGroup Var G Item a A Item b B ") +
                          c.params + " Show"));
    EXPECT_EQ(Var("G"), c.g) << c.params;
  }
  ASSERT_TRUE(RunScript("-DialogShowing Off -Dialog ComboBox Var G Item a A Item b B Def b Show"));
  EXPECT_EQ(Var("G"), "b");
}

// The rules run once when the screen is shown and after each change, with
// every element's value in the variables; all true branches run, WHENELSE
// only when none before it did.
TEST_F(DlgValues, OnChangeRules) {
  std::vector<std::string> atShow;
  Then([&](TDlgRep& rep) {
    for (const char* var : {"B", "C", "D"}) atShow.push_back(CellOf(rep, var).CurrentValue(false));
    Type(rep, "A", "q");
    EXPECT_EQ(rep.Context()->FPars->Defs.LastChanged->Name, "A");
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript(
      "-Dialog Edit Var A Def a0 OnChange When 1=1 SetVal B \"[=A]+\" When 2=2 SetVal C x "
      "WhenElse SetVal D never "
      "Edit Var B Edit Var C Edit Var D Def d0 Show"))
      << Messages();
  EXPECT_EQ(atShow, (std::vector<std::string>{"a0+", "x", "d0"}));
  EXPECT_EQ(Var("B"), "q+");
  EXPECT_EQ(Var("C"), "x");
  EXPECT_EQ(Var("D"), "d0");

  ASSERT_TRUE(RunScript(
      "-DialogShowing Off -Dialog Edit Var A OnChange When 1=0 SetVal B no WhenElse SetVal B else "
      "When 1=1 SetVal C yes WhenElse SetVal C never Edit Var B Edit Var C Show"));
  EXPECT_EQ(Var("B"), "else");
  EXPECT_EQ(Var("C"), "yes");
}

TEST_F(DlgValues, OnChangeEnablesAndSetsAlternatives) {
  Then([](TDlgRep& rep) {
    TDlgCell& b = CellOf(rep, "B");
    TDlgCell& g = CellOf(rep, "G");
    TDlgCell& l = CellOf(rep, "L");
    EXPECT_FALSE(b.FEnable);
    EXPECT_TRUE(g.ItemEnabled(0));
    EXPECT_FALSE(g.ItemEnabled(1));
    EXPECT_FALSE(g.ItemEnabled(2));
    EXPECT_FALSE(l.ItemEnabled(0));  // SETENABLE on the alternative's own variable
    EXPECT_TRUE(l.ItemEnabled(1));
    EXPECT_EQ(l.CurrentValue(false), "11");  // "*" checked both; Да keeps the first checked
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript(
      "-Dialog Edit Var A OnChange When 1=1 SetEnable B No SetDisables G \"g2;g3\" "
      "SetEnable X1 off SetVal L * SetVal X1 Да "
      "Edit Var B RadioGroup Var G Item g1 1 Item g2 2 Item g3 3 "
      "CheckListBox Var L Item \"Да;Нет;X1;\" x1 Item \"y;n;;\" y Show"))
      << Messages();
  EXPECT_EQ(Var("X1"), "Да");
  EXPECT_EQ(Var("L"), "y");
}

// A TEXT element's value is rich text; the run's report type comes back.
TEST_F(DlgValues, OnChangeTextElementValuesAreRichText) {
  Then([](TDlgRep& rep) {
    EXPECT_EQ(CellOf(rep, "T").CurrentValue(false), "new");
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript(
      "-Dialog Edit Var A OnChange When 1=1 SetVal T new Text Var T Def old Show -Let Z 1"))
      << Messages();
  EXPECT_EQ(run_->FRepType, rtText);
  EXPECT_EQ(Var("Z"), "1");
}

TEST_F(DlgValues, ATextElementShowsTypedValuesAsTextOfItsRichText) {
  // The value typed on the first screen goes into the text element of the
  // second, and by a rule into the text element of the first, beside the
  // script's own RTF.
  const std::string typed = "a}\\par{b";
  Then([&typed](TDlgRep& rep) {
    Type(rep, "A", typed);
    EXPECT_EQ(CellOf(rep, "T").CurrentValue(false), "\\b a\\}\\\\par\\{b") << "the rule's";
    rep.PressForward();
  });
  Then([](TDlgRep& rep) {
    EXPECT_EQ(rep.Cells().GetItem(0)->CurrentValue(false), "{\\i a\\}\\\\par\\{b}");
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript("-Dialog Edit Var A OnChange When 1=1 SetVal T \"\\b [=A]\" "
                        "Text Var T Def old Show "
                        "-Dialog Text Def \"{\\i %A}\" Show"))
      << Messages();
  EXPECT_EQ(seen_.size(), 2u);
}

}  // namespace
}  // namespace qel::test
