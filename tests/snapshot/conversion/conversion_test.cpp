// ConvertJpegToBmp end to end: JPEG files made with libjpeg, BMP files read
// back byte by byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <jerror.h>

#include <set>
#include <string>

#include "platform/env.h"
#include "tests/snapshot/conversion/conversion_fixture.h"
#include "tests/support/text.h"

namespace {

using conversiontest::JpegError;

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The BGRX pixel at (x, y), y counted from the top, of a 32-bit BMP file.
Bytes PixelOf(const Bytes& bmp, int x, int y) {
  const int width = static_cast<int>(Le32(bmp, 18)), height = static_cast<int>(Le32(bmp, 22));
  const size_t at = Le32(bmp, 10) + static_cast<size_t>(height - 1 - y) * width * 4 + x * 4;
  return Bytes(bmp.begin() + at, bmp.begin() + at + 4);
}

class ConvertTest : public conversiontest::PictureTest {};

// Four flat blocks, 3 x 2 target: columns 2, 8, 13 and rows 4, 12 of the
// source, i.e. left, right, right over top, bottom. Rows stored bottom-up.
TEST_F(ConvertTest, WritesTheBmpFileByteForByteAndDeletesTheJpeg) {
  const Bytes top_left{10, 20, 30}, top_right{200, 100, 50}, bottom_left{1, 2, 3}, bottom_right{250, 240, 230};
  WriteFile(jpeg_, EncodeJpeg(BlockPicture(16, 16, 3, [&](int bx, int by) {
              return by == 0 ? (bx == 0 ? top_left : top_right) : (bx == 0 ? bottom_left : bottom_right);
            })));

  ConvertJpegToBmp(jpeg_, 3, 2);

  const Bytes expected{
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                         // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 24, 0, 0, 0,  // info header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                         //
      3, 2, 1, 0, 230, 240, 250, 0, 230, 240, 250, 0,                          // bottom row
      30, 20, 10, 0, 50, 100, 200, 0, 50, 100, 200, 0,                         // top row
  };
  EXPECT_EQ(ReadFile(bmp_), expected);
  EXPECT_FALSE(Exists(jpeg_));
}

TEST_F(ConvertTest, A640x480PictureBecomes100x100At32BitsAndReplacesAnOlderBmp) {
  WriteFile(bmp_, Bytes(5000, 0xAB));
  WriteFile(jpeg_, EncodeJpeg(NoisyPicture(640, 480)));

  ConvertJpegToBmp(jpeg_, 100, 100);

  const Bytes bmp = ReadFile(bmp_);
  ASSERT_EQ(bmp.size(), 54u + 100 * 400);
  EXPECT_EQ(Le32(bmp, 18), 100u);
  EXPECT_EQ(Le32(bmp, 22), 100u);
  EXPECT_EQ(bmp[28], 32);
  for (int i = 0; i < 100 * 100; ++i) ASSERT_EQ(bmp[54 + 4 * i + 3], 0) << "pixel " << i;
  EXPECT_FALSE(Exists(jpeg_));
}

TEST_F(ConvertTest, EverySourcePixelOfA50x50PictureBecomesA2x2Block) {
  // 7 x 7 blocks of distinct colours; the last ones are partly outside.
  auto colour_of = [](int bx, int by) {
    return Bytes{static_cast<unsigned char>(bx * 30), static_cast<unsigned char>(by * 30), 99};
  };
  WriteFile(jpeg_, EncodeJpeg(BlockPicture(50, 50, 3, colour_of)));

  ConvertJpegToBmp(jpeg_, 100, 100);

  const Bytes bmp = ReadFile(bmp_);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const Bytes rgb = colour_of(x / 2 / 8, y / 2 / 8);
      ASSERT_EQ(PixelOf(bmp, x, y), (Bytes{rgb[2], rgb[1], rgb[0], 0})) << x << "," << y;
    }
  }
}

TEST(ConvertNamingTest, TheBmpTakesTheJpegsNameWithItsExtensionReplaced) {
  ScratchFolder scratch;
  std::filesystem::create_directory(std::filesystem::path(scratch / u"pictures.d"));
  const std::u16string folder = scratch / u"pictures.d/";
  const Bytes jpeg = EncodeJpeg(FlatPicture(8, 8, {1, 2, 3}));
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"1234_5.jpg", u"1234_5.bmp"}, {u"1234_5.x.jpeg", u"1234_5.x.bmp"}, {u"1234_6", u"1234_6.bmp"}};
  for (const auto& [from, to] : cases) {
    WriteFile(folder + from, jpeg);
    ConvertJpegToBmp(folder + from, 2, 2);
    EXPECT_TRUE(Exists(folder + to)) << Ascii(to);
    EXPECT_FALSE(Exists(folder + from)) << Ascii(from);
  }
}

