// The build, sample and composition keys run end to end: what they leave in
// the run, its current part, the report file and the program's settings.
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "tests/report/engine/lirn_build_fixture.h"

namespace qel {
namespace {

// Runs scripts of keys through the real key handlers and looks at what they leave behind.
// RunPrepared sets up a context, lets the caller change it, and hands the script to ExecuteKeys;
// the tests then read the run, its current part, pars_ and the written file. Many scripts end with
// -Let Z 1 as a marker: Z holds "1" only if the keys before it let the run go on. Where a test
// loops over cases, each case runs a script of its own.
class LirnBuildKeysTest : public test::LirnBuildRunTest {
protected:
  // Runs the script in a context prepared by the caller first.
  TRF* RunPrepared(const std::string& script, const std::function<void(TRF*)>& prepare) {
    TRF* run = Run("");
    run->FOutFileName = dir_ + "/out.txt";
    run->FMesToScreen = false;
    run->FScriptText = script;
    TLirnPars& pars = run->EnsurePars();
    run->SetRepType(rtText);
    run->ResetRunState();
    // The caller's changes come after SetRepType and ResetRunState, so they are in place when the
    // first key runs.
    prepare(run);
    TLirnExecCallbacks callbacks;
    callbacks.PrepareFailed = &PrepareErrorCallback;
    callbacks.UnknownKey = &UnknownKeyCallback;
    callbacks.Stopped = &StopCallback;
    callbacks.RunException = &RunExceptionCallback;
    bool unknownMet = false;
    // Keys that end the run may do so by EAbort; it is swallowed here because the tests judge the
    // state left behind.
    try {
      ExecuteKeys(run->FScriptText, &KeyHandlers, run, true, pars, callbacks, run->FDebug,
                  run->FStopped, unknownMet, run->FPrepareTime, "");
    } catch (const EAbort&) {
    }
    return run;
  }
  std::string FileText(const std::string& name) {
    std::string text = "<none>";
    LoadFileToStr(text, dir_ + "/" + name);
    return text;
  }
};

TEST_F(LirnBuildKeysTest, FileCompilesItsNameUnlessACompanionFolderIsUnderWay) {
  TRF* run = RunScript("-File a?.htm Limit 3");
  ASSERT_NE(run->FRepFileFmt, nullptr);
  EXPECT_EQ(Fake(run->FRepFileFmt)->text, "a?.htm");
  EXPECT_FALSE(Fake(run->FRepFileFmt)->markup);
  EXPECT_EQ(run->FRepFileLimit, 3);
  // With FFilesFolder already set, -File leaves the name format null, yet the run goes on to the
  // next key.
  run = RunPrepared("-File b.htm -Let Z 1", [](TRF* r) { r->FFilesFolder = "x.files"; });
  EXPECT_EQ(run->FRepFileFmt, nullptr);
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
  RunScript("-File b.htm Limit x");
  EXPECT_TRUE(LirnRunFailed);
}

// Two things vary separately: SampleReport, in either letter case, decides whether the text is
// written, and NoExit decides whether later keys run. Without NoExit the run stops even when
// nothing was written.
TEST_F(LirnBuildKeysTest, OnSampleWritesOnlyForASampleReportAndStops) {
  const std::string file = "-File " + dir_ + "/s.txt ";
  struct {
    std::string script;
    const char* text;
    bool goesOn;
  } cases[] = {
      {file + "-OnSample abc -Let Z 1", "<none>", false},
      {file + "-OnSample abc NoExit -Let Z 1", "<none>", true},
      {"-Let SampleReport true " + file + "-OnSample abc -Let Z 1", "abc", false},
      {"-Let SampleReport TRUE " + file + "-OnSample abc NoExit -Let Z 1", "abc", true},
  };
  for (const auto& c : cases) {
    // A file left by the case before would otherwise be read as this case's result.
    DeleteFile(dir_ + "/s.txt");
    RunScript(c.script);
    EXPECT_FALSE(LirnRunFailed) << c.script;
    EXPECT_EQ(FileText("s.txt"), c.text) << c.script;
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), c.goesOn ? "1" : "") << c.script;
  }
}

