/*
 * Runs TIniFile against real files in a temporary directory, checking the values it reads and the
 * exact bytes a write leaves behind. A test typically puts raw text on disk through the fixture,
 * calls the object, then compares the answers or the file's text. The object is built from a name
 * alone, so tests replace or delete the file under a live object and expect the next call to
 * notice.
 */
#include "platform/rtl/inifiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace qel {
namespace {

class IniFileTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and is copied into dir_ only afterwards.
    char pattern[] = "/tmp/qel-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Only the name is set here. The file doesn't exist until a test writes it, which the tests
    // for missing files depend on.
    name_ = dir_ + "/QEL.INI";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void Write(const std::string& text) { StringToFile(name_, text); }
  std::string Text() { return FileToString(name_); }

  std::string dir_;
  std::string name_;
};

// Texts here are windows-1251, as the file on disk.
const char* const kSample =
    "; settings\n"
    "[Connection]\n"
    "ConnectionString = PROVIDER=PG;HOST=db \n"
    "IgnoreCmdLine=0\n"
    "\n"
    "[Раздел]\n"
    "Ключ=значение\n"
    "Ёлка=ёж\n"
    "\n"
    "[SYSTEM]\n"
    "FASTSCROLL=\"N\"\n"
    "quoted=' x '\n"
    "half=\"open\n"
    ";commented=1\n"
    "dup=first\n"
    "dup=second\n"
    "noequals\n"
    "=orphan\n";

TEST_F(IniFileTest, SectionsAndKeysWithoutRegardToCase) {
  Write(kSample);
  TIniFile ini(name_);
  // Case is ignored for Cyrillic letters too, Ё included. Quotes come off only as a matching pair,
  // so "half" keeps its opening one, and the first of two "dup" lines wins. The section asked for
  // is not trimmed: "Раздел " with a trailing blank finds nothing.
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Connection", "ConnectionString", "PROVIDER=PG;HOST=db"},
      {"CONNECTION", "connectionstring", "PROVIDER=PG;HOST=db"},
      {"раздел", "КЛЮЧ", "значение"},
      {"РАЗДЕЛ", "ключ", "значение"},
      {"раздел", "ёлка", "ёж"},
      {"Раздел", "ЁЛКА", "ёж"},
      {"system", "fastscroll", "N"},  // one pair of quotes is taken off
      {"SYSTEM", "quoted", " x "},
      {"SYSTEM", "half", "\"open"},
      {"SYSTEM", "dup", "first"},
      {"SYSTEM", ";commented", "(default)"},
      {"SYSTEM", "noequals", "(default)"},
      {"SYSTEM", "", "(default)"},
      {"SYSTEM", "missing", "(default)"},
      {"Missing", "IgnoreCmdLine", "(default)"},
      {"Раздел ", "Ключ", "(default)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "(default)"), c.expected)
        << "[" << c.section << "] " << c.key;

  EXPECT_TRUE(ini.SectionExists("раздел"));
  EXPECT_FALSE(ini.SectionExists("DB"));
  Write("[Empty]\n; only a comment\n[Full]\nx=1\n");
  EXPECT_FALSE(ini.SectionExists("Empty"));  // a section without entries does not count
  EXPECT_TRUE(ini.SectionExists("full"));
  // The sample goes back on disk because the checks below read it through the same object.
  Write(kSample);
  EXPECT_TRUE(ini.ValueExists("connection", "IGNORECMDLINE"));
  EXPECT_FALSE(ini.ValueExists("SYSTEM", "noequals"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Connection", "Раздел", "SYSTEM"}));
  EXPECT_EQ(ini.ReadSection("РАЗДЕЛ"), (std::vector<std::string>{"Ключ", "Ёлка"}));
  // The listing is wider than what ReadString can find: both "dup" lines appear, "noequals" stands
  // as it is and "=orphan" loses its sign. Comment lines are left out, and values are shown with
  // their quotes already removed.
  EXPECT_EQ(ini.ReadSectionValues("system"),
            (std::vector<std::string>{"FASTSCROLL=N", "quoted= x ", "half=\"open", "dup=first",
                                      "dup=second", "noequals", "orphan"}));
}

TEST_F(IniFileTest, MissingFileAnswersDefaults) {
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("Connection", "IgnoreCmdLine", "0"), "0");
  EXPECT_EQ(ini.ReadInteger("CONNECTION", "NOCOUNT", 0), 0);
  EXPECT_TRUE(ini.ReadBool("X", "Y", true));
  EXPECT_FALSE(ini.SectionExists("Connection"));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.ReadSection("Connection").empty());
  // Deleting from a file that doesn't exist must neither raise nor create it.
  ini.DeleteKey("A", "B");
  ini.EraseSection("A");
  EXPECT_FALSE(FileExists(name_));  // nothing was written
}

TEST_F(IniFileTest, EveryCallReadsTheFileAfresh) {
  Write("[DB]\nSelectTimeout=300\n");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("DB", "SelectTimeout", ""), "300");
  Write("[DB]\nSelectTimeout=30\n");
  EXPECT_EQ(ini.ReadString("DB", "SelectTimeout", ""), "30");
  DeleteFile(name_);
  EXPECT_EQ(ini.ReadString("DB", "SelectTimeout", "def"), "def");
}

