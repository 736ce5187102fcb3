#include "errors/errors.h"

#include <cstring>
#include <exception>

#include "platform/env.h"

// ---- Patterns -------------------------------------------------------------

std::u16string FormatText(std::u16string_view pattern, const FormatArgs& args) {
  std::u16string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (++i == pattern.size()) Raise(EFormatError(u"Format '" + std::u16string(pattern) + u"' invalid"));
    const char16_t d = pattern[i];
    if (d == u'%') {
      out.push_back(u'%');
      continue;
    }
    if ((d != u's' && d != u'd') || next == args.end() || next->IsText() != (d == u's'))
      Raise(EFormatError(u"Format '" + std::u16string(pattern) + u"' invalid or incompatible with argument"));
    if (d == u's') {
      out.append(next->Text());
    } else {
      const int64_t n = next->Number();
      const std::string digits = std::to_string(n);
      out.append(digits.begin(), digits.end());
    }
    ++next;
  }
  return out;
}

// ---- The error-library exception ------------------------------------------

std::u16string ErrorMessageForException(int32_t code, std::u16string_view mes) {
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

ProcessErrorException::ProcessErrorException(const ProcessErrorException& other)
    : tInterfacedException(other), IExceptionParam(), ErrorCode(other.ErrorCode), ParamSize(other.ParamSize) {}

ProcessErrorException::ProcessErrorException(ProcessErrorException&& other) noexcept
    : tInterfacedException(std::move(other)),
      IExceptionParam(),
      ErrorCode(other.ErrorCode),
      ParamMem(other.ParamMem),
      ParamSize(other.ParamSize),
      fParamObj(other.fParamObj) {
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
  ParamMem = 0;
}

void ProcessErrorException::SetParamObj(TPersistent* aParamObj) {
  FreeBlock();
  if (aParamObj == fParamObj) return;
  delete fParamObj;
  fParamObj = aParamObj;
}

// ---- The bridge -----------------------------------------------------------

int32_t OsCallLevelsFor(uint32_t version) {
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
  for (int32_t i = 0; i < SkipLevels; ++i)
    if (!memory.Read(f, &f, sizeof f)) return false;
  uint32_t v;
  if (!memory.Read(f + 0x1C, &v, sizeof v)) return false;
  for (int32_t reads = 1; v >= 0x10000 && reads < Levels; ++reads)
    if (!memory.Read(v, &v, sizeof v)) return false;
  *value = v;
  return true;
}

bool SafeGetInterface(const Exception* Obj, const TGUID& IID, void** Intf) {
  *Intf = nullptr;
  try {
    auto* interfaced = dynamic_cast<tInterfacedException*>(const_cast<Exception*>(Obj));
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

// The creation-time system error of the exception being handled, or fallback
// for one outside the family.
uint32_t HandledExceptionSystemError(uint32_t fallback) {
  try {
    throw;
  } catch (const Exception& e) {
    return e.SystemError();
  } catch (...) {
    return fallback;
  }
}

}  // namespace

bool IsExceptionClassName(const Exception* Obj, std::string_view Name) {
  if (!Obj) return false;
  void* intf = nullptr;
  std::string_view name;
  if (SafeGetInterface(Obj, IID_IExceptionInfo, &intf)) {
    auto* info = static_cast<IExceptionInfo*>(intf);
    const uint8_t* prefixed = info->ClassNamePtr();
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

std::u16string ExceptObjectMessage() {
  std::u16string message = u"Unknown exception";
  try {
    UseHandledException([&](const Exception& e) {
      void* intf = nullptr;
      if (SafeGetInterface(&e, IID_IExceptionInfo, &intf)) {
        auto* info = static_cast<IExceptionInfo*>(intf);
        message = info->GetErrorMessage();
        info->_Release();
      } else {
        message = e.Message();
      }
    });
  } catch (...) {
    message = u"Unknown exception";
  }
  return message;
}

void FillExceptionText(tNewErrorInfo& NewErrorInfo) {
  const void* address = nullptr;
  bool aborted = !std::current_exception();
  UseHandledException([&](const Exception& e) {
    aborted = IsExceptionClassName(&e, "EAbort");
    address = e.RaiseAddress();
  });
  if (aborted) {
    NewErrorInfo.ErrAddr = reinterpret_cast<const void*>(1);
    NewErrorInfo.ExceptionText.Length = 0;
    return;
  }
  NewErrorInfo.ErrAddr = address;
  NewErrorInfo.ExceptionText = ToShortString(platform::ToSystemCodePage(ExceptObjectMessage()));
}

void FillExceptionAddressVarFrom(const void* frame, int32_t SkipLevels, tNewErrorInfo& NewErrorInfo,
                                 const MemoryReader& memory) {
  const uint32_t error_now = platform::LastSystemError();
  NewErrorInfo.Size = NewErrorInfoSize;
  NewErrorInfo.State = 0;
  NewErrorInfo.ExceptionText.Length = 0;
  NewErrorInfo.ExcEBP = nullptr;
  NewErrorInfo.ErrAddr = nullptr;
  NewErrorInfo.LogLevel = llUndefined;
  if (NewErrorInfo.Code < 100) {
    NewErrorInfo.WinErr = 0;
    return;
  }
  const bool handling = static_cast<bool>(std::current_exception());
  // The failure's error: the exception's own, since its throw and catch reset
  // the thread's.
  const uint32_t error = handling ? HandledExceptionSystemError(error_now) : error_now;
  platform::SetLastSystemError(error);
  NewErrorInfo.WinErr = platform::LastSystemError();
  if (!handling) return;
  try {
    uint32_t value;
    if (!WalkFrameChain(reinterpret_cast<uintptr_t>(frame), SkipLevels, OsCallLevels, memory, &value))
      return;
    NewErrorInfo.ExcEBP = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    FillExceptionText(NewErrorInfo);
  } catch (...) {
  }
}

// Not inlined: the walk starts at this activation's frame.
[[gnu::noinline]] void FillExceptionAddressVar(int32_t SkipLevels, tNewErrorInfo& NewErrorInfo) {
  FillExceptionAddressVarFrom(__builtin_frame_address(0), SkipLevels, NewErrorInfo, CheckedMemoryReader());
}

// Not inlined: FillExceptionAddressVar skips exactly this frame.
[[gnu::noinline]] void ProcessError(int32_t ErrorCode, const ShortString& ErrorMessage) {
  tNewErrorInfo info;
  std::memset(&info, 0, sizeof info);  // no stack bytes reach faults32
  info.Code = ErrorCode;
  FillExceptionAddressVar(DefSkipLevels, info);
  info.ErrorMessage.Length = ErrorMessage.Length;
  std::memcpy(info.ErrorMessage.Chars, ErrorMessage.Chars, ErrorMessage.Length);
  Bool8 NeedRaise = 0;
  ProcessErrorRec(&info, &NeedRaise, nullptr);
  if (!IsTrue(NeedRaise)) return;
  const tErrorInfo* last = GetErrorInfoPtr();
  if (!last) Raise(ProcessErrorException(0, u""));
  Raise(ProcessErrorException(last->FLastError, platform::FromSystemCodePage(last->FLastErrorMessage.View())));
}
