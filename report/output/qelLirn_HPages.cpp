#include "report/output/qelLirn_HPages.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <type_traits>

#include "core/qelunits.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Cols.h"
#include "report/output/qelLirn_Docs.h"
#include "report/output/qelLirn_FlatODS.h"
#include "report/output/qelLirn_HExcel.h"
#include "report/output/qelLirn_FormatString.h"
#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_Styles.h"
#include "report/output/qelLirn_TextRows.h"
#include "report/output/qelLirn_VirRows.h"

namespace qel {

// ---- Output lines -----------------------------------------------------------------

namespace {

// The piece a spool is copied in when its room is given back as it goes.
constexpr std::size_t kRepLinesCopyPiece = 1u << 20;

// Writes every byte of the pieces, resuming after a short write.
bool RepLinesWriteAll(int file, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t written = ::writev(file, pieces, std::min(count, IOV_MAX));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

// The lines with their line ends, gathered straight from their strings.
// A line written to the spool may take its line end into its own text
// where that has room (see RepLinesSpoolWrite).
template <class Line>
bool RepLinesWriteOf(int file, Line* lines, std::size_t count, std::string_view lineEnd) {
  constexpr int kPieces = 1024;
  iovec pieces[kPieces];
  int used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto& text = lines[i].Text;
    if constexpr (!std::is_const_v<Line>) {
      if (lines[i].LineBreak && text.size() + lineEnd.size() <= text.capacity()) {
        text += lineEnd;
        lines[i].LineBreak = false;
      }
    }
    if (!text.empty()) pieces[used++] = {const_cast<char*>(text.data()), text.size()};
    if (lines[i].LineBreak) pieces[used++] = {const_cast<char*>(lineEnd.data()), lineEnd.size()};
    if (used > kPieces - 2) {
      if (!RepLinesWriteAll(file, pieces, used)) return false;
      used = 0;
    }
  }
  return RepLinesWriteAll(file, pieces, used);
}

bool RepLinesWrite(int file, const TRepLine* lines, std::size_t count, std::string_view lineEnd) {
  return RepLinesWriteOf(file, lines, count, lineEnd);
}

// Spooled lines only lend their slots to the next lines, so a line's end
// may go into its text, the line then holding the same saved text: the
// kernel gathers one piece a line instead of two.
bool RepLinesSpoolWrite(int file, TRepLine* lines, std::size_t count, std::string_view lineEnd) {
  return RepLinesWriteOf(file, lines, count, lineEnd);
}

// How a spool is copied: whole, leaving it as it is, or a piece at a time,
// each piece's room in the spool given back once it is copied. Given back,
// the document and its body never take the room twice, the spool costs
// nothing to close, and the copy writes into the memory just freed rather
// than into new pages; the spool is useless afterwards.
enum class TRepLinesCopyKind { keepSpool, releaseSpool };

class TRepLinesCopy {
public:
  TRepLinesCopy(int from, std::uint64_t start, std::uint64_t length, int to,
                TRepLinesCopyKind kind)
      : from_(from),
        to_(to),
        end_(start + length),
        release_(kind == TRepLinesCopyKind::releaseSpool),
        offset_(static_cast<off_t>(start)),
        released_(offset_) {}

  // The copy stays inside the kernel where it can: copy_file_range between
  // files of one file system, else sendfile; what neither takes (an old
  // kernel, a file system without them) goes through a buffer. An in-kernel
  // call that fails has copied nothing, so the next way starts where it
  // stopped, and a real fault (a full disk) shows again in the buffered loop.
  bool Run() {
    KeepCopying([this](std::size_t size) {
      return ::copy_file_range(from_, &offset_, to_, nullptr, size, 0);
    });
    KeepCopying([this](std::size_t size) { return ::sendfile(to_, from_, &offset_, size); });
    return Done() || CopyThroughBuffer();
  }

private:
  bool Done() const { return static_cast<std::uint64_t>(offset_) == end_; }

  std::size_t NextSize() const {
    const std::uint64_t limit = release_ ? kRepLinesCopyPiece : 1u << 30;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(end_ - static_cast<std::uint64_t>(offset_), limit));
  }

  // Gives back the room of what was copied since the last call; a file
  // system that cannot is not asked again.
  void Release() {
    if (!release_ || offset_ <= released_) return;
    if (::fallocate(from_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, released_,
                    offset_ - released_) != 0)
      release_ = false;
    released_ = offset_;
  }

  template <class Copy>
  void KeepCopying(Copy copy) {
    while (!Done()) {
      const ssize_t copied = copy(NextSize());
      if (copied < 0 && errno == EINTR) continue;
      if (copied <= 0) return;
      Release();
    }
  }

  bool CopyThroughBuffer() {
    const auto buffer = std::make_unique<char[]>(kRepLinesCopyPiece);
    while (!Done()) {
      const ssize_t got =
          ::pread(from_, buffer.get(), std::min(NextSize(), kRepLinesCopyPiece), offset_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got == 0) errno = EIO;
        return false;
      }
      iovec piece{buffer.get(), static_cast<std::size_t>(got)};
      if (!RepLinesWriteAll(to_, &piece, 1)) return false;
      offset_ += got;
      Release();
    }
    return true;
  }

  const int from_;
  const int to_;
  const std::uint64_t end_;
  bool release_;
  off_t offset_;
  off_t released_;
};

// The length bytes of a spool from start on, written to the other file from
// its current position.
bool RepLinesCopy(int from, std::uint64_t start, std::uint64_t length, int to,
                  TRepLinesCopyKind kind) {
  return TRepLinesCopy(from, start, length, to, kind).Run();
}

// An unnamed file in the folder of the named file, so that the body is
// written to the device the document goes to and joins it there without
// leaving the file system; nil where none can be made there (no such
// folder yet, a file system without unnamed files). Nobody can open a file
// without a name, so it is made with the mode a saved document gets, which
// it keeps should it become the document.
std::FILE* RepLinesSpoolBeside(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  std::string folder = Cp1251ToUtf8(ExtractFilePath(fileName));
  if (folder.empty()) folder = ".";
  const int file = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (file < 0) return nullptr;
  std::FILE* spool = ::fdopen(file, "w+b");
  if (!spool) ::close(file);
  return spool;
}

[[noreturn]] void RepLinesSpoolFailed(const char* text) { throw EInOutError(text, errno); }

// The length bytes of a spool file from start on appended to out.
void RepLinesRead(int file, std::uint64_t start, std::uint64_t length, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + length);
  for (std::size_t done = 0; done < length;) {
    const ssize_t got = ::pread(file, out.data() + at + done, length - done,
                                static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) RepLinesSpoolFailed("Не удалось прочитать временный файл отчёта");
    done += static_cast<std::size_t>(got);
  }
}

bool RepLinesWriteAt(int file, const std::string& text, off_t at) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::pwrite(file, text.data() + done, text.size() - done,
                                 at + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// An unnamed file under the name. A free name gets it at once. A plain file
// of this user's, of one name and open to writing, is replaced through a
// second name, keeping its mode, much as if it had been written over; the
// file can be anything else (a link, a folder, one of several names, one
// this user may not write), and that is left to be written over as before.
bool RepLinesLinkAs(int file, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  const auto link = [&self](const std::string& as) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, as.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  struct stat existing {};
  if (::lstat(name.c_str(), &existing) != 0) return errno == ENOENT && link(name);
  if (!S_ISREG(existing.st_mode) || existing.st_nlink != 1 || existing.st_uid != ::geteuid() ||
      ::access(name.c_str(), W_OK) != 0 || ::fchmod(file, existing.st_mode & 07777) != 0)
    return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string second =
        name + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (!link(second)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(second.c_str(), name.c_str()) == 0) return true;
    ::unlink(second.c_str());
    return false;
  }
  return false;
}

// A line as a saved document holds it.
void AppendSavedLine(std::string& out, const TRepLine& line, std::string_view lineEnd) {
  out += line.Text;
  if (line.LineBreak) out += lineEnd;
}

// The block size of the file system a file is on: the unit in which room
// can be taken out of a file.
std::uint64_t RepLinesBlock(int file) {
  struct statfs info {};
  if (::fstatfs(file, &info) != 0 || info.f_bsize <= 0) return 4096;
  return static_cast<std::uint64_t>(info.f_bsize);
}

}  // namespace

TRepLines::TRepLines(std::size_t spoolBound, std::uint64_t headRoomAfter)
    : FBound(spoolBound), FHeadRoomAfter(headRoomAfter) {}

TRepLines::~TRepLines() {
  if (FSpool) std::fclose(FSpool);
}

