/*
 * Converts GUIDs between their braced text form and the fields of TGUID. Parsing checks the length
 * and punctuation first, then decodes each group through one shared hex reader; a failure travels
 * up as false, and the public entry turns it into EConvertError. Reading accepts both letter
 * cases, while printing writes upper case.
 */
#include "platform/rtl/interfaces.h"

#include <cstdio>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `count` hex digits at `pos`; false when one is not a digit.
bool ReadHex(const std::string& text, size_t pos, int count, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    int digit = HexDigit(text[pos + i]);
    if (digit < 0) return false;
    // Each digit shifts the earlier ones up four bits, so "1F" gives 1, then 16 + 15 = 31. More
    // than 8 digits would push the first ones out of the 32 bits.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

bool ParseGUID(const std::string& text, TGUID& guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-')
    return false;
  std::uint32_t value;
  if (!ReadHex(text, 1, 8, value)) return false;
  guid.D1 = value;
  if (!ReadHex(text, 10, 4, value)) return false;
  guid.D2 = static_cast<std::uint16_t>(value);
  if (!ReadHex(text, 15, 4, value)) return false;
  guid.D3 = static_cast<std::uint16_t>(value);
  // Two bytes stand before the dash at 24 and six after it, hence the step from 22 to 25.
  static constexpr size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, bytePositions[i], 2, value)) return false;
    guid.D4[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

}  // namespace

TGUID StringToGUID(const std::string& text) {
  TGUID guid;
  if (!ParseGUID(text, guid)) throw EConvertError("\"" + text + "\" is not a valid GUID value");
  return guid;
}

std::string GUIDToString(const TGUID& guid) {
  // The text takes 38 characters and the closing zero.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.D1), static_cast<unsigned>(guid.D2),
                static_cast<unsigned>(guid.D3), guid.D4[0], guid.D4[1], guid.D4[2], guid.D4[3],
                guid.D4[4], guid.D4[5], guid.D4[6], guid.D4[7]);
  return buffer;
}

}  // namespace qel
