// The nearest-pixel stretch, one source row at a time.
#include "snapshot/Stretch.h"

#include <cstring>

// Source offsets are worked out once here, so that TakeRow only adds them to the row pointer. The
// palette is copied, while the target is kept by reference and must outlive this object.
NearestStretch::NearestStretch(uint32_t source_width, uint32_t source_height, SourceLayout layout,
                               const std::vector<uint32_t>& palette, Bitmap& target)
    : source_height_(source_height), layout_(layout), columns_(static_cast<size_t>(target.width)), target_(target) {
  // Entries past 256 are ignored and missing ones stay 0, black, so that every index byte finds an
  // entry.
  for (size_t i = 0; i < palette.size() && i < 256; ++i) palette_[i] = palette[i];
  const size_t bytes_per_pixel = layout == SourceLayout::kPalette8 ? 1 : layout == SourceLayout::kBgr24 ? 3 : 4;
  const uint64_t width = static_cast<uint64_t>(target.width);
  for (uint64_t x = 0; x < width; ++x) {
    // From 5 source to 2 target columns, x = 0 gives 5 / 4 = 1 and x = 1 gives 15 / 4 = 3; at
    // three bytes a pixel the offsets are 3 and 9.
    columns_[x] = static_cast<size_t>((2 * x + 1) * source_width / (2 * width)) * bytes_per_pixel;
  }
}

// The result never falls as target_y grows, so next_row_ need only move forward.
uint32_t NearestStretch::SourceRowOf(int32_t target_y) const {
  return static_cast<uint32_t>((2 * static_cast<uint64_t>(target_y) + 1) * source_height_ /
                               (2 * static_cast<uint64_t>(target_.height)));
}

void NearestStretch::TakeRow(uint32_t y, const unsigned char* row) noexcept {
  // next_row_ waits for its exact source row: if the caller skips that one, all later rows are
  // ignored too.
  if (next_row_ >= target_.height || SourceRowOf(next_row_) != y) return;
  unsigned char* to = target_.Row(next_row_);
  for (size_t column : columns_) {
    const unsigned char* pixel = row + column;
    switch (layout_) {
      case SourceLayout::kPalette8: {
        const uint32_t colour = palette_[*pixel];
        to[0] = static_cast<unsigned char>(colour);
        to[1] = static_cast<unsigned char>(colour >> 8);
        to[2] = static_cast<unsigned char>(colour >> 16);
        break;
      }
      case SourceLayout::kBgr24:
      case SourceLayout::kBgrx32:
        to[0] = pixel[0];
        to[1] = pixel[1];
        to[2] = pixel[2];
        break;
      case SourceLayout::kCmyk32: {
        const unsigned k = pixel[3];
        to[0] = static_cast<unsigned char>(pixel[2] * k / 255);
        to[1] = static_cast<unsigned char>(pixel[1] * k / 255);
        to[2] = static_cast<unsigned char>(pixel[0] * k / 255);
        break;
      }
    }
    to[3] = 0;
    to += 4;
  }
  // Target rows that repeat this source row.
  const unsigned char* first = target_.Row(next_row_);
  while (++next_row_ < target_.height && SourceRowOf(next_row_) == y) {
    std::memcpy(target_.Row(next_row_), first, target_.stride);
  }
}

// Looks ahead without moving next_row_, so asking changes nothing.
uint32_t NearestStretch::NextRowTaken(uint32_t y) const noexcept {
  for (int32_t t = next_row_; t < target_.height; ++t) {
    const uint32_t taken = SourceRowOf(t);
    if (taken >= y) return taken;
  }
  return static_cast<uint32_t>(source_height_);
}
