// The plug-in frame: the life of interface objects as the host sees it, from
// the exports and the handshake through the registry of live objects to the
// base classes that give every host call a default answer.
//
// An interface class derives from tInterfaceCommon (or TCommonClientInterface)
// and overrides plain C++ virtual operations. The host never calls them
// directly: it holds ports (InterfacePorts.h) that forward to the owner.
// Class-level operations live in a class descriptor (tInterfaceClass); the
// frame works on the registered one, InterfaceClass.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/CountedRef.h"
#include "frame/HostRef.h"
#include "frame/InterfacePorts.h"
#include "frame/RegDLLc.h"
#include "frame/ReferInt.h"
#include "frame/qv3Intf.h"
#include "frame/qv3Items.h"
#include "frame/qv3Records.h"

class tInterfaceCommon;

// ---------------------------------------------------------- class descriptor

// The class reference of an interface class: operations called without an
// object, and the virtual constructor. Instances are constant-initialised
// (constexpr), so registering one never depends on static-initialiser order.
class tInterfaceClass {
 public:
  constexpr tInterfaceClass() = default;

  // Writes DLLtype and DLLVersion (the registered class's version).
  virtual void FillDLLInfo(tDLLInfo& DLLInfo) const;
  virtual int32_t CurrentProtocolVersion() const;
  virtual int32_t CurrentDLLVersion() const;
  virtual std::u16string MinMidServVersion() const;  // empty: not compared
  // The virtual constructor: a new, listed object with no reference yet.
  virtual tInterfaceCommon* Create(int32_t aNumber) const;

 protected:
  // Ends the construction of an object made by Create: the reference that
  // kept it alive while its constructors ran is dropped, destroying nothing.
  static tInterfaceCommon* Constructed(tInterfaceCommon* obj);
};

// The descriptor of class T: its Create makes a T(*this, aNumber). Derive
// from it to override the class-level operations.
template <class T, class Base = tInterfaceClass>
class tInterfaceClassOf : public Base {
 public:
  constexpr tInterfaceClassOf() = default;
  tInterfaceCommon* Create(int32_t aNumber) const override {
    return this->Constructed(new T(*this, aNumber));
  }
};

// The registered class; every export works on it. Starts as
// CommonInterfaceClass.
extern const tInterfaceClass* InterfaceClass;

// Registers an interface class while the library loads:
//   static tRegisterInterfaceClass registration(MyInterfaceClass);
struct tRegisterInterfaceClass {
  explicit tRegisterInterfaceClass(const tInterfaceClass& cls) { InterfaceClass = &cls; }
};

// ------------------------------------------------ library-wide frame state

// Protocol version of the latest request that passed the protocol test.
extern std::atomic<int32_t> VersionRequested;
// Called when a destruction leaves no object in the list; nothing here sets it.
extern std::atomic<void (*)()> AllInterfacesDestroied;

// The kept callback, or none. Copies share the frame's one reference to it:
// taking a copy under the frame's lock calls nothing in the host, and the
// reference is released when the last copy goes.
class HostCallback {
 public:
  HostCallback() = default;
  iQV3InterfaceCallBack* get() const { return hold_ ? hold_->Get() : nullptr; }
  iQV3InterfaceCallBack* operator->() const { return get(); }
  explicit operator bool() const { return hold_ != nullptr; }

 private:
  friend void KeepCallback(iQV3InterfaceCallBack* CallBack);
  using Hold = CountedRef<iQV3InterfaceCallBack>;
  std::shared_ptr<const Hold> hold_;
};

// The callback of the latest request, kept for as long as the caller keeps
// the answer; empty before the first request.
HostCallback cb();
// Replaces the kept callback (null: none); the old one is released outside
// the frame's lock.
void KeepCallback(iQV3InterfaceCallBack* CallBack);

// A copy of the list of live objects (null entries are empty ones).
std::vector<tInterfaceCommon*> AllInterfaces();

// The handshake of every interface request: keeps CallBack in cb, compares
// the protocol (writing the library's back into ProtocolVersion on a
// refusal), and checks the middle-server and database versions. A null
// CallBack answers ierBadInterfaceParameters and keeps cb as it was.
int32_t Init(iQV3InterfaceCallBack* CallBack, int32_t& ProtocolVersion,
             const std::u16string& MinMidServVersion, int32_t MinCheckDBVersion);

// ------------------------------------------------------- tInterfaceCommon

// The reference-counted base of every interface object; answers IInterface
// and iQV3CommonInterface. A new object is listed and holds no reference;
// the release of its last reference destroys it.
class tInterfaceCommon {
 public:
  tInterfaceCommon(const tInterfaceClass& cls, int32_t aNumber);
  virtual ~tInterfaceCommon();
  tInterfaceCommon(const tInterfaceCommon&) = delete;
  tInterfaceCommon& operator=(const tInterfaceCommon&) = delete;

