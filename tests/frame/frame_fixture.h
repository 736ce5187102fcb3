// A frame linked into the test program, a stand-in host, and a test class
// whose behaviour each test sets. Calls into the frame go through the
// exports and raw slot numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "frame/Exception.h"
#include "frame/intfcom.h"
#include "hosttools/host/StandInHost.h"
#include "platform/env.h"
#include "tests/harness/boundary.h"
#include "tests/harness/slots.h"
#include "tests/support/registered_class.h"

namespace frametest {

// What the test class does; reset by the fixture.
struct Knobs {
  int32_t initialize_answer = ierOk;
  bool initialize_throws = false;
  int32_t dll_version = 1;
  int32_t protocol_version = CurrentInterfaceProtocolVersion;
  std::u16string min_mid_serv;
  int initialized = 0;
  int destroyed = 0;
};
inline Knobs knobs;

class TestInterface : public TCommonClientInterface {
 public:
  using TCommonClientInterface::TCommonClientInterface;
  ~TestInterface() override { ++knobs.destroyed; }

  int32_t Initialize() override {
    ++knobs.initialized;
    if (knobs.initialize_throws) throw Exception(u"start failed");
    return knobs.initialize_answer;
  }
  std::u16string About() override { return u"about"; }
  std::u16string LinkInfo() override { return u"link"; }

  using tInterfaceCommon::GetIntOwnParameter;
  using tInterfaceCommon::GetIntSysParameter;
  using tInterfaceCommon::GetStrSysParameter;
};

class TestInterfaceClass : public tInterfaceClassOf<TestInterface> {
 public:
  constexpr TestInterfaceClass() = default;
  int32_t CurrentDLLVersion() const override { return knobs.dll_version; }
  int32_t CurrentProtocolVersion() const override { return knobs.protocol_version; }
  std::u16string MinMidServVersion() const override { return knobs.min_mid_serv; }
};
inline constexpr TestInterfaceClass kTestClass{};

class FrameTest : public RegisteredClassTest {
 protected:
  void SetUp() override {
    knobs = Knobs{};
    Register(kTestClass);
    VersionRequested = 0;
    AllInterfacesDestroied = nullptr;
  }
  void TearDown() override { Unregister(); }

  // A client request as the host makes it.
  int32_t Client(int32_t number, void** intf, int32_t version = 11,
                 iQV3InterfaceCallBack* callback = nullptr) {
    tGetQV3ClientInterface fn = &GetQV3ClientInterface;
    return fn(&version, callback ? callback : &host, number,
              reinterpret_cast<iQV3ClientInterface**>(intf));
  }
  int32_t Server(int32_t number, void** intf, int32_t version = 11) {
    tGetQV3ServerInterface fn = &GetQV3ServerInterface;
    return fn(&version, &host, number, reinterpret_cast<iQV3ServerInterface**>(intf));
  }

  // The object behind a client interface the host holds.
  static TestInterface* Object(void* intf) {
    for (tInterfaceCommon* obj : AllInterfaces()) {
      auto* t = dynamic_cast<TestInterface*>(obj);
      if (t && (static_cast<void*>(t->ClientInterface()) == intf ||
                static_cast<void*>(t->CommonInterface()) == intf))
        return t;
    }
    return nullptr;
  }

  // The message of what `body` raised toward the host (on Windows: as a
  // structured exception with the library's code).
  static std::u16string RaisedMessage(const std::function<void()>& body) {
    const harness::Raised r = harness::CatchAtHost(body);
    EXPECT_TRUE(r.raised) << "nothing raised";
    if (r.code != 0) {
      EXPECT_EQ(r.code, platform::kHostExceptionCode);
    }
    return r.message;
  }

  static size_t Listed() {
    size_t n = 0;
    for (tInterfaceCommon* obj : AllInterfaces()) n += obj != nullptr;
    return n;
  }
};

}  // namespace frametest
