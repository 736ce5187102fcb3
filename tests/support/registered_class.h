// A test fixture that makes its own class the library's registered class
// against a stand-in host; afterwards no object may be left and every
// reference to the host must be returned.
#pragma once

#include <gtest/gtest.h>

#include "frame/intfcom.h"
#include "hosttools/host/StandInHost.h"

class RegisteredClassTest : public ::testing::Test {
 protected:
  // Makes `cls` the registered class, with no object listed.
  void Register(const tInterfaceClass& cls) {
    saved_class_ = InterfaceClass;
    InterfaceClass = &cls;
    DONEDLL();
  }
  // Checks that nothing outlived the test and puts the class back.
  void Unregister() {
    KeepCallback(nullptr);
    for (tInterfaceCommon* obj : AllInterfaces()) EXPECT_EQ(obj, nullptr) << "an object outlived its test";
    DONEDLL();
    InterfaceClass = saved_class_;
    EXPECT_EQ(host.RefCount(), 0) << "references to the callback left";
  }

  hosttools::StandInHost host;

 private:
  const tInterfaceClass* saved_class_ = nullptr;
};