// A body line goes into a slot that an earlier line left when it was spooled,
// reusing its text's memory, so that a report's lines stop allocating once
// the first bound is reached. A slot much larger than the line is given up,
// lest one long line keep its memory for ever.
void TRepLines::Add(const std::string& text, bool lineBreak) {
  if (FBodyCount < FBody.size()) {
    TRepLine& slot = FBody[FBodyCount];
    if (slot.Text.capacity() > 4096 && slot.Text.capacity() / 4 > text.size())
      slot.Text = std::string(text);
    else
      slot.Text.assign(text);
    slot.LineBreak = lineBreak;
  } else {
    FBody.push_back({text, lineBreak});
  }
  Added(text.size());
}

// The slot's old memory goes back to the caller, unless it is much larger
// than the line, for the same reason as above. It goes back with the spooled
// line it held: a writer sizing the next line from that length fills none of
// it first.
void TRepLines::Take(std::string& text, bool lineBreak) {
  const std::size_t size = text.size();
  if (FBodyCount < FBody.size()) {
    TRepLine& slot = FBody[FBodyCount];
    slot.Text.swap(text);
    slot.LineBreak = lineBreak;
    if (text.capacity() > 4096 && text.capacity() / 4 > size) std::string().swap(text);
  } else {
    FBody.push_back({std::move(text), lineBreak});
    text.clear();
  }
  Added(size);
}

void TRepLines::Added(std::size_t size) {
  ++FBodyCount;
  FBodyBytes += size + sizeof(TRepLine);
  if (FBodyBytes > FBound && FBodyCount > 1) SpoolOut(FBodyCount - 1);
}

void TRepLines::InsertHead(const std::string& text, bool lineBreak) {
  FHead.push_back({text, lineBreak});
}

void TRepLines::SpoolBeside(const std::string* fileName) {
  if (fileName)
    FSpoolNear = [fileName] { return *fileName; };
  else
    FSpoolNear = nullptr;
}

// Without a file (none can be made) the lines stay in memory.
bool TRepLines::OpenSpool() {
  if (!FSpool && FSpoolNear) {
    FSpoolPlace = FSpoolNear();
    FSpool = RepLinesSpoolBeside(FSpoolPlace);
    FSpoolBeside = FSpool != nullptr;
    if (FSpoolBeside) LeaveExactRoomAtStart();
  }
  if (!FSpool) FSpool = std::tmpfile();
  if (!FSpool) FBound = static_cast<std::size_t>(-1);
  return FSpool != nullptr;
}

// The body starts behind room of the head's present size; where the spool
// cannot be positioned there it starts at 0, and is copied when saved.
void TRepLines::LeaveExactRoomAtStart() {
  if (!FHeadRoom) return;
  const TRepHeadRoom room = FHeadRoom();
  if (!room.Exact || room.Size == 0) return;
  const auto at = static_cast<off_t>(room.Size);
  if (::lseek(fileno(FSpool), at, SEEK_SET) != at) return;
  FSpoolBase = room.Size;
  FHeadRoomExact = true;
}

void TRepLines::SpoolOut(std::size_t count) {
  if (count == 0 || !OpenSpool()) return;
  const std::string_view lineEnd = LineEnd();
  if (!RepLinesSpoolWrite(fileno(FSpool), FBody.data(), count, lineEnd))
    RepLinesSpoolFailed("Не удалось записать временный файл отчёта");
  for (std::size_t i = 0; i < count; ++i)
    FSpoolBytes += FBody[i].Text.size() + (FBody[i].LineBreak ? lineEnd.size() : 0);
  FSpoolCount += count;
  FBodyBytes = 0;
  for (std::size_t i = count; i < FBodyCount; ++i) {
    std::swap(FBody[i - count], FBody[i]);
    FBodyBytes += FBody[i - count].Text.size() + sizeof(TRepLine);
  }
  FBodyCount -= count;
  if (FHeadRoom && !FHeadRoomAsked && FSpoolBeside && FSpoolBytes >= FHeadRoomAfter)
    MakeRoomForHead();
}

namespace {

// Whether the file system of the file, which is empty, can take whole
// blocks out of a file (not every one can: a memory file system cannot).
// Tried on the file itself, which is left empty again.
bool RepLinesTakesOutBlocks(int file, std::uint64_t block) {
  const bool taken =
      ::ftruncate(file, static_cast<off_t>(2 * block)) == 0 &&
      ::fallocate(file, FALLOC_FL_COLLAPSE_RANGE, 0, static_cast<off_t>(block)) == 0;
  return ::ftruncate(file, 0) == 0 && taken;
}

}  // namespace

// The spooled body so far is copied once, behind the room, into a new spool
// beside the file. A room that takes blanks is the head's present size and
// as many whole blocks of the file system again, for what the head may add:
// the blocks the saved head leaves are given back then (GiveBackSpareRoom),
// so that a head of the size told is followed by its body with nothing
// between. Where the file system cannot give blocks back, blanks would stay
// between them, so the room is exactly the head's present size, as an exact
// room is: a head that keeps that size is followed by its body, one of any
// other has its body copied behind it. An exact room already of the head's
// size stays. Where anything fails the spool stays as it was.
void TRepLines::MakeRoomForHead() {
  FHeadRoomAsked = true;
  const TRepHeadRoom head = FHeadRoom();
  if (head.Size == 0) return;
  // The spool is beside the file already, on the file system of the next.
  const std::uint64_t block = RepLinesBlock(fileno(FSpool));
  if (head.Exact && head.Size == FSpoolBase) return;
  std::FILE* moved = RepLinesSpoolBeside(FSpoolPlace);
  if (!moved) return;
  const int to = fileno(moved);
  const bool exact = head.Exact || !RepLinesTakesOutBlocks(to, block);
  const std::uint64_t room = exact ? head.Size : head.Size + (head.Size + block - 1) / block * block;
  if (room == FSpoolBase || ::lseek(to, static_cast<off_t>(room), SEEK_SET) < 0 ||
      !RepLinesCopy(fileno(FSpool), FSpoolBase, FSpoolBytes, to, TRepLinesCopyKind::keepSpool)) {
    std::fclose(moved);
    if (room == FSpoolBase) FHeadRoomExact = exact;
    return;
  }
  std::fclose(FSpool);
  FSpool = moved;
  FSpoolBase = room;
  FHeadRoomExact = exact;
}

// The room the head does not take goes out of the spool. Whether it could:
// a file system takes whole blocks out of a file, where it can at all (a
// memory file system cannot), and what is left would be blanks between the
// head and its body, which no document is given.
bool TRepLines::GiveBackSpareRoom(std::size_t headSize) {
  const std::uint64_t spare = FSpoolBase - headSize;
  if (spare == 0) return true;
  const int spool = fileno(FSpool);
  if (spare % RepLinesBlock(spool) != 0 ||
      ::fallocate(spool, FALLOC_FL_COLLAPSE_RANGE, 0, static_cast<off_t>(spare)) != 0)
    return false;
  FSpoolBase -= spare;
  // The lines still held go after the body, where the file now ends.
  const auto end = static_cast<off_t>(FSpoolBase + FSpoolBytes);
  if (::lseek(spool, end, SEEK_SET) != end)
    RepLinesSpoolFailed("Не удалось записать временный файл отчёта");
  return true;
}

bool TRepLines::SaveInPlace(const std::string& systemName) {
  // A body without a head (a text document's) needs no room: its spool
  // beside the file is the whole file already.
  const bool headless = FHead.empty() && FSpoolBeside;
  if (!FSpool || (FSpoolBase == 0 && !headless)) return false;
  std::string head;
  for (const TRepLine& line : FHead) AppendSavedLine(head, line, LineEnd());
  if (head.size() > FSpoolBase || (FHeadRoomExact && head.size() != FSpoolBase)) return false;
  if (!FHeadRoomExact && !GiveBackSpareRoom(head.size())) return false;
  const int spool = fileno(FSpool);
  const auto bodyEnd = static_cast<off_t>(FSpoolBase + FSpoolBytes);
  if (RepLinesWriteAt(spool, head, 0) &&
      RepLinesWrite(spool, FBody.data(), FBodyCount, LineEnd()) &&
      RepLinesLinkAs(spool, systemName)) {
    Clear();
    return true;
  }
  // The usual save copies the spooled body alone: what went behind it goes.
  if (::ftruncate(spool, bodyEnd) != 0 || ::lseek(spool, bodyEnd, SEEK_SET) != bodyEnd)
    RepLinesSpoolFailed("Не удалось записать временный файл отчёта");
  return false;
}

void TRepLines::ClearLastBreak() {
  if (FBodyCount > 0)
    FBody[FBodyCount - 1].LineBreak = false;
  else if (FSpoolCount == 0 && !FHead.empty())
    FHead.back().LineBreak = false;
}

void TRepLines::Clear() {
  FHead.clear();
  FBody.clear();
  FBodyCount = 0;
  FBodyBytes = 0;
  if (FSpool) std::fclose(FSpool);
  FSpool = nullptr;
  FSpoolBeside = false;
  FSpoolCount = 0;
  FSpoolBase = 0;
  FSpoolBytes = 0;
  FHeadRoomAsked = false;
  FHeadRoomExact = false;
}

