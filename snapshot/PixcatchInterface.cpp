// The interface class and its objects: the settings read at start, the
// queued display updates, the worker's stop.
#include "snapshot/PixcatchInterface.h"

#include <cstring>
#include <vector>

#include "errors/mylog.h"
#include "frame/DecimalText.h"
#include "platform/env.h"
#include "snapshot/PicGrab.h"

namespace {

constexpr int32_t kStrParamSize = 128;
// The host may write past the size it is told, even read it as 128 UTF-16
// characters and a wide zero; it cannot overrun this.
constexpr size_t kStrParamBuffer = 4 * kStrParamSize;

constexpr char kDescription[] = "Pixcatch interface";

std::u16string DatedLine(const char16_t* text) { return platform::LocalDateTimeForUser() + text; }

// Destructors must not throw; a lost log line is the lesser harm.
void LogDatedQuietly(const char16_t* text) noexcept {
  try {
    Log(DatedLine(text));
  } catch (...) {
  }
}

}  // namespace

// --------------------------------------------------------------- the class

void TPixcatchInterfaceClass::FillDLLInfo(tDLLInfo& DLLInfo) const {
  tInterfaceClassOf<TPixcatchInterface>::FillDLLInfo(DLLInfo);
  const size_t length = sizeof kDescription - 1;
  DLLInfo.Description.Length = static_cast<uint8_t>(length);
  std::memcpy(DLLInfo.Description.Chars, kDescription, length);
}

int32_t TPixcatchInterfaceClass::CurrentDLLVersion() const { return 4; }

// -------------------------------------------------------------- the object

void QV3_STDCALL tCustDispSlots::CustDispUpdate(int32_t Situation, const char16_t* xml) {
  AtHostBoundary<void>([&] { owner_.CustDispUpdate(Situation, xml); });
}

tDestroyTrailer::~tDestroyTrailer() { LogDatedQuietly(u"< Destroy"); }

TPixcatchInterface::TPixcatchInterface(const tInterfaceClass& cls, int32_t aNumber)
    : TCommonClientInterface(cls, aNumber), custDisp_(*this) {}

TPixcatchInterface::~TPixcatchInterface() {
  // The worker leaves its loop from here on, even before the stop below.
  if (Sender) Sender->Terminate();
  LogDatedQuietly(u"> Destroy");
  if (Sender) {
    Sender->Stop(StopPollMilliseconds);
    Sender.reset();
  }
}

IInterface* TPixcatchInterface::FindInterface(const TGUID& IID) {
  if (IID == IID_iQV3CustDispInterface) return &custDisp_;
  return TCommonClientInterface::FindInterface(IID);
}

std::u16string TPixcatchInterface::GetStrParam(int32_t ParamNo, const std::u16string& Default) {
  HostCallback callback = cb();
  if (!callback) return Default;
  std::vector<char> buffer(kStrParamBuffer, '\0');
  int32_t size = kStrParamSize;
  // The slot is declared UTF-16; this host's own parameters are 8-bit text.
  if (!IsTrue(callback->GetStrOwnParameter(CommonInterface(), ParamNo,
                                           reinterpret_cast<char16_t*>(buffer.data()), &size)))
    return Default;
  const size_t length = strnlen(buffer.data(), kStrParamSize);
  return platform::FromSystemCodePage(std::string_view(buffer.data(), length));
}

int32_t TPixcatchInterface::Initialize() {
  SetLogName(GetStrParam(0, u""));
  FilePath = GetStrParam(1, platform::ProgramFolder());
  if (FilePath.empty() || FilePath.back() != platform::PathDelimiter()) FilePath += platform::PathDelimiter();
  URI = GetStrParam(2, u"");
  BmpWidth = GetIntOwnParameter(3, 100);
  BmpHeight = GetIntOwnParameter(4, 100);
  platform::CreateFolders(FilePath);
  Log(DatedLine(u". Interface initialized ver ") + DecimalText(ClassType().CurrentDLLVersion()));
  Sender = std::make_unique<TSenderThread>(static_cast<const SenderSettings&>(*this));
  if (URI.empty()) return ierBadInterfaceParameters;
  return LoadPicGrabLibrary() ? ierOk : ierInitializationError;
}

void TPixcatchInterface::CustDispUpdate(int32_t Situation, const char16_t* xml) {
  if (Situation != 19 || !Sender) return;
  try {
    Sender->Append(xml ? std::u16string_view(xml) : std::u16string_view());
  } catch (...) {
    // Out of memory for a heap copy: this text is lost, the host is not.
  }
}
