// Damaged and hostile camera pictures: whatever libjpeg would patch up with a
// warning fails as a JPEG error, and so does a picture with more scans than a
// camera writes. Warnings about the file's wrapping stay harmless.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// jpeglib.h first: it decides which message numbers jerror.h makes.
#include <jpeglib.h>
#include <jerror.h>

#include "tests/snapshot/conversion/conversion_fixture.h"
#include "tests/support/text.h"

namespace {

using conversiontest::JpegError;

// The warnings that libjpeg's own full decode emits, in order; fatal errors
// end the list.
struct WarningTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf escape;
  std::vector<int>* codes;
};

std::vector<int> WarningsOf(const Bytes& jpeg) {
  std::vector<int> codes;
  jpeg_decompress_struct cinfo;
  WarningTrap trap;
  trap.codes = &codes;
  cinfo.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<WarningTrap*>(c->err)->escape, 1); };
  trap.mgr.emit_message = [](j_common_ptr c, int level) {
    if (level < 0) reinterpret_cast<WarningTrap*>(c->err)->codes->push_back(c->err->msg_code);
  };
  jpeg_create_decompress(&cinfo);
  if (setjmp(trap.escape) == 0) {
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // libjpeg's memory, as nothing with a destructor may lie in longjmp's way.
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return codes;
}

// The last code of the shortest length in the luminance AC table is taken out
// (with its symbol): every longer code then means something else.
Bytes RemoveHuffmanCode(Bytes jpeg) {
  for (size_t dht = FindMarker(jpeg, 0xC4); dht < jpeg.size(); dht = FindMarker(jpeg, 0xC4, dht + 2)) {
    size_t table = dht + 4;
    const size_t end = dht + SegmentLength(jpeg, dht);
    while (table < end) {
      size_t symbols = 0, before = 0;
      int shortest = 0;
      for (int length = 1; length <= 16; ++length) {
        const unsigned char n = jpeg[table + length];
        if (n > 0 && shortest == 0) {
          shortest = length;
          before = symbols + n - 1;
        }
        symbols += n;
      }
      if (jpeg[table] == 0x10) {
        jpeg[table + shortest]--;
        jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(table + 17 + before));
        const size_t length = SegmentLength(jpeg, dht) - 3;
        jpeg[dht + 2] = static_cast<unsigned char>(length >> 8);
        jpeg[dht + 3] = static_cast<unsigned char>(length);
        return jpeg;
      }
      table += 17 + symbols;
    }
  }
  ADD_FAILURE() << "no luminance AC table";
  return jpeg;
}

// The `n`th restart marker of the scan given another number, or taken out.
Bytes DamageRestartMarker(Bytes jpeg, int n, bool remove) {
  size_t at = FindMarker(jpeg, 0xDA);
  for (int seen = 0;; ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7 && ++seen == n) break;
  }
  if (remove) {
    jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2));
  } else {
    jpeg[at + 1] = static_cast<unsigned char>(0xD0 + (jpeg[at + 1] - 0xD0 + 4) % 8);
  }
  return jpeg;
}

// Bytes that belong to no segment, between the scan and EOI; more than the
// decoder may have read ahead into its bit buffer as if they were data.
Bytes JunkBeforeEnd(Bytes jpeg) {
  jpeg.insert(jpeg.end() - 2, 64, 0x5A);
  return jpeg;
}

int ScanCount(const Bytes& jpeg) {
  int scans = 0;
  for (size_t at = 0; (at = FindMarker(jpeg, 0xDA, at)) < jpeg.size(); at += 2) ++scans;
  return scans;
}

JpegSpec Noisy(bool progressive = false, bool full_precision = false, int restart = 0) {
  JpegSpec spec = NoisyPicture(64, 64);
  spec.progressive = progressive;
  spec.full_precision_scans = full_precision;
  spec.restart_interval = restart;
  return spec;
}

class DamageTest : public conversiontest::PictureTest {};

