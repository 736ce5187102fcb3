// Run as a Windows 2000 program (the test's setup tells Wine so): the walk's
// bound is then 3.
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "platform/env.h"

TEST(OsCallLevelsOnWindows2000, IsThree) {
  EXPECT_EQ(platform::SystemVersion() & 0xFFFF, 0x0005u);
  EXPECT_EQ(OsCallLevels, 3);
}
