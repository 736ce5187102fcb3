// The host contract: events, result codes, constants, the interfaces that
// interface objects implement, the host's callback interface, and the
// procedure types of the interface exports. Slot numbers, conventions and
// GUIDs are fixed by the host; nothing here may be reordered or widened.
//
// Conventions: every method names its own (mingw member functions default to
// thiscall). QV3_REGISTER methods take the interface pointer in EAX and the
// next two arguments in EDX and ECX; their stack arguments are declared in
// reverse order of the host's list. Interfaces have no virtual destructor.
//
// Reference rules: an interface stored into a host variable (Intf) carries
// one reference the host owns; an interface passed in by value (CallBacks)
// stays the host's; host objects and host strings are never counted or freed
// by the library.
#pragma once

#include <cstdint>

#include "frame/RegDLLc.h"
#include "frame/stdtypes.h"

// Records of host calls (qv3Records.h).
struct tInterfaceEventInfo;
struct tInterfaceOpInfo;
struct tInterfaceOnErrorInfo;
struct tInterfacePayTransaction;
struct tInterfaceCheckInfo;
struct tInterfacePrintInfo;
struct tInterfaceAddDeleteInfo;
struct tInterfaceCommonShiftInfo;
struct tInterfaceCashShiftInfo;
struct tErrorParams;

// A host object: the host's plain pointer, never dereferenced and never freed
// here, only handed back to the host.
struct tHostObjectOpaque;
using HostObject = tHostObjectOpaque*;

// A host string: storage the host allocates (AllocateString) and measures
// (StringLength); pHostString points to a variable holding one.
using HostString = void*;
using pHostString = HostString*;

// ---------------------------------------------------------------- events

enum tInterfaceEvent : uint8_t {
  ieEmployeeRegister = 0,
  ieConsumatorAdd = 1,
  ieDishAdd = 2,
  ieModifierAdd = 3,
  ieDiscountAdd = 4,
  ieBonusAdd = 5,
  ieCurrencyAdd = 6,
  ieOrderTypeChange = 7,
  ieVoid = 8,
  ieOperation = 9,
  ieLinkedOnly = 10,
  ieConfirmAdd = 11,
  ieTimer = 12,
  ieCheckTransactions = 13,
  ieLinkedPayTransactions = 14,
  ieCloseCashShift = 15,
  ieCloseCommonShift = 16,
  ieProcessInput = 17,
  ieCardProcessing = 18,
  ieCanGenerateEvent = 19,
  ieDoOperation = 20,
  ieTransactionAfterPrint = 21,
  ieProcessError = 22,
  iePrintDocument = 23,
  ieNothing = 24,
  ieTariffDevice = 25,
  ieEditOrderSessions = 26,
  ieCustDispUpdate = 27,
};
static_assert(sizeof(tInterfaceEvent) == 1, "an event is one byte");

// Set of events: a little-endian 32-bit mask, bit n for the event of value n.
using tInterfaceEvents = uint32_t;

inline constexpr tInterfaceEvents InterfaceEvents() { return 0; }
template <class... Rest>
constexpr tInterfaceEvents InterfaceEvents(tInterfaceEvent e, Rest... rest) {
  return (uint32_t{1} << e) | InterfaceEvents(rest...);
}
inline constexpr bool HasEvent(tInterfaceEvents set, tInterfaceEvent e) {
  return (set >> e) & 1u;
}

// ---------------------------------------------------------- result codes

