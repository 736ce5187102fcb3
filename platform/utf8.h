// UTF-16 text as UTF-8 bytes and back, the same on every system.
#pragma once

#include <string>

namespace platform {

// A lone surrogate keeps its three-byte form, which no UTF-8 check accepts;
// with `escaped_bytes`, U+DC80..U+DCFF stand for the single bytes 0x80..0xFF
// (how a file name that is no valid UTF-8 travels as UTF-16).
std::string ToUtf8(const std::u16string& text, bool escaped_bytes = false);
// UTF-8 bytes as UTF-16; a byte that starts no valid sequence becomes U+FFFD,
// or with `escaped_bytes` U+DC00 plus the byte (which ToUtf8 turns back).
std::u16string FromUtf8(const std::string& bytes, bool escaped_bytes = false);

}  // namespace platform
