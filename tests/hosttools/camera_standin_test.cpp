// The stand-in camera itself, called through the entry point the library
// finds in it.
#include <gtest/gtest.h>

#include "snapshot/PicGrab.h"
#include "tests/support/camera.h"
#include "tests/support/files.h"

namespace {

TEST(CameraStandIn, AnEmptyPictureArrivesAsAnEmptyFile) {
  Camera camera;
  camera.Reset();
  ASSERT_TRUE(LoadPicGrabLibrary());
  ScratchFolder folder;
  const std::u16string source = folder / u"camera.jpg", target = folder / u"1_0.jpg";
  WriteFile(source, Bytes{});
  std::u16string errorText;
  EXPECT_EQ(GrabPicture(source, target, &errorText), 0);
  ASSERT_TRUE(Exists(target));
  EXPECT_TRUE(ReadFile(target).empty());
}

}  // namespace
