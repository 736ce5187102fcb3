// The text of a host value buffer, for the reader in ValueBuffer.h.
#include "frame/ValueBuffer.h"

#include <cstring>

std::u16string GetBufferString(const void* Buffer, int32_t len) {
  const int32_t units = len / 2;
  if (units <= 0 || !Buffer) return {};
  std::u16string text(static_cast<size_t>(units), u'\0');
  std::memcpy(&text[0], Buffer, static_cast<size_t>(units) * sizeof(char16_t));
  return text;
}