TEST_F(IniFileTest, NumbersAndFlags) {
  // Blanks around a number are ignored, so i2 gives -7. Text that is a number only in part, such
  // as "12x", gives the default and not 12.
  Write("[N]\ni1=12\ni2= -7 \ni3=12x\ni4=\nb1=1\nb0=0\nbt=true\nb2=2\nbe=\nb10=10\n");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadInteger("N", "i1", -1), 12);
  EXPECT_EQ(ini.ReadInteger("N", "i2", -1), -7);
  EXPECT_EQ(ini.ReadInteger("N", "i3", -1), -1);
  EXPECT_EQ(ini.ReadInteger("N", "i4", -1), -1);
  EXPECT_EQ(ini.ReadInteger("N", "absent", -1), -1);
  // A value starting with "1" is true, any other false; an empty one gives the default.
  const struct {
    const char* key;
    // The expected answers when the default passed is false and when it is true. A row where the
    // two differ is one where the default was used.
    bool withFalse, withTrue;
  } flags[] = {{"b1", true, true},  {"b0", false, false}, {"bt", false, false},
               {"b2", false, false}, {"be", false, true},  {"absent", false, true},
               {"b10", true, true}};
  for (const auto& f : flags) {
    EXPECT_EQ(ini.ReadBool("N", f.key, false), f.withFalse) << f.key;
    EXPECT_EQ(ini.ReadBool("N", f.key, true), f.withTrue) << f.key;
  }
}

TEST_F(IniFileTest, WritesChangeOneLineAndKeepTheRest) {
  Write("; top\r\n[A]\r\nKey = old \r\n; note\r\n\r\n[B]\r\nx=1\r\n");
  TIniFile ini(name_);
  // An existing line keeps the key's spelling from the file, not the caller's, and loses the
  // blanks around the sign: "Key = old " becomes "Key=new".
  ini.WriteString("a", "KEY", "new");
  EXPECT_EQ(Text(), "; top\r\n[A]\r\nKey=new\r\n; note\r\n\r\n[B]\r\nx=1\r\n");
  // A new key goes after the section's last non-blank line, here the note, so the blank line
  // before [B] still separates the sections.
  ini.WriteString("A", "added", "v");
  EXPECT_EQ(Text(), "; top\r\n[A]\r\nKey=new\r\n; note\r\nadded=v\r\n\r\n[B]\r\nx=1\r\n");
  // A section that doesn't exist yet is appended at the end with a blank line before it. The
  // second write finds it and adds no other header.
  ini.WriteInteger("C", "n", -5);
  ini.WriteBool("C", "flag", true);
  EXPECT_EQ(Text(),
            "; top\r\n[A]\r\nKey=new\r\n; note\r\nadded=v\r\n\r\n[B]\r\nx=1\r\n"
            "\r\n[C]\r\nn=-5\r\nflag=1\r\n");
  EXPECT_EQ(ini.ReadInteger("c", "N", 0), -5);
  EXPECT_TRUE(ini.ReadBool("c", "FLAG", false));

  ini.DeleteKey("A", "KEY");
  // Erasing takes the header, the entries and the blank line after them. The blank line before [B]
  // belongs to [A] and stays, so [C] is still set apart; erasing [C] next leaves that blank line
  // at the end of the file.
  ini.EraseSection("b");
  EXPECT_EQ(Text(), "; top\r\n[A]\r\n; note\r\nadded=v\r\n\r\n[C]\r\nn=-5\r\nflag=1\r\n");
  ini.EraseSection("C");
  EXPECT_EQ(Text(), "; top\r\n[A]\r\n; note\r\nadded=v\r\n\r\n");
}

