// The fixed-layout records that the host passes, always by reference, with
// the calls of the common, client and server interfaces, and the enumerations
// and sets their fields use. The host is built against the same layout: every
// field is packed, enumerations take one byte, nothing may move.
//
// The frame's default answers never touch these records; an interface class
// that handles one of these calls works on them.
#pragma once

#include <cstdint>

#include "frame/PDIntf.h"
#include "frame/qv3Intf.h"
#include "frame/stdtypes.h"

enum tInterfaceEventOption : uint8_t {
  ioDishByGroup = 0,
  ioModifierByGroup = 1,
  ioConsumatorByGroup = 2,
  ioDiscountByGroup = 3,
  ioBonusByGroup = 4,
  ioCurrencyByGroup = 5,
  ioOrderTypeByGroup = 6,
  ioChooseReserved1 = 7,
  ioChooseReserved2 = 8,
  ioChooseReserved3 = 9,
  ioChooseReserved4 = 10,
  ioChooseReserved5 = 11,
  ioChooseReserved6 = 12,
  ioDontShowCardInfo = 13,
  ioReserved2 = 14,
  ioReserved3 = 15,
  ioReserved4 = 16,
  ioReserved5 = 17,
  ioReserved6 = 18,
  ioReserved7 = 19,
  ioReserved8 = 20,
  ioReserved9 = 21,
  ioReserved10 = 22,
  ioReserved11 = 23,
  ioReserved12 = 24,
};
static_assert(sizeof(tInterfaceEventOption) == 1 && ioReserved12 == 24, "ends at the host's last value");

// Set of tInterfaceEventOption: bit n stands for the member of value n.
struct tInterfaceEventOptions {
  uint32_t Mask;

  static constexpr uint32_t Bit(tInterfaceEventOption o) { return uint32_t{1} << o; }
  constexpr bool Contains(tInterfaceEventOption o) const { return (Mask & Bit(o)) != 0; }
  void Include(tInterfaceEventOption o) { Mask |= Bit(o); }
  void Exclude(tInterfaceEventOption o) { Mask &= ~Bit(o); }
};

enum TAuType : uint8_t {
  atError = 0,
  atAuto = 1,
  atVoice = 2,
  atTerminal = 3,
  atErrorVoicePossible = 4,
};
static_assert(sizeof(TAuType) == 1 && atErrorVoicePossible == 4, "ends at the host's last value");

enum tTransactionStatus : uint8_t {
  tsNoTransaction = 0,
  tsCanceled = 1,
  tsCreated = 2,
  tsAuthorizing = 3,
  tsAuthorized = 4,
  tsConfirmed = 5,
  tsVoided = 6,
  tsDayClosed = 7,
};
static_assert(sizeof(tTransactionStatus) == 1 && tsDayClosed == 7, "ends at the host's last value");

enum tObjOperation : uint8_t {
  ooUndefined = 0,
  ooAdd = 1,
  ooDelete = 2,
  ooModify = 3,
};
static_assert(sizeof(tObjOperation) == 1 && ooModify == 3, "ends at the host's last value");

#pragma pack(push, 1)

// GetCardEventInfo; the interface object fills it.
struct tInterfaceEventInfo {
  int32_t RecordSize;
  int32_t InterfaceType;
  int32_t ExternalProtocolVersion;
  int32_t Dish;
  int32_t Modifier;
  int32_t Discount;
  int32_t Bonus;
  int32_t Currency;
  int32_t Employee;
  int32_t Consumator;
  int32_t FunctionKey;
  int32_t ObjectGroup;
  tShortString255 Holder;
  int32_t ServerError;
  tShortString255 ServerErrorText;
  uint8_t NeedMan;
  int64_t MaxSum;
  int64_t Amount;
  int64_t MaxDisc;
  int64_t MaxReserved1;
  int32_t MaxReserved2;
  int32_t SubAccountBase;
  uint8_t Sex;
  int32_t ExpDate;
  int64_t AccountIdent;
  int32_t TransactionID;
  tInterfaceEventOptions Options;
  tShortString255 CardAddInfo;
  int32_t UnpayCode;
  int64_t MaxSumBySubaccount[7];  // subaccounts 2..8
  int64_t AmountBySubaccount[7];  // subaccounts 2..8
  int64_t PersonID;
  char16_t ReservedStr[172];
  int32_t Subaccounts[8];  // subaccounts 1..8
};

