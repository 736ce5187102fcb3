// Defines the plug-in frame of intfcom.h: the registry of live objects and
// the kept callback, the handshake and the creation request, the default
// answers of the base classes, and the exports.
#include "frame/intfcom.h"

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "frame/CompareVersions.h"
#include "frame/DecimalText.h"
#include "frame/Exception.h"
#include "frame/SelfName.h"
#include "frame/ValueBuffer.h"
#include "platform/env.h"

// ------------------------------------------------ library-wide frame state

const tInterfaceClass* InterfaceClass = &CommonInterfaceClass;
std::atomic<int32_t> VersionRequested{0};
std::atomic<void (*)()> AllInterfacesDestroied{nullptr};

namespace {

// The list of live objects and the kept callback, behind one small lock that
// is never held across a call into the host or into an object.
struct FrameState {
  std::mutex lock;
  std::vector<tInterfaceCommon*> list;
  HostCallback callback;
};

// Never destroyed: at process exit nothing may call into the host.
FrameState& State() {
  static FrameState* state = new FrameState;
  return *state;
}

// A reference of the frame's own to an object, dropped on every way out.
using ObjectRef = CountedRef<tInterfaceCommon>;

// An unload of the library by FreeLibrary empties the list and releases the
// callback; at process exit the host may already be gone, so nothing is done.
struct UnloadHook {
  ~UnloadHook() {
    if (platform::ProcessIsExiting()) return;
    {
      std::lock_guard<std::mutex> guard(State().lock);
      State().list.clear();
    }
    KeepCallback(nullptr);
  }
} unload_hook;

void ReleaseHostInterface(void* intf) {
  if (intf) static_cast<IInterface*>(intf)->_Release();
}

// Asks obj for IID and stores the answer into the host's variable: query
// into a local, release what the variable held, then store (the other order
// can free the very object being handed out). Throws EIntfCastError.
void* HandOut(tInterfaceCommon& obj, const TGUID& IID, void** Intf) {
  void* answer = nullptr;
  if (obj.QueryInterface(IID, &answer) != S_OK_ || !answer) throw EIntfCastError();
  void* held = *Intf;
  ReleaseHostInterface(held);
  *Intf = answer;
  return answer;
}

// The one procedure of both creation exports.
int32_t RequestInterface(int32_t* Version, iQV3InterfaceCallBack* CallBacks, int32_t Number,
                         void** Intf, const TGUID& IID, int32_t MinCheckDBVersion) {
  if (!CallBacks || !Version || !Intf) return ierBadInterfaceParameters;
  // The export's own reference to the callback while it runs.
  const auto own = CountedRef<iQV3InterfaceCallBack>::Retain(CallBacks);

  const tInterfaceClass& cls = *InterfaceClass;
  const int32_t shake = Init(CallBacks, *Version, cls.MinMidServVersion(), MinCheckDBVersion);
  if (shake != ierOk) return shake;

  tInterfaceCommon* found = nullptr;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    for (tInterfaceCommon* obj : State().list)
      if (obj && obj->Number == Number && obj->TryAddRef()) {
        found = obj;
        break;
      }
  }
  if (found) {
    const ObjectRef keep = ObjectRef::Adopt(found);
    HandOut(*found, IID, Intf);
    return ierOk;
  }

  // Held by the frame until it returns: a failed cast or Initialize then
  // destroys the new object through the last release.
  const ObjectRef fresh = ObjectRef::Retain(cls.Create(Number));
  void* answer = HandOut(*fresh.Get(), IID, Intf);
  auto forget = [&] {
    *Intf = nullptr;
    ReleaseHostInterface(answer);
  };
  int32_t result;
  try {
    result = fresh->Initialize();
  } catch (...) {
    forget();
    throw;
  }
  if (result != ierOk) forget();
  return result;
}

}  // namespace

HostCallback cb() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().callback;
}

void KeepCallback(iQV3InterfaceCallBack* CallBack) {
  HostCallback fresh;
  if (CallBack)
    fresh.hold_ = std::make_shared<const HostCallback::Hold>(HostCallback::Hold::Retain(CallBack));
  {
    std::lock_guard<std::mutex> guard(State().lock);
    std::swap(State().callback, fresh);
  }
  // `fresh` now holds the old callback; released here, outside the lock.
}

