/*
 * Narrows UTF-16 text unit by unit, a surrogate pair giving two question marks, or through the
 * platform's code page conversion.
 */
#include "tests/support/text.h"

#include "platform/env.h"

std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string CodePage(const std::u16string& text) { return platform::ToSystemCodePage(text); }
