/*
 * Drives a report run context, TRF, through its public methods and fields, without a finished
 * report. A typical test builds the context from a key line with Run, calls one or two methods,
 * and then reads the result from the context, from the argument state in pars_, from the message
 * memo, or from what the fixture's service hooks recorded. Two pieces of state reach beyond a
 * single context: the table returned by LirnServices, whose entries tests replace, and the
 * LirnRunFailed flag. Closing and destroying depend on FStopped, so tests that delete a context
 * themselves set it first.
 */
#include "report/engine/qelLirn_Main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/ui/extctrls.h"
#include "report/engine/qelLirn_Files.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

using test::LirnRunTest;

// ---- Arguments --------------------------------------------------------------------

TEST_F(LirnRunTest, ArgumentsAreReadEvaluatedOrRaw) {
  // The key is argument 0, so "a%X" is argument 1 and index 2 lies past the end. With X set to 1
  // the evaluated argument becomes "a1".
  TRF* run = Run("-Mes a%X");
  pars_->Defs.SetVar("X", "1", vkUser, true);
  std::string text;
  run->NextArg(text);
  EXPECT_EQ(text, "a1");
  EXPECT_EQ(pars_->Cursor, 1);
  // Reading past the end yields an empty string but still advances the cursor, from 1 to 2, so a
  // caller counting arguments stays in step.
  run->NextArg(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(pars_->Cursor, 2);
  ASSERT_EQ(evals_.size(), 1u);  // the missing token is not evaluated

  // Moving back two from 2 puts the cursor on the key at 0. PeekArg then reads one ahead and
  // leaves the cursor there, while NextArg reads the same argument and moves.
  run->SkipArgs(-2);
  run->PeekArg(text, 1);
  EXPECT_EQ(text, "a1");
  EXPECT_EQ(pars_->Cursor, 0);
  run->NextArg(text);
  EXPECT_EQ(text, "a1");
  EXPECT_EQ(pars_->Cursor, 1);

  // Emptying the record first makes the check below speak for the raw read alone: it returns "a1"
  // without calling the evaluator service, whereas GetParText returns the token as written, "a%X".
  evals_.clear();
  run->SkipArgs(-1);
  run->NextArgRaw(text);
  EXPECT_EQ(text, "a1");
  EXPECT_TRUE(evals_.empty());
  EXPECT_EQ(run->GetParText(1), "a%X");
  // An index outside the arguments gives an empty string rather than an error.
  EXPECT_EQ(run->GetParText(-5), "");

  // The cursor stops at -1 however far back the skip goes: 1 - 100 is clamped to -1, not kept as
  // -99, so a single step forward lands on the key at 0.
  run->SkipArgs(-100);
  EXPECT_EQ(pars_->Cursor, -1);
  run->SkipArgs(1);
  EXPECT_EQ(pars_->Cursor, 0);
}

TEST_F(LirnRunTest, EvaluatorGetsTheWidthsOfThePages) {
  TRF* run = Run("-Mes x");
  std::string text;
  run->PeekArg(text, 1);
  ASSERT_EQ(evals_.size(), 1u);
  // While there are no pages, the column and table widths fall back to 10. The page width is the
  // largest signed 32-bit value, the same default that ResetRunState puts into the page settings.
  EXPECT_EQ(evals_[0].colWidth, 10);
  EXPECT_EQ(evals_[0].tableWidth, 10);
  EXPECT_EQ(evals_[0].pageWidth, 2147483647);
  EXPECT_EQ(evals_[0].flag, 0);
  EXPECT_EQ(evals_[0].lastArg, -1);
  EXPECT_FALSE(evals_[0].markup || evals_[0].option);

  // Once pages exist the table width comes from them, 77 instead of the fallback 10, and the page
  // width comes from the settings. Both are read at evaluation time, so a change between two peeks
  // shows in the second.
  run->FHPages->Pages = {THLirnPage{77}, THLirnPage{55}};
  run->FHPages->Settings.PageWidth = 500;
  run->PeekArg(text, 1);
  ASSERT_EQ(evals_.size(), 2u);
  EXPECT_EQ(evals_[1].tableWidth, 77);
  EXPECT_EQ(evals_[1].pageWidth, 500);
}

TEST_F(LirnRunTest, EvaluatingWithoutTheServiceRaises) {
  TRF* run = Run("-Mes x");
  // An unset service is reported as EInvalidOperation, so an argument is not silently passed on
  // unevaluated.
  LirnServices().EvalFormatString = nullptr;
  std::string text;
  EXPECT_THROW(run->NextArg(text), EInvalidOperation);
}

// ---- Messages ----------------------------------------------------------------------

TEST_F(LirnRunTest, MessagesReachTheCallbackAndTheMemo) {
  TRF* run = Run("");
  std::vector<std::string> seen;
  run->FOnMessage = [&](const std::string& text) { seen.push_back(text); };
  // The second argument asks for the window to be shown; the third says whether the text starts a
  // new line in the memo or continues the last one.
  run->Mes("one", false, true);
  run->Mes("", false, false);
  run->Mes(" more", false, false);
  run->Mes("two", false, true);
  // The callback gets one call per message, the empty one included, with the pieces unjoined. The
  // memo joins " more" to "one", because that message did not start a line.
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "", " more", "two"}));
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"one more", "two"}));
  EXPECT_FALSE(run->MesMemo()->Visible());
  // A message that asks to be shown reveals both the memo and the form around it; the earlier ones
  // were collected while hidden.
  run->Mes("shown", true, true);
  EXPECT_TRUE(run->MesMemo()->Visible());
  EXPECT_TRUE(run->Visible());
}

