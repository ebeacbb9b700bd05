#include "platform/rtl/codepages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qel {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

std::string CodePointName(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// An iconv descriptor that closes itself.
class Iconv {
public:
  Iconv(const std::string& from, const std::string& to)
      : cd_(iconv_open(to.c_str(), from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw EConvertError("No conversion from code page " + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts all of `text`; a byte sequence that has no form in the target (or
  // is not valid in the source) is refused with its offset, never replaced.
  std::string Convert(const std::string& text, const std::string& from, const std::string& to) {
    std::string out(text.size() * 2 + 16, '\0');
    size_t written = 0;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    // The input, then a call without input that ends a stateful target's shift.
    for (bool flushing = false;;) {
      char* dst = out.data() + written;
      size_t outLeft = out.size() - written;
      size_t rc = flushing ? iconv(cd_, nullptr, nullptr, &dst, &outLeft)
                           : iconv(cd_, &in, &inLeft, &dst, &outLeft);
      written = out.size() - outLeft;
      if (rc != static_cast<size_t>(-1)) {
        if (flushing) break;
        flushing = true;
        continue;
      }
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      const size_t offset = text.size() - inLeft;
      if (errno == EINVAL)
        throw EConvertError("Incomplete " + from + " character at the end of the text");
      char where[48];
      std::snprintf(where, sizeof where, " (byte 0x%02X at offset %zu)",
                    static_cast<unsigned char>(text[offset]), offset);
      throw EConvertError("A character of the " + from + " text has no " + to + " form" + where);
    }
    out.resize(written);
    return out;
  }

private:
  iconv_t cd_;
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {  // windows-1251 holds nothing beyond the basic plane
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// windows-1251 and Unicode. The table is built once from iconv; the byte 0x98,
// which the code page leaves undefined, stands for U+0098 both ways, as the
// system's own converter has it, so that every byte survives a round trip.
class Cp1251Table {
public:
  static const Cp1251Table& Get() {
    static const Cp1251Table table;
    return table;
  }

  char16_t ToUnicode(unsigned char byte) const { return toUnicode_[byte]; }

  // The UTF-8 bytes of a byte, its length in the last of the four.
  const std::array<char, 4>& Utf8Form(unsigned char byte) const { return utf8_[byte]; }

  // The byte of the two UTF-8 bytes of a letter of the Cyrillic block
  // (0xD0 0x80 to 0xD1 0xBF: U+0400 to U+047F), read as one big-endian
  // number less 0xD000; zero when windows-1251 has no such letter or the
  // second byte is no continuation. The letters of most texts, found at once.
  static constexpr unsigned kCyrillicPairs = 0x200;
  const char* CyrillicPairs() const { return cyrillicPairs_.data(); }

  // The byte of a code point, or false when windows-1251 has none.
  bool FromUnicode(char32_t cp, char& byte) const {
    if (cp < 0x80) {
      byte = static_cast<char>(cp);
      return true;
    }
    auto it = std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(),
                               std::make_pair(cp, '\0'),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    if (it == fromUnicode_.end() || it->first != cp) return false;
    byte = it->second;
    return true;
  }

private:
  Cp1251Table() {
    Iconv toUtf16("CP1251", "UTF-16LE");
    for (int b = 0; b < 0x100; ++b) {
      char16_t unit = static_cast<char16_t>(b);
      if (b >= 0x80 && b != 0x98) {
        std::string in(1, static_cast<char>(b));
        std::string out = toUtf16.Convert(in, "CP1251", "UTF-16LE");
        unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                     static_cast<unsigned char>(out[1]) << 8);
      }
      toUnicode_[b] = unit;
      if (b >= 0x80) fromUnicode_.emplace_back(unit, static_cast<char>(b));
      if (unit >= 0x400 && unit < 0x480)
        cyrillicPairs_[(unit >> 6 & 1u) << 8 | 0x80u | (unit & 0x3Fu)] = static_cast<char>(b);
      std::string form;
      AppendUtf8(form, unit);
      std::copy(form.begin(), form.end(), utf8_[b].begin());
      utf8_[b][3] = static_cast<char>(form.size());
    }
    std::sort(fromUnicode_.begin(), fromUnicode_.end());
  }

  std::array<char16_t, 0x100> toUnicode_{};
  std::array<std::array<char, 4>, 0x100> utf8_{};
  std::vector<std::pair<char32_t, char>> fromUnicode_;
  std::array<char, kCyrillicPairs> cyrillicPairs_{};
};

// Decodes one UTF-8 sequence at `pos`; false for anything that is not
// well-formed (overlong forms, surrogates, truncation, beyond U+10FFFF).
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int extra;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (text.size() - pos <= static_cast<size_t>(extra)) return false;  // cut short
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

[[noreturn]] void RefuseCharacter(char32_t cp) {
  throw EConvertError("The character " + CodePointName(cp) + " has no windows-1251 form");
}

// Answers an empty message on success, else why the text was refused.
std::string Utf8ToCp1251Checked(const std::string& text, std::string& result) {
  result.clear();
  const size_t refused = AppendUtf8AsCp1251(result, text);
  if (refused == std::string_view::npos) return {};
  size_t pos = refused;
  char32_t cp;
  if (!DecodeUtf8(text, pos, cp)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Invalid UTF-8 (byte 0x%02X at offset %zu)",
                  static_cast<unsigned char>(text[refused]), refused);
    return buffer;
  }
  return "The character " + CodePointName(cp) + " has no windows-1251 form";
}

// cp866 and KOI8-R have no pure-ASCII trouble: their lower half is ASCII.
std::string ConvertSingleByte(const std::string& text, const char* from, const char* to) {
  if (IsAscii(text)) return text;
  return ConvertCodePage(text, from, to);
}

}  // namespace

std::string Cp1251ToUtf8(const std::string& text) {
  if (IsAscii(text)) return text;
  const Cp1251Table& table = Cp1251Table::Get();
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, table.ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

void AppendCp1251ToUtf8(std::string& out, const std::string& text) {
  // Report writers call this for every cell: runs of ASCII go as they are,
  // the rest straight into the string's room for the longest form.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* firstWide =
      std::find_if_not(begin, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (firstWide == end) {
    out += text;
    return;
  }
  out.append(begin, static_cast<size_t>(firstWide - begin));
  const size_t start = out.size();
  out.resize(start + 3 * static_cast<size_t>(end - firstWide));
  char* const put = PutCp1251AsUtf8(out.data() + start, firstWide,
                                    static_cast<size_t>(end - firstWide));
  out.resize(static_cast<size_t>(put - out.data()));
}

namespace {

// How many plain (ASCII) bytes lead a word of eight bytes of a text: the
// first bytes of the text lie lowest in a little-endian word, highest in a
// big-endian one.
inline size_t PlainLead(std::uint64_t word) {
  const std::uint64_t high = word & 0x8080808080808080u;
  if (high == 0) return 8;
  return static_cast<size_t>(std::endian::native == std::endian::little ? std::countr_zero(high) / 8
                                                                        : std::countl_zero(high) / 8);
}

}  // namespace

// Runs of ASCII, most of most cell texts, are copied eight bytes at a time
// while a whole word of the text is left: a word with a wide byte is still
// stored whole (the room for three bytes a byte holds it), and only its
// bytes before the wide one count. The last bytes go one by one.
char* PutCp1251AsUtf8(char* put, const char* text, size_t size) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const Cp1251Table& table = Cp1251Table::Get();
  const char* const end = text + size;
  const auto putWide = [&table, &put](unsigned char byte) {
    const std::array<char, 4>& form = table.Utf8Form(byte);
    std::memcpy(put, form.data(), 3);
    put += form[3];
  };
  while (end - text >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    std::memcpy(put, &word, 8);
    const std::uint64_t high = word & kHighBits;
    if (high == 0) {
      text += 8;
      put += 8;
      continue;
    }
    const size_t plain = PlainLead(word);
    text += plain;
    put += plain;
    // Wide bytes come in words of a language: the whole run goes at once.
    do
      putWide(static_cast<unsigned char>(*text++));
    while (text != end && static_cast<unsigned char>(*text) >= 0x80);
  }
  // Four plain bytes of the last seven go at once, into room for twelve.
  if (end - text >= 4) {
    std::uint32_t half;
    std::memcpy(&half, text, 4);
    if ((half & 0x80808080u) == 0) {
      std::memcpy(put, &half, 4);
      text += 4;
      put += 4;
    }
  }
  for (; text != end; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80)
      putWide(static_cast<unsigned char>(*text));
    else
      *put++ = *text;
  }
  return put;
}

#if defined(__SSE2__)

// Sixteen bytes of ASCII copied at once where there are as many: answers
// how many plain bytes lead them (all sixteen are stored; the caller keeps
// only those). The room of out is the room of the text, so it has the
// sixteen bytes wherever the text has.
inline size_t PutAsciiBlock(const unsigned char* from, char* put) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(put), block);
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
  return high == 0 ? 16 : static_cast<size_t>(std::countr_zero(high));
}

// Eight letters of А..я at once, what Russian texts are mostly made of:
// answers how many of the pairs of bytes leading the block are such
// letters (all eight bytes are stored; the caller keeps only those). Each
// pair fills a 16-bit lane, its lead byte low. А..п are 0xD0 0x90..0xBF and
// р..я 0xD1 0x80..0x8F: the second byte, raised by 0x40 after 0xD1, runs
// 0x90..0xCF over the 64 letters, which windows-1251 holds at 0xC0..0xFF.
// The range alone would also take 0xD0 0xC0..0xCF and 0xD1 0x50..0x7F,
// which are no letters: a lane counts only when its lead is 0xD0 or 0xD1
// and its second byte a continuation byte (0x80..0xBF).
inline size_t PutLetterLanes(__m128i block, char* put) {
  const __m128i lead = _mm_and_si128(block, _mm_set1_epi16(0x00FF));
  const __m128i second = _mm_srli_epi16(block, 8);
  const __m128i afterD1 = _mm_cmpeq_epi16(lead, _mm_set1_epi16(0xD1));
  const __m128i leads = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xC0FE))),
                                        _mm_set1_epi16(static_cast<short>(0x80D0)));
  const __m128i index = _mm_add_epi16(second, _mm_and_si128(afterD1, _mm_set1_epi16(0x40)));
  const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(index, _mm_set1_epi16(0x8F)),
                                        _mm_cmplt_epi16(index, _mm_set1_epi16(0xD0)));
  const __m128i letters = _mm_and_si128(leads, inRange);
  const __m128i codes = _mm_add_epi16(index, _mm_set1_epi16(0x30));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(put), _mm_packus_epi16(codes, codes));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(letters));
  return static_cast<size_t>(std::countr_one(mask)) / 2;
}

