// A data set that reads its rows from a source as the cursor needs them,
// built on the in-memory store through the hooks a database query uses:
// the definitions at open, rows fetched in packets, posting through to the
// source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"

namespace qel {
namespace {

// Rows ID = 1..total, NAME "N<ID>", handed out a packet at a time.
class TStreamedSet : public TCustomMemDataSet {
  QEL_CLASS(TStreamedSet, TCustomMemDataSet)

public:
  explicit TStreamedSet(TComponent* owner) : TCustomMemDataSet(owner) {}

  int total = 0;
  int fetched = 0;
  std::vector<std::string> posted;  // what reached the "server"

protected:
  void InternalInitFieldDefs() override {
    FieldDefs()->Clear();
    FieldDefs()->Add("ID", ftInteger);
    FieldDefs()->Add("NAME", ftWideString, 10);
  }
  void InternalOpen() override {
    FieldDefs()->SetUpdated(false);
    TCustomMemDataSet::InternalOpen();
    ClearRecords();
    fetched = 0;
    SetAllRowsFetched(false);
  }
  int FetchRows(int count) override {
    int added = 0;
    std::string record;
    for (; added < count && fetched < total; ++added) {
      ++fetched;
      InitDataRecord(record);
      SetRecordValue(record, FieldByName("ID"), Variant(fetched));
      SetRecordValue(record, FieldByName("NAME"), Variant("N" + std::to_string(fetched)));
      AddFetchedRecord(record);
    }
    return added;
  }
  void InternalPost() override {
    posted.push_back(FieldByName("NAME")->AsString());
    TCustomMemDataSet::InternalPost();
  }
};

QEL_RTTI(TStreamedSet) {}

TEST(StreamedDataSet, FetchesRowsAsTheCursorNeedsThem) {
  TStreamedSet set(nullptr);
  set.total = 2000;
  set.Open();
  EXPECT_EQ(set.FieldByName("NAME")->DataType(), ftWideString);
  EXPECT_EQ(set.FieldByName("NAME")->AsString(), "N1");
  EXPECT_LT(set.fetched, 2000);  // a packet, not everything
  const int afterOpen = set.fetched;
  set.MoveBy(afterOpen + 5);
  EXPECT_GT(set.fetched, afterOpen);
  EXPECT_EQ(set.FieldByName("ID")->AsInteger(), afterOpen + 6);

  EXPECT_TRUE(set.Locate("ID", Variant(1500), {}));
  EXPECT_GE(set.fetched, 1500);
  EXPECT_EQ(set.RecordCount(), 2000);
  EXPECT_EQ(set.fetched, 2000);
  set.Last();
  EXPECT_EQ(set.FieldByName("ID")->AsInteger(), 2000);

  set.Edit();
  set.FieldByName("NAME")->SetAsString("Изменено");
  set.Post();
  EXPECT_EQ(set.posted, (std::vector<std::string>{"Изменено"}));
  EXPECT_EQ(set.FieldByName("NAME")->AsString(), "Изменено");
  EXPECT_EQ(set.FieldByName("NAME")->AsVariant().VarType(), varOleStr);

  // Reopening reads the source again.
  set.Close();
  set.total = 3;
  set.Open();
  EXPECT_EQ(set.RecordCount(), 3);
}

// Opening reads a window's worth of rows, not a whole packet; the count is
// known only once the rows ended, and asking whether it is reads nothing.
TEST(StreamedDataSet, ReadsAWindowFirstAndKnowsItsCountOnceTheRowsEnd) {
  TStreamedSet set(nullptr);
  set.total = 2000;
  set.Open();
  EXPECT_GE(set.fetched, set.BufferCount());
  EXPECT_LE(set.fetched, set.BufferCount() + 1);
  const int afterOpen = set.fetched;
  EXPECT_FALSE(set.RecordCountKnown());
  EXPECT_EQ(set.fetched, afterOpen);
  // Further on the packets grow, and the rows are still not all read.
  set.MoveBy(300);
  EXPECT_EQ(set.FieldByName("ID")->AsInteger(), 301);
  EXPECT_LT(set.fetched, 2000);
  EXPECT_FALSE(set.RecordCountKnown());
  set.Last();
  EXPECT_TRUE(set.RecordCountKnown());
  EXPECT_EQ(set.RecordCount(), 2000);

  // A result shorter than the window ends at once.
  set.Close();
  set.total = 3;
  set.Open();
  EXPECT_TRUE(set.RecordCountKnown());
  EXPECT_EQ(set.RecordCount(), 3);
}

}  // namespace
}  // namespace qel
