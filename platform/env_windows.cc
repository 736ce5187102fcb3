#include "platform/env.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace platform {

uint32_t LastSystemError() { return GetLastError(); }
void SetLastSystemError(uint32_t code) { SetLastError(code); }

// Error reporting.
// A fault cannot be caught with this toolchain: VirtualQuery decides first.
static bool IsReadable(const void* address, std::size_t size) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(address, &mbi, sizeof mbi) != sizeof mbi) return false;
  if (mbi.State != MEM_COMMIT) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if (!(mbi.Protect & readable) || (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
  const uintptr_t region_end = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
  return begin + size >= begin && begin + size <= region_end;
}

bool ReadMemory(const void* address, void* out, std::size_t size) {
  if (!IsReadable(address, size)) return false;
  std::memcpy(out, address, size);
  return true;
}

uint32_t SystemVersion() { return GetVersion(); }

std::string ToSystemCodePage(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(text.size()), out.data(),
                        n, nullptr, nullptr);
  return out;
}

std::u16string FromSystemCodePage(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string LocalDateTimeText() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return buf;
}

void FreeGlobalMemory(uintptr_t handle) { GlobalFree(reinterpret_cast<HGLOBAL>(handle)); }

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
