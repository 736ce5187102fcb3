#include "platform/env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <ctime>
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

uint32_t SystemVersion() { return 0; }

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

namespace platform {

namespace {
std::string ProgramFolder8() {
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
  if (file.find('/') == std::string::npos) library = dlopen((ProgramFolder8() + "/" + file).c_str(), RTLD_NOW);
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

namespace platform {

const char16_t kPathDelimiter = u'/';

std::u16string ProgramFolder() { return Widen(ProgramFolder8() + "/"); }

bool CreateFolders(const std::u16string& path) {
  std::string folder = Narrow(path);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return true;
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t parent = folder.rfind('/');
  if (parent != std::string::npos && parent > 0 && !CreateFolders(Widen(folder.substr(0, parent)))) return false;
  return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::u16string LocalDateTimeForUser() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return Widen(text);
}

}  // namespace platform
