#include "platform/env.h"

#include <windows.h>

namespace platform {

uint32_t LastSystemError() { return GetLastError(); }
void SetLastSystemError(uint32_t code) { SetLastError(code); }

}  // namespace platform

// Modules and the host boundary (frame).
#include <cstring>
#include <vector>

namespace platform {

std::u16string ModulePathOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return {};
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool LoadModuleForever(const std::u16string& path) {
  return LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str())) != nullptr;
}

bool PinModuleOf(const void* address) {
  HMODULE module = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            static_cast<LPCWSTR>(address), &module) != 0;
}

bool ProcessIsExiting() {
  using Fn = BOOLEAN(WINAPI*)();
  static const Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  return fn ? fn() != 0 : true;
}

namespace {
// The message must outlive this frame: the host's handler reads it after
// the stack has been unwound. One buffer per thread.
thread_local char16_t host_exception_text[1024];
}  // namespace

void RaiseIntoHost(std::exception_ptr error, const char16_t* message, size_t length) {
  error = nullptr;  // nothing of C++ may be left to destroy: SEH skips this frame
  size_t n = length < 1023 ? length : 1023;
  std::memcpy(host_exception_text, message, n * sizeof(char16_t));
  host_exception_text[n] = 0;
  ULONG_PTR args[2] = {reinterpret_cast<ULONG_PTR>(host_exception_text), static_cast<ULONG_PTR>(n)};
  RaiseException(kHostExceptionCode, EXCEPTION_NONCONTINUABLE, 2, args);
  std::terminate();  // not reached
}

}  // namespace platform
