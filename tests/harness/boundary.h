// What a host sees of an exception that leaves the library: on Windows a
// structured exception caught by a handler of the host's own, elsewhere the
// C++ exception itself. Both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace harness {

struct Raised {
  bool raised = false;
  uint32_t code = 0;        // the structured exception's code (Windows)
  std::u16string message;   // the text it carries
};

// Runs `body` as a host would run a call into the library, under its own
// exception handler. On Windows C++ frames inside `body` are abandoned, not
// unwound, when it raises: keep nothing in them that needs destroying.
Raised CatchAtHost(const std::function<void()>& body);

}  // namespace harness
