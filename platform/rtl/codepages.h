// Code-page conversion at the edges of the program. Inside, texts are
// windows-1251; a character that windows-1251 cannot hold is refused with
// EConvertError when it enters, never replaced silently.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qel {

// Every windows-1251 byte has a Unicode form; the byte 0x98, which the code
// page leaves undefined, stands for U+0098, so any byte string survives the
// round trip. The way back raises EConvertError (naming the code point, or
// the offset of a byte that is not UTF-8) for what windows-1251 cannot hold.
// Pure-ASCII texts are returned without conversion work.
std::string Cp1251ToUtf8(const std::string& text);
// As Cp1251ToUtf8, appending to out: writers that convert every cell make
// no string of their own.
void AppendCp1251ToUtf8(std::string& out, const std::string& text);
// The same written at put, which has room for three bytes per byte of the
// text; answers the end of what was written.
char* PutCp1251AsUtf8(char* put, const char* text, std::size_t size);
std::string Utf8ToCp1251(const std::string& text);
// As Utf8ToCp1251, appending to out; answers npos, or the offset of the first
// character that windows-1251 cannot hold or that is not UTF-8, where the
// conversion stopped (what came before it is appended).
std::size_t AppendUtf8AsCp1251(std::string& out, std::string_view text);
// As Utf8ToCp1251, answering false (result untouched) instead of raising.
bool TryUtf8ToCp1251(const std::string& text, std::string& result);
std::u16string Cp1251ToUtf16(std::string_view text);
std::string Utf16ToCp1251(const std::u16string& text);

// The DOS code page and KOI8-R; a character that the target code page lacks
// (the euro sign in cp866, a box-drawing line in windows-1251) raises
// EConvertError.
std::string Cp1251ToCp866(const std::string& text);
std::string Cp866ToCp1251(const std::string& text);
std::string Cp1251ToKoi8r(const std::string& text);
std::string Koi8rToCp1251(const std::string& text);
// Any two code pages iconv knows, by iconv's names ("CP1251", "UTF-8",
// "CP866", "KOI8-R"...), with iconv's tables (no special case for 0x98); an
// unknown name or an unconvertible character raises EConvertError.
std::string ConvertCodePage(const std::string& text, const std::string& from, const std::string& to);

}  // namespace qel
