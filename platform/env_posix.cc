#include "platform/env.h"

#include <cerrno>

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }
void SetLastSystemError(uint32_t code) { errno = static_cast<int>(code); }

}  // namespace platform

namespace platform {

namespace {
std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

void* LoadLibraryByName(const std::u16string& name, std::u16string* errorText) {
  std::string file = Narrow(name);
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dll") == 0) file.replace(file.size() - 4, 4, ".so");
  void* library = nullptr;
  if (file.find('/') == std::string::npos) library = dlopen((ProgramFolder() + "/" + file).c_str(), RTLD_NOW);
  if (!library) library = dlopen(file.c_str(), RTLD_NOW);
  if (!library && errorText) {
    const char* why = dlerror();
    std::u16string text = Widen(why ? why : "cannot load library");
    while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
    *errorText = text;
  }
  return library;
}

void* FindEntryPoint(void* library, const char* name) { return dlsym(library, name); }

}  // namespace platform

namespace platform {

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

}  // namespace platform
