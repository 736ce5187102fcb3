#include "frame/stdtypes.h"

#include <gtest/gtest.h>

TEST(Stdtypes, HostBooleanIsTheLowByte) {
  EXPECT_TRUE(IsTrue(static_cast<Bool8>(2)));
  EXPECT_FALSE(IsTrue(static_cast<Bool8>(0x100 & 0xFF)));
}
