// A spool of records kept in an unnamed temporary file: appended one after
// another while rows are read, and read back in the same order as often as
// asked. Only its two buffers stay in memory, however many rows it holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qel::zdb {

class TZRowSpool {
public:
  TZRowSpool() = default;
  ~TZRowSpool();
  TZRowSpool(const TZRowSpool&) = delete;
  TZRowSpool& operator=(const TZRowSpool&) = delete;

  // False once writing or reading failed (no temporary file, a full disk):
  // the records held are then of no use, and nothing more is taken.
  bool Usable() const noexcept { return usable_; }
  std::int64_t Count() const noexcept { return count_; }

  void Append(std::string_view record);
  // Reading starts again at the first record.
  void Rewind();
  // Reading goes on after the records appended so far: the next record
  // read is the first one appended after this.
  void SkipToEnd();
  // The next record, valid until the next call; false past the last one or
  // when reading fails (Usable tells which).
  bool Next(std::string_view& record);

private:
  bool Open();
  bool Flush();
  bool Fill(std::size_t needed);
  void Fail();

  std::FILE* file_ = nullptr;
  bool usable_ = true;
  std::int64_t count_ = 0;
  std::int64_t written_ = 0;      // bytes in the file
  std::string pending_;           // appended, not yet in the file
  std::vector<char> read_;        // bytes read ahead from the file
  std::size_t readAt_ = 0, readEnd_ = 0;
  std::int64_t fileAt_ = 0;       // where the next read from the file starts
  std::int64_t replayed_ = 0;     // records given back since Rewind
};

}  // namespace qel::zdb
