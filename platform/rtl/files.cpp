/*
 * Wraps POSIX file calls for a program whose names are windows-1251 text, converting names to
 * UTF-8 on the way in. Existence, folder, copy and search functions answer failures by value,
 * while whole-file functions and TextFileWriter throw EInOutError with the system's code. A search
 * lives in a heap-allocated State owned through TSearchRec::FindHandle: FindFirst lists the
 * candidates once, FindNext tests them one at a time, and FindClose, or reaching the end, frees
 * them. The name functions work on text alone, except ExpandFileName, which asks for the current
 * folder when given a relative name.
 */
#include "platform/rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/process.h"

namespace qel {
namespace {

// Names inside the program are windows-1251; the file system's are UTF-8.
// Every call into the system goes through Fs(), every name coming back
// through the checked conversion.
std::string Fs(const std::string& name) { return Cp1251ToUtf8(name); }

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// The position after the last folder separator (0 when there is none).
size_t NameStart(const std::string& fileName) {
  // Here i is one past the character examined, so the unsigned counter stops at 0 without
  // wrapping. "a/b.txt" gives 2.
  for (size_t i = fileName.size(); i > 0; --i)
    if (IsDelimiter(fileName[i - 1])) return i;
  return 0;
}

// The position of the extension's dot, or npos. A dot that starts the name
// ("..", ".profile") begins no extension.
size_t ExtensionStart(const std::string& fileName) {
  const size_t nameStart = NameStart(fileName);
  const size_t dot = fileName.rfind('.');
  // A dot at or before the name's start belongs to a folder or opens the name: in "a.d/file" the
  // dot is at 1 and the name starts at 4, so there is no extension.
  if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
  return dot;
}

std::string SystemMessage(int error) {
  const char* text = strerrordesc_np(error);  // English whatever the locale
  // The description is null for a number the C library does not know; the number itself is then
  // shown.
  return text ? text : "system error " + std::to_string(error);
}

[[noreturn]] void RaiseInOut(const std::string& what, const std::string& fileName, int error) {
  throw EInOutError(what + " \"" + fileName + "\": " + SystemMessage(error), error);
}

// A file descriptor that closes itself.
class FileHandle {
public:
  // Takes ownership. A negative fd makes an empty handle, so the result of a failed open can be
  // passed in directly and tested afterwards.
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  // Two owners would close the same number twice, and by the second time it could belong to
  // another file.
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Gives the descriptor to the caller, who must close it; the destructor then finds -1 and does
  // nothing.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now; answers the error of close, 0 when it went well.
  int Close() {
    int error = 0;
    if (fd_ >= 0 && close(fd_) != 0) error = errno;
    // Forgotten even when close failed: Linux has released the number by then, and closing it
    // again could hit a file opened since.
    fd_ = -1;
    return error;
  }

private:
  int fd_;
};

// The mode counts only when flags hold O_CREAT, and the process umask is taken off it. O_CLOEXEC
// keeps the descriptor out of programs started later.
int OpenFile(const std::string& fileName, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = open(Fs(fileName).c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all bytes; answers 0 or the error.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // The system may take fewer bytes than offered: if 60 of 100 are written, the next turn offers
    // the 40 that remain.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Reads the rest of the file; answers 0 or the error.
int ReadAll(int fd, std::string& contents) {
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // Only 0 means the end of the file; a short read just leads to another turn.
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
}

// The flags decide what happens to existing contents: O_TRUNC drops them, O_APPEND writes after
// them.
void WriteWholeFile(const std::string& fileName, const std::string& contents, int flags) {
  FileHandle file(OpenFile(fileName, O_WRONLY | O_CREAT | flags));
  if (!file) RaiseInOut("Cannot create file", fileName, errno);
  int error = WriteAll(file.get(), contents.data(), contents.size());
  // Closed explicitly because a delayed write error can surface here, and the destructor would
  // swallow it. After a failed write the first error is kept and the destructor closes.
  if (error == 0) error = file.Close();
  if (error != 0) RaiseInOut("Cannot write file", fileName, error);
}

// A system time as the library's date-time in local time, to the millisecond.
TDateTime LocalDateTime(const timespec& time) {
  tm local;
  localtime_r(&time.tv_sec, &local);
  // The offset is the one in force at that moment, summer time included, not today's. Adding it
  // turns UTC seconds into local clock seconds, so dividing by the day length gives local days.
  const double seconds = static_cast<double>(time.tv_sec + local.tm_gmtoff);
  // Integer division cuts to whole milliseconds: 1999999 ns becomes 1.
  const double milliseconds = static_cast<double>(time.tv_nsec / 1000000);
  return UnixDateDelta + (seconds + milliseconds / 1000) / SecsPerDay;
}

// Follows links. False stands for any failure, not just a missing file, and info may be read only
// after true.
bool StatFile(const std::string& fileName, struct stat& info) {
  return stat(Fs(fileName).c_str(), &info) == 0;
}

bool HasWildcards(const std::string& mask) {
  return mask.find_first_of("*?") != std::string::npos;
}

bool MatchFrom(const char* name, const char* mask) {
  // Iterative matching with one back-tracking point for the last "*".
  const char* starName = nullptr;
  // Where matching resumes after a mismatch. For "abcbd" against "a*bd", the "*" first takes
  // nothing, "bc" fails against "bd", and the star grows by one character at a time until "bd"
  // fits. Going back to an earlier star is never needed, since the later one can absorb the same
  // characters.
  const char* starMask = nullptr;
  while (*name) {
    if (*mask == '*') {
      starMask = ++mask;
      starName = name;
    } else if (*mask == '?' || *mask == *name) {
      ++mask;
      ++name;
    } else if (starMask) {
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  // With the name used up, only stars may remain in the mask: "ab" matches "ab*" but not "ab?".
  return *mask == '\0';
}

// Travels in the same int as the errno values ListCandidates passes back from opening the folder.
constexpr int kNoMoreFiles = 18;

}  // namespace

// ---------------------------------------------------------------------------
// Existence and folders

bool FileExists(const std::string& fileName) {
  struct stat info;
  return StatFile(fileName, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& dir) {
  struct stat info;
  return !dir.empty() && StatFile(dir, info) && S_ISDIR(info.st_mode);
}

bool CreateDir(const std::string& dir) { return mkdir(Fs(dir).c_str(), 0777) == 0; }

// Makes the missing parents first by calling itself. For "/x/y/" the trailing slash goes, "/x" is
// made, then "/x/y"; at "/x" the slash is at 0, so the recursion stops before the root.
bool ForceDirectories(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash)))
    return false;
  // Another process may have made it meanwhile.
  return CreateDir(path) || (errno == EEXIST && DirectoryExists(path));
}

// The system removes only an empty folder.
bool RemoveDir(const std::string& dir) { return rmdir(Fs(dir).c_str()) == 0; }

// Removes a symbolic link itself, not what it points to, and refuses folders.
bool DeleteFile(const std::string& fileName) { return unlink(Fs(fileName).c_str()) == 0; }

bool RenameFile(const std::string& oldName, const std::string& newName) {
  const std::string from = Fs(oldName), to = Fs(newName);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes mean the flag or the call is not supported. Others, such as EEXIST, are final
  // and must not reach the plain rename, which would replace the target.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the atomic test: check, then rename.
  struct stat info;
  // lstat, so that a link pointing nowhere still counts as an existing name.
  if (lstat(to.c_str(), &info) == 0) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists,
              bool keepTime) {
  FileHandle in(OpenFile(source, O_RDONLY));
  struct stat sourceInfo;
  if (!in || fstat(in.get(), &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) return false;

  const mode_t mode = sourceInfo.st_mode & 07777;
  // Remembers whether this call made dest, since only then may a failure delete it.
  bool created = true;
  // O_EXCL joins the existence test and the creation in one step, so a file appearing in between
  // is not overwritten unnoticed.
  FileHandle out(OpenFile(dest, O_WRONLY | O_CREAT | O_EXCL, mode));
  if (!out && errno == EEXIST && !failIfExists) {
    created = false;
    // Opened without O_TRUNC: the contents must survive until the check below has shown that dest
    // is not the source.
    out.Reset(OpenFile(dest, O_WRONLY));
  }
  if (!out) return false;
  struct stat destInfo;
  if (fstat(out.get(), &destInfo) != 0 ||
      (destInfo.st_dev == sourceInfo.st_dev && destInfo.st_ino == sourceInfo.st_ino))
    return false;  // truncating the destination would destroy the source

  bool ok = created || ftruncate(out.get(), 0) == 0;
  char buffer[65536];
  while (ok) {
    ssize_t n = read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(out.get(), buffer, static_cast<size_t>(n)) == 0;
  }
  if (ok) {
    // Set after the last write, which would otherwise move the modification time again, and before
    // Close, because futimens needs the open descriptor.
    const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (keepTime) futimens(out.get(), times);  // a failure here loses no data
    ok = out.Close() == 0;
  }
  // A half-written new file is removed; one that existed before stays, though its old contents are
  // already gone.
  if (!ok && created) unlink(Fs(dest).c_str());
  return ok;
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat firstInfo, secondInfo;
  // An inode number is unique only within its device, so both must agree.
  return StatFile(first, firstInfo) && StatFile(second, secondInfo) &&
         firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

TDateTime FileAge(const std::string& fileName) {
  struct stat info;
  // A folder also gives -1, like a name that cannot be read.
  if (!StatFile(fileName, info) || S_ISDIR(info.st_mode)) return -1;
  return LocalDateTime(info.st_mtim);
}

std::int64_t FileSize(const std::string& fileName) {
  struct stat info;
  if (!StatFile(fileName, info) || S_ISDIR(info.st_mode)) return -1;
  return info.st_size;
}

// ---------------------------------------------------------------------------
// Names

std::string ExtractFilePath(const std::string& fileName) {
  return fileName.substr(0, NameStart(fileName));
}

std::string ExtractFileDir(const std::string& fileName) {
  // "/etc/hosts" gives "/etc", while "/hosts" gives "/".
  size_t end = NameStart(fileName);
  // The root keeps its separator; any other folder loses it.
  if (end > 1 && IsDelimiter(fileName[end - 1])) --end;
  return fileName.substr(0, end);
}

std::string ExtractFileName(const std::string& fileName) {
  return fileName.substr(NameStart(fileName));
}

std::string ExtractFileExt(const std::string& fileName) {
  const size_t dot = ExtensionStart(fileName);
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// The extension is appended as given, so it must bring its own dot; an empty one strips the old.
// "a/b.txt" with ".bak" gives "a/b.bak".
std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  const size_t dot = ExtensionStart(fileName);
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + extension;
}

// An empty path comes back as the separator alone, which names the root rather than the current
// folder.
std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsDelimiter(path.back())) return path;
  return path + PathDelim;
}

// Drops one separator at most, and turns "/" into an empty text.
std::string ExcludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsDelimiter(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::string ExpandFileName(const std::string& fileName) {
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  // Noted before the pieces are split, which loses a trailing slash. An empty name counts too, so
  // it yields the current folder with a slash at its end.
  const bool endsWithDelimiter = name.empty() || name.back() == '/';
  // From "/home/u", the name "..\x\.\y" becomes "/home/u/../x/./y", and the loop below reduces it
  // to "/home/x/y".
  if (name.empty() || name[0] != '/') name = IncludeTrailingPathDelimiter(GetCurrentDir()) + name;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to remove, so ".." stays there.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  if (result.empty() || endsWithDelimiter) result += '/';
  return result;
}

std::string GetCurrentDir() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE only says the buffer is too small, so it is doubled and the call repeated.
    if (errno != ERANGE) throw EOSError("Cannot read the current folder: " + SystemMessage(errno), errno);
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return Utf8ToCp1251(buffer);
}

// Changes the folder of the whole process: relative names in other threads resolve differently
// from then on.
bool SetCurrentDir(const std::string& dir) { return chdir(Fs(dir).c_str()) == 0; }

// ---------------------------------------------------------------------------
// Searching folders

struct TSearchRec::State {
  std::string dir;                 // with its trailing separator, or empty
  std::vector<std::string> names;  // the candidates, in order
  // Index of the first name not yet tried.
  size_t next = 0;
  // The attributes the caller asked for, tested in Qualifies.
  int attr = 0;
};

// "readme" fails against "*.*" directly for want of a dot; the second try drops ".*" and matches
// it against "*".
bool MatchesMask(const std::string& fileName, const std::string& mask) {
  if (MatchFrom(fileName.c_str(), mask.c_str())) return true;
  // "name.*" also stands for "name" without an extension.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
      fileName.find('.') == std::string::npos)
    return MatchFrom(fileName.c_str(), mask.substr(0, mask.size() - 2).c_str());
  return false;
}

namespace {

// The candidates of a search: every name of the folder that matches, or the
// one name itself when the mask has no wildcard. Answers 0 or the error.
int ListCandidates(TSearchRec::State& state, const std::string& mask) {
  // Without a wildcard the folder is not read. Whether the name exists shows later, when Qualifies
  // examines it, so a missing file ends as "no more files".
  if (!HasWildcards(mask)) {
    if (!mask.empty()) state.names.push_back(mask);
    return 0;
  }
  DIR* folder = opendir(state.dir.empty() ? "." : Fs(state.dir).c_str());
  if (!folder) return errno;
  while (dirent* entry = readdir(folder)) {
    std::string name;
    if (TryUtf8ToCp1251(entry->d_name, name) && MatchesMask(name, mask))
      state.names.push_back(std::move(name));
  }
  closedir(folder);
  // readdir promises no order, so sorting makes results repeatable.
  std::sort(state.names.begin(), state.names.end());
  return 0;
}

bool IsHiddenName(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name != "..";
}

// Fills rec from the entry `name` when it qualifies for the search.
bool Qualifies(const TSearchRec::State& state, const std::string& name, TSearchRec& rec) {
  const std::string path = Fs(state.dir + name);
  struct stat info;
  // lstat first, to see a link as a link; the branch below decides whether info is replaced by the
  // target's data.
  if (lstat(path.c_str(), &info) != 0) return false;  // gone meanwhile
  int attr = faArchive;
  if (S_ISLNK(info.st_mode)) {
    // The link is reported itself: size and time stay its own, and only the folder bit comes from
    // its target.
    if (state.attr & faSymLink) {
      attr |= faSymLink;
      struct stat target;
      if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attr |= faDirectory;
    } else if (stat(path.c_str(), &info) != 0) {
      return false;  // a link to nothing
    }
  }
  if (S_ISDIR(info.st_mode))
    attr |= faDirectory;
  else if (!S_ISREG(info.st_mode) && !(attr & faSymLink))
    attr |= faSysFile;
  if (IsHiddenName(name)) attr |= faHidden;
  // Looks at the owner's write bit alone, not at whether this process could write.
  if (!(info.st_mode & S_IWUSR)) attr |= faReadOnly;

  constexpr int kSpecial = faHidden | faSysFile | faVolumeId | faDirectory;
  // Rejects an entry with a special bit that was not requested. A writable ".git" folder has 0x32;
  // asking for 0x10 leaves 0x02, hidden, so it is skipped. Read-only, archive and link bits never
  // exclude.
  if (attr & kSpecial & ~state.attr) return false;

  // Filled only once the entry has passed, so rejected ones leave rec untouched.
  rec.Name = name;
  rec.Attr = attr;
  rec.Size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
  rec.Time = LocalDateTime(info.st_mtim);
  return true;
}

}  // namespace

int FindFirst(const std::string& path, int attr, TSearchRec& rec) {
  // The old handle is overwritten, not freed: a search still open in rec must be ended with
  // FindClose first.
  rec.FindHandle = nullptr;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  auto state = std::make_unique<TSearchRec::State>();
  state->dir = path.substr(0, nameStart);
  state->attr = attr;
  if (int error = ListCandidates(*state, path.substr(nameStart))) return error;
  // From here rec owns the state. Until now the unique_ptr freed it if listing failed, leaving the
  // handle null.
  rec.FindHandle = state.release();
  return FindNext(rec);
}

int FindNext(TSearchRec& rec) {
  TSearchRec::State* state = rec.FindHandle;
  if (!state) return kNoMoreFiles;
  while (state->next < state->names.size()) {
    // The index moves on before the test, so a rejected name is not tried again.
    if (Qualifies(*state, state->names[state->next++], rec)) return 0;
  }
  // Leaves a null handle, so further calls keep answering kNoMoreFiles.
  FindClose(rec);
  return kNoMoreFiles;
}

void FindClose(TSearchRec& rec) {
  delete rec.FindHandle;
  rec.FindHandle = nullptr;
}

// ---------------------------------------------------------------------------
// Whole files

std::string FileToString(const std::string& fileName) {
  FileHandle file(OpenFile(fileName, O_RDONLY));
  if (!file) RaiseInOut("Cannot open file", fileName, errno);
  std::string contents;
  struct stat info;
  // The size only saves reallocations. ReadAll goes on to the real end, so files that report 0 or
  // grow meanwhile are still read.
  if (fstat(file.get(), &info) == 0 && info.st_size > 0)
    contents.reserve(static_cast<size_t>(info.st_size));
  if (int error = ReadAll(file.get(), contents)) RaiseInOut("Cannot read file", fileName, error);
  return contents;
}

void StringToFile(const std::string& fileName, const std::string& contents) {
  WriteWholeFile(fileName, contents, O_TRUNC);
}

void AppendStringToFile(const std::string& fileName, const std::string& contents) {
  // With O_APPEND the system moves to the current end at each write, even when another process is
  // appending too.
  WriteWholeFile(fileName, contents, O_APPEND);
}

// ---------------------------------------------------------------------------
// Text files

TextFileWriter::TextFileWriter(const std::string& fileName, Mode mode, Access access)
    : fileName_(fileName) {
  int flags = O_WRONLY | O_CREAT | (mode == Mode::Append ? O_APPEND : 0);
  if (access == Access::Any) {
    if (mode == Mode::Rewrite) flags |= O_TRUNC;
    fd_ = OpenFile(fileName, flags);
    if (fd_ < 0) RaiseInOut("Cannot open file", fileName, errno);
    return;
  }
  // Nothing is truncated before the file is known to be ours; a FIFO planted
  // under the name must not block the open.
  FileHandle file(OpenFile(fileName, flags | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file) RaiseInOut("Cannot open file", fileName, errno);
  struct stat info;
  if (fstat(file.get(), &info) != 0) RaiseInOut("Cannot open file", fileName, errno);
  // These checks use the open descriptor, not the name, so they hold for the very file that will
  // be written.
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1)
    throw EInOutError("Cannot open file \"" + fileName + "\": not a file of this user", EACCES);
  // Takes the place of O_TRUNC, now that the checks have passed.
  if (mode == Mode::Rewrite && ftruncate(file.get(), 0) != 0)
    RaiseInOut("Cannot open file", fileName, errno);
  // Non-blocking mode was needed only for the open; later writes should wait as usual.
  fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  // Ownership passes last. Until here FileHandle closes the file on each throw, as the destructor
  // of an object whose constructor throws does not run.
  fd_ = file.Release();
}

TextFileWriter::~TextFileWriter() {
  if (fd_ >= 0) close(fd_);
}

void TextFileWriter::Write(const std::string& text) {
  if (fd_ < 0) throw EInOutError("File not open \"" + fileName_ + "\"", EBADF);
  if (int error = WriteAll(fd_, text.data(), text.size()))
    RaiseInOut("Cannot write file", fileName_, error);
}

// Text and line end are joined first, so they are offered to the system in one write.
void TextFileWriter::WriteLn(const std::string& text) { Write(text + '\n'); }

void TextFileWriter::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before closing, so that after a throw neither the destructor nor a second Close
  // touches the number again.
  fd_ = -1;
  if (close(fd) != 0) RaiseInOut("Cannot write file", fileName_, errno);
}

namespace {

// A folder of this user that nobody else can write; with `ownName` the
// name itself must be the folder (a link there is somebody's trap), and a
// folder of this user with a looser mode is closed to others.
bool IsOwnFolder(const std::string& dir, bool ownName) {
  struct stat info;
  const std::string path = Fs(dir);
  if ((ownName ? lstat(path.c_str(), &info) : stat(path.c_str(), &info)) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  // Mode 0755 passes the looser test (0755 & 022 is 0) but not the strict one (055 remains), and
  // is then tightened to 0700.
  if ((info.st_mode & (ownName ? 077 : 022)) == 0) return true;
  return ownName && chmod(path.c_str(), 0700) == 0;
}

// The folder, made if missing, when it is this user's own.
bool OwnFolderAt(const std::string& dir) {
  // The result is ignored because an existing folder also makes it fail; IsOwnFolder gives the
  // verdict in both cases.
  mkdir(Fs(dir).c_str(), 0700);
  return IsOwnFolder(dir, true);
}

std::string CacheHome() {
  std::string dir = GetEnvironmentVariable("XDG_CACHE_HOME");
  // A relative value is passed over, since it would depend on the current folder.
  if (dir.empty() || dir[0] != '/') {
    const std::string home = GetEnvironmentVariable("HOME");
    if (home.empty() || home[0] != '/') return {};
    dir = home + "/.cache";
  }
  mkdir(Fs(dir).c_str(), 0700);
  return dir;
}

}  // namespace

std::string GetOwnTempDir(const std::string& name) {
  try {
    const std::string temp = GetTempDir();
    if (IsOwnFolder(temp, false)) return temp;
    // Joined without a separator, so this relies on GetTempDir ending with one. The user id keeps
    // users of a shared folder from colliding.
    const std::string inTemp = temp + name + "-" + std::to_string(geteuid());
    if (OwnFolderAt(inTemp)) return inTemp + "/";
    const std::string cache = CacheHome();
    if (!cache.empty() && OwnFolderAt(cache + "/" + name)) return cache + "/" + name + "/";
  } catch (const EConvertError&) {
    // A folder named with what windows-1251 cannot hold is none of these.
  }
  return {};
}

}  // namespace qel
