// The frame as the host meets it: a DLL loaded by name, exports found by
// name and ordinal, and every call made with raw registers and stack words.
#include <windows.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "frame/RegDLLc.h"
#include "frame/qv3Intf.h"
#include "hosttools/host/StandInHost.h"
#include "platform/env.h"
#include "tests/harness/harness.h"

namespace {

using harness::Word;

class DllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(L"frametest.dll");
    ASSERT_NE(module_, nullptr) << GetLastError();
    init_ = Export("INITDLL");
    done_ = Export("DONEDLL");
    client_ = Export("GetQV3ClientInterface");
    server_ = Export("GetQV3ServerInterface");
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  const void* Export(const char* name) {
    return reinterpret_cast<const void*>(GetProcAddress(module_, name));
  }

  // GetQV3ClientInterface as the host calls it; answers the result code.
  uint32_t Request(int32_t number, void** intf, int32_t version = 11) {
    const harness::CallResult r =
        harness::CallStdcall(client_, {Word(&version), Word(&host_), static_cast<uint32_t>(number),
                                       Word(intf)});
    EXPECT_EQ(r.popped, 16);
    return r.eax;
  }

  HMODULE module_ = nullptr;
  const void* init_ = nullptr;
  const void* done_ = nullptr;
  const void* client_ = nullptr;
  const void* server_ = nullptr;
  hosttools::StandInHost host_;
};

TEST_F(DllTest, ExportsByNameAndOrdinal) {
  struct Case {
    const char* name;
    int ordinal;
  };
  const Case cases[] = {{"DONEDLL", 1}, {"INITDLL", 2}, {"GetQV3ClientInterface", 5},
                        {"GetQV3ServerInterface", 6}};
  for (const Case& c : cases) {
    const void* by_name = Export(c.name);
    ASSERT_NE(by_name, nullptr) << c.name;
    EXPECT_EQ(by_name, Export(MAKEINTRESOURCEA(c.ordinal))) << c.name;
  }
  // No decorated names beside them.
  EXPECT_EQ(Export("INITDLL@24"), nullptr);
}

TEST_F(DllTest, InitDllRemoves12BytesAndAnswersInAL) {
  struct Case {
    uint32_t type;
    uint8_t al;
    int32_t error;
  };
  const Case cases[] = {{3, 1, 77}, {0, 1, 77}, {1, 0, deInvalidType}, {0xFFFFFFFF, 0, deInvalidType}};
  for (const Case& c : cases) {
    tDLLInfo info;
    std::memset(&info, 0xCC, sizeof info);
    int32_t error = 77;
    // handle, MemMgr, TypeNeeded in registers; VersionNeeded, DLLInfo, error pushed.
    const harness::CallResult r =
        harness::CallRegister(init_, {0x10000000, 0x2000, c.type, 0xFFFF0001, Word(&info), Word(&error)});
    EXPECT_EQ(r.popped, 12) << c.type;
    EXPECT_EQ(r.al(), c.al) << c.type;
    EXPECT_EQ(error, c.error) << c.type;
    EXPECT_EQ(info.DLLtype, c.al ? InterfaceDLLType : static_cast<int32_t>(0xCCCCCCCC)) << c.type;
  }
  EXPECT_EQ(harness::CallRegister(done_, {}).popped, 0);
}

