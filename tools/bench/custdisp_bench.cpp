// Times the host's CustDispUpdate call on a live interface object while the
// object's worker is busy fetching and converting 1920x1080 camera pictures,
// to 640x480 bitmaps and to the default 100x100. The call only queues the
// text and signals, so it must return at once.
// Goal: the 99th percentile of its latency under 5 microseconds under Wine,
// under 2 natively (PIXCATCH_BENCH_GOAL_US, set by the build).
//
//   custdisp_bench [calls] [least pause between calls in microseconds]
//
// The calls keep a few texts queued, fewer than the queue's ring holds, so the
// worker never runs dry and every call is an ordinary one. Each call comes a
// random part of one picture's time after the worker took a text, so the
// calls fall on every stage of the worker's cycle. Two passes per size, each
// with an object of its own: the first in memory the process never had, the
// second in what the first one gave back, as in a host that has run for a
// while. A last pass, for comparison and without a goal, sends its calls
// without waiting for the worker: the queue outgrows its ring and the texts
// go on the heap. "unshared p99" is the same percentile for the call's queue
// steps (the lock, the ring, the signal) on a queue of the bench's that no
// worker touches: what those steps cost on this machine without a worker
// sharing them (timer ticks, other processes, a way gone cold while the
// bench waited). Whatever runs first after a wait pays for the cold way, so
// the two take turns: every other call is timed, and between them the
// unshared steps are timed in the call's place, the call following untimed.
// Sanitizer builds (the linux preset) add their own cost; for native figures
// build a plain release, e.g.
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target custdisp_bench -j8
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosttools/faults/faults_hooks.h"
#include "hosttools/host/StandInHost.h"
#include "snapshot/AutoResetEvent.h"
#include "snapshot/PixcatchInterface.h"
#include "snapshot/SenderThread.h"
#include "snapshot/TextQueue.h"
#include "tests/support/camera.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"
#include "tests/support/text.h"

namespace {

using Timer = std::chrono::steady_clock;

constexpr double kGoalMicroseconds = PIXCATCH_BENCH_GOAL_US;
// Texts the paced calls keep queued: well under what the queue's ring holds.
constexpr int32_t kQueued = 8;
const char16_t kText[] = u"<a><Order visit=\"70000\" orderIdent=\"4660\"/></a>";

double Micro(Timer::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Paced by spinning: a sleep this short is not kept on every system.
void SpinUntil(Timer::time_point end) {
  while (Timer::now() < end) {
  }
}

// The host call's own steps on a queue of the same make that no worker
// touches; it keeps as many texts as the worker's queue.
class UnsharedQueue {
 public:
  void Append(std::u16string_view text) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      texts_.PushInRing(text);
    }
    signal_.Set();
  }
  // Untimed: the oldest text out once kQueued are in.
  void Drain() {
    std::lock_guard<std::mutex> lock(lock_);
    if (texts_.size() >= static_cast<size_t>(kQueued)) texts_.PopFront(&taken_, &freed_);
  }

 private:
  std::mutex lock_;
  TextQueue texts_{TSenderThread::kRingTexts, TSenderThread::kLongestRingText, TSenderThread::kRingUnits};
  AutoResetEvent signal_;
  std::u16string taken_ = std::u16string(TSenderThread::kLongestRingText, u' ');
  TextQueue::HeapText freed_;
};

struct Pass {
  Pass(const char* aName, bool aPaced) : name(aName), paced(aPaced) {}
  const char* name;
  bool paced;  // waits for room among the queued texts
  std::vector<double> latency;  // microseconds, sorted; every other call
  std::vector<double> unshared;  // the same for the call's steps on an UnsharedQueue
  double elapsedMs = 0;
  int32_t pictures = 0;  // taken by the worker while the calls came
  static double Percentile(const std::vector<double>& v, int p) { return v[std::min(v.size() - 1, v.size() * p / 100)]; }
  double Percentile(int p) const { return Percentile(latency, p); }
};

