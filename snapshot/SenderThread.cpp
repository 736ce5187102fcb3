// The snapshot worker's thread: its queue, its cycle of stages, its stop.
#include "snapshot/SenderThread.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

#include "errors/mylog.h"
#include "frame/Exception.h"
#include "platform/env.h"
#include "snapshot/Main.h"
#include "snapshot/OrderMessage.h"
#include "snapshot/PicGrab.h"
#include "snapshot/UriForLog.h"

namespace {

constexpr double kOneHour = 1.0 / 24;

// Inside a handler: reports the exception under the stage's name when it is
// one of the family; any other exception goes on.
void ReportCaught(std::u16string_view stage) {
  const HandledException handled;
  if (!handled) throw;
  WriteException(*handled, stage);
}

}  // namespace

TSenderThread::TSenderThread(SenderSettings settings) : Settings(std::move(settings)) {
  try {
    thread_ = std::thread(&TSenderThread::Execute, this);
  } catch (const std::system_error& e) {
    Raise(Exception(u"Thread creation error: " + platform::FromSystemCodePage(e.code().message())));
  }
}

TSenderThread::~TSenderThread() {
  if (thread_.joinable()) {
    Terminate();
    ShowEvent.Set();
    thread_.join();
  }
  if (XMLs.empty()) return;
  try {
    const size_t dropped = std::min<size_t>(XMLs.size(), std::numeric_limits<int32_t>::max());
    Log(u"%d queued texts dropped", {static_cast<int32_t>(dropped)});
  } catch (...) {
    // Destructors must not throw; a lost log line is the lesser harm.
  }
}

void TSenderThread::Append(std::u16string_view xml) {
  bool queued;
  {
    std::lock_guard<std::mutex> lock(cs);
    queued = XMLs.PushInRing(xml);
  }
  if (!queued) {
    // Made before the lock is taken again, so that the worker never waits
    // on the queue lock for the heap.
    TextQueue::HeapText text = TextQueue::MakeHeapText(xml);
    std::lock_guard<std::mutex> lock(cs);
    XMLs.PushHeapText(text);
  }
  ShowEvent.Set();
}

void TSenderThread::Stop(uint32_t pollMilliseconds) {
  Terminate();
  Signal();
  while (!HasLeftLoop()) std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
}

void TSenderThread::Execute() {
  platform::ComApartment com;
  try {
    while (!Terminated.load()) {
      try {
        Cycle();
      } catch (...) {
        // Outside the exception family, or a raise out of this report, ends the loop.
        ReportCaught(u"TSenderThread.Execute");
      }
    }
  } catch (...) {
    // Nothing leaves the thread; the owner only needs to know the loop is over.
  }
  WasTerminated.store(true);
}

// The oldest text into Text; false when none is queued. Under the queue lock
// nothing is allocated or freed, so that the host's append never waits there
// for the heap.
bool TSenderThread::TakeText() {
  if (Text.capacity() < XMLs.LongestRingText()) Text.reserve(XMLs.LongestRingText());
  TextQueue::HeapText freed;  // declared before the lock: freed after it is released
  std::unique_lock<std::mutex> lock(cs);
  try {
    return XMLs.PopFront(&Text, &freed);
  } catch (...) {
    lock.unlock();
    ReportCaught(u"EnterCriticalSection 1");
    throw;
  }
}

// The signals of a burst collapse into one, so the worker waits only while
// nothing is queued: no queued text waits for a wake-up of its own.
void TSenderThread::Cycle() {
  if (!TakeText()) {
    ShowEvent.Wait(Settings.WaitMilliseconds);
    if (!TakeText()) return;
  }

  const OrderRef order = ReadOrderMessage(Text);
  const std::u16string FileName = Settings.FilePath + PictureFileName(order);

  try {
    FetchPicture(FileName);
  } catch (...) {
    ReportCaught(u"GetImage " + FileName);
  }

  if (Settings.Now() - LastDeleteTime > kOneHour) {
    DeleteOldFiles(Settings.FilePath, Settings.Now);
    LastDeleteTime = Settings.Now();
  }

  try {
    ConvertJpegToBmp(FileName, Settings.BmpWidth, Settings.BmpHeight, Buffers);
  } catch (...) {
    ReportCaught(u"Bitmap Scale");
  }
}

void TSenderThread::FetchPicture(const std::u16string& FileName) {
  std::lock_guard<std::mutex> lock(GetImageCS);
  std::u16string errorText;
  const int32_t res = GrabPicture(Settings.URI, FileName, &errorText);
  if (res != 0) Log(CameraFailureLine(Settings.URI, FileName, res, errorText));
}
