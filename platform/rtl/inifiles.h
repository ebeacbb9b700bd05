// Ini files: sections and keys matched without regard to case, values as the
// bytes stand in the file (windows-1251 files read right).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qel {

class TIniFile {
public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // the keys
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSectionValues(const std::string& section) const;  // key=value
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

private:
  struct Contents;
  // The file is read afresh on every call, so changes by others are seen.
  Contents Load() const;
  void Save(const Contents& contents);

  std::string fileName_;
};

}  // namespace qel
