/*
 * Binds the control functions of the camera library named by DllName to the struct's function
 * pointers, through which the inline methods in the header call. The constructor throws when the
 * library or an entry point is missing, so a constructed Camera has every pointer set.
 */
#include "tests/support/camera.h"

#include <stdexcept>
#include <thread>

#include "platform/env.h"
#include "snapshot/PicGrab.h"
#include "tests/support/text.h"

namespace {

template <class F>
F EntryPoint(void* library, const char* name) {
  void* entry = platform::FindEntryPoint(library, name);
  if (!entry) throw std::runtime_error(std::string("stand-in camera lacks ") + name);
  return reinterpret_cast<F>(entry);
}

}  // namespace

Camera::Camera() {
  std::u16string why;
  // Nothing here unloads the library, and the pointers bound below need it to stay loaded.
  void* library = platform::LoadLibraryByName(DllName, &why);
  if (!library) throw std::runtime_error("stand-in camera not found: " + CodePage(why));
  reset = EntryPoint<decltype(reset)>(library, "picgrab_reset");
  set_failure = EntryPoint<decltype(set_failure)>(library, "picgrab_set_failure");
  set_error_length = EntryPoint<decltype(set_error_length)>(library, "picgrab_set_error_length");
  set_damaged = EntryPoint<decltype(set_damaged)>(library, "picgrab_set_damaged");
  set_hold = EntryPoint<decltype(set_hold)>(library, "picgrab_set_hold");
  calls = EntryPoint<decltype(calls)>(library, "picgrab_calls");
  waiting = EntryPoint<decltype(waiting)>(library, "picgrab_waiting");
  last_call = EntryPoint<decltype(last_call)>(library, "picgrab_last_call");
}

std::string Camera::LastCall() const {
  char buffer[4096];
  last_call(buffer, sizeof buffer);
  // The buffer is read up to its first zero, so last_call must end the text within these 4096
  // bytes.
  return buffer;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The clock is read only after done() has failed, so even a zero limit gets one try.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