std::int32_t TRepLines::Count() const {
  return static_cast<std::int32_t>(FHead.size() + FSpoolCount + FBodyCount);
}

const TRepLine* TRepLines::Last() const {
  if (FBodyCount > 0) return &FBody[FBodyCount - 1];
  if (FSpoolCount == 0 && !FHead.empty()) return &FHead.back();
  return nullptr;
}

// The other's file joins this one's behind every line held here. Where no
// file can be made its bytes come back as lines cut at the line ends: the
// saved text is the same, only the count may differ.
void TRepLines::AppendSpoolOf(const TRepLines& other) {
  if (OpenSpool()) {
    SpoolOut(FBodyCount);
    // The other's lines are cleared after the join.
    if (!RepLinesCopy(fileno(other.FSpool), other.FSpoolBase, other.FSpoolBytes, fileno(FSpool),
                      TRepLinesCopyKind::releaseSpool))
      RepLinesSpoolFailed("Не удалось записать временный файл отчёта");
    FSpoolCount += other.FSpoolCount;
    FSpoolBytes += other.FSpoolBytes;
    return;
  }
  std::string text;
  RepLinesRead(fileno(other.FSpool), other.FSpoolBase, other.FSpoolBytes, text);
  const std::string_view lineEnd = other.LineEnd();
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find(lineEnd, start);
    if (end == std::string::npos) {
      Add(text.substr(start), false);
      break;
    }
    Add(text.substr(start, end - start), true);
    start = end + lineEnd.size();
  }
}

void TRepLines::AppendFrom(TRepLines& other) {
  if (&other == this) return;
  for (const TRepLine& line : other.FHead) Add(line.Text, line.LineBreak);
  if (other.FSpoolCount > 0) AppendSpoolOf(other);
  for (std::size_t i = 0; i < other.FBodyCount; ++i)
    Add(other.FBody[i].Text, other.FBody[i].LineBreak);
  other.Clear();
}

std::string TRepLines::SavedText() const {
  std::string out;
  for (const TRepLine& line : FHead) AppendSavedLine(out, line, LineEnd());
  if (FSpool) RepLinesRead(fileno(FSpool), FSpoolBase, FSpoolBytes, out);
  for (std::size_t i = 0; i < FBodyCount; ++i) AppendSavedLine(out, FBody[i], LineEnd());
  return out;
}

bool TRepLines::WriteSavedBy(int file, bool releaseSpool) const {
  const TRepLinesCopyKind kind =
      releaseSpool ? TRepLinesCopyKind::releaseSpool : TRepLinesCopyKind::keepSpool;
  const std::string_view lineEnd = LineEnd();
  return RepLinesWrite(file, FHead.data(), FHead.size(), lineEnd) &&
         (!FSpool || FSpoolBytes == 0 ||
          RepLinesCopy(fileno(FSpool), FSpoolBase, FSpoolBytes, file, kind)) &&
         RepLinesWrite(file, FBody.data(), FBodyCount, lineEnd);
}

bool TRepLines::WriteSaved(int file) const { return WriteSavedBy(file, false); }

bool TRepLines::WriteSavedAndClear(int file) {
  const bool written = WriteSavedBy(file, true);
  const int error = errno;
  Clear();
  errno = error;
  return written;
}

// ---- Group rows -------------------------------------------------------------------

TGrpRows::TGrpRows() = default;
TGrpRows::~TGrpRows() = default;

// ---- Pages ------------------------------------------------------------------------

namespace {

TCols& HPagesCols(TRF* run) { return run->FCurPart->FCols; }

TPartPageRecord* HPagesRecord(TRF* run, std::int32_t page) {
  if (!run->FCurPart) return nullptr;
  auto& records = run->FCurPart->FPageRecords;
  return page >= 0 && page < static_cast<std::int32_t>(records.size())
             ? &records[static_cast<size_t>(page)]
             : nullptr;
}

std::int32_t HPagesColWidth(const TCol& col) {
  return std::max(0, col.Width) + col.SepLeftLen + col.SepRightLen;
}

std::unique_ptr<TVirRow> NewPageTemplate(TRF* run, TPartPageRecord& record) {
  const bool laidOut = run->FCurPart && run->FCurPart->FShowColNames;
  auto row = std::make_unique<TVirRow>(run->FRepType, RunCellStyles(run), record.SubCols, "", "",
                                       laidOut, RunColors(run), RunTextSizes(run));
  row->Run = run;
  row->OutlineLevel = static_cast<std::int8_t>(run->FCurPart->FDefaultOutlineLevel);
  row->Hidden = run->FCurPart->FDefaultRowHidden;
  return row;
}

std::int32_t ValueOnRange(const TValOnDiaps& map, std::int32_t number,
                          std::int32_t fallback) {
  for (const TValOnDiap& item : map)
    if (number >= item.Low && number <= item.High) return item.Value;
  return fallback;
}

std::int32_t HighestRangeNumber(const TValOnDiaps& map) {
  std::int32_t highest = 0;
  for (const TValOnDiap& item : map) highest = std::max(highest, item.High);
  return highest;
}

// The name the report's file will have, for the folder its body spools in:
// the name given. A flat ODS, RTF, single HTML or single Excel-HTML body
// becomes the file itself (see LeaveRoomForHead), and so does a text body,
// which has no head, so for them the text of a file key that reads nothing
// serves before the file is named, which happens only when it is saved. Any
// other body (a sheet of a workbook) is copied behind its head: spooled in
// the temporary folder, its bytes reach the document's device once, not
// twice. Empty when the name depends on what the report reads.
std::string SpoolPlaceOf(const TRF* run) {
  const bool bodyBecomesFile = run->FRepType == rtFlatODS || run->FRepType == rtText ||
                               run->FRepType == rtRTF || run->FRepType == rtHTML ||
                               (run->FRepType == rtHExcel && !run->FMultiSheet);
  if (!run->FRepFile.empty() || !run->FRepFileFmt || !bodyBecomesFile) return run->FRepFile;
  const TFormatCommands& name = *run->FRepFileFmt;
  if (name.Items.empty()) return {};
  for (const auto& step : name.Items)
    if (step->Apply) return {};
  return FileNameOfMarked(name.Items.back()->Result);
}

// The lines of a page spool beside the report's file, so that saving joins
// them to it on one file system.
std::shared_ptr<TRepLines> NewPageLines(TRF* run) {
  auto lines = std::make_shared<TRepLines>();
  lines->SpoolBeside([run] { return SpoolPlaceOf(run); });
  lines->EndLinesWith([run] { return DocumentLineEnd(run->FRepType); });
  // An ODS head grows with the styles and tables the body brings, and is
  // given room to grow into. An RTF head lists the colours and fonts the
  // body uses, and an HTML or Excel-HTML head the
  // styles, which the first rows have mostly met, so its present size is
  // taken as its final one. An Excel-HTML head is made for its size with the
  // page styles and print titles it adds taken back afterwards.
  lines->LeaveRoomForHead([run]() -> TRepLines::TRepHeadRoom {
    if (run->FRepType == rtFlatODS) return {OdsHeadSizeOnceClosed(run), false};
    if (run->FRepType == rtRTF) return {RTFDocumentHead(run).size() + 1, true};
    if (run->FRepType == rtHTML || run->FRepType == rtHExcel) return {HtmlHeadSize(run), true};
    return {};
  });
  return lines;
}

}  // namespace

std::string_view DocumentLineEnd(TRepType type) {
  return type == rtText ? TextLineEnd : std::string_view("\n");
}

// Each byte is looked for apart, as memchr finds it: a body row is asked
// for every record, and holds none, or the line ends of its lines.
bool HasOtherLineBreaks(const std::string& text, std::string_view lineEnd) {
  const bool pairs = lineEnd == "\r\n";
  const char* const start = text.data();
  const char* const end = start + text.size();
  for (const char* at = start; (at = static_cast<const char*>(std::memchr(at, '\r', end - at)));
       ++at)
    if (!pairs || at + 1 == end || at[1] != '\n') return true;
  if (!pairs) return false;
  for (const char* at = start; (at = static_cast<const char*>(std::memchr(at, '\n', end - at)));
       ++at)
    if (at == start || at[-1] != '\r') return true;
  return false;
}

std::string WithLineEnds(const std::string& text, std::string_view lineEnd) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    out += lineEnd;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

THLirnPage& AddHPage(TRF* run) {
  THLirnPages& pages = *run->FHPages;
  THLirnPage& page = pages.Pages.emplace_back();
  page.Lines = NewPageLines(run);
  page.DeferOpen = pages.Count() > 1;
  if (run->FParts) AddPageRecords(run);
  if (run->FCurPart) {
    // The new page's group rows follow the levels of the current part.
    TGrpRows& rows = PageGrpRows(run, pages.Count() - 1);
    rows.Items.clear();
    rows.Items.resize(static_cast<size_t>(run->FCurPart->FGroupBys.Count()));
  }
  return pages.Pages.back();
}

