/*
 * Moves bytes between callers and memory or files through one small set of operations. The base
 * class builds sizes, exact reads and writes, copying and text reads on the virtual Read, Write
 * and Seek, so a new kind of stream gets them by supplying those three. Read and Write report a
 * short count, and ReadBuffer and WriteBuffer turn that into an exception. The position is shared
 * state: nearly all of these calls start from it and move it on.
 */
#include "platform/classes/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/classes/rtti.h"
#include "platform/rtl/codepages.h"

namespace qel {

// ---------------------------------------------------------------- TStream

QEL_RTTI(TStream) {}
QEL_RTTI(TMemoryStream) {}
QEL_RTTI(TFileStream) {}
QEL_RTTI(TStringStream) {}

Int64 TStream::Position() { return Seek(0, soCurrent); }

// Measures by seeking to the end and then back, so the caller's position is kept although it moves
// for a moment.
Int64 TStream::Size() {
  Int64 position = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* buffer, Int64 count) {
  // A count of zero or less does nothing. After a failure the bytes that did arrive are in the
  // buffer and the position has moved past them.
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr Int64 chunk = 64 * 1024;
  // The buffer is no larger than one chunk: a count of 150000 goes through it as 65536, 65536 and
  // 18928 bytes.
  std::string buffer(static_cast<size_t>(std::min(count, chunk)), '\0');
  Int64 left = count;
  while (left > 0) {
    Int64 n = std::min(left, chunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

std::string TStream::ReadString(Int64 count) {
  std::string bytes(static_cast<size_t>(std::max<Int64>(count, 0)), '\0');
  ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  return bytes;
}

std::string TStream::ReadToEnd() {
  Int64 left = Size() - Position();
  // A position at or past the end leaves nothing to read and gives an empty text, not an error.
  return left > 0 ? ReadString(left) : std::string();
}

// ---------------------------------------------------------- TMemoryStream

Int64 TMemoryStream::Read(void* buffer, Int64 count) {
  Int64 size = Size();
  // Seek stores offsets unchecked, so the position can be negative or past the end; both must be
  // caught before the copy.
  if (count <= 0 || position_ < 0 || position_ >= size) return 0;
  // With 10 bytes, position 7 and a count of 5, this moves 3.
  Int64 n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

Int64 TMemoryStream::Write(const void* buffer, Int64 count) {
  if (count <= 0 || position_ < 0) return 0;
  Int64 end = position_ + count;
  // Grows before the copy and fills a gap with zero bytes: writing 4 bytes at position 12 of a
  // 10-byte stream makes 16, with bytes 10 and 11 zero.
  if (end > Size()) data_.resize(static_cast<size_t>(end), '\0');
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

Int64 TMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = Size() + offset; break;
  }
  return position_;
}

void TMemoryStream::SetSize(Int64 size) {
  data_.resize(static_cast<size_t>(std::max<Int64>(size, 0)), '\0');
  if (position_ > Size()) position_ = Size();
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  Int64 size = source.Size();
  // The bytes are read into a separate text first, so a read that throws leaves the old contents
  // in place.
  std::string bytes(static_cast<size_t>(std::max<Int64>(size, 0)), '\0');
  source.ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  data_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) {
  dest.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ------------------------------------------------------------ TFileStream

namespace {

std::string FileErrorText(const char* what, const std::string& fileName, int error) {
  return std::string(what) + " \"" + fileName + "\": " + std::strerror(error);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, Word mode) : fileName_(fileName) {
  // The name is held in code page 1251 while the system gets a UTF-8 path; error texts keep the
  // name as it was given.
  std::string path = Cp1251ToUtf8(fileName);
  if ((mode & 0xFF00) == fmCreate) {
    // An existing file is emptied at once. The file is opened for reading as well, so what was
    // written can be read back.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(FileErrorText("Unable to create file", fileName, errno));
    return;
  }
  int flags = O_RDONLY;
  switch (mode & 0x3) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: break;
  }
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError(FileErrorText("Unable to open file", fileName, errno));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

Int64 TFileStream::Read(void* buffer, Int64 count) {
  if (count <= 0) return 0;
  Int64 done = 0;
  char* out = static_cast<char*>(buffer);
  // The system may move fewer bytes than asked, so the loop goes on until the count is met. A
  // signal that interrupts the call is retried; the end of the file or an error stops the loop and
  // gives a short count.
  while (done < count) {
    ssize_t n = ::read(fd_, out + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  Int64 done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soCurrent ? SEEK_CUR : origin == soEnd ? SEEK_END : SEEK_SET;
  off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // A failed seek answers -1 and throws nothing.
  return result < 0 ? -1 : static_cast<Int64>(result);
}

void TFileStream::SetSize(Int64 size) {
  Int64 position = Position();
  if (::ftruncate(fd_, static_cast<off_t>(std::max<Int64>(size, 0))) != 0)
    throw EStreamError(FileErrorText("Unable to resize file", fileName_, errno));
  // Resizing a file does not move its position, so one left past the new end is brought back to
  // it.
  if (position > size) Seek(0, soEnd);
}

// ---------------------------------------------------------- TStringStream

TStringStream::TStringStream(const std::string& data) { data_ = data; }

}  // namespace qel
