// The record layout and the store: slots keep their values when texts
// around them grow and shrink, identities survive inserts, deletes and the
// reclaiming of space.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/records.h"

namespace qel {
namespace {

struct Layout {
  TRecordLayout layout;
  int id, name, price, note, flag;
  Layout() {
    id = layout.Add(TSlotKind::Int32);
    name = layout.Add(TSlotKind::Bytes);
    price = layout.Add(TSlotKind::Double);
    note = layout.Add(TSlotKind::Bytes);
    flag = layout.Add(TSlotKind::Boolean);
  }
  std::string Row(int value, const std::string& text, const std::string& remark) const {
    std::string record;
    layout.InitRecord(record);
    layout.Write<std::int32_t>(record, id, value);
    layout.WriteBytes(record, name, text);
    layout.WriteBytes(record, note, remark);
    return record;
  }
};

TEST(RecordLayout, VariableSlotsKeepTheirNeighbours) {
  Layout l;
  std::string record;
  l.layout.InitRecord(record);
  for (int slot = 0; slot < l.layout.SlotCount(); ++slot) EXPECT_TRUE(l.layout.IsNull(record, slot));

  l.layout.WriteBytes(record, l.name, "short");
  l.layout.WriteBytes(record, l.note, "note");
  l.layout.Write<double>(record, l.price, 2.5);
  l.layout.WriteBytes(record, l.name, "a much longer text than before");
  EXPECT_EQ(l.layout.ReadBytes(record, l.note), "note");
  l.layout.WriteBytes(record, l.name, "");
  EXPECT_EQ(l.layout.ReadBytes(record, l.note), "note");
  EXPECT_FALSE(l.layout.IsNull(record, l.name));  // an empty text is not null
  EXPECT_EQ(l.layout.Read<double>(record, l.price), 2.5);
  EXPECT_TRUE(l.layout.IsNull(record, l.id));
  EXPECT_EQ(l.layout.RecordSize(record.data()), record.size());

  l.layout.SetNull(record, l.note);
  EXPECT_TRUE(l.layout.IsNull(record, l.note));
  EXPECT_EQ(record.size(), l.layout.FixedSize());
}

TEST(RecordStore, IdentitiesFollowInsertsAndDeletes) {
  Layout l;
  TRecordStore store(&l.layout);
  std::vector<TRecordStore::RecordId> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(store.Append(l.Row(i, "r", "")));
  EXPECT_EQ(store.IndexOf(ids[5]), 5);

  const auto inserted = store.Insert(2, l.Row(100, "new", ""));
  EXPECT_EQ(store.IndexOf(inserted), 2);
  EXPECT_EQ(store.IndexOf(ids[5]), 6);
  store.Delete(0);
  EXPECT_FALSE(store.Contains(ids[0]));
  EXPECT_EQ(store.IndexOf(ids[0]), -1);
  EXPECT_EQ(store.IndexOf(ids[5]), 5);
  EXPECT_EQ(store.IndexOf(ids[9]), 9);
}

TEST(RecordStore, GrownRecordsMoveAndSpaceIsReclaimed) {
  Layout l;
  TRecordStore store(&l.layout);
  const std::string big(4000, 'x');
  for (int i = 0; i < 2000; ++i) store.Append(l.Row(i, "name", big));
  const std::size_t before = store.MemoryUsed();
  // Growing every row moves it; deleting half leaves holes: the store
  // compacts instead of keeping both generations.
  for (int i = 0; i < store.Count(); ++i)
    store.Replace(store.IdAt(i), l.Row(i, "a longer name", big + big));
  for (int i = store.Count() - 1; i >= 0; i -= 2) store.Delete(i);
  EXPECT_LT(store.MemoryUsed(), 2 * before);
  for (int i = 0; i < store.Count(); ++i) {
    const std::string_view record = store.RecordAt(i);
    EXPECT_EQ(l.layout.Read<std::int32_t>(record, l.id), 2 * i);
    EXPECT_EQ(l.layout.ReadBytes(record, l.name), "a longer name");
    EXPECT_EQ(l.layout.ReadBytes(record, l.note).size(), 8000u);
  }
}

TEST(RecordStore, RecycledBatchesReuseTheirMemory) {
  Layout l;
  TRecordStore store(&l.layout);
  const std::string wide(300, 'w');
  // Batches as a forward-only reader takes them: each replaces the last;
  // one batch spans several chunks.
  auto fillBatch = [&](int batch, int rows) {
    store.Recycle();
    for (int i = 0; i < rows; ++i) store.Append(l.Row(batch * 10000 + i, "row", wide));
  };
  fillBatch(0, 2000);
  const std::size_t afterFirst = store.MemoryUsed();
  for (int batch = 1; batch < 20; ++batch) {
    fillBatch(batch, batch % 2 ? 2000 : 700);
    ASSERT_EQ(store.Count(), batch % 2 ? 2000 : 700);
    EXPECT_EQ(store.MemoryUsed(), afterFirst) << "batch " << batch;
    for (int i = 0; i < store.Count(); i += 97) {
      const std::string_view record = store.RecordAt(i);
      EXPECT_EQ(l.layout.Read<std::int32_t>(record, l.id), batch * 10000 + i);
      EXPECT_EQ(l.layout.ReadBytes(record, l.note), wide);
    }
  }
  // Identities start again with each batch; a record of a passed batch is gone.
  fillBatch(20, 3);
  EXPECT_EQ(store.IdAt(0), 0u);
  EXPECT_FALSE(store.Contains(3));
  EXPECT_EQ(store.IndexOf(2), 2);
  // A larger batch grows the store; Clear gives everything back.
  fillBatch(21, 5000);
  EXPECT_GT(store.MemoryUsed(), afterFirst);
  EXPECT_EQ(l.layout.Read<std::int32_t>(store.RecordAt(4999), l.id), 21 * 10000 + 4999);
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.MemoryUsed(), 0u);
}

// Chunks of every kind in one store: the small first ones, those of full
// size, and one made for a record larger than any chunk; all give back what
// was written until the store is cleared.
TEST(RecordStore, RecordsLargerThanAChunkStandBesideTheOthers) {
  Layout l;
  TRecordStore store(&l.layout);
  const std::string wide(4000, 'w');
  const std::string huge(3u << 20, 'h');
  for (int i = 0; i < 3000; ++i) store.Append(l.Row(i, "row", i == 1500 ? huge : wide));
  ASSERT_EQ(store.Count(), 3000);
  EXPECT_GT(store.MemoryUsed(), 3000u * 4000u + huge.size());
  for (int i = 0; i < store.Count(); ++i) {
    const std::string_view record = store.RecordAt(i);
    ASSERT_EQ(l.layout.Read<std::int32_t>(record, l.id), i);
    ASSERT_EQ(l.layout.ReadBytes(record, l.note), i == 1500 ? huge : wide) << "row " << i;
  }
  store.Clear();
  EXPECT_EQ(store.MemoryUsed(), 0u);
  store.Append(l.Row(7, "again", wide));
  EXPECT_EQ(l.layout.ReadBytes(store.RecordAt(0), l.note), wide);
}

}  // namespace
}  // namespace qel