TRepLines& PageLines(TRF* run, std::int32_t page) {
  THLirnPage& item = run->FHPages->Pages.at(static_cast<size_t>(page));
  if (!item.Lines) item.Lines = NewPageLines(run);
  return *item.Lines;
}

TGrpRows& PageGrpRows(TRF* run, std::int32_t page) {
  TPartPageRecord* record = HPagesRecord(run, page);
  if (!record) throw Exception("Нет страницы отчёта " + IntToStr(page + 1));
  if (!record->GrpRows) record->GrpRows = new TGrpRows;
  return *record->GrpRows;
}

// ---- Through and empty columns -------------------------------------------------

void MarkThroughAndEmptyCols(TRF* run) {
  const THLirnPageSettings& settings = run->FHPages->Settings;
  TCols& cols = HPagesCols(run);
  const std::int32_t throughCount = std::clamp(settings.ThroughCount, 0, MaxThrough);
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.Through = false;
    for (std::int32_t m = 0; m < throughCount && !col.Through; ++m)
      col.Through = FieldMatches(0, 0, col.Alias, col.FieldName,
                                 settings.Through[static_cast<size_t>(m)]);
    col.EmptyValues.clear();
    const size_t pairs = std::min(settings.EmptyFields.size(), settings.EmptyValues.size());
    for (size_t p = pairs; p-- > 0;) {
      bool included = true;
      if (FieldInList(0, 0, col.Alias, col.FieldName, settings.EmptyFields[p], included) < 0 ||
          !included)
        continue;
      const std::string& list = settings.EmptyValues[p];
      int pos = 1;
      std::string item;
      bool more = true;
      while (more) {
        more = NextEscapedItem(item, list, pos, ',');
        Variant value;
        StrToVariantOfType(value, item, col.FieldType, true);
        col.EmptyValues.push_back(value);
      }
    }
  }
}

// ---- Distribution ------------------------------------------------------------------

std::int32_t DistributeWidths(const std::vector<TDistCol>& cols, const TDistLimits& limits,
                              std::vector<std::int32_t>& pages,
                              std::vector<std::int32_t>& widths) {
  std::int64_t throughWidth = 0;
  std::int32_t throughCount = 0;
  std::int32_t throughSubs = 0;
  for (const TDistCol& col : cols)
    if (col.Visible && col.Through) {
      throughWidth += col.Width;
      ++throughCount;
      throughSubs += col.SubCols;
    }
  pages.assign(cols.size(), 0);
  std::vector<std::int64_t> pageWidths{throughWidth};
  std::int64_t count = throughCount;
  std::int64_t subs = throughSubs;
  for (size_t i = 0; i < cols.size(); ++i) {
    const TDistCol& col = cols[i];
    if (col.Through || !col.Visible) continue;
    std::int64_t chainWidth = 0;
    std::int64_t chainCount = 0;
    std::int64_t chainSubs = 0;
    if (col.Together == 1)
      for (size_t j = i + 1; j < cols.size() && cols[j].Together > 1; ++j) {
        chainWidth += cols[j].Width;
        ++chainCount;
        chainSubs += cols[j].SubCols;
      }
    ++count;
    subs += col.SubCols;
    bool overflow;
    if (limits.MaxWidth > 0)
      overflow = pageWidths.back() + col.Width + chainWidth > limits.MaxWidth;
    else
      overflow = false;
    if (!overflow && limits.MaxCols > 0) overflow = count + chainCount > limits.MaxCols;
    if (!overflow && limits.MaxMaskCols > 0) overflow = subs + chainSubs > limits.MaxMaskCols;
    if (overflow) {
      pageWidths.push_back(throughWidth);
      count = throughCount + 1;
      subs = throughSubs + col.SubCols;
    }
    pages[i] = static_cast<std::int32_t>(pageWidths.size());
    pageWidths.back() += col.Width;
  }
  widths.clear();
  for (std::int64_t width : pageWidths)
    widths.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(width, 2147483647)));
  return static_cast<std::int32_t>(pageWidths.size());
}

namespace {

std::vector<TDistCol> DistColsOf(const TCols& cols) {
  std::vector<TDistCol> result;
  result.reserve(static_cast<size_t>(cols.Count()));
  for (int i = 0; i < cols.Count(); ++i) {
    const TCol& col = *cols.GetItem(i);
    result.push_back({HPagesColWidth(col), col.MaskSubCols, col.Visible, col.Through,
                      col.TogetherMark});
  }
  return result;
}

TDistLimits DistLimitsOf(TRF* run) {
  const THLirnPageSettings& settings = run->FHPages->Settings;
  return {settings.MaxWidth, settings.MaxCols, settings.MaxMaskCols};
}

void EnsurePages(TRF* run, std::int32_t count) {
  while (run->FHPages->Count() < count) AddHPage(run);
}

}  // namespace

void DistributeColumns(TRF* run) {
  TCols& cols = HPagesCols(run);
  std::vector<std::int32_t> pages;
  std::vector<std::int32_t> widths;
  const std::int32_t count = DistributeWidths(DistColsOf(cols), DistLimitsOf(run), pages, widths);
  EnsurePages(run, count);
  std::int32_t visibleNo = 0;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (col.Visible) col.VisibleNo = ++visibleNo;
    if (pages[static_cast<size_t>(i)] > 0) col.HPage = pages[static_cast<size_t>(i)];
  }
  for (std::int32_t p = 0; p < count; ++p)
    run->FHPages->Pages[static_cast<size_t>(p)].Width = widths[static_cast<size_t>(p)];
}

// ---- Fitting and stretching ---------------------------------------------------------

void FitToMaskGrid(TRF* run) {
  std::int32_t grid = 0;
  if (run->FMaskSubCols && run->FMaskSubCols->Count() > 0)
    grid = run->FMaskSubCols->GetItem(0)->Width;
  else if (!run->FCurPart->FMaskWidths.empty())
    grid = run->FCurPart->FMaskWidths.front();
  if (grid < 1) return;
  TCols& cols = HPagesCols(run);
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.FitMask) continue;
    const std::int64_t full = static_cast<std::int64_t>(std::max(0, col.Width)) +
                              col.SepLeftLen + col.SepRightLen;
    const std::int64_t n = std::max<std::int64_t>(1, (full + grid - 1) / grid);
    col.MaskSubCols = static_cast<std::int32_t>(n);
    col.Width = static_cast<std::int32_t>(n * grid - col.SepLeftLen - col.SepRightLen);
  }
}

namespace {

std::int32_t StretchedWidth(const TCol& col, std::int32_t extra) {
  const std::int32_t grown = col.Width + std::min(col.AddWidth, extra);
  if (col.MaxWidth > 0) return std::max(col.Width, std::min(grown, col.MaxWidth));
  return grown;
}

}  // namespace

void StretchColumns(TRF* run) {
  if (!run->FCurPart->FAddWidthUsed) return;
  TCols& cols = HPagesCols(run);
  std::int32_t most = 0;
  for (int i = 0; i < cols.Count(); ++i)
    if (cols.GetItem(i)->Visible) most = std::max(most, cols.GetItem(i)->AddWidth);
  if (most < 1) return;
  const std::int32_t pagesNow = std::max(1, run->FHPages->Count());
  const TDistLimits limits = DistLimitsOf(run);
  std::vector<TDistCol> trial = DistColsOf(cols);
  std::vector<std::int32_t> pages, widths, goodPages;
  std::int32_t applied = 0;
  for (std::int32_t extra = 1; extra <= most; ++extra) {
    for (int i = 0; i < cols.Count(); ++i) {
      const TCol& col = *cols.GetItem(i);
      if (col.Visible && col.AddWidth > 0)
        trial[static_cast<size_t>(i)].Width =
            StretchedWidth(col, extra) + col.SepLeftLen + col.SepRightLen;
    }
    if (DistributeWidths(trial, limits, pages, widths) > pagesNow) break;
    applied = extra;
    goodPages = pages;
  }
  if (applied == 0) return;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.Visible) continue;
    if (col.AddWidth > 0) col.Width = StretchedWidth(col, applied);
    if (!col.Through) col.HPage = goodPages[static_cast<size_t>(i)];
  }
  for (std::int32_t p = 0; p < run->FHPages->Count(); ++p) {
    std::int64_t width = 0;
    for (int i = 0; i < cols.Count(); ++i) {
      const TCol& col = *cols.GetItem(i);
      if (col.Visible && (col.Through || col.HPage == p + 1)) width += HPagesColWidth(col);
    }
    run->FHPages->Pages[static_cast<size_t>(p)].Width =
        static_cast<std::int32_t>(std::min<std::int64_t>(width, 2147483647));
  }
}