// Every slot of a client object, called with its stdcall stack words; the
// callee must remove the interface pointer and its arguments.
TEST_F(DllTest, ClientSlotsRemoveTheirArguments) {
  void* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), 0u);
  ASSERT_NE(intf, nullptr);
  const uint32_t self = Word(intf);
  alignas(8) static unsigned char record[2048];
  char16_t buffer[64];
  void* out = nullptr;
  Bool8 allow = 1;
  HostString str = nullptr;
  struct Case {
    int slot;
    std::vector<uint32_t> args;  // after the interface pointer
    int popped;
    int64_t eax;  // -1: not checked
  };
  const Case cases[] = {
      {3, {ierException, Word(buffer), 64}, 16, -1},
      {4, {Word(record)}, 8, -1},
      {5, {}, 4, 0},
      {6, {}, 4, -1},
      {7, {1, 0, Word(record)}, 16, ierNotImplemented},
      {8, {1, 2, 0, Word(&out)}, 20, ierNotImplemented},
      {9, {1, 2, 0, 0}, 20, ierOk},
      {10, {Word(record), Word(&allow)}, 12, ierOk},
      {11, {Word(record)}, 8, -1},
      {12, {static_cast<uint32_t>(iiNumber), Word(&str)}, 12, -1},
      {13, {1, 0}, 12, ierNotImplemented},
      {14, {0xFFFFFF01, 0xFFFF0002, 0, Word(&out)}, 20, ierNotImplemented},
      {15, {Word(record), Word(&allow), Word(&out)}, 16, ierNotImplemented},
      {16, {Word(record)}, 8, ierNotImplemented},
      {17, {Word(record)}, 8, ierNotImplemented},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> words{self};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<uint32_t> pushed(words.rbegin(), words.rend());
    const harness::CallResult r = harness::Call(harness::Slot(intf, c.slot), 0, 0, 0, pushed);
    EXPECT_EQ(r.popped, c.popped) << "slot " << c.slot;
    if (c.eax >= 0) {
      EXPECT_EQ(r.eax, static_cast<uint32_t>(c.eax)) << "slot " << c.slot;
    }
  }
  EXPECT_EQ(std::u16string(buffer), u"Exception \"%s\"");
  EXPECT_EQ(host_.HostStringText(str), u"1");
  EXPECT_EQ(allow, 1);
  EXPECT_EQ(harness::CallStdcall(harness::Slot(intf, 2), {self}).popped, 4);
}

// The callback's slots as the library's declaration reaches them: each call
// lands in the stand-in's slot of that number and removes what it should.
TEST_F(DllTest, CallbackSlotsByNumber) {
  char16_t buffer[8];
  int32_t size = 16;
  int32_t value = 0;
  int64_t value64 = 0;
  void* out = nullptr;
  HostString str = nullptr;
  const uint32_t self = Word(static_cast<iQV3InterfaceCallBack*>(&host_));
  const uint32_t caller = 0xCA11;
  const uint32_t obj = 0x0B0;
  struct Case {
    int slot;
    bool reg;
    std::vector<uint32_t> words;  // stdcall: after self; register: all args after self
    int popped;
    std::vector<int64_t> recorded;  // the stand-in's record of the scalars
  };
  const Case cases[] = {
      {3, false, {caller, 7, Word("#K"), Word(&value)}, 20, {7}},
      {4, false, {caller, 7, Word(u"#K"), Word(buffer), Word(&size)}, 24, {7, Word(buffer), 16}},
      {5, false, {caller, 4, Word(&value)}, 16, {4}},
      {6, false, {caller, 4, Word(buffer), Word(&size)}, 20, {4, Word(buffer), 16}},
      {7, false, {caller, obj, Word(u"P"), Word(&value)}, 20, {obj}},
      {8, false, {caller, obj, Word(u"P"), Word(&value64)}, 20, {obj}},
      {9, false, {caller, obj, Word(u"P"), Word(buffer), Word(&size)}, 24, {obj, Word(buffer), 16}},
      // Register: caller in EDX, object in ECX, then the GUID and the out variable pushed.
      {10, true, {caller, obj, Word(&IID_IInterface), Word(&out)}, 8,
       {obj, Word(&IID_IInterface), Word(&out)}},
      {11, false, {caller, 94, 5}, 16, {94, 5}},
      {12, false, {caller, 94}, 12, {94}},
      {13, false, {caller, 94, 2}, 16, {94, 2}},
      {14, true, {0xFFFFFF03, 9}, 0, {3, 9}},
      {15, false, {caller, obj, 6}, 16, {obj, 6}},
      {16, false, {caller, obj}, 12, {obj}},
      {17, false, {caller, obj, 1}, 16, {obj, 1}},
      {18, true, {41}, 0, {41}},
      {19, true, {42}, 0, {42}},
      // Register: caller, A in registers; B, C, D pushed in that order.
      {20, true, {caller, 1, 2, 3, 4}, 12, {1, 2, 3, 4}},
      {21, true, {Word(&str), 3}, 0, {Word(&str), 3}},
  };
  for (const Case& c : cases) {
    host_.ClearCalls();
    harness::CallResult r;
    if (c.reg) {
      std::vector<uint32_t> all{self};
      all.insert(all.end(), c.words.begin(), c.words.end());
      while (all.size() < 3) all.push_back(0);
      r = harness::Call(harness::Slot(&host_, c.slot), all[0], all[1], all[2],
                        std::vector<uint32_t>(all.begin() + 3, all.end()));
    } else {
      std::vector<uint32_t> words{self};
      words.insert(words.end(), c.words.begin(), c.words.end());
      r = harness::Call(harness::Slot(&host_, c.slot), 0, 0, 0,
                        std::vector<uint32_t>(words.rbegin(), words.rend()));
    }
    EXPECT_EQ(r.popped, c.popped) << "slot " << c.slot;
    const auto calls = host_.Calls();
    ASSERT_EQ(calls.size(), 1u) << "slot " << c.slot;
    EXPECT_EQ(calls[0].slot, c.slot);
    EXPECT_EQ(calls[0].args, c.recorded) << "slot " << c.slot;
    if (c.slot != 14 && c.slot != 18 && c.slot != 19 && c.slot != 21) {
      EXPECT_EQ(Word(calls[0].caller), caller) << "slot " << c.slot;
    }
  }
  EXPECT_EQ(host_.HostStringText(str).size(), 3u);
  host_.ClearCalls();
  const harness::CallResult r = harness::Call(harness::Slot(&host_, 22), self, Word(str), 0, {});
  EXPECT_EQ(r.popped, 0);
  EXPECT_EQ(r.eax, 3u);
  EXPECT_EQ(host_.Calls().at(0).slot, 22);
}

