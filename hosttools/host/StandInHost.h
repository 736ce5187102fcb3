// A stand-in for the host's side of the callback: serves own and system
// parameters from tables, allocates and measures host strings, hands out
// host objects as small handles, records every call (slot, calling
// interface, arguments) and keeps a ledger of references to itself, so that
// tests can assert exact call sequences and that every count returns to its
// baseline. Host data behind the objects (properties, reference tables,
// check items) lives in HostData.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame/qv3Intf.h"
#include "hosttools/host/HostData.h"

namespace hosttools {

// Callback slot numbers.
enum CallbackSlot : int {
  kQueryInterface = 0, kAddRef = 1, kRelease = 2,
  kGetIntSysParameter = 3, kGetStrSysParameter = 4, kGetIntOwnParameter = 5,
  kGetStrOwnParameter = 6, kGetOrdObjectProperty = 7, kGetInt64ObjectProperty = 8,
  kGetStrObjectProperty = 9, kGetObjInterface = 10, kFindRefItem = 11, kRefItemCount = 12,
  kRefItemByNumber = 13, kGetFilteredObject = 14, kFindCheckItem = 15, kCheckItemCount = 16,
  kCheckItemByNumber = 17, kCurrentVisit = 18, kCurrentOrder = 19, kNewEvent = 20,
  kAllocateString = 21, kStringLength = 22,
};

// One call into the host, as the host saw it.
struct HostCall {
  int slot;
  const void* caller;         // the calling interface (null when none is passed)
  std::vector<int64_t> args;  // scalar arguments after the caller, in the slot's order
  std::u16string text;        // a key or name argument, widened
};

class StandInHost final : public iQV3InterfaceCallBack {
 public:
  StandInHost();
  ~StandInHost();
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  // ---- tables the host answers from (no entry: the slot answers false)
  std::map<std::string, int32_t> int_sys;               // 8-bit key
  std::map<std::u16string, std::u16string> str_sys;     // UTF-16 key
  std::map<int32_t, int32_t> int_own;                   // parameter number
  std::map<int32_t, std::string> str_own;               // parameter number, 8-bit text,
                                                        // written as far as the buffer holds
  // A host that takes the size of a string own parameter for UTF-16
  // characters: it writes up to twice the bytes told, then a two-byte zero.
  bool str_own_size_in_chars = false;
  // A scripted answer for a string system parameter, in place of str_sys:
  // gets the buffer and the size variable (bytes) and answers the Boolean.
  // `call` counts the requests for that key from 0 (see ClearCalls).
  using StrAnswer = std::function<Bool8(int call, char16_t* buffer, int32_t* size)>;
  std::map<std::u16string, StrAnswer> str_sys_script;

  // ---- host objects: small handles, never dereferenced by anyone
  HostObject NewObject();

  // ---- host data: properties, interfaces of host objects, reference
  // tables and check-item lists (HostData.h)
  HostData data;

  // ---- host strings
  // A host that runs out of strings: AllocateString records the call and
  // leaves the variable as it was.
  bool allocate_nothing = false;
  // The text of a host string this host allocated (its full length).
  std::u16string HostStringText(HostString str) const;
  bool IsHostString(HostString str) const;
  size_t HostStringCount() const;

  // ---- the record
  std::vector<HostCall> Calls() const;
  std::vector<HostCall> CallsTo(int slot) const;
  void ClearCalls();  // also restarts the scripts' call counts
  // References held on this callback (AddRef minus Release).
  int32_t RefCount() const;

  // ---- iQV3InterfaceCallBack
  int32_t QV3_STDCALL QueryInterface(const TGUID& IID, void** Obj) override;
  uint32_t QV3_STDCALL _AddRef() override;
  uint32_t QV3_STDCALL _Release() override;
  Bool8 QV3_STDCALL GetIntSysParameter(iQV3CommonInterface* Caller, int32_t CashID, const char* Key,
                                       int32_t* Value) override;
  Bool8 QV3_STDCALL GetStrSysParameter(iQV3CommonInterface* Caller, int32_t CashID,
                                       const char16_t* Key, char16_t* Buffer,
                                       int32_t* Size) override;
  Bool8 QV3_STDCALL GetIntOwnParameter(iQV3CommonInterface* Caller, int32_t ParamNo,
                                       int32_t* Value) override;
  Bool8 QV3_STDCALL GetStrOwnParameter(iQV3CommonInterface* Caller, int32_t ParamNo,
                                       char16_t* Buffer, int32_t* Size) override;
  Bool8 QV3_STDCALL GetOrdObjectProperty(iQV3CommonInterface* Caller, HostObject Obj,
                                         const char16_t* Name, int32_t* Value) override;
  Bool8 QV3_STDCALL GetInt64ObjectProperty(iQV3CommonInterface* Caller, HostObject Obj,
                                           const char16_t* Name, int64_t* Value) override;
  Bool8 QV3_STDCALL GetStrObjectProperty(iQV3CommonInterface* Caller, HostObject Obj,
                                         const char16_t* Name, char16_t* Buffer,
                                         int32_t* Size) override;
  Bool8 QV3_REGISTER GetObjInterface(iQV3CommonInterface* Caller, HostObject Obj, void** Out,
                                     const TGUID& IID) override;
  HostObject QV3_STDCALL FindRefItem(iQV3CommonInterface* Caller, int32_t Table,
                                     int32_t Ident) override;
  int32_t QV3_STDCALL RefItemCount(iQV3CommonInterface* Caller, int32_t Table) override;
  HostObject QV3_STDCALL RefItemByNumber(iQV3CommonInterface* Caller, int32_t Table,
                                         int32_t Index) override;
  int32_t QV3_REGISTER GetFilteredObject(uint8_t FilterKind, int32_t Arg) override;
  HostObject QV3_STDCALL FindCheckItem(iQV3CommonInterface* Caller, HostObject List,
                                       int32_t Arg) override;
  int32_t QV3_STDCALL CheckItemCount(iQV3CommonInterface* Caller, HostObject List) override;
  HostObject QV3_STDCALL CheckItemByNumber(iQV3CommonInterface* Caller, HostObject List,
                                           int32_t Index) override;
  void* QV3_REGISTER CurrentVisit(int32_t Arg) override;
  void* QV3_REGISTER CurrentOrder(int32_t Arg) override;
  Bool8 QV3_REGISTER NewEvent(iQV3CommonInterface* Caller, int32_t A, int32_t D, int32_t C,
                              void* B) override;
  void QV3_REGISTER AllocateString(pHostString Str, int32_t Length) override;
  int32_t QV3_REGISTER StringLength(HostString Str) override;

 private:
  void Record(int slot, const void* caller, std::vector<int64_t> args, std::u16string text = {});

  mutable std::mutex lock_;
  std::vector<HostCall> calls_;
  std::map<std::u16string, int> str_script_calls_;
  std::map<HostString, std::unique_ptr<char16_t[]>> strings_;
  std::map<HostString, int32_t> string_lengths_;
  uintptr_t next_object_ = 0x1000;
  int32_t refs_ = 0;
};

}  // namespace hosttools
