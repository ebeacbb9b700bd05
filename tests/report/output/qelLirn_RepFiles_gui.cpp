// Produced reports: the list, its copy, deleting their files, and saving
// lines to a report file.
#include "report/output/qelLirn_RepFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::BytesWrittenSoFar;
using test::LirnPagesTest;

// A fresh folder under the temporary folder (or under base), removed with
// its files.
class TempFolder {
public:
  explicit TempFolder(const std::string& base = "/tmp") {
    std::string name = base + "/qel_repfiles_XXXXXX";
    Path = mkdtemp(name.data()) ? name : "";
  }
  ~TempFolder() {
    if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
  }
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

// Whether the folder takes an unnamed file and can give it a name later.
bool FolderLinksUnnamedFiles(const std::string& folder) {
  const int file = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (file < 0) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  const std::string name = folder + "/probe";
  const bool linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  close(file);
  unlink(name.c_str());
  return linked;
}

// What a document is saved over: a free name, a file of its own (mode
// 0640), a name that is a link to another file, or a file appended to.
enum Target { kFree, kOwnFile, kLink, kAppended };

// A document's name in a folder, the file a link there points at, and what
// the saved file keeps in front of the document.
struct SaveTarget {
  std::string name, linked, before;
};

// Makes the target of a document r.<extension> in the folder, tells the run
// whether it appends, and spools the lines beside the name.
void PrepareTarget(Target target, const std::string& folder, const std::string& extension,
                   TRF* run, TRepLines& lines, SaveTarget& out) {
  out = {folder + "/r." + extension, folder + "/linked." + extension,
         target == kAppended ? "old\n" : ""};
  run->FAppend = target == kAppended;
  lines.SpoolBeside(&out.name);
  if (target == kOwnFile || target == kAppended) {
    ASSERT_TRUE(SaveStrToFile(out.name, "old\n"));
    ASSERT_EQ(chmod(out.name.c_str(), 0640), 0);
  } else if (target == kLink) {
    ASSERT_TRUE(SaveStrToFile(out.linked, "old\n"));
    ASSERT_EQ(symlink(out.linked.c_str(), out.name.c_str()), 0);
  }
}

// After a save: the name is the document, a link that stood there replaced
// and its target as it was; a file of its own keeps its mode; the folder
// holds the document (and the linked file) alone.
void ExpectTargetAfterSave(Target target, const std::string& folder, const std::string& name,
                           const std::string& linked) {
  struct stat info {};
  ASSERT_EQ(lstat(name.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  if (target == kLink) {
    EXPECT_EQ(ReadAll(linked), "old\n");
  }
  if (target == kOwnFile) {
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }
  std::vector<std::string> left;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') left.push_back(entry->d_name);
    closedir(dir);
  }
  EXPECT_EQ(left.size(), target == kLink ? 2u : 1u);
}

// The block size of the folder's file system, and whether it can take
// whole blocks out of a file.
std::size_t FolderBlock(const std::string& folder) {
  struct statfs info {};
  return statfs(folder.c_str(), &info) == 0 && info.f_bsize > 0 ? info.f_bsize : 4096;
}

bool FolderCollapsesBlocks(const std::string& folder) {
  const int file = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (file < 0) return false;
  const auto block = static_cast<off_t>(FolderBlock(folder));
  const std::string blocks(3 * static_cast<size_t>(block), 'x');
  const bool collapsed = write(file, blocks.data(), blocks.size()) ==
                             static_cast<ssize_t>(blocks.size()) &&
                         fallocate(file, FALLOC_FL_COLLAPSE_RANGE, 0, block) == 0;
  close(file);
  return collapsed;
}

// The folders a report may be saved in: the temporary folder, and one on a
// memory file system where the machine has one (a user's runtime folder,
// where reports go, often is one), which takes no blocks out of a file.
std::vector<std::string> SaveFolderBases() {
  std::vector<std::string> bases = {"/tmp"};
  struct statfs info {};
  if (statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK) == 0)
    bases.push_back("/dev/shm");
  return bases;
}

// A body spooled past its bound behind room for its head becomes the file:
// the head, the body; a body without a head becomes the file as it is,
// without room. The room is the head's size as told and as many whole blocks
// again; the whole blocks the head leaves are taken out of the file, so that
// a head of the size told is followed by its body with no blanks between.
// A file system that takes no blocks out of a file (a memory file system)
// gets the room of the size told alone. Where the head does not fill its
// room that way (a head that leaves part of a block, a head of another size
// than told on a memory file system) or may not be (a head
// without room asked for, a head that outgrew it, an appended file, a name
// that is a link) the file is written as before, byte for byte, a link
// replaced by the document rather than written through. Either way no blank
// stands between the head and its body. Before the save the lines read back
// without the room, and nothing is left in the folder.
TEST_F(LirnPagesTest, ASpooledBodyWithRoomForItsHeadBecomesTheFile) {
  struct Case {
    const char* what;
    std::size_t headEstimate;
    std::size_t headLength;  // without its line feed
    Target target;
    bool mayTakeName;  // the spool may become the file under the name
  };
  for (const std::string& base : SaveFolderBases()) {
    SCOPED_TRACE(base);
    const std::size_t block = FolderBlock(TempFolder(base).Path);
    const bool collapses = FolderCollapsesBlocks(TempFolder(base).Path);
    const Case cases[] = {
        {"a head of the size told", 100, 99, kFree, true},
        {"a head shorter than told", 100, 10, kFree, true},
        {"a head that grew past the size told", 100, 300, kFree, true},
        {"over a file of its own, whose mode stays", 100, 99, kOwnFile, true},
        {"a head that fills its room", 2048, 2048 + block - 1, kFree, true},
        {"no room asked for", 0, 10, kFree, false},
        {"a head that outgrew its room", 1, block + 1, kFree, false},
        {"no head, no room asked for", 0, 0, kFree, true},
        {"no head over a file of its own", 0, 0, kOwnFile, true},
        {"no head, appended", 0, 0, kAppended, false},
        {"no head, a name that is a link", 0, 0, kLink, false},
        {"a name that is a link", 100, 99, kLink, false},
        {"an appended file", 100, 99, kAppended, false},
    };
    if (!FolderLinksUnnamedFiles(TempFolder(base).Path)) {
      ADD_FAILURE() << base << " takes no unnamed files";
      continue;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      TempFolder temp(base);
      SaveTarget target;
      TRepLines lines(64, 512);
      ASSERT_NO_FATAL_FAILURE(PrepareTarget(c.target, temp.Path, "fods", run_, lines, target));
      const auto& [name, linked, before] = target;
      lines.LeaveRoomForHead([&c] { return c.headEstimate; });
      std::string body;
      for (int i = 0; i < 300; ++i) {
        const std::string text = "<row n=\"" + std::to_string(i) + "\"/>";
        lines.Add(text, i % 7 != 3);
        body += text + (i % 7 != 3 ? "\n" : "");
      }
      const std::string head = c.headLength > 0 ? std::string(c.headLength, 'h') + "\n" : "";
      if (c.headLength > 0) lines.InsertHead(head.substr(0, c.headLength), true);
      EXPECT_EQ(lines.SavedText(), head + body);

      // What the head leaves of its room: none, or whole blocks that go. A
      // file system that takes no blocks out of a file gets a room of the
      // size told alone.
      const std::size_t room =
          collapses ? c.headEstimate + (c.headEstimate + block - 1) / block * block : c.headEstimate;
      const bool headFitsRoom =
          c.headLength == 0 ||
          (c.headEstimate > 0 && head.size() <= room &&
           (room == head.size() || (collapses && (room - head.size()) % block == 0)));
      const bool inPlace = c.mayTakeName && headFitsRoom;

      const long long writtenBefore = BytesWrittenSoFar();
      MoveLinesToFile(run_, name, lines);
      const long long written = BytesWrittenSoFar() - writtenBefore;
      EXPECT_EQ(lines.Count(), 0);
      // Saved in place, the spooled body is not copied: what is written is
      // the head and the last lines, which were still held.
      if (writtenBefore >= 0) {
        EXPECT_EQ(written + static_cast<long long>(body.size() / 2) <
                      static_cast<long long>(ReadAll(name).size()),
                  inPlace)
            << written;
      }
      EXPECT_EQ(ReadAll(name), before + head + body);
      ExpectTargetAfterSave(c.target, temp.Path, name, linked);
    }
  }
}

// A body that must follow its head with nothing between (an RTF body)
// starts behind room of exactly the size the head tells when the spool is
// made, asked again once the body passes the bound. When the head saved
// takes that size, the spool becomes the file and the body is not copied;
// when it takes any other, or the file may not take the name's place, the
// body is copied behind the head as before. Either way the document is the
// head and the body, byte for byte, with no blanks, and nothing is left in
// the folder.
TEST_F(LirnPagesTest, ABodyInRoomOfItsHeadsExactSizeBecomesTheFileWhenTheHeadKeepsIt) {
  struct Case {
    const char* what;
    std::size_t atStart;  // the head's size when the spool is made
    std::size_t atBound;  // and when the body passes the bound
    std::size_t headLength;  // without its line feed
    Target target;
    bool inPlace;
  };
  const Case cases[] = {
      {"a head that kept its size", 11, 11, 10, kFree, true},
      {"a head that grew before the bound", 11, 31, 30, kFree, true},
      {"a head that shrank before the bound", 31, 11, 10, kFree, true},
      {"over a file of its own, whose mode stays", 11, 11, 10, kOwnFile, true},
      {"a head that grew after the bound", 11, 11, 11, kFree, false},
      {"a head that shrank after the bound", 11, 11, 9, kFree, false},
      {"a head never inserted", 11, 11, 0, kFree, false},
      {"a name that is a link", 11, 11, 10, kLink, false},
      {"an appended file", 11, 11, 10, kAppended, false},
  };
  if (!FolderLinksUnnamedFiles(TempFolder().Path))
    GTEST_SKIP() << "the temporary folder takes no unnamed files";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    SaveTarget target;
    TRepLines lines(64, 512);
    ASSERT_NO_FATAL_FAILURE(PrepareTarget(c.target, temp.Path, "rtf", run_, lines, target));
    const auto& [name, linked, before] = target;
    int asked = 0;
    lines.LeaveRoomForHead([&c, &asked] {
      return TRepLines::TRepHeadRoom{asked++ == 0 ? c.atStart : c.atBound, true};
    });
    std::string body;
    for (int i = 0; i < 300; ++i) {
      const std::string text = "\\row" + std::to_string(i) + "}";
      lines.Add(text, i % 7 != 3);
      body += text + (i % 7 != 3 ? "\n" : "");
    }
    EXPECT_EQ(asked, 2);
    const std::string head = c.headLength > 0 ? "{" + std::string(c.headLength - 1, 'h') : "";
    if (c.headLength > 0) lines.InsertHead(head, true);
    const std::string document = (c.headLength > 0 ? head + "\n" : "") + body;
    EXPECT_EQ(lines.SavedText(), document);

    const long long writtenBefore = BytesWrittenSoFar();
    MoveLinesToFile(run_, name, lines);
    const long long written = BytesWrittenSoFar() - writtenBefore;
    EXPECT_EQ(lines.Count(), 0);
    const std::string saved = ReadAll(name);
    if (writtenBefore >= 0) {
      EXPECT_EQ(written + static_cast<long long>(body.size() / 2) <
                    static_cast<long long>(saved.size()),
                c.inPlace)
          << written;
    }
    EXPECT_EQ(saved, before + document);
    ExpectTargetAfterSave(c.target, temp.Path, name, linked);
  }
}

