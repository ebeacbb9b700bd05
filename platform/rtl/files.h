// Files and folders. Paths are windows-1251 texts in the program and are
// converted to the file system's UTF-8 here, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/systypes.h"

namespace qel {

constexpr char PathDelim = '/';
constexpr char DriveDelim = '\0';

bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);
bool CreateDir(const std::string& dir);
bool RemoveDir(const std::string& dir);
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);
bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists);
// Last modification time as a date-time; -1 when the file does not exist.
TDateTime FileAge(const std::string& fileName);
std::int64_t FileSize(const std::string& fileName);  // -1 when absent

std::string ExtractFilePath(const std::string& fileName);  // with the trailing "/"
std::string ExtractFileDir(const std::string& fileName);   // without it
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);   // with the "."
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExpandFileName(const std::string& fileName);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);

// Attributes as the library numbers them.
enum : int {
  faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeId = 0x08,
  faDirectory = 0x10, faArchive = 0x20, faSymLink = 0x40, faAnyFile = 0x3F,
};
struct TSearchRec {
  TDateTime Time = 0;
  std::int64_t Size = 0;
  int Attr = 0;
  std::string Name;
  // The search in progress.
  struct State;
  State* FindHandle = nullptr;
};
// Masks with * and ?; file names are case-sensitive on this platform.
int FindFirst(const std::string& path, int attr, TSearchRec& rec);  // 0 when found
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);
bool MatchesMask(const std::string& fileName, const std::string& mask);

// Whole files as bytes.
std::string FileToString(const std::string& fileName);  // raises EInOutError
void StringToFile(const std::string& fileName, const std::string& contents);
void AppendStringToFile(const std::string& fileName, const std::string& contents);

// A text file written line by line, as the library's Rewrite/Append/Writeln.
class TextFileWriter {
public:
  enum class Mode { Rewrite, Append };
  TextFileWriter(const std::string& fileName, Mode mode);  // raises EInOutError
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  void Write(const std::string& text);
  void WriteLn(const std::string& text);
  void Close();

private:
  int fd_ = -1;
};

}  // namespace qel
