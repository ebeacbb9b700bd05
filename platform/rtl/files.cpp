#include "platform/rtl/files.h"

#include "platform/rtl/exceptions.h"

namespace qel {

bool FileExists(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool DirectoryExists(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool ForceDirectories(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool CreateDir(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool RemoveDir(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool DeleteFile(const std::string&) { throw ENotImplemented("not implemented yet"); }
bool RenameFile(const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }
bool CopyFile(const std::string&, const std::string&, bool) { throw ENotImplemented("not implemented yet"); }
TDateTime FileAge(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::int64_t FileSize(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ExtractFilePath(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ExtractFileDir(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ExtractFileName(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ExtractFileExt(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ChangeFileExt(const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string IncludeTrailingPathDelimiter(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ExcludeTrailingPathDelimiter(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string ExpandFileName(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string GetCurrentDir() { throw ENotImplemented("not implemented yet"); }
bool SetCurrentDir(const std::string&) { throw ENotImplemented("not implemented yet"); }
int FindFirst(const std::string&, int, TSearchRec&) { throw ENotImplemented("not implemented yet"); }
int FindNext(TSearchRec&) { throw ENotImplemented("not implemented yet"); }
void FindClose(TSearchRec&) {}
bool MatchesMask(const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string FileToString(const std::string&) { throw ENotImplemented("not implemented yet"); }
void StringToFile(const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }
void AppendStringToFile(const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }

TextFileWriter::TextFileWriter(const std::string&, Mode) { throw ENotImplemented("not implemented yet"); }
TextFileWriter::~TextFileWriter() = default;
void TextFileWriter::Write(const std::string&) { throw ENotImplemented("not implemented yet"); }
void TextFileWriter::WriteLn(const std::string&) { throw ENotImplemented("not implemented yet"); }
void TextFileWriter::Close() {}

}  // namespace qel
