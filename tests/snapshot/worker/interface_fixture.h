// The snapshot interface as the frame's registered class, asked for by
// number from the stand-in host; afterwards no object may be left and every
// reference to the host must be returned.
#pragma once

#include <gtest/gtest.h>

#include "errors/mylog.h"
#include "hosttools/faults/faults_hooks.h"
#include "hosttools/host/StandInHost.h"
#include "snapshot/PixcatchInterface.h"
#include "tests/snapshot/conversion/fixtures.h"
#include "tests/snapshot/worker/worker_fixture.h"

// Without the stand-in camera, for processes where none can be found.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultsReset();
    saved_class_ = InterfaceClass;
    InterfaceClass = &PixcatchInterfaceClass;
    DONEDLL();
  }
  void TearDown() override {
    KeepCallback(nullptr);
    for (tInterfaceCommon* obj : AllInterfaces()) EXPECT_EQ(obj, nullptr) << "an object outlived its test";
    DONEDLL();
    InterfaceClass = saved_class_;
    SetLogName(u"");
    EXPECT_EQ(host.RefCount(), 0);
  }

  // The parameters of a working interface.
  void Configure() {
    host.str_own[0] = Narrow(folder / u"own.log");
    host.str_own[1] = Narrow(folder / u"pictures");
    host.str_own[2] = Narrow(folder / u"camera.jpg");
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

  ScratchFolder folder;
  hosttools::StandInHost host;

 private:
  const tInterfaceClass* saved_class_ = nullptr;
};

class InterfaceFixture : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    camera.Reset();
  }

  Camera camera;
};