TEST_F(DllTest, CastErrorReachesTheHostsHandler) {
  host_.int_sys["#SYS#CheckDBVersion"] = 89;
  int32_t version = 11;
  void* intf = nullptr;
  const harness::SehResult r = harness::CallCatching(
      server_, 0, 0, 0, {Word(&intf), 1, Word(&host_), Word(&version)});
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, platform::kHostExceptionCode);
  EXPECT_EQ(r.nparams, 2u);
  EXPECT_EQ(r.text, u"Interface not supported");
  EXPECT_EQ(intf, nullptr);
  // The library goes on serving.
  ASSERT_EQ(Request(1, &intf), 0u);
  harness::CallStdcall(harness::Slot(intf, 2), {Word(intf)});
  harness::CallRegister(done_, {});
  // Unloaded with no object alive: the kept callback is released.
  EXPECT_EQ(host_.RefCount(), 1);
  FreeLibrary(module_);
  module_ = nullptr;
  EXPECT_EQ(GetModuleHandleW(L"frametest.dll"), nullptr);
  EXPECT_EQ(host_.RefCount(), 0);
}

TEST_F(DllTest, DoneDllKeepsTheModuleUnderALiveObject) {
  void* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), 0u);
  harness::CallRegister(done_, {});
  FreeLibrary(module_);
  module_ = nullptr;
  // Still loaded, and the object still answers.
  EXPECT_NE(GetModuleHandleW(L"frametest.dll"), nullptr);
  HostString str = nullptr;
  const harness::CallResult r = harness::CallStdcall(
      harness::Slot(intf, 12), {Word(intf), static_cast<uint32_t>(iiDLLName), Word(&str)});
  EXPECT_EQ(r.popped, 12);
  EXPECT_EQ(host_.HostStringText(str), u"frametest.dll");
  EXPECT_EQ(harness::CallStdcall(harness::Slot(intf, 2), {Word(intf)}).eax, 0u);
  // The callback kept by the last request stays referenced: the module lives on.
  EXPECT_EQ(host_.RefCount(), 1);
}

}  // namespace
