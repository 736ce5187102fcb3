// The error bridge: ProcessErrorException, and the reports that carry a
// failure and the exception being handled to faults32.
#include "errors/errors.h"

#include <cstring>
#include <exception>

#include "errors/format.h"
#include "platform/env.h"

// ---- The error-library exception ------------------------------------------

std::u16string ErrorMessageForException(int32_t code, std::u16string_view mes) {
  // A mark in front means the text is already complete and goes out without the wrapper: with code
  // 5, the mark and "abc" give "abc", while plain "abc" gives "ZELERR(5):abc". The empty test
  // comes first because front() needs a character.
  if (!mes.empty() && mes.front() == TransferMessageChar) return std::u16string(mes.substr(1));
  return FormatText(ZELErrorFormat, {code, mes});
}

void (*ProcessErrorException::FreeParamMem)(uintptr_t) = platform::FreeGlobalMemory;

ProcessErrorException::ProcessErrorException(int32_t code, std::u16string_view mes)
    : tInterfacedException(ErrorMessageForException(code, mes)), ErrorCode(code) {}

ProcessErrorException::ProcessErrorException(int32_t code, std::u16string_view mes, TPersistent* aParamObj)
    : ProcessErrorException(code, mes) {
  fParamObj = aParamObj;
}

// ParamMem and fParamObj keep their null initializers, so two destructors cannot free the same
// block or object. ErrorCode and ParamSize are still copied.
ProcessErrorException::ProcessErrorException(const ProcessErrorException& other)
    : tInterfacedException(other), IExceptionParam(), ErrorCode(other.ErrorCode), ParamSize(other.ParamSize) {}

ProcessErrorException::ProcessErrorException(ProcessErrorException&& other) noexcept
    : tInterfacedException(std::move(other)),
      IExceptionParam(),
      ErrorCode(other.ErrorCode),
      ParamMem(other.ParamMem),
      ParamSize(other.ParamSize),
      fParamObj(other.fParamObj) {
  // The destructor of other still runs, so both owning members must be cleared here, or the block
  // and the object would be freed twice.
  other.ParamMem = 0;
  other.fParamObj = nullptr;
}

ProcessErrorException::~ProcessErrorException() {
  FreeBlock();
  delete fParamObj;
}

int32_t QV3_STDCALL ProcessErrorException::QueryInterface(const TGUID& IID, void** Obj) {
  if (IID == IID_IExceptionParam) {
    *Obj = static_cast<IExceptionParam*>(this);
    _AddRef();
    return S_OK_;
  }
  return tInterfacedException::QueryInterface(IID, Obj);
}

void ProcessErrorException::FreeBlock() {
  if (ParamMem != 0) FreeParamMem(ParamMem);
  // Cleared so that a later call, such as the destructor's after SetParamObj, does not free the
  // same block again.
  ParamMem = 0;
}

void ProcessErrorException::SetParamObj(TPersistent* aParamObj) {
  FreeBlock();
  // Without this exit the same object would be deleted and then kept as a dangling pointer.
  if (aParamObj == fParamObj) return;
  delete fParamObj;
  fParamObj = aParamObj;
}

// ---- The bridge -----------------------------------------------------------

int32_t OsCallLevelsFor(uint32_t version) {
  // Version 5.1 arrives as 0x0105 in the low bytes: major 5, minor 1, so the result is 2. 0x0005
  // is 5.0 and gives 3.
  const uint32_t major = version & 0xFF, minor = (version >> 8) & 0xFF;
  return major == 5 && minor == 0 ? 3 : 2;
}

int32_t ErrorInfoSize = GetErrorInfoSize();
int32_t OsCallLevels = OsCallLevelsFor(platform::SystemVersion());

bool CheckedMemoryReader::Read(uintptr_t address, void* out, std::size_t size) const {
  return platform::ReadMemory(reinterpret_cast<const void*>(address), out, size);
}

bool WalkFrameChain(uintptr_t frame, int32_t SkipLevels, int32_t Levels, const MemoryReader& memory,
                    uint32_t* value) {
  uintptr_t f = frame;
  // Each round replaces f by the address saved at f, one caller further up. With SkipLevels 0 the
  // walk stays at frame.
  for (int32_t i = 0; i < SkipLevels; ++i)
    if (!memory.Read(f, &f, sizeof f)) return false;
  uint32_t v;
  if (!memory.Read(f + 0x1C, &v, sizeof v)) return false;
  // The read at +0x1C already counts as one, so Levels 2 follows the value at most once. A value
  // still 0x10000 or more when the bound is reached is returned as it is.
  for (int32_t reads = 1; v >= 0x10000 && reads < Levels; ++reads)
    if (!memory.Read(v, &v, sizeof v)) return false;
  *value = v;
  return true;
}

bool SafeGetInterface(const Exception* Obj, const TGUID& IID, void** Intf) {
  *Intf = nullptr;
  try {
    auto* interfaced = dynamic_cast<tInterfacedException*>(const_cast<Exception*>(Obj));
    // An S_OK_ answer that stored no interface counts as a refusal. A caller that gets true can
    // therefore use *Intf at once and owes it a _Release.
    return interfaced && interfaced->QueryInterface(IID, Intf) == S_OK_ && *Intf;
  } catch (...) {
    *Intf = nullptr;
    return false;
  }
}

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsExceptionClassName(const Exception* Obj, std::string_view Name) {
  if (!Obj) return false;
  void* intf = nullptr;
  std::string_view name;
  if (SafeGetInterface(Obj, IID_IExceptionInfo, &intf)) {
    auto* info = static_cast<IExceptionInfo*>(intf);
    const uint8_t* prefixed = info->ClassNamePtr();
    // Byte 0 holds the length and the characters follow it. The view copies nothing, so name still
    // points into the exception's data after _Release below.
    name = std::string_view(reinterpret_cast<const char*>(prefixed + 1), prefixed[0]);
    info->_Release();
  } else {
    try {
      const char* n = Obj->ClassName();
      name = n ? std::string_view(n) : std::string_view();
    } catch (...) {
      return false;
    }
  }
  return EqualsIgnoringAsciiCase(name, Name);
}

