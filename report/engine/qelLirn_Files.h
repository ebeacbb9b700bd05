// Files and folders of report runs: whole-file reading and writing, names of
// temporary and numbered report files, environment variables in file names,
// deleting the files of a folder, and the registry keys in which the report
// parameter dialog remembers what the user typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/registry.h"

namespace qel {

// The whole file as bytes; false, text untouched, when the name is empty or
// the file cannot be read.
bool LoadFileToStr(std::string& text, const std::string& name);
// Creates or replaces the file; a file that cannot be written raises EInOutError.
bool SaveStrToFile(const std::string& name, const std::string& text);
// Whether an existing file opens for reading (mode 0 or 1), writing (2) or
// both (3); any other mode gives false. Nothing is written.
bool FileAccessible(const std::string& name, std::int32_t mode);
// The report file name after its format string was evaluated, unchanged.
std::string FileNameAsIs(const std::string& text);
// A file name evaluated with its data values marked, as the file system
// gets it: a value from data stays one name in its folder. Its "/" and "\"
// make no folder and its "?" no place of a counter (each becomes "_"), and
// a name of dots that data had a part in is never "." or "..".
std::string FileNameOfMarked(const std::string& marked);

// The number of "?" marks of a file-name mask, with the first and last
// position (both 0 when there is none).
std::int32_t CountMaskMarks(const std::string& mask, std::int32_t& first, std::int32_t& last);
// The marks replaced left to right by the upper-case hexadecimal digits of
// number, zero-padded to `marks` digits; digits beyond the marks are dropped.
std::string FillMaskMarks(const std::string& mask, std::int32_t number, std::int32_t marks);

// The folder for temporary files, ending with a separator.
std::string TempFolder();
// The folder of the user's own reports made without a file name, ending
// with a separator: "QELLirn-" + the user's number under base (under
// $XDG_RUNTIME_DIR when it is set, else the temporary folder, when base is
// empty). It is made with mode 0700 when missing; one that is not a folder
// of this user's that only they may enter (a link, another owner, wider
// rights) is never used: EInOutError says why.
std::string UserReportFolder(const std::string& base = std::string());
// folder + sub with "/" separators ("\" is read as one too); a final separator
// after a non-empty sub. An empty sub leaves folder as it is.
std::string JoinFolderPath(const std::string& folder, const std::string& sub);
// Creates folder/sub (with every missing folder above) and in it a new, empty
// file prefix + random hexadecimal digits + ext, created exclusively (never
// through a symbolic link), and answers its full name. A name taken meanwhile
// is retried; a failure to create raises EInOutError.
std::string MakeTempFileName(const std::string& folder, const std::string& sub,
                             const std::string& prefix, const std::string& ext);
// %NAME% replaced by the environment variable's value when it has one.
void ExpandEnvVars(std::string& text);
// Deletes the files matching fileMask in folder, recurses into the folders
// matching folderMask (removing them), and removes folder itself when asked.
// Symbolic links are deleted as files, never followed. Goes on after a
// failure and answers false at the end.
bool DeleteFolderFiles(const std::string& folder, const std::string& fileMask,
                       const std::string& folderMask, bool removeFolder);

// Remembered entries: values prefix + 1 .. prefix + count of the key, newest
// first. The key is created when missing.
std::vector<std::string> LoadRegHistory(HKEY root, const std::string& keyPath,
                                        const std::string& prefix, std::int32_t count);
// Puts value at the top of the history (an entry with the same key, the part
// before separator, moves up and takes the new value), or removes that entry.
void SaveRegHistory(HKEY root, const std::string& keyPath, const std::string& prefix,
                    std::int32_t count, bool caseSensitive, const std::string& value,
                    const std::string& separator, bool remove);
// Removes the key with everything below it; false when there was none.
bool DeleteRegKey(HKEY root, const std::string& keyPath);
inline bool RegDeleteKey(HKEY root, const std::string& keyPath) { return DeleteRegKey(root, keyPath); }

}  // namespace qel
