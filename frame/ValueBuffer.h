// One reader for text values that the host writes into a buffer of ours
// (system parameters, string properties of host objects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Text out of a host value buffer: len is in bytes, odd bytes are dropped.
std::u16string GetBufferString(const void* Buffer, int32_t len);

// ask(buffer, &size) is one host request: size goes in as the buffer's
// capacity in bytes and comes back as the value's size; false means the host
// has no value. A value larger than the stack buffer is asked for once more
// with a heap block of exactly the reported size, zero-filled. A host that
// then reports still more is read only up to the end of the block. Answers
// whether `value` was set.
template <int32_t kStackBytes, class Ask>
bool ReadValueBuffer(Ask&& ask, std::u16string& value) {
  static_assert(kStackBytes > 0 && kStackBytes % 2 == 0, "a whole number of code units");
  char16_t buffer[kStackBytes / 2];
  int32_t size = kStackBytes;
  if (!ask(buffer, &size)) return false;
  if (size <= kStackBytes) {
    value = GetBufferString(buffer, size);
    return true;
  }
  const int32_t capacity = size;
  std::unique_ptr<char16_t[]> block(new char16_t[(static_cast<size_t>(capacity) + 1) / 2]());
  if (!ask(block.get(), &size)) return false;
  value = GetBufferString(block.get(), size < capacity ? size : capacity);
  return true;
}
