// Host threads call a live object while another host thread makes creation
// requests that replace the kept callback and add and remove objects.
#include <atomic>
#include <thread>
#include <vector>

#include "tests/frame/frame_fixture.h"

namespace frametest {
namespace {

TEST_F(FrameTest, CallsOnObjectsRaceWithRequests) {
  hosttools::StandInHost other;
  host.int_own[1] = 10;
  other.int_own[1] = 20;
  void* live = nullptr;
  ASSERT_EQ(Client(1, &live), ierOk);
  TestInterface* object = Object(live);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        const int32_t v = object->GetIntOwnParameter(1, 0);
        if (v != 10 && v != 20) ++bad;
        HostString str = nullptr;
        slots::Stdcall<void>(live, 12, iiNumber, &str);
      }
    });
  for (int i = 0; i < 400; ++i) {
    void* intf = nullptr;
    ASSERT_EQ(Client(2 + i % 3, &intf, 11, i % 2 ? &other : &host), ierOk);
    void* again = nullptr;
    ASSERT_EQ(Client(1, &again, 11, i % 2 ? &host : &other), ierOk);
    slots::Release(again);
    slots::Release(intf);
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(knobs.initialized, 401);
  slots::Release(live);
  KeepCallback(nullptr);
  EXPECT_EQ(other.RefCount(), 0);
}

}  // namespace
}  // namespace frametest
