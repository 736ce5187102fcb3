// The operating-system seam of the product: one interface, defined once per
// OS by env_windows.cc and env_posix.cc, each in the order of this header.
// Nothing outside platform/ tests _WIN32. What only the stand-ins and tools
// need lives in tool_env.h, which the product does not link.
//
// Threads, mutexes and condition variables are the standard library's.
// Paths and texts are UTF-16 unless a name says otherwise; a call that fails
// with a system error code hands it out through `error`, taken before
// anything else can reset it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- System errors and texts

// The calling thread's last system error (GetLastError / errno).
uint32_t LastSystemError();
// The system's text for an error code, without trailing line breaks or full stop.
std::u16string SystemErrorText(uint32_t code);

// 8-bit text in the system's default code page; characters it cannot
// represent become its default character, never a look-alike. Elsewhere than
// on Windows the code page is that of paths (UTF-8, see utf8.h).
std::string ToSystemCodePage(std::u16string_view text);
std::u16string FromSystemCodePage(std::string_view text);

// ---- The library's own module and the host boundary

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

// ---- Libraries loaded by name

// A library by bare name, searched the system's usual way (on Windows the
// program's folder first; elsewhere "x.dll" is looked for as "x.so" beside
// the program, then on the library path). On failure answers null and the
// system's text for it, without trailing blanks, control characters or full
// stops. The product never releases what it loads so; the stand-in host
// does, through tool_env.h.
void* LoadLibraryByName(const std::u16string& name, std::u16string* errorText);
// Exact, case-sensitive lookup; null when missing.
void* FindEntryPoint(void* library, const char* name);

// ---- Error reports

// Copies size bytes at address into out; false, without a fault, when they
// cannot all be read.
bool ReadMemory(const void* address, void* out, std::size_t size);
// GetVersion's value: major in the low byte, minor in the next; 0 where
// there is no Windows version.
uint32_t SystemVersion();
// Frees a block of the system's global heap: the parameter memory that
// comes with an error-library exception.
void FreeGlobalMemory(uintptr_t handle);

// ---- Files and folders

// An open file; closed on destruction.
class File {
 public:
  File() = default;
  ~File() {
    uint32_t ignored;
    Close(&ignored);
  }
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      uint32_t ignored;
      Close(&ignored);
      handle_ = other.handle_;
      other.handle_ = kClosed;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // For reading; others may read the file meanwhile but not write it, and a
  // file that another party holds open for writing is refused.
  static bool OpenForReading(const std::u16string& path, File* file, uint32_t* error);
  // Created, or emptied if it exists, for writing with exclusive access; a file
  // that another party holds open is refused and left as it was.
  static bool CreateForWriting(const std::u16string& path, File* file, uint32_t* error);

  // The whole rest of the file.
  bool ReadAll(std::vector<unsigned char>* data, uint32_t* error);
  // All of `size` bytes, or false.
  bool WriteAll(const void* data, size_t size, uint32_t* error);
  bool Close(uint32_t* error);

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

bool RemoveFile(const std::u16string& path, uint32_t* error);

struct FolderEntry {
  std::u16string name;
  bool is_directory = false;
  bool is_read_only = false;
  double last_write = 0;  // local date-time in days
};
// Every entry of `folder` (which ends in a path delimiter) but "." and "..".
// A listing that fails part-way answers false and keeps the entries listed
// before the failure.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries, uint32_t* error);

// "\\" on Windows, "/" elsewhere.
char16_t PathDelimiter();
// The folder of the process's program file, ending in a path delimiter.
std::u16string ProgramFolder();
// Creates the folder and any missing folders above it; false on failure.
bool CreateFolders(const std::u16string& path);

// ---- Clock

// The wall clock as a local date-time: days since 1899-12-30 with a fraction.
double LocalNow();
// Local date and time for a log line: the user's short date and long time
// formats on Windows, "YYYY-MM-DD hh:mm:ss" elsewhere.
std::u16string LocalDateTimeForUser();

// ---- Threads

// COM for the calling thread, as a single-threaded apartment, for the life of
// the object (the camera library may use COM). Nothing elsewhere.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_ = false;
};

}  // namespace platform
