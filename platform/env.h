// The thin operating-system seam. Everything that differs between Windows and
// the Linux test build is declared here and defined once per OS in
// env_windows.cc and env_posix.cc. No other file tests _WIN32.
//
// Threads, mutexes and condition variables are the standard library's.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The calling thread's last system error (GetLastError / errno).
uint32_t LastSystemError();
void SetLastSystemError(uint32_t code);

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