// Without -Append the second sample replaces the first, leaving "two"; with it they join as
// "onetwo", which shows that no line end is added.
TEST_F(LirnBuildKeysTest, SampleWritesItsTextWithoutALineEnd) {
  const std::string file = "-File " + dir_ + "/s.txt ";
  RunScript(file + "-Sample one -Sample two -Let Z 1");
  EXPECT_EQ(FileText("s.txt"), "two");
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
  DeleteFile(dir_ + "/s.txt");
  RunScript(file + "-Append -Sample one -Sample two");
  EXPECT_EQ(FileText("s.txt"), "onetwo");
}

// The frame is found without regard to letter case: "cover" matches the frame Cover. The sample is
// then kept as the part's replacement text and no file is written.
TEST_F(LirnBuildKeysTest, SampleNamingAFrameMakesItTheReplacement) {
  TRF* run = RunScript("-File " + dir_ + "/s.txt -Frame Cover s t -Sample cover");
  EXPECT_TRUE(run->FSampleMode);
  EXPECT_EQ(run->FCurPart->FReplaceText.Text, "cover");
  EXPECT_EQ(FileText("s.txt"), "<none>");
}

TEST_F(LirnBuildKeysTest, ASampleToASpreadsheetNameSetsTheType) {
  TRF* run = RunScript("-File " + dir_ + "/x.xls -Sample one", rtNone);
  EXPECT_EQ(run->FRepType, rtHExcel);
  EXPECT_EQ(FileText("x.xls"), "one");
}

TEST_F(LirnBuildKeysTest, ReplaceRepSetsOrClearsTheReplacement) {
  TRF* run = RunScript("-ReplaceRep onempty Text abc");
  EXPECT_TRUE(run->FReplaceRep);
  TFormatCommands* text = run->FCurPart->FReplaceText.Object;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Fake(text)->text, "abc");
  EXPECT_TRUE(Fake(text)->markup);
  // Never drops the text the first key compiled; exactly one entry in freed_ shows that it was
  // released, and released once.
  run = RunScript("-ReplaceRep OnEmpty Text abc -ReplaceRep Never");
  EXPECT_FALSE(run->FReplaceRep);
  EXPECT_EQ(run->FCurPart->FReplaceText.Object, nullptr);
  EXPECT_EQ(freed_.size(), 1u);
}

TEST_F(LirnBuildKeysTest, ColOrderStoresTheOrderAndItsHotReferences) {
  TRF* run = RunScript("-ColOrder \"A,~B\" AddCols Off");
  EXPECT_EQ(run->FColOrder, "A,~B");
  EXPECT_EQ(specItems_, (std::vector<std::string>{"~B"}));
  EXPECT_FALSE(run->FCurPart->FAddCols);
  run = RunScript("-ColOrder A AddCols Yes");
  EXPECT_TRUE(run->FCurPart->FAddCols);
}

