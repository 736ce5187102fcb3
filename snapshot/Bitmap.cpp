// The room of a bitmap, and a white one to draw into.
#include "snapshot/Bitmap.h"

#include <new>

// Sizes a bitmap's pixel room and can fill it with white. The fields change only once the room is
// held, so a refusal leaves the old picture whole.
bool Bitmap::Allocate(uint64_t new_width, uint64_t new_height, int new_bits_per_pixel) {
  if (new_width == 0 || new_height == 0 || new_width > INT32_MAX || new_height > INT32_MAX) return false;
  // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 16 bytes.
  const uint64_t row = (new_width * static_cast<uint64_t>(new_bits_per_pixel) + 31) / 32 * 4;
  // Checking the row first keeps the product within 64 bits.
  if (row > kMaxPixelBytes || row * new_height > kMaxPixelBytes) return false;
  const bool same_size = pixels && stride * static_cast<uint64_t>(height) == row * new_height;
  // Kept room still holds the old pixels.
  std::unique_ptr<unsigned char[]> room(same_size ? pixels.release()
                                                  : new (std::nothrow) unsigned char[row * new_height]);
  if (!room) return false;
  width = static_cast<int32_t>(new_width);
  height = static_cast<int32_t>(new_height);
  bits_per_pixel = new_bits_per_pixel;
  stride = static_cast<size_t>(row);
  palette.clear();
  pixels = std::move(room);
  return true;
}

bool AllocateWhite(Bitmap& bitmap, uint64_t width, uint64_t height) {
  if (!bitmap.Allocate(width, height, 32)) return false;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    unsigned char* row = bitmap.Row(y);
    for (int32_t x = 0; x < bitmap.width; ++x, row += 4) {
      row[0] = row[1] = row[2] = 255;
      row[3] = 0;
    }
  }
  return true;
}
