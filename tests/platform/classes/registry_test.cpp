/*
 * Runs TRegistry against a store file in a temporary folder and checks opening keys, typed values,
 * write access, deletion and what the file form preserves. The fixture supplies the path, and the
 * registry creates the file when something is first written. Some tests use a second registry on
 * the same or a copied file, or replace the file directly, so that values have to pass through the
 * file and not merely through one object's memory.
 */
#include "platform/classes/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/classes/stringlist.h"
#include "platform/rtl/process.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Gives a test a folder named after the process id and the test, so that runs side by side do not
// meet. SetUp removes leftovers but creates nothing: making the sub folder and the file is left to
// the registry, or to the test that writes a file by hand.
class Registry : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qel-registry-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    store_ = (dir_ / "sub" / "registry.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opened in binary mode so that the bytes arrive as they were written.
  std::string StoreText() const {
    std::ifstream in(store_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  std::string store_;
};

TEST_F(Registry, KeysOpenRelativeOrFromTheRootAndAreCreatedOnRequest) {
  TRegistry r(store_);
  EXPECT_EQ(r.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(r.OpenKey("Software\\QEL", false));
  EXPECT_FALSE(fs::exists(store_));  // nothing written for a failed open
  EXPECT_TRUE(r.OpenKey("Software\\QEL", true));
  EXPECT_EQ(r.CurrentPath(), "Software\\QEL");
  // Without a leading backslash the path continues from the current key, Software\QEL; with one,
  // as in the next call, it starts at the root. Letter case does not matter when a key is looked
  // up.
  EXPECT_TRUE(r.OpenKey("Dialogs\\Report", true));
  EXPECT_EQ(r.CurrentPath(), "Software\\QEL\\Dialogs\\Report");
  EXPECT_TRUE(r.OpenKey("\\software\\qel", false));
  EXPECT_TRUE(r.KeyExists("DIALOGS"));
  EXPECT_TRUE(r.HasSubKeys());
  EXPECT_EQ(r.GetKeyNames(), std::vector<std::string>{"Dialogs"});
  TStringList names;
  // Must be gone afterwards: GetKeyNames replaces the contents of the list and does not append.
  names.Add("stale");
  r.GetKeyNames(names);
  EXPECT_EQ(names.CommaText(), "Dialogs");
  r.CloseKey();
  EXPECT_EQ(r.CurrentPath(), "");
  // With no key open, relative paths start at the root again.
  EXPECT_TRUE(r.KeyExists("Software\\QEL\\Dialogs\\Report"));
  EXPECT_FALSE(r.KeyExists("Software\\Other"));
  // Another root is another tree.
  r.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(r.KeyExists("Software\\QEL"));
}

TEST_F(Registry, ValuesByTypeWithTheLibrarysErrors) {
  TRegistry r(store_);
  ASSERT_TRUE(r.OpenKey("Software\\Q\\A", true));
  r.WriteString("Name", "Иван");
  r.WriteInteger("Count", -5);
  r.WriteBool("Flag", true);
  r.WriteExpandString("Path", "%HOME%/x");
  EXPECT_EQ(r.ReadString("name"), "Иван");
  EXPECT_EQ(r.ReadInteger("COUNT"), -5);
  EXPECT_TRUE(r.ReadBool("Flag"));
  // The text comes back as stored, with %HOME% unexpanded; only the data type marks it as
  // expandable.
  EXPECT_EQ(r.ReadString("Path"), "%HOME%/x");
  EXPECT_EQ(r.GetDataType("Count"), rdInteger);
  EXPECT_EQ(r.GetDataType("Path"), rdExpandString);
  EXPECT_EQ(r.GetDataType("None"), rdUnknown);
  // A missing string reads as empty, whereas a missing integer throws, as the table below shows.
  EXPECT_EQ(r.ReadString("None"), "");
  // Names keep the order of writing and the spelling used then, although the reads above found
  // them in other letter cases.
  EXPECT_EQ(r.GetValueNames(), (std::vector<std::string>{"Name", "Count", "Flag", "Path"}));

  struct Case {
    const char* what;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"string as integer", [&] { r.ReadInteger("Name"); }, "Invalid registry data type: \"Name\""},
      {"integer as string", [&] { r.ReadString("Count"); }, "Invalid registry data type: \"Count\""},
      {"missing integer", [&] { r.ReadInteger("None"); }, "Failed to get data for value \"None\""},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what;
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }

  EXPECT_TRUE(r.DeleteValue("name"));
  EXPECT_FALSE(r.DeleteValue("name"));
  EXPECT_FALSE(r.ValueExists("Name"));
  r.WriteInteger("Count", 7);  // replaces, keeps its place
  EXPECT_EQ(r.GetValueNames(), (std::vector<std::string>{"Count", "Flag", "Path"}));
}

TEST_F(Registry, WritesNeedAWritableOpenKey) {
  TRegistry r(store_);
  EXPECT_THROW(r.WriteString("X", "1"), ERegistryException);  // no key open
  ASSERT_TRUE(r.OpenKey("K", true));
  r.WriteString("X", "1");
  // The same key, now read-only: reading works, writing throws and DeleteValue answers false.
  // Opening it again with OpenKey ends this state.
  ASSERT_TRUE(r.OpenKeyReadOnly("\\K"));
  EXPECT_EQ(r.ReadString("X"), "1");
  EXPECT_THROW(r.WriteString("X", "2"), ERegistryException);
  EXPECT_FALSE(r.DeleteValue("X"));
  ASSERT_TRUE(r.OpenKey("\\K", false));
  TRegistry other(store_);
  // Removes the key through a second registry while r still has it open. r has to notice: the
  // value is gone, and a write fails instead of bringing the deleted key back.
  EXPECT_TRUE(other.DeleteKey("K"));
  EXPECT_FALSE(r.ValueExists("X"));
  try {
    r.WriteString("X", "3");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for value \"X\"");
  }
}

TEST_F(Registry, DeleteKeyTakesItsSubkeysAndNeverTheRoot) {
  TRegistry r(store_);
  ASSERT_TRUE(r.OpenKey("Software\\Q\\A\\B", true));
  r.WriteString("v", "1");
  r.CloseKey();
  // CreateKey makes the key without opening it, so the paths below still start at the root.
  ASSERT_TRUE(r.CreateKey("Software\\Q\\C"));
  EXPECT_TRUE(r.DeleteKey("Software\\Q\\A"));
  EXPECT_FALSE(r.KeyExists("Software\\Q\\A\\B"));
  EXPECT_TRUE(r.KeyExists("Software\\Q\\C"));
  EXPECT_FALSE(r.DeleteKey("Software\\Q\\A"));
  // With no key open, the empty name means the root, just as a lone backslash does.
  EXPECT_FALSE(r.DeleteKey(""));
  EXPECT_FALSE(r.DeleteKey("\\"));
  EXPECT_TRUE(r.KeyExists("Software"));
}

TEST_F(Registry, OddNamesStayDataAndSurviveTheFile) {
  // Each name contains something that a path or the store's own notation could take as a sign:
  // parent steps, brackets, an equals sign, a percent code, a line break, a comment mark, a
  // leading blank. A backslash still separates keys, so "..\..\etc" becomes three nested keys.
  const std::vector<std::string> keys = {"..", "..\\..\\etc", "a/b", "[x]", "=", "%41",
                                         "line\nbreak", "Ключ ; comment", " lead"};
  {
    TRegistry r(store_);
    for (const auto& key : keys) {
      ASSERT_TRUE(r.OpenKey("\\Odd\\" + key, true)) << key;
      r.WriteString(key, "v=" + key + "\r\n%");
      // The empty name addresses the key's default value, which must stay apart from the named
      // one.
      r.WriteString("", "default");
    }
  }
  // A copy of the store is read from the file by a registry that never saw it.
  std::string copy = (dir_ / "copy.ini").string();
  fs::copy_file(store_, copy);
  TRegistry r(copy);
  for (const auto& key : keys) {
    ASSERT_TRUE(r.OpenKey("\\Odd\\" + key, false)) << key;
    EXPECT_EQ(r.ReadString(key), "v=" + key + "\r\n%") << key;
    EXPECT_EQ(r.ReadString(""), "default");
  }
  // The key names never became paths: the folder holds the store alone.
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "sub"))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"registry.ini"});
  EXPECT_FALSE(fs::exists(dir_ / "etc"));
}

