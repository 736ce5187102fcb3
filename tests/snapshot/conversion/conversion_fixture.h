// What the conversion tests share: a scratch folder with the JPEG and the
// bitmap names of one picture, the message a failed conversion throws, and
// what a failure leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/Exception.h"
#include "snapshot/Main.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"
#include "tests/support/text.h"

namespace conversiontest {

// The message of the Exception that `convert` throws, or "" when none.
template <typename F>
std::u16string FailureOf(F convert) {
  try {
    convert();
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

inline std::string JpegError(int code) { return "JPEG error #" + std::to_string(code); }

class PictureTest : public ::testing::Test {
 protected:
  // Writes `jpeg` as the picture, converts it and answers the bitmap.
  Bytes BitmapOf(const Bytes& jpeg, int32_t width, int32_t height) {
    WriteFile(jpeg_, jpeg);
    ConvertJpegToBmp(jpeg_, width, height);
    return ReadFile(bmp_);
  }

  // The message of converting the picture to `width` x `height`, "" when it
  // converts.
  std::string FailureAt(int32_t width, int32_t height) {
    return Ascii(FailureOf([&] { ConvertJpegToBmp(jpeg_, width, height); }));
  }

  // After a failure: the picture as it was written, and no bitmap.
  void ExpectPictureKeptAndNoBitmap(const Bytes& jpeg) {
    EXPECT_TRUE(ReadFile(jpeg_) == jpeg) << "the JPEG stays as it was";
    EXPECT_FALSE(Exists(bmp_));
  }

  ScratchFolder folder_;
  const std::u16string jpeg_ = folder_ / u"1234_5.jpg";
  const std::u16string bmp_ = folder_ / u"1234_5.bmp";
};

}  // namespace conversiontest
