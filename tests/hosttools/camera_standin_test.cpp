// The stand-in camera itself, called through the entry point the library
// finds in it.
#include <gtest/gtest.h>

#include "snapshot/PicGrab.h"
#include "tests/support/camera.h"
#include "tests/support/files.h"
#include "tests/support/text.h"

namespace {

TEST(CameraStandIn, AnEmptyPictureArrivesAsAnEmptyFile) {
  Camera camera;
  camera.Reset();
  ASSERT_TRUE(LoadPicGrabLibrary());
  ScratchFolder folder;
  const std::u16string source = folder / u"camera.jpg", target = folder / u"1_0.jpg";
  WriteFile(source, Bytes{});
  EXPECT_EQ(getImageByURI.load()(CodePage(source).c_str(), CodePage(target).c_str()), 0);
  ASSERT_TRUE(Exists(target));
  EXPECT_TRUE(ReadFile(target).empty());
}

}  // namespace
