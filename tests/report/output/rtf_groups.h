// The groups of an RTF document as a reader walks them.
#pragma once

#include <cstddef>
#include <string>

namespace qel::test {

// The depth of groups at the end of the document, escaped braces aside; -1
// when it closes more groups than it opened. firstClose, when given, takes
// where the outermost group first closed (std::string::npos when never).
inline int RtfGroupDepth(const std::string& rtf, std::size_t* firstClose = nullptr) {
  if (firstClose) *firstClose = std::string::npos;
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] != '}') continue;
    if (--depth < 0) return -1;
    if (depth == 0 && firstClose && *firstClose == std::string::npos) *firstClose = i;
  }
  return depth;
}

}  // namespace qel::test
