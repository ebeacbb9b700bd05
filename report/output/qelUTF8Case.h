// Case mapping of UTF-8 texts for the format strings of reports written in
// UTF-8. Every text a report holds has a windows-1251 form, so the mapping
// goes through that code page: it never depends on the process locale, and a
// character without a windows-1251 form stays as it is.
#pragma once

#include <string>

namespace qel {

std::string Utf8LowerCase(const std::string& text);
std::string Utf8UpperCase(const std::string& text);
// A text of the default code page in UTF-8.
std::string AnsiToUtf8Str(const std::string& text);

}  // namespace qel
