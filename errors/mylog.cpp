// The library log: progress lines into the own log file, error lines with
// the product prefix to the error bridge.
#include "errors/mylog.h"

#include <mutex>
#include <utility>

#include "platform/env.h"

namespace {

constexpr char16_t kProductPrefix[] = u"Pixcatch interface: ";
constexpr int32_t kErrorLineCode = 101;
constexpr int32_t kLogFileParam1 = 1048576;
constexpr int32_t kLogFileParam2 = 65536;

std::mutex log_name_lock;
std::u16string log_name;

void WriteLine(const std::u16string& name, std::u16string_view pattern, const FormatArgs* args) {
  const ShortString file = ToShortString(platform::ToSystemCodePage(name));
  SetLogFileInfo(lgUser2, &file, kLogFileParam1, kLogFileParam2);
  const std::string line = platform::ToSystemCodePage(args ? FormatText(pattern, *args) : std::u16string(pattern));
  OutStringToLog(lgUser2, line.c_str());  // a NUL inside ends the line
}

void ReportErrorLine(std::u16string_view text, uint32_t system_error) {
  std::string bytes = platform::ToSystemCodePage(std::u16string(kProductPrefix) + std::u16string(text));
  bytes = bytes.substr(0, bytes.find('\0'));
  ProcessError(kErrorLineCode, ToShortString(bytes), system_error);
}

}  // namespace

void SetLogName(std::u16string name) {
  std::lock_guard<std::mutex> hold(log_name_lock);
  log_name = std::move(name);
}

std::u16string LogName() {
  std::lock_guard<std::mutex> hold(log_name_lock);
  return log_name;
}

void Log(std::u16string_view line) {
  const std::u16string name = LogName();
  if (!name.empty()) WriteLine(name, line, nullptr);
}

void Log(std::u16string_view pattern, const FormatArgs& args) {
  const std::u16string name = LogName();
  if (!name.empty()) WriteLine(name, pattern, &args);
}

// Both forms take the thread's last system error first: formatting and
// conversion may change it.
void WriteException(std::u16string_view pattern, const FormatArgs& args) {
  const uint32_t error = platform::LastSystemError();
  ReportErrorLine(FormatText(pattern, args), error);
}

void WriteException(const Exception& e, std::u16string_view ProcName) {
  const uint32_t error = platform::LastSystemError();
  std::u16string text(ProcName);
  text += u": ";
  text += e.Message();
  ReportErrorLine(text, error);
}
