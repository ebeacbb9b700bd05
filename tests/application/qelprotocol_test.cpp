// The object-creation protocol: counters per class in a file of 68-byte
// records kept sorted by name, and the report made of it.
#include "application/QELProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "tests/core/messages_fixture.h"

namespace qel {

// Counts creations and destructions of objects by class and checks the records on disk, the report
// and the failures. The fixture starts each test with an emptied file in its own folder;
// ProtCreate and ProtDestroy update that file, Records() decodes it and ReportLines() has a report
// made from it. ProtFileName is global, so it is saved before the file is set up and restored
// afterwards. The small classes here exist for their names, which decide where their records are
// sorted.
class TProtAlpha : public TObject {
  QEL_CLASS(TProtAlpha, TObject)
};
QEL_RTTI(TProtAlpha) {}

class TProtZulu : public TObject {
  QEL_CLASS(TProtZulu, TObject)
};
QEL_RTTI(TProtZulu) {}

// A class whose name is longer than a record holds.
class TProtClassWithAVeryLongNameThatGoesOnAndOnBeyondFiftySixBytes : public TObject {
  QEL_CLASS(TProtClassWithAVeryLongNameThatGoesOnAndOnBeyondFiftySixBytes, TObject)
};
QEL_RTTI(TProtClassWithAVeryLongNameThatGoesOnAndOnBeyondFiftySixBytes) {}

namespace test {
namespace {

class ProtocolTest : public MessagesTest {
protected:
  void SetUp() override {
    MessagesTest::SetUp();
    saved_ = ProtFileName;
    file_ = dir_ + "/counts.prt";
    ProtInit(true, dtDefault, file_);
  }
  void TearDown() override {
    ProtFileName = saved_;
    MessagesTest::TearDown();
  }

