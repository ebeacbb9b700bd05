// Code-page conversion at the edges of the program. Inside, texts are
// windows-1251; a character that windows-1251 cannot hold is refused with
// EConvertError when it enters, never replaced silently.
#pragma once

#include <string>

namespace qel {

std::string Cp1251ToUtf8(const std::string& text);
std::string Utf8ToCp1251(const std::string& text);        // raises EConvertError
bool TryUtf8ToCp1251(const std::string& text, std::string& result);
std::u16string Cp1251ToUtf16(const std::string& text);
std::string Utf16ToCp1251(const std::u16string& text);    // raises EConvertError
std::string Cp1251ToCp866(const std::string& text);       // raises for what cp866 lacks
std::string Cp866ToCp1251(const std::string& text);
std::string Cp1251ToKoi8r(const std::string& text);
std::string Koi8rToCp1251(const std::string& text);
// Any two code pages iconv knows, by name ("CP1251", "UTF-8", "CP866", "KOI8-R"...).
std::string ConvertCodePage(const std::string& text, const std::string& from, const std::string& to);

}  // namespace qel
