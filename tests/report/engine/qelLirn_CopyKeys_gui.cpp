// The copy, interface and file-operation keys run end to end: the copy
// settings and texts of the part, what -Interface keeps and skips, files
// written from texts and variables, and the deleting and copying of files
// with their outcome in LastErrText, over temporary trees.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_KeysCopy.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel::test {
namespace {

// Runs report scripts over a temporary folder and checks what they leave behind: fields of the
// current part, files on disk and the text in LastErrText. SetUp registers the keys and installs
// the services before a script can run. Script then replaces the previous run with a new one, so a
// part or pointer taken from an earlier run must not be read after it. The path helpers resolve
// their names under dir_, and params_ collects what -Interface Param hands over.
class LirnCopyKeysTest : public LirnPageRunTest {
protected:
  void SetUp() override {
    LirnPageRunTest::SetUp();
    RegisterLirnCopyKeys();
    InstallLirnCopyServices();
    // Assigned after InstallLirnCopyServices, so nothing that call sets can replace the recorder.
    // It appends and never merges, which keeps repeated names visible in call order.
    LirnServices().AddInputParam = [this](TRF*, const std::string& name,
                                          const std::string& description) {
      params_.emplace_back(name, description);
    };
  }

  // A fresh run of the script; the earlier one goes first.
  TRF* Script(const std::string& script) {
    FreeRun();
    // Cleared with the old run, so the recorded parameters belong to the latest script alone.
    params_.clear();
    return RunScript(script);
  }
  void FreeRun() {
    if (!run_) return;
    run_->FStopped = true;
    delete run_;
    // Without this a second FreeRun, such as the one Script starts with, would delete the same run
    // again.
    run_ = nullptr;
  }
  std::string LastErr() const { return pars_->Defs.GetVarValue("LastErrText"); }
  // A path as a script writes it: "/*" would open a comment, so the star
  // is given by its character code.
  static std::string ScriptPath(std::string path) {
    for (size_t at = path.find("/*"); at != std::string::npos; at = path.find("/*", at))
      path.replace(at + 1, 1, "#042");
    return path;
  }

  // Files and folders under the test's folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The folders in the name are made first, so "d/sub1/sub2/3.tmp" needs no MakeDir before it.
  void Make(const std::string& name, const std::string& text = "x") {
    const std::string path = Path(name);
    ForceDirectories(ExtractFilePath(path));
    StringToFile(path, text);
  }
  void MakeDir(const std::string& name) { ForceDirectories(Path(name)); }
  // stat answers for folders as well as files, so the same check serves "a" and "a/1.tmp". Any
  // failure of stat counts as absence.
  bool Exists(const std::string& name) const {
    struct stat info;
    return stat(Path(name).c_str(), &info) == 0;
  }
  std::string Read(const std::string& name) const { return FileToString(Path(name)); }

