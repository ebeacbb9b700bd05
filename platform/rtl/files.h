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

// The file-name routines take "/" and "\" both as folder separators, as the
// library does on this platform; the file system calls pass names unchanged.

// A file that is not a folder (symbolic links followed).
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);
bool CreateDir(const std::string& dir);
// A folder for files of this user's own (a log) that nobody else can write,
// ending with "/": the temporary folder (GetTempDir) when only this user
// can write it; else "<temp>/<name>-<uid>/" there, made with mode 0700;
// else "<name>/" in the user's cache folder ($XDG_CACHE_HOME or ~/.cache).
// A folder made or found under that name is taken only when it is a folder
// of this user, never a link, that nobody else can write (its mode is made
// 0700 when it is the user's own): in a temporary folder anybody could have
// made it first. Empty when none can be had.
std::string GetOwnTempDir(const std::string& name);
bool RemoveDir(const std::string& dir);
bool DeleteFile(const std::string& fileName);
// Fails when newName exists: a rename never destroys another file.
bool RenameFile(const std::string& oldName, const std::string& newName);
// Copies the bytes, permission bits and (with keepTime) the modification
// time; false when dest is the source itself, or exists and failIfExists is
// set. Without keepTime the copy is as new as its writing.
bool CopyFile(const std::string& source, const std::string& dest, bool failIfExists,
              bool keepTime = true);
// Whether both names exist and reach one file (links and other spellings
// of a name included).
bool SameFile(const std::string& first, const std::string& second);
// Last modification time as a local date-time; -1 when the file does not exist.
TDateTime FileAge(const std::string& fileName);
std::int64_t FileSize(const std::string& fileName);  // -1 when absent

std::string ExtractFilePath(const std::string& fileName);  // with the trailing "/"
std::string ExtractFileDir(const std::string& fileName);   // without it
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);   // with the "."
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
// An absolute name: relative names start from the current folder, "." and
// ".." are resolved by text (symbolic links are not), "\" becomes "/".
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
// Searches the folder of `path` for names matching its last part, a mask with
// * and ?; file names are case-sensitive on this platform. Entries come in
// byte order of their names. Plain files always qualify; hidden ones (names
// starting with "."), folders ("." and ".." included) and other special files
// only when attr asks for faHidden, faDirectory or faSysFile. Symbolic links
// are followed (dangling ones skipped) unless attr has faSymLink, which reports
// the links themselves. Names that windows-1251 cannot hold are skipped: the
// program could not name such a file back.
// Answers 0 when an entry was found (rec filled), else an error code (18 when
// nothing more matches). The search is released when it ends; FindClose is
// still the way to stop one early, and harmless after the end.
int FindFirst(const std::string& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);
// The mask rule of FindFirst: * any run of characters, ? exactly one, case
// counted; a mask ending in ".*" also matches names without an extension
// ("*.*" matches every name), as masks written for the other platform expect.
bool MatchesMask(const std::string& fileName, const std::string& mask);

// Whole files as bytes; failures raise EInOutError with the system's error code.
std::string FileToString(const std::string& fileName);
// Creates or replaces the file.
void StringToFile(const std::string& fileName, const std::string& contents);
// Creates the file when it does not exist.
void AppendStringToFile(const std::string& fileName, const std::string& contents);

// A text file written line by line, as the library's Rewrite/Append/Writeln.
// Every Write goes to the file at once (no buffer to lose); lines end with
// "\n". Failures raise EInOutError with the system's error code.
class TextFileWriter {
public:
  enum class Mode { Rewrite, Append };
  // OwnFileOnly is for files in folders that others can write to (the
  // temporary folder): the file is opened without following a symbolic link
  // and only when it is a plain file of this user with no other hard link, so
  // nobody can point the writer at another file. A new file is created as usual.
  enum class Access { Any, OwnFileOnly };
  TextFileWriter(const std::string& fileName, Mode mode, Access access = Access::Any);
  ~TextFileWriter();  // closes the file; errors at that point are not reported
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  void Write(const std::string& text);
  void WriteLn(const std::string& text);
  void Close();  // raises when the system reports a failed write at close

private:
  int fd_ = -1;
  std::string fileName_;
};

}  // namespace qel
