/*
 * Exercises file, folder, environment and saved-history helpers against the real file system.
 * TempTree gives each test that uses it a fresh folder in root_ and deletes it afterwards, and
 * LirnRegistryHistory adds a configuration home inside that folder. Tests that depend on
 * environment variables set them for the whole process before calling the helpers. Steps within a
 * test build on each other: files, folders and history entries left by one call are the input of
 * the next, so reordering them changes the expected values.
 */
#include "report/engine/qelLirn_Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace qel {
namespace {

// A private folder under the system's temporary folder, removed afterwards.
class TempTree : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qel-lirn-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = std::string(pattern) + "/";
  }
  void TearDown() override {
    // root_ stays empty when SetUp could not make the folder, and then there is nothing to remove.
    if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
  }
  void Write(const std::string& name, const std::string& text = "x") { std::ofstream(root_ + name) << text; }
  // lstat looks at the link itself, so a symbolic link counts as present whatever has become of
  // its target.
  bool Exists(const std::string& name) {
    struct stat info;
    return lstat((root_ + name).c_str(), &info) == 0;
  }
  // Ends with "/", so names are appended to it directly.
  std::string root_;
};

using LirnFiles = TempTree;

TEST_F(LirnFiles, WholeFiles) {
  std::string text = "untouched";
  // A failed load must leave the caller's text alone, which the "untouched" check below confirms.
  EXPECT_FALSE(LoadFileToStr(text, root_ + "missing"));
  EXPECT_FALSE(LoadFileToStr(text, ""));
  EXPECT_EQ(text, "untouched");

  // The explicit length carries the text past its zero byte, where a plain literal would stop.
  // With UTF-8 literals, the six bytes are "a", zero, "b", CR, LF and the first byte of the
  // two-byte letter, so the round trip must not convert line ends or characters.
  const std::string bytes("a\0b\r\nЯ", 6);
  EXPECT_TRUE(SaveStrToFile(root_ + "f.bin", bytes));
  EXPECT_TRUE(LoadFileToStr(text, root_ + "f.bin"));
  EXPECT_EQ(text, bytes);
  // Saving empty text over an existing file cuts it to nothing, and loading it then succeeds with
  // an empty result.
  EXPECT_TRUE(SaveStrToFile(root_ + "f.bin", ""));
  EXPECT_TRUE(LoadFileToStr(text, root_ + "f.bin"));
  EXPECT_EQ(text, "");
  EXPECT_THROW(SaveStrToFile(root_ + "no/such/folder.txt", "x"), EInOutError);
  EXPECT_FALSE(LoadFileToStr(text, root_));  // a folder is not a readable file

  EXPECT_TRUE(FileAccessible(root_ + "f.bin", 0));
  EXPECT_TRUE(FileAccessible(root_ + "f.bin", 1));
  EXPECT_TRUE(FileAccessible(root_ + "f.bin", 3));
  EXPECT_FALSE(FileAccessible(root_ + "f.bin", 5));
  EXPECT_FALSE(FileAccessible(root_ + "missing", 1));
  EXPECT_EQ(FileNameAsIs(" a?b "), " a?b ");
}

