#include "tests/snapshot/loader/variant.h"

#include <gtest/gtest.h>

namespace {
std::string g_variant;
}  // namespace

const std::string& Variant() { return g_variant; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--variant=", 0) == 0) g_variant = arg.substr(10);
  }
  return RUN_ALL_TESTS();
}