inline size_t PutBasicLetters(const unsigned char* from, char* put) {
  return PutLetterLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), put);
}

// The same for four letters in the eight bytes from `from` on, where a
// short text has no sixteen left: the upper lanes are zero, no letter.
inline size_t PutFourLetters(const unsigned char* from, char* put) {
  return PutLetterLanes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), put);
}

#endif

// The blocks of ASCII from pos on, while whole blocks are plain; pos and
// put end past the plain bytes taken.
inline void PutAsciiBlocks(const unsigned char* bytes, size_t size, size_t& pos, char*& put) {
#if defined(__SSE2__)
  for (size_t plain = 16; plain == 16 && pos + 16 <= size; pos += plain, put += plain)
    plain = PutAsciiBlock(bytes + pos, put);
#else
  (void)bytes, (void)size, (void)pos, (void)put;
#endif
}

// The same for blocks of letters of А..я.
inline void PutLetterBlocks(const unsigned char* bytes, size_t size, size_t& pos, char*& put) {
#if defined(__SSE2__)
  for (size_t letters = 8; letters == 8 && pos + 16 <= size; pos += 2 * letters, put += letters)
    letters = PutBasicLetters(bytes + pos, put);
#else
  (void)bytes, (void)size, (void)pos, (void)put;
#endif
}