  // Stops at the last whole record: 136 bytes give two, while 100 bytes give one and the remaining
  // 32 are ignored.
  std::vector<TProtRec> Records() const {
    const std::string bytes = FileToString(file_);
    std::vector<TProtRec> records;
    for (std::size_t at = 0; at + ProtRecSize <= bytes.size(); at += ProtRecSize)
      records.push_back(TProtRec::Decode(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
    return records;
  }
  std::vector<std::string> ReportLines() {
    const std::string report = dir_ + "/report.txt";
    ProtReport(file_, report);
    std::vector<std::string> lines;
    const std::string text = FileToString(report);
    std::size_t start = 0;
    // A line counts only when a newline ends it, so text after the last newline would not be
    // returned.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  std::string saved_;
  std::string file_;
};

// The classes are counted out of alphabetical order on purpose, so the sorted result comes from
// the protocol. A null object is counted under an empty name, which sorts first. That makes four
// records, 4 * 68 = 272 bytes.
TEST_F(ProtocolTest, CountsPerClassInRecordsSortedByName) {
  TProtZulu zulu;
  TProtAlpha alpha;
  TComponent component(nullptr);
  ProtCreate(&zulu);
  ProtCreate(&component);
  ProtCreate(&alpha);
  ProtCreate(&zulu);
  ProtDestroy(&zulu);
  ProtCreate(nullptr);
  const std::vector<TProtRec> records = Records();
  EXPECT_EQ(FileSize(file_), 4 * ProtRecSize);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Name, "");
  EXPECT_EQ(records[1].Name, "TComponent");
  EXPECT_EQ(records[2].Name, "TProtAlpha");
  EXPECT_EQ(records[3].Name, "TProtZulu");
  EXPECT_EQ(records[3].Created, 2);
  EXPECT_EQ(records[3].Destroyed, 1);
  EXPECT_TRUE(boxes_.empty());
}

// Byte 0 holds the length of the name and its text follows. The counters are four bytes each, at
// 60 and 64, lowest byte first: 0x01020304 begins with 04 and ends with 01, and -2, which is
// 0xFFFFFFFE, begins with FE and ends with FF.
TEST_F(ProtocolTest, TheRecordLayoutIsLittleEndianWithTheNameFirst) {
  TProtRec rec;
  rec.Name = "TAbc";
  rec.Created = 0x01020304;
  rec.Destroyed = -2;
  const auto bytes = rec.Encode();
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 5), "TAbc");
  EXPECT_EQ(bytes[60], 0x04);
  EXPECT_EQ(bytes[63], 0x01);
  EXPECT_EQ(bytes[64], 0xFE);
  EXPECT_EQ(bytes[67], 0xFF);
  const TProtRec back = TProtRec::Decode(bytes.data());
  EXPECT_EQ(back.Name, "TAbc");
  EXPECT_EQ(back.Destroyed, -2);
}

TEST_F(ProtocolTest, ADestructionNeverCountedIsRecordedAndShown) {
  TProtZulu zulu;
  ProtDestroy(&zulu);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Created, 0);
  EXPECT_EQ(Records()[0].Destroyed, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Уничтожение объекта без его Create. Тип: TProtZulu");
}

// The second call must find the record by the shortened name; comparing the full name with the
// stored one would add a second record instead of counting to 2.
TEST_F(ProtocolTest, LongNamesAreCutToFiftySixBytes) {
  TProtClassWithAVeryLongNameThatGoesOnAndOnBeyondFiftySixBytes longOne;
  ProtCreate(&longOne);
  ProtCreate(&longOne);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Name, longOne.ClassName().substr(0, 56));
  EXPECT_EQ(Records()[0].Created, 2);
}

// Rows are sorted by name, with each number padded to seven places. Zulu has 12 against 1 and gets
// the star; Alpha has 2 against 2 and gets only the bar.
TEST_F(ProtocolTest, TheReportCountsTheClassesThatDiffer) {
  TProtZulu zulu;
  TProtAlpha alpha;
  for (int i = 0; i < 12; ++i) ProtCreate(&zulu);
  ProtDestroy(&zulu);
  for (int i = 0; i < 2; ++i) {
    ProtCreate(&alpha);
    ProtDestroy(&alpha);
  }
  const std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Всего классов: 2. Из них не совпададает Create/Destroy: 1");
  // The rule is as long as the heading in bytes, as size() counts them, not in letters.
  EXPECT_EQ(lines[1], std::string(lines[0].size(), '-'));
  EXPECT_EQ(lines[2], " |2      2      TProtAlpha");
  EXPECT_EQ(lines[3], "*|12     1      TProtZulu");
  // With no class differing there is no bar.
  ProtInit(true, dtDefault, "");
  ProtCreate(&alpha);
  ProtDestroy(&alpha);
  EXPECT_EQ(ReportLines()[2], "  1      1      TProtAlpha");
}

// Cutting the file to 40 bytes leaves less than one record, and both counting and reporting refuse
// it. A missing file is refused in the same way: counting does not create it, that is left to
// ProtInit.
TEST_F(ProtocolTest, AFileThatIsNoWholeNumberOfRecordsIsAnInputOutputError) {
  TProtZulu zulu;
  ProtCreate(&zulu);
  StringToFile(file_, FileToString(file_).substr(0, 40));
  EXPECT_THROW(ProtCreate(&zulu), EInOutError);
  EXPECT_THROW(ReportLines(), EInOutError);
  DeleteFile(file_);
  EXPECT_THROW(ProtCreate(&zulu), EInOutError);
  EXPECT_THROW(ReportLines(), EInOutError);
}

// Only the last part of a path is kept and the folder comes from the kind asked for, so both the
// drive path and "sub/" disappear.
TEST_F(ProtocolTest, InitPlacesTheFileInTheFolderAsked) {
  ProtFileName = "D:\\PROT.PRT";
  ProtInit(false, dtTemp, "");
  EXPECT_EQ(ProtFileName, dir_ + "/PROT.PRT");
  EXPECT_TRUE(FileExists(ProtFileName));
  // An existing file is kept unless rewritten.
  TProtZulu zulu;
  ProtCreate(&zulu);
  ProtInit(false, dtTemp, "");
  EXPECT_EQ(FileSize(ProtFileName), ProtRecSize);
  ProtInit(true, dtTemp, "");
  EXPECT_EQ(FileSize(ProtFileName), 0);
  // The current folder belongs to the whole process, so it is remembered here and put back for the
  // tests that follow.
  const std::string work = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir_));
  ProtInit(true, dtWork, "sub/other.prt");
  EXPECT_EQ(ProtFileName, dir_ + "/other.prt");
  SetCurrentDir(work);
}

}  // namespace
}  // namespace test
}  // namespace qel
