// The calculated-field and report-file keys run end to end: the column
// descriptions they leave in the run, the document settings, and what they
// do with the produced report files.
#include <sys/stat.h>

#include <fstream>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/db/fieldtypes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/ui/forms.h"
#include "tests/report/engine/lirn_calc_fixture.h"

namespace qel {
namespace {

using LirnCalcKeysTest = test::LirnCalcRunTest;

// Matching ignores letter case. An unknown word is not fatal to the lookup: it returns ftFloat,
// adds a message to Errs and raises LirnRunFailed. The known words are therefore tried first,
// while the flag can still be shown to be down.
TEST_F(LirnCalcKeysTest, FieldTypeWordsAndTheReportedUnknownWord) {
  TRF* run = Run("");
  const std::pair<const char*, TFieldType> words[] = {
      {"date", ftDateTime}, {"Float", ftFloat},   {"INTEGER", ftInteger},
      {"boolean", ftBoolean}, {"String", ftString},
  };
  for (const auto& [word, type] : words) EXPECT_EQ(FieldTypeByName(run, word), type) << word;
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(FieldTypeByName(run, "Text"), ftFloat);
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.back().Text, "Не верный тип поля: Text");
}

// ---- Calculated fields -----------------------------------------------------------

struct TCalcCase {
  // Each script must describe exactly one field, because the test reads only the first entry of
  // the run's list.
  const char* script;
  const char* name;
  TFieldType type;
  const char* formula;
  TTypeSource moment;
};

// Without ForRows, or with a word it does not know such as Maybe, a number counts through the
// Exist functions; All takes the bare PP and GP, Visible the Visible ones. In -GP the last number
// goes through PP and those before it through GP, joined by dots. LeadZero turns the field into a
// string; its list is matched by position, so "-GP 1,2 LeadZero 2,3" pads the first to 2 and the
// second to 3, while a single value serves all numbers.
TEST_F(LirnCalcKeysTest, RowNumberAndCalculatedFieldsAreDescribedExactly) {
  const TCalcCase cases[] = {
      {"-PP 0", "PP0", ftInteger, "ExistPP(0)", tsCalcLast},
      {"-PP 1 ForRows All", "PP1", ftInteger, "PP(1)", tsCalcLast},
      {"-PP 2 ForRows Maybe", "PP2", ftInteger, "ExistPP(2)", tsCalcLast},
      {"-PP 0 LeadZero 3", "PP0", ftString, "LeadZero(3,ExistPP(0))", tsCalcLast},
      {"-PP 0 Formula \"PP(0)*2\" Type Float", "PP0", ftFloat, "PP(0)*2", tsCalcLast},
      {"-GP 1,2,3 ForRows Visible", "GP123", ftString,
       "IntToStr(VisibleGP(1))+'.'+IntToStr(VisibleGP(2))+'.'+IntToStr(VisiblePP(3))",
       tsCalcLast},
      {"-GP 1", "GP1", ftString, "IntToStr(ExistGP(1))+'.'+IntToStr(ExistPP(1))", tsCalcLast},
      {"-GP 1,2 LeadZero 2,3", "GP12", ftString,
       "LeadZero(2,ExistGP(1))+'.'+LeadZero(3,ExistPP(2))", tsCalcLast},
      {"-GP 1,2,3 LeadZero 2 ForRows All", "GP123", ftString,
       "LeadZero(2,GP(1))+'.'+LeadZero(2,GP(2))+'.'+LeadZero(2,PP(3))", tsCalcLast},
      {"-CalcField X Float \"a*2\"", "X", ftFloat, "a*2", tsCalcForAllRow_AfterGroup},
      {"-CalcField X Float \"a*2\" ForEachRec", "X", ftFloat, "a*2", tsCalcInternal},
      {"-CalcField @.X Date \"Const:1.1.2020\" ForAllRow", "X", ftDateTime, "Const:1.1.2020",
       tsCalcForAllRow_BeforeGroup},
      {"-CalcField X Float \"a*2\" ForAllRow AfterAll", "X", ftFloat, "a*2", tsCalcLast},
  };
  for (const TCalcCase& c : cases) {
    RunScript(c.script);
    EXPECT_FALSE(LirnRunFailed) << c.script;
    // An assertion rather than an expectation, since the next line takes element 0. A size of one
    // after each script also shows that fields from the previous case do not carry over.
    ASSERT_EQ(run_->FCalcFieldKinds.size(), 1u) << c.script;
    const TCalcFieldKind& field = run_->FCalcFieldKinds[0];
    EXPECT_EQ(field.Name, c.name) << c.script;
    EXPECT_EQ(field.FieldType, c.type) << c.script;
    EXPECT_EQ(field.Formula, c.formula) << c.script;
    EXPECT_EQ(field.Moment, c.moment) << c.script;
    EXPECT_TRUE(Part().FHasCalcFields) << c.script;
  }
  // The last given moment wins, and each moment given leaves its flag.
  EXPECT_TRUE(Part().FCalcKinds[0]);
  // These flags belong to the last row of the table, X with ForAllRow AfterAll. A case added after
  // it would change what is checked here.
  EXPECT_TRUE(Part().FCalcKinds[2]);
  EXPECT_FALSE(Part().FCalcKinds[3]);
}

// Cap and Align act on the key they follow, so only the -GP column changes and -PP keeps the
// default caption, left and top. One Align word sets one direction, which is why Right and Bottom
// can both hold; Sideways fits neither and leaves both as they were.
TEST_F(LirnCalcKeysTest, RowNumberColumnsLeaveTheirPatternCaptionAndAlignments) {
  RunScript("-PP 0 -GP 1,2 Cap \"№\" Align Right Align Bottom Align Sideways");
  // Each column adds "@.", its name and a comma, so the list ends in a comma too.
  EXPECT_EQ(run_->FPPDefs, "@.PP0,@.GP12,");
  ASSERT_EQ(run_->FPPCols.size(), 2u);
  EXPECT_EQ(run_->FPPCols[0].Pattern, "@.PP0");
  EXPECT_EQ(run_->FPPCols[0].Caption, "П/п");
  EXPECT_EQ(run_->FPPCols[0].HAlign, haLeft);
  EXPECT_EQ(run_->FPPCols[0].VAlign, vaTop);
  EXPECT_EQ(run_->FPPCols[1].Caption, "№");
  EXPECT_EQ(run_->FPPCols[1].HAlign, haRight);
  EXPECT_EQ(run_->FPPCols[1].VAlign, vaBottom);

  // The field loses "@." but the pattern keeps the whole given name.
  RunScript("-PP 0 Name @.N");
  ASSERT_EQ(run_->FCalcFieldKinds.size(), 1u);
  EXPECT_EQ(run_->FCalcFieldKinds[0].Name, "N");
  // The prefix is put before the name as given, without looking for one already there: "@.N"
  // becomes "@.@.N".
  EXPECT_EQ(run_->FPPDefs, "@.@.N,");
  EXPECT_EQ(run_->FPPCols[0].Pattern, "@.@.N");
}

// The message is looked for at the front of Errs because it must be the first one reported. Z
// having its value proves that the keys after the bad one were still carried out.
TEST_F(LirnCalcKeysTest, AnUnknownTypeWordIsReportedAndTheRunGoesOnWithAFloat) {
  RunScript("-CalcField X Text 1 -Let Z 1");
  ASSERT_EQ(run_->FCalcFieldKinds.size(), 1u);
  EXPECT_EQ(run_->FCalcFieldKinds[0].FieldType, ftFloat);
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.front().Text, "Не верный тип поля: Text");
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

TEST_F(LirnCalcKeysTest, ALeadZeroThatIsNoIntegerFailsWhenTheNumberEnds) {
  // The expected text is taken from a real StrToInt failure, so the test does not depend on the
  // wording of the conversion message. The field is added only after the number has been read,
  // hence the empty list below.
  ExpectConversionError("-PP 0 LeadZero x",
                        ConversionMessage([] { StrToInt("x"); }), "3 x");
  EXPECT_TRUE(run_->FCalcFieldKinds.empty());
}

// ---- Document settings -----------------------------------------------------------

TEST_F(LirnCalcKeysTest, ReportFormatsSetTheTypeTagsAndDefaultFont) {
  std::vector<std::string> fonts;
  TTextSize size;
  LirnServices().FindOrAddTextSize = [&](TRF*, const std::string& name, std::int32_t,
                                         std::int32_t, bool nameOnly, bool inFront) {
    EXPECT_FALSE(nameOnly);
    EXPECT_TRUE(inFront);
    fonts.push_back(name);
    return &size;
  };
  RunScript("-RepFormat Excel");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(run_->FRepType, rtHExcel);
  EXPECT_EQ(Part().FBodyTag, "LeftMargin=0 TopMargin=0");
  EXPECT_EQ(run_->FDefFontName, "Times");
  EXPECT_EQ(run_->FGraphicUnits, 1);

  RunScript("-RepFormat FlatODS");
  EXPECT_EQ(run_->FRepType, rtFlatODS);
  EXPECT_EQ(run_->FDefFontName, "Liberation Sans");
  // Two runs left two names, so each of these formats asked for its default font exactly once.
  EXPECT_EQ(fonts, (std::vector<std::string>{"Times", "Liberation Sans"}));

  RunScript("-RepFormat RTF", rtHTML);
  EXPECT_EQ(run_->FRepType, rtRTF);
  EXPECT_EQ(Part().FBodyTag, "");

  // Unlike an unknown field type, an unknown format ends the script: the type falls back to rtText
  // and the following -Let is not carried out, so Z stays empty.
  RunScript("-RepFormat Lirn -Let Z 1", rtHTML);
  EXPECT_TRUE(LirnRunFailed);
  EXPECT_EQ(run_->FRepType, rtText);
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.back().Text, "Не верно задан формат отчета: Lirn");
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
}