// Rows and columns that the stretch drops need not be decoded in full; the
// ones it takes are the full decode's, for every sampling of the colours.
TEST_F(ConvertTest, TakesThePixelsOfTheFullDecode) {
  struct Case {
    int width, height, luma_h, luma_v;
    bool progressive;
    int to_w, to_h;
  } cases[] = {
      {640, 480, 2, 2, false, 100, 100}, {333, 251, 2, 2, false, 97, 13}, {333, 251, 1, 2, false, 50, 60},
      {333, 251, 2, 1, false, 50, 60},   {256, 200, 1, 1, false, 9, 7},   {640, 480, 2, 2, true, 100, 100},
      {37, 29, 2, 2, false, 100, 100},   {1, 300, 1, 2, false, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.luma_h << "x" << c.luma_v
                                    << (c.progressive ? " progressive" : ""));
    JpegSpec spec = NoisyPicture(c.width, c.height);
    spec.luma_h = c.luma_h;
    spec.luma_v = c.luma_v;
    spec.progressive = c.progressive;
    const Bytes jpeg = EncodeJpeg(spec);
    int width = 0, height = 0;
    const Bytes full = DecodeBgr(jpeg, &width, &height);
    const Bytes bmp = BitmapOf(jpeg, c.to_w, c.to_h);
    for (int y = 0; y < c.to_h; ++y) {
      for (int x = 0; x < c.to_w; ++x) {
        const size_t sx = (2 * x + 1) * static_cast<size_t>(width) / (2 * c.to_w);
        const size_t sy = (2 * y + 1) * static_cast<size_t>(height) / (2 * c.to_h);
        const unsigned char* p = full.data() + (sy * width + sx) * 3;
        ASSERT_EQ(PixelOf(bmp, x, y), (Bytes{p[0], p[1], p[2], 0})) << x << "," << y;
      }
    }
  }
}

// The one-pass quantizer's 236 levels: 6 lies between the levels 5 and 7, 19
// between 18 and 20, and each dithers into both.
TEST_F(ConvertTest, GrayPicturesGoThroughThe236LevelPalette) {
  struct Case {
    unsigned char gray;
    std::set<unsigned char> levels;
  } cases[] = {{6, {5, 7}}, {19, {18, 20}}, {0, {0}}, {255, {255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.gray});
    const Bytes bmp = BitmapOf(EncodeJpeg(FlatPicture(32, 32, {c.gray})), 32, 32);
    EXPECT_EQ(Le32(bmp, 10), 54u) << "no colour table at 32 bits per pixel";
    EXPECT_EQ(bmp[28], 32);
    std::set<unsigned char> seen;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const Bytes p = PixelOf(bmp, x, y);
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 0);
        seen.insert(p[0]);
      }
    }
    EXPECT_EQ(seen, c.levels);
  }
}

TEST_F(ConvertTest, CmykPicturesTakeRedCTimesKOver255AndSoOn) {
  struct Case {
    Bytes cmyk, bgrx;
  } cases[] = {
      {{200, 100, 50, 128}, {50 * 128 / 255, 100 * 128 / 255, 200 * 128 / 255, 0}},
      {{255, 255, 255, 255}, {255, 255, 255, 0}},
      {{255, 0, 77, 0}, {0, 0, 0, 0}},
      {{13, 254, 1, 254}, {0, 253, 12, 0}},
  };
  for (const Case& c : cases) {
    const Bytes bmp = BitmapOf(EncodeJpeg(FlatPicture(16, 16, c.cmyk)), 5, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) ASSERT_EQ(PixelOf(bmp, x, y), c.bgrx) << int{c.cmyk[0]};
    }
  }
}

TEST_F(ConvertTest, YCbCrPicturesDecodeToTheirColours) {
  JpegSpec spec = FlatPicture(64, 48, {90, 90, 90});  // gray survives YCbCr exactly
  spec.rgb_colour_space = false;
  EXPECT_EQ(PixelOf(BitmapOf(EncodeJpeg(spec), 10, 10), 9, 9), (Bytes{90, 90, 90, 0}));
}

