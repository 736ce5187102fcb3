// The hand-over of a caught exception to the host, with its message.
#include "frame/HostBoundary.h"

#include <cstddef>
#include <cstring>

#include "frame/Exception.h"
#include "platform/env.h"

std::u16string ExceptionMessage(const std::exception_ptr& error) {
  std::u16string text = u"Unknown exception";
  try {
    std::rethrow_exception(error);
  } catch (...) {
    const HandledException handled;
    if (handled) text = handled->Message();
  }
  return text;
}

void HandToHost(std::exception_ptr error) {
  // The text lives on this frame, not the heap: the raise that follows does
  // not come back to free it.
  char16_t text[512];
  size_t length = 0;
  {
    const std::u16string message = ExceptionMessage(error);
    length = message.size() < 511 ? message.size() : 511;
    std::memcpy(text, message.data(), length * sizeof(char16_t));
  }
  platform::RaiseIntoHost(std::move(error), text, length);
}