inline constexpr int32_t ierOk = 0;
inline constexpr int32_t ierNoError = 0;
inline constexpr int32_t ierInterfaceNotLoaded = 1;
inline constexpr int32_t ierNotImplemented = 2;
inline constexpr int32_t ierVersionNotSupported = 3;
inline constexpr int32_t ierTimeoutOccur = 4;
inline constexpr int32_t ierException = 5;
inline constexpr int32_t ierTargetDLLNotLoaded = 6;
inline constexpr int32_t ierUnknownServerError = 7;
inline constexpr int32_t ierInitializationError = 8;
inline constexpr int32_t ierIllegalCardFormat = 9;
inline constexpr int32_t ierMidServVersionTooLow = 10;
inline constexpr int32_t ierCheckDBVersionTooLow = 11;
inline constexpr int32_t ierEventInfoServerError = 12;
inline constexpr int32_t ierBadInterfaceParameters = 13;
inline constexpr int32_t ierBadActDeviceParameters = 14;
inline constexpr int32_t ierDeviceNotFound = 15;
inline constexpr int32_t ierDeviceReportError = 16;
inline constexpr int32_t ierDeviceLocked = 17;
inline constexpr int32_t ierCardNotFound = 18;
inline constexpr int32_t ierConfirmTransactionError = 19;
inline constexpr int32_t ierRollbackTransactionError = 20;
inline constexpr int32_t ierExceptionMessage = 21;
inline constexpr uint16_t ierSpecificErrorBase = 1000;
inline constexpr uint16_t ierServerErrorBase = 10000;

// ------------------------------------------- protocol and information codes

inline constexpr int32_t CurrentInterfaceProtocolVersion = 11;

inline constexpr int32_t iiDLLVersion = -1;
inline constexpr int32_t iiAbout = -2;
inline constexpr int32_t iiProtocolVersion = -3;
inline constexpr int32_t iiDLLName = -4;
inline constexpr int32_t iiLinkInfo = -6;
inline constexpr int32_t iiNumber = -7;
inline constexpr int32_t iiReceiptXMLFormat = -8;
inline constexpr int32_t iiMainReport = 1;

// System-parameter keys, in the text form their slot takes.
inline constexpr char16_t kSysMidServVersion[] = u"#SYS#MidServVersion";  // GetStrSysParameter
inline constexpr char kSysCheckDBVersion[] = "#SYS#CheckDBVersion";       // GetIntSysParameter
inline constexpr char kSysThisServerIdent[] = "#SYS#ThisServerIdent";     // GetIntSysParameter

// ------------------------------------------------------------ interfaces

inline constexpr TGUID IID_iQV3CommonInterface = {
    0x5933B90E, 0x9456, 0x4043, {0xB2, 0xA9, 0xAF, 0x8A, 0x99, 0x30, 0x4C, 0xBA}};
inline constexpr TGUID IID_iQV3ClientInterface = {
    0x2C86AF0F, 0x6596, 0x4C92, {0xB1, 0x51, 0xB1, 0xB6, 0xAA, 0x5A, 0xDE, 0x2C}};
inline constexpr TGUID IID_iQV3ServerInterface = {
    0xF19A906B, 0xDD03, 0x46EB, {0x99, 0x13, 0xCB, 0x2F, 0x93, 0x1F, 0x74, 0x6F}};
inline constexpr TGUID IID_iQV3CustDispInterface = {
    0x5BAAE834, 0x4CF4, 0x4691, {0x8B, 0xDE, 0x1C, 0x53, 0x14, 0x80, 0x3B, 0x24}};

// Implemented by every interface object. All stdcall.
struct iQV3CommonInterface : IInterface {
  /*  3 */ virtual void QV3_STDCALL GetErrorMessageFormat(int32_t err, char16_t* Buffer,
                                                         int32_t BuffSize) = 0;
  /*  4 */ virtual void QV3_STDCALL GetLastErrorParams(tErrorParams& ErrorParams) = 0;
  /*  5 */ virtual uint32_t QV3_STDCALL TimerPeriod() = 0;
  /*  6 */ virtual void QV3_STDCALL TimerProc() = 0;
  /*  7 */ virtual int32_t QV3_STDCALL GetCardEventInfo(int32_t CashID, void* CardID,
                                                       tInterfaceEventInfo& EventInfo) = 0;
  /*  8 */ virtual int32_t QV3_STDCALL GetCardAddInfo(int32_t CashID, int32_t InfoType,
                                                     void* CardID, void** AddInfo) = 0;
  /*  9 */ virtual int32_t QV3_STDCALL SetCardAddInfo(int32_t CashID, int32_t InfoType,
                                                     void* CardID, void* AddInfo) = 0;
  /* 10 */ virtual int32_t QV3_STDCALL OnDoOperation(const tInterfaceOpInfo& OpInfo,
                                                    Bool8* Allow) = 0;
  /* 11 */ virtual void QV3_STDCALL OnError(const tInterfaceOnErrorInfo& ErrorInfo) = 0;
  /* 12 */ virtual void QV3_STDCALL GetInterfaceInfo(int32_t param, pHostString Info) = 0;
  /* 13 */ virtual int32_t QV3_STDCALL SetInterfaceInfo(int32_t param, void* Info) = 0;
};