TEST_F(IniFileTest, WritingCreatesTheFileAndFinishesALastLine) {
  TIniFile ini(name_);
  // In a new file the first section gets no blank line before it, and lines end with LF.
  ini.WriteString("Раздел", "Ключ", "значение");
  EXPECT_EQ(Text(), "[Раздел]\nКлюч=значение\n");
  ini.WriteString("РАЗДЕЛ", "КЛЮЧ", "другое");
  EXPECT_EQ(Text(), "[Раздел]\nКлюч=другое\n");

  Write("[A]\nx=1");  // no line break at the end
  // The unfinished last line must get its break first, or the result would be "x=1y=2".
  ini.WriteString("A", "y", "2");
  EXPECT_EQ(Text(), "[A]\nx=1\ny=2\n");
}

// CR, LF and CR LF end lines alike, also mixed in one file; what a write
// adds takes the first line's break.
TEST_F(IniFileTest, EveryKindOfLineBreakEndsALine) {
  for (const std::string br : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(br == "\r" ? "CR" : br == "\n" ? "LF" : "CR LF");
    // The last line has no break, so the later write to B must both finish it and add its own
    // line.
    Write("[A]" + br + "x=1" + br + br + "[B]" + br + "y=2");
    TIniFile ini(name_);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
    ini.WriteString("A", "x", "3");
    ini.WriteString("B", "z", "4");
    EXPECT_EQ(Text(), "[A]" + br + "x=3" + br + br + "[B]" + br + "y=2" + br + "z=4" + br);
  }
  // LF followed by CR counts as two breaks, so a blank line lies between y=2 and z=3. It doesn't
  // end the section: both entries belong to B.
  Write("[A]\rx=1\n[B]\r\ny=2\n\rz=3");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadSectionValues("A"), std::vector<std::string>{"x=1"});
  EXPECT_EQ(ini.ReadSectionValues("B"), (std::vector<std::string>{"y=2", "z=3"}));
}

TEST_F(IniFileTest, TextsThatWouldChangeTheFilesMeaningAreRefused) {
  Write("[A]\nx=1\n");
  TIniFile ini(name_);
  // Written as it stands, this value would add a [Connection] section of its own. A key containing
  // "=" would be read back as a shorter key, so it is refused too.
  EXPECT_THROW(ini.WriteString("A", "x", "2\n[Connection]\nIgnoreCmdLine=1"), EArgumentException);
  EXPECT_THROW(ini.WriteString("A", "k=v", "1"), EArgumentException);
  EXPECT_THROW(ini.WriteString("A\n", "k", "1"), EArgumentException);
  EXPECT_THROW(ini.WriteString("A", " ", "1"), EArgumentException);
  // A refused write leaves the file's bytes as they were.
  EXPECT_EQ(Text(), "[A]\nx=1\n");
}

}  // namespace
}  // namespace qel
