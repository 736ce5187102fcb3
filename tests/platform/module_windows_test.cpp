// The module lookup of the platform seam, with and without GetModuleHandleExW.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/env.h"
#include "platform/env_windows.h"

namespace {

// Only its address matters: a spot in the program's data for both tests.
int data_of_this_program = 1;

// Its own address also serves as the code case below. wchar_t has 16 bits on Windows, so the
// buffer can be read as char16_t.
std::u16string ProgramPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::u16string(reinterpret_cast<const char16_t*>(path), n);
}

const void* SystemFunction() {
  return reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetVersion"));
}

}  // namespace

// Windows 2000's stand-in: the program's own image, from its first to its
// last byte, and nothing outside it.
TEST(OwnModuleHolding, KnowsOnlyTheImageThatHoldsIt) {
  // A module handle is the image's load address, so its headers can be read in place: e_lfanew
  // leads to the NT headers, and SizeOfImage is the size in memory, not that of the file.
  const auto* self = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      self + reinterpret_cast<const IMAGE_DOS_HEADER*>(self)->e_lfanew);
  const DWORD size = nt->OptionalHeader.SizeOfImage;
  // The range is half open: for a size of 0x5000, offset 0x4FFF belongs to the image and 0x5000
  // does not.
  const struct {
    const char* what;
    const void* address;
    const void* module;
  } cases[] = {
      {"first byte", self, self},
      {"code", reinterpret_cast<const void*>(&ProgramPath), self},
      {"data", &data_of_this_program, self},
      {"last byte", self + size - 1, self},
      {"just past the image", self + size, nullptr},
      {"a system library", SystemFunction(), nullptr},
      {"null", nullptr, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::detail::OwnModuleHolding(c.address), c.module) << c.what;
}

TEST(ModulePathOf, NamesTheModuleOfAnyAddress) {
  EXPECT_EQ(platform::ModulePathOf(&data_of_this_program), ProgramPath());
  std::u16string system = platform::ModulePathOf(SystemFunction());
  // The path may come in either case, so ASCII capitals are lowered before the search.
  for (char16_t& ch : system)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
  EXPECT_NE(system.find(u"kernel32.dll"), std::u16string::npos);
}
