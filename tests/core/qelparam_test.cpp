/*
 * Exercises how command line words become list entries, GetParam answers and script constants, and
 * how settings are read from QEL.INI. The fixture gives each test its own temporary tree with a
 * work and a bin folder, enters work, and installs a recording root so that registrations can be
 * inspected. A test that needs an INI file writes it before calling Start, which sets the command
 * line and then creates the parameters. What was published is read back from root_, what was
 * stored from the returned object.
 */
#include "core/qelparam.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/process.h"
#include "tests/core/fake_clsroot.h"

namespace qel {
namespace {

using test::RecordingClsRoot;
using test::ScopedRootEnv;

// A private folder with a program folder inside, entered as the working
// folder for the test.
class StartParamsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X letters, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/qelparamXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    work_ = dir_ + "/work";
    bin_ = dir_ + "/bin";
    ASSERT_TRUE(CreateDir(work_));
    ASSERT_TRUE(CreateDir(bin_));
    // Taken before the change of folder, since TearDown goes back to it.
    savedDir_ = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(work_));
    env_.Get()->SetClsRoot(&root_);
  }
  void TearDown() override {
    SetCommandLine(std::vector<std::string>{});  // as the test program started
    // The tree is left before it is removed; otherwise the process would stand in a deleted folder
    // when the next test starts.
    SetCurrentDir(savedDir_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Starts "<bin>/prog" with the words.
  std::unique_ptr<TrParams, void (*)(TrParams*)> Start(std::vector<std::string> words) {
    // The program path is word 0, so a test's first word has index 1, the number seen in the
    // ParamStr captions.
    words.insert(words.begin(), bin_ + "/prog");
    SetCommandLine(words);
    TrParams* params = Create<TrParams>();
    // The returned pointer holds this one reference, and its deleter gives it back with Release
    // instead of delete.
    params->AddRef();
    return {params, [](TrParams* p) { p->Release(); }};
  }

  std::vector<std::string> Entries(const TrParams& params) {
    std::vector<std::string> entries;
    for (int i = 0; i < params.List().Count(); ++i) entries.push_back(params.List().Get(i));
    return entries;
  }

  std::string dir_, work_, bin_, savedDir_;
  // Declared before env_ and so destroyed after it, because the environment is handed a pointer to
  // this root.
  RecordingClsRoot root_;
  ScopedRootEnv env_;
};

TEST_F(StartParamsTest, CommandLineWordsBecomeParametersAndScriptConstants) {
  auto params = Start({"DEBUG=Y", "a=b=c", "ivan/pw"});

  EXPECT_EQ(Entries(*params), (std::vector<std::string>{bin_ + "/prog", "DEBUG=Y", "a=b=c",
                                                         "ivan/pw", "REG=DEFAULT"}));
  EXPECT_EQ(params->GetParam("debug"), "Y");
  // The entry is split at its first '=', so the value keeps the second one.
  EXPECT_EQ(params->GetParam("a"), "b=c");
  EXPECT_EQ(params->GetParam("REG"), "DEFAULT");
  EXPECT_EQ(params->GetParam("ivan/pw"), "");
  EXPECT_EQ(params->GetParam("missing"), "");

  struct Constant {
    std::string name, value, description;
  };
  // The number in a caption is the list index: ivan/pw at 3 has no '=' and declares no constant,
  // and the added REG entry is number 4 although three words were given.
  const std::vector<Constant> expected{
      {"qelDEBUG", "Y", "ParamStr(1) = 'DEBUG=Y'"},
      {"qela", "b=c", "ParamStr(2) = 'a=b=c'"},
      {"qelREG", "DEFAULT", "ParamStr(4) = 'REG=DEFAULT'"},
  };
  ASSERT_EQ(root_.registrations.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& got = root_.registrations[i];
    EXPECT_EQ(got.operation, "AddConst");
    EXPECT_EQ(got.name, expected[i].name);
    EXPECT_EQ(got.value.AsString(), expected[i].value);
    EXPECT_EQ(got.item->caption, expected[i].description);
  }
}

TEST_F(StartParamsTest, WithoutWordsOnlyTheRegistryEntryIsAdded) {
  auto params = Start({});
  EXPECT_EQ(Entries(*params), (std::vector<std::string>{bin_ + "/prog", "REG=DEFAULT"}));
  EXPECT_EQ(params->GetParam("reg"), "DEFAULT");
  ASSERT_EQ(root_.registrations.size(), 1u);
  EXPECT_EQ(root_.registrations[0].name, "qelREG");
}

TEST_F(StartParamsTest, ANameGivenTwiceIsDeclaredTwiceWithTheFirstValue) {
  auto params = Start({"X=1", "x=2"});
  ASSERT_EQ(root_.registrations.size(), 3u);
  EXPECT_EQ(root_.registrations[0].value.AsString(), "1");
  EXPECT_EQ(root_.registrations[1].name, "qelx");
  // The value comes from a lookup by name without case, so x finds X=1 first; the text x=2 shows
  // up in the caption alone.
  EXPECT_EQ(root_.registrations[1].value.AsString(), "1");
  EXPECT_EQ(root_.registrations[1].item->caption, "ParamStr(2) = 'x=2'");
}

TEST_F(StartParamsTest, AWordTheCodePageCannotHoldIsLeftEmpty) {
  testing::internal::CaptureStderr();
  auto params = Start({"\xff\xfe", "A=1", "\xe4\xb8\xad"});  // broken UTF-8, a Chinese letter
  testing::internal::GetCapturedStderr();
  // A word that cannot be converted keeps its place as an empty entry, so A=1 is still number 2,
  // and the empty entries declare no constants.
  EXPECT_EQ(Entries(*params),
            (std::vector<std::string>{bin_ + "/prog", "", "A=1", "", "REG=DEFAULT"}));
  ASSERT_EQ(root_.registrations.size(), 2u);
  EXPECT_EQ(root_.registrations[0].item->caption, "ParamStr(2) = 'A=1'");
}

TEST_F(StartParamsTest, WithoutAScriptEngineNothingIsPublished) {
  // This second environment gets no root and stands in for env_ during the test, so root_ must
  // stay empty.
  ScopedRootEnv bare;
  auto params = Start({"DEBUG=Y"});
  EXPECT_EQ(params->GetParam("DEBUG"), "Y");
  EXPECT_TRUE(root_.registrations.empty());
}

TEST_F(StartParamsTest, TheWorkingFolderIniComesBeforeTheProgramFolderOne) {
  StringToFile(bin_ + "/QEL.INI", "[DB]\nSelectTimeout=10\nReportTimeout=20\n");
  {
    auto params = Start({});
    EXPECT_EQ(params->IniFileName(), bin_ + "/QEL.INI");
    EXPECT_EQ(params->ReadString("DB", "SelectTimeout", "300"), "10");
  }
  StringToFile(work_ + "/QEL.INI", "[DB]\nSelectTimeout=30\n");
  // A new object is created now that both files exist, since the first one had settled on the
  // program folder's file.
  auto params = Start({});
  EXPECT_EQ(params->IniFileName(), IncludeTrailingPathDelimiter(GetCurrentDir()) + "QEL.INI");
  EXPECT_EQ(params->ReadString("DB", "SelectTimeout", "300"), "30");
  // The program folder's file is not read at all.
  EXPECT_EQ(params->ReadString("DB", "ReportTimeout", "300"), "300");
}

TEST_F(StartParamsTest, IniReadsMatchNamesWithoutCaseAndFallBackToDefaults) {
  // The ConnectionString line holds two '=' signs; the first one ends the key and the rest belongs
  // to the value.
  StringToFile(work_ + "/QEL.INI",
               "[CONNECTION]\nNOCOUNT=1\nConnectionString=Provider=SQLOLEDB.1\n"
               "[SYSTEM]\nFASTSCROLL=N\n[DB]\nSelectTimeout=abc\n");
  auto params = Start({});
  struct Read {
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
  };
  const Read reads[] = {
      {"Connection", "ConnectionString", "", "Provider=SQLOLEDB.1"},
      {"Connection", "IgnoreCmdLine", "0", "0"},
      {"system", "fastscroll", "Y", "N"},
      {"HELP", "File", "QEL.CHM", "QEL.CHM"},
      {"Confirm", "FileDocExists", "0", "0"},
      {"CLSID", "{00000000-0000-0000-0000-000000000000}", " ", " "},
  };
  for (const Read& r : reads)
    EXPECT_EQ(params->ReadString(r.section, r.key, r.defaultValue), r.expected) << r.key;
  EXPECT_EQ(params->ReadInteger("Connection", "NOCOUNT", 0), 1);
  EXPECT_EQ(params->ReadInteger("DB", "SelectTimeout", 300), 300);  // not a number
  EXPECT_EQ(params->ReadInteger("DB", "Missing", 7), 7);
}

TEST_F(StartParamsTest, WithoutAnIniFileEveryReadAnswersItsDefault) {
  auto params = Start({});
  EXPECT_EQ(params->IniFileName(), "");
  EXPECT_EQ(params->ReadString("Connection", "IgnoreCmdLine", "0"), "0");
  EXPECT_EQ(params->ReadInteger("CONNECTION", "NOCOUNT", 0), 0);
}

TEST_F(StartParamsTest, AnUnreadableIniFileGivesDefaults) {
  // The process's own memory file exists but reading it from the start fails,
  // for the superuser too.
  if (!FileExists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  ASSERT_EQ(symlink("/proc/self/mem", (work_ + "/QEL.INI").c_str()), 0);
  auto params = Start({});
  // Capturing starts after Start, so the message looked for below has to come from the reads.
  testing::internal::CaptureStderr();
  EXPECT_EQ(params->ReadString("DB", "SelectTimeout", "300"), "300");
  EXPECT_EQ(params->ReadInteger("DB", "SelectTimeout", 300), 300);
  const std::string said = testing::internal::GetCapturedStderr();
  // First and last position agree when the mark occurs once, but also when it is absent, so the
  // next check is needed to show that it was written.
  EXPECT_EQ(said.find("QEL:"), said.rfind("QEL:")) << "said once: " << said;
  EXPECT_NE(said.find("QEL:"), std::string::npos);
}

TEST_F(StartParamsTest, TheEnvironmentKeepsTheParametersItIsGiven) {
  // Start is not used here, because CreateStartParams makes the object itself and leaves it in the
  // environment's Params.
  SetCommandLine(std::vector<std::string>{bin_ + "/prog", "DEBUG=Y"});
  CreateStartParams();
  ASSERT_TRUE(env_->Params);
  EXPECT_EQ(env_->Params->GetParam("DEBUG"), "Y");
}

}  // namespace
}  // namespace qel
