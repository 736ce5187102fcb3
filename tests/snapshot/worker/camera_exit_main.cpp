// Exits while a thread is held inside the stand-in camera's call, as a host
// may end with a camera call in progress. Run by CTest under a time limit:
// the process must end, with 0, instead of waiting for the held call.
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "snapshot/PicGrab.h"
#include "tests/support/camera.h"
#include "tests/support/faults.h"
#include "tests/support/text.h"

int main() {
  try {
    Camera camera;
    camera.Reset();
    if (!LoadPicGrabLibrary()) return 2;
    camera.Hold(true);
    std::thread([] {
      std::u16string errorText;
      GrabPicture(u"held.jpg", u"never.jpg", &errorText);
    }).detach();
    if (!WaitUntil([&] { return camera.Waiting() == 1; })) {
      std::fprintf(stderr, "the call was never held\n");
      return 3;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 4;
  }
}
