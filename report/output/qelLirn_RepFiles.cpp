#include "report/output/qelLirn_RepFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_HPages.h"

namespace qel {

// ---- Produced reports -----------------------------------------------------------

bool TReport::DeleteFiles() {
  if (Files.empty()) return true;
  bool all = true;
  for (const std::string& file : Files)
    if (!DeleteFile(file)) all = false;
  if (!Folder.empty() && !RemoveDir(Folder)) all = false;
  State = all ? retDel : retTryDel;
  return all;
}

TReport& TReports::Add() { return *FItems.emplace_back(std::make_unique<TReport>()); }

TReport* TReports::GetItem(int index) const {
  return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

void TReports::Assign(const TReports& source) {
  if (&source == this) return;
  FItems.clear();
  for (const auto& item : source.FItems) {
    TReport& copy = Add();
    copy.Files = item->Files;
    copy.Folder = item->Folder;
    copy.Title = item->Title;
    copy.Shown = item->Shown;
    copy.RepType = item->RepType;
  }
}

void TReports::SetLastFilesDir(const std::string& folder) {
  if (TReport* last = GetLast()) last->Folder = folder;
}

void TReports::AddFileToLast(const std::string& fileName) {
  if (TReport* last = GetLast()) last->Files.push_back(fileName);
}

void AddReportFile(TReports*& list, const std::string& fileName, const std::string& folder,
                   const std::string& title, bool shown, TRepType type) {
  if (!list) list = new TReports;
  TReport& report = list->Add();
  report.Files.push_back(fileName);
  report.Folder = folder;
  report.Title = title;
  report.Shown = shown;
  report.RepType = type;
}

std::int32_t GetNextReportNumber(const TReports* list) { return list ? list->Count() + 1 : 1; }

void TInputParams::AddParam(const std::string& name, const std::string& value) {
  FItems.push_back({name, value});
}

// ---- Saving -----------------------------------------------------------------------

namespace {

// A new document is written beside its final name and takes that name only
// once it is whole, so that a failed or stopped write leaves neither a
// half-written document nor a damaged earlier one under that name. Only a
// plain file of the user's own, with no second name, is replaced so; any
// other existing file is written in place, as an appended report is.
// A symbolic link at the name is replaced by the document, never written
// through: its target may be anybody's file.
bool ReplacedWhole(const std::string& systemName) {
  struct stat existing {};
  if (::lstat(systemName.c_str(), &existing) != 0) return errno == ENOENT;
  if (S_ISLNK(existing.st_mode)) return true;
  return S_ISREG(existing.st_mode) && existing.st_nlink == 1 && existing.st_uid == ::geteuid() &&
         ::access(systemName.c_str(), W_OK) == 0;
}

// Creates the file that becomes systemName when renamed; -1 when none could
// be made, errno telling why.
int CreateBeside(const std::string& systemName, std::string& besideName) {
  // A link's target lends the new file nothing.
  struct stat existing {};
  const bool replaces = ::lstat(systemName.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  for (int attempt = 0; attempt < 100; ++attempt) {
    besideName = systemName + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int file = ::open(besideName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 && errno == EEXIST) continue;
    if (file >= 0 && replaces) ::fchmod(file, existing.st_mode & 07777);
    return file;
  }
  errno = EEXIST;
  return -1;
}

// Opens the file (from its end with APPEND) and has write put the lines in.
template <class Write>
void WriteFileOfLines(TRF* run, const std::string& fileName, Write write) {
  const bool append = run->FAppend && FileExists(fileName);
  // The system knows the name as the platform's file routines give it, so
  // that a Cyrillic name is the same file for FileExists and DeleteFile.
  const std::string systemName = Cp1251ToUtf8(fileName);
  std::string besideName;
  const bool whole = !append && ReplacedWhole(systemName);
  // An appended report is written from the file's end rather than through
  // O_APPEND, the same for the one writer a report has: the kernel refuses
  // to copy the spooled body into a file opened for appending.
  // A link at the name refuses an appended report (ELOOP) rather than have
  // it write to the link's target.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? 0 : O_TRUNC);
  const int file = whole ? CreateBeside(systemName, besideName) : ::open(systemName.c_str(), flags, 0666);
  if (file < 0) {
    const std::string number = errno == ELOOP ? IntToStr(errno) + " (на месте файла символьная ссылка)"
                                              : IntToStr(errno);
    LirnError(run, recNoOpenFile, {Variant(number), Variant(fileName)}, false);
    return;
  }
  bool written = (!append || ::lseek(file, 0, SEEK_END) >= 0) && write(file);
  int writeError = errno;
  // The close of a written file can fail too (a full disk).
  if (::close(file) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (written && whole && ::rename(besideName.c_str(), systemName.c_str()) != 0) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    if (whole) ::unlink(besideName.c_str());
    throw EInOutError("Ошибка записи файла " + fileName, writeError);
  }
}

}  // namespace

void WriteLinesToFile(TRF* run, const std::string& fileName, const TRepLines& lines) {
  WriteFileOfLines(run, fileName, [&lines](int file) { return lines.WriteSaved(file); });
}

void MoveLinesToFile(TRF* run, const std::string& fileName, TRepLines& lines) {
  // A body spooled behind room for its head becomes the file itself.
  if (!(run->FAppend && FileExists(fileName)) && lines.SaveInPlace(Cp1251ToUtf8(fileName))) return;
  WriteFileOfLines(run, fileName, [&lines](int file) { return lines.WriteSavedAndClear(file); });
}

void SaveReportFile(TRF* run) {
  InitRepFile(run);
  MoveLinesToFile(run, run->FRepFile, PageLines(run, 0));
}

// ---- Start-up ------------------------------------------------------------------------

namespace {

void InitializeQelLirnRepFiles() {
  TLirnServices& services = LirnServices();
  services.AddReportFile = [](TRF* run, const std::string& fileName, const std::string& folder,
                              const std::string& title, bool show, TRepType type) {
    AddReportFile(run->FReports, fileName, folder, title, show, type);
  };
  services.SetLastFilesDir = [](TRF* run, const std::string& folder) {
    if (run->FReports) run->FReports->SetLastFilesDir(folder);
  };
  services.ReportCount = [](TRF* run) { return run->FReports ? run->FReports->Count() : 0; };
  services.DeleteReportFiles = [](TRF* run, std::int32_t index) {
    if (TReport* report = run->FReports ? run->FReports->GetItem(index) : nullptr)
      report->DeleteFiles();
  };
  services.MarkLastReportOpened = [](TRF* run) {
    if (TReport* last = run->FReports ? run->FReports->GetLast() : nullptr) last->Opened = true;
  };
  services.AddInputParam = [](TRF* run, const std::string& name, const std::string& description) {
    if (!run->FInputParams) run->FInputParams = new TInputParams;
    run->FInputParams->AddParam(name, description);
  };
  services.FreeRunObjects = [next = services.FreeRunObjects](TRF* run) {
    delete run->FReports;
    run->FReports = nullptr;
    delete run->FInputParams;
    run->FInputParams = nullptr;
    if (next) next(run);
  };
}

[[maybe_unused]] const bool qelLirnRepFilesRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_RepFiles", &InitializeQelLirnRepFiles, nullptr});

}  // namespace

}  // namespace qel
