#include "platform/db/records.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace qel {

// ---- TRecordLayout -------------------------------------------------------------------

namespace {

std::size_t FixedWidth(TSlotKind kind) noexcept {
  switch (kind) {
    case TSlotKind::Boolean: return 1;
    case TSlotKind::Int16:
    case TSlotKind::Word: return 2;
    case TSlotKind::Int32:
    case TSlotKind::Bytes: return 4;  // the length word
    case TSlotKind::Int64:
    case TSlotKind::Double:
    case TSlotKind::Currency: return 8;
  }
  return 8;
}

}  // namespace

int TRecordLayout::Add(TSlotKind kind) {
  slots_.push_back(Slot{kind, 0, -1});
  Relayout();
  return SlotCount() - 1;
}

void TRecordLayout::Clear() {
  slots_.clear();
  Relayout();
}

// The null bits move whenever a slot is added, so offsets are recomputed
// from scratch; layouts are built once per open.
void TRecordLayout::Relayout() {
  nullBytes_ = (slots_.size() + 7) / 8;
  std::size_t offset = nullBytes_;
  varOffsets_.clear();
  for (Slot& slot : slots_) {
    slot.offset = static_cast<std::uint32_t>(offset);
    if (slot.kind == TSlotKind::Bytes) {
      slot.varIndex = static_cast<std::int32_t>(varOffsets_.size());
      varOffsets_.push_back(slot.offset);
    } else {
      slot.varIndex = -1;
    }
    offset += FixedWidth(slot.kind);
  }
  fixedSize_ = offset;
}

void TRecordLayout::InitRecord(std::string& record) const {
  // The buffer is used again row after row: only its length changes.
  record.resize(fixedSize_);
  std::memset(record.data(), 0xFF, nullBytes_);
  std::memset(record.data() + nullBytes_, 0, fixedSize_ - nullBytes_);
}

void TRecordLayout::WriteBytes(std::string& record, int slot, std::string_view bytes) const {
  const int varIndex = slots_[slot].varIndex;
  const std::size_t offset = TailOffset(record.data(), varIndex);
  const std::uint32_t oldLength = VarLength(record.data(), varIndex);
  // A record filled slot by slot gets each value at its end.
  if (oldLength == 0 && offset == record.size())
    record.append(bytes.data(), bytes.size());
  else
    record.replace(offset, oldLength, bytes.data(), bytes.size());
  const auto length = static_cast<std::uint32_t>(bytes.size());
  std::memcpy(record.data() + varOffsets_[varIndex], &length, sizeof length);
  ClearNullBit(record, slot);
}

void TRecordLayout::SetNull(std::string& record, int slot) const {
  if (slots_[slot].kind == TSlotKind::Bytes) WriteBytes(record, slot, std::string_view());
  record[slot >> 3] =
      static_cast<char>(static_cast<unsigned char>(record[slot >> 3]) | (1u << (slot & 7)));
}

// ---- TRecordStore ---------------------------------------------------------------------

namespace {

// Chunks start small, so that a lookup list of ten rows takes kilobytes,
// and double up to huge-page size: a big table then takes one page fault
// per two megabytes instead of one per four kilobytes.
constexpr std::size_t kFirstChunk = std::size_t{64} << 10;
constexpr std::size_t kChunkSize = std::size_t{2} << 20;

// A chunk of huge-page size is a mapping of its own, aligned to a huge page.
// Taken from the heap, it would leave its huge-page advice on the heap's
// pages once freed, and the kernel, collapsing those into huge pages as it
// goes, would fill in pages nothing touched: a long run would end with more
// memory than a short one of the same data. Null when nothing is left.
char* MapHugeChunk() {
  const std::size_t span = 2 * kChunkSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kChunkSize - 1) & ~(std::uintptr_t{kChunkSize} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = aligned + kChunkSize;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  char* chunk = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(chunk, kChunkSize, MADV_HUGEPAGE);
#endif
  return chunk;
}

}  // namespace

void TRecordStore::FreeChunk::operator()(char* memory) const noexcept {
  if (Mapped)
    munmap(memory, kChunkSize);
  else
    std::free(memory);
}

char* TRecordStore::Allocate(std::size_t size) {
  // Recycled chunks are filled in turn before a new one is made.
  while (filling_ < chunks_.size() && chunks_[filling_].size - chunks_[filling_].used < size)
    ++filling_;
  if (filling_ == chunks_.size()) chunks_.push_back(NewChunk(size));
  Chunk& chunk = chunks_[filling_];
  char* block = chunk.memory.get() + chunk.used;
  chunk.used += size;
  liveBytes_ += size;
  return block;
}

