// A picture in memory, in the row layout of a BMP file but top-down: rows of
// `stride` bytes (a multiple of 4) holding 8 bits per pixel (an index into
// `palette`), 24 (blue, green, red) or 32 (blue, green, red, a fourth byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Bitmap {
  // No picture needs more; a larger one fails as one that cannot be allocated.
  static constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;

  int32_t width = 0;
  int32_t height = 0;
  int bits_per_pixel = 32;
  size_t stride = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB per entry
  std::unique_ptr<unsigned char[]> pixels;

  // Room for width x height pixels, left uninitialised; false when the sizes
  // are out of range or the memory cannot be had. The bitmap is unchanged then.
  // Room of the same number of bytes is kept rather than made anew.
  bool Allocate(uint64_t new_width, uint64_t new_height, int new_bits_per_pixel);

  unsigned char* Row(int32_t y) { return pixels.get() + static_cast<size_t>(y) * stride; }
  const unsigned char* Row(int32_t y) const { return pixels.get() + static_cast<size_t>(y) * stride; }
};

// A 32-bit bitmap of Width x Height pixels, all white; false when it cannot be had.
bool AllocateWhite(Bitmap& bitmap, uint64_t width, uint64_t height);
