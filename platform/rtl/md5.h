// MD5 digests (RFC 1321).
#pragma once

#include <string>

namespace qel {

// 32 lower-case hexadecimal characters of the digest of the bytes.
std::string MD5Print(const std::string& bytes);
// The 16 raw bytes of the digest.
std::string MD5Digest(const std::string& bytes);

}  // namespace qel
