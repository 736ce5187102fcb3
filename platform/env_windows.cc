#include "platform/env.h"

#include <windows.h>

namespace platform {

uint32_t LastSystemError() { return GetLastError(); }
void SetLastSystemError(uint32_t code) { SetLastError(code); }

}  // namespace platform