// Client interface objects. All stdcall.
struct iQV3ClientInterface : iQV3CommonInterface {
  /* 14 */ virtual int32_t QV3_STDCALL GetCardIDFromInput(uint8_t InpDevType, uint16_t DeviceID,
                                                         void* InpInfo, void** CardID) = 0;
  /* 15 */ virtual int32_t QV3_STDCALL CheckAddDeleteObject(
      const tInterfaceAddDeleteInfo& AddDeleteInfo, Bool8* Allow, void** Error) = 0;
  /* 16 */ virtual int32_t QV3_STDCALL ConfirmAddDeleteObject(
      const tInterfaceAddDeleteInfo& AddDeleteInfo) = 0;
  /* 17 */ virtual int32_t QV3_STDCALL CloseCashShift(
      const tInterfaceCashShiftInfo& CashShiftInfo) = 0;
};

// Server interface objects (no class of this library). All stdcall.
struct iQV3ServerInterface : iQV3CommonInterface {
  /* 14 */ virtual int32_t QV3_STDCALL CloseCashShift(
      const tInterfaceCashShiftInfo& CashShiftInfo) = 0;
  /* 15 */ virtual int32_t QV3_STDCALL CloseCommonShift(
      const tInterfaceCommonShiftInfo& CommonShiftInfo) = 0;
  /* 16 */ virtual int32_t QV3_STDCALL PayTransaction(tInterfacePayTransaction& PayTransInfo) = 0;
  /* 17 */ virtual int32_t QV3_STDCALL CheckTransaction(const tInterfaceCheckInfo& CheckInfo) = 0;
  /* 18 */ virtual void QV3_STDCALL OnSaveObject(void* Obj) = 0;
  /* 19 */ virtual int32_t QV3_STDCALL OnPrintDocument(tInterfacePrintInfo& PrintInfo) = 0;
};

// Reached by QueryInterface on an interface object.
struct iQV3CustDispInterface : IInterface {
  /* 3 */ virtual void QV3_STDCALL CustDispUpdate(int32_t Situation, const char16_t* xml) = 0;
};

