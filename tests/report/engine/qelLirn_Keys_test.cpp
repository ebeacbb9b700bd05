/*
 * Follows a key script from text to the words handlers read. Prepare parses a script into a
 * TLirnPars list, and the tests look at token texts, positions, kinds, key rows and errors.
 * GetText applies escapes and variables when it is called, while GetRawText returns the source
 * characters, so values set in Defs after parsing still show up. The inclusion tests work in a
 * temporary current folder, and the TDefs tests use the variable store without any script.
 */
#include "report/engine/qelLirn_Keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/files.h"
#include "report/engine/qelLirn_KeyDefs.h"

namespace qel {
namespace {

// The list is returned even when parsing fails, so a test can inspect the tokens gathered before
// the error along with Errs.
std::unique_ptr<TLirnPars> Prepare(const std::string& script, bool* ok = nullptr,
                                   const std::string& mainName = "") {
  auto list = std::make_unique<TLirnPars>(&KeyHandlers, nullptr);
  const bool done = ParseKeyText(*list, "", mainName, script);
  if (ok) *ok = done;
  return list;
}

std::vector<std::string> Texts(const TLirnPars& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i) texts.push_back(list.GetText(i));
  return texts;
}

// Kind 0 is a key, 1 and up is a parameter at that depth below its key, -1 is an argument, and -2
// is a word that matched nothing in its place.
std::vector<int> Kinds(const TLirnPars& list) {
  std::vector<int> kinds;
  for (int i = 0; i < list.Count(); ++i) kinds.push_back(list.GetPar(i)->Kind);
  return kinds;
}

using Words = std::vector<std::string>;

// ---- Tokens ---------------------------------------------------------------------

TEST(LirnTokens, WordsAsHandlersSeeThem) {
  struct Case {
    std::string script;
    Words texts;
  };
  // An escape needs three digits: #065 is "A" but #65 stays as written, and #321 wraps to 321 -
  // 256 = 65, again "A". The slashes from #047#047 do not start a note, while a real // is cut
  // even inside quotes. The script with a zero byte passes its length of 7, since a plain literal
  // would end at that byte.
  const Case cases[] = {
      {"-Mes \"a b\"", {"-Mes", "a b"}},
      {"ab\"c d\"e", {"abc de"}},
      {"\"abc  \r\n x", {"abc  \r\n x"}},
      {"##1 #065 #65 #321 #034 #047#047", {"#1", "A", "#65", "A", "\"", "//"}},
      {"a~`b", {"a\r\nb"}},
      {"word// note\r\nnext", {"word", "next"}},
      {"\"a // x\r\nb\"", {"a \r\nb"}},
      {"a/*x*/b", {"ab"}},
      {"a/*x*/ b", {"a", "b"}},
      {"a/*x*/", {"a"}},
      {"a/*x", {"a"}},
      {"\"a/*x*/b\"", {"ab"}},
      {"x//", {"x"}},
      {std::string("a\tb\x01" "c\0d", 7), {"a", "b", "c", "d"}},
      {"\"\"", {""}},
      {"\"a\"\"b\"", {"ab"}},
      {"#", {"#"}},
      {"#12", {"#12"}},
      {"~", {"~"}},
      {"\xFF\x80\xE0", {"\xFF\x80\xE0"}},
      {"", {}},
      {"  \r\n // only a note\r\n /* and a block */ \t", {}},
      {"/* never closed", {}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    auto list = Prepare(c.script, &ok);
    EXPECT_TRUE(ok) << c.script;
    EXPECT_EQ(Texts(*list), c.texts) << c.script;
  }
}

TEST(LirnTokens, PositionsAndFlags) {
  // Positions count from 1 and include both ends. The opening quote is character 6, so the quoted
  // word spans 7 to 9, without its quotes. Quotes around a whole word are left out of the span and
  // are no escape, but a quote inside a word, as in ab"c", stays in the raw text and sets
  // HasEscapes.
  auto list = Prepare("-Mes \"a b\" \"\" ab\"c\" 1%X #1 a//b");
  ASSERT_EQ(list->Count(), 7);
  const TLirnPar& mes = *list->GetPar(0);
  EXPECT_EQ(mes.Kind, 0);
  EXPECT_EQ(mes.Key, keyMES);
  EXPECT_EQ(mes.StartPos, 1);
  EXPECT_EQ(mes.EndPos, 4);
  const TLirnPar& quoted = *list->GetPar(1);
  EXPECT_EQ(quoted.StartPos, 7);
  EXPECT_EQ(quoted.EndPos, 9);
  EXPECT_FALSE(quoted.HasEscapes);
  const TLirnPar& empty = *list->GetPar(2);
  // An empty word is stored as an end one before its start, which keeps it apart from a
  // one-character word.
  EXPECT_EQ(empty.EndPos, empty.StartPos - 1);
  EXPECT_EQ(list->GetText(2), "");
  EXPECT_TRUE(list->GetPar(3)->HasEscapes);
  EXPECT_EQ(list->GetRawText(3), "ab\"c\"");
  EXPECT_TRUE(list->GetPar(4)->HasVars);
  EXPECT_FALSE(list->GetPar(4)->HasEscapes);
  EXPECT_TRUE(list->GetPar(5)->HasEscapes);
  EXPECT_EQ(list->GetRawText(5), "#1");
  EXPECT_EQ(list->GetRawText(6), "a");  // the note took the "b"

  // The list has seven tokens, so -1 and 7 are the nearest indexes outside it. Such an index gives
  // an empty string or null, not an exception.
  for (int outside : {-1000, -1, 7, 1000}) {
    EXPECT_EQ(list->GetText(outside), "");
    EXPECT_EQ(list->GetRawText(outside), "");
    EXPECT_EQ(list->GetFileName(outside), "");
    EXPECT_EQ(list->GetPar(outside), nullptr);
  }
}

TEST(LirnTokens, UnescapeTouchesOnlyItsRange) {
  std::string text = "#065\"x\"#065";
  // The range is 1-based and inclusive: 5 to 7 covers "x" with its quotes, so the #065 on either
  // side must survive.
  UnescapeText(text, 5, 7);
  EXPECT_EQ(text, "#065x#065");
  text = "a//b\r\nc";
  // The note ends before the line break, which stays in the text.
  UnescapeText(text, 1, static_cast<int>(text.size()));
  EXPECT_EQ(text, "a\r\nc");
}

TEST(LirnTokens, RawTextKeepsEscapesAndReferences) {
  auto list = Prepare("-Def X=1 a%X#065");
  list->Defs.SetVar("X", "1", vkUser, true);
  EXPECT_EQ(list->GetRawText(2), "a%X#065");
  EXPECT_EQ(list->GetText(2), "a1A");
}

// ---- Inclusion --------------------------------------------------------------------

// Runs in a private folder, so included files are named as scripts write them.
class LirnInclude : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the generated name into its argument, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qel-lirn-keys-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    saved_ = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(root_));
  }
  // Goes back to the saved folder first, so that the process is not left standing in a deleted
  // one.
  void TearDown() override {
    SetCurrentDir(saved_);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  // Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
  // so the file is complete before a script includes it.
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  std::string root_, saved_;
};

