// The conventions as another language's caller sees them: callees declared
// with our macros, called by the harness with raw registers and stack words.
#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "frame/RegDLLc.h"
#include "frame/qv3Intf.h"
#include "tests/harness/harness.h"

namespace {

uint32_t seen[8];

// INITDLL's shape: three registers, then VersionNeeded, DLLInfo, error
// pushed in that order (declared reversed).
Bool8 QV3_REGISTER InitShaped(uint32_t handle, void* MemMgr, int32_t TypeNeeded, int32_t* error,
                              tDLLInfo* DLLInfo, uint16_t VersionNeeded) {
  seen[0] = handle;
  seen[1] = harness::Word(MemMgr);
  seen[2] = static_cast<uint32_t>(TypeNeeded);
  seen[3] = VersionNeeded;
  seen[4] = harness::Word(DLLInfo);
  seen[5] = harness::Word(error);
  return 1;
}
static_assert(std::is_same<decltype(&InitShaped), tInitFunc>::value, "INITDLL's type");

void QV3_REGISTER DoneShaped() { seen[0] = 0xD0; }

// GetCardIDFromInput's shape: an 8-bit and a 16-bit argument each take a slot.
int32_t QV3_STDCALL CardShaped(void* self, uint8_t InpDevType, uint16_t DeviceID, void* InpInfo,
                               void** CardID) {
  seen[0] = harness::Word(self);
  seen[1] = InpDevType;
  seen[2] = DeviceID;
  seen[3] = harness::Word(InpInfo);
  seen[4] = harness::Word(CardID);
  return 7;
}

// A register method with two stack arguments, as GetObjInterface.
Bool8 QV3_REGISTER ObjShaped(void* self, void* caller, void* obj, void** out, const TGUID* iid) {
  seen[0] = harness::Word(self);
  seen[1] = harness::Word(caller);
  seen[2] = harness::Word(obj);
  seen[3] = harness::Word(iid);
  seen[4] = harness::Word(out);
  return 0;
}

int64_t QV3_STDCALL Int64Shaped(int32_t a) { return (int64_t{a} << 32) | 0x11223344; }

TEST(Conventions, RegisterTakesThreeRegistersAndPopsTheRest) {
  auto r = harness::CallRegister(reinterpret_cast<const void*>(&InitShaped),
                                 {0x11, 0x22, 3, 0x1234FFFF, 0x5000, 0x6000});
  EXPECT_EQ(r.popped, 12);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(seen[0], 0x11u);
  EXPECT_EQ(seen[1], 0x22u);
  EXPECT_EQ(seen[2], 3u);
  EXPECT_EQ(seen[3], 0xFFFFu);  // only the low 16 bits of the widened slot
  EXPECT_EQ(seen[4], 0x5000u);
  EXPECT_EQ(seen[5], 0x6000u);

  r = harness::CallRegister(reinterpret_cast<const void*>(&DoneShaped), {});
  EXPECT_EQ(r.popped, 0);
  EXPECT_EQ(seen[0], 0xD0u);

  r = harness::CallRegister(reinterpret_cast<const void*>(&ObjShaped),
                            {0xA0, 0xA1, 0xA2, 0xA3 /* IID */, 0xA4 /* out */});
  EXPECT_EQ(r.popped, 8);
  EXPECT_EQ(seen[0], 0xA0u);
  EXPECT_EQ(seen[1], 0xA1u);
  EXPECT_EQ(seen[2], 0xA2u);
  EXPECT_EQ(seen[3], 0xA3u);
  EXPECT_EQ(seen[4], 0xA4u);
}

TEST(Conventions, StdcallWidensSmallArgumentsToSlots) {
  auto r = harness::CallStdcall(reinterpret_cast<const void*>(&CardShaped),
                                {0x100, 0xFFFFFF05, 0xFFFF1234, 0x300, 0x400});
  EXPECT_EQ(r.popped, 20);
  EXPECT_EQ(r.eax, 7u);
  EXPECT_EQ(seen[0], 0x100u);
  EXPECT_EQ(seen[1], 0x05u);
  EXPECT_EQ(seen[2], 0x1234u);
  EXPECT_EQ(seen[3], 0x300u);
  EXPECT_EQ(seen[4], 0x400u);

  r = harness::CallStdcall(reinterpret_cast<const void*>(&Int64Shaped), {5});
  EXPECT_EQ(r.popped, 4);
  EXPECT_EQ(r.edx, 5u);
  EXPECT_EQ(r.eax, 0x11223344u);
}

}  // namespace

// Host-side functions that answer a Boolean with garbage above AL.
asm(R"(
  .text
  .globl _host_bool_0x100@4
_host_bool_0x100@4:
  movl $0x100, %eax
  ret $4
  .globl _host_bool_0x302@4
_host_bool_0x302@4:
  movl $0x302, %eax
  ret $4
)");
extern "C" Bool8 QV3_STDCALL host_bool_0x100(int32_t);
extern "C" Bool8 QV3_STDCALL host_bool_0x302(int32_t);

namespace {

TEST(Conventions, HostBooleanIsReadFromAL) {
  using HostBool = Bool8(QV3_STDCALL*)(int32_t);
  volatile HostBool f = &host_bool_0x100;
  EXPECT_FALSE(IsTrue(f(0)));
  f = &host_bool_0x302;
  EXPECT_TRUE(IsTrue(f(0)));
}

}  // namespace