std::vector<tInterfaceCommon*> AllInterfaces() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().list;
}

// ----------------------------------------------------------- the handshake

int32_t Init(iQV3InterfaceCallBack* CallBack, int32_t& ProtocolVersion,
             const std::u16string& MinMidServVersion, int32_t MinCheckDBVersion) {
  if (!CallBack) return ierBadInterfaceParameters;
  KeepCallback(CallBack);

  const int32_t own = InterfaceClass->CurrentProtocolVersion();
  if (own < ProtocolVersion && own != 0) {
    ProtocolVersion = own;
    return ierVersionNotSupported;
  }
  VersionRequested = ProtocolVersion;

  if (!MinMidServVersion.empty()) {
    const std::u16string server = tInterfaceCommon::GetStrSysParameter(0, kSysMidServVersion, u"");
    if (CompareVersions(server, MinMidServVersion) < 0) return ierMidServVersionTooLow;
  }
  if (MinCheckDBVersion > 0) {
    const int32_t db = tInterfaceCommon::GetIntSysParameter(0, kSysCheckDBVersion, 0);
    if (db < MinCheckDBVersion) return ierCheckDBVersionTooLow;
  }
  return ierOk;
}

// ------------------------------------------------------- class descriptor

void tInterfaceClass::FillDLLInfo(tDLLInfo& DLLInfo) const {
  DLLInfo.DLLtype = InterfaceDLLType;
  DLLInfo.DLLVersion = static_cast<uint16_t>(InterfaceClass->CurrentDLLVersion());
}
int32_t tInterfaceClass::CurrentProtocolVersion() const { return CurrentInterfaceProtocolVersion; }
int32_t tInterfaceClass::CurrentDLLVersion() const { return 1; }
std::u16string tInterfaceClass::MinMidServVersion() const { return {}; }
tInterfaceCommon* tInterfaceClass::Create(int32_t aNumber) const {
  return Constructed(new tInterfaceCommon(*this, aNumber));
}
tInterfaceCommon* tInterfaceClass::Constructed(tInterfaceCommon* obj) {
  --obj->refcount_;
  return obj;
}

// ------------------------------------------------------- tInterfaceCommon

namespace {
constexpr int32_t kDestroying = INT32_MIN / 2;
}

tInterfaceCommon::tInterfaceCommon(const tInterfaceClass& cls, int32_t aNumber)
    : Number(aNumber), class_(cls), common_(*this) {
  std::lock_guard<std::mutex> guard(State().lock);
  std::vector<tInterfaceCommon*>& list = State().list;
  for (tInterfaceCommon*& entry : list)
    if (!entry) {
      entry = this;
      return;
    }
  const size_t first = list.size();
  list.resize(first + 4, nullptr);
  list[first] = this;
}

tInterfaceCommon::~tInterfaceCommon() {
  size_t remaining = 0;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    for (tInterfaceCommon*& entry : State().list) {
      if (entry == this) entry = nullptr;
      if (entry) ++remaining;
    }
  }
  if (remaining == 0)
    // A destructor must not throw: the host would see the process end.
    if (void (*hook)() = AllInterfacesDestroied.load()) {
      try {
        hook();
      } catch (...) {
      }
    }
}

int32_t tInterfaceCommon::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_NOINTERFACE_;
  IInterface* port = FindInterface(IID);
  *Obj = port;
  if (!port) return E_NOINTERFACE_;
  _AddRef();
  return S_OK_;
}

uint32_t tInterfaceCommon::_AddRef() { return static_cast<uint32_t>(++refcount_); }

uint32_t tInterfaceCommon::_Release() {
  // The last reference goes straight to the destroying mark: a count that
  // sat at 0 first could be revived by a lookup and freed by its release
  // while this one still had the object in hand.
  int32_t count = refcount_.load();
  for (;;) {
    const bool last = count == 1;
    if (refcount_.compare_exchange_weak(count, last ? kDestroying : count - 1)) {
      if (!last) return static_cast<uint32_t>(count - 1);
      delete this;
      return 0;
    }
  }
}

bool tInterfaceCommon::TryAddRef() {
  int32_t count = refcount_.load();
  while (count >= 0)
    if (refcount_.compare_exchange_weak(count, count + 1)) return true;
  return false;
}