  std::vector<std::pair<std::string, std::string>> params_;
};

// ---- COPY

TEST_F(LirnCopyKeysTest, CopyTakesLevelCountAndMarkedUpTexts) {
  Script("-Copy 2 Down 3 TextFirst \"a\" TextBetween \"b\" TextLast \"c\"");
  EXPECT_FALSE(LirnRunFailed);
  TReportPart& part = *run_->FCurPart;
  EXPECT_TRUE(part.FCopyGiven);
  EXPECT_EQ(part.FCopyLevel, 2);
  EXPECT_EQ(part.FCopies, 3);
  // The pointers are copied out of the part here because the part goes with the run, while the
  // check after FreeRun still needs the addresses.
  const std::vector<std::pair<TFormatCommands*, std::string>> texts = {
      {part.FCopyTextFirst, "a"}, {part.FCopyTextBetween, "b"}, {part.FCopyTextLast, "c"}};
  for (const auto& [format, text] : texts) {
    // Must stop the test: Fake(format) below reads through the pointer.
    ASSERT_NE(format, nullptr) << text;
    EXPECT_EQ(Fake(format)->text, text);
    EXPECT_TRUE(Fake(format)->markup) << text;
  }
  // The texts go with the run.
  FreeRun();
  for (const auto& [format, text] : texts) EXPECT_TRUE(Freed(format)) << text;
}

TEST_F(LirnCopyKeysTest, CopyAloneAndCopyAgain) {
  Script("-Copy 1");
  TReportPart& part = *run_->FCurPart;
  EXPECT_TRUE(part.FCopyGiven);
  EXPECT_EQ(part.FCopyLevel, 1);
  // Two is the count when Down is absent.
  EXPECT_EQ(part.FCopies, 2);
  EXPECT_EQ(part.FCopyTextFirst, nullptr);
  EXPECT_EQ(part.FCopyTextBetween, nullptr);
  EXPECT_EQ(part.FCopyTextLast, nullptr);

  // A second -Copy starts over: its predecessor's texts are freed.
  Script("-Copy 1 Down 4 TextFirst \"a\" -Copy 3");
  TReportPart& again = *run_->FCurPart;
  EXPECT_EQ(again.FCopyLevel, 3);
  // Down 4 of the first key is not carried over; the count is back at 2, as for a lone -Copy.
  EXPECT_EQ(again.FCopies, 2);
  EXPECT_EQ(again.FCopyTextFirst, nullptr);
  // Only the first key had a text, so one format was compiled in all, and that one must be freed
  // by the second key.
  ASSERT_EQ(formats_.size(), 1u);
  EXPECT_TRUE(Freed(reinterpret_cast<TFormatCommands*>(formats_[0].get())));
}

TEST_F(LirnCopyKeysTest, CopyNumbersMustBeIntegers) {
  // The expected text is taken from StrToInt itself rather than written out. The last argument is
  // the token blamed: counting from 0, "-Copy 1 Down 2.5" has Down at 2, so the keyword is named
  // and not the bad value.
  ExpectConversionError("-Copy x", ConversionMessage([] { StrToInt("x"); }), "0 -Copy");
  ExpectConversionError("-Copy 1 Down 2.5", ConversionMessage([] { StrToInt("2.5"); }), "2 Down");
}

// ---- INTERFACE, MASTER, MANUAL

TEST_F(LirnCopyKeysTest, RepShowingSwitchesTheReport) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Off", false}, {"False", false}, {"No", false}, {"On", true},
      {"Yes", true},  {"True", true},   {"Maybe", true}};
  for (const auto& [word, shown] : cases) {
    // Switching off first makes each word prove itself. "Maybe" expects true, so an unknown word
    // turns the report on and does not merely leave the setting alone.
    Script("-Interface RepShowing Off -Interface RepShowing " + word);
    EXPECT_FALSE(LirnRunFailed) << word;
    EXPECT_EQ(run_->FShowReport, shown) << word;
  }
}

TEST_F(LirnCopyKeysTest, ParamAppendsEveryCall) {
  // Both calls use the name N and both must arrive. The bar inside the first description is passed
  // on as it stands.
  Script("-Interface Param N \"Имя|1=a\" Param N \"второй\"");
  EXPECT_FALSE(LirnRunFailed);
  const std::vector<std::pair<std::string, std::string>> expected = {{"N", "Имя|1=a"},
                                                                     {"N", "второй"}};
  EXPECT_EQ(params_, expected);
}

TEST_F(LirnCopyKeysTest, BuilderParametersAndMarkersAreOnlyAccepted) {
  // Each word has to consume its own arguments, for example three for RunningTitle and two for
  // StartText. A leftover argument would be taken for an unknown word and reported, and Errs would
  // not stay empty.
  Script("-Master -Interface Reference R1 Alias A Type T Table X RunningTitle a b c "
         "Column C Type Int StartText s t Hide Props -Manual -Mes ok");
  EXPECT_FALSE(LirnRunFailed);
  // The closing -Mes proves that the run got through all the words before it.
  EXPECT_EQ(Read("out.txt").find("ok") != std::string::npos, true);
  EXPECT_TRUE(params_.empty());
  EXPECT_TRUE(run_->FShowReport);
  EXPECT_TRUE(pars_->Errs.empty());
}

// ---- SAVETOFILE, SAVEVARTOFILE

TEST_F(LirnCopyKeysTest, SaveToFileWritesExactlyTheText) {
  // The older content is longer than the new, so a tail left by writing without truncation would
  // show.
  Make("f.txt", "an older and much longer text");
  Script("-SaveToFile \"" + Path("f.txt") + "\" \"Привет, мир\"");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Read("f.txt"), "Привет, мир");  // windows-1251 bytes, no line end
}

