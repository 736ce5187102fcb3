// Scalar types, GUIDs and the base interface shared by every host-facing
// declaration. Widths are fixed by the host contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/Exception.h"
#include "platform/callconv.h"

// A Boolean that crosses the boundary: one byte, true when not 0. Never C++
// bool, whose only legal values are 0 and 1.
using Bool8 = uint8_t;
inline constexpr bool IsTrue(Bool8 b) { return b != 0; }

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
// Length byte (0..255) followed by the characters; bytes behind the length
// are undefined.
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

// {00000000-0000-0000-C000-000000000046}
inline constexpr TGUID IID_IInterface = {0x00000000, 0x0000, 0x0000,
                                         {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A class name as the class library stores it: a length byte, the characters,
// and a NUL so that the characters serve as C text too.
template <std::size_t N>
struct PrefixedName {
  uint8_t bytes[N + 1] = {};
  constexpr PrefixedName(const char (&text)[N]) {  // NOLINT: built from a literal
    static_assert(N >= 1 && N - 1 <= 255, "a class name has 0 to 255 characters");
    bytes[0] = static_cast<uint8_t>(N - 1);
    for (std::size_t i = 0; i < N; ++i) bytes[i + 1] = static_cast<uint8_t>(text[i]);
  }
  const uint8_t* Prefixed() const { return bytes; }
  const char* Text() const { return reinterpret_cast<const char*>(bytes + 1); }
};

// {F025C56B-0463-4AD7-B631-449866C8E34B}
inline constexpr TGUID IID_IExceptionInfo = {0xF025C56B, 0x0463, 0x4AD7,
                                             {0xB6, 0x31, 0x44, 0x98, 0x66, 0xC8, 0xE3, 0x4B}};

// What an exception answers without its class being known. Not counted: the
// exception lives as long as its raise and handling, never longer.
struct IExceptionInfo : IInterface {
  /* 3 */ virtual int32_t QV3_STDCALL GetErrorCode() = 0;
  /* 4 */ virtual const char16_t* QV3_STDCALL GetErrorMessage() = 0;  // never null
  /* 5 */ virtual const uint8_t* QV3_REGISTER ClassNamePtr() = 0;     // length-prefixed
};

// The exception base that answers IExceptionInfo. A derived class names itself
// by overriding PrefixedClassName (ClassName follows it), and may override
// GetErrorCode and QueryInterface.
class tInterfacedException : public Exception, public IExceptionInfo {
 public:
  using Exception::Exception;

  int32_t QV3_STDCALL QueryInterface(const TGUID& IID, void** Obj) override {
    *Obj = nullptr;
    if (IID == IID_IExceptionInfo || IID == IID_IInterface) {
      *Obj = static_cast<IExceptionInfo*>(this);
      _AddRef();
      return S_OK_;
    }
    return E_NOINTERFACE_;
  }
  uint32_t QV3_STDCALL _AddRef() override { return 1; }
  uint32_t QV3_STDCALL _Release() override { return 1; }

  int32_t QV3_STDCALL GetErrorCode() override { return -1; }
  const char16_t* QV3_STDCALL GetErrorMessage() final { return Message().c_str(); }
  const uint8_t* QV3_REGISTER ClassNamePtr() final { return PrefixedClassName(); }

  const char* ClassName() const final {
    return reinterpret_cast<const char*>(PrefixedClassName() + 1);
  }

 protected:
  // A length byte, the characters and a NUL, living as long as the library.
  virtual const uint8_t* PrefixedClassName() const { return kClassName.Prefixed(); }

 private:
  static constexpr PrefixedName kClassName{"tInterfacedException"};
};
