/*
 * Handles the files, folders and registry values of a report run. Names are held in code page 1251
 * and turned into UTF-8 just before a direct system call such as open, mkdir or lstat.
 * MakeTempFileName builds its folder with JoinFolderPath and creates the file at once, while
 * UserReportFolder makes its folder first and then checks it. Saving a history reads the numbered
 * values into a vector, changes that and writes it back. Some functions report failure as false
 * and others by EInOutError, so a caller must know which it uses.
 */
#include "report/engine/qelLirn_Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <random>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {

namespace {

bool IsFolderSeparator(char c) { return c == '/' || c == '\\'; }

// An empty folder gives "/", the root, so a caller must rule out an empty name where that matters.
std::string WithFinalSeparator(const std::string& folder) {
  if (!folder.empty() && IsFolderSeparator(folder.back())) return folder;
  return folder + "/";
}

// Upper-case hexadecimal digits of value, as few as it needs.
std::string UpperHex(std::uint32_t value) { return IntToHex(std::uint64_t{value}, 1); }

// One generator, seeded at the first call, serves the later calls too. The upper bound keeps the
// number within eight hexadecimal digits.
std::uint32_t RandomNameNumber() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::uint32_t>(0, 2147483646u)(generator);
}

// The part of an entry before the first separator, folded unless case counts.
std::string HistoryKey(const std::string& entry, const std::string& separator, bool caseSensitive) {
  // An empty or absent separator makes the whole entry its key. With "=" as separator, "Day=1" and
  // "DAY=2" share a key unless case counts.
  const size_t at = separator.empty() ? std::string::npos : entry.find(separator);
  const std::string key = entry.substr(0, at);
  return caseSensitive ? key : AnsiUpperCase(key);
}

std::string ValueName(const std::string& prefix, size_t number) { return prefix + std::to_string(number); }

std::vector<std::string> ReadHistory(TRegistry& registry, const std::string& prefix, std::int32_t count) {
  std::vector<std::string> entries;
  for (std::int32_t i = 1; i <= count; ++i) {
    std::string value = registry.ReadString(ValueName(prefix, static_cast<size_t>(i)));
    // Empty values are skipped, so an entry's place in the vector can differ from the number of
    // its value.
    if (!value.empty()) entries.push_back(std::move(value));
  }
  return entries;
}

}  // namespace

// ---- Files and folders ------------------------------------------------------------

bool LoadFileToStr(std::string& text, const std::string& name) {
  if (name.empty()) return false;
  try {
    text = FileToString(name);
    return true;
  } catch (const EInOutError&) {
    return false;
  }
}

