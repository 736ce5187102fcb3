#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "frame/RegDLLc.h"
#include "frame/qv3Intf.h"

namespace {

// Writes a field through the record and finds where its bytes landed in the
// raw 556 bytes the host would see.
template <class F>
size_t WhereWritten(F write) {
  unsigned char raw[sizeof(tDLLInfo)];
  std::memset(raw, 0, sizeof raw);
  write(*reinterpret_cast<tDLLInfo*>(raw));
  for (size_t i = 0; i < sizeof raw; ++i)
    if (raw[i] != 0) return i;
  return sizeof raw;
}

TEST(DLLInfoLayout, EveryFieldAtItsHostOffset) {
  struct Case {
    const char* field;
    size_t offset;
    size_t found;
  };
  const Case cases[] = {
      {"Handle", 0, WhereWritten([](tDLLInfo& d) { d.Handle = 0xAB; })},
      {"RegisterParam", 4, WhereWritten([](tDLLInfo& d) { d.RegisterParam = 0xAB; })},
      {"DLLtype", 8, WhereWritten([](tDLLInfo& d) { d.DLLtype = 0xAB; })},
      {"DLLVersion", 12, WhereWritten([](tDLLInfo& d) { d.DLLVersion = 0xAB; })},
      {"Name", 14, WhereWritten([](tDLLInfo& d) { d.Name.Length = 1; })},
      {"Path", 142, WhereWritten([](tDLLInfo& d) { d.Path.Length = 1; })},
      {"Reserved", 270, WhereWritten([](tDLLInfo& d) { d.Reserved = 1; })},
      {"FileDateTime", 272, WhereWritten([](tDLLInfo& d) { d.FileDateTime = 1; })},
      {"Description", 280, WhereWritten([](tDLLInfo& d) { d.Description.Length = 1; })},
      {"Description[0]", 281, WhereWritten([](tDLLInfo& d) { d.Description.Chars[0] = 'P'; })},
      {"DoneHandler", 536, WhereWritten([](tDLLInfo& d) { d.DoneHandler.Code = reinterpret_cast<decltype(d.DoneHandler.Code)>(1); })},
#if QV3_POINTER_IS_32BIT
      {"DoneHandler.Data", 540, WhereWritten([](tDLLInfo& d) { d.DoneHandler.Data = reinterpret_cast<void*>(1); })},
      {"DllManVersion", 544, WhereWritten([](tDLLInfo& d) { d.DllManVersion = 1; })},
      {"ActualInfoHandler", 548, WhereWritten([](tDLLInfo& d) { d.ActualInfoHandler = reinterpret_cast<tActualInfoHandler>(1); })},
      {"UseCount", 552, WhereWritten([](tDLLInfo& d) { d.UseCount = 1; })},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.offset) << c.field;
#if QV3_POINTER_IS_32BIT
  EXPECT_EQ(sizeof(tDLLInfo), 556u);
#endif
}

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
