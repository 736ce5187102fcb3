// Binary-test harness for the 32-bit Windows build: calls a code pointer the
// way a caller in another language would (chosen EAX, EDX, ECX and stack
// words), and reports EAX, EDX and how many bytes the callee removed from
// the stack. Lets tests check conventions without trusting our own
// declarations of them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace harness {

struct CallResult {
  uint32_t eax;
  uint32_t edx;
  int32_t popped;  // bytes the callee removed (stdcall/register: its arguments)

  uint8_t al() const { return static_cast<uint8_t>(eax); }
};

// Pushes `pushed` in order (the first word is pushed first, so the last word
// ends nearest the top of the stack), loads the registers and calls `code`.
CallResult Call(const void* code, uint32_t eax, uint32_t edx, uint32_t ecx,
                std::initializer_list<uint32_t> pushed);
CallResult Call(const void* code, uint32_t eax, uint32_t edx, uint32_t ecx,
                const std::vector<uint32_t>& pushed);

// The register convention: the first three arguments in EAX, EDX, ECX, the
// rest pushed first to last.
CallResult CallRegister(const void* code, std::initializer_list<uint32_t> args);

// stdcall: all arguments pushed last to first (the first nearest the top).
CallResult CallStdcall(const void* code, std::initializer_list<uint32_t> args);

// Code pointer in slot `slot` of the method table of interface `intf`.
inline const void* Slot(const void* intf, int slot) {
  return (*static_cast<const void* const* const*>(intf))[slot];
}

inline uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace harness

namespace harness {

// Calls like Call() under a structured-exception handler of the caller's
// own, as a host in another language would have. When the callee raises,
// `raised` is set with the exception's code and first parameters.
struct SehResult {
  bool raised = false;
  uint32_t code = 0;
  uint32_t nparams = 0;
  uintptr_t params[4] = {};
  std::u16string text;  // params[0] read as UTF-16 text of params[1] units
  CallResult call{};
};
SehResult CallCatching(const void* code, uint32_t eax, uint32_t edx, uint32_t ecx,
                       std::initializer_list<uint32_t> pushed);

}  // namespace harness
