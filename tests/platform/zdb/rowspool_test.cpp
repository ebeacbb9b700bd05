// The row spool gives back what was appended, in order and byte for byte,
// however the records fall across its buffers, and as often as rewound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/zdb/zrowspool.h"

namespace qel::zdb {
namespace {

// Record i: its own length and bytes, so a shift or a cut shows.
std::string Record(int i, std::size_t size) {
  std::string record(size, '\0');
  for (std::size_t k = 0; k < size; ++k) record[k] = static_cast<char>((i * 31 + static_cast<int>(k)) & 0xff);
  return record;
}

std::vector<std::string> ReadAll(TZRowSpool& spool) {
  std::vector<std::string> records;
  std::string_view record;
  while (spool.Next(record)) records.emplace_back(record);
  return records;
}

TEST(ZdbRowSpool, GivesBackEveryRecordAfterEachRewind) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;  // taken in turn
    int records;
  };
  const Case cases[] = {
      {"none", {10}, 0},
      {"empty records", {0}, 5},
      {"small, many buffers", {1, 37, 90, 3}, 20000},
      {"larger than a buffer", {70000, 5, 200000, 0}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZRowSpool spool;
    std::vector<std::string> expected;
    for (int i = 0; i < c.records; ++i) {
      expected.push_back(Record(i, c.sizes[static_cast<std::size_t>(i) % c.sizes.size()]));
      spool.Append(expected.back());
    }
    EXPECT_EQ(spool.Count(), c.records);
    for (int pass = 0; pass < 2; ++pass) {
      spool.Rewind();
      EXPECT_EQ(ReadAll(spool), expected) << "pass " << pass;
    }
    EXPECT_TRUE(spool.Usable());
  }
}

TEST(ZdbRowSpool, RecordsAppendedWhileReadingFollowInOrder) {
  TZRowSpool spool;
  std::vector<std::string> expected;
  auto append = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      expected.push_back(Record(i, static_cast<std::size_t>(i % 50)));
      spool.Append(expected.back());
    }
  };
  append(0, 3000);
  spool.Rewind();
  std::vector<std::string> read;
  std::string_view record;
  for (int i = 0; i < 1000 && spool.Next(record); ++i) read.emplace_back(record);
  // More records while the first ones are read back, then the rest.
  append(3000, 6000);
  for (std::string& rest : ReadAll(spool)) read.push_back(std::move(rest));
  EXPECT_EQ(read, expected);
  append(6000, 6010);
  EXPECT_EQ(ReadAll(spool), std::vector<std::string>(expected.begin() + 6000, expected.end()));
  spool.Rewind();
  EXPECT_EQ(ReadAll(spool), expected);
}

// Skipped to its end, a spool gives only what is appended after, whether
// it was being read or only written, and still gives all after a rewind.
TEST(ZdbRowSpool, SkippedToItsEndGivesOnlyWhatComesAfter) {
  for (const int readFirst : {0, 700}) {  // records read back before the skip
    SCOPED_TRACE(readFirst);
    TZRowSpool spool;
    std::vector<std::string> expected;
    auto append = [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        expected.push_back(Record(i, static_cast<std::size_t>(i % 70)));
        spool.Append(expected.back());
      }
    };
    append(0, 2000);
    std::string_view record;
    if (readFirst > 0) {
      spool.Rewind();
      for (int i = 0; i < readFirst; ++i) ASSERT_TRUE(spool.Next(record));
    }
    spool.SkipToEnd();
    EXPECT_FALSE(spool.Next(record));
    append(2000, 5000);
    EXPECT_EQ(ReadAll(spool), std::vector<std::string>(expected.begin() + 2000, expected.end()));
    spool.Rewind();
    EXPECT_EQ(ReadAll(spool), expected);
  }
}

}  // namespace
}  // namespace qel::zdb
