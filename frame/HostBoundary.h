// The host boundary: every call from the host runs through AtHostBoundary,
// so that no C++ exception leaves into the host.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The message of a caught exception, as the host is to see it.
std::u16string ExceptionMessage(const std::exception_ptr& error);

// Passes a caught exception on to the host (platform::RaiseIntoHost).
[[noreturn]] void HandToHost(std::exception_ptr error);

// Runs `body` for a host call. On Windows a caught exception becomes a
// structured exception once the C++ frames of `body` are gone; elsewhere it
// propagates to the caller.
template <class R, class F>
R AtHostBoundary(F&& body) {
  std::exception_ptr error;
  try {
    return body();
  } catch (...) {
    error = std::current_exception();
  }
  HandToHost(std::move(error));
}
