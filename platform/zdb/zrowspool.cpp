#include "platform/zdb/zrowspool.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qel::zdb {

namespace {

constexpr std::size_t kSpoolBuffer = 1 << 16;

// Each record is its length (native order, the file never leaves the
// process) and its bytes.
using TSpoolLength = std::uint32_t;

}  // namespace

TZRowSpool::~TZRowSpool() {
  if (file_) std::fclose(file_);
}

bool TZRowSpool::Open() {
  if (file_) return true;
  file_ = std::tmpfile();
  if (!file_) Fail();
  return file_ != nullptr;
}

void TZRowSpool::Fail() {
  usable_ = false;
  pending_.clear();
  pending_.shrink_to_fit();
}

void TZRowSpool::Append(std::string_view record) {
  if (!usable_) return;
  if (record.size() > UINT32_MAX) return Fail();
  const auto length = static_cast<TSpoolLength>(record.size());
  pending_.append(reinterpret_cast<const char*>(&length), sizeof length);
  pending_.append(record);
  ++count_;
  if (pending_.size() >= kSpoolBuffer) Flush();
}

bool TZRowSpool::Flush() {
  if (!usable_) return false;
  if (pending_.empty()) return true;
  if (!Open()) return false;
  const int fd = fileno(file_);
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = pwrite(fd, pending_.data() + done, pending_.size() - done,
                             static_cast<off_t>(written_ + static_cast<std::int64_t>(done)));
    if (n <= 0) {
      Fail();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += static_cast<std::int64_t>(done);
  pending_.clear();
  return true;
}

void TZRowSpool::Rewind() {
  Flush();
  readAt_ = readEnd_ = 0;
  fileAt_ = 0;
  replayed_ = 0;
}

void TZRowSpool::SkipToEnd() {
  Flush();
  readAt_ = readEnd_ = 0;
  fileAt_ = written_;
  replayed_ = count_;
}

// At least `needed` bytes unread in the buffer, the rest of it read ahead.
bool TZRowSpool::Fill(std::size_t needed) {
  if (readEnd_ - readAt_ >= needed) return true;
  if (readAt_ > 0) {
    std::memmove(read_.data(), read_.data() + readAt_, readEnd_ - readAt_);
    readEnd_ -= readAt_;
    readAt_ = 0;
  }
  if (read_.size() < std::max(needed, kSpoolBuffer)) read_.resize(std::max(needed, kSpoolBuffer));
  const int fd = fileno(file_);
  while (readEnd_ < needed) {
    const std::size_t want = std::min<std::int64_t>(read_.size() - readEnd_, written_ - fileAt_);
    const ssize_t n = want == 0 ? 0 : pread(fd, read_.data() + readEnd_, want, static_cast<off_t>(fileAt_));
    if (n <= 0) {
      Fail();
      return false;
    }
    readEnd_ += static_cast<std::size_t>(n);
    fileAt_ += n;
  }
  return true;
}

bool TZRowSpool::Next(std::string_view& record) {
  if (!usable_ || replayed_ >= count_) return false;
  // Records appended since the rewind are read from the file too.
  if (!pending_.empty() && !Flush()) return false;
  // Most records lie whole in the buffer already: the file is read only
  // when one does not.
  TSpoolLength length = 0;
  if (readEnd_ - readAt_ < sizeof length && !Fill(sizeof length)) return false;
  std::memcpy(&length, read_.data() + readAt_, sizeof length);
  if (readEnd_ - readAt_ < sizeof length + length && !Fill(sizeof length + length)) return false;
  record = std::string_view(read_.data() + readAt_ + sizeof length, length);
  readAt_ += sizeof length + length;
  ++replayed_;
  return true;
}

}  // namespace qel::zdb