TEST_F(LirnRunTest, ColoringTheLastLineOnlyMovesTheSelection) {
  TRF* run = Run("");
  run->Mes("first", false, true);
  run->Mes("key args", false, true);
  // Colouring works through the memo's selection, so it has to leave the text as it was and put an
  // empty selection back at the end; otherwise the next text or the user's view would start from
  // the coloured piece.
  run->ColorLastLine({4, 3}, {255, 0}, {0, 1});
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"first", "key args"}));
  const int end = static_cast<int>(run->MesMemo()->Text().size());
  EXPECT_EQ(run->MesMemo()->SelStart(), end);
  EXPECT_EQ(run->MesMemo()->SelLength(), 0);
}

// In the shown window the segments are counted in the window's text, where
// a line ends with CR LF: after many lines the last segment still ends at
// the end of the text, where the caret is left.
TEST_F(LirnRunTest, ColoringInTheShownWindowEndsAtTheEndOfTheText) {
  TRF* run = Run("");
  run->Mes("first", true, true);
  run->Mes("second", true, true);
  run->Mes("key args", true, true);
  ASSERT_TRUE(run->MesMemo()->Visible());
  run->ColorLastLine({4, 3}, {255, 0}, {0, 1});
  const std::string text = run->MesMemo()->Text();
  // The length is 5 + 2 + 6 + 2 + 8 = 23, so the caret belongs at 23 and "args" starts at 19.
  // Counting each line end as one character would place every position in the third line two too
  // low.
  EXPECT_EQ(text, "first\r\nsecond\r\nkey args");
  EXPECT_EQ(run->MesMemo()->SelStart(), static_cast<int>(text.size()));
  EXPECT_EQ(run->MesMemo()->SelLength(), 0);
  // The last segment taken, the last four characters, is "args".
  run->MesMemo()->SetSelStart(static_cast<int>(text.size()) - 4);
  run->MesMemo()->SetSelLength(4);
  EXPECT_EQ(run->MesMemo()->SelText(), "args");
  EXPECT_EQ(run->MesMemo()->SelStart(), static_cast<int>(text.size()) - 4);
}

// The window's text grows by what is new: lines, pieces added to the last
// line, colouring between them (which shows what is pending), and a
// clearing that starts over.
TEST_F(LirnRunTest, ShownMessagesAreAppendedToTheWindow) {
  TRF* run = Run("");
  run->Mes("first", true, true);
  std::string expected = "first";
  // Every fiftieth line gets a continuation and a colouring, six times in all, so appending has to
  // stay correct after the selection has been moved about.
  for (int i = 1; i <= 300; ++i) {
    const std::string line = "error " + std::to_string(i);
    run->Mes(line, true, true);
    expected += "\r\n" + line;
    if (i % 50 == 0) {
      run->Mes(" (again)", true, false);
      expected += " (again)";
      run->ColorLastLine({7}, {255}, {0});
      EXPECT_EQ(run->MesMemo()->Text(), expected) << i;
    }
  }
  run->RefreshMesMemo();
  EXPECT_EQ(run->MesMemo()->Text(), expected);
  // "first" takes index 0, so "error N" stands at index N and the 300 errors make 301 lines. The
  // continuations add none.
  EXPECT_EQ(run->MesMemo()->Lines()->Count(), 301);
  EXPECT_EQ(run->MesMemo()->Lines()->Strings(299), "error 299");
  EXPECT_EQ(run->MesMemo()->Lines()->Strings(300), "error 300 (again)");
  run->ClearMes();
  run->Mes("again", true, true);
  // An empty piece that starts no line changes nothing, so the three messages give the single line
  // "again!".
  run->Mes("", true, false);
  run->Mes("!", true, false);
  // No colouring has brought the window up to date since the clearing, so the pending text is
  // brought in before it is read.
  run->RefreshMesMemo();
  EXPECT_EQ(run->MesMemo()->Text(), "again!");
}

// Gives each test a private temporary folder for message files. root_ ends in a slash, so a file
// name can simply be added to it.
class LirnOutFile : public LirnRunTest {
protected:
  void SetUp() override {
    LirnRunTest::SetUp();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qel-lirn-out-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = std::string(pattern) + "/";
  }
  void TearDown() override {
    // The base goes first, so the folder is removed only after the fixture has finished with the
    // context that may be writing into it.
    LirnRunTest::TearDown();
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  // Tests call this while the context still has the file open, so what it returns shows that
  // messages reach the file as they are written and not just on closing.
  std::string FileText(const std::string& name) {
    std::string text;
    LoadFileToStr(text, root_ + name);
    return text;
  }
  std::string root_;
};

TEST_F(LirnOutFile, MessagesGoOnlyToTheFile) {
  // The file exists beforehand to show that the first message starts it afresh instead of adding
  // to it.
  SaveStrToFile(root_ + "out.txt", "old contents\n");
  TRF* run = Run("");
  run->FOutFileName = root_ + "out.txt";
  run->FMesToScreen = false;
  run->Mes("Привет", true, true);
  run->Mes("", true, false);
  EXPECT_TRUE(run->FOutOpen);
  // The name is used when the file is opened, at the first message. Changing it afterwards has no
  // effect while the file is open: "after" still goes to out.txt and second.txt is not created.
  run->FOutFileName = root_ + "second.txt";
  run->Mes("after", true, true);
  // In the file each message ends with its own line feed, whatever its new-line argument says. The
  // empty message with false therefore leaves a blank line here, where the memo would have shown
  // nothing.
  EXPECT_EQ(FileText("out.txt"), "Привет\n\nafter\n");
  EXPECT_FALSE(FileExists(root_ + "second.txt"));
  // With FMesToScreen off, the request to show the window is ignored too: the memo stays empty and
  // the form hidden.
  EXPECT_TRUE(MemoLines().empty());
  EXPECT_FALSE(run->Visible());
}

TEST_F(LirnOutFile, AFileThatCannotBeCreatedRaises) {
  TRF* run = Run("");
  // Missing parent folders are not created, so opening fails at the first message, not when the
  // name is assigned.
  run->FOutFileName = root_ + "no/such/folder/out.txt";
  // A catch is used instead of EXPECT_THROW because the text matters as well: it has to name the
  // file that could not be created.
  try {
    run->Mes("x", false, true);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("out.txt"), std::string::npos) << e.Message();
  }
}