// A folder on a memory file system when there is one, so that a spool and
// a document can sit on two file systems.
std::string MemoryFolder() {
  struct stat info {};
  if (::stat("/dev/shm", &info) != 0 || !S_ISDIR(info.st_mode) || ::access("/dev/shm", W_OK) != 0)
    return {};
  char name[] = "/dev/shm/qel_repfiles_XXXXXX";
  return mkdtemp(name) ? name : "";
}

// A spooled body copied behind its head, by each way the copy can go: inside
// the kernel between files of one file system or of two (the spool in one
// folder, the document in the other), and through a buffer where the kernel
// refuses (a file opened for appending, which no in-kernel copy writes to).
// Every way gives the head and the body byte for byte, the document written
// and the spool left as it was, so that the same lines save twice alike.
TEST_F(LirnPagesTest, ASpooledBodyIsCopiedBehindItsHeadByEveryWayAlike) {
  TempFolder disk;
  const std::string memory = MemoryFolder();
  struct Case {
    const char* what;
    std::string spoolFolder;
    std::string fileFolder;
    int openFlags;
  };
  std::vector<Case> cases = {
      {"one file system", disk.Path, disk.Path, 0},
      {"through a buffer, the document opened for appending", disk.Path, disk.Path, O_APPEND},
  };
  if (!memory.empty()) {
    cases.push_back({"from the disk to memory", disk.Path, memory, 0});
    cases.push_back({"from memory to the disk", memory, disk.Path, 0});
  }
  std::string body;
  for (int i = 0; i < 4000; ++i) body += "line " + std::to_string(i) + std::string(i % 300, '.') + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string spoolName = c.spoolFolder + "/beside.rtf";
    const std::string name = c.fileFolder + "/r.rtf";
    TRepLines lines(1024);
    lines.SpoolBeside(&spoolName);
    for (std::size_t start = 0; start < body.size();) {
      const std::size_t end = body.find('\n', start);
      lines.Add(body.substr(start, end - start), true);
      start = end + 1;
    }
    ASSERT_TRUE(lines.Spooled());
    lines.InsertHead("{\\rtf1", true);
    for (int round = 0; round < 2; ++round) {
      const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | c.openFlags, 0644);
      ASSERT_GE(file, 0);
      EXPECT_TRUE(lines.WriteSaved(file));
      ::close(file);
      EXPECT_EQ(ReadAll(name), "{\\rtf1\n" + body);
    }
    ::unlink(name.c_str());
  }
  if (!memory.empty()) std::system(("rm -rf '" + memory + "'").c_str());
}