// Damaged, cut, empty and overclaiming pictures: the JPEG stays as it was and no
// BMP file appears.
TEST_F(ConvertTest, BadPicturesFailAsJpegErrorsAndLeaveTheJpeg) {
  const Bytes good = EncodeJpeg(NoisyPicture(64, 64)), large = EncodeJpeg(NoisyPicture(640, 480));
  // 8 x 8 pictures whose frame header claims 8192 x 8192 pixels, the most a
  // picture may have.
  auto claiming_huge = [](bool progressive) {
    JpegSpec spec = FlatPicture(8, 8, {1, 2, 3});
    spec.progressive = progressive;
    return WithSize(EncodeJpeg(spec), 8192, 8192);
  };
  struct Case {
    const char* what;
    Bytes data;
    std::set<std::string> messages;
    int32_t to = 100;  // the target's width and height
  } cases[] = {
      {"empty", {}, {JpegError(JERR_INPUT_EMPTY)}},
      {"junk", Bytes(300, 'x'), {JpegError(JERR_NO_SOI)}},
      {"cut in the header", Bytes(good.begin(), good.begin() + 100), {JpegError(JWRN_JPEG_EOF)}},
      {"cut in the scan", Bytes(good.begin(), good.begin() + good.size() / 2), {JpegError(JWRN_JPEG_EOF)}},
      // 1 x 1 takes row 240 only: the rows around it are dropped, not decoded.
      {"cut in dropped rows", Bytes(large.begin(), large.begin() + large.size() * 3 / 10), {JpegError(JWRN_JPEG_EOF)}, 1},
      {"cut after the rows taken", Bytes(large.begin(), large.begin() + large.size() * 8 / 10),
       {JpegError(JWRN_JPEG_EOF)}, 1},
      {"two components", EncodeJpeg(FlatPicture(8, 8, {1, 2})), {JpegError(JERR_CONVERSION_NOTIMPL)}},
      {"8192 x 8192 claimed", claiming_huge(false), {JpegError(JWRN_HIT_MARKER)}},  // the scan ends at EOI
      // Over the decoder's memory bound; a 32-bit build runs out of room first.
      {"8192 x 8192 progressive", claiming_huge(true),
       {JpegError(JERR_NO_BACKING_STORE), JpegError(JERR_OUT_OF_MEMORY)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(jpeg_, c.data);
    EXPECT_THAT(c.messages, testing::Contains(FailureAt(c.to, c.to)));
    ExpectPictureKeptAndNoBitmap(c.data);
  }
}

TEST_F(ConvertTest, TargetSizesOfZeroOrLessOrTooLargeFailBeforeAnyFileIsTouched) {
  const Bytes jpeg = EncodeJpeg(FlatPicture(8, 8, {1, 2, 3}));
  struct Case {
    int32_t width, height;
    std::u16string message;
  } cases[] = {
      {0, 100, u"Invalid bitmap size 0 x 100"},
      {100, -1, u"Invalid bitmap size 100 x -1"},
      {INT32_MIN, INT32_MIN, u"Invalid bitmap size -2147483648 x -2147483648"},
      {100000, 100000, u"Not enough memory for a bitmap of 100000 x 100000 pixels"},
      {INT32_MAX, 1, u"Not enough memory for a bitmap of 2147483647 x 1 pixels"},
  };
  for (const Case& c : cases) {
    WriteFile(jpeg_, jpeg);
    EXPECT_EQ(FailureAt(c.width, c.height), Ascii(c.message));
    ExpectPictureKeptAndNoBitmap(jpeg);
  }
}

TEST_F(ConvertTest, AMissingJpegFailsToOpenAndLeavesAnOlderBmpAlone) {
  WriteFile(bmp_, {1, 2, 3});
  const std::string message = FailureAt(100, 100);
  const std::string prefix = Ascii(u"Cannot open file \"" + jpeg_ + u"\". ");
  ASSERT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_GT(message.size(), prefix.size()) << "the system's text follows";
  EXPECT_EQ(ReadFile(bmp_), (Bytes{1, 2, 3}));
}

TEST_F(ConvertTest, ABmpPathThatCannotBeCreatedFailsAndLeavesTheJpeg) {
  std::filesystem::create_directory(std::filesystem::path(bmp_));
  const Bytes jpeg = EncodeJpeg(FlatPicture(8, 8, {1, 2, 3}));
  WriteFile(jpeg_, jpeg);
  const std::string message = FailureAt(100, 100);
  const std::string prefix = Ascii(u"Cannot create file \"" + bmp_ + u"\". ");
  ASSERT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_GT(message.size(), prefix.size());
  EXPECT_EQ(ReadFile(jpeg_), jpeg);
}

// Another party's open files: a JPEG still being written cannot be read, a
// BMP held open cannot be replaced.
TEST_F(ConvertTest, FilesHeldOpenByAnotherPartyAreRefused) {
  const Bytes jpeg = EncodeJpeg(FlatPicture(8, 8, {1, 2, 3}));
  uint32_t error = 0;
  {
    platform::File writer;
    ASSERT_TRUE(platform::File::CreateForWriting(jpeg_, &writer, &error));
    ASSERT_TRUE(writer.WriteAll(jpeg.data(), jpeg.size(), &error));
    EXPECT_EQ(FailureAt(10, 10).substr(0, 17), "Cannot open file ");
    EXPECT_FALSE(Exists(bmp_));
  }
  WriteFile(bmp_, {4, 5, 6});
  {
    platform::File reader;
    ASSERT_TRUE(platform::File::OpenForReading(bmp_, &reader, &error));
    EXPECT_EQ(FailureAt(10, 10).substr(0, 19), "Cannot create file ");
    EXPECT_EQ(ReadFile(jpeg_), jpeg);
  }
  EXPECT_EQ(ReadFile(bmp_), (Bytes{4, 5, 6}));
  // Other readers are welcome while the conversion reads.
  platform::File reader;
  ASSERT_TRUE(platform::File::OpenForReading(jpeg_, &reader, &error));
  ConvertJpegToBmp(jpeg_, 10, 10);
  EXPECT_EQ(ReadFile(bmp_).size(), 54u + 10 * 40);
}

}  // namespace
