// tInterfacedException: the exception base whose objects answer
// IExceptionInfo, so that the host and the error library can read them
// without knowing their class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/ExceptIntf.h"
#include "frame/Exception.h"
#include "frame/stdtypes.h"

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

// A derived class names itself by overriding PrefixedClassName (ClassName
// follows it), and may override GetErrorCode and QueryInterface.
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
