/*
 * Checks the file helpers of platform/rtl/files.h against a real POSIX file system, along with the
 * mask matcher and the purely textual path functions. The tests share a fixture that gives each
 * one its own temporary folder. The tree is set up with raw POSIX and stream calls, the helper
 * under test then runs on it, and the outcome is compared with what the disk holds. The search
 * tests derive from that fixture and add a fixed set of names, so their expected lists depend on
 * exactly what is created there.
 */
#include "platform/rtl/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// A fresh folder under /tmp, removed with everything in it afterwards.
// Names given to the helpers are the file system's own (UTF-8), so that the
// tree is built and inspected without the code under test.
class FilesTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/qel-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ + "/";
  }
  void TearDown() override {
    // Some tests make root_ the current folder of the process. Leaving it first keeps later tests
    // from running inside a deleted folder.
    chdir("/");
    std::system(("rm -rf '" + root_ + "'").c_str());
  }

  // The stream is a temporary that closes at the end of the statement, so the contents are on disk
  // when this returns. An existing file of that name is truncated.
  void MakeRaw(const std::string& name, const std::string& contents = "x") {
    std::ofstream(root_ + "/" + name, std::ios::binary) << contents;
  }
  // A missing file reads as an empty string, just like an empty one; use ExistsRaw to tell them
  // apart.
  std::string ReadRaw(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // lstat does not follow links, so a symbolic link counts as existing even when its target does
  // not.
  bool ExistsRaw(const std::string& name) {
    struct stat info;
    return lstat((root_ + "/" + name).c_str(), &info) == 0;
  }

  std::string root_;
  std::string dir_;  // with the trailing separator
};

