// The thin operating-system seam. Everything that differs between Windows and
// the Linux test build is declared here and defined once per OS in
// env_windows.cc and env_posix.cc. No other file tests _WIN32.
//
// Threads, mutexes and condition variables are the standard library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The calling thread's last system error (GetLastError / errno).
uint32_t LastSystemError();
void SetLastSystemError(uint32_t code);

// Error reporting: memory checks for the frame walk, the OS version, the 8-bit
// code page, local time text, global memory blocks.
// Copies size bytes at address into out; false, without a fault, when they
// cannot all be read.
bool ReadMemory(const void* address, void* out, std::size_t size);
uint32_t SystemVersion();  // GetVersion's value: major in the low byte, minor in the next
std::string ToSystemCodePage(std::u16string_view text);  // unmappable -> default char
std::u16string FromSystemCodePage(std::string_view text);
std::string LocalDateTimeText();  // "YYYY-MM-DD hh:mm:ss.mmm"
void FreeGlobalMemory(uintptr_t handle);

}  // namespace platform

namespace platform {

// Dynamic libraries. A bare name is searched the system's usual way (on
// Windows the program's folder first; elsewhere "x.dll" is looked for as
// "x.so" beside the program, then on the library path). On failure answers
// null and the system's text for it, without trailing blanks, control
// characters or full stops. A library loaded so is never unloaded.
void* LoadLibraryByName(const std::u16string& name, std::u16string* errorText);
// Exact, case-sensitive lookup; null when missing.
void* FindEntryPoint(void* library, const char* name);

// The snapshot interface's settings and log lines.
// "\\" on Windows, "/" elsewhere.
extern const char16_t kPathDelimiter;
// The folder of the process's program file, ending in a path delimiter.
std::u16string ProgramFolder();
// Creates the folder and any missing folders above it; false on failure.
bool CreateFolders(const std::u16string& path);
// Local date and time for a log line: the user's short date and long time
// formats on Windows, "YYYY-MM-DD hh:mm:ss" elsewhere.
std::u16string LocalDateTimeForUser();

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
