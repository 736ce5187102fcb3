// BitmapScale's nearest-pixel stretch and the BMP file form of bitmaps.
#include <gtest/gtest.h>

#include "frame/Exception.h"
#include "snapshot/Main.h"
#include "snapshot/BmpFile.h"

namespace {

// A 24-bit picture whose pixels tell where they came from: blue and the low
// half of green the column, red and the high half of green the row.
Bitmap Numbered(int width, int height) {
  Bitmap bitmap;
  // EXPECT rather than ASSERT, as ASSERT returns without a value and so works in void functions
  // only.
  EXPECT_TRUE(bitmap.Allocate(width, height, 24));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = bitmap.Row(y) + 3 * x;
      p[0] = static_cast<unsigned char>(x);
      // Four more bits for each coordinate, so positions up to 4095 can be told apart. Column 630
      // and row 477 give the bytes 118, 0x12 and 221.
      p[1] = static_cast<unsigned char>((x >> 8) | (y >> 8) << 4);
      p[2] = static_cast<unsigned char>(y);
    }
  }
  return bitmap;
}

// Undoes the numbering for a scaled bitmap, which has 4 bytes per pixel where Numbered writes 3.
// The bytes 118 and 0x12 give 118 + 2 * 256 = 630.
int SourceColumn(const Bitmap& b, int x, int y) {
  const unsigned char* p = b.Row(y) + 4 * x;
  return p[0] | (p[1] & 0x0F) << 8;
}

int SourceRow(const Bitmap& b, int x, int y) {
  const unsigned char* p = b.Row(y) + 4 * x;
  // The high half of green holds the upper row bits: 221 and 0x12 give 221 + 1 * 256 = 477.
  return p[2] | (p[1] >> 4) << 8;
}

TEST(BitmapScaleTest, TakesTheSourcePixelUnderEachTargetPixelsCentre) {
  Bitmap bitmap = Numbered(640, 480);
  BitmapScale(bitmap, 100, 100);
  ASSERT_EQ(bitmap.width, 100);
  ASSERT_EQ(bitmap.height, 100);
  ASSERT_EQ(bitmap.bits_per_pixel, 32);
  // floor((2x + 1) * 640 / 200) and floor((2y + 1) * 480 / 200)
  const int columns[][2] = {{0, 3}, {1, 9}, {2, 16}, {50, 323}, {98, 630}, {99, 636}};
  // For column 98 the formula gives 197 * 640 / 200 = 630.4, so 630; for row 99 it gives 199 * 480
  // / 200 = 477.6, so 477. Rounding to nearest would fail on the latter.
  const int rows[][2] = {{0, 2}, {1, 7}, {2, 12}, {50, 242}, {99, 477}};
  for (const auto& c : columns) {
    for (const auto& r : rows) {
      EXPECT_EQ(SourceColumn(bitmap, c[0], r[0]), c[1]);
      EXPECT_EQ(SourceRow(bitmap, c[0], r[0]), r[1]);
      EXPECT_EQ(bitmap.Row(r[0])[4 * c[0] + 3], 0);
    }
  }
}

// Covers growing, shrinking, an unchanged size and each direction alone. Squeezing 3000 rows into
// 2 takes rows 750 and 2250, which need more than one byte of the numbering.
TEST(BitmapScaleTest, StretchesAndSqueezesEverySize) {
  struct Case {
    int from_w, from_h, to_w, to_h;
  } cases[] = {{1, 1, 5, 3}, {3, 1, 7, 2}, {100, 100, 1, 1}, {7, 5, 7, 5}, {2, 3000, 3, 2}};
  for (const Case& c : cases) {
    Bitmap bitmap = Numbered(c.from_w, c.from_h);
    BitmapScale(bitmap, c.to_w, c.to_h);
    ASSERT_EQ(bitmap.width, c.to_w);
    ASSERT_EQ(bitmap.height, c.to_h);
    for (int y = 0; y < c.to_h; ++y) {
      for (int x = 0; x < c.to_w; ++x) {
        // The source pixel whose span holds the target pixel's centre.
        const double cx = (x + 0.5) * c.from_w / c.to_w, cy = (y + 0.5) * c.from_h / c.to_h;
        // The cast rounds down, so a centre right on a border belongs to the pixel after it: from
        // 2 columns to 3, target column 1 has its centre at 1.5 * 2 / 3 = 1.0 and takes column 1.
        EXPECT_EQ(SourceColumn(bitmap, x, y), static_cast<int>(cx)) << c.from_w << " -> " << c.to_w;
        EXPECT_EQ(SourceRow(bitmap, x, y), static_cast<int>(cy)) << c.from_h << " -> " << c.to_h;
      }
    }
  }
}

