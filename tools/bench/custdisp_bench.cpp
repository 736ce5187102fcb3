// Times the host's CustDispUpdate call on a live interface object while the
// object's worker is busy fetching and converting large camera pictures. The
// call only queues the text and signals, so it must return at once.
// Goal: the 99th percentile of its latency under 20 microseconds.
//
//   custdisp_bench [calls] [pause between calls in microseconds]
//
// The calls come far faster than the worker converts, so the queue grows by
// about one text per call. Two passes, each with an object of its own:
// in the first the queue grows into memory the process never had, and some
// calls pay for fresh pages; the second finds the pages that the first one's
// dropped queue gave back, as in a host that has run for a while. The goal is
// judged on the second. Sanitizer builds (the linux preset) add their own
// cost; for native figures build a plain release, e.g.
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target custdisp_bench -j8
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hosttools/faults/faults_hooks.h"
#include "hosttools/host/StandInHost.h"
#include "platform/env.h"
#include "snapshot/PicGrab.h"
#include "snapshot/PixcatchInterface.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"
#include "tests/support/text.h"

namespace {

using Timer = std::chrono::steady_clock;

constexpr double kGoalMicroseconds = 20;
const char16_t kText[] = u"<a><Order visit=\"70000\" orderIdent=\"4660\"/></a>";

double Micro(Timer::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Pictures the stand-in camera has delivered so far.
int32_t (*CameraCalls())() {
  void* library = platform::LoadLibraryByName(DllName, nullptr);
  void* entry = library ? platform::FindEntryPoint(library, "picgrab_calls") : nullptr;
  return reinterpret_cast<int32_t (*)()>(entry);
}

struct Pass {
  std::vector<double> latency;  // microseconds, sorted
  double elapsedMs = 0;
  int32_t pictures = 0;  // finished by the worker while the calls came
  double Percentile(int p) const { return latency[std::min(latency.size() - 1, latency.size() * p / 100)]; }
};

// One object, its worker busy before the first timed call; the object is
// released at the end, which stops the worker after its current picture.
bool Measure(hosttools::StandInHost& host, int32_t number, int calls, std::chrono::microseconds pause, Pass* pass) {
  int32_t version = CurrentInterfaceProtocolVersion;
  iQV3ClientInterface* intf = nullptr;
  if (GetQV3ClientInterface(&version, &host, number, &intf) != ierOk) return false;
  iQV3CustDispInterface* disp = nullptr;
  intf->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&disp));
  intf->_Release();
  int32_t (*cameraCalls)() = CameraCalls();
  if (!disp || !cameraCalls) {
    if (disp) disp->_Release();
    return false;
  }

  const int32_t picturesBefore = cameraCalls();
  disp->CustDispUpdate(19, kText);
  while (cameraCalls() == picturesBefore) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  pass->latency.assign(calls, 0);
  const int32_t picturesStart = cameraCalls();
  const Timer::time_point start = Timer::now();
  Timer::time_point next = start;
  for (int i = 0; i < calls; ++i) {
    // Paced by spinning: a sleep this short is not kept on every system.
    while (Timer::now() < next) {
    }
    const Timer::time_point before = Timer::now();
    disp->CustDispUpdate(19, kText);
    pass->latency[i] = Micro(Timer::now() - before);
    next = before + pause;
  }
  pass->elapsedMs = Micro(Timer::now() - start) / 1000;
  pass->pictures = cameraCalls() - picturesStart;
  disp->_Release();
  std::sort(pass->latency.begin(), pass->latency.end());
  return true;
}

void Print(const char* name, const Pass& pass) {
  std::printf("%-26s %9.2f %9.2f %9.2f %9d %9.1f\n", name, pass.Percentile(50), pass.Percentile(99),
              pass.latency.back(), pass.pictures, pass.pictures > 0 ? pass.elapsedMs / pass.pictures : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const auto pause = std::chrono::microseconds(argc > 2 ? std::max(0, std::atoi(argv[2])) : 100);

  const ScratchFolder folder;
  const std::u16string picture = folder / u"camera.jpg";
  WriteFile(picture, EncodeJpeg(CameraLikePicture(1920, 1080, 3)));

  hosttools::StandInHost host;
  host.str_own[1] = CodePage(folder / u"pictures");
  host.str_own[2] = CodePage(picture);
  host.int_own[3] = 640;
  host.int_own[4] = 480;
  InterfaceClass = &PixcatchInterfaceClass;

  Pass cold, warm;
  const bool measured = Measure(host, 1, calls, pause, &cold) && Measure(host, 2, calls, pause, &warm);
  KeepCallback(nullptr);
  if (!measured) {
    std::printf("the interface object did not start, or the stand-in camera is not beside the program\n");
    return 1;
  }

  // The error reports that the stand-in error library took: a failing
  // worker is not a busy one.
  const std::vector<std::string> reports = Reports();

  std::printf("CustDispUpdate: %d calls per pass, one every %lld us, while the worker converts\n"
              "1920x1080 camera pictures to 640x480 bitmaps\n\n",
              calls, static_cast<long long>(pause.count()));
  std::printf("%-26s %9s %9s %9s %9s %9s\n", "pass", "median us", "p99 us", "max us", "pictures", "ms each");
  Print("1: fresh heap", cold);
  Print("2: warm heap", warm);
  if (!reports.empty())
    std::printf("\nthe worker reported %d failures, the first: %s\n", static_cast<int>(reports.size()),
                reports[0].c_str());
  const double p99 = warm.Percentile(99);
  std::printf("\ngoal: p99 under %.0f us (pass 2): %s\n", kGoalMicroseconds, p99 < kGoalMicroseconds ? "met" : "missed");
  return 0;
}
