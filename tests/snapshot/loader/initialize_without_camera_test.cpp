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
  ExpectRefused(ierInitializationError);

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
  ExpectStartAndDestroyLines();
}

}  // namespace
