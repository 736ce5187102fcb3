// The thin operating-system seam. Everything that differs between Windows and
// the Linux test build is declared here and defined once per OS in
// env_windows.cc and env_posix.cc. No other file tests _WIN32.
//
// Threads, mutexes and condition variables are the standard library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace platform {

// The calling thread's last system error (GetLastError / errno).
uint32_t LastSystemError();
void SetLastSystemError(uint32_t code);

// Modules and the host boundary (frame).
// The full path of the module (DLL or program) that holds `address`; empty
// when the system does not know it.
std::u16string ModulePathOf(const void* address);
// Loads a module by path and never releases the handle; false on failure.
bool LoadModuleForever(const std::u16string& path);
// Keeps the module that holds `address` loaded until the process ends.
bool PinModuleOf(const void* address);
// True while the process is exiting (as opposed to an unload of one module).
bool ProcessIsExiting();
// Hands an exception caught at the host boundary on to the host: on Windows
// a structured exception with kHostExceptionCode whose two parameters are the
// UTF-16 message and its length; elsewhere the C++ exception is rethrown.
// Call it once no C++ frame with work to do lies between here and the host
// (structured unwinding runs no C++ destructors).
inline constexpr uint32_t kHostExceptionCode = 0xE0504358;
[[noreturn]] void RaiseIntoHost(std::exception_ptr error, const char16_t* message, size_t length);

// Error reporting: memory checks for the frame walk, the OS version, the 8-bit
// code page, local time text, global memory blocks.
// Copies size bytes at address into out; false, without a fault, when they
// cannot all be read.
bool ReadMemory(const void* address, void* out, std::size_t size);
uint32_t SystemVersion();  // GetVersion's value: major in the low byte, minor in the next
std::string ToSystemCodePage(std::u16string_view text);  // unmappable -> default char
std::u16string FromSystemCodePage(std::string_view text);
std::string LocalDateTimeText();  // "YYYY-MM-DD hh:mm:ss.mmm"
void FreeGlobalMemory(uintptr_t handle);

}  // namespace platform
