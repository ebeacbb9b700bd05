// Texts rewritten in place and short pieces put into room made for them, for
// code that makes a text for every row of a report.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qel {

// The piece put from put on; the end of it. Markup is made of short pieces:
// one of up to 128 bytes is copied as two overlapping blocks of fixed size,
// without a call (the kept opening of a typed flat ODS cell is some 80).
[[gnu::always_inline]] inline char* PutPiece(char* put, std::string_view piece) {
  const char* const from = piece.data();
  const size_t size = piece.size();
  // The short pieces of HTML are asked for first, with as few tests as
  // before the long ones were copied inline.
  if (size >= 16) {
    if (size <= 32) {
      std::memcpy(put, from, 16);
      std::memcpy(put + size - 16, from + size - 16, 16);
    } else if (size <= 64) {
      std::memcpy(put, from, 32);
      std::memcpy(put + size - 32, from + size - 32, 32);
    } else if (size <= 128) {
      std::memcpy(put, from, 64);
      std::memcpy(put + size - 64, from + size - 64, 64);
    } else {
      std::memcpy(put, from, size);
    }
  } else if (size >= 8) {
    std::memcpy(put, from, 8);
    std::memcpy(put + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(put, from, 4);
    std::memcpy(put + size - 4, from + size - 4, 4);
  } else {
    for (size_t i = 0; i < size; ++i) put[i] = from[i];
  }
  return put + size;
}

// text becomes the bytes. Where they fit in the buffer text already has,
// they are copied into it as a piece: a number's or a date's text, the most
// common, without a call.
inline void AssignInPlace(std::string& text, std::string_view bytes) {
  if (bytes.size() > text.capacity()) {
    text.assign(bytes.data(), bytes.size());
    return;
  }
  text.resize(bytes.size());
  PutPiece(text.data(), bytes);
}

// "00" to "99" one after another: the two digits of n start at 2 * n.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two last digits of value put from put on, in one copy.
inline char* PutTwoDigits(char* put, unsigned value) {
  std::memcpy(put, kDigitPairs + 2 * (value % 100), 2);
  return put + 2;
}

}  // namespace qel