// ---- Sub-columns ---------------------------------------------------------------------

std::vector<std::int32_t> SplitSubColWidths(std::int32_t width, std::int32_t count,
                                            const std::vector<std::int32_t>& given) {
  std::vector<std::int32_t> result(static_cast<size_t>(std::max(0, count)), 0);
  std::int64_t rest = width;
  std::int32_t free = 0;
  for (size_t j = 0; j < result.size(); ++j) {
    if (j < given.size() && given[j] >= 0) {
      result[j] = given[j];
      rest -= given[j];
    } else {
      ++free;
    }
  }
  if (free < 1) return result;
  const std::int64_t share = rest / free;
  std::int64_t first = rest - (free - 1) * share;
  if (first <= 0 && share <= 0) first = 10;
  bool firstFree = true;
  for (size_t j = 0; j < result.size(); ++j) {
    if (j < given.size() && given[j] >= 0) continue;
    result[j] = static_cast<std::int32_t>(firstFree ? first : share);
    firstFree = false;
  }
  return result;
}

// ---- Templates -----------------------------------------------------------------------

namespace {

void AddSubCols(TRF* run, TMaskSubCols& subs, const TCol& col, std::int32_t start) {
  const TReportPart& part = *run->FCurPart;
  std::vector<std::int32_t> given;
  for (std::int32_t j = 0; j < col.MaskSubCols; ++j) {
    const size_t index = static_cast<size_t>(start + j);
    given.push_back(index < part.FMaskWidths.size() ? part.FMaskWidths[index] : -1);
  }
  const std::vector<std::int32_t> widths =
      SplitSubColWidths(HPagesColWidth(col), col.MaskSubCols, given);
  for (std::int32_t j = 0; j < col.MaskSubCols; ++j) {
    const std::int32_t number = start + j + 1;
    const std::int32_t level =
        ValueOnRange(part.FMaskLevels, number, std::max(0, col.OutlineLevel));
    const bool visible = ValueOnRange(part.FMaskCols, number, col.Hidden ? 0 : 1) != 0;
    subs.AddCol(widths[static_cast<size_t>(j)], visible, level);
  }
}

TVirCellDef ColCellDef(TCol& col, std::int32_t first) {
  TVirCellDef def;
  def.FirstCol = first;
  def.LastCol = first + std::max(1, col.MaskSubCols) - 1;
  def.Source = &col;
  def.SourceCol = &col;
  def.Props = &col.Props;
  def.Text = &col.Text;
  def.LeftSepWidth = col.SepLeftLen;
  def.RightSepWidth = col.SepRightLen;
  def.LeftSep = col.SepLeft;
  def.RightSep = col.SepRight;
  return def;
}

// What every body template ends with: the sub-columns MASKLEVELS and
// MASKCOLS name beyond the cells, the run's explicit widths, the underline.
void FinishBodyTemplate(TRF* run, TPartPageRecord& record) {
  TReportPart& part = *run->FCurPart;
  TMaskSubCols& subs = *record.SubCols;
  const std::int32_t highest =
      std::max(HighestRangeNumber(part.FMaskLevels), HighestRangeNumber(part.FMaskCols));
  for (std::int32_t number = subs.Count() + 1; number <= highest; ++number)
    subs.AddCol(-1, ValueOnRange(part.FMaskCols, number, 1) != 0,
                ValueOnRange(part.FMaskLevels, number, 0));
  if ((run->FRepType == rtHExcel || run->FRepType == rtFlatODS) && run->FMaskSubCols)
    subs.CopyWidths(*run->FMaskSubCols, true);
  if (run->FRepType == rtText && part.FUnderlineKind >= 1)
    record.BodyRow->BottomRule = part.FUnderlineText;
  record.BodyRow->FinishLayout();
}

// The body template of a page whose row has a single sub-row, and the
// page's sub-columns.
void BuildBodyTemplate(TRF* run, std::int32_t page, TPartPageRecord& record) {
  TCols& cols = run->FCurPart->FCols;
  TMaskSubCols& subs = *record.SubCols;
  std::int32_t start = 0;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    const size_t slot = static_cast<size_t>(page);
    if (col.PageMaskCols.size() <= slot) col.PageMaskCols.resize(slot + 1, 0);
    if (!IsOnPage(col, page + 1)) continue;
    col.MaskSubCols = std::max(1, col.MaskSubCols);
    AddSubCols(run, subs, col, start);
    // Every cell reaches down the whole row: a taller neighbour leaves it
    // blanks of its width below its text, or room to align it down.
    TVirCellDef def = ColCellDef(col, start);
    def.HeightType = chtToEnd;
    record.BodyRow->AddCell(def);
    col.PageMaskCols[slot] = start;
    start += col.MaskSubCols;
  }
  FinishBodyTemplate(run, record);
}

// ---- Body rows over several sub-rows ---------------------------------------------

// Stands for the last sub-row of the row, whichever it is.
constexpr std::int32_t kLastSubRow = 1000000;

// Where a column's cell lies in a body row over several sub-rows. The row
// kinds are the cell height types: one sub-row (chtOneLevel), several
// (chtFix), down to the last sub-row (chtToEnd).
struct TColSubRows {
  std::int32_t First = 0;
  std::int32_t Last = kLastSubRow;
  TCellHeightType Kind = chtToEnd;
  std::int32_t SubCols = 1;
};

// A cross's case grid, and a cell of the column-order scheme holding its
// body columns (all of them, or the one body field the cell names).
struct TCaseGrid {
  std::int32_t Cols = 1;
  std::int32_t Rows = 1;
};

struct TCrossCell {
  std::int32_t Top = 0;
  std::int32_t Height = 1;
  std::int32_t Width = 0;
  bool ReachesBottom = true;
  std::int32_t BodyIndex = -1;  // -1: every body field
  bool InScheme = false;
};

// A body row has several sub-rows when a cross lays its cases out on a
// grid, or when the column order arranges the columns over several rows.
bool BodyHasSubRows(const TReportPart& part) {
  if (part.FCrossOn && part.FHasLimitedCross) return true;
  return part.FCellDescs && part.FCellDescs->Count() > 0 && part.FCellDescs->RowCount > 1;
}

TCaseGrid CrossCaseGrid(TRF* run, THors& cross) {
  const TLirnServices& services = LirnServices();
  TCaseGrid grid;
  const std::int32_t cases = services.CountSavedCases ? services.CountSavedCases(run, cross) : 0;
  if (services.CalcCaseGrid) services.CalcCaseGrid(cross, cases, grid.Cols, grid.Rows);
  grid.Cols = std::max(grid.Cols, 1);
  grid.Rows = std::max(grid.Rows, 1);
  return grid;
}

// The cases of the current saved head in their order.
std::vector<THor*> SavedCases(TRF* run, THors& cross) {
  std::vector<THor*> cases;
  const auto& next = LirnServices().NextSavedCase;
  if (!next) {
    for (int k = 0; k < cross.Count(); ++k) cases.push_back(cross.GetItem(k));
    return cases;
  }
  std::int32_t pos = -1;
  while (THor* item = next(run, cross, pos)) {
    cases.push_back(item);
    if (pos < 0 || pos >= cross.Count()) break;
  }
  return cases;
}

bool CellTakesBodyCol(const TCrossCell& cell, const THor& item, const TCol& col) {
  if (cell.BodyIndex < 0) return true;
  if (col.HorBodyIndex >= 0) return col.HorBodyIndex == cell.BodyIndex;
  const auto at = std::find(item.BodyCols.begin(), item.BodyCols.end(), &col);
  return at - item.BodyCols.begin() == cell.BodyIndex;
}

// The sub-columns of one case's body columns in a cell.
std::int32_t CaseSubCols(const TCrossCell& cell, const THor& item) {
  std::int32_t count = 0;
  for (const TCol* col : item.BodyCols)
    if (col && col->Visible && CellTakesBodyCol(cell, item, *col))
      count += std::max(1, col->MaskSubCols);
  return count;
}

std::int32_t BodyIndexOf(const TCol& col) {
  if (col.HorBodyIndex >= 0 || !col.HorCase) return col.HorBodyIndex;
  const auto& body = col.HorCase->BodyCols;
  const auto at = std::find(body.begin(), body.end(), &col);
  return at == body.end() ? -1 : static_cast<std::int32_t>(at - body.begin());
}

