#include "report/output/qelUTF8Case.h"

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

// The length of the UTF-8 sequence a lead byte starts; a stray byte counts
// as one so that malformed input is carried over unchanged.
std::size_t Utf8CaseSequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

template <typename MapAnsi>
std::string Utf8CaseMap(const std::string& text, MapAnsi mapAnsi) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = Utf8CaseSequenceLength(static_cast<unsigned char>(text[i]));
    if (i + length > text.size()) length = text.size() - i;
    const std::string sequence = text.substr(i, length);
    i += length;
    std::string ansi;
    // Only a character that goes to one windows-1251 byte and back
    // unchanged is mapped; anything else is kept as written.
    if (TryUtf8ToCp1251(sequence, ansi) && ansi.size() == 1 && Cp1251ToUtf8(ansi) == sequence)
      result += Cp1251ToUtf8(mapAnsi(ansi));
    else
      result += sequence;
  }
  return result;
}

}  // namespace

std::string Utf8LowerCase(const std::string& text) {
  return Utf8CaseMap(text, [](const std::string& s) { return AnsiLowerCase(s); });
}

std::string Utf8UpperCase(const std::string& text) {
  return Utf8CaseMap(text, [](const std::string& s) { return AnsiUpperCase(s); });
}

std::string AnsiToUtf8Str(const std::string& text) { return Cp1251ToUtf8(text); }

}  // namespace qel
