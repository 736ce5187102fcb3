// Several interface objects fed by several host threads at once, each object
// released while updates still arrive for it and the others. Bounded: the
// number of updates is fixed and every wait ends on a condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/snapshot/worker/interface_fixture.h"
#include "tests/support/camera.h"
#include "tests/support/faults.h"
#include "tests/support/text.h"

namespace {

constexpr int kObjects = 4;
constexpr int kThreads = 4;
constexpr int kRounds = 3;
// In this round the camera fails every call: the workers log and report from
// their threads at once.
constexpr int kFailingRound = 1;
// Updates one thread sends to one object, at most; every thread drops its
// reference to each object at its own point, so the last release of an
// object falls on a sending thread while the others go on sending.
constexpr int kUpdates = 40;

int ReleasePoint(int thread, int object) { return kUpdates * (1 + (thread + object) % kThreads) / kThreads; }

// A visit number no other update of the run uses; the order number is 0.
int Visit(int round, int object, int thread, int update) {
  return ((round * kObjects + object) * kThreads + thread) * kUpdates + update;
}

std::u16string Text(int visit) {
  const std::string s = "<a><Order visit=\"" + std::to_string(visit) + "\" orderIdent=\"0\"/></a>";
  return std::u16string(s.begin(), s.end());
}

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class WorkerStressTest : public InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    Configure();
    host.int_own[3] = 8;  // small bitmaps: the work is in the handover, not the pixels
    host.int_own[4] = 8;
  }

  // The file names in the picture folder.
  std::vector<std::string> Pictures() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder / u"pictures")))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(WorkerStressTest, ObjectsReleasedWhileUpdatesArriveStopTheirWorkersAndLeaveNothing) {
  std::set<std::string> expected;  // bitmaps that may appear
  int32_t failures = 0;
  int32_t sent = 0;  // updates of situation 19
  for (int round = 0; round < kRounds; ++round) {
    const bool failing = round == kFailingRound;
    camera.Fail(failing ? 5 : 0, failing ? "Camera busy" : "");
    const int32_t callsBefore = camera.Calls();
    // The host's creation requests, one after the other on one thread.
    iQV3ClientInterface* created[kObjects] = {};
    iQV3CustDispInterface* held[kThreads][kObjects] = {};
    for (int o = 0; o < kObjects; ++o) {
      ASSERT_EQ(Request(o + 1, &created[o]), ierOk);
      // Read by the destructor only, on whichever thread releases last;
      // every release is ordered after this write.
      Object(o + 1)->StopPollMilliseconds = 2;
      for (int t = 0; t < kThreads; ++t)
        ASSERT_EQ(created[o]->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&held[t][o])), 0);
    }
    for (int t = 0; t < kThreads; ++t)
      for (int o = 0; o < kObjects; ++o) {
        sent += ReleasePoint(t, o);
        for (int i = 0; i < ReleasePoint(t, o) && !failing; ++i)
          expected.insert(std::to_string(Visit(round, o, t, i)) + "_0.bmp");
      }

    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
      senders.emplace_back([&, t] {
        for (int i = 0; i < kUpdates; ++i) {
          for (int o = 0; o < kObjects; ++o) {
            iQV3CustDispInterface*& disp = held[t][o];
            if (!disp) continue;
            if (i == ReleasePoint(t, o)) {
              disp->_Release();
              disp = nullptr;
              continue;
            }
            disp->CustDispUpdate(19, Text(Visit(round, o, t, i)).c_str());
            disp->CustDispUpdate(18 + 2 * (i % 2), u"<a/>");  // other situations queue nothing
          }
          // Paced, so that updates keep arriving while workers convert.
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (iQV3CustDispInterface*& disp : held[t])
          if (disp) disp->_Release();
      });
    // The creation references go while the senders are at work.
    for (iQV3ClientInterface* intf : created) intf->_Release();
    for (std::thread& sender : senders) sender.join();

    for (tInterfaceCommon* obj : AllInterfaces()) ASSERT_EQ(obj, nullptr) << "an object outlived its references";
    // "< Destroy" is written after the worker has stopped and been destroyed.
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, ". Interface initialized ver 4"), size_t(kObjects) * (round + 1));
    EXPECT_EQ(Count(lines, "> Destroy"), size_t(kObjects) * (round + 1));
    ASSERT_EQ(Count(lines, "< Destroy"), size_t(kObjects) * (round + 1));
    if (failing) failures = camera.Calls() - callsBefore;
  }

  // Each text a worker took became its bitmap, or, with the camera failing,
  // one log line and one report; texts still queued at a stop were dropped.
  // Nothing half-done stays behind.
  EXPECT_GT(failures, 0);
  EXPECT_EQ(Count(LogLines(), "): (5) Camera busy"), size_t(failures));
  const std::vector<std::string> reports = Reports();
  EXPECT_EQ(reports.size(), size_t(failures));
  EXPECT_EQ(Count(reports, "Bitmap Scale: Cannot open file"), reports.size());
  const std::vector<std::string> pictures = Pictures();
  EXPECT_EQ(pictures.size(), size_t(camera.Calls() - failures));
  for (const std::string& name : pictures) EXPECT_EQ(expected.count(name), 1u) << name;
  // Every update reached the camera or was counted as dropped.
  int32_t dropped = 0;
  for (const std::string& line : LogLines()) {
    const std::string::size_type at = line.find(" queued texts dropped");
    if (at != std::string::npos) dropped += std::stoi(line.substr(0, at));
  }
  EXPECT_EQ(camera.Calls() + dropped, sent);

  EXPECT_EQ(host.RefCount(), 1) << "only the frame's kept callback";
  KeepCallback(nullptr);
  EXPECT_EQ(host.RefCount(), 0);
}

}  // namespace
