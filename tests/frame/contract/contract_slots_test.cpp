// Slot positions of the interfaces no frame class implements: a recorder
// built from our declarations, called by raw slot number with the host's
// stack words, must land in the method of that number and remove exactly
// the interface pointer and the arguments.
#include <vector>

#include <gtest/gtest.h>

#include "frame/qv3Intf.h"
#include "tests/harness/harness.h"

namespace {

int last_slot = -1;

struct ServerRecorder final : iQV3ServerInterface {
  int32_t QV3_STDCALL QueryInterface(const TGUID&, void**) override { return last_slot = 0; }
  uint32_t QV3_STDCALL _AddRef() override { return last_slot = 1; }
  uint32_t QV3_STDCALL _Release() override { return last_slot = 2; }
  void QV3_STDCALL GetErrorMessageFormat(int32_t, char16_t*, int32_t) override { last_slot = 3; }
  void QV3_STDCALL GetLastErrorParams(tErrorParams&) override { last_slot = 4; }
  uint32_t QV3_STDCALL TimerPeriod() override { return last_slot = 5; }
  void QV3_STDCALL TimerProc() override { last_slot = 6; }
  int32_t QV3_STDCALL GetCardEventInfo(int32_t, void*, tInterfaceEventInfo&) override { return last_slot = 7; }
  int32_t QV3_STDCALL GetCardAddInfo(int32_t, int32_t, void*, void**) override { return last_slot = 8; }
  int32_t QV3_STDCALL SetCardAddInfo(int32_t, int32_t, void*, void*) override { return last_slot = 9; }
  int32_t QV3_STDCALL OnDoOperation(const tInterfaceOpInfo&, Bool8*) override { return last_slot = 10; }
  void QV3_STDCALL OnError(const tInterfaceOnErrorInfo&) override { last_slot = 11; }
  void QV3_STDCALL GetInterfaceInfo(int32_t, pHostString) override { last_slot = 12; }
  int32_t QV3_STDCALL SetInterfaceInfo(int32_t, void*) override { return last_slot = 13; }
  int32_t QV3_STDCALL CloseCashShift(const tInterfaceCashShiftInfo&) override { return last_slot = 14; }
  int32_t QV3_STDCALL CloseCommonShift(const tInterfaceCommonShiftInfo&) override { return last_slot = 15; }
  int32_t QV3_STDCALL PayTransaction(tInterfacePayTransaction&) override { return last_slot = 16; }
  int32_t QV3_STDCALL CheckTransaction(const tInterfaceCheckInfo&) override { return last_slot = 17; }
  void QV3_STDCALL OnSaveObject(void*) override { last_slot = 18; }
  int32_t QV3_STDCALL OnPrintDocument(tInterfacePrintInfo&) override { return last_slot = 19; }
};

struct CustDispRecorder final : iQV3CustDispInterface {
  int32_t QV3_STDCALL QueryInterface(const TGUID&, void**) override { return last_slot = 0; }
  uint32_t QV3_STDCALL _AddRef() override { return last_slot = 1; }
  uint32_t QV3_STDCALL _Release() override { return last_slot = 2; }
  void QV3_STDCALL CustDispUpdate(int32_t Situation, const char16_t*) override {
    last_slot = 3 + Situation;
  }
};

// Arguments after the interface pointer, per slot of iQV3ServerInterface.
constexpr int kServerArgs[20] = {2, 0, 0, 3, 1, 0, 0, 3, 4, 4, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1};

TEST(InterfaceSlots, ServerInterface) {
  ServerRecorder recorder;
  const void* intf = static_cast<iQV3ServerInterface*>(&recorder);
  static char scratch[64];
  for (int slot = 0; slot < 20; ++slot) {
    std::vector<uint32_t> pushed(static_cast<size_t>(kServerArgs[slot]), harness::Word(scratch));
    pushed.push_back(harness::Word(intf));  // pushed last: nearest the top
    last_slot = -1;
    const harness::CallResult r = harness::Call(harness::Slot(intf, slot), 0, 0, 0, pushed);
    EXPECT_EQ(last_slot, slot);
    EXPECT_EQ(r.popped, 4 * (kServerArgs[slot] + 1)) << "slot " << slot;
  }
}

TEST(InterfaceSlots, CustDispInterface) {
  CustDispRecorder recorder;
  const void* intf = static_cast<iQV3CustDispInterface*>(&recorder);
  const harness::CallResult r =
      harness::CallStdcall(harness::Slot(intf, 3), {harness::Word(intf), 16, harness::Word(u"<a/>")});
  EXPECT_EQ(last_slot, 19);  // Situation 16 arrived as the first argument
  EXPECT_EQ(r.popped, 12);
}

}  // namespace
