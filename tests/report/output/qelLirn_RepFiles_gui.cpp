// Produced reports: the list, its copy, deleting their files, and saving
// lines to a report file.
#include "report/output/qelLirn_RepFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
public:
  TempFolder() {
    char name[] = "/tmp/qel_repfiles_XXXXXX";
    Path = mkdtemp(name);
  }
  ~TempFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
  std::string Path;
};

std::string ReadAll(const std::string& name) {
  std::string text;
  LoadFileToStr(text, name);
  return text;
}

TEST(LirnRepFiles, ListCopyAndNumbers) {
  TReports* list = nullptr;
  EXPECT_EQ(GetNextReportNumber(list), 1);
  AddReportFile(list, "a.htm", "a.files", "Title", false, rtHExcel);
  list->AddFileToLast("a.files/f1.htm");
  list->SetLastFilesDir("other.files");
  list->GetLast()->State = retTryDel;
  EXPECT_EQ(GetNextReportNumber(list), 2);
  TReports copy;
  copy.Assign(*list);
  ASSERT_EQ(copy.Count(), 1);
  const TReport& item = *copy.GetItem(0);
  EXPECT_EQ(item.Files, (std::vector<std::string>{"a.htm", "a.files/f1.htm"}));
  EXPECT_EQ(item.Folder, "other.files");
  EXPECT_EQ(item.Title, "Title");
  EXPECT_FALSE(item.Shown);
  EXPECT_EQ(item.RepType, rtHExcel);
  EXPECT_EQ(item.State, retExist);
  delete list;
  TInputParams params;
  params.AddParam("b", "2");
  params.AddParam("a", "1");
  EXPECT_EQ(params.GetItem(0).Name, "b");
  EXPECT_EQ(params.GetItem(1).Value, "1");
}

TEST(LirnRepFiles, DeletingAWorkbook) {
  TempFolder temp;
  const std::string files = temp.Path + "/r.files";
  ASSERT_TRUE(CreateDir(files));
  TReport report;
  report.Files = {temp.Path + "/r.htm", files + "/f1.htm", files + "/f2.htm"};
  report.Folder = files;
  for (const std::string& file : report.Files) ASSERT_TRUE(SaveStrToFile(file, "x"));
  EXPECT_TRUE(report.DeleteFiles());
  EXPECT_EQ(report.State, retDel);
  EXPECT_FALSE(DirectoryExists(files));

  // A sheet that cannot go (a folder with a file in it stands in its place)
  // leaves the folder and the report half deleted.
  ASSERT_TRUE(CreateDir(files));
  ASSERT_TRUE(CreateDir(files + "/f1.htm"));
  ASSERT_TRUE(SaveStrToFile(files + "/f1.htm/keep", "x"));
  ASSERT_TRUE(SaveStrToFile(report.Files[0], "x"));
  EXPECT_FALSE(report.DeleteFiles());
  EXPECT_EQ(report.State, retTryDel);
  EXPECT_TRUE(DirectoryExists(files));
  EXPECT_FALSE(FileExists(report.Files[0]));

  TReport empty;
  EXPECT_TRUE(empty.DeleteFiles());
  EXPECT_EQ(empty.State, retExist);
}

TEST_F(LirnPagesTest, SavingLinesReplacesOrAppends) {
  TempFolder temp;
  const std::string name = temp.Path + "/r.txt";
  TRepLines lines;
  lines.Add("a", false);
  lines.Add("b", true);
  lines.InsertHead("head", true);
  WriteLinesToFile(run_, name, lines);
  WriteLinesToFile(run_, name, lines);
  EXPECT_EQ(ReadAll(name), "head\nab\n");
  run_->FAppend = true;
  WriteLinesToFile(run_, name, lines);
  EXPECT_EQ(ReadAll(name), "head\nab\nhead\nab\n");
}

// A spooled body is copied into the file whole, behind the head; appended,
// it lands after what the file held, not over its start.
TEST_F(LirnPagesTest, SavingASpooledBodyReplacesOrAppends) {
  TempFolder temp;
  const std::string name = temp.Path + "/r.txt";
  TRepLines lines(64);
  std::string body;
  for (int i = 0; i < 60; ++i) {
    const std::string text = i % 9 == 4 ? std::string() : "line" + std::to_string(i);
    lines.Add(text, i % 5 != 2);
    body += text + (i % 5 != 2 ? "\n" : "");
  }
  ASSERT_TRUE(lines.Spooled());
  lines.InsertHead("head", true);
  WriteLinesToFile(run_, name, lines);
  WriteLinesToFile(run_, name, lines);
  EXPECT_EQ(ReadAll(name), "head\n" + body);
  run_->FAppend = true;
  WriteLinesToFile(run_, name, lines);
  EXPECT_EQ(ReadAll(name), "head\n" + body + "head\n" + body);
}

// Moved into the file, the lines come out as written ones would, the spool
// copied a piece at a time (a body of several pieces, one of no spool, one
// spooled within a piece), and the lines are left empty.
TEST_F(LirnPagesTest, MovingLinesToAFileWritesThemWholeAndEmptiesThem) {
  struct Case {
    int lines;
    size_t length;
    size_t bound;
  };
  for (const Case& c : {Case{10, 5, 1u << 20}, Case{60, 7, 64}, Case{3000, 999, 64u << 10}}) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines of " + std::to_string(c.length));
    TempFolder temp;
    const std::string name = temp.Path + "/r.txt";
    TRepLines lines(c.bound);
    lines.SpoolBeside(&name);
    std::string body;
    for (int i = 0; i < c.lines; ++i) {
      const std::string text(c.length, static_cast<char>('a' + i % 26));
      lines.Add(text, i % 5 != 2);
      body += text + (i % 5 != 2 ? "\n" : "");
    }
    lines.InsertHead("head", true);
    MoveLinesToFile(run_, name, lines);
    EXPECT_EQ(ReadAll(name), "head\n" + body);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_FALSE(lines.Spooled());
    EXPECT_EQ(lines.SavedText(), "");
  }
}

TEST_F(LirnPagesTest, AFileThatCannotBeOpenedStopsTheBuild) {
  TempFolder temp;
  const std::string blocker = temp.Path + "/plain";
  ASSERT_TRUE(SaveStrToFile(blocker, "x"));
  TRepLines lines;
  lines.Add("a", true);
  EXPECT_THROW(WriteLinesToFile(run_, blocker + "/r.txt", lines), EAbort);
  EXPECT_NE(Messages().find("открытия файла: " + blocker + "/r.txt"), std::string::npos);
  EXPECT_NE(Messages().find("Возможно файл заблокирован другой программой."), std::string::npos);
}

}  // namespace
}  // namespace qel
