// Run once per variant of the camera library, in that variant's folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosttools/faults/faults_hooks.h"
#include "snapshot/PicGrab.h"
#include "tests/snapshot/loader/variant.h"
#include "tests/support/faults.h"

namespace {

const std::string kPrefix = "Pixcatch interface: ";
std::string Missing(const std::string& entry) {
  return kPrefix + "The procedure entry point " + entry + " could not be located in the dynamic library picgrab.dll.";
}

TEST(PicGrabLoader, AnswersAndReportsForThisVariant) {
  FaultsReset();
  const bool loaded = LoadPicGrabLibrary();
  const std::vector<std::string> reports = Reports();

  if (Variant() == "both") {
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(reports.empty());
    const void* image = LoadedEntryPoints().getImageByURI;
    const void* text = LoadedEntryPoints().lastError;
    ASSERT_NE(image, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(LoadPicGrabLibrary());
    EXPECT_EQ(LoadedEntryPoints().getImageByURI, image);
    EXPECT_EQ(LoadedEntryPoints().lastError, text);
    EXPECT_TRUE(Reports().empty());
  } else if (Variant() == "absent" || Variant() == "not_a_library") {
    EXPECT_FALSE(loaded);
    ASSERT_EQ(reports.size(), 1u);
    const std::string start = kPrefix + "Library picgrab.dll not loaded: ";
    EXPECT_EQ(reports[0].compare(0, start.size(), start), 0) << reports[0];
    EXPECT_GT(reports[0].size(), start.size()) << "the system's text is missing";
    EXPECT_NE(reports[0].back(), '.');
    EXPECT_EQ(LoadedEntryPoints().getImageByURI, nullptr);
    EXPECT_EQ(LoadedEntryPoints().lastError, nullptr);
  } else if (Variant() == "only_last_error") {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(reports, std::vector<std::string>{Missing("getImageByURI")});
    EXPECT_EQ(LoadedEntryPoints().getImageByURI, nullptr);
    EXPECT_NE(LoadedEntryPoints().lastError, nullptr);
  } else if (Variant() == "only_get_image") {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(reports, std::vector<std::string>{Missing("lastError")});
    EXPECT_NE(LoadedEntryPoints().getImageByURI, nullptr);
    EXPECT_EQ(LoadedEntryPoints().lastError, nullptr);
  } else if (Variant() == "neither" || Variant() == "wrong_case") {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(reports, (std::vector<std::string>{Missing("getImageByURI"), Missing("lastError")}));
    EXPECT_EQ(LoadedEntryPoints().getImageByURI, nullptr);
    EXPECT_EQ(LoadedEntryPoints().lastError, nullptr);
  } else {
    FAIL() << "unknown variant " << Variant();
  }
}

}  // namespace