// A plus adds a space and the value to what is there, so an empty head tag becomes " h" with the
// space in front; an equals sign replaces the whole text. Tag names ignore case. With the sign ?
// or the tag Foot nothing is changed, but the sign and value are still read past, otherwise -Let
// would not be reached.
TEST_F(LirnCalcKeysTest, TagsAppendOrReplaceAndUnknownTagsConsumeTheirValue) {
  RunScript("-RepFormat HTML -Tag Body + v");
  EXPECT_EQ(Part().FBodyTag, "LeftMargin=0 TopMargin=0 v");
  RunScript("-RepFormat HTML -Tag body = v -Tag Title = t -Tag Head + h -Tag Table = a");
  EXPECT_EQ(Part().FBodyTag, "v");
  EXPECT_EQ(run_->FTitleTag, "t");
  EXPECT_EQ(Part().FHeadTag, " h");
  EXPECT_EQ(Part().FTableAttrs, "a");
  RunScript("-RepFormat HTML -Tag Body ? v -Tag Foot + w -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Part().FBodyTag, "LeftMargin=0 TopMargin=0");
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

// The later of the two keys wins, 1 standing for upper and -1 for lower. A script with neither
// leaves 0.
TEST_F(LirnCalcKeysTest, UpperAndLowerSetTheCaseOfTheDocument) {
  RunScript("-Upper");
  EXPECT_EQ(Part().FCaseConv, 1);
  RunScript("-Upper -Lower");
  EXPECT_EQ(Part().FCaseConv, -1);
  RunScript("-RepPrint");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Part().FCaseConv, 0);
}

// ---- Report files ----------------------------------------------------------------

struct TRepDelCase {
  const char* arg;
  // Zero-based report indexes in the order they must be deleted.
  std::vector<std::int32_t> deleted;
};

// A positive number counts reports from one, so "2" deletes index 1. Current takes the last of the
// three, and "-2" acts like All. Zero, a number past the end and a word that is no number delete
// nothing, and none of them fails the run.
TEST_F(LirnCalcKeysTest, RepDelDeletesTheSelectedReports) {
  const TRepDelCase cases[] = {
      {"Current", {2}}, {"all", {0, 1, 2}}, {"-2", {0, 1, 2}}, {"AllBefore", {0, 1}},
      {"2", {1}},       {"0", {}},          {"5", {}},         {"x", {}},
  };
  for (const TRepDelCase& c : cases) {
    reportCount_ = 3;
    deleted_.clear();
    RunScript(std::string("-RepDel ") + c.arg);
    EXPECT_FALSE(LirnRunFailed) << c.arg;
    EXPECT_EQ(deleted_, c.deleted) << c.arg;
  }
  // With no reports All has to be an empty loop, not a call for index 0 or -1.
  reportCount_ = 0;
  deleted_.clear();
  RunScript("-RepDel All");
  EXPECT_TRUE(deleted_.empty());
}

// Puts a small shell script in place of the program that opens documents. The script writes down
// the arguments it got and exits with a code the test chooses, so the tests see what would have
// been started without opening anything.
class LirnOpenKeysTest : public test::LirnCalcRunTest {
protected:
  void SetUp() override {
    // The base comes first because the paths below are built from its dir_.
    LirnCalcRunTest::SetUp();
    savedProgram_ = LirnOpenProgram();
    LirnOpenProgram() = dir_ + "/probe";
    std::ofstream probe(dir_ + "/probe");
    // The script writes the argument count and then each argument on its own line, so a path with
    // a space that was split in two would show as a count of 2. It exits with the number in the
    // code file, or 0 when there is none.
    probe << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << dir_
          << "/args'\nexit $(cat '" << dir_ << "/code' 2>/dev/null || echo 0)\n";
    // Closed before use so that the whole script is on disk when it is started; the mode below
    // makes it executable.
    probe.close();
    chmod((dir_ + "/probe").c_str(), 0755);
  }
  void TearDown() override {
    // The opener is a setting shared by the whole program, so it must be put back for the tests
    // that follow.
    LirnOpenProgram() = savedProgram_;
    LirnCalcRunTest::TearDown();
  }

  // The probe's arguments, count first; empty when it did not run.
  std::string ProbeArgs() {
    // The file is not removed between keys, so within one test it may still hold the arguments of
    // an earlier start.
    std::ifstream in(dir_ + "/args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The code stays in force for every later start of the probe in the same test.
  void SetExitCode(int code) { std::ofstream(dir_ + "/code") << code; }

  // Runs one handler of the table on a new context over a report of the type.
  void RunKey(TKeys key, TRepType type, const std::string& file, const std::string& script) {
    // A test may call this several times, so the context of the previous call is stopped and
    // deleted first. The new one stays in run_ even when the handler throws, which lets the tests
    // look at it afterwards.
    if (run_) {
      run_->FStopped = true;
      delete run_;
      run_ = nullptr;
    }
    TRF* run = Run(script);
    run->FMesToScreen = false;
    run->FOutFileName = dir_ + "/out.txt";
    run->SetRepType(type);
    run->FRepFile = file;
    // The handler is called straight from the table instead of through the script loop, so the
    // cursor is set to the start of the script by hand.
    run->FPars->Cursor = 0;
    KeyHandlers[key].OnKey(run);
  }

  std::string savedProgram_;
};

TEST_F(LirnOpenKeysTest, RepOpenOpensTheWrittenReportAsOneArgument) {
  const std::string file = dir_ + "/my rep.htm";
  std::ofstream(file) << "x";
  RunKey(keyREPOPEN, rtHTML, file, "-RepOpen");
  EXPECT_EQ(ProbeArgs(), "1\n" + file + "\n");
  EXPECT_EQ(opened_, 1);
  EXPECT_GE(run_->FRepOpenTime, 0);
}

// The three reasons are a report file that does not exist, a report of type rtNone although its
// file exists, and a missing document for -OpenByExt. The first call has to stay ahead of the line
// that writes the file.
TEST_F(LirnOpenKeysTest, NothingStartsWithoutAWrittenDocument) {
  const std::string file = dir_ + "/rep.txt";
  RunKey(keyREPOPEN, rtHTML, file, "-RepOpen");  // not written
  std::ofstream(file) << "x";
  RunKey(keyREPOPEN, rtNone, file, "-RepOpen");
  RunKey(keyOpenByExt, rtText, "", "-OpenByExt \"" + dir_ + "/missing.doc\"");
  EXPECT_EQ(ProbeArgs(), "");
  EXPECT_EQ(opened_, 0);
}

TEST_F(LirnOpenKeysTest, AFailedOpenerRaisesWithItsCode) {
  const std::string file = dir_ + "/rep.txt";
  std::ofstream(file) << "x";
  SetExitCode(127);
  std::string message;
  try {
    RunKey(keyOpenByExt, rtText, "", "-OpenByExt \"" + file + "\"");
  } catch (const EOSError& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "Failed to execute \"" + dir_ + "/probe\", error code: 127");
  EXPECT_EQ(ProbeArgs(), "1\n" + file + "\n");

  // The code file still says 127, so the -1 below can only come from the failed start, not from
  // the probe.
  LirnOpenProgram() = dir_ + "/no such opener";
  message.clear();
  try {
    RunKey(keyOpenByExt, rtText, "", "-OpenByExt \"" + file + "\"");
  } catch (const EOSError& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "Failed to execute \"" + dir_ + "/no such opener\", error code: -1");
}

// Without the opener on the desktop the run ends with the opener's error,
// which names the document; no box waits for a user. A bare name is looked
// for on the search path, a name with a folder as it stands.
TEST_F(LirnOpenKeysTest, WithoutAnOpenerTheErrorNamesTheDocument) {
  const std::string file = dir_ + "/rep.htm";
  std::ofstream(file) << "x";
  std::vector<std::string> boxes;
  // Records any message box and answers it at once, so a box that should not appear fails the test
  // instead of blocking it.
  const TModalHook previous = SetModalHook([&boxes](TModalRequest& request) {
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  const char* path = std::getenv("PATH");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string savedPath = path ? path : "";
  // With only the test folder on the path, xdg-open is not found even on a machine that has it.
  setenv("PATH", dir_.c_str(), 1);
  for (const std::string& opener : {std::string("xdg-open"), dir_ + "/no such opener"}) {
    boxes.clear();
    LirnOpenProgram() = opener;
    std::string message;
    try {
      RunKey(keyREPOPEN, rtHTML, file, "-RepOpen");
    } catch (const EOSError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, "Failed to execute \"" + opener + "\", error code: 127\r\nДокумент сохранён в файле: " + file);
    EXPECT_TRUE(boxes.empty()) << opener;
    EXPECT_EQ(opened_, 0) << opener;
    EXPECT_EQ(run_->FUnopenedRepFile, file) << opener;
  }
  // The probe on the search path under its bare name is found and runs.
  LirnOpenProgram() = "probe";
  boxes.clear();
  RunKey(keyREPOPEN, rtHTML, file, "-RepOpen");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ProbeArgs(), "1\n" + file + "\n");
  EXPECT_EQ(run_->FUnopenedRepFile, "");
  // Restored before the next part because the probe reads its exit code with cat, which it finds
  // through PATH; without cat it would fall back to 0 and the failure below would not happen.
  setenv("PATH", savedPath.c_str(), 1);
  // An opener that is there but cannot run the document says so with the
  // shell's code, and the error names the document as well.
  LirnOpenProgram() = dir_ + "/probe";
  SetExitCode(127);
  std::string message;
  try {
    RunKey(keyREPOPEN, rtHTML, file, "-RepOpen");
  } catch (const EOSError& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "Failed to execute \"" + dir_ + "/probe\", error code: 127\r\nДокумент сохранён в файле: " + file);
  EXPECT_EQ(run_->FUnopenedRepFile, file);
  // The one success is the probe started by its bare name; the failed starts did not count.
  EXPECT_EQ(opened_, 1);
  // The hook refers to the local boxes, so it must not stay installed after this test.
  SetModalHook(previous);
}

}  // namespace
}  // namespace qel
