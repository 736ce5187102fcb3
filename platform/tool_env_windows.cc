// tool_env.h on Windows.
#include "platform/tool_env.h"

#include <windows.h>

#include <cstdio>

namespace platform {

// Passes the tools' requests straight to Windows, which keeps the last error per thread.
void SetLastSystemError(uint32_t code) { SetLastError(code); }

// Gives back one reference; the module is unloaded when none is left.
bool UnloadLibrary(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

std::string LocalDateTimeText() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return buf;
}

}  // namespace platform
