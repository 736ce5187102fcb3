// The nearest-pixel stretch: target pixel (x, y) takes source column
// floor((2x + 1) * source width / (2 * target width)) and row
// floor((2y + 1) * source height / (2 * target height)), whole rows and
// columns dropped or repeated without blending. Source rows come one at a
// time from the top, so a decoder can feed it without holding the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "snapshot/Bitmap.h"

enum class SourceLayout {
  kPalette8,  // an index into the palette (0x00RRGGBB entries)
  kBgr24,
  kBgrx32,    // the fourth byte ignored
  kCmyk32,    // red = c * k / 255, green = m * k / 255, blue = y * k / 255
};

class NearestStretch {
 public:
  // `target` is a 32-bit bitmap of the final size; it receives blue, green,
  // red and a fourth byte 0. Throws std::bad_alloc.
  NearestStretch(uint32_t source_width, uint32_t source_height, SourceLayout layout,
                 const std::vector<uint32_t>& palette, Bitmap& target);

  // Source row `y`, rows in order from 0; writes every target row that takes it.
  void TakeRow(uint32_t y, const unsigned char* row) noexcept;
  // The first source row at or below `y` that a target row takes (the source
  // height when none).
  uint32_t NextRowTaken(uint32_t y) const noexcept;

 private:
  uint32_t SourceRowOf(int32_t target_y) const;

  uint64_t source_height_;
  SourceLayout layout_;
  uint32_t palette_[256] = {};
  std::vector<size_t> columns_;  // byte offset of each target column's source pixel
  Bitmap& target_;
  int32_t next_row_ = 0;
};
