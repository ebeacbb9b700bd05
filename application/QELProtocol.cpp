/*
 * Keeps per-class counts of created and destroyed objects in a sorted binary file and turns that
 * file into a text report. Each count is a complete round: open the file, find the class by binary
 * search, then rewrite its record in place or shift the tail to insert a new one. Nothing is
 * cached between calls; the only shared state is ProtFileName, which ProtInit sets. ProtInit has
 * to come before the first count unless the file already exists, because counting opens it in a
 * mode that does not create it.
 */
#include "application/QELProtocol.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/qelunits.h"
#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/process.h"
#include "platform/ui/dialogs.h"

namespace qel {

std::string ProtFileName = "D:\\PROT.PRT";

namespace {

// Carried by EInOutError where errno has nothing to tell: a file size that is not a multiple of
// the record size, or a read that meets the end of the file.
constexpr int kProtReadPastEnd = 100;

// Call it straight after the failing call. errno is copied first because building the message may
// itself change it.
[[noreturn]] void RaiseProtFileError(const std::string& fileName) {
  const int code = errno;
  throw EInOutError(std::string(std::strerror(code)) + ": " + fileName, code);
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct ProtFileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using ProtFile = std::unique_ptr<std::FILE, ProtFileCloser>;

// Never returns an empty handle, so callers use get() unchecked. The mode matters: "wb" empties an
// existing file, while "r+b" and "rb" fail on a missing one.
ProtFile OpenProtFile(const std::string& fileName, const char* mode) {
  ProtFile file(std::fopen(fileName.c_str(), mode));
  if (!file) RaiseProtFileError(fileName);
  return file;
}

// The number of records; a file that is not a whole number of them cannot
// be read as a counter file.
int ProtRecordCount(std::FILE* file, const std::string& fileName) {
  // Leaves the position at the end of the file, which is why the readers seek before every record.
  // A size of 204 gives 3 records, 0 gives none, and 200 leaves a remainder of 64 and raises.
  if (std::fseek(file, 0, SEEK_END) != 0) RaiseProtFileError(fileName);
  const long size = std::ftell(file);
  if (size < 0) RaiseProtFileError(fileName);
  if (size % ProtRecSize != 0) throw EInOutError("Read past end of file: " + fileName, kProtReadPastEnd);
  return static_cast<int>(size / ProtRecSize);
}

// Record 3 starts at byte 204. The seek is needed even between neighbouring records: on a stream
// open for update, C requires a positioning call when switching between reading and writing.
void SeekProtRecord(std::FILE* file, int index, const std::string& fileName) {
  if (std::fseek(file, static_cast<long>(index) * ProtRecSize, SEEK_SET) != 0)
    RaiseProtFileError(fileName);
}

TProtRec ReadProtRecord(std::FILE* file, int index, const std::string& fileName) {
  SeekProtRecord(file, index, fileName);
  unsigned char bytes[ProtRecSize];
  if (std::fread(bytes, 1, ProtRecSize, file) != ProtRecSize) {
    // A short read has two causes: ferror marks a device error, which errno describes; otherwise
    // the file simply ended.
    if (std::ferror(file)) RaiseProtFileError(fileName);
    throw EInOutError("Read past end of file: " + fileName, kProtReadPastEnd);
  }
  return TProtRec::Decode(bytes);
}

// An index equal to the record count is allowed and makes the file one record longer; the
// insertion in CountProtEvent relies on it.
void WriteProtRecord(std::FILE* file, int index, const TProtRec& rec, const std::string& fileName) {
  SeekProtRecord(file, index, fileName);
  const auto bytes = rec.Encode();
  if (std::fwrite(bytes.data(), 1, ProtRecSize, file) != ProtRecSize) RaiseProtFileError(fileName);
}

// Names compare as byte strings.
int CompareProtNames(const std::string& a, const std::string& b) {
  // char_traits compares chars as unsigned, so bytes above 127 sort after ASCII. The file's order
  // and the binary search both rest on this comparison; changing it would make existing files
  // unsearchable.
  return std::string_view(a).compare(std::string_view(b));
}

// The name is cut before the search, not just when stored: a longer one would never equal its
// stored form, and each event would insert another record.
std::string ProtClassName(const TObject* object) {
  std::string name = object ? object->ClassName() : std::string();
  if (name.size() > ProtNameSize) name.resize(ProtNameSize);
  return name;
}

// Adds one creation or destruction; answers whether the class had a record.
bool CountProtEvent(const TObject* object, bool creation) {
  const std::string& fileName = ProtFileName;
  const std::string name = ProtClassName(object);
  ProtFile file = OpenProtFile(fileName, "r+b");
  const int count = ProtRecordCount(file.get(), fileName);
  int low = 0;
  int high = count - 1;
  // With records A, C, E and the name D: middle 1 is C, so low becomes 2; middle 2 is E, so high
  // becomes 1. The loop ends with low at 2, where D belongs.
  while (low <= high) {
    const int middle = (low + high) / 2;
    TProtRec rec = ReadProtRecord(file.get(), middle, fileName);
    const int order = CompareProtNames(rec.Name, name);
    if (order == 0) {
      ++(creation ? rec.Created : rec.Destroyed);
      WriteProtRecord(file.get(), middle, rec, fileName);
      return true;
    }
    if (order < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  // `low` is the first record whose name is not smaller: the tail from there
  // moves one record on.
  TProtRecItems tail;
  // The whole tail is read into memory before anything is written, since the new record overwrites
  // the first one of it. The tail is empty when the name sorts last.
  for (int i = low; i < count; ++i) tail.AddRec(ReadProtRecord(file.get(), i, fileName));
  TProtRec fresh;
  fresh.Name = name;
  fresh.Created = creation ? 1 : 0;
  fresh.Destroyed = creation ? 0 : 1;
  WriteProtRecord(file.get(), low, fresh, fileName);
  // The last tail record lands at index count, which extends the file by exactly one record.
  for (int i = 0; i < tail.Count(); ++i) WriteProtRecord(file.get(), low + 1 + i, tail.Item(i)->Rec, fileName);
  // Writes may still sit in the stream's buffer, so a failure can first show here, where it can be
  // raised; the closer has no way to report one.
  if (std::fflush(file.get()) != 0) RaiseProtFileError(fileName);
  return false;
}

// The number left-aligned in six places, a longer one cut to six.
std::string ProtCounterText(std::int32_t value) {
  std::string text = std::to_string(value);
  text.resize(6, ' ');
  return text;
}

// The returned handle is a temporary that closes at the end of the statement, leaving a file of
// length 0, which counts as zero records.
void CreateEmptyProtFile(const std::string& fileName) { OpenProtFile(fileName, "wb"); }

// The file-name part, with either kind of separator: the default name is
// written as the other platform writes paths.
std::string ProtFilePart(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

// The array starts zeroed, so the bytes after a short name and the alignment bytes 57 to 59 are
// always 0. Numbers go lowest byte first whatever the machine: Created = 258 puts 2, 1, 0, 0 at
// bytes 60 to 63.
std::array<unsigned char, ProtRecSize> TProtRec::Encode() const {
  std::array<unsigned char, ProtRecSize> bytes{};
  const std::size_t length = std::min<std::size_t>(Name.size(), ProtNameSize);
  bytes[0] = static_cast<unsigned char>(length);
  std::memcpy(bytes.data() + 1, Name.data(), length);
  for (int i = 0; i < 4; ++i) {
    bytes[60 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(Created) >> (8 * i));
    bytes[64 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(Destroyed) >> (8 * i));
  }
  return bytes;
}

TProtRec TProtRec::Decode(const unsigned char* bytes) {
  TProtRec rec;
  // The length byte could hold up to 255; limiting it keeps the copy inside the name field.
  const std::size_t length = std::min<std::size_t>(bytes[0], ProtNameSize);
  rec.Name.assign(reinterpret_cast<const char*>(bytes + 1), length);
  std::uint32_t created = 0;
  std::uint32_t destroyed = 0;
  for (int i = 0; i < 4; ++i) {
    // Each byte is widened to 32 unsigned bits before the shift; as an int, a high byte of 128 or
    // more would be shifted into the sign bit.
    created |= static_cast<std::uint32_t>(bytes[60 + i]) << (8 * i);
    destroyed |= static_cast<std::uint32_t>(bytes[64 + i]) << (8 * i);
  }
  rec.Created = static_cast<std::int32_t>(created);
  rec.Destroyed = static_cast<std::int32_t>(destroyed);
  return rec;
}

TProtRecItem* TProtRecItems::AddRec(const TProtRec& rec) {
  auto* item = static_cast<TProtRecItem*>(Add());
  item->Rec = rec;
  return item;
}

void ProtInit(bool rewrite, TDirType dir, const std::string& fileName) {
  // The name is settled before the folder, since the folder cases keep only its file-name part; an
  // empty argument keeps the current name. With the default name and dtTemp the result is PROT.PRT
  // in the temporary folder.
  if (!fileName.empty()) ProtFileName = fileName;
  switch (dir) {
    case dtTemp:
      ProtFileName = IncludeTrailingPathDelimiter(GetTempDir()) + ProtFilePart(ProtFileName);
      break;
    case dtExe:
      ProtFileName = ExtractFilePath(ParamStr(0)) + ProtFilePart(ProtFileName);
      break;
    case dtWork:
      ProtFileName = IncludeTrailingPathDelimiter(GetCurrentDir()) + ProtFilePart(ProtFileName);
      break;
    case dtDefault: break;
  }
  // Without rewrite an existing file is kept, so counts add up over several runs.
  if (rewrite || !FileExists(ProtFileName)) CreateEmptyProtFile(ProtFileName);
}

void ProtCreate(const TObject* object) { CountProtEvent(object, true); }

void ProtDestroy(const TObject* object) {
  // The message comes once per class: the failed lookup has already added a record, so later
  // destructions find it and stay silent.
  if (!CountProtEvent(object, false))
    ShowMessage("Уничтожение объекта без его Create. Тип: " + ProtClassName(object));
}

// All records are read before the report is begun, because its first line already needs the number
// of differing classes. The inner block closes the counter file before the report file is opened.
void ProtReport(const std::string& protFile, const std::string& reportFile) {
  TProtRecItems records;
  {
    ProtFile file = OpenProtFile(protFile, "rb");
    const int count = ProtRecordCount(file.get(), protFile);
    for (int i = 0; i < count; ++i) records.AddRec(ReadProtRecord(file.get(), i, protFile));
  }
  int differing = 0;
  for (int i = 0; i < records.Count(); ++i)
    if (records.Item(i)->Rec.Created != records.Item(i)->Rec.Destroyed) ++differing;
  const std::string title = "Всего классов: " + std::to_string(records.Count()) +
                            ". Из них не совпададает Create/Destroy: " + std::to_string(differing);
  TextFileWriter report(reportFile, TextFileWriter::Mode::Rewrite);
  report.WriteLn(title);
  report.WriteLn(std::string(title.size(), '-'));
  for (int i = 0; i < records.Count(); ++i) {
    const TProtRec& rec = records.Item(i)->Rec;
    // The bar appears on every line as soon as one class differs, so the columns stay aligned.
    // Counts of 3 and 1 for TFoo give "*|", the 3 from column 3, the 1 from column 10 and the name
    // from column 17.
    std::string line = rec.Created != rec.Destroyed ? "*" : " ";
    line += differing > 0 ? "|" : " ";
    line += ProtCounterText(rec.Created) + " " + ProtCounterText(rec.Destroyed) + " " + rec.Name;
    report.WriteLn(line);
  }
}

QEL_RTTI(TProtRecItem) {}
QEL_RTTI(TProtRecItems) {}

namespace {

void FinalizeQELProtocol() { ProtFileName.clear(); }

// The initializer does the registering, during static initialization; the variable itself is never
// read, hence maybe_unused.
[[maybe_unused]] const bool qelProtocolRegistered =
    RegisterUnit({UnitRank::QELProtocol, "QELProtocol", nullptr, &FinalizeQELProtocol});

}  // namespace

}  // namespace qel