TEST(LirnFileNames, MaskMarksAndFolders) {
  // Begin at -1 so that the positions are seen to be written. They count from 1, and 0 stands for
  // no mark.
  std::int32_t first = -1, last = -1;
  EXPECT_EQ(CountMaskMarks("rep??.txt", first, last), 2);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(CountMaskMarks("rep.txt", first, last), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);

  struct Case {
    const char* mask;
    int number, marks;
    const char* name;
  } cases[] = {
      {"rep??.txt", 10, 2, "rep0A.txt"}, {"r?p?.txt", 0xAB, 2, "rApB.txt"}, {"rep?.txt", 0x1F, 1, "rep1.txt"},
      {"rep???", 5, 3, "rep005"},        {"rep", 5, 0, "rep"},              {"a?b?c?", 2, 2, "a0b2c?"},
      {"??????????", 255, 10, "00000000FF"}, {"??", 255, 10, "00"},       {"?", 0, 0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillMaskMarks(c.mask, c.number, c.marks), c.name) << c.mask;

  EXPECT_EQ(JoinFolderPath("/tmp/", "QELLirn\\"), "/tmp/QELLirn/");
  EXPECT_EQ(JoinFolderPath("/tmp", "a\\b"), "/tmp/a/b/");
  // An empty second part returns the first one unchanged, without a closing slash and with its
  // backslash kept.
  EXPECT_EQ(JoinFolderPath("x", ""), "x");
  EXPECT_EQ(JoinFolderPath("x\\", ""), "x\\");
  EXPECT_EQ(JoinFolderPath("", "sub"), "sub/");
  EXPECT_EQ(TempFolder().back(), '/');
}

TEST_F(LirnFiles, TemporaryReportNamesAreCreatedExclusively) {
  // All three variables are settled here so that settings of the machine running the test cannot
  // redirect the temporary folder.
  setenv("TMPDIR", root_.c_str(), 1);
  unsetenv("TEMP");
  unsetenv("TMP");
  ASSERT_EQ(TempFolder(), root_);
  // root_ is still empty at this point, so the call has to create the QELLirn folder as well.
  const std::string name = MakeTempFileName(TempFolder(), "QELLirn\\", "lirn", ".xls");
  ASSERT_EQ(name.rfind(root_ + "QELLirn/lirn", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".xls");
  // "QELLirn/lirn" takes 12 characters and ".xls" another 4, hence the start at 12 and the 16
  // subtracted. What remains is the hexadecimal part.
  const std::string digits = name.substr(root_.size() + 12, name.size() - root_.size() - 16);
  EXPECT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
  EXPECT_NE(digits[0], '0');
  struct stat info;
  // The name comes back with an empty regular file already in place, which reserves it; the second
  // call below must therefore choose another name.
  ASSERT_EQ(lstat(name.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 0);
  EXPECT_NE(MakeTempFileName(TempFolder(), "QELLirn\\", "lirn", ".xls"), name);
}

// Reports without a file name go into a folder of the user's own, which
// nobody else may have made or may enter.
TEST_F(LirnFiles, TheUsersReportFolderIsTheirsAloneOrNotUsed) {
  // The folder name carries the effective user id, so different users get different folders under
  // one shared base.
  const std::string mine = "QELLirn-" + std::to_string(geteuid());
  const std::string folder = UserReportFolder(root_);
  EXPECT_EQ(folder, root_ + mine + "/");
  struct stat info;
  ASSERT_EQ(lstat((root_ + mine).c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, geteuid());
  EXPECT_EQ(UserReportFolder(root_), folder);  // found again and used

  // Folders that are not the user's own, each under a base of its own.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
  };
  // chmod follows mkdir because the umask may take bits away from the mode given to mkdir. For
  // 01777 the message is expected to show 777, without the sticky bit.
  const Case cases[] = {
      {"open", [](const std::string& path) { mkdir(path.c_str(), 0700); chmod(path.c_str(), 0755); },
       "права 755"},
      {"shared", [](const std::string& path) { mkdir(path.c_str(), 0700); chmod(path.c_str(), 01777); },
       "права 777"},
      {"link", [this](const std::string& path) {
         // The target is a private folder of the same user, so the refusal has to come from the
         // path being a link.
         mkdir((root_ + "elsewhere").c_str(), 0700);
         symlink((root_ + "elsewhere").c_str(), path.c_str());
       }, "не каталог"},
      {"file", [](const std::string& path) { std::ofstream(path) << "x"; }, "не каталог"},
  };
  for (const Case& c : cases) {
    const std::string base = root_ + c.name + "/";
    mkdir(base.c_str(), 0700);
    c.make(base + mine);
    try {
      UserReportFolder(base);
      ADD_FAILURE() << c.name;
    } catch (const EInOutError& e) {
      // The message must name both the rejected path and the reason, since several causes raise
      // the same exception type.
      EXPECT_NE(e.Message().find(base + mine + " не используется: "), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.why), std::string::npos) << e.Message();
    }
  }
  if (geteuid() == 0) {  // only the superuser can give a folder away
    // The mode stays 0700, which leaves the foreign owner as the reason for refusal.
    const std::string base = root_ + "given/";
    mkdir(base.c_str(), 0700);
    mkdir((base + mine).c_str(), 0700);
    ASSERT_EQ(chown((base + mine).c_str(), 65534, 65534), 0);
    EXPECT_THROW(UserReportFolder(base), EInOutError);
  }

  // The session's own runtime folder is used where there is one.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string savedValue = saved ? saved : "";
  mkdir((root_ + "run").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (root_ + "run").c_str(), 1);
  EXPECT_EQ(UserReportFolder(), root_ + "run/" + mine + "/");
  setenv("TMPDIR", (root_ + "tmp").c_str(), 1);
  mkdir((root_ + "tmp").c_str(), 0700);
  // With the runtime folder gone from the environment, the temporary folder set above becomes the
  // base.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(UserReportFolder(), root_ + "tmp/" + mine + "/");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

TEST_F(LirnFiles, TemporaryNameFailureIsReported) {
  Write("blocker");  // a file where the folder should be
  EXPECT_THROW(MakeTempFileName(root_, "blocker/sub", "lirn", ".txt"), EInOutError);
  // Mode 0500 lets the owner list and enter the folder but not create anything in it.
  ASSERT_EQ(mkdir((root_ + "locked").c_str(), 0500), 0);
  if (geteuid() != 0) {  // root writes anywhere
    EXPECT_THROW(MakeTempFileName(root_ + "locked/", "", "lirn", ".txt"), EInOutError);
  }
}

TEST(LirnFileNames, EnvironmentVariables) {
  setenv("QEL_LIRN_TEST_DIR", "/data/%X%", 1);
  unsetenv("QEL_LIRN_NOT_SET");
  // An unset name keeps its percent signs, and scanning resumes after the closing one. In the
  // third case the "%%" in the middle is thus the end of one name and the start of the next, and
  // the second name is still expanded.
  struct Case {
    const char *text, *expanded;
  } cases[] = {
      {"%QEL_LIRN_TEST_DIR%/a", "/data/%X%/a"},  // a value is not expanded again
      {"%QEL_LIRN_NOT_SET%/a", "%QEL_LIRN_NOT_SET%/a"},
      {"x%QEL_LIRN_NOT_SET%%QEL_LIRN_TEST_DIR%", "x%QEL_LIRN_NOT_SET%/data/%X%"},
      {"100%%", "100%%"},
      {"%", "%"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ExpandEnvVars(text);
    EXPECT_EQ(text, c.expanded) << c.text;
  }
}

TEST_F(LirnFiles, DeleteFolderFilesOverATree) {
  ASSERT_EQ(mkdir((root_ + "rep").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_ + "rep/a.files").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_ + "rep/a.files/deep.files").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_ + "rep/keep").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_ + "outside").c_str(), 0700), 0);
  Write("rep/r1.htm");
  Write("rep/r2.htm");
  Write("rep/notes.txt");
  Write("rep/a.files/f1.htm");
  Write("rep/a.files/deep.files/f2.htm");
  Write("rep/keep/k.htm");
  Write("outside/precious.htm");
  // The link's name fits the folder mask "*.files", so a deletion that followed links would reach
  // precious.htm.
  ASSERT_EQ(symlink((root_ + "outside").c_str(), (root_ + "rep/link.files").c_str()), 0);

  // Files matching the first mask go, and folders matching the second are entered and removed,
  // here a.files with deep.files inside it. The folder "keep" matches neither mask, so k.htm
  // survives although its name fits "*.htm". The last argument says whether the starting folder is
  // removed too.
  EXPECT_TRUE(DeleteFolderFiles(root_ + "rep", "*.htm", "*.files", false));
  EXPECT_FALSE(Exists("rep/r1.htm"));
  EXPECT_FALSE(Exists("rep/r2.htm"));
  EXPECT_TRUE(Exists("rep/notes.txt"));
  EXPECT_FALSE(Exists("rep/a.files"));
  EXPECT_TRUE(Exists("rep/keep/k.htm"));
  EXPECT_TRUE(Exists("rep/link.files"));         // a link matching no file mask stays
  EXPECT_TRUE(Exists("outside/precious.htm"));   // and its target is never entered

  EXPECT_TRUE(DeleteFolderFiles(root_ + "rep", "*", "*", true));  // everything, links as files
  EXPECT_FALSE(Exists("rep"));
  EXPECT_TRUE(Exists("outside/precious.htm"));

  ASSERT_EQ(mkdir((root_ + "half").c_str(), 0700), 0);
  Write("half/left.txt");
  // left.txt does not match the mask, so the folder still has content and its removal fails.
  EXPECT_FALSE(DeleteFolderFiles(root_ + "half/", "*.htm", "", true));  // not empty: cannot remove
  EXPECT_TRUE(Exists("half/left.txt"));
  // An empty folder name is refused even with masks that match everything.
  EXPECT_FALSE(DeleteFolderFiles("", "*", "*", true));
}

