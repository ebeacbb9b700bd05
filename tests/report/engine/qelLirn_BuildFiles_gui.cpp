// The names of report files and of their companion folders, in a folder of
// the test's own.
#include <sys/stat.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "tests/report/engine/lirn_build_fixture.h"

namespace qel {
namespace {

// Checks how InitRepFile turns a name pattern into a real report file and how MakeFilesFolder
// names the folder beside it. A test puts files or folders in the way under dir_, makes a context,
// runs the call and reads FRepFile or FFilesFolder back. Question marks stand for a number: a
// first round looks for a free name, a second may take a file that exists. WithFile starts from
// Fresh, so further settings must follow it.
class LirnBuildFilesTest : public test::LirnBuildRunTest {
protected:
  // A context whose -File names the pattern under the test's folder.
  TRF* WithFile(const std::string& pattern, std::int32_t limit = 0) {
    TRF* run = Fresh();
    run->FRepType = rtHTML;
    run->FRepFileFmt = CompileFormatString(run, dir_ + "/" + pattern, false);
    run->FRepFileLimit = limit;
    return run;
  }
  void Touch(const std::string& name, const std::string& text = "old") {
    ASSERT_TRUE(SaveStrToFile(dir_ + "/" + name, text));
  }
  void Folder(const std::string& name) { ASSERT_TRUE(ForceDirectories(dir_ + "/" + name)); }
  // The run ended with this error, or "" when it went through.
  std::string InitFails(TRF* run) {
    try {
      InitRepFile(run);
    } catch (const EAbort&) {
      // An abort that recorded no error gives "?", so it is not mistaken for the empty text of a
      // run that went through.
      return pars_->Errs.empty() ? "?" : pars_->Errs.back().Text;
    }
    return "";
  }
};

TEST_F(LirnBuildFilesTest, NumberedNamesTakeTheFirstFreeNumber) {
  TRF* run = WithFile("rep??.htm");
  run->FTitle = "T";
  InitRepFile(run);
  EXPECT_EQ(run->FRepFile, dir_ + "/rep01.htm");
  EXPECT_EQ(pars_->Defs.GetVarValue("RepFile"), dir_ + "/rep01.htm");
  EXPECT_EQ(reports_, (std::vector<std::string>{dir_ + "/rep01.htm||T|1|" +
                                                std::to_string(rtHTML)}));
  EXPECT_EQ(formatFlags_, (std::vector<std::int32_t>{1}));
  // Named once per document.
  InitRepFile(run);
  EXPECT_EQ(reports_.size(), 1u);

  Touch("rep01.htm");
  run = WithFile("rep??.htm");
  InitRepFile(run);
  EXPECT_EQ(run->FRepFile, dir_ + "/rep02.htm");
}

// With a limit of 3 and rep1 to rep3 present, the first round finds nothing free. The second
// starts again at 1 and empties rep1.htm, so "old" is gone.
TEST_F(LirnBuildFilesTest, TheSecondRoundReusesAnExistingFileAndEmptiesIt) {
  for (const char* name : {"rep1.htm", "rep2.htm", "rep3.htm"}) Touch(name);
  TRF* run = WithFile("rep?.htm", 3);
  InitRepFile(run);
  EXPECT_EQ(run->FRepFile, dir_ + "/rep1.htm");
  std::string text = "x";
  ASSERT_TRUE(LoadFileToStr(text, dir_ + "/rep1.htm"));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(FileExists(dir_ + "/rep4.htm"));
}

// Folders bearing the names cannot be opened as files, so both rounds fail and the error quotes
// the pattern, not a number.
TEST_F(LirnBuildFilesTest, NamesThatCannotBeTakenEndTheRun) {
  for (const char* name : {"rep1.htm", "rep2.htm", "rep3.htm"}) Folder(name);
  EXPECT_EQ(InitFails(WithFile("rep?.htm", 3)),
            "Не удалось создать файл: " + dir_ + "/rep?.htm");

  Touch("blocker");
  EXPECT_EQ(InitFails(WithFile("blocker/sub/r.htm")),
            "Не удалось создать каталог: " + dir_ + "/blocker/sub");
  EXPECT_EQ(InitFails(WithFile("blocker/d?/r.htm")),
            "Не удалось создать каталог: " + dir_ + "/blocker/d1");
}

TEST_F(LirnBuildFilesTest, ANumberedFolderSkipsExistingFoldersInTheFirstRound) {
  Folder("d1");
  TRF* run = WithFile("d?/r.htm");
  InitRepFile(run);
  EXPECT_EQ(run->FRepFile, dir_ + "/d2/r.htm");
  EXPECT_TRUE(DirectoryExists(dir_ + "/d2"));
}

TEST_F(LirnBuildFilesTest, TheHostMayRefuseAName) {
  TRF* run = WithFile("rep?.htm");
  run->FAcceptRepFile = [](const std::string& name) { return name.find("rep1") == std::string::npos; };
  InitRepFile(run);
  EXPECT_EQ(run->FRepFile, dir_ + "/rep2.htm");

  // A name without question marks has no next number to offer, so a refusal ends the run.
  run = WithFile("fixed.htm");
  run->FAcceptRepFile = [](const std::string&) { return false; };
  EXPECT_EQ(InitFails(run).rfind("Файл отчета " + dir_ + "/fixed.htm занят", 0), 0u);
}

// Nine places reach 999999999, below the 2147483647 a signed 32-bit integer holds; ten places
// would not fit.
TEST_F(LirnBuildFilesTest, ManyPlacesCountWithinThirtyTwoBits) {
  TRF* run = WithFile("r?????????.htm");
  InitRepFile(run);
  EXPECT_EQ(run->FRepFile, dir_ + "/r000000001.htm");
}

TEST_F(LirnBuildFilesTest, WithoutAFileNameAnEmptyTemporaryFileIsMade) {
  TRF* run = Fresh();
  run->FRepType = rtHTML;
  InitRepFile(run);
  const std::string folder = UserReportFolder();
  ASSERT_EQ(run->FRepFile.rfind(folder + "lirn", 0), 0u) << run->FRepFile;
  const std::string ext = std::string(".") + RepTypeDefs[rtHTML].Ext;
  EXPECT_EQ(run->FRepFile.substr(run->FRepFile.size() - ext.size()), ext);
  // The 4 is the length of "lirn"; between it and the extension only hexadecimal digits may stand.
  const std::string digits = run->FRepFile.substr(folder.size() + 4,
                                                  run->FRepFile.size() - folder.size() - 4 - ext.size());
  EXPECT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos) << digits;
  std::string text = "x";
  ASSERT_TRUE(LoadFileToStr(text, run->FRepFile));
  EXPECT_EQ(text, "");
  DeleteFile(run->FRepFile);
}

// The first name carries no number. With x.files and x.files2 to x.files9 taken, the next is
// x.filesA; x.files1 is free here and still not chosen, so counting starts at 2.
TEST_F(LirnBuildFilesTest, TheCompanionFolderCountsInHexadecimal) {
  TRF* run = WithFile("x.htm");
  MakeFilesFolder(run);
  EXPECT_EQ(run->FFilesFolder, dir_ + "/x.files");
  EXPECT_EQ(lastFilesDir_, dir_ + "/x.files");
  EXPECT_TRUE(DirectoryExists(dir_ + "/x.files"));
  for (const char* n : {"2", "3", "4", "5", "6", "7", "8", "9"}) Folder(std::string("x.files") + n);
  run = WithFile("x.htm");
  MakeFilesFolder(run);
  EXPECT_EQ(run->FFilesFolder, dir_ + "/x.filesA");
}

}  // namespace
}  // namespace qel
