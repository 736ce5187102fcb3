// The snapshot interface as the frame's registered class, asked for by
// number from the stand-in host.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "errors/mylog.h"
#include "hosttools/faults/faults_hooks.h"
#include "snapshot/PixcatchInterface.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"
#include "tests/support/camera.h"
#include "tests/support/faults.h"
#include "tests/support/registered_class.h"
#include "tests/support/text.h"

// Without the stand-in camera, for processes where none can be found.
class HostFixture : public RegisteredClassTest {
 protected:
  void SetUp() override {
    FaultsReset();
    Register(PixcatchInterfaceClass);
  }
  void TearDown() override {
    Unregister();
    SetLogName(u"");
  }

  // The parameters of a working interface.
  void Configure() {
    host.str_own[0] = CodePage(folder / u"own.log");
    host.str_own[1] = CodePage(folder / u"pictures");
    host.str_own[2] = CodePage(folder / u"camera.jpg");
    WriteFile(folder / u"camera.jpg", EncodeJpeg(FlatPicture(32, 32, {10, 20, 30})));
  }
  int32_t Request(int32_t number, iQV3ClientInterface** intf) {
    int32_t version = CurrentInterfaceProtocolVersion;
    return GetQV3ClientInterface(&version, &host, number, intf);
  }
  TPixcatchInterface* Object(int32_t number) {
    for (tInterfaceCommon* obj : AllInterfaces())
      if (obj && obj->Number == number) return dynamic_cast<TPixcatchInterface*>(obj);
    return nullptr;
  }

  // A request for object 1 that Initialize refuses with `result`: no
  // interface for the host, and the object already released.
  void ExpectRefused(int32_t result) {
    iQV3ClientInterface* intf = nullptr;
    EXPECT_EQ(Request(1, &intf), result);
    EXPECT_EQ(intf, nullptr);
    EXPECT_EQ(Object(1), nullptr) << "the object was released";
  }

  // The own log of one object's whole life: its start line, then the
  // destructor's two lines around the worker's stop.
  void ExpectStartAndDestroyLines() {
    EXPECT_THAT(LogLines(), testing::ElementsAre(testing::EndsWith(". Interface initialized ver 4"),
                                                 testing::EndsWith("> Destroy"), testing::EndsWith("< Destroy")));
  }

  ScratchFolder folder;
};

class InterfaceFixture : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    camera.Reset();
  }

  Camera camera;
};