int32_t tInterfaceCommon::RefCount() const { return refcount_.load(); }

IInterface* tInterfaceCommon::FindInterface(const TGUID& IID) {
  if (IID == IID_IInterface || IID == IID_iQV3CommonInterface) return &common_;
  return nullptr;
}

int32_t tInterfaceCommon::Initialize() { return ierOk; }

void tInterfaceCommon::GetErrorMessageFormat(int32_t err, char16_t* Buffer, int32_t BuffSize) {
  // BuffSize is the capacity in UTF-16 units, the terminating zero included.
  if (!Buffer || BuffSize <= 0) return;
  static constexpr char16_t kFormat[] = u"Exception \"%s\"";
  size_t n = 0;
  if (err == ierException) {
    n = sizeof kFormat / sizeof kFormat[0] - 1;
    if (n > static_cast<size_t>(BuffSize) - 1) n = static_cast<size_t>(BuffSize) - 1;
    std::memcpy(Buffer, kFormat, n * sizeof(char16_t));
  }
  Buffer[n] = 0;
}

uint32_t tInterfaceCommon::TimerPeriod() { return 0; }
void tInterfaceCommon::TimerProc() {}
int32_t tInterfaceCommon::GetCardEventInfo(int32_t, void*, tInterfaceEventInfo&) {
  return ierNotImplemented;
}
int32_t tInterfaceCommon::GetCardAddInfo(int32_t, int32_t, void*, void**) { return ierNotImplemented; }
int32_t tInterfaceCommon::SetCardAddInfo(int32_t, int32_t, void*, void*) { return ierOk; }
int32_t tInterfaceCommon::OnDoOperation(const tInterfaceOpInfo&, Bool8*) { return ierOk; }
int32_t tInterfaceCommon::CheckTransaction(const tInterfaceCheckInfo&) { return ierNotImplemented; }
int32_t tInterfaceCommon::OnPrintDocument(tInterfacePrintInfo&) { return ierNotImplemented; }
std::u16string tInterfaceCommon::About() { return {}; }
std::u16string tInterfaceCommon::LinkInfo() { return {}; }

void tInterfaceCommon::GetLastErrorParams(tErrorParams& ErrorParams) {
  // Five UTF-16 text pointers at offsets 0, 4, 8, 12, 16.
  const char16_t** params = reinterpret_cast<const char16_t**>(&ErrorParams);
  for (int i = 0; i < 5; ++i) params[i] = LastErrorParams[i].c_str();
}

void tInterfaceCommon::OnError(const tInterfaceOnErrorInfo&) {}

void tInterfaceCommon::GetInterfaceInfo(int32_t param, pHostString Info) {
  std::u16string text;
  switch (param) {
    case iiDLLVersion: text = DecimalText(class_.CurrentDLLVersion()); break;
    case iiAbout: text = About(); break;
    case iiProtocolVersion: text = DecimalText(class_.CurrentProtocolVersion()); break;
    case iiDLLName: text = GetModuleSelfName(); break;
    case iiLinkInfo: text = LinkInfo(); break;
    case iiNumber: text = DecimalText(Number); break;
    default: break;
  }
  SetHostString(Info, text);
}

int32_t tInterfaceCommon::SetInterfaceInfo(int32_t, void*) { return ierNotImplemented; }
int32_t tInterfaceCommon::CloseCashShift(const tInterfaceCashShiftInfo&) { return ierNotImplemented; }
int32_t tInterfaceCommon::CloseCommonShift(const tInterfaceCommonShiftInfo&) {
  return ierNotImplemented;
}
void tInterfaceCommon::OnSaveObject(void*) {}
int32_t tInterfaceCommon::PayTransaction(tInterfacePayTransaction&) { return ierNotImplemented; }

// ----------------------------------------- host parameters and host strings

int32_t tInterfaceCommon::GetIntSysParameter(int32_t CashID, const char* ParamName,
                                             int32_t DefValue) {
  const HostCallback c = cb();
  if (!c) return DefValue;
  int32_t value = 0;
  return IsTrue(c->GetIntSysParameter(nullptr, CashID, ParamName, &value)) ? value : DefValue;
}