namespace {

// PutUtf8AsCp1251 stores whole words: the room it needs past the text's.
constexpr size_t kWordSlack = 8;

// The last bytes of a text from pos on, fewer than eight, as a word read
// the way a whole word of eight is (its first byte lowest on a
// little-endian machine), the bytes past the text zero; nothing beyond the
// text is read: a text of eight bytes or more is read as its last eight, a
// shorter one as two words of four that overlap.
inline std::uint64_t TailWord(const unsigned char* bytes, size_t pos, size_t size) {
  const size_t left = size - pos;
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (size >= 8) {
      std::memcpy(&word, bytes + size - 8, 8);
      return word >> (8 * (8 - left));
    }
    if (left >= 4) {
      std::uint32_t low, high;
      std::memcpy(&low, bytes + pos, 4);
      std::memcpy(&high, bytes + size - 4, 4);
      return low | ((std::uint64_t{high} << (8 * (left - 4))) & ~std::uint64_t{0xFFFFFFFF});
    }
  }
  std::memcpy(&word, bytes + pos, left);
  if constexpr (std::endian::native != std::endian::little) word >>= 8 * (8 - left);
  return word;
}

// The conversion of AppendUtf8AsCp1251 into put, which has room for as
// many bytes as the text and kWordSlack more; answers the end of what was
// written, and sets refused to the offset where it stopped (npos when it
// did not).
//
// Texts come as runs of plain bytes and runs of letters, and most are
// short (a name, a note). ASCII and Cyrillic letters go a block at a time
// while sixteen bytes are left. Plain bytes then go a word of eight at a
// time, the last ones too (the whole word is stored, as put has room for
// it, and only its plain lead counts), and a run of wide characters four
// letters at a time while eight bytes are left, then one by one, without
// asking for plain words inside the run: two bytes from 0xD0 0x80 to 0xD1
// 0xBF are the letters U+0400 to U+047F, found in the table of pairs.
char* PutUtf8AsCp1251(char* put, std::string_view text, std::size_t& refused) {
  const Cp1251Table& table = Cp1251Table::Get();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t pos = 0;
  refused = std::string_view::npos;
  const char* const pairs = table.CyrillicPairs();
  while (pos < size) {
    if (size - pos >= 16) {
      const size_t blockAt = pos;
      PutAsciiBlocks(bytes, size, pos, put);
      PutLetterBlocks(bytes, size, pos, put);
      if (pos != blockAt) continue;
    }
    const size_t left = size - pos;
    std::uint64_t word;
    if (left >= 8)
      std::memcpy(&word, bytes + pos, 8);
    else
      word = TailWord(bytes, pos, size);
    std::memcpy(put, &word, 8);
    const size_t plain = std::min(PlainLead(word), left);
    pos += plain;
    put += plain;
    if (plain != 0) continue;
    // bytes[pos] is wide: the run of wide characters it starts.
    do {
#if defined(__SSE2__)
      if (size - pos >= 8) {
        const size_t letters = PutFourLetters(bytes + pos, put);
        pos += 2 * letters;
        put += letters;
        if (letters != 0) continue;
      }
#endif
      if (pos + 1 < size) {
        const unsigned pair = (unsigned{bytes[pos]} << 8 | bytes[pos + 1]) - 0xD000u;
        if (pair < Cp1251Table::kCyrillicPairs && pairs[pair] != 0) {
          *put++ = pairs[pair];
          pos += 2;
          continue;
        }
      }
      // Anything else, and a letter the code page lacks, one character at a time.
      size_t next = pos;
      char32_t cp;
      char byte;
      if (!DecodeUtf8(text, next, cp) || !table.FromUnicode(cp, byte)) {
        refused = pos;
        return put;
      }
      *put++ = byte;
      pos = next;
    } while (pos < size && bytes[pos] >= 0x80);
  }
  return put;
}

}  // namespace

