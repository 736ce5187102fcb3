// The thin operating-system seam. Everything that differs between Windows and
// the Linux test build is declared here and defined once per OS in
// env_windows.cc and env_posix.cc. No other file tests _WIN32.
//
// Threads, mutexes and condition variables are the standard library's.
#pragma once

#include <cstdint>

namespace platform {

// The calling thread's last system error (GetLastError / errno).
uint32_t LastSystemError();
void SetLastSystemError(uint32_t code);

}  // namespace platform
