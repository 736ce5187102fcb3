// TPixcatchInterface: the library's one interface class. It reads its own
// parameters at start, runs a snapshot worker, and queues every
// customer-display update of situation 19 for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/intfcom.h"
#include "snapshot/SenderThread.h"

class TPixcatchInterface;

// The host's view of iQV3CustDispInterface on the object.
class tCustDispSlots : public tInterfacePort<iQV3CustDispInterface, TPixcatchInterface> {
 public:
  using tInterfacePort::tInterfacePort;
  void QV3_STDCALL CustDispUpdate(int32_t Situation, const char16_t* xml) override;
};

// Writes the last line of a destruction once the frame has taken the object
// off its list: it is a base that is destroyed after the frame's part.
class tDestroyTrailer {
 protected:
  ~tDestroyTrailer();
};

// Its own parameters are its worker's settings: Initialize reads them, and the
// worker takes a copy.
class TPixcatchInterface : private tDestroyTrailer, public TCommonClientInterface, public SenderSettings {
 public:
  TPixcatchInterface(const tInterfaceClass& cls, int32_t aNumber);
  ~TPixcatchInterface() override;

  int32_t Initialize() override;
  // Queues the text for situation 19 and signals the worker; returns at once.
  // A text that cannot be queued is dropped: nothing reaches the host.
  void CustDispUpdate(int32_t Situation, const char16_t* xml);

  iQV3CustDispInterface* CustDispInterface() { return &custDisp_; }

  // The pause between looks while the destructor waits for the worker; tests shorten it.
  uint32_t StopPollMilliseconds = 100;

 protected:
  IInterface* FindInterface(const TGUID& IID) override;

 private:
  std::u16string GetStrParam(int32_t ParamNo, const std::u16string& Default);

  std::unique_ptr<TSenderThread> Sender;
  tCustDispSlots custDisp_;
};

// The class-level operations: the library's version and description.
class TPixcatchInterfaceClass : public tInterfaceClassOf<TPixcatchInterface> {
 public:
  constexpr TPixcatchInterfaceClass() = default;
  void FillDLLInfo(tDLLInfo& DLLInfo) const override;
  int32_t CurrentDLLVersion() const override;
};

inline constexpr TPixcatchInterfaceClass PixcatchInterfaceClass{};
