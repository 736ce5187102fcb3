// The snapshot worker: one thread per interface object. The owner queues
// customer-display texts; the worker takes them one after the other, waiting
// only while none is queued, fetches the camera picture named after visit and
// order, purges old pictures when due and converts the picture to a bitmap.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/env.h"
#include "snapshot/AutoResetEvent.h"
#include "snapshot/Main.h"
#include "snapshot/Purge.h"
#include "snapshot/TextQueue.h"

// The worker's settings: complete before it starts, its own copy afterwards.
struct SenderSettings {
  std::u16string FilePath;  // ends in a path delimiter
  std::u16string URI;
  int32_t BmpWidth = 0;
  int32_t BmpHeight = 0;
  // The longest wait for a signal and the clock of the purge schedule: tests
  // shorten or replace them.
  uint32_t WaitMilliseconds = 60000;
  Clock Now = platform::LocalNow;
};

class TSenderThread {
 public:
  // Starts the thread once everything it uses exists.
  explicit TSenderThread(SenderSettings settings);
  // Stops the thread if it still runs and waits for its end; queued texts
  // are dropped, and their number goes to the own log.
  ~TSenderThread();
  TSenderThread(const TSenderThread&) = delete;
  TSenderThread& operator=(const TSenderThread&) = delete;

  // Queued texts of up to kLongestRingText UTF-16 units take no heap
  // allocation while the ring has room: up to kRingTexts of them in
  // kRingUnits, enough for a burst of customer-display messages. The ring is
  // kept small, so that the host's calls keep to a few pages.
  static constexpr size_t kRingTexts = 16;
  static constexpr size_t kLongestRingText = 2048;
  static constexpr size_t kRingUnits = 8192;

  // Owner side: append under the queue lock, then signal. A text that fits
  // the ring allocates nothing; throws std::bad_alloc for one that must go
  // on the heap and cannot.
  void Append(std::u16string_view xml);
  void Terminate() { Terminated.store(true); }
  void Signal() { ShowEvent.Set(); }
  bool HasLeftLoop() const { return WasTerminated.load(); }
  // The owner's stop: terminate, signal, then look every pollMilliseconds
  // until the worker has left its loop, with a plain pause that leaves the
  // wake-up signal to the worker. No upper bound: the worker always reports.
  void Stop(uint32_t pollMilliseconds);

 private:
  void Execute();
  void Cycle();
  bool TakeText();
  void FetchPicture(const std::u16string& fileName);

  const SenderSettings Settings;
  std::mutex cs;  // guards XMLs
  TextQueue XMLs{kRingTexts, kLongestRingText, kRingUnits};
  AutoResetEvent ShowEvent;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> WasTerminated{false};
  // The worker's alone from here on, a cache line away from the queue: its
  // writes must not take the queue's lines away from a host thread. (No
  // alignas: over-aligned new needs a C run-time call that Windows 2000 lacks.)
  char apart_[64] = {};
  std::mutex GetImageCS;              // around the camera call and its error query
  double LastDeleteTime = 0;          // local time in days; 0: no purge yet
  std::u16string Text;                // the text in hand, its room kept
  ConversionBuffers Buffers;          // kept from one conversion to the next
  std::thread thread_;                // last: starts after every member above exists
};
