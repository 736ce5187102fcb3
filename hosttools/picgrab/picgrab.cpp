// picgrab.h: the stand-in camera library and its test controls.
#include "hosttools/picgrab/picgrab.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Fetches a picture by copying the local file a URI names to the file name given, with behaviour
// that tests can script. A call to getImageByURI is first recorded in one shared Control block,
// may wait there while hold is on, and then either returns the scripted failure or resolves, reads
// and writes the picture. The control functions change that block under its mutex, from whatever
// thread they run on. Error texts are kept per thread instead, so lastError must be called on the
// thread whose fetch failed.
struct Control {
  std::mutex mutex;
  std::condition_variable changed;
  int32_t failureCode = 0;
  uint32_t errorLength = 0;
  std::string failureText;
  bool damaged = false;
  bool hold = false;
  int32_t calls = 0;
  int32_t waiting = 0;
  std::string lastCall;
};

// Never destroyed: a call may still be held when the process exits, and
// destroying a condition variable that a thread waits on blocks for ever.
Control& control() {
  static Control* c = new Control;
  return *c;
}

thread_local std::string t_lastError;

int32_t Fail(int32_t code, std::string text) {
  t_lastError = std::move(text);
  return code;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///C:/x.jpg", "file:/tmp/x.jpg", "file://localhost/tmp/x.jpg" or a
// plain path; false for any other scheme.
bool PathFromUri(const std::string& uri, std::string* path) {
  if (uri.compare(0, 5, "file:") != 0) {
    const size_t colon = uri.find(':');
    // "C:\..." is a drive, not a scheme.
    if (colon != std::string::npos && colon > 1 && uri.find_first_of("/\\") > colon) return false;
    *path = uri;
    return true;
  }
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const size_t slash = rest.find('/', 2);
    // For "//localhost/tmp/x.jpg" the slash is at 11, so the host is the 9 characters from 2 and
    // the rest becomes "/tmp/x.jpg". Three slashes give an empty host.
    const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && host != "localhost") return false;
    rest = slash == std::string::npos ? "" : rest.substr(slash);
  }
  if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':') rest.erase(0, 1);  // "/C:/..."
  path->clear();
  // Decoding comes after the host is split off, so an escaped slash cannot end the host. "%20"
  // gives 2 * 16 + 0 = 32, a blank; a malformed escape is kept literally.
  for (size_t i = 0; i < rest.size(); ++i) {
    int hi, lo;
    if (rest[i] == '%' && i + 2 < rest.size() && (hi = HexDigit(rest[i + 1])) >= 0 && (lo = HexDigit(rest[i + 2])) >= 0) {
      *path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      *path += rest[i];
    }
  }
  return !path->empty();
}

bool ReadWhole(const std::string& path, std::vector<char>* data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data->insert(data->end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
  // succeeds with no data.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Written under a temporary name and renamed, so the picture is complete
// when it appears under its own name.
bool WriteWhole(const std::string& path, const char* data, size_t size) {
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  // An empty picture has no data pointer to hand to fwrite.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose writes out what is still buffered, so its result counts too. It stands first so that
  // the file is closed even after a failed write.
  ok = (std::fclose(f) == 0) && ok;
  // On Windows rename refuses a target that exists.
  std::remove(path.c_str());
  ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

}  // namespace

extern "C" {

int32_t QV3_STDCALL getImageByURI(const char* uri, const char* fileName) {
  Control& c = control();
  bool damaged;
  {
    std::unique_lock<std::mutex> lock(c.mutex);
    ++c.calls;
    c.lastCall = std::string(uri ? uri : "") + "|" + (fileName ? fileName : "");
    ++c.waiting;
    c.changed.notify_all();
    // Waiting releases the mutex, so the control functions still work meanwhile. Failure and
    // damage are read afterwards, so settings changed during the hold apply to this call.
    c.changed.wait(lock, [&] { return !c.hold; });
    --c.waiting;
    if (c.failureCode != 0) return Fail(c.failureCode, c.failureText);
    damaged = c.damaged;
  }
  if (!uri || !fileName) return Fail(4, "No URI or file name given");
  std::string source;
  // Repeats the URI whole, as some cameras do.
  if (!PathFromUri(uri, &source)) return Fail(2, std::string("Unsupported URI scheme: ") + uri);
  std::vector<char> picture;
  if (!ReadWhole(source, &picture)) return Fail(1, "Cannot read picture " + source);
  // Half is rounded down: 5 bytes become 2.
  const size_t size = damaged ? picture.size() / 2 : picture.size();
  if (!WriteWhole(fileName, picture.data(), size)) return Fail(3, std::string("Cannot write picture ") + fileName);
  t_lastError.clear();
  return 0;
}

void QV3_STDCALL lastError(char* buffer, uint32_t size) {
  uint32_t overrun;
  {
    std::lock_guard<std::mutex> lock(control().mutex);
    overrun = control().errorLength;
  }
  if (buffer && overrun > 0) {
    std::memset(buffer, 'e', overrun);
    buffer[overrun] = '\0';
    return;
  }
  if (!buffer || size == 0) return;
  // Leaves room for the zero: with size 10, a text of 30 characters is cut to 9.
  const size_t n = std::min<size_t>(t_lastError.size(), size - 1);
  std::memcpy(buffer, t_lastError.data(), n);
  buffer[n] = '\0';
}

void picgrab_reset() {
  Control& c = control();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.failureCode = 0;
  c.failureText.clear();
  c.errorLength = 0;
  c.damaged = false;
  c.hold = false;
  c.calls = 0;
  c.lastCall.clear();
  // Held calls wake here and count themselves out, which is why waiting is not reset.
  c.changed.notify_all();
}

void picgrab_set_failure(int32_t code, const char* text) {
  std::lock_guard<std::mutex> lock(control().mutex);
  control().failureCode = code;
  control().failureText = text ? text : "";
}

void picgrab_set_error_length(uint32_t length) {
  std::lock_guard<std::mutex> lock(control().mutex);
  control().errorLength = length;
}

void picgrab_set_damaged(int32_t on) {
  std::lock_guard<std::mutex> lock(control().mutex);
  control().damaged = on != 0;
}

void picgrab_set_hold(int32_t on) {
  std::lock_guard<std::mutex> lock(control().mutex);
  control().hold = on != 0;
  control().changed.notify_all();
}

int32_t picgrab_calls() {
  std::lock_guard<std::mutex> lock(control().mutex);
  return control().calls;
}

int32_t picgrab_waiting() {
  std::lock_guard<std::mutex> lock(control().mutex);
  return control().waiting;
}

void picgrab_last_call(char* buffer, uint32_t size) {
  if (!buffer || size == 0) return;
  std::lock_guard<std::mutex> lock(control().mutex);
  const size_t n = std::min<size_t>(control().lastCall.size(), size - 1);
  std::memcpy(buffer, control().lastCall.data(), n);
  buffer[n] = '\0';
}

}  // extern "C"