// The host's callback, handed over with every creation request; no GUID is
// ever asked for. `Caller` is the calling object's iQV3CommonInterface, or
// null from a class-level operation. Slots the library never calls are still
// declared: they are reached by position.
struct iQV3InterfaceCallBack : IInterface {
  /*  3 */ virtual Bool8 QV3_STDCALL GetIntSysParameter(iQV3CommonInterface* Caller,
                                                       int32_t CashID, const char* Key,
                                                       int32_t* Value) = 0;
  /*  4 */ virtual Bool8 QV3_STDCALL GetStrSysParameter(iQV3CommonInterface* Caller,
                                                       int32_t CashID, const char16_t* Key,
                                                       char16_t* Buffer, int32_t* Size) = 0;
  /*  5 */ virtual Bool8 QV3_STDCALL GetIntOwnParameter(iQV3CommonInterface* Caller,
                                                       int32_t ParamNo, int32_t* Value) = 0;
  /*  6 */ virtual Bool8 QV3_STDCALL GetStrOwnParameter(iQV3CommonInterface* Caller,
                                                       int32_t ParamNo, char16_t* Buffer,
                                                       int32_t* Size) = 0;
  /*  7 */ virtual Bool8 QV3_STDCALL GetOrdObjectProperty(iQV3CommonInterface* Caller,
                                                         HostObject Obj, const char16_t* Name,
                                                         int32_t* Value) = 0;
  /*  8 */ virtual Bool8 QV3_STDCALL GetInt64ObjectProperty(iQV3CommonInterface* Caller,
                                                           HostObject Obj, const char16_t* Name,
                                                           int64_t* Value) = 0;
  /*  9 */ virtual Bool8 QV3_STDCALL GetStrObjectProperty(iQV3CommonInterface* Caller,
                                                         HostObject Obj, const char16_t* Name,
                                                         char16_t* Buffer, int32_t* Size) = 0;
  // Host order: Caller (EDX), Obj (ECX), then IID and Out pushed.
  /* 10 */ virtual Bool8 QV3_REGISTER GetObjInterface(iQV3CommonInterface* Caller, HostObject Obj,
                                                     void** Out, const TGUID& IID) = 0;
  /* 11 */ virtual HostObject QV3_STDCALL FindRefItem(iQV3CommonInterface* Caller, int32_t Table,
                                                     int32_t Ident) = 0;
  /* 12 */ virtual int32_t QV3_STDCALL RefItemCount(iQV3CommonInterface* Caller,
                                                   int32_t Table) = 0;
  /* 13 */ virtual HostObject QV3_STDCALL RefItemByNumber(iQV3CommonInterface* Caller,
                                                         int32_t Table, int32_t Index) = 0;
  // FilterKind is the host's one-byte filter enumeration.
  /* 14 */ virtual int32_t QV3_REGISTER GetFilteredObject(uint8_t FilterKind, int32_t Arg) = 0;
  /* 15 */ virtual HostObject QV3_STDCALL FindCheckItem(iQV3CommonInterface* Caller,
                                                       HostObject List, int32_t Arg) = 0;
  /* 16 */ virtual int32_t QV3_STDCALL CheckItemCount(iQV3CommonInterface* Caller,
                                                     HostObject List) = 0;
  /* 17 */ virtual HostObject QV3_STDCALL CheckItemByNumber(iQV3CommonInterface* Caller,
                                                           HostObject List, int32_t Index) = 0;
  /* 18 */ virtual void* QV3_REGISTER CurrentVisit(int32_t Arg) = 0;
  /* 19 */ virtual void* QV3_REGISTER CurrentOrder(int32_t Arg) = 0;
  // Host order: Caller (EDX), A (ECX), then B, C, D pushed.
  /* 20 */ virtual Bool8 QV3_REGISTER NewEvent(iQV3CommonInterface* Caller, int32_t A, int32_t D,
                                              int32_t C, void* B) = 0;
  // Str (EDX): the variable that receives the host string; Length (ECX) in
  // UTF-16 units.
  /* 21 */ virtual void QV3_REGISTER AllocateString(pHostString Str, int32_t Length) = 0;
  /* 22 */ virtual int32_t QV3_REGISTER StringLength(HostString Str) = 0;
};

// --------------------------------------- procedure types of the exports

// Ordinals 1 and 2 (DONEDLL, INITDLL): tDoneDLLProc and tInitFunc, RegDLLc.h.
// Ordinals 3 and 4, stdcall.
using tGetQV3InterfaceEvents = void(QV3_STDCALL*)(int32_t Number, tInterfaceEvents* Events);
// Ordinals 5 and 6, stdcall. Version is read, and written back on a refusal
// with ierVersionNotSupported.
using tGetQV3ClientInterface = int32_t(QV3_STDCALL*)(int32_t* Version,
                                                     iQV3InterfaceCallBack* CallBacks,
                                                     int32_t Number, iQV3ClientInterface** Intf);
using tGetQV3ServerInterface = int32_t(QV3_STDCALL*)(int32_t* Version,
                                                     iQV3InterfaceCallBack* CallBacks,
                                                     int32_t Number, iQV3ServerInterface** Intf);