TEST_F(LirnInclude, FilesTakeThePlaceOfTheirParamFileWord) {
  Write("b.lrn", "-Mes 2");
  bool ok = false;
  auto list = Prepare("-Mes 1 -ParamFile b.lrn -Mes 3", &ok, "main");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Texts(*list), (Words{"-Mes", "1", "-Mes", "2", "-Mes", "3"}));
  EXPECT_EQ(Kinds(*list), (std::vector<int>{0, -1, 0, -1, 0, -1}));
  // Token 3 is the "2" from the included file; the tokens on both sides still report the outer
  // name.
  EXPECT_EQ(list->GetFileName(3), "b.lrn");
  EXPECT_EQ(list->GetFileName(0), "main");
  EXPECT_EQ(list->GetFileName(5), "main");
  EXPECT_TRUE(list->Errs.empty());

  list = Prepare("-Mes 1 -PARAMFILE \"b.lrn\"", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Texts(*list), (Words{"-Mes", "1", "-Mes", "2"}));
}

TEST_F(LirnInclude, FinalParamFileStaysAToken) {
  bool ok = false;
  // With no name after it the word includes nothing, so it is kept as an ordinary key and no error
  // is raised.
  auto list = Prepare("-Mes 1 -ParamFile", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetPar(2)->Kind, 0);
  EXPECT_EQ(list->GetPar(2)->Key, keyParamFile);
}

