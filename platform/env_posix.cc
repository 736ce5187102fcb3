// env.h on Linux: the seam the logic tests and the Linux build run on.
#include "platform/env.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/utf8.h"

namespace platform {
namespace {

// Paths travel as UTF-16; bytes of a file name that are no valid UTF-8 become
// the lone surrogates U+DC80..U+DCFF and turn back into the same bytes.
std::string NativePath(const std::u16string& path) { return ToUtf8(path, true); }
std::u16string FromNative(const char* text) { return FromUtf8(text, true); }

// A system text without trailing blanks, control characters or full stops.
std::u16string TrimTextEnd(std::u16string text) {
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

uint32_t Errno() { return static_cast<uint32_t>(errno); }

std::string ProgramFolder8() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

// Sharing modes have no POSIX form; advisory locks give the same refusals
// between parties that open files through this seam.
bool OpenLocked(const std::u16string& path, int flags, int lock, int* fd, uint32_t* error) {
  int f = open(NativePath(path).c_str(), flags | O_CLOEXEC, 0666);
  if (f < 0) {
    *error = Errno();
    return false;
  }
  struct stat st;
  if (fstat(f, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : Errno();
    close(f);
    return false;
  }
  if (flock(f, lock | LOCK_NB) != 0) {
    *error = Errno();
    close(f);
    return false;
  }
  *fd = f;
  return true;
}

// Local days of a moment, with the offset of the present moment, as Windows
// converts file times.
double LocalDays(const timespec& t, long offset) {
  return (static_cast<double>(t.tv_sec + offset) + t.tv_nsec / 1e9) / 86400.0 + 25569.0;
}

long CurrentOffset() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

// ---- System errors and texts

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

std::u16string SystemErrorText(uint32_t code) {
  char buffer[256];
  return TrimTextEnd(FromNative(strerror_r(static_cast<int>(code), buffer, sizeof buffer)));
}

// The 8-bit code page here is the one of paths, UTF-8 with escaped bytes, so
// that a path handed over as 8-bit text names the file this seam created.
// It represents every character: there is no default character.
std::string ToSystemCodePage(std::u16string_view text) { return ToUtf8(std::u16string(text), true); }
std::u16string FromSystemCodePage(std::string_view text) { return FromUtf8(std::string(text), true); }

// ---- The library's own module and the host boundary

std::u16string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  return FromNative(info.dli_fname);
}

bool LoadModuleForever(const std::u16string& path) {
  return dlopen(NativePath(path).c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
}

bool PinModuleOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return false;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

// An unload by dlclose is not told apart from exit here: nothing is released.
bool ProcessIsExiting() { return true; }

void RaiseIntoHost(std::exception_ptr error, const char16_t*, size_t) { std::rethrow_exception(error); }

// ---- Libraries loaded by name

void* LoadLibraryByName(const std::u16string& name, std::u16string* errorText) {
  std::string file = NativePath(name);
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dll") == 0) file.replace(file.size() - 4, 4, ".so");
  void* library = nullptr;
  if (file.find('/') == std::string::npos) library = dlopen((ProgramFolder8() + "/" + file).c_str(), RTLD_NOW);
  if (!library) library = dlopen(file.c_str(), RTLD_NOW);
  if (!library && errorText) {
    const char* why = dlerror();
    *errorText = TrimTextEnd(FromNative(why ? why : "cannot load library"));
  }
  return library;
}

void* FindEntryPoint(void* library, const char* name) { return dlsym(library, name); }

// ---- Error reports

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

void FreeGlobalMemory(uintptr_t handle) { std::free(reinterpret_cast<void*>(handle)); }

// ---- Files and folders

bool File::OpenForReading(const std::u16string& path, File* file, uint32_t* error) {
  int fd;
  if (!OpenLocked(path, O_RDONLY, LOCK_SH, &fd, error)) return false;
  *file = File();
  file->handle_ = fd;
  return true;
}

bool File::CreateForWriting(const std::u16string& path, File* file, uint32_t* error) {
  int fd;
  // Truncated only once the lock is held, so a refused file stays as it was.
  if (!OpenLocked(path, O_WRONLY | O_CREAT, LOCK_EX, &fd, error)) return false;
  if (ftruncate(fd, 0) != 0) {
    *error = Errno();
    close(fd);
    return false;
  }
  *file = File();
  file->handle_ = fd;
  return true;
}

bool File::ReadAll(std::vector<unsigned char>* data, uint32_t* error) {
  int fd = static_cast<int>(handle_);
  data->clear();
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) data->reserve(static_cast<size_t>(st.st_size));
  unsigned char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = Errno();
      return false;
    }
    if (n == 0) return true;
    data->insert(data->end(), chunk, chunk + n);
  }
}

bool File::WriteAll(const void* data, size_t size, uint32_t* error) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(static_cast<int>(handle_), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = Errno();
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool File::Close(uint32_t* error) {
  if (handle_ == kClosed) return true;
  int fd = static_cast<int>(handle_);
  handle_ = kClosed;
  if (close(fd) != 0) {
    *error = Errno();
    return false;
  }
  return true;
}

bool RemoveFile(const std::u16string& path, uint32_t* error) {
  if (unlink(NativePath(path).c_str()) != 0) {
    *error = Errno();
    return false;
  }
  return true;
}

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries, uint32_t* error) {
  entries->clear();
  DIR* dir = opendir(NativePath(folder).c_str());
  if (dir == nullptr) {
    *error = Errno();
    return false;
  }
  long offset = CurrentOffset();
  for (;;) {
    // readdir tells the end from a failure only by errno.
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) break;
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    FolderEntry entry;
    entry.name = FromNative(d->d_name);
    entry.is_directory = S_ISDIR(st.st_mode);
    entry.is_read_only = (st.st_mode & S_IWUSR) == 0;
    entry.last_write = LocalDays(st.st_mtim, offset);
    entries->push_back(std::move(entry));
  }
  const int failure = errno;
  closedir(dir);
  if (failure != 0) {
    *error = static_cast<uint32_t>(failure);
    return false;
  }
  return true;
}

char16_t PathDelimiter() { return u'/'; }

std::u16string ProgramFolder() { return FromNative((ProgramFolder8() + "/").c_str()); }

bool CreateFolders(const std::u16string& path) {
  std::string folder = NativePath(path);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return true;
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t parent = folder.rfind('/');
  if (parent != std::string::npos && parent > 0 && !CreateFolders(FromNative(folder.substr(0, parent).c_str()))) return false;
  return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// ---- Clock

double LocalNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalDays(now, CurrentOffset());
}

std::u16string LocalDateTimeForUser() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return FromNative(text);
}

// ---- Threads

// No COM here: nothing to initialise.
ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

}  // namespace platform
