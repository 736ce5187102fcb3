// The stand-in faults32 itself: its error log, its log files and its record
// per thread, which the bridge relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "errors/errors.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class StandIn : public FaultsTest {
 protected:
  // Runs before folder_ is destroyed, so the error log setting is replaced while the scratch
  // folder still exists.
  void TearDown() override {
    FaultsSetErrorLog("");
    FaultsTest::TearDown();
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ScratchFolder folder_;
  // Initialised from folder_, so it must stay declared after it.
  const fs::path& dir_ = folder_.Root();
};

TEST_F(StandIn, WritesOneLinePerReportAndLogLinesToTheNamedFile) {
  const fs::path errors = dir_ / "errors.log";
  FaultsSetErrorLog(errors.string().c_str());
  ProcessError(101, ToShortString("Pixcatch interface: it broke"), 5);
  const std::string report = Read(errors);
  // Searched for rather than compared whole, so whatever precedes the number is left unchecked.
  EXPECT_NE(report.find(" 101 5 Pixcatch interface: it broke | \n"), std::string::npos) << report;
  // The first newline is also the last character, so there is exactly one line. An empty report
  // would pass this check alone, but the search above rules that out.
  EXPECT_EQ(report.find('\n'), report.size() - 1);

  const fs::path own = dir_ / "own.log";
  const ShortString name = ToShortString(own.string());
  SetLogFileInfo(lgUser2, &name, 1048576, 65536);
  OutStringToLog(lgUser2, "first");
  OutStringToLog(lgUser2, "second");
  OutStringToLog(lgUser1, "elsewhere");  // no file for this kind
  EXPECT_EQ(Read(own), "first\nsecond\n");
}

TEST_F(StandIn, KeepsOneRecordPerThread) {
  FaultsRaiseWhen("raise", 21, "from main");
  tErrorInfo* mine = GetErrorInfoPtr();
  tErrorInfo* theirs = nullptr;
  // The thread has ended by the time of the comparison, so theirs is only compared, not
  // dereferenced.
  std::thread([&] { theirs = GetErrorInfoPtr(); }).join();
  EXPECT_NE(mine, theirs);

  // The message equals the armed word, so the call throws, and this thread's record then holds the
  // armed 21 and its text instead of the 101 passed in.
  EXPECT_THROW(ProcessError(101, ToShortString("raise"), 0), ProcessErrorException);
  EXPECT_EQ(+mine->FLastError, 21);
  EXPECT_EQ(mine->FLastErrorMessage.View(), "from main");
}

TEST_F(StandIn, KeepsTheLatestCallsCountsTheOthersAndFreesThemOnReset) {
  const int32_t extra = 5;
  // Each call's text is its number, so the texts show which calls were dropped: 0 to 4 are gone,
  // index 0 holds "5" and the last index holds kFaultsKeptCalls + 4.
  for (int32_t i = 0; i < kFaultsKeptCalls + extra; ++i) OutStringToLog(lgUser1, std::to_string(i).c_str());
  EXPECT_EQ(FaultsCallCount(), kFaultsKeptCalls);
  EXPECT_EQ(FaultsDroppedCalls(), extra);
  EXPECT_EQ(FaultsHeldCalls(), kFaultsKeptCalls) << "no more memory than the kept calls need";
  FaultsCall call;
  ASSERT_EQ(FaultsGetCall(0, &call), 1);
  EXPECT_STREQ(call.text, std::to_string(extra).c_str()) << "the oldest kept";
  ASSERT_EQ(FaultsGetCall(kFaultsKeptCalls - 1, &call), 1);
  EXPECT_STREQ(call.text, std::to_string(kFaultsKeptCalls + extra - 1).c_str());
  // One index past the last kept call answers 0.
  EXPECT_EQ(FaultsGetCall(kFaultsKeptCalls, &call), 0);

  FaultsReset();
  EXPECT_EQ(FaultsCallCount(), 0);
  EXPECT_EQ(FaultsDroppedCalls(), 0);
  EXPECT_EQ(FaultsHeldCalls(), 0);
  // Recording starts again at index 0 after a reset.
  OutStringToLog(lgUser1, "after");
  ASSERT_EQ(FaultsGetCall(0, &call), 1);
  EXPECT_STREQ(call.text, "after");
}

}  // namespace
