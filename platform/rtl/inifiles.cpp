#include "platform/rtl/inifiles.h"

#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

const std::string kUtf8Bom = "\xEF\xBB\xBF";

// A value as it is read: blanks around it dropped, then one pair of matching
// quotes (" or ') around the whole of it.
std::string ValueText(const std::string& raw) {
  std::string value = Trim(raw);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

void CheckWritable(const std::string& what, const std::string& text, const char* forbidden) {
  if (text.find_first_of(forbidden) != std::string::npos)
    throw EArgumentException("The " + what + " \"" + text + "\" cannot be written to an ini file");
}

}  // namespace

struct TIniFile::Contents {
  struct Entry {
    std::string key;  // empty for a line without "=" (kept, never found by name)
    std::string value;
    size_t line;
  };
  struct Section {
    std::string name;
    size_t headerLine;
    size_t lastLine;  // the last line that is not blank, up to the next section
    std::vector<Entry> entries;
  };

  // The lines as they stand in the file, each with its own line break
  // (CR LF, LF or a lone CR; none after a last line without one), so that a
  // write changes one line and keeps the rest byte for byte.
  std::vector<std::string> lines;
  std::string lineBreak = "\n";  // the first line's, for the lines a write adds
  std::vector<Section> sections;

  explicit Contents(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start));
        break;
      }
      end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
      lines.push_back(text.substr(start, end - start));
      start = end;
    }
    if (!lines.empty() && BreakOf(lines[0]).size() > 0) lineBreak = std::string(BreakOf(lines[0]));
    Parse();
  }

  static std::string_view BreakOf(const std::string& line) {
    const size_t end = line.find_last_not_of("\r\n");
    return std::string_view(line).substr(end == std::string::npos ? 0 : end + 1);
  }
  // A line of the file in place of `line`, with the break `line` had.
  static std::string Replacing(const std::string& line, const std::string& text) {
    return text + std::string(BreakOf(line));
  }
  // Before a line is added after the last one, the last one gets a break.
  void EndLastLine() {
    if (!lines.empty() && BreakOf(lines.back()).empty()) lines.back() += lineBreak;
  }

  void Parse() {
    sections.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (i == 0 && line.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) line.erase(0, kUtf8Bom.size());
      line = Trim(line);
      if (line.empty()) continue;
      if (line[0] == '[' && line.back() == ']') {
        sections.push_back({line.substr(1, line.size() - 2), i, i, {}});
        continue;
      }
      if (sections.empty()) continue;  // nothing belongs to no section
      Section& section = sections.back();
      section.lastLine = i;
      if (line[0] == ';') continue;
      const size_t equals = line.find('=');
      if (equals == std::string::npos)
        section.entries.push_back({std::string(), line, i});
      else
        section.entries.push_back(
            {Trim(line.substr(0, equals)), ValueText(line.substr(equals + 1)), i});
    }
  }

  // Section and key names match without regard to case, Cyrillic letters included.
  const Section* FindSection(const std::string& name) const {
    if (name.empty()) return nullptr;  // "[]" is listed but never found, as a key without name
    for (const auto& section : sections)
      if (AnsiSameText(section.name, name)) return &section;
    return nullptr;
  }

  static const Entry* FindEntry(const Section& section, const std::string& key) {
    if (key.empty()) return nullptr;
    for (const auto& entry : section.entries)
      if (AnsiSameText(entry.key, key)) return &entry;
    return nullptr;
  }

  const Entry* Find(const std::string& section, const std::string& key) const {
    const Section* found = FindSection(section);
    return found ? FindEntry(*found, key) : nullptr;
  }

  std::string NewLine(const std::string& text) const { return text + lineBreak; }

  std::string Text() const {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
  }
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

TIniFile::Contents TIniFile::Load() const {
  if (!FileExists(fileName_)) return Contents(std::string());
  return Contents(FileToString(fileName_));
}

void TIniFile::Save(const Contents& contents) { StringToFile(fileName_, contents.Text()); }

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const Contents contents = Load();
  const Contents::Entry* entry = contents.Find(section, key);
  return entry ? entry->value : defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
  const Contents contents = Load();
  const Contents::Entry* entry = contents.Find(section, key);
  return entry ? StrToIntDef(entry->value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  // As the library reads flags: a value that starts with "1" is true, any
  // other is false, and an empty one answers the default.
  const Contents contents = Load();
  const Contents::Entry* entry = contents.Find(section, key);
  if (!entry || entry->value.empty()) return defaultValue;
  return entry->value[0] == '1';
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  // A line break would start lines of its own, "=" in a key would move the
  // split: either would make the file say something else than was written.
  CheckWritable("section", section, "\r\n");
  CheckWritable("key", key, "\r\n=");
  CheckWritable("value", value, "\r\n");
  if (Trim(key).empty()) throw EArgumentException("An ini file key cannot be empty");

  Contents contents = Load();
  const Contents::Section* found = contents.FindSection(section);
  if (!found) {
    contents.EndLastLine();
    if (!contents.lines.empty() && !Trim(contents.lines.back()).empty())
      contents.lines.push_back(contents.NewLine(""));
    contents.lines.push_back(contents.NewLine("[" + section + "]"));
    contents.lines.push_back(contents.NewLine(key + "=" + value));
  } else if (const Contents::Entry* entry = Contents::FindEntry(*found, key)) {
    // The key keeps its spelling in the file.
    std::string& line = contents.lines[entry->line];
    line = Contents::Replacing(line, entry->key + "=" + value);
  } else {
    if (found->lastLine + 1 == contents.lines.size()) contents.EndLastLine();
    contents.lines.insert(contents.lines.begin() + static_cast<long>(found->lastLine) + 1,
                          contents.NewLine(key + "=" + value));
  }
  Save(contents);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
  // As the library has it, a section without a single entry does not count.
  const Contents contents = Load();
  const Contents::Section* found = contents.FindSection(section);
  return found && !found->entries.empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Load().Find(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  const Contents contents = Load();
  std::vector<std::string> keys;
  if (const Contents::Section* found = contents.FindSection(section))
    for (const auto& entry : found->entries) keys.push_back(entry.key);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  const Contents contents = Load();
  std::vector<std::string> names;
  for (const auto& section : contents.sections) names.push_back(section.name);
  return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  const Contents contents = Load();
  std::vector<std::string> values;
  if (const Contents::Section* found = contents.FindSection(section))
    for (const auto& entry : found->entries)
      values.push_back(entry.key.empty() ? entry.value : entry.key + "=" + entry.value);
  return values;
}

void TIniFile::EraseSection(const std::string& section) {
  Contents contents = Load();
  const Contents::Section* found = contents.FindSection(section);
  if (!found) return;
  // The header, its lines and the blank lines up to the next section.
  size_t end = found->lastLine + 1;
  while (end < contents.lines.size() && Trim(contents.lines[end]).empty()) ++end;
  contents.lines.erase(contents.lines.begin() + static_cast<long>(found->headerLine),
                       contents.lines.begin() + static_cast<long>(end));
  Save(contents);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Contents contents = Load();
  const Contents::Entry* entry = contents.Find(section, key);
  if (!entry) return;
  contents.lines.erase(contents.lines.begin() + static_cast<long>(entry->line));
  Save(contents);
}

}  // namespace qel
