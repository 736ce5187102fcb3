#include "platform/env.h"

#include <windows.h>
#include <objbase.h>

namespace platform {

uint32_t LastSystemError() { return GetLastError(); }
void SetLastSystemError(uint32_t code) { SetLastError(code); }

}  // namespace platform

namespace platform {

namespace {
std::u16string TrimmedSystemText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string result(reinterpret_cast<const char16_t*>(text), n);
  LocalFree(text);
  while (!result.empty() && (result.back() <= u' ' || result.back() == u'.')) result.pop_back();
  return result;
}
}  // namespace

void* LoadLibraryByName(const std::u16string& name, std::u16string* errorText) {
  HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(name.c_str()));
  if (!module && errorText) *errorText = TrimmedSystemText(GetLastError());
  return module;
}

void* FindEntryPoint(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform

namespace platform {

ComApartment::ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
ComApartment::~ComApartment() {
  if (initialized_) CoUninitialize();
}

}  // namespace platform
