#include "report/output/qelLirn_RepFiles.h"

#include <cerrno>
#include <cstdio>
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

class TRepFileCloser {
public:
  explicit TRepFileCloser(std::FILE* file) : FFile(file) {}
  ~TRepFileCloser() {
    if (FFile) std::fclose(FFile);
  }
  TRepFileCloser(const TRepFileCloser&) = delete;
  TRepFileCloser& operator=(const TRepFileCloser&) = delete;
  std::FILE* Get() const { return FFile; }
  // The close of a written file can fail too (a full disk).
  void Close(const std::string& fileName) {
    std::FILE* file = FFile;
    FFile = nullptr;
    if (std::fclose(file) != 0)
      throw EInOutError("Ошибка записи файла " + fileName, errno);
  }

private:
  std::FILE* FFile;
};

}  // namespace

void WriteLinesToFile(TRF* run, const std::string& fileName, const TRepLines& lines) {
  const bool append = run->FAppend && FileExists(fileName);
  // The system knows the name as the platform's file routines give it, so
  // that a Cyrillic name is the same file for FileExists and DeleteFile.
  const std::string systemName = Cp1251ToUtf8(fileName);
  std::FILE* first = std::fopen(systemName.c_str(), append ? "ab" : "wb");
  if (!first) {
    LirnError(run, recNoOpenFile, {Variant(IntToStr(errno)), Variant(fileName)}, false);
    return;
  }
  std::fclose(first);
  // A report is written line by line; a large buffer keeps the system calls
  // few. It outlives the file, which is closed before it.
  std::vector<char> buffer(1u << 20);
  TRepFileCloser file(std::fopen(systemName.c_str(), "ab"));
  if (!file.Get()) throw EInOutError("Ошибка открытия файла " + fileName, errno);
  std::setvbuf(file.Get(), buffer.data(), _IOFBF, buffer.size());
  lines.ForEach([&](const std::string& text, bool lineBreak) {
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), file.Get()) != text.size()) ||
        (lineBreak && std::fputc('\n', file.Get()) == EOF))
      throw EInOutError("Ошибка записи файла " + fileName, errno);
  });
  file.Close(fileName);
}

void SaveReportFile(TRF* run) {
  InitRepFile(run);
  WriteLinesToFile(run, run->FRepFile, PageLines(run, 0));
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
