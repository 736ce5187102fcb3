// Test hooks of the stand-in faults32: every call it takes is recorded, and it
// can be told to ask for a raise. C linkage, so that a test finds them by name
// in the loaded library as well as through the import library.
#pragma once

#include <cstdint>

#include "errors/faults32.h"

enum FaultsEntry : int32_t {
  feProcessErrorRec = 1,
  feGetErrorInfoPtr = 2,
  feGetErrorInfoSize = 3,
  feOutStringToLog = 4,
  feSetLogFileInfo = 5,
};

// One recorded call. text holds the report's message, the log line or the file
// name (cut to fit); report is a copy of the record ProcessErrorRec took.
struct FaultsCall {
  int32_t entry;
  int32_t log_type;
  int32_t param1;
  int32_t param2;
  uintptr_t error_info_arg;  // the third argument of ProcessErrorRec
  uint8_t need_raise_before;  // what *NeedRaise held on entry
  tNewErrorInfo report;
  char text[4096];
};

// At most this many calls are kept, the latest ones.
inline constexpr int32_t kFaultsKeptCalls = 4096;

extern "C" {
// Forgets the calls and the raise rules, and frees the calls' memory.
void FaultsReset();
// The calls kept, at most kFaultsKeptCalls.
int32_t FaultsCallCount();
// Copies kept call index (0: the oldest kept) into *out; 0 when there is no
// such call.
int32_t FaultsGetCall(int32_t index, FaultsCall* out);
// Calls taken but no longer kept since the last reset.
int32_t FaultsDroppedCalls();
// Records' worth of memory held for kept calls, used or not.
int32_t FaultsHeldCalls();
// Reports whose message contains text are answered "raise"; the calling
// thread's record then holds code and message (8-bit).
void FaultsRaiseWhen(const char* text, int32_t code, const char* message);
// The error log file (one line per report); the environment variable
// FAULTS32_ERROR_LOG names it until this is called. Empty: none.
void FaultsSetErrorLog(const char* path);
}
