// Writes small JPEG files of every colour layout into the folder given, as
// the fuzzer's starting corpus.
#include <cstdio>
#include <string>

#include "tests/support/jpeg.h"

namespace {

struct Seed {
  const char* name;
  int width, height, components;
  bool rgb, ycck, progressive;
};

bool Write(const std::string& path, const Seed& seed) {
  // Samples are interleaved with one byte per component, so gray.jpg needs 24 * 17 * 1 = 408
  // bytes.
  JpegSpec spec{seed.width, seed.height, seed.components,
                Bytes(static_cast<size_t>(seed.width) * seed.height * seed.components)};
  // The pattern depends only on the index, so each run encodes the same pixels. The cast wraps
  // modulo 256: i = 40 gives 280 + 3 = 283, stored as 27.
  for (size_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = static_cast<unsigned char>(i * 7 + i / 13);
  spec.rgb_colour_space = seed.rgb;
  spec.ycck = seed.ycck;
  spec.progressive = seed.progressive;
  spec.quality = 75;
  const Bytes jpeg = EncodeJpeg(spec);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
  // fclose comes first so the file is closed even after a short write, and a failed final flush
  // also counts as failure.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = std::string(argv[1]) + "/";
  // Each size has a side that is not a multiple of 8, leaving partial JPEG blocks at an edge.
  const Seed seeds[] = {
      {"gray.jpg", 24, 17, 1, false, false, false},       {"ycbcr.jpg", 33, 20, 3, false, false, false},
      {"rgb.jpg", 16, 9, 3, true, false, false},          {"progressive.jpg", 40, 30, 3, false, false, true},
      {"cmyk.jpg", 12, 12, 4, false, false, false},       {"ycck.jpg", 12, 12, 4, false, true, true},
  };
  // Stops at the first failure; seeds already written stay in the folder.
  for (const Seed& seed : seeds)
    if (!Write(folder + seed.name, seed)) return 1;
  return 0;
}