// B has Keep set, so only the sources at indexes 0 and 2 are closed, though the list is emptied of
// all three. NoClose leaves both the list and the sources alone.
TEST_F(LirnBuildKeysTest, RepNewClosesThePartsSourcesUnlessNoClose) {
  auto sources = [](TRF* r) {
    r->FCurPart->FDatas.Add("A");
    r->FCurPart->FDatas.Add("B").Keep = true;
    r->FCurPart->FDatas.Add("C");
  };
  TRF* run = RunPrepared("-RepNew NoClose", sources);
  EXPECT_EQ(run->FCurPart->FDatas.Count(), 3);
  EXPECT_TRUE(closed_.empty());
  EXPECT_FALSE(run->FFirstPart);
  run = RunPrepared("-RepNew", sources);
  EXPECT_EQ(run->FCurPart->FDatas.Count(), 0);
  EXPECT_EQ(closed_, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(run->FParts->Count(), 1);
}

// FContinuePart is what makes the difference: with it set, -RepNew adds a second part and clears
// the flag, where otherwise the run stays at one part.
TEST_F(LirnBuildKeysTest, RepNewAfterAContinuedGroupStartsANewPart) {
  TRF* run = RunPrepared("-RepNew", [](TRF* r) { r->FContinuePart = true; });
  EXPECT_EQ(run->FParts->Count(), 2);
  EXPECT_EQ(run->FCurPart, run->FParts->GetItem(1));
  EXPECT_FALSE(run->FContinuePart);
  EXPECT_EQ(Take(), (std::vector<std::string>{"PrepareReport"}));
}

TEST_F(LirnBuildKeysTest, UnderlineSeparatorsAndStick) {
  TRF* run = RunScript("-Underline 3 \"=\" -SepStr \" | \"");
  EXPECT_EQ(run->FCurPart->FUnderlineKind, 3);
  EXPECT_EQ(run->FCurPart->FUnderlineText, "=");
  EXPECT_EQ(run->FSepStr, " | ");
  // A kind that is not a whole number, be it "x" or "1.5", gives kind 0 and does not fail on
  // conversion.
  run = RunScript("-Underline x \"~\"");
  EXPECT_EQ(run->FCurPart->FUnderlineKind, 0);
  run = RunScript("-Underline 1.5 \"~\"");
  EXPECT_EQ(run->FCurPart->FUnderlineKind, 0);

  // Keys of one script build on each other: Tail sets FLineFeedsButTail, and a later Yes changes
  // FStick but leaves that flag set.
  struct {
    const char* script;
    bool all, butTail;
  } sticks[] = {
      {"-Stick All", false, false},
      {"-Stick All -Stick Tail", false, true},
      {"-Stick All -Stick Tail -Stick Yes", true, true},
      {"-Stick No", true, false},
  };
  for (const auto& s : sticks) {
    run = RunScript(s.script);
    EXPECT_EQ(run->FCurPart->FStick, s.all) << s.script;
    EXPECT_EQ(run->FCurPart->FLineFeedsButTail, s.butTail) << s.script;
  }
}

// Only the first character of ", " is used, and an empty text changes nothing, so both probes see
// a comma. The decimal separator is back to its old value after the run.
TEST_F(LirnBuildKeysTest, TheDecimalSeparatorLastsForTheRunTheThousandOneBeyond) {
  TFormatSettings& settings = DefaultFormatSettings();
  const char decimal = settings.DecimalSeparator, thousand = settings.ThousandSeparator;
  std::string seen;
  auto evaluate = LirnServices().EvalFormatString;
  LirnServices().EvalFormatString = [&](TRF* r, const std::string& format, std::int32_t a,
                                        std::int32_t b, std::int32_t c, std::int32_t d,
                                        std::int32_t e, bool f, bool g) {
    if (format == "probe") seen += settings.DecimalSeparator;
    return evaluate(r, format, a, b, c, d, e, f, g);
  };
  RunScript("-SeparatorDecimal \", \" -SepStr probe -SeparatorDecimal \"\" -SepStr probe "
            "-SeparatorThousand \" \"");
  EXPECT_EQ(seen, ",,");
  EXPECT_EQ(settings.DecimalSeparator, decimal);
  EXPECT_EQ(settings.ThousandSeparator, ' ');
  // The thousand separator outlives the run, so it is put back by hand for the tests that follow.
  settings.ThousandSeparator = thousand;
}

// The flags of the named types are combined: String with DateTime gives 0x11, Integer alone 0x4.
// Naming no type means all five bits, 0x1F.
TEST_F(LirnBuildKeysTest, NullRecordsItsValueTypes) {
  struct {
    const char* script;
    std::int32_t flags;
  } cases[] = {
      {"-Null A x String DateTime", 0x11},
      {"-Null A x", 0x1F},
      {"-Null A x Integer", 0x4},
  };
  for (const auto& c : cases) {
    RunScript(c.script);
    EXPECT_FALSE(LirnRunFailed) << c.script;
    ASSERT_FALSE(pars_->History.empty()) << c.script;
    EXPECT_EQ(pars_->History[0].Flags, c.flags) << c.script;
  }
}

// Both -Exit and a plain -Test keep the following -Let from running, while what was set before
// -Exit stays.
TEST_F(LirnBuildKeysTest, ExitAndTest) {
  RunScript("-Let A 1 -Exit -Let Z 1");
  EXPECT_EQ(pars_->Defs.GetVarValue("A"), "1");
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
  TRF* run = RunScript("-Test -Let Z 1");
  EXPECT_TRUE(pars_->TestMode);
  EXPECT_TRUE(run->Visible());
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
  run = RunScript("-Test Mode hidden");
  EXPECT_TRUE(pars_->TestMode);
  EXPECT_FALSE(run->Visible());
}

}  // namespace
}  // namespace qel