TEST_F(Registry, ChangesOfAnotherProcessAreSeen) {
  TRegistry r(store_);
  ASSERT_TRUE(r.OpenKey("K", true));
  r.WriteString("X", "mine");
  // Another process replaces the store the way this one does: a new file
  // renamed over the old one.
  std::string text = StoreText();
  // A value's line holds its name, an equals sign, a type letter, a colon and the text. The line
  // of X is cut off and written anew; it is the only value, so nothing else is lost.
  std::string replaced = text.substr(0, text.find("X=s:mine")) + "X=s:theirs\n";
  std::string temp = store_ + ".other";
  {
    std::ofstream out(temp, std::ios::binary);
    out << replaced;
  }
  fs::rename(temp, store_);
  // Nobody tells r about the new file and the key is not reopened, so the read itself must notice
  // the change.
  EXPECT_EQ(r.ReadString("X"), "theirs");
}

TEST_F(Registry, DamagedLinesAreSkipped) {
  fs::create_directories(fs::path(store_).parent_path());
  {
    std::ofstream out(store_, std::ios::binary);
    // Two values survive: Good, and the default value with its empty name. The latter is accepted
    // because i is a known type; that its text is no number shows only when ReadInteger throws.
    // The letter x is no type, and Short has none. Lost follows a broken header and must not be
    // counted into K.
    out << "[HKEY_CURRENT_USER\\K]\nGood=s:1\nno equals sign\nBad=x:2\nShort=\n=i:notanumber\n[unclosed\n"
           "Lost=s:3\n[]\n";
  }
  TRegistry r(store_);
  ASSERT_TRUE(r.OpenKey("K", false));
  EXPECT_EQ(r.GetValueNames(), (std::vector<std::string>{"Good", ""}));
  EXPECT_THROW(r.ReadInteger(""), ERegistryException);
}

TEST_F(Registry, TheDefaultStoreLivesInTheUsersConfigurationFolder) {
  // The folder has to end with a slash, since the rest is simply appended.
  EXPECT_EQ(TRegistry::DefaultStoreFile(), GetUserConfigDir() + "qel/registry.ini");
}

}  // namespace
}  // namespace qel
