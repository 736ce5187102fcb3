// libFuzzer target: arbitrary bytes as the camera's JPEG file. A conversion
// either writes a complete BMP file or throws an Exception with a message and
// leaves the JPEG file; it never crashes, leaks or overruns.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frame/Exception.h"
#include "snapshot/Main.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The folder that the runner names, else a new one under /tmp.
const std::string& Folder() {
  static const std::string folder = [] {
    if (const char* named = std::getenv("CONVERSION_FUZZ_DIR")) return std::string(named) + "/";
    char name[] = "/tmp/conversion-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name) + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string jpeg = Folder() + "1234_5.jpg", bmp = Folder() + "1234_5.bmp";
  std::ofstream(jpeg, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  // The first byte picks the target size, so that stretching and squeezing both run.
  const int32_t width = size > 0 ? 1 + data[0] % 64 : 100, height = size > 1 ? 1 + data[1] % 64 : 100;
  try {
    ConvertJpegToBmp(Wide(jpeg), width, height);
  } catch (const Exception& e) {
    if (e.Message().empty() || access(jpeg.c_str(), F_OK) != 0 || access(bmp.c_str(), F_OK) == 0) std::abort();
    unlink(jpeg.c_str());
    return 0;
  }
  std::ifstream written(bmp, std::ios::binary | std::ios::ate);
  const long long expected = 54 + 4LL * width * height;
  if (static_cast<long long>(written.tellg()) != expected || access(jpeg.c_str(), F_OK) == 0) std::abort();
  unlink(bmp.c_str());
  return 0;
}
