#include "platform/env.h"

#include <cerrno>

namespace platform {

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }
void SetLastSystemError(uint32_t code) { errno = static_cast<int>(code); }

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