// Step one of the grid: plain columns take their scheme cells, and the
// cells that hold each cross's cases are noted.
void PlaceSchemeCols(TRF* run, const std::vector<TCaseGrid>& grids,
                     std::vector<TColSubRows>& places,
                     std::vector<std::vector<TCrossCell>>& crossCells) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  TCellDescs& cells = *part.FCellDescs;
  if (part.FCrossOn) {
    cells.CalcRowHeights([&grids](std::int32_t cross) {
      return cross >= 0 && cross < static_cast<std::int32_t>(grids.size())
                 ? grids[static_cast<size_t>(cross)].Rows
                 : 1;
    });
    cells.CalcCellWidths([&part, &grids](std::int32_t cross, std::int32_t) {
      if (cross < 0 || cross >= static_cast<std::int32_t>(part.FHors.size())) return 1;
      const THor* first = part.FHors[static_cast<size_t>(cross)]->GetItem(0);
      TCrossCell all;
      return first ? std::max(1, CaseSubCols(all, *first) * grids[static_cast<size_t>(cross)].Cols)
                   : 1;
    });
  } else {
    for (int c = 0; c < cells.Count(); ++c) {
      TCellDesc& cell = cells.GetItem(c);
      cell.Top = cell.Row;
      cell.CellHeight = std::max(cell.RowCount, 1);
      cell.CellWidth = cell.Width;
    }
  }
  std::int32_t bottom = 0;
  for (int c = 0; c < cells.Count(); ++c)
    bottom = std::max(bottom, cells.GetItem(c).Top + std::max(cells.GetItem(c).CellHeight, 1));
  for (int c = 0; c < cells.Count(); ++c) {
    const TCellDesc& cell = cells.GetItem(c);
    const std::int32_t height = std::max(cell.CellHeight, 1);
    TCrossCell crossCell;
    crossCell.Top = cell.Top;
    crossCell.Height = height;
    crossCell.Width = cell.CellWidth;
    crossCell.ReachesBottom = cell.Top + height >= bottom;
    crossCell.InScheme = true;
    std::int32_t cross = cell.CrossIndex;
    if (cross < 0 && cell.Column && cell.Column->HorType == htHorBody && cell.Column->HorCase) {
      for (size_t k = 0; k < part.FHors.size(); ++k)
        if (part.FHors[k].get() == cell.Column->HorCase->Owner) cross = static_cast<std::int32_t>(k);
      crossCell.BodyIndex = BodyIndexOf(*cell.Column);
    }
    if (cross >= 0 && cross < static_cast<std::int32_t>(crossCells.size())) {
      crossCells[static_cast<size_t>(cross)].push_back(crossCell);
      continue;
    }
    if (!cell.Column) continue;
    const std::int32_t index = cols.IndexOf(cell.Column);
    if (index < 0) continue;
    TColSubRows& place = places[static_cast<size_t>(index)];
    place.First = cell.Top;
    place.SubCols = std::max(1, cell.CellWidth);
    if (crossCell.ReachesBottom) {
      place.Last = kLastSubRow;
      place.Kind = chtToEnd;
    } else {
      place.Last = cell.Top + height - 1;
      place.Kind = height == 1 ? chtOneLevel : chtFix;
    }
  }
}

// Step two: the cases of a cross take their grid positions in its cells.
void PlaceCrossCases(TRF* run, THors& cross, const TCaseGrid& grid,
                     const std::vector<TCrossCell>& cells, std::vector<TColSubRows>& places) {
  TCols& cols = run->FCurPart->FCols;
  const std::vector<THor*> cases = SavedCases(run, cross);
  const std::int64_t room = static_cast<std::int64_t>(grid.Cols) * grid.Rows;
  for (size_t p = 0; p < cases.size() && static_cast<std::int64_t>(p) < room; ++p) {
    const THor& item = *cases[p];
    const std::int32_t position = static_cast<std::int32_t>(p);
    const bool downFirst = cross.Direction == cdDownRight;
    const std::int32_t gridRow = downFirst ? position % grid.Rows : position / grid.Cols;
    const std::int32_t gridCol = downFirst ? position / grid.Rows : position % grid.Cols;
    for (const TCrossCell& cell : cells) {
      TColSubRows* lastVisible = nullptr;
      for (TCol* col : item.BodyCols) {
        if (!col || !CellTakesBodyCol(cell, item, *col)) continue;
        const std::int32_t index = cols.IndexOf(col);
        if (index < 0) continue;
        TColSubRows& place = places[static_cast<size_t>(index)];
        place.First = cell.Top + gridRow;
        place.Last = place.First;
        place.Kind = chtOneLevel;
        place.SubCols = std::max(1, col->MaskSubCols);
        if (gridRow == grid.Rows - 1) {
          if (cell.ReachesBottom) {
            place.Last = kLastSubRow;
            place.Kind = chtToEnd;
          } else {
            place.Last = std::max(place.First, cell.Top + cell.Height - 1);
            place.Kind = place.Last == place.First ? chtOneLevel : chtFix;
          }
        }
        if (col->Visible) lastVisible = &place;
      }
      if (!cell.InScheme || gridCol != grid.Cols - 1 || !lastVisible) continue;
      const std::int32_t widened =
          lastVisible->SubCols + cell.Width - CaseSubCols(cell, item) * grid.Cols;
      if (widened > 0) lastVisible->SubCols = widened;
    }
  }
}

bool CoversSubRow(const TColSubRows& place, std::int32_t subRow) {
  return place.First <= subRow && subRow <= place.Last;
}

// New sub-columns up to last for a cell starting at first: they share what
// the column's width leaves after the sub-columns it already covers.
void AddGridSubCols(TRF* run, TMaskSubCols& subs, const TCol& col, std::int32_t first,
                    std::int32_t last) {
  if (last < subs.Count()) return;
  const TReportPart& part = *run->FCurPart;
  std::int64_t share = HPagesColWidth(col);
  for (std::int32_t j = std::max(first, 0); j < subs.Count(); ++j)
    share -= std::max(0, subs.GetItem(j)->Width);
  const std::int32_t from = subs.Count();
  std::vector<std::int32_t> given;
  for (std::int32_t j = from; j <= last; ++j) {
    const size_t index = static_cast<size_t>(j);
    given.push_back(index < part.FMaskWidths.size() ? part.FMaskWidths[index] : -1);
  }
  const std::vector<std::int32_t> widths = SplitSubColWidths(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(share, 0, 2147483647)),
      last - from + 1, given);
  for (std::int32_t j = from; j <= last; ++j) {
    const std::int32_t number = j + 1;
    subs.AddCol(widths[static_cast<size_t>(j - from)],
                ValueOnRange(part.FMaskCols, number, col.Hidden ? 0 : 1) != 0,
                ValueOnRange(part.FMaskLevels, number, std::max(0, col.OutlineLevel)));
  }
}

// The body template of a page as a grid: the columns' cells flow in by
// sub-row, each taking the first sub-column the cells above leave free.
void BuildGridBodyTemplate(TRF* run, std::int32_t page, TPartPageRecord& record) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  std::vector<TColSubRows> places(static_cast<size_t>(cols.Count()));
  for (int i = 0; i < cols.Count(); ++i)
    places[static_cast<size_t>(i)].SubCols = std::max(1, cols.GetItem(i)->MaskSubCols);
  std::vector<TCaseGrid> grids;
  for (auto& cross : part.FHors) grids.push_back(CrossCaseGrid(run, *cross));
  std::vector<std::vector<TCrossCell>> crossCells(part.FHors.size());
  const bool scheme = part.FCellDescs && part.FCellDescs->Count() > 0;
  if (scheme)
    PlaceSchemeCols(run, grids, places, crossCells);
  else
    for (auto& cells : crossCells) cells.push_back(TCrossCell{});
  for (size_t k = 0; k < part.FHors.size(); ++k)
    PlaceCrossCases(run, *part.FHors[k], grids[k], crossCells[k], places);

  TMaskSubCols& subs = *record.SubCols;
  const size_t slot = static_cast<size_t>(page);
  std::map<std::int32_t, std::vector<int>> placedAt;  // first sub-column -> columns
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (col.PageMaskCols.size() <= slot) col.PageMaskCols.resize(slot + 1, 0);
  }
  for (std::int32_t subRow = 0;; ++subRow) {
    bool started = false;
    for (int i = 0; i < cols.Count(); ++i) {
      TCol& col = *cols.GetItem(i);
      const TColSubRows& place = places[static_cast<size_t>(i)];
      if (!IsOnPage(col, page + 1) || place.First != subRow) continue;
      started = true;
      // Past every cell placed before that covers this sub-row from the
      // running position on.
      std::int32_t position = 0;
      for (;;) {
        const TColSubRows* mover = nullptr;
        if (const auto found = placedAt.find(position); found != placedAt.end())
          for (const int j : found->second)
            if (CoversSubRow(places[static_cast<size_t>(j)], subRow)) {
              mover = &places[static_cast<size_t>(j)];
              break;
            }
        if (!mover) break;
        position += mover->SubCols;
      }
      const std::int32_t last = position + place.SubCols - 1;
      AddGridSubCols(run, subs, col, position, last);
      TVirCellDef def = ColCellDef(col, position);
      def.LastCol = last;
      def.FirstLevel = subRow;
      def.LastLevel = place.Kind == chtFix ? place.Last : subRow;
      def.HeightType = place.Kind;
      record.BodyRow->AddCell(def);
      placedAt[position].push_back(i);
      col.PageMaskCols[slot] = position;
    }
    if (!started) break;
  }
  FinishBodyTemplate(run, record);
}