  // IInterface, the same through every port.
  int32_t QueryInterface(const TGUID& IID, void** Obj);
  uint32_t _AddRef();
  uint32_t _Release();
  // A reference unless destruction has begun (the registry's lookup).
  bool TryAddRef();
  int32_t RefCount() const;

  // The descriptor of the object's class.
  const tInterfaceClass& ClassType() const { return class_; }
  // The object's identity toward the host.
  iQV3CommonInterface* CommonInterface() { return &common_; }

  const int32_t Number;  // the host's interface number
  std::u16string LastErrorParams[5];  // handed out by GetLastErrorParams

  // Run once on each new object; non-zero is a result code for the host.
  virtual int32_t Initialize();

  // Host methods a derived class may override.
  virtual void GetErrorMessageFormat(int32_t err, char16_t* Buffer, int32_t BuffSize);
  virtual uint32_t TimerPeriod();
  virtual void TimerProc();
  virtual int32_t GetCardEventInfo(int32_t CashID, void* CardID, tInterfaceEventInfo& EventInfo);
  virtual int32_t GetCardAddInfo(int32_t CashID, int32_t InfoType, void* CardID, void** AddInfo);
  virtual int32_t SetCardAddInfo(int32_t CashID, int32_t InfoType, void* CardID, void* AddInfo);
  virtual int32_t OnDoOperation(const tInterfaceOpInfo& OpInfo, Bool8* Allow);
  virtual int32_t CheckTransaction(const tInterfaceCheckInfo& CheckInfo);
  virtual int32_t OnPrintDocument(tInterfacePrintInfo& PrintInfo);
  virtual std::u16string About();
  virtual std::u16string LinkInfo();

  // Host methods fixed for every class.
  void GetLastErrorParams(tErrorParams& ErrorParams);
  void OnError(const tInterfaceOnErrorInfo& ErrorInfo);
  void GetInterfaceInfo(int32_t param, pHostString Info);
  int32_t SetInterfaceInfo(int32_t param, void* Info);
  int32_t CloseCashShift(const tInterfaceCashShiftInfo& CashShiftInfo);
  int32_t CloseCommonShift(const tInterfaceCommonShiftInfo& CommonShiftInfo);
  void OnSaveObject(void* Obj);
  int32_t PayTransaction(tInterfacePayTransaction& PayTransInfo);

  // Host strings, through the kept callback.
  std::u16string GetHostString(HostString str);
  void SetHostString(pHostString str, const std::u16string& s);

  // ---- readers of host data (HostProps.cpp, RefItems.cpp, CheckItems.cpp)
  // Each answers its default (null, 0, empty) when the host has no value, no
  // object is reached or no callback is kept. Interface answers are owned by
  // the caller; interfaces passed in stay the caller's.

  // Property paths: components split at '.', each but the last an object
  // property. FindObjectForProp leaves PropName holding the rest of the path.
  HostObject FindObjectForProp(HostObject Obj, std::u16string& PropName);
  int32_t GetIntProperty(HostObject Obj, const std::u16string& PropName, int32_t defvalue);
  HostObject GetObjProperty(HostObject Obj, const std::u16string& PropName, HostObject defvalue);
  int64_t GetInt64Property(HostObject Obj, const std::u16string& PropName, int64_t defvalue);
  std::u16string GetStringProperty(HostObject Obj, const std::u16string& PropName,
                                   const std::u16string& defvalue);
  // One property name, '.' included: no path walk.
  std::u16string GetStringAttribute(HostObject Obj, const std::u16string& PropName,
                                    const std::u16string& defvalue);
  // Intf is emptied before the request, and emptied again (whatever the host
  // stored released) when the object offers no such interface.
  template <class T>
  bool GetObjInterface(HostObject Obj, const TGUID& IID, HostRef<T>& Intf) {
    return AskObjInterface(Obj, IID, Intf.ClearedOutVoid());
  }

