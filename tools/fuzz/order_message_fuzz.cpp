// Arbitrary UTF-16 text as a customer-display message: every outcome is an
// order or an Exception, never a crash, a leak or another exception.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/Exception.h"
#include "snapshot/OrderMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  try {
    ReadOrderMessage(text);
  } catch (const Exception& e) {
    if (e.Message().empty()) __builtin_trap();
  }
  return 0;
}
