// A bitmap written out in the BMP file form, in memory.
#include "snapshot/BmpFile.h"

#include <cstring>

namespace {

// Builds a BMP file in one buffer, from headers through colour table to rows, storing numbers low
// byte first whatever the machine's own order.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

// Sizes fit 32 bits: a bitmap holds at most Bitmap::kMaxPixelBytes.
std::vector<unsigned char> EncodeBmp(const Bitmap& bitmap) {
  std::vector<unsigned char> file;
  EncodeBmp(bitmap, &file);
  return file;
}

void EncodeBmp(const Bitmap& bitmap, std::vector<unsigned char>* out) {
  const uint32_t headers = 14 + 40;
  const uint32_t colours = bitmap.bits_per_pixel <= 8 ? static_cast<uint32_t>(bitmap.palette.size()) : 0;
  const uint32_t table = colours * 4;
  const uint32_t data = static_cast<uint32_t>(bitmap.stride) * static_cast<uint32_t>(bitmap.height);
  std::vector<unsigned char>& file = *out;
  // The zeros also serve as the header fields not set below and as row padding.
  file.assign(headers + table + data, 0);
  unsigned char* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, headers + table + data);
  // Where the pixels start: with 236 colours, 54 + 944 = 998.
  Put32(p + 10, headers + table);
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<uint32_t>(bitmap.width));
  // A positive height declares the rows bottom-up, hence the loop from the last row.
  Put32(p + 22, static_cast<uint32_t>(bitmap.height));
  Put16(p + 26, 1);
  Put16(p + 28, static_cast<uint32_t>(bitmap.bits_per_pixel));
  Put32(p + 34, data);
  Put32(p + 46, colours);
  for (uint32_t i = 0; i < colours; ++i) Put32(p + headers + 4 * i, bitmap.palette[i] & 0xFFFFFF);
  // Leaves out the padding, which may be uninitialised in the bitmap: 5 pixels of 24 bits copy 15
  // of 16 bytes.
  const size_t used = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.bits_per_pixel) / 8;
  unsigned char* row = p + headers + table;
  for (int32_t y = bitmap.height - 1; y >= 0; --y, row += bitmap.stride) {
    std::memcpy(row, bitmap.Row(y), used);
  }
}