  // Reference items and classifiers.
  HostRef<iReferentItem> FindReferentItem(int32_t RefNum, int32_t Id);
  // The first item of that user code whose "Status" is missing or above 0.
  HostRef<iReferentItem> FindReferentItemByCode(int32_t RefNum, int32_t Code);
  int32_t GetIntProperty(iReferentItem* R, const std::u16string& PropName, int32_t defvalue);
  std::u16string RefItemName(iReferentItem* Item);     // at most 256 characters
  std::u16string RefItemAltName(iReferentItem* Item);  // at most 256 characters
  int32_t RefItemCode(iReferentItem* Item);
  // Throws EIntfCastError when the parent found is no classifier item.
  HostRef<iClassifierItem> RefItemMainParent(iReferentItem* Item, int32_t ParentColID);
  HostRef<iReferentItem> ThisServerItem();
  HostRef<iClassifierItem> ThisRestaurantItem();
  // The classification itself or one of its direct child categories.
  HostRef<iClassifierItem> FindCategoryFor(iClassifierItem* Classification,
                                           iReferentItem* MenuItem);

  // Check items: every line of every session (CheckItemRefColNum 0) or the
  // lines whose "RefColNum" equals it; every payment binding of every
  // currency line of a printed check.
  void EnumCheckItems(HostObject Sessions, int32_t CheckItemRefColNum,
                      const tEnumCheckItemCallbackEx& Callback, void* Param);
  void EnumPayBindings(iPrintCheckItem* PrintCheck, const tEnumPayBindingCallback& Callback,
                       void* Param);
  // ---- end of the readers of host data

 protected:
  // Readers of host parameters; each answers DefValue when the host has no
  // value or no callback is kept. System parameters are class-level: they
  // name no calling interface.
  static int32_t GetIntSysParameter(int32_t CashID, const char* ParamName, int32_t DefValue);
  static std::u16string GetStrSysParameter(int32_t CashID, const char16_t* ParamName,
                                           const std::u16string& DefValue);
  int32_t GetIntOwnParameter(int32_t ParamNo, int32_t DefValue);

  // The port answering IID, or null. Derived classes add their interfaces
  // and end with the base's answer.
  virtual IInterface* FindInterface(const TGUID& IID);

 private:
  friend int32_t Init(iQV3InterfaceCallBack*, int32_t&, const std::u16string&, int32_t);
  friend class tInterfaceClass;

  bool AskObjInterface(HostObject Obj, const TGUID& IID, void** Intf);

  const tInterfaceClass& class_;
  tCommonSlots<iQV3CommonInterface, tInterfaceCommon> common_;
  // 1 while the constructors run (a reference taken and dropped there does
  // not destroy the object); below zero once destruction has begun, so that
  // a stray AddRef/Release pair in a destructor cannot bring it back to 0.
  std::atomic<int32_t> refcount_{1};
};

// ---------------------------------------------------- TCommonClientInterface

// tInterfaceCommon plus iQV3ClientInterface (a pointer distinct from the
// iQV3CommonInterface one).
class TCommonClientInterface : public tInterfaceCommon {
 public:
  TCommonClientInterface(const tInterfaceClass& cls, int32_t aNumber);

  iQV3ClientInterface* ClientInterface() { return &client_; }

  virtual int32_t GetCardIDFromInput(uint8_t InpDevType, uint16_t DeviceID, void* InpInfo,
                                     void** CardID);
  virtual int32_t CheckAddDeleteObject(const tInterfaceAddDeleteInfo& AddDeleteInfo, Bool8* Allow,
                                       void** Error);
  virtual int32_t ConfirmAddDeleteObject(const tInterfaceAddDeleteInfo& AddDeleteInfo);

 protected:
  IInterface* FindInterface(const TGUID& IID) override;

 private:
  tClientSlots<TCommonClientInterface> client_;
};

// The frame's own classes.
inline constexpr tInterfaceClass CommonInterfaceClass{};
inline constexpr tInterfaceClassOf<TCommonClientInterface> CommonClientInterfaceClass{};

// ------------------------------------------------------------ the exports

// Ordinal 2. TypeNeeded 0 or InterfaceDLLType: fills DLLInfo and answers true; otherwise
// error := deInvalidType and false.
QV3_EXPORT Bool8 QV3_REGISTER INITDLL(uint32_t handle, void* MemMgr, int32_t TypeNeeded,
                                      int32_t* error, tDLLInfo* DLLInfo, uint16_t VersionNeeded);
// Ordinal 1. Keeps the module loaded while objects live, and empties the list.
QV3_EXPORT void QV3_REGISTER DONEDLL();
// Ordinals 5 and 6: the live object of that number, or a new one.
QV3_EXPORT int32_t QV3_STDCALL GetQV3ClientInterface(int32_t* Version,
                                                     iQV3InterfaceCallBack* CallBacks,
                                                     int32_t Number, iQV3ClientInterface** Intf);
QV3_EXPORT int32_t QV3_STDCALL GetQV3ServerInterface(int32_t* Version,
                                                     iQV3InterfaceCallBack* CallBacks,
                                                     int32_t Number, iQV3ServerInterface** Intf);
