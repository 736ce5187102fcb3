// Scalar types, GUIDs and the base interface shared by every host-facing
// declaration. Widths are fixed by the host contract.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/callconv.h"

// A Boolean that crosses the boundary: one byte, true when not 0. Never C++
// bool, whose only legal values are 0 and 1.
using Bool8 = uint8_t;
inline constexpr bool IsTrue(Bool8 b) { return b != 0; }
static_assert(IsTrue(2) && !IsTrue(static_cast<Bool8>(0x100)), "any byte but 0 is true; only the byte counts");

struct TGUID {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
};
static_assert(sizeof(TGUID) == 16, "TGUID is 16 bytes");

inline bool operator==(const TGUID& a, const TGUID& b) {
  if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.D4[i] != b.D4[i]) return false;
  return true;
}
inline bool operator!=(const TGUID& a, const TGUID& b) { return !(a == b); }

#pragma pack(push, 1)
// A length byte followed by the characters; bytes behind the length are
// undefined.
struct tShortString255 {
  uint8_t Length;
  char Chars[255];

  std::string_view View() const { return {Chars, Length}; }
};
#pragma pack(pop)
static_assert(sizeof(tShortString255) == 256, "length byte + 255");

inline constexpr int32_t S_OK_ = 0;
inline constexpr int32_t E_NOINTERFACE_ = static_cast<int32_t>(0x80004002u);

// COM's IUnknown, slots 0..2, all stdcall. No virtual destructor: it would
// take a slot.
struct IInterface {
  /* 0 */ virtual int32_t QV3_STDCALL QueryInterface(const TGUID& IID, void** Obj) = 0;
  /* 1 */ virtual uint32_t QV3_STDCALL _AddRef() = 0;
  /* 2 */ virtual uint32_t QV3_STDCALL _Release() = 0;
};

inline constexpr TGUID IID_IInterface = {0x00000000, 0x0000, 0x0000,
                                         {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
