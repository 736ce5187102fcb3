// The ports: the small objects the host holds for an interface object. Each
// implements one host interface of qv3Intf.h; its slots run through
// AtHostBoundary and forward to the owner's plain C++ operations.
#pragma once

#include <cstdint>

#include "frame/HostBoundary.h"
#include "frame/qv3Intf.h"
#include "frame/stdtypes.h"

// The host's view of an object: one interface whose IUnknown slots reach
// the owner's count and lookup.
template <class Iface, class Owner>
class tInterfacePort : public Iface {
 public:
  // Only binds the reference and calls nothing on the owner, so an owner can build its ports as
  // members while it is itself still under construction. The port takes no reference count, so the
  // owner must outlive it.
  explicit tInterfacePort(Owner& owner) : owner_(owner) {}
  tInterfacePort(const tInterfacePort&) = delete;
  tInterfacePort& operator=(const tInterfacePort&) = delete;

  // The answer is the owner's, so asking any port of one owner for an identifier reaches the same
  // lookup. IID and Obj pass through unread.
  int32_t QV3_STDCALL QueryInterface(const TGUID& IID, void** Obj) override {
    return AtHostBoundary<int32_t>([&] { return owner_.QueryInterface(IID, Obj); });
  }
  // The port has no count of its own: a reference taken through one port and released through
  // another balances, because both calls reach the same owner.
  uint32_t QV3_STDCALL _AddRef() override {
    return AtHostBoundary<uint32_t>([&] { return owner_._AddRef(); });
  }
  // The new count comes back by value, and neither this slot nor AtHostBoundary reads the port
  // after the owner's call. Keep it so: that call may end the object the port belongs to.
  uint32_t QV3_STDCALL _Release() override {
    return AtHostBoundary<uint32_t>([&] { return owner_._Release(); });
  }

 protected:
  // A reference, so it can be neither null nor bound to another owner later. Derived slot classes
  // write this->owner_ because their base depends on a template parameter, and the plain name
  // would not be found.
  Owner& owner_;
};

// Slots 3..13 of iQV3CommonInterface, for any interface derived from it.
template <class Iface, class Owner>
class tCommonSlots : public tInterfacePort<Iface, Owner> {
 public:
  using tInterfacePort<Iface, Owner>::tInterfacePort;

  // Each override takes the slot number that Iface gave the method, so the order of definitions
  // here does not affect the host. AtHostBoundary<void> works because a void function may return a
  // void expression.
  void QV3_STDCALL GetErrorMessageFormat(int32_t err, char16_t* Buffer, int32_t BuffSize) override {
    AtHostBoundary<void>([&] { this->owner_.GetErrorMessageFormat(err, Buffer, BuffSize); });
  }
  void QV3_STDCALL GetLastErrorParams(tErrorParams& ErrorParams) override {
    AtHostBoundary<void>([&] { this->owner_.GetLastErrorParams(ErrorParams); });
  }
  uint32_t QV3_STDCALL TimerPeriod() override {
    return AtHostBoundary<uint32_t>([&] { return this->owner_.TimerPeriod(); });
  }
  void QV3_STDCALL TimerProc() override {
    AtHostBoundary<void>([&] { this->owner_.TimerProc(); });
  }
  // The lambda captures the parameters by reference, which holds because AtHostBoundary runs it
  // before this slot returns.
  int32_t QV3_STDCALL GetCardEventInfo(int32_t CashID, void* CardID,
                                       tInterfaceEventInfo& EventInfo) override {
    return AtHostBoundary<int32_t>(
        [&] { return this->owner_.GetCardEventInfo(CashID, CardID, EventInfo); });
  }
  int32_t QV3_STDCALL GetCardAddInfo(int32_t CashID, int32_t InfoType, void* CardID,
                                     void** AddInfo) override {
    return AtHostBoundary<int32_t>(
        [&] { return this->owner_.GetCardAddInfo(CashID, InfoType, CardID, AddInfo); });
  }
  int32_t QV3_STDCALL SetCardAddInfo(int32_t CashID, int32_t InfoType, void* CardID,
                                     void* AddInfo) override {
    return AtHostBoundary<int32_t>(
        [&] { return this->owner_.SetCardAddInfo(CashID, InfoType, CardID, AddInfo); });
  }
  // The owner gets the host's own Allow pointer, so whatever it stores there before raising an
  // exception stays stored.
  int32_t QV3_STDCALL OnDoOperation(const tInterfaceOpInfo& OpInfo, Bool8* Allow) override {
    return AtHostBoundary<int32_t>([&] { return this->owner_.OnDoOperation(OpInfo, Allow); });
  }
  // An exception raised while an error is being reported takes the same route as from the other
  // slots; it is not fed back into OnError.
  void QV3_STDCALL OnError(const tInterfaceOnErrorInfo& ErrorInfo) override {
    AtHostBoundary<void>([&] { this->owner_.OnError(ErrorInfo); });
  }
  void QV3_STDCALL GetInterfaceInfo(int32_t param, pHostString Info) override {
    AtHostBoundary<void>([&] { this->owner_.GetInterfaceInfo(param, Info); });
  }
  int32_t QV3_STDCALL SetInterfaceInfo(int32_t param, void* Info) override {
    return AtHostBoundary<int32_t>([&] { return this->owner_.SetInterfaceInfo(param, Info); });
  }
};

// Slots 14..17 of iQV3ClientInterface.
template <class Owner>
class tClientSlots : public tCommonSlots<iQV3ClientInterface, Owner> {
 public:
  using tCommonSlots<iQV3ClientInterface, Owner>::tCommonSlots;

  int32_t QV3_STDCALL GetCardIDFromInput(uint8_t InpDevType, uint16_t DeviceID, void* InpInfo,
                                         void** CardID) override {
    return AtHostBoundary<int32_t>(
        [&] { return this->owner_.GetCardIDFromInput(InpDevType, DeviceID, InpInfo, CardID); });
  }
  // Allow and Error are both the host's addresses, handed on without a null check, so the owner
  // has to decide what to do with a null one.
  int32_t QV3_STDCALL CheckAddDeleteObject(const tInterfaceAddDeleteInfo& AddDeleteInfo,
                                           Bool8* Allow, void** Error) override {
    return AtHostBoundary<int32_t>(
        [&] { return this->owner_.CheckAddDeleteObject(AddDeleteInfo, Allow, Error); });
  }
  int32_t QV3_STDCALL ConfirmAddDeleteObject(const tInterfaceAddDeleteInfo& AddDeleteInfo) override {
    return AtHostBoundary<int32_t>(
        [&] { return this->owner_.ConfirmAddDeleteObject(AddDeleteInfo); });
  }
  int32_t QV3_STDCALL CloseCashShift(const tInterfaceCashShiftInfo& CashShiftInfo) override {
    return AtHostBoundary<int32_t>([&] { return this->owner_.CloseCashShift(CashShiftInfo); });
  }
};
