// A stand-in for the maker's error and log library: the five entry points in
// their conventions, one last-error record per thread, an error log and log
// files, and the hooks of faults_hooks.h.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "errors/faults32.h"
#include "hosttools/faults/faults_hooks.h"
#include "platform/tool_env.h"

namespace {

// Rules are tried in the order they were added, and the first whose text occurs in the message
// decides; later matches are ignored.
struct RaiseRule {
  std::string text;
  int32_t code;
  std::string message;
};

// A call as kept: the record's fixed part as it is, the text at its length.
struct Kept {
  // The raw bytes of FaultsCall up to text, so text must remain its last member: a field placed
  // after it would not be kept. Holding the text apart spares short calls the full 4096-byte
  // array.
  unsigned char head[offsetof(FaultsCall, text)];
  std::string text;
};

struct State {
  // Guards the members below. last_error lies outside it because each thread has its own.
  std::mutex lock;
  // The latest kFaultsKeptCalls calls, oldest first from `first` on once full.
  std::vector<Kept> calls;
  // Slot of the oldest call; it stays 0 until the ring is full and starts to overwrite.
  std::size_t first = 0;
  int32_t dropped = 0;
  std::vector<RaiseRule> rules;
  std::map<int, std::string> log_files;
  // While this is false, each report reads the environment variable anew. Once FaultsSetErrorLog
  // sets it, nothing here clears it, FaultsReset included.
  bool error_log_set = false;
  std::string error_log;
};

State& state() {
  static State s;
  return s;
}

// GetErrorInfoPtr hands out this address, so the thread that made the report must be the one that
// fetches the record.
thread_local tErrorInfo last_error;

FaultsCall NewCall(FaultsEntry entry) {
  FaultsCall c;
  std::memset(&c, 0, sizeof c);
  c.entry = entry;
  return c;
}

void SetText(FaultsCall& c, const char* text, std::size_t length) {
  // Keeps one byte for the terminator: a text of 5000 characters is cut to 4095.
  const std::size_t n = length < sizeof c.text - 1 ? length : sizeof c.text - 1;
  std::memcpy(c.text, text, n);
  c.text[n] = '\0';
}

void AppendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

std::string View(const ShortString& s) { return std::string(s.View()); }

// Under s.lock.
void Record(State& s, const FaultsCall& c) {
  Kept k;
  std::memcpy(k.head, &c, sizeof k.head);
  k.text = c.text;
  if (s.calls.size() < static_cast<std::size_t>(kFaultsKeptCalls)) {
    s.calls.push_back(std::move(k));
    return;
  }
  // The ring is full: the oldest call is replaced and the next slot becomes the oldest. With first
  // at 4095, the call goes into slot 4095 and first wraps to 0.
  s.calls[s.first] = std::move(k);
  s.first = (s.first + 1) % s.calls.size();
  ++s.dropped;
}

}  // namespace

extern "C" {

void QV3_STDCALL ProcessErrorRec(tNewErrorInfo* NewErrorInfo, Bool8* NeedRaise, tErrorInfo* ErrorInfo) {
  State& s = state();
  FaultsCall c = NewCall(feProcessErrorRec);
  c.report = *NewErrorInfo;
  c.error_info_arg = reinterpret_cast<uintptr_t>(ErrorInfo);
  // Has to be read before the answer further down overwrites it.
  c.need_raise_before = *NeedRaise;
  const std::string message = View(NewErrorInfo->ErrorMessage);
  SetText(c, message.data(), message.size());

  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, c);
  if (!s.error_log_set) {
    const char* env = std::getenv("FAULTS32_ERROR_LOG");
    s.error_log = env ? env : "";
  }
  char head[64];
  std::snprintf(head, sizeof head, " %d %u ", static_cast<int>(NewErrorInfo->Code),
                static_cast<unsigned>(NewErrorInfo->WinErr));
  AppendLine(s.error_log, platform::LocalDateTimeText() + head + message + " | " +
                              View(NewErrorInfo->ExceptionText));

  *NeedRaise = 0;
  // The first match ends the loop. A report that matches no rule leaves last_error as an earlier
  // one set it.
  for (const RaiseRule& rule : s.rules) {
    if (message.find(rule.text) == std::string::npos) continue;
    *NeedRaise = 1;
    last_error.FLastError = rule.code;
    last_error.FLastErrorMessage = ToShortString(rule.message);
    break;
  }
}

tErrorInfo* QV3_REGISTER GetErrorInfoPtr() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, NewCall(feGetErrorInfoPtr));
  return &last_error;
}

int32_t QV3_REGISTER GetErrorInfoSize() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, NewCall(feGetErrorInfoSize));
  return static_cast<int32_t>(sizeof(tErrorInfo));
}

void QV3_REGISTER OutStringToLog(uint8_t LogType, const char* Text) {
  State& s = state();
  FaultsCall c = NewCall(feOutStringToLog);
  c.log_type = LogType;
  SetText(c, Text, std::strlen(Text));
  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, c);
  // For a log type that was given no file, the lookup adds an empty name and AppendLine then
  // writes nothing.
  AppendLine(s.log_files[LogType], Text);
}

void QV3_REGISTER SetLogFileInfo(uint8_t LogType, const ShortString* FileName, int32_t Param1,
                                 int32_t Param2) {
  State& s = state();
  FaultsCall c = NewCall(feSetLogFileInfo);
  c.log_type = LogType;
  c.param1 = Param1;
  c.param2 = Param2;
  SetText(c, FileName->Chars, FileName->Length);
  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, c);
  s.log_files[LogType] = View(*FileName);
}

// Log file names, the error log setting and last_error survive a reset.
void FaultsReset() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<Kept>().swap(s.calls);  // the memory too, not only the count
  s.first = 0;
  s.dropped = 0;
  s.rules.clear();
}

int32_t FaultsCallCount() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return static_cast<int32_t>(s.calls.size());
}

int32_t FaultsGetCall(int32_t index, FaultsCall* out) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (index < 0 || static_cast<std::size_t>(index) >= s.calls.size()) return 0;
  // With 4096 calls kept and first at 1, index 0 reads slot 1 and index 4095 wraps to slot 0, the
  // newest.
  const Kept& k = s.calls[(s.first + static_cast<std::size_t>(index)) % s.calls.size()];
  std::memset(out, 0, sizeof *out);
  std::memcpy(out, k.head, sizeof k.head);
  // The kept text has at most 4095 characters, so the zero fill above leaves it terminated.
  std::memcpy(out->text, k.text.data(), k.text.size());
  return 1;
}

int32_t FaultsDroppedCalls() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.dropped;
}

int32_t FaultsHeldCalls() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // Capacity rather than size, so that a test can see whether a reset gave the memory back.
  return static_cast<int32_t>(s.calls.capacity());
}

void FaultsRaiseWhen(const char* text, int32_t code, const char* message) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.rules.push_back({text, code, message});
}

void FaultsSetErrorLog(const char* path) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.error_log_set = true;
  s.error_log = path ? path : "";
}

}  // extern "C"