TEST_F(DamageTest, DamagedDataFailsWithTheWarningsNumberAndLeavesTheJpeg) {
  struct Case {
    const char* what;
    Bytes data;
    int code;
  } cases[] = {
      {"30 bits flipped in the scan", FlipBitsInScan(EncodeJpeg(Noisy()), 30), JWRN_EXTRANEOUS_DATA},
      {"a Huffman code removed", RemoveHuffmanCode(EncodeJpeg(Noisy())), JWRN_HUFF_BAD_CODE},
      {"a restart marker renumbered", DamageRestartMarker(EncodeJpeg(Noisy(false, false, 1)), 5, false),
       JWRN_MUST_RESYNC},
      // Its interval's data runs on into the next interval's.
      {"a restart marker taken out", DamageRestartMarker(EncodeJpeg(Noisy(false, false, 1)), 5, true),
       JWRN_EXTRANEOUS_DATA},
      {"junk between the scan and its end", JunkBeforeEnd(EncodeJpeg(Noisy())), JWRN_EXTRANEOUS_DATA},
      {"bits flipped in a progressive scan", FlipBitsInScan(EncodeJpeg(Noisy(true)), 30), JWRN_EXTRANEOUS_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> warnings = WarningsOf(c.data);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), c.code) << "libjpeg's first warning";
    WriteFile(jpeg_, c.data);
    EXPECT_EQ(FailureAt(100, 100), JpegError(c.code));
    ExpectPictureKeptAndNoBitmap(c.data);
  }
}

// An APP14 marker in place of the JFIF one, with a colour transform code that
// libjpeg does not know (it takes the data as YCbCr, which it is).
Bytes WithUnknownAdobeTransform(const Bytes& jpeg) {
  const size_t app0 = FindMarker(jpeg, 0xE0);
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(app0));
  out.insert(out.end(), {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 7});
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(app0 + SegmentLength(jpeg, app0)), jpeg.end());
  return out;
}

Bytes WithJfifVersion(Bytes jpeg, unsigned char major) {
  jpeg[FindMarker(jpeg, 0xE0) + 9] = major;
  return jpeg;
}

TEST_F(DamageTest, WarningsAboutTheWrappingOfGoodDataAreHarmless) {
  const Bytes clean = EncodeJpeg(Noisy());
  const Bytes expected = BitmapOf(clean, 40, 30);
  struct Case {
    const char* what;
    Bytes data;
    int code;
  } cases[] = {
      {"an unknown Adobe transform", WithUnknownAdobeTransform(clean), JWRN_ADOBE_XFORM},
      {"JFIF version 3", WithJfifVersion(clean, 3), JWRN_JFIF_MAJOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WarningsOf(c.data), std::vector<int>{c.code});
    EXPECT_TRUE(BitmapOf(c.data, 40, 30) == expected) << "the clean picture's bitmap";
    EXPECT_FALSE(Exists(jpeg_));
  }
}

// A scan repeated at full precision leaves the picture as it was, so libjpeg
// finds nothing wrong: only the number of scans tells.
TEST_F(DamageTest, PicturesOfMoreThan500ScansFailAtOnce) {
  const Bytes four_scans = EncodeJpeg(Noisy(true, true)), refined = EncodeJpeg(Noisy(true));
  ASSERT_EQ(ScanCount(four_scans), 4);
  const Bytes expected = BitmapOf(four_scans, 64, 64);
  struct Case {
    const char* what;
    Bytes data;
    std::string failure;  // "" when the picture converts
  } cases[] = {
      {"a normal progressive picture", refined, ""},
      {"500 scans", RepeatLastScan(four_scans, 496), ""},
      {"501 scans", RepeatLastScan(four_scans, 497), JpegError(JERR_BAD_PROGRESSION)},
      {"20000 scans", RepeatLastScan(four_scans, 19996), JpegError(JERR_BAD_PROGRESSION)},
      {"a refinement scan repeated", RepeatLastScan(refined, 5000), JpegError(JWRN_BOGUS_PROGRESSION)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(std::filesystem::path(bmp_));
    WriteFile(jpeg_, c.data);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureAt(64, 64), c.failure);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (c.failure.empty()) {
      if (c.data != refined) {
        EXPECT_TRUE(ReadFile(bmp_) == expected) << "the picture of the first four scans";
      }
      EXPECT_FALSE(Exists(jpeg_));
    } else {
      ExpectPictureKeptAndNoBitmap(c.data);
    }
  }
}

// A few bytes may claim billions of pixels, which libjpeg would make up once
// the data runs out (without a word where the data is arithmetic-coded).
TEST_F(DamageTest, PicturesLargerThanAnyCameraFailAtOnce) {
  const Bytes small = EncodeJpeg(Noisy());
  for (const auto& [width, height] : {std::pair{65500u, 65500u}, std::pair{8193u, 8192u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const Bytes claimed = WithSize(small, width, height);
    WriteFile(jpeg_, claimed);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureAt(100, 100), JpegError(JERR_IMAGE_TOO_BIG));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ExpectPictureKeptAndNoBitmap(claimed);
  }
}

}  // namespace
