// The error bridge: exceptions become error records for faults32.dll, and a
// report that faults32 wants raised comes back as ProcessErrorException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/faults32.h"
#include "frame/ExceptIntf.h"
#include "frame/Exception.h"
#include "frame/InterfacedException.h"
#include "frame/stdtypes.h"
#include "platform/callconv.h"

// ---- The error-library exception ------------------------------------------

inline constexpr char16_t TransferMessageChar = u'\x01';
inline constexpr char16_t ZELErrorFormat[] = u"ZELERR(%d):%s";

// "ZELERR(code):mes", or mes without its first character when that is
// TransferMessageChar.
std::u16string ErrorMessageForException(int32_t code, std::u16string_view mes);

// The class library's base of objects that an exception may own.
class TPersistent {
 public:
  virtual ~TPersistent() = default;
};

class ProcessErrorException : public tInterfacedException, public IExceptionParam {
 public:
  ProcessErrorException(int32_t code, std::u16string_view mes);
  // Takes ownership of aParamObj (may be null).
  ProcessErrorException(int32_t code, std::u16string_view mes, TPersistent* aParamObj);
  // A copy owns nothing: the block and the object stay with the original. A
  // move hands them over.
  ProcessErrorException(const ProcessErrorException& other);
  ProcessErrorException(ProcessErrorException&& other) noexcept;
  ProcessErrorException& operator=(const ProcessErrorException&) = delete;
  ProcessErrorException& operator=(ProcessErrorException&&) = delete;
  ~ProcessErrorException() override;

  int32_t QV3_STDCALL QueryInterface(const TGUID& IID, void** Obj) override;
  uint32_t QV3_STDCALL _AddRef() override { return tInterfacedException::_AddRef(); }
  uint32_t QV3_STDCALL _Release() override { return tInterfacedException::_Release(); }
  int32_t QV3_STDCALL GetErrorCode() override { return ErrorCode; }

  uintptr_t QV3_REGISTER GetParamMem() override { return ParamMem; }
  // Overwrites the handle; the one held before is not freed.
  void QV3_REGISTER SetParamMem(uintptr_t Value) override { ParamMem = Value; }
  int32_t QV3_REGISTER GetParamSize() override { return ParamSize; }
  void QV3_REGISTER SetParamSize(int32_t Value) override { ParamSize = Value; }

  TPersistent* ParamObj() const { return fParamObj; }
  // Frees the block held (ParamSize stays), then holds aParamObj, freeing the
  // object held before unless it is the same one.
  void SetParamObj(TPersistent* aParamObj);


  int32_t ErrorCode;
  uintptr_t ParamMem = 0;  // a global memory handle, owned
  int32_t ParamSize = 0;

  // Frees ParamMem blocks; tests count through it.
  static void (*FreeParamMem)(uintptr_t handle);

 protected:
  const uint8_t* PrefixedClassName() const override { return kClassName.Prefixed(); }

 private:
  void FreeBlock();

  TPersistent* fParamObj = nullptr;
  static constexpr PrefixedName kClassName{"ProcessErrorException"};
};

// ---- The bridge -----------------------------------------------------------

inline constexpr int32_t DefSkipLevels = 1;
extern int32_t OsCallLevels;   // the bound of the frame walk, set at load
extern int32_t ErrorInfoSize;  // faults32's answer, set at load

// 3 for version 5.0 (GetVersion's low byte the major, the next the minor), 2 else.
int32_t OsCallLevelsFor(uint32_t version);

// Memory that may be unreadable; every read of the frame walk goes through it.
class MemoryReader {
 public:
  virtual bool Read(uintptr_t address, void* out, std::size_t size) const = 0;

 protected:
  ~MemoryReader() = default;
};

// Reads the process's own memory, each read checked first.
class CheckedMemoryReader final : public MemoryReader {
 public:
  bool Read(uintptr_t address, void* out, std::size_t size) const override;
};

// The bounded frame walk: from frame (the address where a routine saved its
// caller's frame address) follows SkipLevels saved frame addresses, reads the
// value at +0x1C, then follows it while it is 0x10000 or more, reading at most
// Levels values in all. False when a read fails.
bool WalkFrameChain(uintptr_t frame, int32_t SkipLevels, int32_t Levels, const MemoryReader& memory,
                    uint32_t* value);

// Asks Obj for an interface; false for a null Obj, a class without it, or a
// query that raises.
bool SafeGetInterface(const Exception* Obj, const TGUID& IID, void** Intf);
// Obj's class name (through IExceptionInfo when it answers it) equals Name,
// ASCII letters compared without case. The exact class only.
bool IsExceptionClassName(const Exception* Obj, std::string_view Name);
// The message of the exception being handled (through IExceptionInfo when it
// answers it); "Unknown exception" when it has none that can be read.
std::u16string ExceptObjectMessage();
std::u16string ExceptObjectMessage(const HandledException& handled);

// ErrAddr and ExceptionText from the exception being handled.
void FillExceptionText(const HandledException& handled, tNewErrorInfo& NewErrorInfo);
// Every field but Code and ErrorMessage; expects Code set. SystemError is the
// thread's last system error at the failure, taken before anything could
// reset it; an exception of the family being handled brings its own instead.
void FillExceptionAddressVar(int32_t SkipLevels, tNewErrorInfo& NewErrorInfo, uint32_t SystemError);
// The same, walking from frame through memory.
void FillExceptionAddressVarFrom(const void* frame, int32_t SkipLevels, tNewErrorInfo& NewErrorInfo,
                                 const MemoryReader& memory, uint32_t SystemError);

// Reports an error to faults32 with SystemError as above; raises
// ProcessErrorException when faults32 says so.
void ProcessError(int32_t ErrorCode, const ShortString& ErrorMessage, uint32_t SystemError);