void BuildTextTemplate(TRF* run, std::int32_t page, TPartPageRecord& record) {
  TGrpRows& rows = PageGrpRows(run, page);
  delete record.TextRow;
  record.TextRow = NewPageTemplate(run, record).release();
  TVirCellDef def;
  def.FirstCol = 0;
  def.LastCol = std::max(0, record.SubCols->Count() - 1);
  def.Props = &run->FCurPart->FTextCellProps;
  def.Text = &rows.TextRowText;
  def.Source = &rows.TextRowText;
  record.TextRow->AddCell(def);
  record.TextRow->FinishLayout();
}

}  // namespace

bool PickLegendCols(TRF* run, const TGroupBy& level, std::int32_t& from, std::int32_t& to) {
  if (!level.LegendSet) return false;
  TCols& cols = HPagesCols(run);
  from = level.LegendFrom > 0 ? level.LegendFrom : 1;
  to = level.LegendTo;
  if (to <= 0) {
    to = 0;
    for (int i = 0; i < cols.Count(); ++i) {
      const TCol& col = *cols.GetItem(i);
      if (!col.Visible) continue;
      if ((col.TotalKind != ttNone && col.TotalKind != ttCalcNotShow) || !col.TotalFormat.empty())
        break;
      to = col.VisibleNo;
    }
  }
  return from <= to;
}

namespace {

std::int32_t ColIndex(const TCols& cols, const TCol* col) {
  for (int i = 0; i < cols.Count(); ++i)
    if (cols.GetItem(i) == col) return i;
  return -1;
}

std::int32_t FirstSub(const TCol& col, std::int32_t page) {
  const size_t slot = static_cast<size_t>(page);
  return slot < col.PageMaskCols.size() ? col.PageMaskCols[slot] : 0;
}

// A united header over visible columns on the page: its first and last
// sub-columns; false when none of its columns is there.
bool HeaderSpan(const TCols& cols, std::int32_t first, std::int32_t last, std::int32_t page,
                std::int32_t& firstSub, std::int32_t& lastSub) {
  firstSub = -1;
  for (std::int32_t i = first; i <= last; ++i) {
    const TCol& col = *cols.GetItem(i);
    if (!IsOnPage(col, page + 1)) continue;
    if (firstSub < 0) firstSub = FirstSub(col, page);
    lastSub = FirstSub(col, page) + col.MaskSubCols - 1;
  }
  return firstSub >= 0;
}

// Text reports draw the rule lines a level gives above and below a row;
// an empty rule draws nothing.
void SetTextRules(TRF* run, TVirRow& row, const std::array<std::string, 2>& rules) {
  if (run->FRepType != rtText) return;
  row.WriteTopRule = !rules[0].empty();
  row.WriteBottomRule = !rules[1].empty();
  row.TopRule = rules[0];
  row.BottomRule = rules[1];
}

void BuildHeadTemplate(TRF* run, std::int32_t page, TPartPageRecord& record, TGroupBy& level,
                       TGrpRows& rows, TGrpRow& grp) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  struct Header {
    TUnionCol* Item;
    std::int32_t First, Last, Top, Height;
  };
  std::vector<Header> headers;
  std::vector<std::int32_t> depth(static_cast<size_t>(cols.Count()), 0);
  for (int u = 0; u < part.FUnionCols.Count(); ++u) {
    TUnionCol& item = *part.FUnionCols.GetItem(u);
    const std::int32_t first = ColIndex(cols, item.FirstCol);
    const std::int32_t last = ColIndex(cols, item.LastCol);
    if (first < 0 || last < 0) continue;
    if (last < first) {
      LirnError(run, recBadColSpan, {Variant(item.FirstCol->FieldName), Variant(item.LastCol->FieldName)},
                false);
      return;
    }
    const std::int32_t height = std::max(1, item.SubRows);
    std::int32_t top = 0;
    for (std::int32_t i = first; i <= last; ++i) top = std::max(top, depth[static_cast<size_t>(i)]);
    for (std::int32_t i = first; i <= last; ++i) depth[static_cast<size_t>(i)] = top + height;
    headers.push_back({&item, first, last, top, height});
  }
  std::int32_t total = 1;
  for (int i = 0; i < cols.Count(); ++i)
    if (IsOnPage(*cols.GetItem(i), page + 1)) total = std::max(total, depth[static_cast<size_t>(i)] + 1);
  grp.HeadRow = NewPageTemplate(run, record);
  TVirRow& row = *grp.HeadRow;
  row.LevelCount = static_cast<std::int16_t>(total - 1);
  const auto& execute = LirnServices().ExecuteFormat;
  const std::int32_t firstWidth = run->FHPages->Pages.front().Width;
  const std::int32_t pageWidth = run->FHPages->Pages[static_cast<size_t>(page)].Width;
  for (std::int32_t r = 0; r < total; ++r) {
    for (int i = 0; i < cols.Count(); ++i) {
      TCol& col = *cols.GetItem(i);
      bool headerHere = false;
      for (const Header& header : headers) {
        if (header.First != i || header.Top != r) continue;
        std::int32_t firstSub = 0, lastSub = 0;
        if (!HeaderSpan(cols, header.First, header.Last, page, firstSub, lastSub)) continue;
        std::string& text = rows.Texts.emplace_back();
        if (header.Item->HeadText && execute)
          text = execute(run, header.Item->HeadText, pageWidth, firstWidth, 2147483647, 0, nullptr,
                         -1);
        TVirCellDef def;
        def.FirstCol = firstSub;
        def.LastCol = lastSub;
        def.FirstLevel = r;
        def.LastLevel = r + header.Height - 1;
        def.HeightType = chtFix;
        // The head shows what it inherits from its columns when its row is
        // written; until then its own properties.
        header.Item->EffectiveProps = header.Item->Props;
        def.Props = &header.Item->EffectiveProps;
        def.Text = &text;
        def.Source = header.Item;
        row.AddCell(def);
        headerHere = true;
      }
      (void)headerHere;
      if (!IsOnPage(col, page + 1) || depth[static_cast<size_t>(i)] != r) continue;
      TVirCellDef def = ColCellDef(col, FirstSub(col, page));
      def.Text = &col.HeadCellText;
      def.FirstLevel = r;
      def.LastLevel = total - 1;
      def.HeightType = r == total - 1 ? chtByVal : chtToEnd;
      row.AddCell(def);
    }
  }
  SetTextRules(run, row, level.HeadSeps);
  row.FinishLayout();
}

void BuildNumColsTemplate(TRF* run, std::int32_t page, TPartPageRecord& record,
                          TGroupBy& level, TGrpRows& rows, TGrpRow& grp) {
  TCols& cols = HPagesCols(run);
  grp.NumColsRow = NewPageTemplate(run, record);
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!IsOnPage(col, page + 1)) continue;
    TVirCellDef def = ColCellDef(col, FirstSub(col, page));
    def.Text = &rows.Texts.emplace_back(IntToStr(col.VisibleNo));
    TCellProp& props = rows.Props.emplace_back();
    MergeCellProps(run, props, col.Props, level.NumColsProps);
    props.HAlign = haCenter;
    def.Props = &props;
    grp.NumColsRow->AddCell(def);
  }
  SetTextRules(run, *grp.NumColsRow, level.NumColsSeps);
  grp.NumColsRow->FinishLayout();
}