class LirnRegistryHistory : public TempTree {
protected:
  void SetUp() override {
    // The base class has to run first, because it creates the folder whose path is used next.
    TempTree::SetUp();
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  // Returns each value as "name=text", so checks can see the stored numbering. A missing key and a
  // key without values both give an empty list.
  std::vector<std::string> Values(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(key, false)) return {};
    std::vector<std::string> values;
    for (const std::string& name : registry.GetValueNames()) values.push_back(name + "=" + registry.ReadString(name));
    return values;
  }
  const std::string key_ = "Software\\QEL\\Lirn\\Rep\\Edit1";
};

TEST_F(LirnRegistryHistory, SavedNewestFirstAndReadBack) {
  EXPECT_TRUE(LoadRegHistory(HKEY_CURRENT_USER, key_, "Val", 5).empty());
  TRegistry probe;
  EXPECT_TRUE(probe.KeyExists("\\" + key_));  // created by the load

  // Stored names are the prefix plus a number counted from 1, newest first. The number argument is
  // the count of older slots taken into account, so with 0 the new text simply becomes Val1.
  SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 0, false, "first", "", false);
  EXPECT_EQ(Values(key_), (std::vector<std::string>{"Val1=first"}));
  for (const char* value : {"b=2", "c=3"}) SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 3, false, value, "=", false);
  // Asking for more values than are stored returns those that exist, here three out of five.
  EXPECT_EQ(LoadRegHistory(HKEY_CURRENT_USER, key_, "Val", 5), (std::vector<std::string>{"c=3", "b=2", "first"}));

  // Three stored and a new key: four values.
  SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 3, false, "d=4", "=", false);
  EXPECT_EQ(LoadRegHistory(HKEY_CURRENT_USER, key_, "Val", 9), (std::vector<std::string>{"d=4", "c=3", "b=2", "first"}));
  // An existing key moves to the top with its new value, compared without case.
  SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 4, false, "B=20", "=", false);
  // The part before "=" is the key: "B=20" replaces "b=2" from third place and moves to the front,
  // and the entries that stood above it slide down by one.
  EXPECT_EQ(LoadRegHistory(HKEY_CURRENT_USER, key_, "Val", 9), (std::vector<std::string>{"B=20", "d=4", "c=3", "first"}));
  SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 4, true, "b=7", "=", false);  // case counts now: a new entry
  EXPECT_EQ(LoadRegHistory(HKEY_CURRENT_USER, key_, "Val", 9).size(), 5u);
  // Removing closes the gap and drops the last value.
  SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 5, true, "d=anything", "=", true);
  // Just the key is compared when removing, so "d=anything" takes out "d=4".
  EXPECT_EQ(LoadRegHistory(HKEY_CURRENT_USER, key_, "Val", 9), (std::vector<std::string>{"b=7", "B=20", "c=3", "first"}));
  // Counts the raw values, since a leftover Val5 would show up here.
  EXPECT_EQ(Values(key_).size(), 4u);
  // Removing an unknown key writes nothing.
  const auto before = Values(key_);
  SaveRegHistory(HKEY_CURRENT_USER, key_, "Val", 5, true, "zz", "=", true);
  EXPECT_EQ(Values(key_), before);

  EXPECT_TRUE(DeleteRegKey(HKEY_CURRENT_USER, key_));
  // The second deletion reports false because the key is already gone.
  EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, key_));
  EXPECT_FALSE(RegDeleteKey(HKEY_CURRENT_USER, "Software\\QEL\\Nothing"));
  // A new registry object checks the stored state independently of the one opened at the start.
  TRegistry after;
  EXPECT_FALSE(after.KeyExists("\\" + key_));
}

}  // namespace
}  // namespace qel
