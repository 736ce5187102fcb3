// What the worker's tests share: the stand-in camera's controls, the calls
// the stand-in error library took, and a patient wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The stand-in camera library, loaded the way the library loads it.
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

// Texts of the error reports and of the own log lines, in order.
std::vector<std::string> Reports();
std::vector<std::string> LogLines();

// Polls until done() or the time is up; answers done().
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

std::string Narrow(const std::u16string& s);