std::size_t AppendUtf8AsCp1251(std::string& out, std::string_view text) {
  size_t refused;
  // No character takes fewer bytes in UTF-8 than in windows-1251. A short
  // text, as most values are, is converted on the stack and appended; a
  // longer one in room made at the end of out once, what is left of it
  // given back after.
  constexpr size_t kShortText = 128;
  if (text.size() <= kShortText) {
    char converted[kShortText + kWordSlack];
    const char* end = PutUtf8AsCp1251(converted, text, refused);
    out.append(converted, static_cast<size_t>(end - converted));
    return refused;
  }
  const size_t start = out.size();
  out.resize(start + text.size() + kWordSlack);
  char* const first = out.data() + start;
  const char* end = PutUtf8AsCp1251(first, text, refused);
  out.resize(start + static_cast<size_t>(end - first));
  return refused;
}

std::string Utf8ToCp1251(const std::string& text) {
  if (IsAscii(text)) return text;
  std::string result;
  std::string error = Utf8ToCp1251Checked(text, result);
  if (!error.empty()) throw EConvertError(error);
  return result;
}

bool TryUtf8ToCp1251(const std::string& text, std::string& result) {
  if (IsAscii(text)) {
    result = text;
    return true;
  }
  std::string converted;
  if (!Utf8ToCp1251Checked(text, converted).empty()) return false;
  result = std::move(converted);
  return true;
}

std::u16string Cp1251ToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  if (IsAscii(text)) {
    std::copy(text.begin(), text.end(), out.begin());
    return out;
  }
  const Cp1251Table& table = Cp1251Table::Get();
  std::transform(text.begin(), text.end(), out.begin(),
                 [&](char c) { return table.ToUnicode(static_cast<unsigned char>(c)); });
  return out;
}

std::string Utf16ToCp1251(const std::u16string& text) {
  std::string out(text.size(), '\0');
  if (IsAscii(text)) {
    std::copy(text.begin(), text.end(), out.begin());
    return out;
  }
  const Cp1251Table& table = Cp1251Table::Get();
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    char byte;
    if (!table.FromUnicode(cp, byte)) RefuseCharacter(cp);
    out += byte;
  }
  return out;
}

std::string Cp1251ToCp866(const std::string& text) { return ConvertSingleByte(text, "CP1251", "CP866"); }
std::string Cp866ToCp1251(const std::string& text) { return ConvertSingleByte(text, "CP866", "CP1251"); }
std::string Cp1251ToKoi8r(const std::string& text) { return ConvertSingleByte(text, "CP1251", "KOI8-R"); }
std::string Koi8rToCp1251(const std::string& text) { return ConvertSingleByte(text, "KOI8-R", "CP1251"); }

std::string ConvertCodePage(const std::string& text, const std::string& from, const std::string& to) {
  Iconv converter(from, to);
  if (text.empty()) return text;
  return converter.Convert(text, from, to);
}

}  // namespace qel