TEST_F(LirnOutFile, ManyAndLongMessages) {
  TRF* run = Run("");
  run->FOutFileName = root_ + "many.txt";
  const std::string big(1024 * 1024, 'x');
  run->Mes(big, false, true);
  for (int i = 0; i < 100000; ++i) run->Mes("line", false, true);
  // The sum is 1048576 + 1 for the long line and its line feed, plus 100000 times the 5 bytes of
  // "line" and its line feed: 1548577 bytes.
  EXPECT_EQ(FileText("many.txt").size(), big.size() + 1 + 100000u * 5);
  run->RefreshMesMemo();
  // The same messages also go to the memo, where the megabyte of text must remain one line: 1 +
  // 100000.
  EXPECT_EQ(run->MesMemo()->Lines()->Count(), 100001);
}

TEST_F(LirnRunTest, ListingTheVariables) {
  TRF* run = Run("");
  pars_->Defs.SetVar("X", "1", vkUser, true);
  pars_->Defs.SetVar("AB", "two", vkUser, true);
  run->Mes("before", false, true);
  run->ListVars();
  // X was set before AB, yet AB is listed first, so the listing does not follow the order of
  // setting.
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"before", "СПИСОК ПЕРЕМЕННЫХ:",
                                                   "\"AB\" = \"two\"", "\"X\" = \"1\""}));
}

TEST_F(LirnRunTest, ExitActionsListPauseAndKeepTheStop) {
  TRF* run = Run("");
  // Off the screen the window stays hidden, so the pause ends at once.
  run->FMesToScreen = false;
  std::vector<std::string> seen;
  run->FOnMessage = [&](const std::string& text) { seen.push_back(text); };
  run->FExitListVars = run->FExitPause = true;
  // Both starting values are tried because a pause can itself change FStopped. The exit actions
  // must run even for a stopped run and must hand the flag back as they found it. No variables are
  // set, so the list is just its heading.
  for (const bool stopped : {false, true}) {
    seen.clear();
    run->FStopped = stopped;
    run->ExitActions();
    EXPECT_EQ(run->FStopped, stopped);
    EXPECT_EQ(seen, (std::vector<std::string>{"", "СПИСОК ПЕРЕМЕННЫХ:", "",
                                              "ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ..."}));
  }
  EXPECT_FALSE(run->Visible());
}

// ---- Report type -------------------------------------------------------------------

TEST_F(LirnRunTest, ReportTypeSetsItsVariables) {
  TRF* run = Run("");
  struct Case {
    TRepType type;
    const char* format;
    const char* ext;
    std::int32_t units;
  };
  // rtLirn has an extension but no format name, and rtNone has neither. As one context goes
  // through all the cases, the empty values also show that a type overwrites the variables left by
  // the previous one.
  const Case cases[] = {{rtHTML, "HTML", "HTML", 1},     {rtHExcel, "HEXCEL", "XLS", 1},
                        {rtFlatODS, "FlatODS", "FODS", 1}, {rtLirn, "", "LIRN", 1},
                        {rtNone, "", "", 0},              {rtText, "TEXT", "TXT", 0}};
  for (const Case& c : cases) {
    run->SetRepType(c.type);
    // SetUnitsMode takes no type and works from the one just stored, so it has to follow
    // SetRepType.
    run->SetUnitsMode();
    EXPECT_EQ(run->FRepType, c.type);
    EXPECT_EQ(pars_->Defs.GetVarValue("RepFormat"), c.format) << c.type;
    EXPECT_EQ(pars_->Defs.GetVarValue("RepExt"), c.ext) << c.type;
    EXPECT_EQ(pars_->Defs.FindVar("RepFormat")->Kind, vkSystem);
    EXPECT_EQ(pars_->Defs.FindVar("RepExt")->Kind, vkSystem);
    EXPECT_EQ(run->FGraphicUnits, c.units) << c.type;
    // Types with graphic units measure widths in twips and the others in characters, while the
    // default unit stays muChar for both kinds.
    EXPECT_EQ(run->FWidthUnit, c.units ? muTwip : muChar) << c.type;
    EXPECT_EQ(run->FWidthDefaultUnit, muChar);
  }
}

TEST_F(LirnRunTest, EscapingFollowsTheReportType) {
  TRF* run = Run("");
  run->FLineBreakMarkup = "<BR>";
  run->FBlankAsNbsp = true;
  const std::string text = "a b";
  std::string out = "left over";
  run->SetRepType(rtRTF);
  // The escaping services echo their arguments into the result. RTF gets the text alone; the HTML
  // kind, used for rtHExcel too, also gets the line-break markup and the blank flag. The old
  // contents of out must be replaced, not extended.
  run->EscapeOutText(out, text);
  EXPECT_EQ(out, "rtf(a b)");
  run->SetRepType(rtHExcel);
  run->EscapeOutText(out, text);
  EXPECT_EQ(out, "html(a b,<BR>,1)");
}

TEST(LirnTags, ApplyTagValue) {
  std::string target = "a";
  // A plus adds the value after a blank, an equals sign replaces the target, and another sign,
  // such as the minus below, leaves it alone: "a" becomes "a b", then "c", and stays "c".
  ApplyTagValue(target, "+", "b");
  EXPECT_EQ(target, "a b");
  ApplyTagValue(target, "=", "c");
  EXPECT_EQ(target, "c");
  ApplyTagValue(target, "-", "d");
  EXPECT_EQ(target, "c");
}

// ---- The window --------------------------------------------------------------------

