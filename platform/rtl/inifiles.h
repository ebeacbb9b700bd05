// Ini files: sections and keys matched without regard to case (Cyrillic
// letters included), values as the bytes stand in the file (windows-1251 files
// read right). Lines are read as the library reads them: "[name]" starts a
// section, ";" a comment, blanks around keys and values are dropped and so is
// one pair of quotes around a value; the first of two equal sections or keys
// wins. A missing file answers every default. A write changes or adds one line
// and keeps the rest of the file as it was.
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
  // The default also when the value is not a number (StrToIntDef).
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // A value starting with "1" is true, any other false; empty gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  // Creates the file when missing. A line break in any argument or "=" in the
  // key would make the file say something else: EArgumentException.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // A section with at least one entry.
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