TEST_F(LirnCopyKeysTest, SaveVarToFileFindsTheVariableWithoutCase) {
  Script("-Let MyVar \"значение 1\" -SaveVarToFile \"" + Path("v.txt") + "\" myvar");
  EXPECT_EQ(Read("v.txt"), "значение 1");
  Make("w.txt", "old");
  // A variable that does not exist counts as empty text: the old content is replaced by nothing
  // and the run goes on.
  Script("-SaveVarToFile \"" + Path("w.txt") + "\" Missing");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Read("w.txt"), "");
}

TEST_F(LirnCopyKeysTest, FileThatCannotBeCreatedEndsTheRun) {
  const std::string bad = Path("no/such/folder/f.txt");
  // Calling StringToFile on the same path yields the very message the key should report.
  const std::string message = ConversionMessage([&] { StringToFile(bad, "x"); });
  // An empty message would mean that StringToFile did not fail, and the comparisons below would
  // prove nothing.
  ASSERT_FALSE(message.empty());
  ExpectConversionError("-SaveToFile \"" + bad + "\" x", message, "0 -SaveToFile");
  ExpectConversionError("-SaveVarToFile \"" + bad + "\" x", message, "0 -SaveVarToFile");
  const std::string empty = ConversionMessage([] { StringToFile("", "x"); });
  ASSERT_FALSE(empty.empty());
  ExpectConversionError("-SaveToFile \"\" x", empty, "0 -SaveToFile");
}

// ---- DELETEFILES

TEST_F(LirnCopyKeysTest, DeleteFilesTable) {
  // Needed by the "%QELTESTDIR%/e" row. The variable belongs to the whole process, so it is
  // removed again at the end.
  setenv("QELTESTDIR", dir_.c_str(), 1);
  struct Case {
    // One row: folderArg is the folder with an optional "|del", masksArg the file mask with an
    // optional "|" and folder mask. The gone and kept names are looked up after the key has run.
    const char* name;
    std::vector<std::string> files;  // made before the key runs
    std::string folderArg, masksArg;
    std::string lastErr;
    std::vector<std::string> gone, kept;
  };
  const std::string partly = "Были удалены не все файлы или каталоги";
  // The rows share one tree, so each works in a folder or file of its own letter and cannot
  // disturb the next. "| Del " shows that case and surrounding spaces of the option do not matter.
  const std::vector<Case> cases = {
      {"missing folder", {}, Path("none"), "*.tmp", "", {}, {}},
      {"remove the emptied folder",
       {"a/1.tmp", "a/2.tmp"}, Path("a") + "|del", "*.tmp", "", {"a"}, {}},
      {"a file left keeps the folder",
       {"b/1.tmp", "b/keep.txt"}, Path("b") + "| Del ", "*.tmp", partly, {"b/1.tmp"},
       {"b/keep.txt"}},
      {"no folder mask: own files only",
       {"c/1.tmp", "c/sub/2.tmp"}, Path("c"), "*.tmp", "", {"c/1.tmp"}, {"c/sub/2.tmp"}},
      {"folder mask: matching subfolders emptied and removed",
       {"d/1.tmp", "d/sub1/2.tmp", "d/sub1/sub2/3.tmp", "d/other/4.tmp"}, Path("d"),
       "*.tmp|sub*", "", {"d/1.tmp", "d/sub1"}, {"d/other/4.tmp"}},
      {"folder through the environment",
       {"e/1.tmp"}, "%QELTESTDIR%/e", "*.tmp", "", {"e/1.tmp"}, {"e"}},
      {"empty arguments", {"f/1.tmp"}, "", "", "", {}, {"f/1.tmp"}},
      {"a bar alone", {"g/1.tmp"}, "|", "|", "", {}, {"g/1.tmp"}},
      {"a file for the folder",
       {"h.txt"}, Path("h.txt") + "|del", "*", "", {}, {"h.txt"}},
  };
  for (const Case& c : cases) {
    for (const std::string& file : c.files) Make(file);
    // LastErrText starts as "before", so an expected empty value proves that the key cleared it,
    // even when both arguments are empty.
    Script("-Let LastErrText before -DeleteFiles \"" + c.folderArg + "\" \"" + c.masksArg + "\"");
    EXPECT_FALSE(LirnRunFailed) << c.name;
    EXPECT_EQ(LastErr(), c.lastErr) << c.name;
    for (const std::string& name : c.gone) EXPECT_FALSE(Exists(name)) << c.name << ": " << name;
    for (const std::string& name : c.kept) EXPECT_TRUE(Exists(name)) << c.name << ": " << name;
  }
  unsetenv("QELTESTDIR");
}

