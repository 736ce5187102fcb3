// Calls an interface method by its raw slot number, declared here from the
// host's tables rather than through the library's own C++ declarations.
// Header only; works in both builds (stdcall is the plain convention on the
// Linux build, where `this` is simply the first argument).
#pragma once

#include <cstdint>

#include "platform/callconv.h"

namespace slots {

inline void* Code(const void* intf, int slot) {
  return (*static_cast<void* const* const*>(intf))[slot];
}

template <class R, class... A>
R Stdcall(const void* intf, int slot, A... args) {
  using Fn = R(QV3_STDCALL*)(const void*, A...);
  return reinterpret_cast<Fn>(Code(intf, slot))(intf, args...);
}

template <class R, class... A>
R Register(const void* intf, int slot, A... args) {
  using Fn = R(QV3_REGISTER*)(const void*, A...);
  return reinterpret_cast<Fn>(Code(intf, slot))(intf, args...);
}

// IUnknown, slots 0..2.
inline int32_t QueryInterface(const void* intf, const void* iid, void** out) {
  return Stdcall<int32_t>(intf, 0, iid, out);
}
inline uint32_t AddRef(const void* intf) { return Stdcall<uint32_t>(intf, 1); }
inline uint32_t Release(const void* intf) { return Stdcall<uint32_t>(intf, 2); }

}  // namespace slots