// The inputs need nothing on disk: the names given to ExpandFileName are absolute, so the current
// folder plays no part. Both '/' and '\\' count as separators when a name is split, and a leading
// dot belongs to the name, so ".profile" has no extension.
TEST(FileNames, PartsOfNames) {
  const struct {
    // Only functions of this one signature fit the table; ChangeFileExt takes two arguments and is
    // checked after the loop.
    std::string (*function)(const std::string&);
    // Carried along for the failure message, since a function pointer does not print its name.
    const char* function_name;
    const char* input;
    const char* expected;
  } cases[] = {
      {ExtractFilePath, "ExtractFilePath", "/a/b/c.txt", "/a/b/"},
      {ExtractFilePath, "ExtractFilePath", "c.txt", ""},
      {ExtractFilePath, "ExtractFilePath", "a\\b\\c.txt", "a\\b\\"},
      {ExtractFileDir, "ExtractFileDir", "/a/b/c.txt", "/a/b"},
      {ExtractFileDir, "ExtractFileDir", "/a/b/", "/a/b"},
      {ExtractFileDir, "ExtractFileDir", "/a", "/"},
      {ExtractFileDir, "ExtractFileDir", "/", "/"},
      {ExtractFileDir, "ExtractFileDir", "a\\b", "a"},
      {ExtractFileName, "ExtractFileName", "/a/b/c.txt", "c.txt"},
      {ExtractFileName, "ExtractFileName", "a\\b\\c.txt", "c.txt"},
      {ExtractFileName, "ExtractFileName", "/a/b/", ""},
      {ExtractFileName, "ExtractFileName", "отчёт.xls", "отчёт.xls"},
      {ExtractFileExt, "ExtractFileExt", "a.tar.gz", ".gz"},
      {ExtractFileExt, "ExtractFileExt", "/x.d/name", ""},
      {ExtractFileExt, "ExtractFileExt", ".profile", ""},
      {ExtractFileExt, "ExtractFileExt", "a.", "."},
      {ExtractFileExt, "ExtractFileExt", "/tmp/Отчёт.ОДС", ".ОДС"},
      {IncludeTrailingPathDelimiter, "IncludeTrailingPathDelimiter", "", "/"},
      {IncludeTrailingPathDelimiter, "IncludeTrailingPathDelimiter", "/tmp", "/tmp/"},
      {IncludeTrailingPathDelimiter, "IncludeTrailingPathDelimiter", "/tmp/", "/tmp/"},
      {IncludeTrailingPathDelimiter, "IncludeTrailingPathDelimiter", "QELLirn\\", "QELLirn\\"},
      {ExcludeTrailingPathDelimiter, "ExcludeTrailingPathDelimiter", "/tmp/", "/tmp"},
      {ExcludeTrailingPathDelimiter, "ExcludeTrailingPathDelimiter", "a//", "a/"},
      {ExcludeTrailingPathDelimiter, "ExcludeTrailingPathDelimiter", "/", ""},
      {ExcludeTrailingPathDelimiter, "ExcludeTrailingPathDelimiter", "a\\", "a"},
      {ExpandFileName, "ExpandFileName", "/x/y/../z", "/x/z"},
      {ExpandFileName, "ExpandFileName", "/x//y/./", "/x/y/"},
      {ExpandFileName, "ExpandFileName", "/..", "/"},
      {ExpandFileName, "ExpandFileName", "/a\\b", "/a/b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.function(c.input), c.expected) << c.function_name << "(" << c.input << ")";

  EXPECT_EQ(ChangeFileExt("/a/rep.txt", ".xls"), "/a/rep.xls");
  // The dot in the folder "a.b" is no extension, so ".x" is appended to "c" and nothing is cut
  // off.
  EXPECT_EQ(ChangeFileExt("a.b/c", ".x"), "a.b/c.x");
  EXPECT_EQ(ChangeFileExt(".profile", ".x"), ".profile.x");
  // An empty extension takes the dot away too.
  EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
}

TEST_F(FilesTest, RelativeNamesExpandFromTheCurrentFolder) {
  ASSERT_TRUE(SetCurrentDir(root_));
  EXPECT_EQ(GetCurrentDir(), root_);
  // Neither "a" nor "b" exists here, so "a/.." has to be resolved in the text of the name and not
  // by looking at the disk.
  EXPECT_EQ(ExpandFileName("a/../b/./c"), root_ + "/b/c");
  EXPECT_EQ(ExpandFileName(""), root_ + "/");
  // A failed change must leave the current folder as it was, which the next line confirms.
  EXPECT_FALSE(SetCurrentDir(dir_ + "missing"));
  EXPECT_EQ(GetCurrentDir(), root_);
}

TEST_F(FilesTest, ExistenceOfFilesFoldersAndLinks) {
  MakeRaw("file");
  mkdir((dir_ + "sub").c_str(), 0777);
  // Link targets are relative and resolve against the folder holding the link, so "file" means the
  // one made just above.
  symlink("file", (dir_ + "link").c_str());
  symlink("sub", (dir_ + "dirlink").c_str());
  symlink("nowhere", (dir_ + "dangling").c_str());

  // Links are judged by their target: "link" is a file, "dirlink" a folder and "dangling" neither.
  // A trailing separator is accepted after a folder, but "file/" is neither a file nor a folder.
  const struct {
    const char* name;
    bool file, directory;
  } cases[] = {
      {"file", true, false},      {"sub", false, true},       {"sub/", false, true},
      {"link", true, false},      {"dirlink", false, true},   {"dangling", false, false},
      {"missing", false, false},  {"file/", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(dir_ + c.name), c.file) << c.name;
    EXPECT_EQ(DirectoryExists(dir_ + c.name), c.directory) << c.name;
  }
  // Kept out of the table because the loop puts dir_ before each name, which would turn "" into
  // the existing root folder.
  EXPECT_FALSE(DirectoryExists(""));
}

TEST_F(FilesTest, CyrillicNamesAreUtf8OnDisk) {
  StringToFile(dir_ + "Отчёт.txt", "data");
  // The escapes spell out the UTF-8 bytes of the name, so the check does not depend on how the
  // compiler encodes the plain literal above.
  EXPECT_EQ(ReadRaw("\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt"), "data");
  EXPECT_TRUE(FileExists(dir_ + "Отчёт.txt"));
  EXPECT_TRUE(ForceDirectories(dir_ + "Папка/Вложенная"));
  EXPECT_TRUE(ExistsRaw("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"));
}

TEST_F(FilesTest, FoldersAreMadeAndRemoved) {
  EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c/"));
  EXPECT_TRUE(DirectoryExists(dir_ + "a/b/c"));
  // Unlike CreateDir below, which fails on a second call, ForceDirectories reports success when
  // the folder is already there.
  EXPECT_TRUE(ForceDirectories(dir_ + "a/b"));  // already there
  EXPECT_FALSE(ForceDirectories(""));
  MakeRaw("plain");
  EXPECT_FALSE(ForceDirectories(dir_ + "plain/x"));  // a file stands in the way

  EXPECT_TRUE(CreateDir(dir_ + "d"));
  EXPECT_FALSE(CreateDir(dir_ + "d"));
  // RemoveDir does not recurse: "a" still holds "b", while "a/b/c" on the next line is empty and
  // goes.
  EXPECT_FALSE(RemoveDir(dir_ + "a"));  // not empty
  EXPECT_TRUE(RemoveDir(dir_ + "a/b/c"));
  EXPECT_FALSE(DirectoryExists(dir_ + "a/b/c"));
  EXPECT_FALSE(DeleteFile(dir_ + "d"));  // DeleteFile removes no folder
  EXPECT_TRUE(DeleteFile(dir_ + "plain"));
  EXPECT_FALSE(DeleteFile(dir_ + "plain"));
}

TEST_F(FilesTest, RenameNeverReplacesAnotherFile) {
  MakeRaw("old", "old data");
  MakeRaw("taken", "precious");
  // POSIX rename would silently replace "taken", so the helper has to refuse an existing target
  // itself. The successful rename below also shows that this refusal left "old" in place.
  EXPECT_FALSE(RenameFile(dir_ + "old", dir_ + "taken"));
  EXPECT_EQ(ReadRaw("taken"), "precious");
  EXPECT_TRUE(RenameFile(dir_ + "old", dir_ + "new"));
  EXPECT_EQ(ReadRaw("new"), "old data");
  EXPECT_FALSE(ExistsRaw("old"));
  EXPECT_FALSE(RenameFile(dir_ + "old", dir_ + "other"));
}

TEST_F(FilesTest, CopyKeepsBytesModeAndAge) {
  // The length is given because the constructor from a plain C string would stop at the NUL and
  // keep only "bin". The eight bytes are three letters, the NUL, three letters and 0xFF.
  const std::string data("bin\0ary\xFF", 8);
  MakeRaw("src", data);
  chmod((dir_ + "src").c_str(), 0640);
  // Access and modification time, both set far in the past so that a copy stamped with the current
  // time cannot pass for one that kept its age.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (dir_ + "src").c_str(), times, 0);

  ASSERT_TRUE(CopyFile(dir_ + "src", dir_ + "dst", true));
  EXPECT_EQ(ReadRaw("dst"), data);
  struct stat info;
  ASSERT_EQ(stat((dir_ + "dst").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);

  // The target holds 34 bytes and the source 8, so an overwrite that failed to truncate would
  // leave a visible tail. With true as the third argument an existing target is refused; with
  // false it is replaced.
  MakeRaw("other", "a much longer text than the source");
  EXPECT_FALSE(CopyFile(dir_ + "src", dir_ + "other", true));
  EXPECT_EQ(ReadRaw("other"), "a much longer text than the source");
  EXPECT_TRUE(CopyFile(dir_ + "src", dir_ + "other", false));
  EXPECT_EQ(ReadRaw("other"), data);

  EXPECT_FALSE(CopyFile(dir_ + "missing", dir_ + "x", false));
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(ExistsRaw("x"));
  EXPECT_FALSE(CopyFile(dir_ + "src", dir_ + "no/such/folder", false));
}

TEST_F(FilesTest, CopyOntoItselfLosesNothing) {
  MakeRaw("src", "keep me");
  symlink("src", (dir_ + "alias").c_str());
  EXPECT_FALSE(CopyFile(dir_ + "src", dir_ + "src", false));
  // The alias has another name but leads to the same file. Opening it for writing with truncation
  // would empty the source before it was read, so comparing the names alone is not enough.
  EXPECT_FALSE(CopyFile(dir_ + "src", dir_ + "alias", false));
  EXPECT_EQ(ReadRaw("src"), "keep me");
}

TEST_F(FilesTest, CopyWithoutItsAgeAndSameFile) {
  MakeRaw("src", "data");
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (dir_ + "src").c_str(), times, 0);
  // With false as the fourth argument the copy does not take over the source's time, so its own
  // must be later than the one set above.
  ASSERT_TRUE(CopyFile(dir_ + "src", dir_ + "dst", false, false));
  struct stat info;
  ASSERT_EQ(stat((dir_ + "dst").c_str(), &info), 0);
  EXPECT_GT(info.st_mtim.tv_sec, 1000000000);

  symlink("src", (dir_ + "alias").c_str());
  EXPECT_TRUE(SameFile(dir_ + "src", dir_ + "alias"));
  EXPECT_TRUE(SameFile(dir_ + "src", dir_ + "./src"));
  // "dst" has the same contents but is a separate file: identity counts, not equality. A missing
  // file is not the same as anything, even itself.
  EXPECT_FALSE(SameFile(dir_ + "src", dir_ + "dst"));
  EXPECT_FALSE(SameFile(dir_ + "src", dir_ + "missing"));
  EXPECT_FALSE(SameFile(dir_ + "missing", dir_ + "missing"));
}

TEST_F(FilesTest, AgeAndSizeInLocalTime) {
  const char* oldTz = std::getenv("TZ");
  // Copied because the setenv below may invalidate the pointer from getenv. oldTz is afterwards
  // only tested for null, which tells an unset variable from an empty one.
  const std::string savedTz = oldTz ? oldTz : "";
  setenv("TZ", "Europe/Moscow", 1);  // UTC+3 all year since 2014
  tzset();

  MakeRaw("f", "12345");
  // 2024-03-05 10:20:30.250 UTC is 13:20:30.250 in Moscow.
  const timespec times[2] = {{1709634030, 250000000}, {1709634030, 250000000}};
  utimensat(AT_FDCWD, (dir_ + "f").c_str(), times, 0);
  // Whole days plus the fraction of the day in local time: 13:20:30.25 is 48030.25 seconds, or
  // about 0.5559 of 86400. The tolerance below is half a millisecond in days.
  const TDateTime expected = 45356 + (13 * 3600 + 20 * 60 + 30.25) / 86400.0;
  EXPECT_NEAR(FileAge(dir_ + "f"), expected, 0.5 / 86400000);
  EXPECT_EQ(FileSize(dir_ + "f"), 5);

  EXPECT_EQ(FileAge(dir_ + "missing"), -1);
  EXPECT_EQ(FileSize(dir_ + "missing"), -1);
  EXPECT_EQ(FileAge(root_), -1);

  // The time zone belongs to the whole process, so it is put back for the tests that follow. The
  // checks above are EXPECT and not ASSERT, so a failed one still reaches this point.
  if (oldTz)
    setenv("TZ", savedTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(FilesTest, WholeFiles) {
  const std::string data("line 1\r\nстрока 2\0end", 21);
  StringToFile(dir_ + "w", data);
  EXPECT_EQ(FileToString(dir_ + "w"), data);
  // Shorter than what the file held, so leftover bytes would show if the write did not truncate.
  StringToFile(dir_ + "w", "short");
  EXPECT_EQ(FileToString(dir_ + "w"), "short");
  AppendStringToFile(dir_ + "w", "+more");
  // Appending to a missing file creates it.
  AppendStringToFile(dir_ + "new", "first");
  EXPECT_EQ(FileToString(dir_ + "w"), "short+more");
  EXPECT_EQ(FileToString(dir_ + "new"), "first");
  StringToFile(dir_ + "empty", "");
  EXPECT_EQ(FileToString(dir_ + "empty"), "");

  // Written out by hand because EXPECT_THROW would not give access to the error code and message.
  // ADD_FAILURE is reached only if nothing was thrown.
  try {
    FileToString(dir_ + "missing");
    ADD_FAILURE() << "read a missing file";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_NE(e.Message().find(dir_ + "missing"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(FileToString(root_), EInOutError);
  EXPECT_THROW(StringToFile(dir_ + "no/such/file", "x"), EInOutError);
}

TEST_F(FilesTest, TextFilesLineByLine) {
  {
    // The block ends the writer's life, so its text must be in the file before the next block
    // opens the same name to append.
    TextFileWriter out(dir_ + "t.log", TextFileWriter::Mode::Rewrite);
    out.WriteLn("first");
    // Write adds no line end, so "sec" and "ond" form a single line.
    out.Write("sec");
    out.WriteLn("ond");
  }
  {
    TextFileWriter out(dir_ + "t.log", TextFileWriter::Mode::Append);
    out.WriteLn("third");
    out.Close();
    EXPECT_THROW(out.WriteLn("after close"), EInOutError);
  }
  EXPECT_EQ(ReadRaw("t.log"), "first\nsecond\nthird\n");
  // The writer is a temporary destroyed at the end of this statement, so the line is complete on
  // disk when it is read back.
  TextFileWriter(dir_ + "t.log", TextFileWriter::Mode::Rewrite).WriteLn("anew");
  EXPECT_EQ(ReadRaw("t.log"), "anew\n");
  EXPECT_THROW(TextFileWriter(dir_ + "no/such/file", TextFileWriter::Mode::Append), EInOutError);
}

TEST_F(FilesTest, OwnFileOnlyWriterIsNotLedAstray) {
  using W = TextFileWriter;
  const W::Access own = W::Access::OwnFileOnly;
  MakeRaw("victim", "precious");

  // A symbolic link planted under the name.
  symlink("victim", (dir_ + "link.log").c_str());
  // Both modes are tried, as Rewrite would empty the link's target and Append would add to it.
  EXPECT_THROW(W(dir_ + "link.log", W::Mode::Rewrite, own), EInOutError);
  EXPECT_THROW(W(dir_ + "link.log", W::Mode::Append, own), EInOutError);
  // A hard link to a file of ours elsewhere.
  link((dir_ + "victim").c_str(), (dir_ + "hard.log").c_str());
  // Unlike a symbolic link, a hard link is an ordinary file to lstat; only its link count of 2
  // gives it away.
  EXPECT_THROW(W(dir_ + "hard.log", W::Mode::Rewrite, own), EInOutError);
  // A FIFO, which would block a plain open.
  mkfifo((dir_ + "fifo.log").c_str(), 0600);
  // If the writer waited for a reader here, the test would hang and not fail.
  EXPECT_THROW(W(dir_ + "fifo.log", W::Mode::Append, own), EInOutError);
  // A file of another user (only root can make one).
  if (geteuid() == 0) {
    MakeRaw("foreign.log", "theirs");
    ASSERT_EQ(chown((dir_ + "foreign.log").c_str(), 65534, 65534), 0);
    EXPECT_THROW(W(dir_ + "foreign.log", W::Mode::Rewrite, own), EInOutError);
    EXPECT_EQ(ReadRaw("foreign.log"), "theirs");
  }
  // "link.log" and "hard.log" both lead to this file and were opened with Rewrite, so the refusal
  // has to come before any truncation.
  EXPECT_EQ(ReadRaw("victim"), "precious");

  // A new file is created for this user alone; our own file is appended to
  // and rewritten.
  W(dir_ + "own.log", W::Mode::Append, own).WriteLn("one");
  struct stat info;
  ASSERT_EQ(stat((dir_ + "own.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  W(dir_ + "own.log", W::Mode::Append, own).WriteLn("two");
  EXPECT_EQ(ReadRaw("own.log"), "one\ntwo\n");
  W(dir_ + "own.log", W::Mode::Rewrite, own).WriteLn("three");
  EXPECT_EQ(ReadRaw("own.log"), "three\n");
}

// The folder of the searches below.
class FindTest : public FilesTest {
protected:
  void SetUp() override {
    // Must come first: MakeRaw and dir_ need the root folder that the base creates.
    FilesTest::SetUp();
    // The last name appears in no expected list below, so a search has to pass over a name it
    // cannot represent. Each file gets five bytes, which the size check relies on.
    for (const char* name : {"a.txt", "b.txt", "ab.txt", "A.TXT", "noext", ".hidden", "x.y.z",
                             "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt",  // отчёт.txt
                             "\xE4\xB8\xAD.txt"})                              // no windows-1251 form
      MakeRaw(name, "12345");
    mkdir((dir_ + "sub").c_str(), 0777);
    mkdir((dir_ + ".hiddir").c_str(), 0777);
    symlink("a.txt", (dir_ + "link").c_str());
    symlink("sub", (dir_ + "dirlink").c_str());
    symlink("nowhere", (dir_ + "dangling").c_str());
  }

  // "name(attr hex)" of every entry found, in order.
  std::string Find(const std::string& mask, int attr) {
    std::string found;
    TSearchRec rec;
    // A result of 0 means that rec holds an entry. FindClose is not called, since running to the
    // end has to release the handle by itself.
    for (int rc = FindFirst(mask, attr, rec); rc == 0; rc = FindNext(rec)) {
      char attrText[8];
      std::snprintf(attrText, sizeof attrText, "%02X", rec.Attr);
      found += (found.empty() ? "" : " ") + rec.Name + "(" + attrText + ")";
    }
    EXPECT_EQ(rec.FindHandle, nullptr);  // released at the end
    return found;
  }
};

TEST_F(FindTest, MasksAndAttributes) {
  // Plain files are found whatever the attributes ask for; hidden entries, folders and links as
  // such need their flag. Without faSymLink a link shows as its target, so "link" is 20 and
  // "dangling" is left out; with it they are both 60, and "dirlink" is 70 but also needs
  // faDirectory. The order is by byte value, hence "A.TXT" before "a.txt". Case matters, and
  // brackets are ordinary characters.
  const struct {
    const char* mask;
    int attr;
    const char* expected;
  } cases[] = {
      {"*", 0, "A.TXT(20) a.txt(20) ab.txt(20) b.txt(20) link(20) noext(20) x.y.z(20) отчёт.txt(20)"},
      {"*.txt", faAnyFile, "a.txt(20) ab.txt(20) b.txt(20) отчёт.txt(20)"},
      {"*.TXT", 0, "A.TXT(20)"},
      {"?.txt", 0, "a.txt(20) b.txt(20)"},
      {"a*", faAnyFile, "a.txt(20) ab.txt(20)"},
      {"*.*", 0, "A.TXT(20) a.txt(20) ab.txt(20) b.txt(20) link(20) noext(20) x.y.z(20) отчёт.txt(20)"},
      {"*t.*", 0, "noext(20)"},  // "name.*" also stands for "name"
      {"*", faHidden, ".hidden(22) A.TXT(20) a.txt(20) ab.txt(20) b.txt(20) link(20) noext(20) "
                      "x.y.z(20) отчёт.txt(20)"},
      {"*", faDirectory, ".(30) ..(30) A.TXT(20) a.txt(20) ab.txt(20) b.txt(20) dirlink(30) "
                         "link(20) noext(20) sub(30) x.y.z(20) отчёт.txt(20)"},
      {"*", faAnyFile, ".(30) ..(30) .hidden(22) .hiddir(32) A.TXT(20) a.txt(20) ab.txt(20) "
                       "b.txt(20) dirlink(30) link(20) noext(20) sub(30) x.y.z(20) отчёт.txt(20)"},
      {"*l*", faAnyFile | faSymLink, "dangling(60) dirlink(70) link(60)"},
      {"*l*", faSymLink, "dangling(60) link(60)"},
      {"sub", faAnyFile, "sub(30)"},
      {"sub", 0, ""},
      {"noext", 0, "noext(20)"},
      {"missing", faAnyFile, ""},
      {"[ab].txt", faAnyFile, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(dir_ + c.mask, c.attr), c.expected) << c.mask;
}

TEST_F(FindTest, RecordsSizeTimeAndReadOnly) {
  chmod((dir_ + "a.txt").c_str(), 0444);
  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir_ + "a.txt", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "a.txt");
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.Attr, faArchive | faReadOnly);
  EXPECT_DOUBLE_EQ(rec.Time, FileAge(dir_ + "a.txt"));
  // The search stopped at its first match, so the handle has to be released by hand.
  FindClose(rec);
  EXPECT_EQ(rec.FindHandle, nullptr);
}

TEST_F(FindTest, RelativeMasksAndMissingFolders) {
  ASSERT_TRUE(SetCurrentDir(root_));
  // A mask without a folder part searches the current folder.
  EXPECT_EQ(Find("?.txt", 0), "a.txt(20) b.txt(20)");
  TSearchRec rec;
  EXPECT_NE(FindFirst(dir_ + "missing/*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.FindHandle, nullptr);
  FindClose(rec);  // harmless
}

TEST_F(FindTest, StoppingEarlyAndDeletingWhileSearching) {
  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir_ + "*.txt", 0, rec), 0);
  FindClose(rec);
  EXPECT_EQ(rec.FindHandle, nullptr);

  // Entries deleted during a search are simply not found.
  int found = 0;
  for (int rc = FindFirst(dir_ + "*.txt", 0, rec); rc == 0; rc = FindNext(rec)) {
    ++found;
    EXPECT_TRUE(DeleteFile(dir_ + rec.Name));
    // On the first pass this removes "b.txt" before its turn in the sorted order, so three of the
    // four matches are found. On later passes it fails, and the result is ignored.
    DeleteFile(dir_ + "b.txt");
  }
  EXPECT_EQ(found, 3);  // a.txt, ab.txt, отчёт.txt
}

TEST(FileMasks, MatchesMask) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"rep01.txt", "rep??.txt", true}, {"rep1.txt", "rep??.txt", false},
      {"a.txt", "*", true},             {"", "*", true},
      {"abc", "a*c*", true},            {"abcabd", "*abd", true},
      {"abc", "*.*", true},             {"abc", "a*.*", true},
      {"abc", "b*.*", false},           {"a.b", "*.", false},
      {"Отчёт.TXT", "отчёт.*", false},   {"Отчёт.TXT", "Отчёт.*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

}  // namespace
}  // namespace qel