std::u16string ExceptObjectMessage(const HandledException& handled) {
  std::u16string message = u"Unknown exception";
  if (!handled) return message;
  try {
    void* intf = nullptr;
    if (SafeGetInterface(&*handled, IID_IExceptionInfo, &intf)) {
      auto* info = static_cast<IExceptionInfo*>(intf);
      // The assignment copies the text, so message no longer depends on the interface when it is
      // released.
      message = info->GetErrorMessage();
      info->_Release();
    } else {
      message = handled->Message();
    }
  } catch (...) {
    message = u"Unknown exception";
  }
  return message;
}

std::u16string ExceptObjectMessage() {
  try {
    // The HandledException is built inside the try, so a failure in its constructor also ends in
    // the fixed text.
    return ExceptObjectMessage(HandledException());
  } catch (...) {
    return u"Unknown exception";
  }
}

void FillExceptionText(const HandledException& handled, tNewErrorInfo& NewErrorInfo) {
  // Three cases: nothing handled or an EAbort gives address 1 and no text. An exception that is
  // being handled but leaves handled false gets a null address and "Unknown exception". The others
  // bring their own address and message.
  if (!handled.Handling() || (handled && IsExceptionClassName(&*handled, "EAbort"))) {
    NewErrorInfo.ErrAddr = reinterpret_cast<const void*>(1);
    NewErrorInfo.ExceptionText.Length = 0;
    return;
  }
  NewErrorInfo.ErrAddr = handled ? handled->RaiseAddress() : nullptr;
  NewErrorInfo.ExceptionText = ToShortString(platform::ToSystemCodePage(ExceptObjectMessage(handled)));
}

void FillExceptionAddressVarFrom(const void* frame, int32_t SkipLevels, tNewErrorInfo& NewErrorInfo,
                                 const MemoryReader& memory, uint32_t SystemError) {
  // The defaults are stored before anything that can fail, so every early return and the catch
  // below leave a complete record.
  NewErrorInfo.Size = NewErrorInfoSize;
  NewErrorInfo.State = 0;
  NewErrorInfo.ExceptionText.Length = 0;
  NewErrorInfo.ExcEBP = nullptr;
  NewErrorInfo.ErrAddr = nullptr;
  NewErrorInfo.LogLevel = llUndefined;
  // Codes below 100 carry no system error and no exception details: 99 stops here, 101 goes on.
  if (NewErrorInfo.Code < 100) {
    NewErrorInfo.WinErr = 0;
    return;
  }
  NewErrorInfo.WinErr = SystemError;
  try {
    const HandledException handled;
    if (!handled.Handling()) return;
    NewErrorInfo.WinErr = handled.SystemError(SystemError);
    uint32_t value;
    // A failed walk also leaves ErrAddr null and ExceptionText empty, because FillExceptionText
    // runs only after it.
    if (!WalkFrameChain(reinterpret_cast<uintptr_t>(frame), SkipLevels, OsCallLevels, memory, &value))
      return;
    NewErrorInfo.ExcEBP = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    FillExceptionText(handled, NewErrorInfo);
  } catch (...) {
    // The report goes on with the fields filled so far.
  }
}

// Not inlined: the walk starts at this activation's frame.
[[gnu::noinline]] void FillExceptionAddressVar(int32_t SkipLevels, tNewErrorInfo& NewErrorInfo,
                                               uint32_t SystemError) {
  // Frame address 0 is this function's own frame, so one skipped level leads to the frame of
  // ProcessError, and the value at +0x1C is read from there.
  FillExceptionAddressVarFrom(__builtin_frame_address(0), SkipLevels, NewErrorInfo, CheckedMemoryReader(),
                              SystemError);
}

// Not inlined: FillExceptionAddressVar skips exactly this frame.
[[gnu::noinline]] void ProcessError(int32_t ErrorCode, const ShortString& ErrorMessage, uint32_t SystemError) {
  tNewErrorInfo info;
  std::memset(&info, 0, sizeof info);  // no stack bytes reach faults32
  // Code must be set before the next call, which decides by it how much to fill in.
  info.Code = ErrorCode;
  FillExceptionAddressVar(DefSkipLevels, info, SystemError);
  info.ErrorMessage.Length = ErrorMessage.Length;
  std::memcpy(info.ErrorMessage.Chars, ErrorMessage.Chars, ErrorMessage.Length);
  Bool8 NeedRaise = 0;
  ProcessErrorRec(&info, &NeedRaise, nullptr);
  if (!IsTrue(NeedRaise)) return;
  const tErrorInfo* last = GetErrorInfoPtr();
  if (!last) Raise(ProcessErrorException(0, u""));
  // The constructor wraps the stored message as "ZELERR(code):message", unless it starts with
  // TransferMessageChar.
  Raise(ProcessErrorException(last->FLastError, platform::FromSystemCodePage(last->FLastErrorMessage.View())));
}