// One object, its worker busy before the first timed call; the object is
// released at the end, which stops the worker after its current picture.
// The stand-in camera's calls are the texts the worker took.
bool Measure(hosttools::StandInHost& host, const Camera& camera, int32_t number, int calls,
             std::chrono::microseconds pause, Pass* pass) {
  int32_t version = CurrentInterfaceProtocolVersion;
  iQV3ClientInterface* intf = nullptr;
  if (GetQV3ClientInterface(&version, &host, number, &intf) != ierOk) return false;
  iQV3CustDispInterface* disp = nullptr;
  intf->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&disp));
  intf->_Release();
  if (!disp) return false;

  // Busy, with a few texts queued, and one picture's time known.
  const int32_t picturesBefore = camera.Calls();
  for (int32_t i = 0; i < kQueued; ++i) disp->CustDispUpdate(19, kText);
  while (camera.Calls() < picturesBefore + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int32_t sent = kQueued;

  std::minstd_rand random(number);
  pass->latency.clear();
  pass->unshared.clear();
  pass->latency.reserve(calls / 2 + 1);
  pass->unshared.reserve(calls / 2 + 1);
  UnsharedQueue unshared;
  const int32_t picturesStart = camera.Calls();
  const Timer::time_point start = Timer::now();
  Timer::time_point last = start - pause;
  for (int i = 0; i < calls; ++i) {
    Timer::time_point next = last + pause;
    if (pass->paced) {
      int32_t taken;
      while (sent - ((taken = camera.Calls()) - picturesBefore) >= kQueued)
        SpinUntil(Timer::now() + std::chrono::microseconds(50));
      const int32_t pictures = std::max(taken - picturesStart, 1);
      const Timer::duration picture = (Timer::now() - start) / pictures;
      next = std::max(next, Timer::now() + picture * static_cast<int>(random() % 1000) / 1000);
    }
    SpinUntil(next);
    const Timer::time_point before = Timer::now();
    if (i % 2 == 0) {
      disp->CustDispUpdate(19, kText);
      pass->latency.push_back(Micro(Timer::now() - before));
      unshared.Append(kText);
    } else {
      unshared.Append(kText);
      pass->unshared.push_back(Micro(Timer::now() - before));
      disp->CustDispUpdate(19, kText);
    }
    unshared.Drain();
    last = before;
    ++sent;
  }
  pass->elapsedMs = Micro(Timer::now() - start) / 1000;
  pass->pictures = camera.Calls() - picturesStart;
  disp->_Release();
  std::sort(pass->latency.begin(), pass->latency.end());
  std::sort(pass->unshared.begin(), pass->unshared.end());
  return true;
}

void Print(const char* size, const Pass& pass) {
  const double p99 = pass.Percentile(99);
  std::printf("%-8s %-17s %9.2f %9.2f %9.2f %12.2f %9d %8.1f   %s\n", size, pass.name, pass.Percentile(50), p99,
              pass.latency.back(), Pass::Percentile(pass.unshared, 99), pass.pictures,
              pass.pictures > 0 ? pass.elapsedMs / pass.pictures : 0.0,
              !pass.paced ? "-" : p99 < kGoalMicroseconds ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const auto pause = std::chrono::microseconds(argc > 2 ? std::max(0, std::atoi(argv[2])) : 100);

  std::optional<Camera> camera;
  try {
    camera.emplace();
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  const ScratchFolder folder;
  const std::u16string picture = folder / u"camera.jpg";
  WriteFile(picture, EncodeJpeg(CameraLikePicture(1920, 1080, 3)));

  hosttools::StandInHost host;
  host.str_own[1] = CodePage(folder / u"pictures");
  host.str_own[2] = CodePage(picture);
  InterfaceClass = &PixcatchInterfaceClass;

  struct Size {
    const char* name;
    int32_t width, height;  // 0: the host has no value, the default applies
    Pass passes[2];
  } sizes[] = {
      {"640x480", 640, 480, {{"1: fresh", true}, {"2: warm", true}}},
      {"100x100", 0, 0, {{"1: fresh", true}, {"2: warm", true}}},
  };
  Pass beyond{"beyond the ring", false};
  int32_t number = 0;
  bool measured = true;
  for (Size& size : sizes) {
    host.int_own.erase(3);
    host.int_own.erase(4);
    if (size.width > 0) {
      host.int_own[3] = size.width;
      host.int_own[4] = size.height;
    }
    for (Pass& pass : size.passes) measured = measured && Measure(host, *camera, ++number, calls, pause, &pass);
  }
  measured = measured && Measure(host, *camera, ++number, 10000, std::chrono::microseconds(100), &beyond);
  KeepCallback(nullptr);
  if (!measured) {
    std::printf("the interface object did not start\n");
    return 1;
  }

  // The error reports that the stand-in error library took: a failing
  // worker is not a busy one.
  const std::vector<std::string> reports = Reports();

  std::printf("CustDispUpdate while the worker converts 1920x1080 camera pictures: %d calls per pass,\n"
              "every other one timed, %d texts queued, at least %lld us apart;\n"
              "goal: p99 under %.0f us (under Wine 5, natively 2)\n\n",
              calls, kQueued, static_cast<long long>(pause.count()), kGoalMicroseconds);
  std::printf("%-8s %-17s %9s %9s %9s %12s %9s %8s   %s\n", "bitmap", "pass", "median us", "p99 us", "max us",
              "unshared p99", "pictures", "ms each", "goal");
  for (const Size& size : sizes)
    for (const Pass& pass : size.passes) Print(size.name, pass);
  std::printf("\nfor comparison, 10000 calls 100 us apart, the queue growing on the heap:\n");
  Print("100x100", beyond);
  if (!reports.empty())
    std::printf("\nthe worker reported %d failures, the first: %s\n", static_cast<int>(reports.size()),
                reports[0].c_str());
  return 0;
}