TEST(BitmapScaleTest, PaletteAnd32BitSourcesGiveBlueGreenRedAndAZeroFourthByte) {
  Bitmap gray;
  ASSERT_TRUE(gray.Allocate(2, 1, 8));
  // Palette entries read 0xRRGGBB, while pixels are stored blue first: index 1, 0xA0B0C0, becomes
  // C0 B0 A0 and a zero.
  gray.palette = {0x112233, 0xA0B0C0};
  gray.Row(0)[0] = 1;
  gray.Row(0)[1] = 0;
  BitmapScale(gray, 2, 1);
  EXPECT_EQ(std::vector<unsigned char>(gray.Row(0), gray.Row(0) + 8),
            (std::vector<unsigned char>{0xC0, 0xB0, 0xA0, 0, 0x33, 0x22, 0x11, 0}));

  Bitmap wide;
  ASSERT_TRUE(wide.Allocate(1, 1, 32));
  const unsigned char pixel[] = {1, 2, 3, 255};
  std::copy(pixel, pixel + 4, wide.Row(0));
  // Even at an unchanged size the picture is rewritten, as the fourth byte must turn from 255 to
  // 0.
  BitmapScale(wide, 1, 1);
  EXPECT_EQ(std::vector<unsigned char>(wide.Row(0), wide.Row(0) + 4), (std::vector<unsigned char>{1, 2, 3, 0}));
}

TEST(BitmapScaleTest, AnEmptySourceLeavesTheTargetWhite) {
  // Never allocated, so there is no source pixel to take; the target must still get its full size.
  Bitmap empty;
  BitmapScale(empty, 2, 2);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(std::vector<unsigned char>(empty.Row(y), empty.Row(y) + 8),
              (std::vector<unsigned char>{255, 255, 255, 0, 255, 255, 255, 0}));
  }
}

TEST(BitmapScaleTest, BadSizesFailAndLeaveThePicture) {
  Bitmap bitmap = Numbered(4, 4);
  // The last size would need 70000 * 70000 * 4 = 19.6 billion bytes, more than 32 bits can count.
  const int sizes[][2] = {{0, 1}, {1, 0}, {-5, 5}, {70000, 70000}};
  for (const auto& s : sizes) {
    EXPECT_THROW(BitmapScale(bitmap, s[0], s[1]), Exception);
    EXPECT_EQ(bitmap.width, 4);
    // A finished scaling leaves 32 bits per pixel, so 24 shows that the source was not replaced
    // before the failure.
    EXPECT_EQ(bitmap.bits_per_pixel, 24);
  }
}

// 3 x 2 pixels at 8 bits: a colour table of the palette's entries and rows
// padded to 4 bytes, the bottom row first.
TEST(EncodeBmpTest, WritesAColourTableAndPaddedRowsAtEightBits) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(3, 2, 8));
  bitmap.palette = {0x010203, 0xFFEEDD};
  const unsigned char top[] = {0, 1, 1, 0x77}, bottom[] = {1, 0, 0, 0x77};  // 0x77: padding
  std::copy(top, top + 4, bitmap.Row(0));
  std::copy(bottom, bottom + 4, bitmap.Row(1));
  // The pixels start at 14 + 40 + 2 * 4 = 62, after both headers and two palette entries, and two
  // rows of 4 bytes bring the file to 70. The padding must come out as zero, not as the 0x77 held
  // in memory.
  const std::vector<unsigned char> expected{
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,                          //
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0,  //
      0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,                          //
      3, 2, 1, 0, 0xDD, 0xEE, 0xFF, 0,                                         // colour table
      1, 0, 0, 0, 0, 1, 1, 0,                                                  // rows
  };
  EXPECT_EQ(EncodeBmp(bitmap), expected);
}

}  // namespace
