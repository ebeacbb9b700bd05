// Records of the data-set model in a compact byte form, and the store that
// keeps a data set's rows.
//
// A record is one byte string laid out by a TRecordLayout:
//
//   [null bits: one per slot][fixed part: one slot per field][variable tail]
//
// Numbers, dates and booleans sit in the fixed part at their slot's offset;
// a text, a byte array or a blob keeps only its length (4 bytes) there and
// its bytes in the tail, in slot order. A row of an int, a date, two texts, a
// float, an int and a boolean is about 35 bytes plus the texts, with no
// pointer or allocation of its own.
//
// TRecordStore keeps records in large chunks (no allocation per row), in
// display order, each with a stable identity that bookmarks carry. Reading a
// row is a view of its bytes; a row that grows when edited moves within the
// chunks, and the space left behind is reclaimed once it outweighs the rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db.h"

namespace qel {

// How a slot holds its value.
enum class TSlotKind : std::uint8_t {
  Boolean,   // 1 byte
  Int16,     // 2 bytes, signed
  Word,      // 2 bytes, unsigned
  Int32,     // 4 bytes
  Int64,     // 8 bytes
  Double,    // 8 bytes: floats, dates and times
  Currency,  // 8 bytes: ten-thousandths
  Bytes,     // variable: texts, byte arrays, blobs
};

class TRecordLayout {
public:
  // Adds a slot and answers its index.
  int Add(TSlotKind kind);
  void Clear();

  int SlotCount() const noexcept { return static_cast<int>(slots_.size()); }
  TSlotKind Kind(int slot) const noexcept { return slots_[slot].kind; }
  // The size of a record whose variable slots are all empty.
  std::size_t FixedSize() const noexcept { return fixedSize_; }

  // A fresh record: every slot null.
  void InitRecord(std::string& record) const;
  // The bytes a record occupies (fixed part and tail), read from its slots.
  std::size_t RecordSize(const char* record) const noexcept {
    return TailOffset(record, static_cast<int>(varOffsets_.size()));
  }

  bool IsNull(std::string_view record, int slot) const noexcept {
    return (static_cast<unsigned char>(record[slot >> 3]) >> (slot & 7)) & 1;
  }
  // Makes the slot null (an emptied variable slot gives its tail back).
  void SetNull(std::string& record, int slot) const;

  // Fixed slots: T must be the slot's C++ type (bool, int16_t, uint16_t,
  // int32_t, int64_t, double, or int64_t for Currency).
  template <class T>
  T Read(std::string_view record, int slot) const noexcept {
    T value;
    std::memcpy(&value, record.data() + slots_[slot].offset, sizeof value);
    return value;
  }
  template <class T>
  void Write(std::string& record, int slot, T value) const noexcept {
    std::memcpy(record.data() + slots_[slot].offset, &value, sizeof value);
    ClearNullBit(record, slot);
  }

