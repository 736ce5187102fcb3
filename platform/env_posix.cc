#include "platform/env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }
void SetLastSystemError(uint32_t code) { errno = static_cast<int>(code); }

// Error reporting. The 8-bit code page here is ISO 8859-1, '?' its default
// character.
bool ReadMemory(const void* address, void* out, std::size_t size) {
  // The kernel copies through a pipe and answers EFAULT where it cannot read;
  // the raw system calls keep the sanitizers out of memory they do not own.
  const int saved = errno;
  int fds[2];
  if (pipe(fds) != 0) return false;
  const auto n = static_cast<long>(size);
  bool ok = syscall(SYS_write, fds[1], address, size) == n;
  if (ok) ok = syscall(SYS_read, fds[0], out, size) == n;
  close(fds[0]);
  close(fds[1]);
  errno = saved;
  return ok;
}

uint32_t SystemVersion() { return 0; }  // no Windows version: never 5.0

std::string ToSystemCodePage(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      ++i;  // one code point, one default character
    out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  return out;
}

std::u16string FromSystemCodePage(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char c : text) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::string LocalDateTimeText() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm t;
  localtime_r(&tv.tv_sec, &t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return buf;
}

void FreeGlobalMemory(uintptr_t handle) { std::free(reinterpret_cast<void*>(handle)); }

}  // namespace platform

// Modules and the host boundary (frame).
#include <dlfcn.h>

namespace platform {

namespace {
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
}  // namespace

std::u16string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  // File names here are ASCII in practice; bytes above 0x7F pass as Latin-1.
  std::u16string out;
  for (const char* p = info.dli_fname; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

bool LoadModuleForever(const std::u16string& path) {
  return dlopen(Utf8(path).c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
}

bool PinModuleOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return false;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

// An unload by dlclose is not told apart from exit here: nothing is released.
bool ProcessIsExiting() { return true; }

void RaiseIntoHost(std::exception_ptr error, const char16_t*, size_t) { std::rethrow_exception(error); }

}  // namespace platform