TEST_F(LirnRunTest, ClosingDuringARunOnlyStopsIt) {
  TRF* run = Run("");
  run->Show();
  // The first close is refused, because the running code still uses the window. It turns into a
  // stop request and marks the run as failed, and the window stays until a close comes with
  // FStopped set.
  run->Close();
  EXPECT_TRUE(run->Visible());
  EXPECT_TRUE(run->FStopped);
  EXPECT_TRUE(LirnRunFailed);
  EXPECT_FALSE(run->FModalPause);
  run->Close();  // a second close, after the stop, is allowed
  EXPECT_FALSE(run->Visible());
}

TEST_F(LirnRunTest, ClosingTheModalPauseIsAllowed) {
  TRF* run = Run("");
  run->Show();
  run->FModalPause = true;
  // The flag is shared between contexts, so it is set to a known value here; the check after Close
  // then tells only what Close did.
  LirnRunFailed = false;
  // During a modal pause closing just ends the pause: the flag drops and the window hides, but the
  // run is neither stopped nor failed.
  run->Close();
  EXPECT_FALSE(run->FModalPause);
  EXPECT_FALSE(run->FStopped);
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_FALSE(run->Visible());
}

TEST_F(LirnRunTest, TheWindowIsReadFromItsFormText) {
  TRF* run = Run("");
  EXPECT_EQ(run->Name(), "RF");
  EXPECT_EQ(run->ClientWidth(), 462);
  EXPECT_EQ(run->ClientHeight(), 221);
  EXPECT_EQ(run->Position(), poScreenCenter);
  EXPECT_EQ(run->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(run->KeyPreview());
  TRichEdit* memo = run->MesMemo();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Name(), "reMes");
  EXPECT_EQ(memo->Parent(), run);
  EXPECT_TRUE(memo->ReadOnly());
  EXPECT_EQ(memo->ScrollBars(), ssVertical);
  EXPECT_EQ(memo->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(memo->Color(), 16250312);
  EXPECT_EQ(memo->Font()->Color(), clNavy);
  EXPECT_EQ(memo->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(memo->Font()->Height(), -11);
  EXPECT_EQ(memo->Align(), alClient);
  // The memo starts hidden and appears with the first message that asks to be shown.
  EXPECT_FALSE(memo->Visible());
  run->Mes("first", true, true);
  EXPECT_TRUE(memo->Visible());
}

// A script may start a report while another one runs: both windows live at
// once under the application.
TEST_F(LirnRunTest, TwoContextsLiveAtOnce) {
  TRF* first = Create<TRF>(Application);
  TRF* second = Create<TRF>(Application);
  EXPECT_NE(first->MesMemo(), second->MesMemo());
  // Closing a context that is not stopped only turns into a stop and a failure mark, so both are
  // marked stopped before they are destroyed.
  second->FStopped = first->FStopped = true;
  delete second;
  delete first;
}

TEST_F(LirnRunTest, NewContextClearsTheRunFailedFlag) {
  // Set before the context exists, so that building the context is what clears it.
  LirnRunFailed = true;
  Run("");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(run_->FOwnerComp, run_);
  EXPECT_EQ(run_->FSQLTimeout, 300);
  EXPECT_EQ(run_->ClientWidth(), 462);
}

// The objects of the dialog, the model and the writers are freed through
// their services when the context goes: the window is closed first, the
// dialog and styles then, the file-name format last.
TEST_F(LirnRunTest, DestroyingFreesTheRunObjectsThroughTheServices) {
  TRF* run = Run("");
  // Eleven addresses serve the run's objects and the last, index 11, the file-name format.
  // Distinct addresses let the checks below notice swapped or skipped fields.
  std::max_align_t objects[12];  // stand-ins: only their addresses are compared
  auto object = [&](int n) { return static_cast<void*>(&objects[n]); };
  run->FDlgRep = static_cast<TDlgRep*>(object(0));
  run->FDlgMems = static_cast<TDlgMems*>(object(1));
  run->FColors = static_cast<TRepColors*>(object(2));
  run->FTextSizes = static_cast<TTextSizes*>(object(3));
  run->FStyles = static_cast<TRepStyles*>(object(4));
  run->FStyles2 = static_cast<TRepStyles*>(object(5));
  run->FStyles3 = static_cast<TRepStyles*>(object(6));
  run->FStyleNames = static_cast<TStringList*>(object(7));
  run->FInputParams = static_cast<TInputParams*>(object(8));
  run->FReports = static_cast<TReports*>(object(9));
  run->FDBLinks = static_cast<TDBLinks*>(object(10));
  run->FRepFileFmt = static_cast<TFormatCommands*>(object(11));
  // The window must be visible before the deletion, or finding it hidden in FreeRunObjects would
  // prove nothing. For the same reason visibleWhenFreed starts as true.
  run->ShowMesWindow();

  std::vector<std::string> calls;
  std::vector<const void*> freed;
  bool visibleWhenFreed = true;
  TReportPart* clearedPart = nullptr;
  // The hooks hold references to this test's locals; deleting the context inside the test makes
  // them run while those locals still exist.
  TLirnServices& services = LirnServices();
  services.FreeDocumentObjects = [&](TRF*) { calls.push_back("document"); };
  services.ClearPartObjects = [&](TRF*, TReportPart* part) {
    calls.push_back("part");
    clearedPart = part;
  };
  // The service is handed the context with its pointers still set, so it can find what to free.
  // They are copied in the order of the numbers 0 to 10 given above.
  services.FreeRunObjects = [&](TRF* r) {
    calls.push_back("run");
    visibleWhenFreed = r->Visible();
    freed = {r->FDlgRep, r->FDlgMems, r->FColors, r->FTextSizes, r->FStyles, r->FStyles2,
             r->FStyles3, r->FStyleNames, r->FInputParams, r->FReports, r->FDBLinks};
  };
  const void* freedFormat = nullptr;
  services.FreeFormat = [&](TRF*, TFormatCommands* format) {
    calls.push_back("format");
    freedFormat = format;
  };
  // Read before the deletion, since the context cannot be asked afterwards; the part is then
  // compared by address only.
  TReportPart* part = run->FCurPart;

  run->FStopped = true;
  delete run;
  // run_ is the fixture's pointer to the same context, cleared so that nothing reaches the deleted
  // object through it.
  run_ = nullptr;

  EXPECT_EQ(calls, (std::vector<std::string>{"document", "part", "run", "format"}));
  EXPECT_EQ(clearedPart, part);
  EXPECT_FALSE(visibleWhenFreed);
  ASSERT_EQ(freed.size(), 11u);
  for (int n = 0; n < 11; ++n) EXPECT_EQ(freed[n], object(n)) << n;
  EXPECT_EQ(freedFormat, object(11));
}

TEST_F(LirnRunTest, DestroyingFreesThePartCarry) {
  // The carry is owned by the context itself: it goes with the context.
  struct TCarry : TObject {
    explicit TCarry(bool& freed) : freed_(freed) {}
    ~TCarry() override { freed_ = true; }
    bool& freed_;
  };
  bool freed = false;
  TRF* run = Run("");
  run->FPartCarry = new TCarry(freed);
  run->FStopped = true;
  delete run;
  run_ = nullptr;
  EXPECT_TRUE(freed);
}

// ---- Parts and data ----------------------------------------------------------------

TEST_F(LirnRunTest, ANewContextHasOneCurrentPart) {
  TRF* run = Run("");
  ASSERT_NE(run->FParts, nullptr);
  EXPECT_EQ(run->FParts->Count(), 1);
  TReportPart* part = run->FParts->GetItem(0);
  EXPECT_EQ(run->FCurPart, part);
  // The FCur pointers are shortcuts into the current part and own nothing. SetCurPart has to move
  // them together, or code would mix the lists of two parts.
  EXPECT_EQ(run->FCurGroupBys, &part->FGroupBys);
  EXPECT_EQ(run->FCurCols, &part->FCols);
  EXPECT_EQ(run->FCurMarks, &part->FMarks);
  EXPECT_EQ(run->FCurUnionCols, &part->FUnionCols);
  EXPECT_EQ(part->FCols.Count(), 0);
  EXPECT_EQ(part->FCharWidth, 89);
  EXPECT_EQ(part->FHors.size(), 1u);

  TReportPart* second = run->FParts->Add();
  // The switch comes before the deletion because the shortcuts still point into the first part,
  // which DeleteAllBut destroys.
  run->SetCurPart(second);
  EXPECT_EQ(run->FCurGroupBys, &second->FGroupBys);
  run->FParts->DeleteAllBut(second);
  EXPECT_EQ(run->FParts->Count(), 1);
  EXPECT_EQ(run->FParts->GetItem(0), second);
  // Without a part the shortcuts become null, and code that goes through them has to allow for
  // that, as the call to UpdateGroupCounters shows.
  run->SetCurPart(nullptr);
  EXPECT_EQ(run->FCurGroupBys, nullptr);
  run->UpdateGroupCounters(true, false);  // no part: nothing to count
  run->SetCurPart(second);
}

TEST_F(LirnRunTest, GroupCountersStartANewGroup) {
  TRF* run = Run("");
  // A new context already has one group level, so two more give levels 0 to 2.
  run->FCurGroupBys->Add();
  run->FCurGroupBys->Add();
  using Three = std::array<std::int32_t, 3>;
  const auto level = [&](int i) { return run->FCurGroupBys->GetItem(i); };
  // Fills each level with values that differ from every expected result except "unchanged", so
  // that a field left out of the update is noticed.
  const auto dirty = [&] {
    for (int i = 0; i < 3; ++i) {
      level(i)->RowCounters = {5, 4, 3};
      level(i)->GroupNums = {7, 7, 7};
      level(i)->HasExistRows = level(i)->HasVisibleRows = true;
    }
  };
  struct Case {
    bool reset, increment;
    Three levelZero;
  };
  // Only level 0 depends on the flags: reset gives 0, increment turns 7 into 8, neither keeps 7,
  // and reset wins when both are set.
  for (const Case& c : {Case{true, false, {0, 0, 0}}, Case{false, true, {8, 8, 8}},
                        Case{false, false, {7, 7, 7}}, Case{true, true, {0, 0, 0}}}) {
    dirty();
    run->UpdateGroupCounters(c.reset, c.increment);
    EXPECT_EQ(level(0)->GroupNums, c.levelZero) << c.reset << c.increment;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(level(i)->RowCounters, (Three{0, 0, 0}));
      EXPECT_FALSE(level(i)->HasExistRows || level(i)->HasVisibleRows);
      if (i > 0) {
        // A new group at the outer level restarts the numbering inside it, so the inner levels
        // return to 1 whatever the flags are.
        EXPECT_EQ(level(i)->GroupNums, (Three{1, 1, 1}));
      }
    }
  }
}

TEST_F(LirnRunTest, DataSourcesByLetterOrAlias) {
  TRF* run = Run("");
  // The references are held while further sources are added, so the lists must keep their elements
  // in place when they grow.
  TLirnData& first = run->FCurPart->FDatas.Add("main");
  TLirnData& second = run->FCurPart->FDatas.Add("other");
  TLirnData& runB = run->FDatas.Add("b");
  TLirnData& runAB = run->FDatas.Add("Ab");
  TLirnData* source = nullptr;
  // A capital letter picks a source of the current part by position, A the first and B the second,
  // and the result is true for this case only.
  EXPECT_TRUE(run->FindData("A", source));
  EXPECT_EQ(source, &first);
  EXPECT_TRUE(run->FindData("B", source));
  EXPECT_EQ(source, &second);
  // A source found by alias is returned through source while the result is false, so callers must
  // test the pointer, not just the result. Lower-case "b" is an alias here, not a position.
  EXPECT_FALSE(run->FindData("b", source));
  EXPECT_EQ(source, &runB);
  // There is no third source and no such alias. The pointer left by the previous search must be
  // cleared, or the caller would go on with the wrong source.
  EXPECT_FALSE(run->FindData("C", source));
  EXPECT_EQ(source, nullptr);
  // Aliases are compared without regard to case: "AB" finds "Ab".
  EXPECT_FALSE(run->FindData("AB", source));
  EXPECT_EQ(source, &runAB);
  EXPECT_FALSE(run->FindData("", source));
  EXPECT_EQ(source, nullptr);
}

// ---- Resetting the run -----------------------------------------------------------

TEST_F(LirnRunTest, ResetStartsANewDocument) {
  TRF* run = Run("");
  // From here on the state is filled with values unlike the defaults, so that each check after the
  // reset shows a real change.
  for (int i = 0; i < 5; ++i) pars_->History.push_back(TIndOfKeys{i, 0});
  TReportPart& part = *run->FCurPart;
  run->FShowKeyMes = true;
  run->FRepFile = "old.txt";
  run->FHPages->Settings.PaperCode = 9;
  run->FHPages->Settings.ThroughCount = 2;
  run->FHPages->Settings.EmptyFields = {"A"};
  run->FHPages->Pages = {THLirnPage{10}};
  run->FCurGroupBys->Add().GroupFields = "X";
  run->FCurGroupBys->GetItem(0)->HeadShown = true;
  part.FHors.push_back(THors::Create(run));
  part.FHors[0]->HeadFields = "H";
  part.FHors[0]->Cases.push_back(THorCase{});
  part.FCellProps.FontSize = 20;
  run->FRowSpanDefs.push_back(TRowSpanPrevProp{});
  run->FPartCarry = Create<TComponent>(nullptr);
  run->FSepStr = ";";
  // This points into the part's column list, which the reset empties, so the pointer has to be
  // cleared along with it.
  run->FCurCol = &part.FCols.Add();
  part.FUnionCols.Add().SepText = "|";
  part.FMarks.Add().ForCols = "A";
  run->FMainQueryNo = 3;
  run->FNoTableMode = true;
  run->FSheetWriterLists[2].push_back("sheet001.htm");
  part.FAddCols = false;
  part.FMarkUsed = true;
  part.FCopyGiven = true;
  run->FFormatRegistry = Create<TComponent>(nullptr);

  run->ResetRunState();
  EXPECT_EQ(run->FMainQueryNo, 0);
  EXPECT_FALSE(run->FNoTableMode);
  EXPECT_TRUE(run->FStateWasReset);
  EXPECT_TRUE(run->FSheetWriterLists[2].empty());
  EXPECT_TRUE(part.FAddCols);
  EXPECT_FALSE(part.FMarkUsed);
  EXPECT_FALSE(part.FCopyGiven);
  EXPECT_EQ(run->FFormatRegistry, nullptr);  // freed: the leak check sees it
  EXPECT_EQ(run->FCurCols->Count(), 0);
  EXPECT_EQ(run->FCurCol, nullptr);
  EXPECT_EQ(run->FCurUnionCols->Count(), 0);
  EXPECT_EQ(run->FCurMarks->Count(), 0);
  EXPECT_EQ(run->FOnDoingText, "Делаю: ");
  EXPECT_EQ(run->FOnPrepareText, "Готовлю файл ");
  EXPECT_EQ(run->FOnPrepareEnd, " ...");
  EXPECT_EQ(run->FOnOkText, "Ok");
  EXPECT_EQ(run->FOnSuccessText, "Выполнение успешно завершено!\r\n");
  EXPECT_EQ(run->FOnTryExecText, "TryExec error");
  EXPECT_EQ(run->FOnSQLText, "");
  EXPECT_EQ(run->FOnFileText, "");
  EXPECT_FALSE(run->FShowKeyMes);
  // The start is the index of the last history entry, 5 - 1 = 4. With an empty history it is 0 and
  // not -1, as the end of this test checks.
  EXPECT_EQ(run->FHistoryStart, 4);
  EXPECT_EQ(run->FCurHPage, -2);
  EXPECT_EQ(run->FSepStr, " ");
  const THLirnPageSettings& page = run->FHPages->Settings;
  EXPECT_EQ(page.PaperCode, -1);
  EXPECT_EQ(page.PageWidth, 2147483647);
  EXPECT_EQ(page.MaxWidth, -1);
  EXPECT_EQ(page.MaxCols, -1);
  EXPECT_EQ(page.MaxMaskCols, -1);
  EXPECT_EQ(page.ThroughCount, 0);
  EXPECT_EQ(page.TogetherCount, 0);
  EXPECT_TRUE(page.EmptyFields.empty());
  EXPECT_EQ(run->FHPages->Count(), 0);
  // The groups are not left empty: the two levels are replaced by one fresh level, and FCurGroupBy
  // is pointed at it. The horizontal list below likewise returns to a single empty entry.
  EXPECT_EQ(run->FCurGroupBys->Count(), 1);
  EXPECT_FALSE(run->FCurGroupBys->GetItem(0)->HeadShown);
  EXPECT_EQ(run->FCurGroupBy, run->FCurGroupBys->GetItem(0));
  ASSERT_EQ(part.FHors.size(), 1u);
  EXPECT_EQ(part.FHors[0]->HeadFields, "");
  EXPECT_TRUE(part.FHors[0]->Cases.empty());
  EXPECT_EQ(part.FCellProps, DefaultCellProp);
  EXPECT_TRUE(run->FRowSpanDefs.empty());
  EXPECT_EQ(run->FRepFile, "");
  EXPECT_EQ(run->FSheetNo, 1);
  EXPECT_EQ(run->FPartNo, 1);
  EXPECT_EQ(clearedStyles_, 1);
  EXPECT_EQ(run->FPartCarry, nullptr);
  EXPECT_TRUE(run->FShowReport);
  EXPECT_EQ(part.FRowLimit, -1);
  EXPECT_EQ(part.FUnderlineText, "-");
  EXPECT_TRUE(part.FShowColNames);

  pars_->History.clear();
  run->ResetRunState();
  EXPECT_EQ(run->FHistoryStart, 0);
}

TEST_F(LirnRunTest, ResetContinuesADocument) {
  TRF* run = Run("");
  // The first reset gives a known start, sheet 1 and part 1, from which the continued one counts
  // up to 2.
  run->ResetRunState();
  run->FRepFile = "report.xls";
  run->FHPages->Settings.PaperCode = 9;
  run->FHPages->Settings.MaxCols = 4;
  // Both flags are requests for the next reset, which uses them up. FContinued then tells that the
  // document was continued.
  run->FContinueNext = true;
  run->FContinuePart = true;
  auto* carry = Create<TComponent>(nullptr);
  run->FPartCarry = carry;
  // Styles belong to the document, so a continuing reset must not clear them; the count is
  // compared with this starting value.
  const int cleared = clearedStyles_;

  run->ResetRunState();
  EXPECT_TRUE(run->FContinued);
  EXPECT_FALSE(run->FContinueNext);
  EXPECT_FALSE(run->FContinuePart);
  EXPECT_EQ(run->FSheetNo, 2);
  EXPECT_EQ(run->FPartNo, 2);
  EXPECT_EQ(run->FRepFile, "report.xls");
  EXPECT_EQ(clearedStyles_, cleared);
  // The old page settings are saved in Carried before Settings returns to its defaults, so the
  // next sheet can still refer to them.
  EXPECT_EQ(run->FHPages->Carried.PaperCode, 9);
  EXPECT_EQ(run->FHPages->Carried.MaxCols, 4);
  EXPECT_EQ(run->FHPages->Settings.PageWidth, 2147483647);
  EXPECT_EQ(run->FPartCarry, carry);  // the part continued: its carry stays

  run->ResetRunState();  // FContinuePart was cleared: now it goes
  EXPECT_EQ(run->FPartCarry, nullptr);
  EXPECT_FALSE(run->FContinued);
  EXPECT_EQ(run->FSheetNo, 1);
}

// A continued document keeps its build's progress, its window and its
// sheets; a new one frees the window through the document service and
// starts with no stage and no counts.
TEST_F(LirnRunTest, ResetKeepsOrEndsTheProgressOfADocument) {
  TRF* run = Run("");
  std::max_align_t window;  // stand-in: only its address is compared
  std::vector<const void*> windowsFreed;
  // The hook reads FProgressForm from the context, so the service must be called before the reset
  // clears that field.
  LirnServices().FreeDocumentObjects = [&](TRF* r) { windowsFreed.push_back(r->FProgressForm); };
  // Gives every progress field a value other than its starting one, so that both keeping and
  // clearing can be seen.
  auto building = [&] {
    run->FProgressState = rpsBuild;
    run->FProgressStartTick = 1000;
    run->FProgressSwitchTick = 1500;
    run->FProgressSwitchRecs = 7;
    run->FProgressPreparedRecs = 40;
    run->FProgressPartRecs = 20;
    run->FProgressStateTimes = {10, 20, 30, 0};
    run->FProgressNextTick = 2500;
    run->FProgressTotalRecs = 40;
    run->FProgressDoneRecs = 9;
    run->FProgressForm = static_cast<TForm*>(static_cast<void*>(&window));
    run->FMultiSheet = true;
  };

  building();
  run->FContinueNext = true;
  run->ResetRunState();
  EXPECT_TRUE(windowsFreed.empty());
  EXPECT_EQ(run->FProgressState, rpsBuild);
  EXPECT_EQ(run->FProgressStartTick, 1000);
  EXPECT_EQ(run->FProgressDoneRecs, 9);
  EXPECT_EQ(run->FProgressForm, static_cast<void*>(&window));
  EXPECT_TRUE(run->FMultiSheet);

  // The request was used up by the previous reset, so this one starts a new document: the window
  // is freed exactly once and the progress begins again.
  run->ResetRunState();
  EXPECT_EQ(windowsFreed, (std::vector<const void*>{&window}));
  EXPECT_EQ(run->FProgressState, rpsNone);
  EXPECT_EQ(run->FProgressForm, nullptr);
  EXPECT_EQ(run->FProgressFrame, nullptr);
  for (std::int32_t counter :
       {run->FProgressStartTick, run->FProgressSwitchTick, run->FProgressSwitchRecs,
        run->FProgressPreparedRecs, run->FProgressPartRecs, run->FProgressNextTick,
        run->FProgressTotalRecs, run->FProgressDoneRecs})
    EXPECT_EQ(counter, 0);
  EXPECT_EQ(run->FProgressStateTimes, (std::array<std::int32_t, 4>{}));
  EXPECT_FALSE(run->FMultiSheet);
  LirnServices().FreeDocumentObjects = nullptr;  // it records into this test's locals
}

TEST_F(LirnRunTest, MarkupFollowsTheReportType) {
  TRF* run = Run("");
  TReportPart& part = *run->FCurPart;
  struct Case {
    TRepType type;
    const char* attrs;
  };
  const Case cases[] = {
      {rtHExcel, "style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black"},
      {rtFlatODS, ""},
      {rtHTML, "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black"},
      {rtRTF, "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black"},
  };
  for (const Case& c : cases) {
    run->SetRepType(c.type);
    // The tags are filled again for each type, so an empty tag afterwards is the work of this
    // pass.
    part.FHeadTag = part.FBodyTag = run->FTitleTag = "x";
    ResetMarkupForType(run);
    EXPECT_EQ(part.FTableAttrs, c.attrs);
    EXPECT_EQ(part.FHeadTag, "");
    EXPECT_EQ(part.FBodyTag, "");
    EXPECT_EQ(run->FTitleTag, "");
  }
  // The last case was rtRTF, so this is the RTF paragraph mark; reordering the cases would change
  // the expected value.
  EXPECT_EQ(run->FLineBreakMarkup, "\\par ");
  EXPECT_TRUE(run->FEscapeCells);
}

// ---- Hot column arguments ------------------------------------------------------

TEST_F(LirnRunTest, HotReferencesOfACellFormatKey) {
  TRF* run = Run("-Color \"A,L~B,2~C,D,x~E\" red");
  // Binding takes its stamp, 0x50, from the history entry that HistoryTop selects.
  pars_->History.push_back(TIndOfKeys{0, 0x50});
  pars_->HistoryTop = 0;
  // A reference of an earlier key, which keeps its stamp.
  run->FCurPart->FSpecFields = std::make_unique<TSpecFields>();
  run->FCurPart->FSpecFields->Add("old~X").KeyStamp = 7;

  // The argument is cut at commas, and only items with a tilde become references. Parsing only
  // looks ahead, so the cursor stays on the key and the arguments can still be read normally.
  ParseHotArgs(run);
  EXPECT_EQ(pars_->Cursor, 0);
  EXPECT_EQ(specItems_, (std::vector<std::string>{"L~B", "2~C", "x~E"}));
  EXPECT_EQ(run->FHotRefCount, 3);
  const TSpecFields& fields = *run->FCurPart->FSpecFields;
  ASSERT_EQ(fields.Count(), 4);
  // A reference remembers the plain item just before it: A for "L~B" and D for "x~E". "2~C"
  // directly follows another reference, so it is marked FollowOn and has no plain item.
  EXPECT_EQ(fields.GetItem(1)->PrevPlain, "A");
  EXPECT_FALSE(fields.GetItem(1)->FollowOn);
  EXPECT_TRUE(fields.GetItem(2)->FollowOn);
  EXPECT_EQ(fields.GetItem(2)->PrevPlain, "");
  EXPECT_EQ(fields.GetItem(3)->PrevPlain, "D");
  EXPECT_FALSE(fields.GetItem(3)->FollowOn);
  // New references stay unstamped until BindHotArgsToKey, which stamps these three and leaves the
  // earlier key's 7 alone.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(fields.GetItem(i)->KeyStamp, 0);

  BindHotArgsToKey(run);
  EXPECT_EQ(fields.GetItem(0)->KeyStamp, 7);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(fields.GetItem(i)->KeyStamp, 0x50);
}

TEST_F(LirnRunTest, ArgumentsWithoutATildeMakeNoReference) {
  TRF* run = Run("-Color \"A,B\" red");
  ParseHotArgs(run);
  EXPECT_EQ(run->FHotRefCount, 0);
  EXPECT_TRUE(specItems_.empty());
  // The list is created on the first reference only, so binding has to accept a null list.
  EXPECT_EQ(run->FCurPart->FSpecFields, nullptr);
  BindHotArgsToKey(run);  // nothing to stamp
}

TEST_F(LirnRunTest, ColOrderItemsAreCutAsColumnLists) {
  TRF* run = Run("-ColOrder \"A;x~B(2|3),C\"");
  // With true the argument is cut as a column list: a semicolon separates like a comma, and the
  // bracketed "(2|3)" is dropped from the item, leaving "x~B" after the plain A.
  ParseHotArgs(run, true);
  EXPECT_EQ(specItems_, (std::vector<std::string>{"x~B"}));
  EXPECT_EQ(run->FCurPart->FSpecFields->GetItem(0)->PrevPlain, "A");
}

// ---- Pauses -------------------------------------------------------------------------

TEST_F(LirnRunTest, PauseWithoutPausesOnDoesNothing) {
  TRF* run = Run("");
  run->Show();
  // With false as the second argument the pause writes no prompt and returns at once, even in a
  // visible window.
  LirnPause(run, false, true);
  EXPECT_TRUE(MemoLines().empty());
}

// Sets FKeyPressed or closes the window once the pause is running.
struct TPauseEnder : TComponent {
  TPauseEnder(TRF* run, bool close) : TComponent(nullptr), run(run), close(close) {}
  TRF* run;
  bool close;
  void Fire(TObject* sender) {
    // Switching the timer off first makes it fire once, so a later tick cannot end or close
    // anything again.
    static_cast<TTimer*>(sender)->SetEnabled(false);
    if (close)
      run->Close();
    else
      run->FKeyPressed = true;
  }
};

TEST_F(LirnRunTest, PauseInAVisibleWindowEndsOnAKeyOrAClose) {
  TRF* run = Run("");
  for (const bool close : {false, true}) {
    // A close acts differently once the run is stopped, so each pass begins unstopped and with the
    // window shown.
    run->FStopped = false;
    run->Show();
    TPauseEnder ender(run, close);
    TTimer* timer = Create<TTimer>(run);
    // The delay lets LirnPause begin waiting before the timer fires. The tick can only arrive if
    // the pause keeps handling window events while it waits.
    timer->SetInterval(150);
    timer->OnTimer = EventOf<&TPauseEnder::Fire>(&ender);
    timer->UpdateTimer();
    const std::int64_t before = pars_->PauseMs;
    LirnPause(run, true, true);
    // The time spent waiting is added to PauseMs, which therefore grows in both passes.
    EXPECT_GT(pars_->PauseMs, before);
    // A key lets the run go on; closing the window ends the pause and stops the run.
    EXPECT_EQ(run->FStopped, close);
    // The timer's handler points at ender, a local of this pass, so the timer has to go before
    // ender does.
    delete timer;
  }
  const std::vector<std::string> lines = MemoLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...");
}

}  // namespace
}  // namespace qel
