// The maker's error and log library, faults32.dll: the records that cross
// with it and its five entry points, each in the convention it is built with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/stdtypes.h"
#include "platform/callconv.h"

// A length-prefixed 8-bit string of at most 255 bytes.
using ShortString = tShortString255;

// Bytes as a ShortString, cut after 255; the rest of it is zero.
inline ShortString ToShortString(std::string_view bytes) {
  ShortString s;
  std::memset(&s, 0, sizeof s);
  s.Length = static_cast<uint8_t>(bytes.size() < 255 ? bytes.size() : 255);
  std::memcpy(s.Chars, bytes.data(), s.Length);
  return s;
}

// Sets of one byte hold member n in bit n.
enum tErrorStateType : uint8_t {
  esIgnoreStack = 0,
  esDepricatedNeedRaise = 1,
  esNoStackDump = 2,
  esLogManyTimes = 3,
  esNoAdditionToErrorText = 4,
  esNoTranslate = 5,
  esGetWinErrorOn0 = 6,
};
using tErrorState = uint8_t;

enum tErrorOptionsType : uint8_t {
  eoExceptInternal = 0,
  eoNoStackDump = 1,
  eoLogManyTimes = 2,
  eoNoAdditionToErrorText = 3,
};
using tErrorOptions = uint8_t;

enum tLogType : uint8_t {
  lgErrors = 0,
  lgDebug = 1,
  lgTaskDump = 2,
  lgUser1 = 3,
  lgUser2 = 4,
  lgUser3 = 5,
  lgCalcLog = 5,
};

// Values of tNewErrorInfo::LogLevel.
inline constexpr uint8_t llUndefined = 0;
inline constexpr uint8_t llFatal = 1;
inline constexpr uint8_t llSevere = 2;
inline constexpr uint8_t llError = 3;
inline constexpr uint8_t llWarning = 4;
inline constexpr uint8_t llInfo = 5;
inline constexpr uint8_t llDebug = 6;
inline constexpr uint8_t llTalkative = 7;

#pragma pack(push, 1)

// One error report, built afresh for each.
struct tNewErrorInfo {
  int32_t Size;               // 534
  int32_t Code;
  ShortString ErrorMessage;
  ShortString ExceptionText;
  void* ExcEBP;               // the value of the frame walk
  const void* ErrAddr;        // raise address; 1 for EAbort
  uint32_t WinErr;
  tErrorState State;
  uint8_t LogLevel;
};

// faults32's record of the last error of a thread.
struct tErrorInfo {
  ShortString FLastErrorMessage;
  uint8_t WasErrorInProtocolStack;
  tErrorState State;
  uint8_t InProtocolStack;
  tErrorOptions Options;
  int32_t IgnoreFrom;
  int32_t IgnoreTo;
  int32_t Reserved;
  void* ExceptObject;
  int32_t ErrorStackSize;
  union {
    int32_t FLastError;  // the first element of ErrorStack
    int32_t ErrorStack[10];
  };
};

#pragma pack(pop)

inline constexpr int32_t NewErrorInfoSize = 534;

static_assert(offsetof(tNewErrorInfo, Size) == 0);
static_assert(offsetof(tNewErrorInfo, Code) == 4);
static_assert(offsetof(tNewErrorInfo, ErrorMessage) == 8);
static_assert(offsetof(tNewErrorInfo, ExceptionText) == 264);
static_assert(offsetof(tNewErrorInfo, ExcEBP) == 520);
static_assert(offsetof(tErrorInfo, FLastErrorMessage) == 0);
static_assert(offsetof(tErrorInfo, WasErrorInProtocolStack) == 256);
static_assert(offsetof(tErrorInfo, State) == 257);
static_assert(offsetof(tErrorInfo, InProtocolStack) == 258);
static_assert(offsetof(tErrorInfo, Options) == 259);
static_assert(offsetof(tErrorInfo, IgnoreFrom) == 260);
static_assert(offsetof(tErrorInfo, IgnoreTo) == 264);
static_assert(offsetof(tErrorInfo, Reserved) == 268);
static_assert(offsetof(tErrorInfo, ExceptObject) == 272);
#if QV3_POINTER_IS_32BIT
static_assert(offsetof(tNewErrorInfo, ErrAddr) == 524);
static_assert(offsetof(tNewErrorInfo, WinErr) == 528);
static_assert(offsetof(tNewErrorInfo, State) == 532);
static_assert(offsetof(tNewErrorInfo, LogLevel) == 533);
static_assert(sizeof(tNewErrorInfo) == NewErrorInfoSize);
static_assert(offsetof(tErrorInfo, ErrorStackSize) == 276);
static_assert(offsetof(tErrorInfo, FLastError) == 280);
static_assert(offsetof(tErrorInfo, ErrorStack) == 280);
static_assert(sizeof(tErrorInfo) == 320);
#endif

// Imported by name from faults32.dll (Windows: through an import library made
// from faults32.def).
extern "C" {
// Takes a report; sets *NeedRaise non-zero when the caller must raise it.
// ErrorInfo is always null.
void QV3_STDCALL ProcessErrorRec(tNewErrorInfo* NewErrorInfo, Bool8* NeedRaise, tErrorInfo* ErrorInfo);
// The calling thread's record of the last error.
tErrorInfo* QV3_REGISTER GetErrorInfoPtr();
int32_t QV3_REGISTER GetErrorInfoSize();
// Writes one NUL-terminated 8-bit line to the log of that kind.
void QV3_REGISTER OutStringToLog(uint8_t LogType, const char* Text);
// Lines of that kind go to FileName from now on; the two numbers are faults32's.
void QV3_REGISTER SetLogFileInfo(uint8_t LogType, const ShortString* FileName, int32_t Param1,
                                 int32_t Param2);
}
