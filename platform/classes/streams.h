// Streams of bytes: the abstract TStream with positioning and whole-buffer
// reads and writes, a stream in memory, a stream over a file and a stream over
// a text. Positions and sizes count bytes from 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/systypes.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EStreamError, Exception);
QEL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QEL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QEL_DECLARE_EXCEPTION(EFilerError, EStreamError);
QEL_DECLARE_EXCEPTION(EReadError, EFilerError);
QEL_DECLARE_EXCEPTION(EWriteError, EFilerError);
QEL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
QEL_DECLARE_EXCEPTION(EMethodNotFound, EFilerError);
QEL_DECLARE_EXCEPTION(EInvalidImage, EFilerError);

// Where a Seek counts from.
enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

// File open modes, numbered as the library numbers them. The share modes are
// accepted and have no effect on this platform.
enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TStream : public TObject {
  QEL_CLASS(TStream, TObject)

public:
  TStream() = default;

  // Move up to Count bytes; the answer is how many moved (0 at the end).
  virtual Int64 Read(void* buffer, Int64 count) = 0;
  virtual Int64 Write(const void* buffer, Int64 count) = 0;
  // Answers the new position. A position past the end is allowed: reading
  // there gives nothing, writing there grows the stream.
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 Position();
  void SetPosition(Int64 position) { Seek(position, soBeginning); }
  virtual Int64 Size();
  // Streams that cannot change their size ignore this.
  virtual void SetSize(Int64 size);

  // All Count bytes or EReadError "Stream read error" / EWriteError
  // "Stream write error".
  void ReadBuffer(void* buffer, Int64 count);
  void WriteBuffer(const void* buffer, Int64 count);
  // Copies Count bytes from the source's position; a Count of 0 copies the
  // whole source from its beginning. Answers the bytes copied.
  Int64 CopyFrom(TStream& source, Int64 count);

  // Text conveniences over ReadBuffer and WriteBuffer.
  std::string ReadString(Int64 count);
  void WriteString(const std::string& bytes) { WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size())); }
  // What is left from the position to the end.
  std::string ReadToEnd();
};

// Bytes kept in memory; Memory() stays valid until the size changes.
class TMemoryStream : public TStream {
  QEL_CLASS(TMemoryStream, TStream)

public:
  TMemoryStream() = default;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return static_cast<Int64>(data_.size()); }
  // Growing fills with zero bytes; a position past the new end moves to it.
  void SetSize(Int64 size) override;

  char* Memory() { return data_.data(); }
  const char* Memory() const { return data_.data(); }
  void Clear();

  // The whole of the source from its beginning replaces the contents.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& dest);
  void SaveToFile(const std::string& fileName);

  // The contents as one text (the bytes unchanged).
  const std::string& Bytes() const { return data_; }

protected:
  std::string data_;
  Int64 position_ = 0;
};

// A file opened with one of the fm* modes; closed when the stream goes.
class TFileStream : public TStream {
  QEL_CLASS(TFileStream, TStream)

public:
  // EFCreateError 'Unable to create file "name": reason' for fmCreate,
  // EFOpenError 'Unable to open file "name": reason' otherwise.
  TFileStream(const std::string& fileName, Word mode);
  ~TFileStream() override;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 size) override;

  const std::string& FileName() const { return fileName_; }

private:
  std::string fileName_;
  int fd_ = -1;
};

// A memory stream over a text; DataString is the whole contents.
class TStringStream : public TMemoryStream {
  QEL_CLASS(TStringStream, TMemoryStream)

public:
  explicit TStringStream(const std::string& data = std::string());
  const std::string& DataString() const { return data_; }
};

}  // namespace qel
