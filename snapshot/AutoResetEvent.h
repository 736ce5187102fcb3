// An automatic-reset event: one Set releases one Wait and is then cleared;
// Sets that arrive while nobody waits collapse into one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class AutoResetEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      signalled_ = true;
    }
    changed_.notify_one();
  }

  // True when released by a Set, false on time-out.
  bool Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool released =
        changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
    signalled_ = false;
    return released;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};
