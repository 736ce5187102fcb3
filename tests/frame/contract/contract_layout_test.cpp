// The interface event set as the host reads it: four bytes, little-endian.
#include <cstring>

#include <gtest/gtest.h>

#include "frame/qv3Intf.h"

namespace {

TEST(InterfaceEvents, SetIsALittleEndianMaskOfFourBytes) {
  const tInterfaceEvents client = InterfaceEvents(ieDoOperation, ieCustDispUpdate);
  unsigned char bytes[4];
  static_assert(sizeof client == 4, "four bytes");
  std::memcpy(bytes, &client, 4);
  EXPECT_EQ(client, 0x08100000u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0x10);
  EXPECT_EQ(bytes[3], 0x08);

  const tInterfaceEvents none = InterfaceEvents();
  std::memcpy(bytes, &none, 4);
  for (unsigned char b : bytes) EXPECT_EQ(b, 0);

  EXPECT_EQ(InterfaceEvents(ieEmployeeRegister), 1u);
  EXPECT_TRUE(HasEvent(client, ieCustDispUpdate));
  EXPECT_FALSE(HasEvent(client, ieNothing));
}

}  // namespace
