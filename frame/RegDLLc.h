// Registration: the library-information record that the host hands to
// INITDLL, the library types and registration error codes, and the procedure
// types of the two registration exports. Every width and offset is fixed by
// the host, which is built against the same layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/stdtypes.h"

// Library types.
inline constexpr int32_t ProtocolDLLType = 1;
inline constexpr int32_t CashDrvDLLType = 2;
inline constexpr int32_t InterfaceDLLType = 3;

// Registration error codes, reported through INITDLL's `error` (118 unused).
inline constexpr int32_t deOK = 0;
inline constexpr int32_t deNotFound = 111;
inline constexpr int32_t deNotLoaded = 112;
inline constexpr int32_t deIllegalDLL = 113;
inline constexpr int32_t deInvalidType = 114;
inline constexpr int32_t deLowDLLVersion = 115;
inline constexpr int32_t deLowCallerVersion = 116;
inline constexpr int32_t deInitializationError = 117;
inline constexpr int32_t deIllegalOS = 119;

inline constexpr int32_t CurDllManVersion = 101;
inline constexpr uint16_t NoInitDLLVersion = 0xFFFE;

#pragma pack(push, 1)

// A length byte, then the characters; bytes behind the length are
// undefined.
struct tFileName {
  uint8_t Length;
  char Chars[127];
};

using tDLLDescription = tShortString255;

// A register-convention method pointer: code, then object. The code is
// called with the object in EAX and Sender in EDX.
struct TNotifyEvent {
  void(QV3_REGISTER* Code)(void* Self, void* Sender);
  void* Data;
};

// Register convention: Buffer in EAX, BufLen in EDX.
using tActualInfoHandler = void(QV3_REGISTER*)(const char16_t* Buffer, int32_t BufLen);

// Host-side fields are neither read nor written by the library; it fills
// DLLtype, DLLVersion and (in a derived class) Description only.
struct tDLLInfo {
  uint32_t Handle;
  int32_t RegisterParam;
  int32_t DLLtype;
  uint16_t DLLVersion;
  tFileName Name;
  tFileName Path;
  uint16_t Reserved;
  int64_t FileDateTime;
  tDLLDescription Description;
  TNotifyEvent DoneHandler;
  int32_t DllManVersion;
  tActualInfoHandler ActualInfoHandler;
  int32_t UseCount;
};

#pragma pack(pop)

using pDLLInfo = tDLLInfo*;

static_assert(sizeof(tFileName) == 128, "tFileName is 128 bytes");
static_assert(sizeof(tDLLDescription) == 256, "the description is 256 bytes");
static_assert(offsetof(tDLLInfo, Handle) == 0, "tDLLInfo.Handle");
static_assert(offsetof(tDLLInfo, RegisterParam) == 4, "tDLLInfo.RegisterParam");
static_assert(offsetof(tDLLInfo, DLLtype) == 8, "tDLLInfo.DLLtype");
static_assert(offsetof(tDLLInfo, DLLVersion) == 12, "tDLLInfo.DLLVersion");
static_assert(offsetof(tDLLInfo, Name) == 14, "tDLLInfo.Name");
static_assert(offsetof(tDLLInfo, Path) == 142, "tDLLInfo.Path");
static_assert(offsetof(tDLLInfo, Reserved) == 270, "tDLLInfo.Reserved");
static_assert(offsetof(tDLLInfo, FileDateTime) == 272, "tDLLInfo.FileDateTime");
static_assert(offsetof(tDLLInfo, Description) == 280, "tDLLInfo.Description");
static_assert(offsetof(tDLLInfo, Description) + offsetof(tDLLDescription, Chars) == 281, "Description text");
static_assert(offsetof(tDLLInfo, DoneHandler) == 536, "tDLLInfo.DoneHandler");
#if QV3_POINTER_IS_32BIT
static_assert(sizeof(TNotifyEvent) == 8, "TNotifyEvent is code and object");
static_assert(offsetof(tDLLInfo, DoneHandler) + offsetof(TNotifyEvent, Data) == 540, "DoneHandler.Data");
static_assert(offsetof(tDLLInfo, DllManVersion) == 544, "tDLLInfo.DllManVersion");
static_assert(offsetof(tDLLInfo, ActualInfoHandler) == 548, "tDLLInfo.ActualInfoHandler");
static_assert(offsetof(tDLLInfo, UseCount) == 552, "tDLLInfo.UseCount");
static_assert(sizeof(tDLLInfo) == 556, "tDLLInfo is 556 bytes");
#endif

// Export procedure types of registration (ordinals 1 and 2), register
// convention. INITDLL's host order is handle, MemMgr, TypeNeeded (registers),
// then VersionNeeded, DLLInfo, error pushed in that order: the stack
// arguments are declared reversed, and the callee removes 12 bytes.
using tDoneDLLProc = void(QV3_REGISTER*)();
using tInitFunc = Bool8(QV3_REGISTER*)(uint32_t handle, void* MemMgr, int32_t TypeNeeded,
                                       int32_t* error, tDLLInfo* DLLInfo, uint16_t VersionNeeded);
