// The documents a report run produced, remembered so that REPOPEN, REPDEL,
// ReportNum and the callers of a run find, open or delete them; the
// parameters of INTERFACE PARAM; and the saving of the first page's lines
// as the report file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRepLines;

enum TRepExistType : std::int32_t { retExist, retTryDel, retDel };

// One produced report: its file first, then the files added for it (the
// sheet files of a workbook), and its ".files" folder.
class TReport {
public:
  std::vector<std::string> Files;
  std::string Folder;
  std::string Title;
  bool Shown = true;
  TRepType RepType = rtNone;
  TRepExistType State = retExist;
  bool Opened = false;  // REPOPEN showed it

  // Deletes every file, then the folder when it is empty; true when all of
  // it went. A report without files is left alone.
  bool DeleteFiles();
};

class TReports {
public:
  TReport& Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  TReport* GetItem(int index) const;
  TReport* GetLast() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  // Files, folder, title, shown flag and type of every report; the copies
  // start as existing.
  void Assign(const TReports& source);
  void SetLastFilesDir(const std::string& folder);
  void AddFileToLast(const std::string& fileName);

private:
  std::vector<std::unique_ptr<TReport>> FItems;
};

// Makes the list on first use, then adds a report of the one file.
void AddReportFile(TReports*& list, const std::string& fileName, const std::string& folder,
                   const std::string& title, bool shown, TRepType type);
// The number the next report gets: 1 while there is none.
std::int32_t GetNextReportNumber(const TReports* list);

struct TInputParam {
  std::string Name;
  std::string Value;
};

// INTERFACE PARAM, in the order given.
class TInputParams {
public:
  void AddParam(const std::string& name, const std::string& value);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TInputParam& GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }

private:
  std::vector<TInputParam> FItems;
};

// The first page's lines as the report file, named and listed first; the
// lines are left empty.
void SaveReportFile(TRF* run);
// The lines into the file, appended with APPEND; a line with its break flag
// ends with a line feed. A file that cannot be opened stops the build.
void WriteLinesToFile(TRF* run, const std::string& fileName, const TRepLines& lines);
// The same, the lines left empty once the file is open, whether it was
// written or not: a spooled body gives back its room as it is copied.
void MoveLinesToFile(TRF* run, const std::string& fileName, TRepLines& lines);

}  // namespace qel
