// Host threads call a live object while another host thread makes creation
// requests that replace the kept callback and add and remove objects.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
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

// Counts its own lives, from any thread.
std::atomic<int> race_created{0};
std::atomic<int> race_destroyed{0};
class Counting : public TCommonClientInterface {
 public:
  Counting(const tInterfaceClass& cls, int32_t aNumber) : TCommonClientInterface(cls, aNumber) {
    ++race_created;
  }
  ~Counting() override { ++race_destroyed; }
};

// One host thread asks for number 5 again and again while another drops
// references it was handed, often the last one: a lookup must never revive
// an object that is going away, nor lose one that is not.
TEST_F(FrameTest, ReleaseOfTheLastReferenceRacesWithLookups) {
  static constexpr tInterfaceClassOf<Counting> kClass{};
  InterfaceClass = &kClass;
  race_created = 0;
  race_destroyed = 0;
  std::mutex lock;
  std::condition_variable ready;
  std::deque<void*> handed;
  bool done = false;
  std::thread releaser([&] {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      ready.wait(guard, [&] { return done || !handed.empty(); });
      if (handed.empty()) return;
      void* intf = handed.front();
      handed.pop_front();
      guard.unlock();
      slots::Release(intf);
      guard.lock();
    }
  });
  int failed = 0;
  for (int i = 0; i < 100000; ++i) {
    void* intf = nullptr;
    if (Client(5, &intf) != ierOk || !intf) {
      ++failed;
      continue;
    }
    if (i % 2) {
      slots::Release(intf);  // this thread's release races the other's
      continue;
    }
    std::lock_guard<std::mutex> guard(lock);
    handed.push_back(intf);
    ready.notify_one();
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    ready.notify_one();
  }
  releaser.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(race_created.load(), 0);
  EXPECT_EQ(race_destroyed.load(), race_created.load());
  EXPECT_EQ(Listed(), 0u);
  KeepCallback(nullptr);
  EXPECT_EQ(host.RefCount(), 0);
}

}  // namespace
}  // namespace frametest