// A copy that fails (here: the document would pass the size the process may
// write) stops the save with the error, the body saved in place or copied
// alike: the earlier document of the name stays as it was, and no file, whole
// or partial, is left beside it.
TEST_F(LirnPagesTest, ACopyThatFailsLeavesNoDocumentClaimedWritten) {
  struct Case {
    const char* what;
    std::size_t room;  // exact room for the head; 0: none, the body copied
  };
  for (const Case& c : {Case{"copied behind the head", 0}, Case{"saved in place", 6}}) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const std::string name = temp.Path + "/r.rtf";
    ASSERT_TRUE(SaveStrToFile(name, "earlier"));
    TRepLines lines(1024);
    lines.SpoolBeside(&name);
    if (c.room > 0) lines.LeaveRoomForHead([&c] { return TRepLines::TRepHeadRoom{c.room, true}; });
    for (int i = 0; i < 200; ++i) lines.Add(std::string(100, 'x'), true);
    ASSERT_TRUE(lines.Spooled());
    lines.InsertHead("{\\rtf", true);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(MoveLinesToFile(run_, name, lines), EInOutError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadAll(name), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path),
                            std::filesystem::directory_iterator()),
              1);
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

// A document that cannot be written whole (here: larger than the process
// may write) leaves the earlier document of its name as it was, and nothing
// beside it; the same document written whole replaces it, keeping its mode.
TEST_F(LirnPagesTest, AFailedSaveLeavesTheEarlierDocumentWhole) {
  TempFolder temp;
  const std::string name = temp.Path + "/r.txt";
  ASSERT_TRUE(SaveStrToFile(name, "earlier"));
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  TRepLines lines;
  lines.Add(std::string(4096, 'x'), true);
  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(WriteLinesToFile(run_, name, lines), EInOutError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadAll(name), "earlier");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);

  WriteLinesToFile(run_, name, lines);
  EXPECT_EQ(ReadAll(name), std::string(4096, 'x') + "\n");
  struct stat written {};
  ASSERT_EQ(::stat(name.c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace qel