void BuildTotalsTemplate(TRF* run, std::int32_t page, TPartPageRecord& record, TGroupBy& level,
                         TGrpRows& rows, TGrpRow& grp) {
  TCols& cols = HPagesCols(run);
  grp.TotalsRow = NewPageTemplate(run, record);
  TVirRow& row = *grp.TotalsRow;
  std::int32_t from = 0, to = 0;
  const bool legend = PickLegendCols(run, level, from, to);
  // Where the legend lies on this page: the sub-columns of the range's
  // columns that are on it.
  std::int32_t legendFirst = -1, legendLast = -1;
  const TCol* legendLeft = nullptr;   // the range's first column on this page
  const TCol* legendRight = nullptr;  // and its last
  if (legend)
    for (int i = 0; i < cols.Count(); ++i) {
      const TCol& col = *cols.GetItem(i);
      if (!IsOnPage(col, page + 1) || col.VisibleNo < from || col.VisibleNo > to) continue;
      if (legendFirst < 0) {
        legendFirst = FirstSub(col, page);
        legendLeft = &col;
      }
      legendLast = FirstSub(col, page) + col.MaskSubCols - 1;
      legendRight = &col;
    }
  rows.LegendProps = level.LegendProps;
  bool legendPlaced = legendFirst < 0;
  const auto placeLegend = [&] {
    TVirCellDef def;
    def.FirstCol = legendFirst;
    def.LastCol = legendLast;
    // A text report keeps the separators of the columns at the legend's
    // edges, so that its text stays clear of the next column's as in every
    // other row.
    def.LeftSepWidth = legendLeft->SepLeftLen;
    def.LeftSep = legendLeft->SepLeft;
    def.RightSepWidth = legendRight->SepRightLen;
    def.RightSep = legendRight->SepRight;
    def.Props = &rows.LegendProps;
    def.Text = &rows.LegendText;
    def.Source = &rows.LegendText;
    row.AddCell(def);
    legendPlaced = true;
  };
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!IsOnPage(col, page + 1)) continue;
    if (legend && col.VisibleNo >= from && col.VisibleNo <= to) continue;
    if (!legendPlaced && FirstSub(col, page) > legendLast) placeLegend();
    row.AddCell(ColCellDef(col, FirstSub(col, page)));
  }
  if (!legendPlaced) placeLegend();
  SetTextRules(run, row, level.TailSeps);
  row.FinishLayout();
}

void BuildPageTemplates(TRF* run, std::int32_t page) {
  TPartPageRecord* record = HPagesRecord(run, page);
  if (!record) return;
  if (!record->SubCols) record->SubCols = new TMaskSubCols;
  record->SubCols->Clear();
  delete record->BodyRow;
  record->BodyRow = NewPageTemplate(run, *record).release();
  if (BodyHasSubRows(*run->FCurPart))
    BuildGridBodyTemplate(run, page, *record);
  else
    BuildBodyTemplate(run, page, *record);
  record->TableWidth = run->FHPages->Pages[static_cast<size_t>(page)].Width;
  BuildTextTemplate(run, page, *record);
  TGrpRows& rows = PageGrpRows(run, page);
  TGroupBys& levels = run->FCurPart->FGroupBys;
  rows.Items.clear();
  rows.Items.resize(static_cast<size_t>(levels.Count()));
  rows.Texts.clear();
  rows.Props.clear();
  for (int l = 0; l < levels.Count(); ++l) {
    TGroupBy& level = *levels.GetItem(l);
    TGrpRow& grp = rows.Items[static_cast<size_t>(l)];
    if (level.HeadShown || level.ShowHeadInTail)
      BuildHeadTemplate(run, page, *record, level, rows, grp);
    if (level.ShowNumCols) BuildNumColsTemplate(run, page, *record, level, rows, grp);
    if (level.TailShown || level.ShowTotalInHead)
      BuildTotalsTemplate(run, page, *record, level, rows, grp);
  }
}

// The last sub-column (a count from the left) of a column on the first page.
std::int32_t EndOnFirstPage(const TCol& col) { return FirstSub(col, 0) + col.MaskSubCols; }

void ResolveFrozenAndTitleCols(TRF* run) {
  if (run->FRepType != rtHExcel && run->FRepType != rtFlatODS) return;
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  bool frozenFound = false;
  std::int32_t frozen = 0;
  if (part.FFreezeCols < 0) {
    if (const TCol* col = FindCol(cols, part.FFreezeColsName); col && IsOnPage(*col, 1)) {
      frozen = EndOnFirstPage(*col);
      frozenFound = true;
    }
  } else if (part.FFreezeCols > 0) {
    if (const TCol* col = GetVisibleColOnPage(cols, part.FFreezeCols, 1);
        col && col->VisibleNo > 0) {
      frozen = EndOnFirstPage(*col);
      frozenFound = true;
    }
  }
  if (frozenFound) {
    run->FFreezeColsSaved = frozen;
    if (run->FFreezeCols < 0) run->FFreezeCols = frozen;
  }
  if (!part.FThroughColsGiven) return;
  std::string range = part.FThroughColsRange;
  if (range.empty()) {
    const TCol* first = FindCol(cols, part.FThroughColsFirst);
    const TCol* last = FindCol(cols, part.FThroughColsLast);
    if (first && last && IsOnPage(*first, 1) && IsOnPage(*last, 1)) {
      const std::int32_t from = FirstSub(*first, 0);
      const std::int32_t to = EndOnFirstPage(*last);
      if (to >= from + 1) range = "$" + ExcelColName(from + 1) + ":$" + ExcelColName(to);
    }
  }
  run->FPrintTitleColsPending = range;
  if (!run->FPrintTitleColsSet) {
    run->FPrintTitleCols = range;
    run->FPrintTitleColsSet = !range.empty();
  }
}

// A row-spanned column merges its cell on every page: it keeps the body
// cell of each page, which the output pass restarts at each run. Slots of
// pages the column is not on stay empty. A text row gives the cell every
// line of the row, so that its text flows down the run's rows line by line
// and blanks keep the column's place where the text has ended.
void KeepRowSpanCells(TRF* run) {
  TCols& cols = HPagesCols(run);
  const size_t pages = static_cast<size_t>(run->FHPages->Count());
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.SpanPageCells.assign(col.RowSpanKind == rstSpan ? pages : 0, nullptr);
    for (size_t page = 0; page < col.SpanPageCells.size(); ++page) {
      const TPartPageRecord* record = HPagesRecord(run, static_cast<std::int32_t>(page));
      TVirCell* cell = record && record->BodyRow ? record->BodyRow->FindCellBySource(&col) : nullptr;
      if (cell && run->FRepType == rtText) cell->HeightType = chtToEnd;
      col.SpanPageCells[page] = cell;
    }
  }
}

// The templates of a page go with it: no column may keep its cell.
void DropRowSpanCellsOfPage(TRF* run, std::int32_t page) {
  for (int p = 0; p < run->FParts->Count(); ++p) {
    TCols& cols = run->FParts->GetItem(p)->FCols;
    for (int i = 0; i < cols.Count(); ++i) {
      std::vector<TVirCell*>& cells = cols.GetItem(i)->SpanPageCells;
      if (cells.size() > static_cast<size_t>(page)) cells.resize(static_cast<size_t>(page));
    }
  }
}

}  // namespace

void LayoutPages(TRF* run) {
  if (!run->FCurPart) return;
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  const TLirnServices& services = LirnServices();
  const auto step = [run](const std::function<void(TRF*)>& fn) {
    if (fn) fn(run);
  };
  if (part.FHasHotRefsInCross) step(services.ApplySpecFields);
  if (part.FHasHotHeads) step(services.ResolveHotRefs);
  // Field references of united headers resolve once per output pass: at its
  // start the first record is still pending.
  if (run->FFirstRecord && part.FUnionCols.Count() > 0) step(services.ResolveFieldRefs);
  if (part.FHasNumHeads) step(services.ResolveNumRefs);
  bool fits = false;
  for (int i = 0; i < cols.Count(); ++i) fits = fits || cols.GetItem(i)->FitMask;
  if (fits) FitToMaskGrid(run);
  DistributeColumns(run);
  StretchColumns(run);
  for (std::int32_t page = 0; page < run->FHPages->Count(); ++page)
    BuildPageTemplates(run, page);
  if (part.FRowSpansOn) KeepRowSpanCells(run);
  ResolveFrozenAndTitleCols(run);
}

// ---- Joining -------------------------------------------------------------------------

void FlushPages(TRF* run, bool finish) {
  THLirnPages& pages = *run->FHPages;
  if (pages.Count() > 0) {
    TRepLines& first = PageLines(run, 0);
    for (std::int32_t p = 1; p < pages.Count(); ++p) {
      THLirnPage& page = pages.Pages[static_cast<size_t>(p)];
      if (page.TableOpenRequested)
        OpenPageTable(run, 0, 0);
      else
        ClosePageTable(run, 0);
      if (page.Lines) first.AppendFrom(*page.Lines);
      THLirnPage& head = pages.Pages.front();
      head.TableOpen = page.TableOpen;
      head.Rows += page.Rows;
    }
    while (pages.Count() > 1) {
      if (run->FParts) {
        DropRowSpanCellsOfPage(run, pages.Count() - 1);
        RemovePageRecords(run, pages.Count() - 1);
      }
      pages.Pages.pop_back();
    }
  }
  if (finish)
    if (const auto& end = LirnServices().FinishDocument) end(run);
}

// ---- Start-up -------------------------------------------------------------------------

namespace {

void InitializeQelLirnHPages() {
  TLirnServices& services = LirnServices();
  services.LayoutPages = &LayoutPages;
  services.StretchColumns = &StretchColumns;
  services.FlushPages = &FlushPages;
  services.MarkThroughAndEmptyCols = &MarkThroughAndEmptyCols;
}

[[maybe_unused]] const bool qelLirnHPagesRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_HPages", &InitializeQelLirnHPages, nullptr});

}  // namespace

}  // namespace qel
