#include "platform/env.h"

#include <windows.h>
#include <objbase.h>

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

namespace platform {

const char16_t kPathDelimiter = u'\\';

std::u16string ProgramFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string s(reinterpret_cast<const char16_t*>(path), n);
  return s.substr(0, s.find_last_of(u"\\/") + 1);
}

bool CreateFolders(const std::u16string& path) {
  std::u16string folder = path;
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  if (folder.empty()) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(folder.c_str());
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t parent = folder.find_last_of(u"\\/");
  // "C:" and "\\server\share" stand at the top: nothing above to create.
  if (parent != std::u16string::npos && parent > 0 && folder[parent - 1] != u':' &&
      !CreateFolders(folder.substr(0, parent)))
    return false;
  return CreateDirectoryW(wide, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::u16string LocalDateTimeForUser() {
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
  return reinterpret_cast<const char16_t*>(date) + std::u16string(u" ") + reinterpret_cast<const char16_t*>(time);
}

}  // namespace platform
