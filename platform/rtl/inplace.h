// Texts rewritten in place, for code that makes a text for every row of a
// report into the same string.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qel {

// text becomes the bytes. Where they fit in the buffer text already has,
// they are copied into it without a call.
inline void AssignInPlace(std::string& text, std::string_view bytes) {
  if (bytes.size() > text.capacity()) {
    text.assign(bytes.data(), bytes.size());
    return;
  }
  text.resize(bytes.size());
  std::memcpy(text.data(), bytes.data(), bytes.size());
}

}  // namespace qel
