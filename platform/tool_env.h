// The operating-system seam of the stand-ins, tests and tools: what they need
// beyond env.h, defined once per OS by tool_env_windows.cc and
// tool_env_posix.cc in the order of this header. The product does not link it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Sets the calling thread's last system error, as a failed system call
// would, for tests of what reads it (LastSystemError in env.h).
void SetLastSystemError(uint32_t code);

// Releases a library that LoadLibraryByName loaded; false on failure. The
// stand-in host program unloads the plug-in so, as a host does.
bool UnloadLibrary(void* library);

// The local date and time with milliseconds, "YYYY-MM-DD hh:mm:ss.mmm", for
// the stand-in error library's log lines.
std::string LocalDateTimeText();

}  // namespace platform
