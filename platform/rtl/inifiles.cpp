#include "platform/rtl/inifiles.h"

#include "platform/rtl/exceptions.h"

namespace qel {

struct TIniFile::Contents {};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
TIniFile::~TIniFile() = default;
std::string TIniFile::ReadString(const std::string&, const std::string&, const std::string&) const { throw ENotImplemented("not implemented yet"); }
int TIniFile::ReadInteger(const std::string&, const std::string&, int) const { throw ENotImplemented("not implemented yet"); }
bool TIniFile::ReadBool(const std::string&, const std::string&, bool) const { throw ENotImplemented("not implemented yet"); }
void TIniFile::WriteString(const std::string&, const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }
void TIniFile::WriteInteger(const std::string&, const std::string&, int) { throw ENotImplemented("not implemented yet"); }
void TIniFile::WriteBool(const std::string&, const std::string&, bool) { throw ENotImplemented("not implemented yet"); }
bool TIniFile::SectionExists(const std::string&) const { throw ENotImplemented("not implemented yet"); }
bool TIniFile::ValueExists(const std::string&, const std::string&) const { throw ENotImplemented("not implemented yet"); }
std::vector<std::string> TIniFile::ReadSection(const std::string&) const { throw ENotImplemented("not implemented yet"); }
std::vector<std::string> TIniFile::ReadSections() const { throw ENotImplemented("not implemented yet"); }
std::vector<std::string> TIniFile::ReadSectionValues(const std::string&) const { throw ENotImplemented("not implemented yet"); }
void TIniFile::EraseSection(const std::string&) { throw ENotImplemented("not implemented yet"); }
void TIniFile::DeleteKey(const std::string&, const std::string&) { throw ENotImplemented("not implemented yet"); }
TIniFile::Contents TIniFile::Load() const { throw ENotImplemented("not implemented yet"); }
void TIniFile::Save(const Contents&) { throw ENotImplemented("not implemented yet"); }

}  // namespace qel