TEST_F(LirnCopyKeysTest, DeleteFilesOverManyFiles) {
  MakeDir("many");
  for (int i = 0; i < 10000; ++i) StringToFile(Path("many/f" + std::to_string(i)), "");
  // Called directly, without a script; an empty answer means full success. With "|del" the emptied
  // folder goes too.
  EXPECT_EQ(DeleteFilesOfFolder(Path("many") + "|del", "*"), "");
  EXPECT_FALSE(Exists("many"));
}

// ---- COPYFILES

TEST_F(LirnCopyKeysTest, CopyFilesTable) {
  const std::string missing =
      "Ошибка копирования. Заданы не существующие исходные или конечные каталоги.";
  // Five files whose targets are folders of their names: none can be copied.
  for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) {
    // Writing a file onto an existing folder of the same name fails, which gives five sure
    // failures.
    Make(std::string("five/") + name);
    MakeDir(std::string("blocked/") + name);
  }
  // A file to copy over an older one, and a folder that matches the mask.
  Make("src/a.txt", "new");
  MakeDir("src/sub.txt");
  Make("dst/a.txt", "an old and longer text");
  Make("dst/b.dat", "other");

  struct Case {
    const char* name;
    std::string source, target, lastErr;
  };
  // The first row shows how the message is cut: the count is the full 5, but only three names are
  // listed before the dots. Empty arguments give no error, whereas a bar alone is reported as a
  // missing folder.
  const std::vector<Case> cases = {
      {"five failures",
       Path("five/*"), Path("blocked"),
       "Некоторые файлы скопировались некорректно. Количество таких файлов: 5."
       "\r\nфайл: f1\r\nфайл: f2\r\nфайл: f3\r\n..."},
      {"empty target", Path("src/*"), "", ""},
      {"empty source", "", Path("dst"), ""},
      {"missing source folder", Path("none/*"), Path("dst"), missing},
      {"missing target folder", Path("src/*"), Path("none"), missing},
      {"a file for the source folder", Path("src/a.txt/*"), Path("dst"), missing},
      {"a bar alone", "|", "|", missing},
      {"copied", Path("src/*.txt"), Path("dst/"), ""},
      {"onto itself", Path("src/*"), Path("src"), ""},
  };
  for (const Case& c : cases) {
    // Only the source needs ScriptPath, since no target here contains a star.
    Script("-Let LastErrText before -CopyFiles \"" + ScriptPath(c.source) + "\" \"" + c.target +
           "\"");
    EXPECT_FALSE(LirnRunFailed) << c.name;
    EXPECT_EQ(LastErr(), c.lastErr) << c.name;
  }
  EXPECT_EQ(Read("dst/a.txt"), "new");   // overwritten
  EXPECT_FALSE(Exists("dst/sub.txt"));   // the folder was skipped
  EXPECT_EQ(Read("dst/b.dat"), "other");  // outside the mask
  EXPECT_EQ(Read("src/a.txt"), "new");   // copied onto itself: untouched
  // A missing target folder is reported, not created.
  EXPECT_FALSE(Exists("none"));
}

TEST_F(LirnCopyKeysTest, CopyFilesOverManyFiles) {
  MakeDir("from");
  MakeDir("to");
  for (int i = 0; i < 2000; ++i) StringToFile(Path("from/f" + std::to_string(i)), "d");
  EXPECT_EQ(CopyFilesToFolder(Path("from/*"), Path("to")), "");
  // The empty answer covers all the files; this reads one of them back to show that the content
  // came along.
  EXPECT_EQ(Read("to/f1999"), "d");
}

}  // namespace
}  // namespace qel::test
