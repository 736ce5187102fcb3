// tool_env.h on Linux.
#include "platform/tool_env.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace platform {

// Serves the tools through errno, dlclose and the system clock.
void SetLastSystemError(uint32_t code) { errno = static_cast<int>(code); }

bool UnloadLibrary(void* library) { return dlclose(library) == 0; }

std::string LocalDateTimeText() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm t;
  localtime_r(&tv.tv_sec, &t);
  char buf[40];
  // tm counts years from 1900 and months from 0. Microseconds are cut, not rounded: 999999 gives
  // .999.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return buf;
}

}  // namespace platform