TRecordStore::Chunk TRecordStore::NewChunk(std::size_t size) const {
  Chunk chunk;
  const std::size_t grown =
      chunks_.empty() ? kFirstChunk : std::min(kChunkSize, 2 * chunks_.back().size);
  chunk.size = std::max(grown, size);
  if (chunk.size == kChunkSize) {
    chunk.memory = std::unique_ptr<char, FreeChunk>(MapHugeChunk(), FreeChunk{true});
  } else {
    chunk.memory.reset(static_cast<char*>(std::malloc(chunk.size)));
  }
  if (!chunk.memory) throw EOutOfMemory("Out of memory");
  return chunk;
}

TRecordStore::RecordId TRecordStore::Append(std::string_view record) {
  if (tracking_) return Insert(Count(), record);
  // Without positions to keep, a record at the end is two pushes.
  char* block = Allocate(record.size());
  std::memcpy(block, record.data(), record.size());
  const auto id = static_cast<RecordId>(blocks_.size());
  blocks_.push_back(block);
  order_.push_back(id);
  return id;
}

TRecordStore::RecordId TRecordStore::Insert(int index, std::string_view record) {
  char* block = Allocate(record.size());
  std::memcpy(block, record.data(), record.size());
  const auto id = static_cast<RecordId>(blocks_.size());
  blocks_.push_back(block);
  order_.insert(order_.begin() + index, id);
  if (tracking_) {
    pos_.push_back(static_cast<std::uint32_t>(index));
    if (static_cast<std::size_t>(index) == validUpTo_ && index == Count() - 1) {
      ++validUpTo_;
    } else {
      OrderChangedAt(index);
    }
  }
  return id;
}

void TRecordStore::Replace(RecordId id, std::string_view record) {
  char* block = blocks_[id];
  const std::size_t oldSize = layout_->RecordSize(block);
  if (record.size() <= oldSize) {
    std::memcpy(block, record.data(), record.size());
    liveBytes_ -= oldSize - record.size();
    wasteBytes_ += oldSize - record.size();
  } else {
    block = Allocate(record.size());
    std::memcpy(block, record.data(), record.size());
    blocks_[id] = block;
    liveBytes_ -= oldSize;
    wasteBytes_ += oldSize;
  }
  CompactIfWasteful();
}

void TRecordStore::Delete(int index) {
  const RecordId id = order_[index];
  const std::size_t size = layout_->RecordSize(blocks_[id]);
  liveBytes_ -= size;
  wasteBytes_ += size;
  blocks_[id] = nullptr;
  order_.erase(order_.begin() + index);
  OrderChangedAt(index);
  CompactIfWasteful();
}

void TRecordStore::Clear() {
  Recycle();
  order_.shrink_to_fit();
  blocks_.shrink_to_fit();
  pos_.shrink_to_fit();
  chunks_.clear();
}

void TRecordStore::Recycle() {
  order_.clear();
  blocks_.clear();
  pos_.clear();
  for (Chunk& chunk : chunks_) chunk.used = 0;
  filling_ = 0;
  validUpTo_ = 0;
  tracking_ = false;
  liveBytes_ = 0;
  wasteBytes_ = 0;
}

void TRecordStore::OrderChangedAt(int index) noexcept {
  validUpTo_ = std::min(validUpTo_, static_cast<std::size_t>(index));
}

int TRecordStore::IndexOf(RecordId id) {
  if (!Contains(id)) return -1;
  if (!tracking_) {
    tracking_ = true;
    pos_.assign(blocks_.size(), 0);
    validUpTo_ = 0;
  }
  std::uint32_t position = pos_[id];
  if (position < validUpTo_ && order_[position] == id) return static_cast<int>(position);
  for (std::size_t i = validUpTo_; i < order_.size(); ++i)
    pos_[order_[i]] = static_cast<std::uint32_t>(i);
  validUpTo_ = order_.size();
  return static_cast<int>(pos_[id]);
}

// Moves every live record into fresh chunks when the space left by deleted
// and moved rows outweighs the rows themselves.
void TRecordStore::CompactIfWasteful() {
  if (wasteBytes_ < kChunkSize || wasteBytes_ < liveBytes_) return;
  std::vector<Chunk> old = std::move(chunks_);
  chunks_.clear();
  filling_ = 0;
  liveBytes_ = 0;
  wasteBytes_ = 0;
  for (char*& block : blocks_) {
    if (!block) continue;
    const std::size_t size = layout_->RecordSize(block);
    char* moved = Allocate(size);
    std::memcpy(moved, block, size);
    block = moved;
  }
}

std::size_t TRecordStore::MemoryUsed() const noexcept {
  std::size_t bytes = order_.capacity() * sizeof(RecordId) + blocks_.capacity() * sizeof(char*) +
                      pos_.capacity() * sizeof(std::uint32_t);
  for (const Chunk& chunk : chunks_) bytes += chunk.size;
  return bytes;
}

}  // namespace qel