bool SaveStrToFile(const std::string& name, const std::string& text) {
  // A link at the name is replaced, never written through to its target.
  struct stat link {};
  const std::string systemName = Cp1251ToUtf8(name);
  if (::lstat(systemName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) ::unlink(systemName.c_str());
  StringToFile(name, text);
  return true;
}

bool FileAccessible(const std::string& name, std::int32_t mode) {
  if (!FileExists(name)) return false;
  int flags = 0;
  switch (mode) {
    case 0:
    case 1: flags = O_RDONLY; break;
    case 2: flags = O_WRONLY; break;
    case 3: flags = O_RDWR; break;
    default: return false;
  }
  // Really opening the file lets the system apply rights and read-only mounts. Without O_CREAT or
  // O_TRUNC its content stays as it is.
  const int fd = ::open(Cp1251ToUtf8(name).c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string FileNameAsIs(const std::string& text) { return text; }

std::string FileNameOfMarked(const std::string& marked) {
  if (!HasSQLData(marked)) return marked;
  std::string name;
  std::vector<bool> fromData;  // character by character
  ForEachMarkedPiece(marked, [&](const std::string& piece, bool data) {
    for (char c : piece) {
      // A zero character would end the name early in a system call that takes a C string.
      if (data && (IsFolderSeparator(c) || c == '?' || c == '\0')) c = '_';
      name += c;
      fromData.push_back(data);
    }
  });
  // Each name between separators made of dots alone, data among them,
  // loses the dots of data.
  for (size_t start = 0; start <= name.size();) {
    // Only separators of the template are left by now, so each stretch between them is one folder
    // or file name. A data value ".." after "rep/" gives "rep/__", while "..a" stays as it is.
    size_t end = start;
    while (end < name.size() && !IsFolderSeparator(name[end])) ++end;
    const bool dots = end > start && name.find_first_not_of('.', start) >= end;
    const bool data = std::find(fromData.begin() + static_cast<std::ptrdiff_t>(start),
                                fromData.begin() + static_cast<std::ptrdiff_t>(end), true) !=
                      fromData.begin() + static_cast<std::ptrdiff_t>(end);
    if (dots && data)
      for (size_t i = start; i < end; ++i)
        if (fromData[i]) name[i] = '_';
    start = end + 1;
  }
  return name;
}

std::int32_t CountMaskMarks(const std::string& mask, std::int32_t& first, std::int32_t& last) {
  first = 0;
  last = 0;
  std::int32_t count = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != '?') continue;
    ++count;
    if (first == 0) first = static_cast<std::int32_t>(i + 1);
    last = static_cast<std::int32_t>(i + 1);
  }
  return count;
}

std::string FillMaskMarks(const std::string& mask, std::int32_t number, std::int32_t marks) {
  // The digits zero-padded to `marks` places, read from the left; only as
  // many as the mask has marks are ever needed, so the padding is not built.
  const std::string digits = UpperHex(static_cast<std::uint32_t>(number));
  const std::int64_t width = std::max<std::int64_t>(static_cast<std::int64_t>(digits.size()), marks);
  const std::int64_t zeros = width - static_cast<std::int64_t>(digits.size());
  std::string result = mask;
  std::int64_t next = 0;
  for (char& c : result) {
    if (c != '?') continue;
    // If the mask has more marks than width, the surplus "?" stay in the name.
    if (next == width) break;
    c = next < zeros ? '0' : digits[static_cast<size_t>(next - zeros)];
    ++next;
  }
  return result;
}

std::string TempFolder() { return WithFinalSeparator(GetTempDir()); }

namespace {

std::string ReportFolderBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value is passed over, since the folder would then depend on the current
  // directory.
  if (runtime && runtime[0] == '/') return WithFinalSeparator(Utf8ToCp1251(runtime));
  return TempFolder();
}

// Why the folder may not hold this user's reports; empty when it may.
std::string ReportFolderFault(const std::string& folder) {
  struct stat info {};
  // The name must come without a final separator, because with one lstat would follow a link to
  // its target instead of describing the link.
  if (::lstat(Cp1251ToUtf8(folder).c_str(), &info) != 0)
    return "нет доступа (" + std::to_string(errno) + ")";
  if (!S_ISDIR(info.st_mode)) return "это не каталог";
  if (info.st_uid != ::geteuid())
    return "его владелец - другой пользователь (" + std::to_string(info.st_uid) + ")";
  // The mask covers the rights of group and others: 0755 leaves 055 and is refused, 0700 leaves 0
  // and passes.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
    return std::string("в него могут войти другие пользователи (права ") + mode + ")";
  }
  return {};
}

}  // namespace

std::string UserReportFolder(const std::string& base) {
  const std::string folder = (base.empty() ? ReportFolderBase() : WithFinalSeparator(base)) +
                             "QELLirn-" + std::to_string(::geteuid());
  // mkdir makes only the last level, so the base must exist already. EEXIST is let through because
  // the check below judges a found folder and a new one alike.
  if (::mkdir(Cp1251ToUtf8(folder).c_str(), 0700) != 0 && errno != EEXIST)
    throw EInOutError("Не удалось создать каталог отчетов: " + folder + " (" + std::to_string(errno) + ")",
                      errno);
  // Made now or found: whoever made it must be this user, and only they
  // may enter it, or someone else could take or replace a finished report.
  if (const std::string fault = ReportFolderFault(folder); !fault.empty())
    throw EInOutError("Каталог отчетов " + folder + " не используется: " + fault, EACCES);
  return folder + "/";
}

