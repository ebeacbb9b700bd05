// The report library's own Cyrillic code-page conversions: windows-1251 to
// and from KOI8-R, KOI8-U, cp866 and ISO 8859-5, each one fixed 256-byte table
// looked up byte by byte (no conversion goes through Unicode, and the tables
// differ from the published ones where those have no windows-1251 character).
#pragma once

#include <array>
#include <string>

namespace qel {

// "Ansi" is windows-1251, "DOS" and "OemDos" cp866, "Iso" ISO 8859-5.
enum TEncodingToEncoding {
  eeAnsiToKoi8R,
  eeAnsiToKoi8U,
  eeAnsiToDOS,
  eeKoi8RToAnsi,
  eeKoi8UToAnsi,
  eeOemDosToAnsi,
  eeIsoToAnsi,
};
constexpr int EncodingToEncodingCount = 7;

// CodePageTables[e][b] is the byte that b becomes.
extern const std::array<std::array<unsigned char, 256>, EncodingToEncodingCount> CodePageTables;

// ANSI2DOS, ANSI2KOI8R, ANSI2KOI8U, KOI8R2ANSI, KOI8U2ANSI, OEMDOS2ANSI in any
// letter case; any other name gives eeAnsiToDOS (eeIsoToAnsi has no name).
TEncodingToEncoding EncodingByName(const std::string& name);

// A new text of the same length with every byte converted; an encoding value
// outside the enumeration raises EArgumentException.
std::string RecodeStr(const std::string& text, TEncodingToEncoding encoding);

}  // namespace qel
