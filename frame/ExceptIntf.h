// The exception interfaces of the host contract: what an exception answers
// without its class being known, and the memory block it may carry.
#pragma once

#include <cstdint>

#include "frame/stdtypes.h"

inline constexpr TGUID IID_IExceptionInfo = {0xF025C56B, 0x0463, 0x4AD7,
                                             {0xB6, 0x31, 0x44, 0x98, 0x66, 0xC8, 0xE3, 0x4B}};
inline constexpr TGUID IID_IExceptionParam = {0xE0ED0B79, 0xA978, 0x41AE,
                                              {0x9E, 0xFA, 0x4A, 0xEB, 0xCD, 0xFF, 0x58, 0xC8}};

// Not counted: the exception lives as long as its raise and handling, never
// longer.
struct IExceptionInfo : IInterface {
  /* 3 */ virtual int32_t QV3_STDCALL GetErrorCode() = 0;
  /* 4 */ virtual const char16_t* QV3_STDCALL GetErrorMessage() = 0;  // never null
  /* 5 */ virtual const uint8_t* QV3_REGISTER ClassNamePtr() = 0;     // length-prefixed
};

// A memory block and its size attached to an exception, which owns the block.
struct IExceptionParam : IInterface {
  /* 3 */ virtual uintptr_t QV3_REGISTER GetParamMem() = 0;
  /* 4 */ virtual void QV3_REGISTER SetParamMem(uintptr_t Value) = 0;
  /* 5 */ virtual int32_t QV3_REGISTER GetParamSize() = 0;
  /* 6 */ virtual void QV3_REGISTER SetParamSize(int32_t Value) = 0;
};
