// The stand-in camera library's controls, loaded the way the library loads
// the camera, and a patient wait for what its calls bring about.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct Camera {
  Camera();
  void Fail(int32_t code, const char* text) const { set_failure(code, text); }
  // lastError writes this many bytes whatever size it is told (0: honest).
  void ErrorLength(uint32_t length) const { set_error_length(length); }
  void Damaged(bool on) const { set_damaged(on ? 1 : 0); }
  void Hold(bool on) const { set_hold(on ? 1 : 0); }
  int32_t Calls() const { return calls(); }
  int32_t Waiting() const { return waiting(); }
  std::string LastCall() const;
  void Reset() const { reset(); }

  void (*reset)();
  void (*set_failure)(int32_t, const char*);
  void (*set_error_length)(uint32_t);
  void (*set_damaged)(int32_t);
  void (*set_hold)(int32_t);
  int32_t (*calls)();
  int32_t (*waiting)();
  void (*last_call)(char*, uint32_t);
};

// Polls until done() or the time is up; answers done().
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));