std::u16string tInterfaceCommon::GetStrSysParameter(int32_t CashID, const char16_t* ParamName,
                                                    const std::u16string& DefValue) {
  const HostCallback c = cb();
  if (!c) return DefValue;
  std::u16string value;
  const bool found = ReadValueBuffer<512>(
      [&](char16_t* buffer, int32_t* size) {
        return IsTrue(c->GetStrSysParameter(nullptr, CashID, ParamName, buffer, size));
      },
      value);
  return found ? value : DefValue;
}

int32_t tInterfaceCommon::GetIntOwnParameter(int32_t ParamNo, int32_t DefValue) {
  const HostCallback c = cb();
  if (!c) return DefValue;
  int32_t value = 0;
  return IsTrue(c->GetIntOwnParameter(CommonInterface(), ParamNo, &value)) ? value : DefValue;
}

std::u16string tInterfaceCommon::GetHostString(HostString str) {
  const HostCallback c = cb();
  if (!c || !str) return {};
  const int32_t length = c->StringLength(str);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length), u'\0');
  std::memcpy(&text[0], str, static_cast<size_t>(length) * sizeof(char16_t));
  return text;
}

void tInterfaceCommon::SetHostString(pHostString str, const std::u16string& s) {
  const HostCallback c = cb();
  if (!c || !str) return;
  c->AllocateString(str, static_cast<int32_t>(s.size()));
  if (!s.empty() && *str) std::memcpy(*str, s.data(), s.size() * sizeof(char16_t));
}

// ---------------------------------------------------- TCommonClientInterface

TCommonClientInterface::TCommonClientInterface(const tInterfaceClass& cls, int32_t aNumber)
    : tInterfaceCommon(cls, aNumber), client_(*this) {}

IInterface* TCommonClientInterface::FindInterface(const TGUID& IID) {
  if (IID == IID_iQV3ClientInterface) return &client_;
  return tInterfaceCommon::FindInterface(IID);
}

int32_t TCommonClientInterface::GetCardIDFromInput(uint8_t, uint16_t, void*, void**) {
  return ierNotImplemented;
}
int32_t TCommonClientInterface::CheckAddDeleteObject(const tInterfaceAddDeleteInfo&, Bool8*, void**) {
  return ierNotImplemented;
}
int32_t TCommonClientInterface::ConfirmAddDeleteObject(const tInterfaceAddDeleteInfo&) {
  return ierNotImplemented;
}

// ------------------------------------------------------------ the exports

Bool8 QV3_REGISTER INITDLL(uint32_t, void*, int32_t TypeNeeded, int32_t* error, tDLLInfo* DLLInfo,
                           uint16_t) {
  return AtHostBoundary<Bool8>([&]() -> Bool8 {
    if (TypeNeeded != 0 && TypeNeeded != InterfaceDLLType) {
      if (error) *error = deInvalidType;
      return 0;
    }
    if (!DLLInfo) return 0;
    InterfaceClass->FillDLLInfo(*DLLInfo);
    return 1;
  });
}

void QV3_REGISTER DONEDLL() {
  AtHostBoundary<void>([] {
    size_t listed = 0;
    {
      std::lock_guard<std::mutex> guard(State().lock);
      for (tInterfaceCommon* entry : State().list)
        if (entry) ++listed;
      State().list.clear();
    }
    // Live objects keep their code: load ourselves once more and never free
    // that handle; if the load fails, pin the module.
    if (listed > 0 && !platform::LoadModuleForever(ModuleSelfFullPath()))
      platform::PinModuleOf(reinterpret_cast<const void*>(&DONEDLL));
  });
}

int32_t QV3_STDCALL GetQV3ClientInterface(int32_t* Version, iQV3InterfaceCallBack* CallBacks,
                                          int32_t Number, iQV3ClientInterface** Intf) {
  return AtHostBoundary<int32_t>([&] {
    return RequestInterface(Version, CallBacks, Number, reinterpret_cast<void**>(Intf),
                            IID_iQV3ClientInterface, 0);
  });
}

int32_t QV3_STDCALL GetQV3ServerInterface(int32_t* Version, iQV3InterfaceCallBack* CallBacks,
                                          int32_t Number, iQV3ServerInterface** Intf) {
  return AtHostBoundary<int32_t>([&] {
    return RequestInterface(Version, CallBacks, Number, reinterpret_cast<void**>(Intf),
                            IID_iQV3ServerInterface, 89);
  });
}
