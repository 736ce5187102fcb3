// Initialize in a process where the camera library is missing or lacks an
// entry point: run in a variant's folder, like the loader's test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot/PicGrab.h"
#include "tests/snapshot/loader/variant.h"
#include "tests/snapshot/worker/interface_fixture.h"

namespace {

class InitializeWithoutCamera : public HostFixture {};

TEST_F(InitializeWithoutCamera, Answers8AndStillStopsAndReleasesTheObject) {
  Configure();
  iQV3ClientInterface* intf = nullptr;
  EXPECT_EQ(Request(1, &intf), ierInitializationError);
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(Object(1), nullptr) << "the object was released";

  const std::string prefix = "Pixcatch interface: ";
  const std::vector<std::string> reports = Reports();
  if (Variant() == "absent") {
    ASSERT_EQ(reports.size(), 1u);
    const std::string start = prefix + "Library picgrab.dll not loaded: ";
    EXPECT_EQ(reports[0].compare(0, start.size(), start), 0) << reports[0];
  } else if (Variant() == "only_get_image") {
    EXPECT_EQ(reports, std::vector<std::string>{prefix + "The procedure entry point lastError could not be "
                                                         "located in the dynamic library picgrab.dll."});
  } else {
    FAIL() << "unknown variant " << Variant();
  }
  // Start line, then the destructor's two lines around the worker's stop.
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(". Interface initialized ver 4"), std::string::npos);
  EXPECT_NE(lines[1].find("> Destroy"), std::string::npos);
  EXPECT_NE(lines[2].find("< Destroy"), std::string::npos);
}

}  // namespace