  // Variable slots. A read is inline: fields read their texts row after row.
  std::string_view ReadBytes(std::string_view record, int slot) const noexcept {
    const int varIndex = slots_[slot].varIndex;
    return record.substr(TailOffset(record.data(), varIndex), VarLength(record.data(), varIndex));
  }
  void WriteBytes(std::string& record, int slot, std::string_view bytes) const;
  // Lets `append` make a variable slot's bytes at the record's end, where
  // a record filled slot by slot has the slot it has not yet written:
  // append(record) appends them (or nothing, answering false, to leave the
  // slot as it was). False, with nothing asked of append, for a slot that
  // is not there.
  template <class Append>
  bool AppendBytes(std::string& record, int slot, Append&& append) const {
    const int varIndex = slots_[slot].varIndex;
    const std::size_t offset = TailOffset(record.data(), varIndex);
    if (VarLength(record.data(), varIndex) != 0 || offset != record.size() || !append(record)) return false;
    const auto length = static_cast<std::uint32_t>(record.size() - offset);
    std::memcpy(record.data() + varOffsets_[varIndex], &length, sizeof length);
    ClearNullBit(record, slot);
    return true;
  }

private:
  struct Slot {
    TSlotKind kind;
    std::uint32_t offset;  // in the fixed part
    std::int32_t varIndex;  // position among the variable slots, -1 for fixed
  };
  static void ClearNullBit(std::string& record, int slot) noexcept {
    record[slot >> 3] = static_cast<char>(static_cast<unsigned char>(record[slot >> 3]) &
                                          ~(1u << (slot & 7)));
  }
  std::uint32_t VarLength(const char* record, int varIndex) const noexcept {
    std::uint32_t length;
    std::memcpy(&length, record + varOffsets_[varIndex], sizeof length);
    return length;
  }
  std::size_t TailOffset(const char* record, int varIndex) const noexcept {
    std::size_t offset = fixedSize_;
    for (int i = 0; i < varIndex; ++i) offset += VarLength(record, i);
    return offset;
  }
  void Relayout();

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> varOffsets_;  // offsets of the length words, in tail order
  std::size_t nullBytes_ = 0;
  std::size_t fixedSize_ = 0;
};

// Wide texts sit in a variable slot as their UTF-16 code units.
inline std::u16string WideOfBytes(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}
inline std::string_view BytesOfWide(const std::u16string& text) {
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// One record as a data set holds it while it is shown or edited: the stored
// fields, the calculated and lookup fields (never stored), and where the
// record stands in its cursor.
struct TRecordBuffer {
  std::string data;
  std::string calc;
  TBookmarkFlag flag = bfCurrent;
  // The cursor's identity of the record (what its bookmark holds) and the
  // position where the cursor last saw it (a hint; -1 when unknown).
  std::uint64_t bookmark = 0;
  std::int64_t position = -1;
  // Its place among every record the cursor read, from 0, where passed
  // records are dropped; -1 when unknown.
  std::int64_t number = -1;
};

class TRecordStore {
public:
  using RecordId = std::uint32_t;

  explicit TRecordStore(const TRecordLayout* layout) : layout_(layout) {}
  TRecordStore(const TRecordStore&) = delete;
  TRecordStore& operator=(const TRecordStore&) = delete;

  int Count() const noexcept { return static_cast<int>(order_.size()); }
  RecordId IdAt(int index) const noexcept { return order_[index]; }
  std::string_view Record(RecordId id) const noexcept {
    const char* block = blocks_[id];
    return std::string_view(block, layout_->RecordSize(block));
  }
  std::string_view RecordAt(int index) const noexcept { return Record(order_[index]); }

  RecordId Append(std::string_view record);
  RecordId Insert(int index, std::string_view record);
  void Replace(RecordId id, std::string_view record);
  void Delete(int index);
  // Forgets every record and gives the memory back.
  void Clear();
  // Forgets every record but keeps the chunks and tables for the records
  // that follow: a reader that holds one batch at a time then allocates
  // nothing after its first batch.
  void Recycle();
  // Puts the records in the order `less` (two records' bytes) gives, keeping
  // the order of equal ones; identities, and so bookmarks, stay.
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(order_.begin(), order_.end(),
                     [&](RecordId a, RecordId b) { return less(Record(a), Record(b)); });
    validUpTo_ = 0;
  }

  // Puts the records back in the order they were added (identities grow with
  // each new record), undoing every sort.
  void RestoreOrderOfArrival() {
    std::sort(order_.begin(), order_.end());
    validUpTo_ = 0;
  }

  // Whether the identity names a record that still exists.
  bool Contains(RecordId id) const noexcept { return id < blocks_.size() && blocks_[id]; }
  // The position of a record; -1 when it was deleted.
  int IndexOf(RecordId id);

  // Bytes held: chunks, the order and the identity tables.
  std::size_t MemoryUsed() const noexcept;

private:
  char* Allocate(std::size_t size);
  void OrderChangedAt(int index) noexcept;
  void CompactIfWasteful();

  const TRecordLayout* layout_;
  std::vector<RecordId> order_;
  std::vector<char*> blocks_;        // by identity; nil once deleted
  std::vector<std::uint32_t> pos_;   // by identity; valid below validUpTo_
  std::size_t validUpTo_ = 0;
  bool tracking_ = false;            // pos_ is kept once a position was asked
  struct FreeChunk {
    bool Mapped;  // a mapping of its own rather than heap memory (false when value-initialized)
    void operator()(char* memory) const noexcept;
  };
  struct Chunk {
    std::unique_ptr<char, FreeChunk> memory;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  Chunk NewChunk(std::size_t size) const;

  std::vector<Chunk> chunks_;
  std::size_t filling_ = 0;  // the chunk new records go to; those after it are empty
  std::size_t liveBytes_ = 0;
  std::size_t wasteBytes_ = 0;
};

}  // namespace qel