TEST_F(LirnInclude, IncludedTextStartsAfreshAndLeavesItsState) {
  Write("h.lrn", "Showing On -Head");
  bool ok = false;
  // HEAD is open before the inclusion, yet SHOWING at the file's start is
  // classified afresh; HEAD opened at the file's end takes SHOWING after it.
  auto list = Prepare("-Head -ParamFile h.lrn Showing Off", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Texts(*list), (Words{"-Head", "Showing", "On", "-Head", "Showing", "Off"}));
  EXPECT_EQ(Kinds(*list), (std::vector<int>{0, -2, -2, 0, 1, -1}));
}

TEST_F(LirnInclude, AnEmptyFileLeavesTheNextKeyAKey) {
  Write("empty.lrn", "");
  Write("notes.lrn", "// nothing but a note");
  for (const char* name : {"empty.lrn", "notes.lrn"}) {
    bool ok = false;
    auto list = Prepare(std::string("-ParamFile ") + name + " -Mes 1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Texts(*list), (Words{"-Mes", "1"})) << name;
    EXPECT_EQ(Kinds(*list), (std::vector<int>{0, -1})) << name;
  }
}

TEST_F(LirnInclude, MissingFileIsOneErrorThroughEveryInclusion) {
  Write("a.lrn", "-Mes 2 -ParamFile c.lrn -Mes 4");
  bool ok = true;
  auto list = Prepare("-Mes 1 -ParamFile a.lrn -Mes 5", &ok);
  EXPECT_FALSE(ok);
  // The failure ends the outer texts too: neither "-Mes 4" nor "-Mes 5" is read. ParIndex is 4,
  // the number of tokens kept so far, and so one past the last token.
  EXPECT_EQ(Texts(*list), (Words{"-Mes", "1", "-Mes", "2"}));
  ASSERT_EQ(list->Errs.size(), 1u);
  EXPECT_EQ(list->Errs[0].Code, recNoFile);
  EXPECT_EQ(list->Errs[0].Text, "Не найден файл: c.lrn");
  EXPECT_EQ(list->Errs[0].ParIndex, 4);
}

TEST_F(LirnInclude, UnreadableNamesAndCycles) {
  // The folder makes a name that exists but cannot be read as a file; it must give the same error
  // as a missing one.
  ASSERT_TRUE(CreateDir("folder"));
  Write("self.lrn", "-Mes 1 -ParamFile self.lrn");
  Write("x.lrn", "-ParamFile y.lrn");
  Write("y.lrn", "-ParamFile ./x.lrn");
  struct Case {
    std::string script;
    TLirnErrCode code;
    std::string text;
  };
  // x.lrn and ./x.lrn are the same file, so a cycle has to be found even when the spelling
  // differs. The message quotes the name as the script wrote it.
  const Case cases[] = {
      {"-ParamFile \"\"", recNoFile, "Не найден файл: "},
      {"-ParamFile folder", recNoFile, "Не найден файл: folder"},
      {"-ParamFile self.lrn", recGeneralError, "Ошибка: Циклическое включение файла: self.lrn"},
      {"-ParamFile x.lrn", recGeneralError, "Ошибка: Циклическое включение файла: ./x.lrn"},
  };
  for (const Case& c : cases) {
    bool ok = true;
    auto list = Prepare(c.script, &ok);
    EXPECT_FALSE(ok) << c.script;
    ASSERT_EQ(list->Errs.size(), 1u) << c.script;
    EXPECT_EQ(list->Errs[0].Code, c.code) << c.script;
    EXPECT_EQ(list->Errs[0].Text, c.text) << c.script;
  }
}

TEST_F(LirnInclude, AChainOfIncludesStopsAtTheLastText) {
  // f0 includes f1 ... f299; each file also holds one word of its own.
  for (int i = 0; i < 300; ++i)
    Write("f" + std::to_string(i) + ".lrn",
          "w" + std::to_string(i) + " -ParamFile f" + std::to_string(i + 1) + ".lrn");
  bool ok = true;
  auto list = Prepare("-ParamFile f0.lrn", &ok);
  EXPECT_FALSE(ok);
  // The script itself takes index 0 in Files, so f0 has index 1 and f254 has index 255, the last
  // one allowed. Each file adds one word, which leaves w0 to w254, one token fewer than there are
  // texts.
  EXPECT_EQ(list->Files.size(), static_cast<size_t>(MaxLirnFiles));
  EXPECT_EQ(list->Count(), MaxLirnFiles - 1);
  EXPECT_EQ(list->GetText(MaxLirnFiles - 2), "w254");
  ASSERT_EQ(list->Errs.size(), 1u);
  EXPECT_EQ(list->Errs[0].Text, "Ошибка: Слишком много включаемых файлов: f255.lrn");
  EXPECT_EQ(list->GetPar(MaxLirnFiles - 2)->FileIndex, 255);
}

// ---- Classification -------------------------------------------------------------

TEST(LirnClassify, KindsAgainstTheKeyTable) {
  struct Case {
    std::string script;
    std::vector<int> kinds;
  };
  // A key's arguments are taken by count before any lookup, so in "-Mes -If" the second word is an
  // argument although it looks like a key. A word that fits no deeper row may belong to a row
  // further up: after Border 1 2, Color is again a level 1 parameter of HEAD. Width is known under
  // PAGE but gets -2 once -Ascii has opened. %K stays unclassified and does not turn into the key
  // -Mes.
  const Case cases[] = {
      {"-mes 1 -Mes 2 -MES 3", {0, -1, 0, -1, 0, -1}},
      {"MES", {-2}},
      {"-Mes -If", {0, -1}},
      {"-Head Showing Off Border 1 2 Left -Tail", {0, 1, -1, 1, -1, -1, 2, 0}},
      {"-Head Border 1 2 Color 3 4", {0, 1, -1, -1, 1, -1, -1}},
      {"-GroupBy 1 Head Showing On", {0, -1, 1, 2, -1}},
      {"-CellWrap 1 2 Head", {0, -1, -1, 1}},
      {"-Page Width 10 -Ascii Width", {0, 1, -1, 0, -2}},
      {"-Foo x", {-2, -2}},
      {"-Def K,-Mes %K x", {0, -1, -2, -2}},
  };
  for (const Case& c : cases) {
    auto list = Prepare(c.script);
    EXPECT_EQ(Kinds(*list), c.kinds) << c.script;
  }
}

// Key holds the row reached through the link, not the link row, so handlers see the borrowed row.
// Kind still follows the depth in the script: Head under GROUPBY has the level 0 row keyHEAD but
// Kind 1.
TEST(LirnClassify, RowsFoundThroughLinks) {
  auto list = Prepare("-GroupBy 1 Head Showing On");
  EXPECT_EQ(list->GetPar(2)->Key, keyHEAD);
  EXPECT_EQ(list->GetPar(3)->Key, parHeadShowing);
  list = Prepare("-CellWrap 1 2 Head");
  EXPECT_EQ(list->GetPar(3)->Key, parColorHead);
  list = Prepare("-Head Border 1 2 Color 3 4");
  EXPECT_EQ(list->GetPar(4)->Key, parHeadColor);
  EXPECT_EQ(list->GetPar(1)->Key, parHeadBorder);
}

TEST(LirnClassify, LookupsNeverAnswerALinkRow) {
  // A key of -1 means that no row is open, and then only words with a dash can match. With a row
  // open, a word with a dash must find nothing.
  for (std::int32_t key = -1; key < KeyCount; ++key) {
    for (const char* word : {"", "-", "LEFT", "HEAD", "SHOWING", "ZZZ", "-HEAD", "-Mes"}) {
      const std::int32_t row = FindParamOrKey(word, key);
      if (row < 0) continue;
      EXPECT_FALSE(IsLinkRow(row)) << key << " " << word;
      if (key >= 0) {
        EXPECT_NE(word[0], '-') << key << " " << word;
      }
    }
  }
  EXPECT_EQ(FindParamOrKey("-head", -1), keyHEAD);
  EXPECT_EQ(FindParamOrKey("head", -1), -1);
  EXPECT_EQ(FindParamOrKey("-", -1), -1);
  // The start row takes part in the search and can be the answer itself.
  EXPECT_EQ(SearchParamRows("SHOWING", 1, parHeadShowing, true), parHeadShowing);
  EXPECT_EQ(SearchParamRows("HIDE", 1, parHeadShowing, true), -1);
}

TEST(LirnClassify, ResetClearsTheOpenRows) {
  TLirnPars list(&KeyHandlers, nullptr);
  EXPECT_TRUE(list.FindInNesting("-Head"));
  EXPECT_TRUE(list.Nesting.size() == 1 && list.TopKey == keyHEAD);
  // Set by hand so that the reset has a pending count to clear; left over, it would make the next
  // words arguments.
  list.PendingArgs = 3;
  list.ResetParseState();
  EXPECT_TRUE(list.Nesting.empty());
  EXPECT_EQ(list.PendingArgs, 0);
  EXPECT_EQ(list.TopKey, -1);
}

// ---- Variables --------------------------------------------------------------------

std::vector<std::string> Names(const TDefs& defs) {
  std::vector<std::string> names;
  for (int i = 0; i < defs.Count(); ++i) names.push_back(defs.GetItem(i)->Name);
  return names;
}

// Longer names come first, and names of equal length go alphabetically, whatever the order of
// insertion. Substitution relies on the longest name winning, as when a%XYb takes XY and not X.
TEST(LirnVars, SortedByLengthThenName) {
  const std::vector<std::vector<std::string>> orders = {
      {"A", "XY", "AB", "ABCD"}, {"ABCD", "AB", "XY", "A"}, {"XY", "A", "ABCD", "AB"}};
  for (const auto& order : orders) {
    TDefs defs;
    for (const auto& name : order) defs.SetVar(name, "v", vkUser, true);
    EXPECT_EQ(Names(defs), (Words{"ABCD", "AB", "XY", "A"}));
  }
}

TEST(LirnVars, SameNameInAnotherCaseIsOneVariable) {
  TDefs defs;
  defs.SetVar("ABC", "2", vkUser, true);
  // The last argument says whether an existing value may be replaced. With false the value stays
  // "2"; with true it changes, yet the name's spelling and the kind stay those of the first
  // definition.
  defs.SetVar("Abc", "1", vkUser, false);
  EXPECT_EQ(defs.Count(), 1);
  EXPECT_EQ(defs.GetVarValue("abc"), "2");
  TDef* def = defs.SetVar("Abc", "1", vkSynonym, true);
  EXPECT_EQ(defs.Count(), 1);
  EXPECT_EQ(def->Name, "ABC");
  EXPECT_EQ(def->Value, "1");
  EXPECT_EQ(def->Kind, vkUser);

  defs.SetVar("RepExt", "TXT", vkSystem, true);
  defs.SetVar("REPEXT", "HTML", vkUser, true);
  EXPECT_EQ(defs.FindVar("RepExt")->Kind, vkSystem);
  EXPECT_EQ(defs.GetVarValue("repext"), "HTML");
  EXPECT_EQ(defs.GetVarValue("missing"), "");
  EXPECT_EQ(defs.GetItem(-1), nullptr);
  EXPECT_EQ(defs.GetItem(2), nullptr);
}

TEST(LirnVars, FindVarFoldsAsciiOnly) {
  TDefs defs;
  defs.SetVar("XY", "2", vkUser, true);
  defs.SetVar("имя", "3", vkUser, true);
  EXPECT_EQ(defs.FindVar("xy"), defs.FindVar("XY"));
  ASSERT_NE(defs.FindVar("xy"), nullptr);
  EXPECT_NE(defs.FindVar("имя"), nullptr);
  // Folding covers Latin letters alone, so Cyrillic names must match in case as well.
  EXPECT_EQ(defs.FindVar("ИМЯ"), nullptr);
  EXPECT_EQ(defs.FindVar("X"), nullptr);
}

TEST(LirnVars, Substitution) {
  TDefs defs;
  defs.SetVar("X", "1", vkUser, true);
  defs.SetVar("XY", "2", vkUser, true);
  // V holds text that looks like a reference; replacing %V must leave that %X as it is.
  defs.SetVar("V", "%X", vkUser, true);
  // The bracketed form needs the whole name. No variable has 100 letters, and the 99-letter one
  // must not match as a beginning, so this text stays unchanged, just as "[%X" without its closing
  // bracket does.
  const std::string far = "[%" + std::string(100, 'Q') + "]";
  const std::string near = "[%" + std::string(98, 'Q') + "]";
  defs.SetVar(std::string(98, 'Q'), "near", vkUser, true);
  defs.SetVar(std::string(99, 'Q'), "edge", vkUser, true);
  const std::string edge = "[%" + std::string(99, 'Q') + "]";
  const std::pair<std::string, std::string> cases[] = {
      {"a%XYb", "a2b"},   {"a%X1", "a11"},  {"[%XY]", "2"},   {"[%xy]", "2"},
      {"[%Z]", "[%Z]"},   {"a%", "a%"},     {"%", "%"},       {"%V", "%X"},
      {"%X%", "1%"},      {"[%X", "[%X"},    {"x[%XY]y", "x2y"}, {"%%", "%%"},
      {near, "near"},     {edge, "edge"},   {far, far},       {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    std::string s = text;
    defs.Substitute(s);
    EXPECT_EQ(s, expected) << text;
  }
}

TEST(LirnVars, ValueLeftOfAReferenceIsScannedAgain) {
  TDefs defs;
  defs.SetVar("X", "Y", vkUser, true);
  defs.SetVar("Y", "Z", vkUser, true);
  // The right reference is replaced first, giving "%Y"; the percent sign on the left then forms a
  // new reference with the inserted value, which ends as "Z".
  std::string s = "%%X";
  defs.Substitute(s);
  EXPECT_EQ(s, "Z");
}

TEST(LirnVars, TokensSeeTheValuesOfTheMoment) {
  auto list = Prepare("-Mes a%X -Mes [%X]");
  // An undefined name stays in the text as written, and defining it later changes what the same
  // token returns.
  EXPECT_EQ(list->GetText(1), "a%X");
  list->Defs.SetVar("X", "1", vkUser, true);
  EXPECT_EQ(list->GetText(1), "a1");
  EXPECT_EQ(list->GetText(3), "1");
  list->Defs.SetVar("x", "2", vkUser, true);
  EXPECT_EQ(list->GetText(1), "a2");
}

// Callers keep TDef pointers, LastChanged among them, so adding variables must not move the
// existing ones in memory.
TEST(LirnVars, AddressesSurviveInsertions) {
  TDefs defs;
  TDef* first = defs.SetVar("M", "1", vkUser, true);
  defs.LastChanged = first;
  for (int i = 0; i < 1000; ++i) defs.SetVar("N" + std::to_string(i), "x", vkUser, true);
  EXPECT_EQ(defs.FindVar("M"), first);
  EXPECT_EQ(first->Value, "1");
  EXPECT_EQ(defs.LastChanged, first);
  TDef copy;
  first->AssignTo(copy);
  EXPECT_EQ(copy.Name, "M");
  EXPECT_EQ(copy.Kind, vkUser);
}

// ---- Malformed input -------------------------------------------------------------

TEST(LirnTokens, LargeAndMalformedScripts) {
  bool ok = false;
  const std::string oneWord(10 * 1024 * 1024, 'w');
  auto list = Prepare(oneWord, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetPar(0)->EndPos, static_cast<int>(oneWord.size()));

  list = Prepare(std::string(10 * 1024 * 1024, ' '), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(list->Count(), 0);

  const std::string openBracket = "-Mes [%" + std::string(10 * 1024, 'n');
  list = Prepare(openBracket, &ok);
  // n is defined so that a substitution ignoring the missing bracket would change the text. The 5
  // skips "-Mes " in the expected value.
  list->Defs.SetVar("n", "x", vkUser, true);
  EXPECT_EQ(list->GetText(1), openBracket.substr(5));

  const std::string percents(100000, '%');
  list = Prepare("-Mes " + percents, &ok);
  // One variable has to exist so that the percent signs are tested against a store that is not
  // empty; none of them is followed by a name.
  list->Defs.SetVar("X", "x", vkUser, true);
  EXPECT_EQ(list->GetText(1), percents);

  // An unclosed quote runs to the end of the script, across the line break, so the second -Mes is
  // text and not a key.
  list = Prepare("-Mes \"never closed\r\n-Mes 2", &ok);
  EXPECT_EQ(Texts(*list), (Words{"-Mes", "never closed\r\n-Mes 2"}));
}

}  // namespace
}  // namespace qel
