// Pictures and folders for the conversion tests: JPEG files made with
// libjpeg's compressor, and a scratch folder removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct JpegSpec {
  int width;
  int height;
  int components;  // 1 gray, 2 (no known colour space), 3 RGB, 4 CMYK
  Bytes pixels;    // top-down, `components` bytes per pixel
  bool rgb_colour_space = true;  // store RGB as is (exact), else as YCbCr
  int quality = 100;
  int luma_h = 2, luma_v = 2;  // sampling of Y against Cb and Cr when stored as YCbCr
  bool progressive = false;
  // Progressive without successive approximation: the DC of all components,
  // then each component's AC coefficients, each in one scan at full precision.
  bool full_precision_scans = false;
  int restart_interval = 0;  // in MCUs; 0 for none
};

Bytes EncodeJpeg(const JpegSpec& spec);

// Every pixel the same `colour` (one byte per component).
JpegSpec FlatPicture(int width, int height, const Bytes& colour);

// Each 8 x 8 block flat in its own colour `colour_of(block_x, block_y)`: such
// blocks decode exactly at quality 100.
template <typename ColourOf>
JpegSpec BlockPicture(int width, int height, int components, ColourOf colour_of) {
  JpegSpec spec{width, height, components, Bytes(static_cast<size_t>(width) * height * components)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bytes colour = colour_of(x / 8, y / 8);
      for (int c = 0; c < components; ++c) spec.pixels[(static_cast<size_t>(y) * width + x) * components + c] = colour[c];
    }
  }
  return spec;
}

// Varied content whose scan data is long.
JpegSpec NoisyPicture(int width, int height);

// libjpeg's own full decode with the floating-point IDCT: blue, green, red
// rows top-down.
Bytes DecodeBgr(const Bytes& jpeg, int* width, int* height);

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  // The folder's path ending in a delimiter, and a path inside it.
  std::u16string Path() const;
  std::u16string operator/(const std::u16string& name) const { return Path() + name; }

 private:
  std::filesystem::path root_;
};

void WriteFile(const std::u16string& path, const Bytes& data);
Bytes ReadFile(const std::u16string& path);
bool Exists(const std::u16string& path);