// OnDoOperation; read only.
struct tInterfaceOpInfo {
  int32_t CashID;
  int32_t OpId;
  int32_t Parameter;
  HostObject Operation;
  HostObject Manager;
  HostObject Operator;
  int64_t DateTime;
  int64_t OrderIdent;
};

// OnError; read only.
struct tInterfaceOnErrorInfo {
  int32_t ErrorCode;
  int32_t WinErr;
  const char16_t* ErrorMessage;
  const char16_t* st32AddTXT;
  const char16_t* PlaceInfo;
  void* params;
};

// PayTransaction; the interface object fills it.
struct tInterfacePayTransaction {
  int32_t CashID;
  HostObject PrintCheck;
  HostObject PayLine;
  void* reserved1;
  int64_t TransDateTime;
  int64_t Amount;
  HostObject Sessions;
  Bool8 ToDelete;
  Bool8 ToConfirm;
  uint16_t reserved2;
  int32_t TransactionID;
  void* AuthInfo;
  TAuType AuthType;
  tTransactionStatus Status;
  uint16_t reserved3;
  void* AuthMsg;
  int32_t TerminalID;
  void* reserved4;
  int64_t TipValue;
  tShortString255 ExtTransactionInfo;
  uint32_t Timeout;
  void* reserved5;
};

// CheckTransaction; read only. PDData stays the host's for the call: an
// object that keeps it takes a reference of its own (HostRef::Retain).
struct tInterfaceCheckInfo {
  int32_t CashID;
  HostObject PrintCheck;
  int64_t TransDateTime;
  HostObject Sessions;
  void* DataString;
  Bool8 ToDelete;
  Bool8 ConfirmAfterPrint;
  uint8_t reserved[2];
  void* Maket;
  void* DepricatedPrintString;
  uint32_t Timeout;
  IPDDataSource* PDData;
};

// OnPrintDocument; the interface object fills it.
struct tInterfacePrintInfo {
  char16_t* ToPrint;
  int32_t ToPrintSize;
  int32_t Flags;
  int32_t PrinterId;
  int32_t maketId;
  int32_t CashID;
};

// CheckAddDeleteObject and ConfirmAddDeleteObject; read only.
struct tInterfaceAddDeleteInfo {
  uint8_t EventType;  // a tInterfaceEvent
  uint8_t reserved[3];
  int32_t CashID;
  HostObject Sessions;
  HostObject Obj;
  HostObject RefObj;
  int32_t Parameter;
  tObjOperation Op;
  uint8_t reserved2[3];
};

// CloseCommonShift; read only.
struct tInterfaceCommonShiftInfo {
  int32_t CashID;
  int32_t CashGroupID;
  int32_t ShiftNum;
  int32_t ShiftDate;
};

// CloseCashShift; read only.
struct tInterfaceCashShiftInfo {
  int32_t CashID;
  int32_t CashGroupID;
  int32_t ShiftNum;
};

// GetLastErrorParams: the host passes its array, the object stores five
// text pointers.
struct tErrorParams {
  const char16_t* Params[5];
};

#pragma pack(pop)

// Records without pointers have one layout everywhere.
static_assert(sizeof(tInterfaceEventOptions) == 4, "a 32-bit mask");
static_assert(sizeof(tInterfaceEventInfo) == 1382, "tInterfaceEventInfo");
static_assert(sizeof(tInterfaceCommonShiftInfo) == 16, "tInterfaceCommonShiftInfo");
static_assert(sizeof(tInterfaceCashShiftInfo) == 12, "tInterfaceCashShiftInfo");

#if QV3_POINTER_IS_32BIT
static_assert(sizeof(tInterfaceOpInfo) == 40, "tInterfaceOpInfo");
static_assert(sizeof(tInterfaceOnErrorInfo) == 24, "tInterfaceOnErrorInfo");
static_assert(sizeof(tInterfacePayTransaction) == 336, "tInterfacePayTransaction");
static_assert(sizeof(tInterfaceCheckInfo) == 44, "tInterfaceCheckInfo");
static_assert(sizeof(tInterfacePrintInfo) == 24, "tInterfacePrintInfo");
static_assert(sizeof(tInterfaceAddDeleteInfo) == 28, "tInterfaceAddDeleteInfo");
static_assert(sizeof(tErrorParams) == 20, "tErrorParams");
#endif
