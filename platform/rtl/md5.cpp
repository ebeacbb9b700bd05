/*
 * Computes MD5 through OpenSSL's one-shot digest call, raises Exception when that call fails, and
 * spells the raw bytes as hexadecimal text.
 */
#include "platform/rtl/md5.h"

#include <openssl/evp.h>

#include "platform/rtl/exceptions.h"

namespace qel {

std::string MD5Digest(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw Exception("MD5 is not available from the cryptographic library");
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string MD5Print(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  // Unsigned bytes keep b >> 4 within 0 to 15; 0xAF gives "a", then "f".
  for (unsigned char b : MD5Digest(bytes)) {
    hex += digits[b >> 4];
    hex += digits[b & 0x0F];
  }
  return hex;
}

}  // namespace qel
