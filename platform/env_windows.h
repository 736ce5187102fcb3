// Windows-only parts of the platform seam, for its own tests.
#pragma once

namespace platform::detail {

// The module lookup where GetModuleHandleExW is missing (Windows 2000): the
// image that holds this code for an address inside it, null for any other.
void* OwnModuleHolding(const void* address);

}  // namespace platform::detail