std::string JoinFolderPath(const std::string& folder, const std::string& sub) {
  if (sub.empty()) return folder;
  std::string result = folder;
  if (!result.empty() && !IsFolderSeparator(result.back())) result += '/';
  result += sub;
  if (!IsFolderSeparator(result.back())) result += '/';
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string MakeTempFileName(const std::string& folder, const std::string& sub,
                             const std::string& prefix, const std::string& ext) {
  // With an empty sub the folder stays as given, so it must bring its own final separator, or
  // prefix would run on from the folder's name.
  const std::string dir = JoinFolderPath(folder, sub);
  if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
    throw EInOutError("Не удалось создать каталог: " + dir, errno);
  // Exclusive creation: a name someone else took (or planted as a link)
  // between choosing and creating it is never opened; another name is tried.
  constexpr int Attempts = 100;
  // Starting with EEXIST lets the loop begin. Only a taken name keeps it going; another error
  // throws at once.
  int error = EEXIST;
  for (int attempt = 0; attempt < Attempts && error == EEXIST; ++attempt) {
    const std::string name = dir + prefix + UpperHex(RandomNameNumber()) + ext;
    const int fd = ::open(Cp1251ToUtf8(name).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Saved at once, since building the message may change errno.
    error = errno;
    if (error != EEXIST)
      throw EInOutError("Не удалось создать файл: " + name + " (" + std::to_string(error) + ")", error);
  }
  throw EInOutError("Не удалось создать файл: " + dir + prefix + "*" + ext, error);
}

void ExpandEnvVars(std::string& text) {
  size_t p = text.find('%');
  while (p != std::string::npos) {
    const size_t q = text.find('%', p + 1);
    if (q == std::string::npos) return;
    const std::string value = GetEnvironmentVariable(text.substr(p + 1, q - p - 1));
    size_t resume = q + 1;
    // A variable that is unset or empty leaves %NAME% in the text, and its closing "%" does not
    // open another name.
    if (!value.empty()) {
      text.replace(p, q - p + 1, value);
      // The search goes on behind the inserted value, so a "%" inside it is not expanded in turn
      // and cannot keep the loop running.
      resume = p + value.size();
    }
    p = text.find('%', resume);
  }
}

bool DeleteFolderFiles(const std::string& folder, const std::string& fileMask,
                       const std::string& folderMask, bool removeFolder) {
  // An empty name would make the file-system root the folder.
  if (folder.empty()) return false;
  bool result = true;
  const std::string dir = WithFinalSeparator(folder);
  constexpr int Entries = faAnyFile | faSymLink;
  TSearchRec rec;
  if (!fileMask.empty()) {
    for (int found = FindFirst(dir + fileMask, Entries, rec); found == 0; found = FindNext(rec)) {
      // A link to a folder counts as a file here, so the link itself is deleted and the contents
      // of its target stay.
      const bool isFolder = (rec.Attr & faDirectory) && !(rec.Attr & faSymLink);
      if (!isFolder && !DeleteFile(dir + rec.Name)) result = false;
    }
    FindClose(rec);
  }
  if (!folderMask.empty()) {
    for (int found = FindFirst(dir + folderMask, Entries, rec); found == 0; found = FindNext(rec)) {
      const bool isFolder = (rec.Attr & faDirectory) && !(rec.Attr & faSymLink);
      // Without this the recursion would enter the same folder again or climb to its parent.
      if (!isFolder || rec.Name == "." || rec.Name == "..") continue;
      if (!DeleteFolderFiles(dir + rec.Name, fileMask, folderMask, true)) result = false;
    }
    FindClose(rec);
  }
  // Comes last, when the passes above have emptied the folder as far as the masks reach.
  if (removeFolder && !RemoveDir(dir)) result = false;
  return result;
}

// ---- Registry history ---------------------------------------------------------------

std::vector<std::string> LoadRegHistory(HKEY root, const std::string& keyPath,
                                        const std::string& prefix, std::int32_t count) {
  TRegistry registry;
  registry.SetRootKey(root);
  if (!registry.OpenKey(keyPath, true)) return {};
  return ReadHistory(registry, prefix, count);
}

void SaveRegHistory(HKEY root, const std::string& keyPath, const std::string& prefix,
                    std::int32_t count, bool caseSensitive, const std::string& value,
                    const std::string& separator, bool remove) {
  TRegistry registry;
  registry.SetRootKey(root);
  if (!registry.OpenKey(keyPath, true)) return;
  std::vector<std::string> entries = ReadHistory(registry, prefix, count);
  const std::string key = HistoryKey(value, separator, caseSensitive);
  auto found = entries.begin();
  while (found != entries.end() && HistoryKey(*found, separator, caseSensitive) != key) ++found;
  if (found != entries.end()) {
    // The whole old entry goes, because only its key equals that of value; the text after the
    // separator may differ.
    entries.erase(found);
    if (!remove) entries.insert(entries.begin(), value);
  } else {
    if (remove) return;
    entries.insert(entries.begin(), value);
  }
  // The entries are renumbered from 1. When a new one joins a full history, the oldest lands at
  // count + 1, which ReadHistory does not read, and so drops out.
  for (size_t i = 0; i < entries.size(); ++i) registry.WriteString(ValueName(prefix, i + 1), entries[i]);
  // After a removal the old last value is still there: of three entries two are rewritten, and the
  // third value must go or its entry would appear twice.
  if (remove) registry.DeleteValue(ValueName(prefix, entries.size() + 1));
}

bool DeleteRegKey(HKEY root, const std::string& keyPath) {
  TRegistry registry;
  registry.SetRootKey(root);
  return registry.DeleteKey(keyPath);
}

}  // namespace qel
