// JPEG pictures made with libjpeg's compressor, for the tests, the
// benchmarks and the fuzzer's seeds; and libjpeg's own decode to compare
// against. Depends on libjpeg alone.
#pragma once

#include <cstddef>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct JpegSpec {
  int width;
  int height;
  int components;  // 1 gray, 2 (no known colour space), 3 RGB, 4 CMYK
  Bytes pixels;    // top-down, `components` bytes per pixel
  bool rgb_colour_space = true;  // store RGB as is (exact), else as YCbCr
  bool ycck = false;             // store CMYK as YCCK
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
  JpegSpec spec{width, height, components, Bytes(static_cast<std::size_t>(width) * height * components)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bytes colour = colour_of(x / 8, y / 8);
      for (int c = 0; c < components; ++c) spec.pixels[(static_cast<std::size_t>(y) * width + x) * components + c] = colour[c];
    }
  }
  return spec;
}

// Random pixels (the same for the same seed) stored as YCbCr at quality 85:
// scan data that is long and compresses badly.
JpegSpec NoisyPicture(int width, int height, unsigned seed = 7);

// Smooth light and shade with some sensor noise, stored as YCbCr at quality
// 85, as a camera gives; components 1 (gray) or 3 (colour).
JpegSpec CameraLikePicture(int width, int height, int components);

// libjpeg's own full decode with the floating-point IDCT: blue, green, red
// rows top-down.
Bytes DecodeBgr(const Bytes& jpeg, int* width, int* height);

// Edits of an encoded picture, for damaged and hostile ones.
// Where the marker `code` first starts, from `from` on; the size when nowhere.
size_t FindMarker(const Bytes& jpeg, unsigned char code, size_t from = 0);
// The marker segment at `marker`, its marker included.
size_t SegmentLength(const Bytes& jpeg, size_t marker);
// `count` bits flipped, spread over the first scan's data; markers and
// stuffed zeros stay.
Bytes FlipBitsInScan(Bytes jpeg, int count);
// The frame header (baseline or progressive) made to claim width x height.
Bytes WithSize(Bytes jpeg, unsigned width, unsigned height);
// A copy of the last scan, header and data, inserted `times` more before EOI.
Bytes RepeatLastScan(const Bytes& jpeg, int times);
