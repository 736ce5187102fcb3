// standin_host: a stand-in for the host program, for a person at a console.
// It loads the plug-in with the system loader, registers it, asks for client
// interface 1 with own parameters from the command line, sends the
// customer-display updates given there, waits for the pictures it expects,
// lets the object go, unloads the plug-in and prints what happened.
//
// Every call goes through the contract's declarations, as a host built
// against them makes it.
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/RegDLLc.h"
#include "frame/qv3Intf.h"
#include "hosttools/host/StandInHost.h"
#include "platform/env.h"
#include "platform/tool_env.h"
#include "platform/utf8.h"

namespace {

// What the console shows of a UTF-16 text, and the 8-bit paths the C library
// opens.
using platform::ToSystemCodePage;

// The text repeats values that live elsewhere: the plug-in name and the 20-second timeout in
// Options, situation 19 in Parse, the one- and three-second quiet periods in WaitForPictures.
// Change one there and this text has to follow.
const char kUsage[] =
    "usage: standin_host [PLUGIN] [options] [updates]\n"
    "\n"
    "Loads PLUGIN (default: pixcatch.dll beside this program) as the host does,\n"
    "asks for client interface 1, sends the updates in the order given, waits for\n"
    "their pictures, releases the interface, unloads the plug-in and prints what\n"
    "happened.\n"
    "\n"
    "Own parameters of the interface (absent: the host has no value):\n"
    "  --log FILE        0: the plug-in's own log file\n"
    "  --folder DIR      1: the picture folder\n"
    "  --uri URI         2: the camera URI\n"
    "  --width N         3: bitmap width in pixels\n"
    "  --height N        4: bitmap height in pixels\n"
    "\n"
    "Updates (each is one customer-display update):\n"
    "  --situation N     situation of the updates that follow (default 19)\n"
    "  --visit V --order O\n"
    "                    <a><Order visit=\"V\" orderIdent=\"O\"/></a>; the host\n"
    "                    then expects the picture (V AND 0xFFFF)_(O SHR 8).bmp\n"
    "  --xml TEXT        the text as given, in the system code page\n"
    "  --xml-file PATH   the file's content, read as UTF-8\n"
    "  --expect NAME     a picture to wait for besides those named above\n"
    "  --hold-camera     the stand-in camera beside this program holds the first\n"
    "                    update's call until every update has been sent (a burst\n"
    "                    that arrives while the camera is busy)\n"
    "\n"
    "  --timeout SECONDS how long to wait for the pictures (default 20); with\n"
    "                    none expected, the host waits until the picture folder\n"
    "                    and the logs have been still for a second after a\n"
    "                    change, or for three seconds without one\n"
    "\n"
    "Error reports are read from the file that FAULTS32_ERROR_LOG names, where the\n"
    "stand-in error library writes them.\n"
    "\n"
    "Exit status: 0 when every call answered success and every expected picture\n"
    "appeared, 1 otherwise, 2 for a bad command line.\n";

// Flushes after each message, so what was said is already out when the next call into the plug-in
// hangs or ends the process.
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

// `xml` is UTF-16, as CustDispUpdate takes it, while `shown` stays 8-bit for Say. For --xml-file
// `shown` is only "the text of PATH", so a long file does not fill the console.
struct Update {
  int32_t situation;
  std::u16string xml;
  std::string shown;  // for the console
};

// Own parameters are keyed by number: 0 to 2 are texts, 3 and 4 integers. main copies both maps
// into the host as they are, and the host answers false for a key it does not find, so an option
// that was not given must leave no entry at all, not an empty or zero one.
struct Options {
  std::string plugin = "pixcatch.dll";
  std::map<int32_t, std::string> str_own;
  std::map<int32_t, int32_t> int_own;
  std::vector<Update> updates;
  std::vector<std::string> expected;
  double timeout = 20;
  bool hold_camera = false;
};

// Accepts a text only when strtoll uses all of it and the result fits 32 bits: "12x" stops at the
// x and fails, 2147483648 is one past INT32_MAX and fails. An empty text would come out as 0
// without an error, hence the test up front. On failure `value` is left as it was.
bool ParseInt(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on a range error but does not clear it on success, so a value left from an
  // earlier call would refuse a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ReadBytes(const std::string& path, std::string* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  bytes->clear();
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
  // fread answers 0 at the end of the file and on an error alike; ferror tells them apart. After
  // an error `bytes` keeps what was read before it.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The picture the library names after visit and order.
std::string PictureName(int32_t visit, int32_t order) {
  // Visit 65537 and order 513 give 1_2.bmp: 65537 AND 0xFFFF is 1, 513 SHR 8 is 2. The cast makes
  // the shift fill with zeros, so order -1 gives 16777215 and not -1.
  return std::to_string(visit & 0xFFFF) + "_" + std::to_string(static_cast<uint32_t>(order) >> 8) + ".bmp";
}

// 0 on success, 2 for a bad command line (after saying why).
int Parse(int argc, char** argv, Options* o) {
  // These carry over from one option to the next, which makes the order of the arguments matter:
  // `situation` holds for the updates after it, and a visit waits here for its --order.
  int32_t situation = 19;
  bool have_visit = false;
  int32_t visit = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Say("%s", kUsage);
      std::exit(0);
    }
    // An argument without two leading dashes names the plug-in; when there are several, the last
    // one counts.
    if (arg.compare(0, 2, "--") != 0) {
      o->plugin = arg;
      continue;
    }
    if (arg == "--hold-camera") {
      o->hold_camera = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "standin_host: %s needs a value\n", arg.c_str());
      return 2;
    }
    // The next argument is taken as the value whatever it looks like, even when it starts with two
    // dashes.
    const std::string value = argv[++i];
    int32_t number = 0;
    // Tried on every value, but a failure matters only to the options that call need_number, so a
    // text value such as a folder name passes.
    const bool numeric = ParseInt(value, &number);
    auto need_number = [&]() {
      if (!numeric) std::fprintf(stderr, "standin_host: %s wants a 32-bit integer, not \"%s\"\n", arg.c_str(), value.c_str());
      return numeric;
    };
    if (arg == "--log") {
      o->str_own[0] = value;
    } else if (arg == "--folder") {
      o->str_own[1] = value;
    } else if (arg == "--uri") {
      o->str_own[2] = value;
    } else if (arg == "--width" || arg == "--height") {
      if (!need_number()) return 2;
      o->int_own[arg == "--width" ? 3 : 4] = number;
    } else if (arg == "--situation") {
      if (!need_number()) return 2;
      situation = number;
    } else if (arg == "--visit") {
      if (!need_number()) return 2;
      have_visit = true;
      visit = number;
    } else if (arg == "--order") {
      if (!need_number()) return 2;
      if (!have_visit) {
        std::fprintf(stderr, "standin_host: --order needs a --visit before it\n");
        return 2;
      }
      // Uses the visit up: another --order needs a --visit of its own, and a visit still open
      // after the last argument is refused below the loop.
      have_visit = false;
      const std::string xml =
          "<a><Order visit=\"" + std::to_string(visit) + "\" orderIdent=\"" + std::to_string(number) + "\"/></a>";
      o->updates.push_back({situation, platform::FromUtf8(xml), xml});
      // Under another situation nothing is expected by itself; a picture wanted there has to be
      // named with --expect.
      if (situation == 19) o->expected.push_back(PictureName(visit, number));
    } else if (arg == "--xml") {
      o->updates.push_back({situation, platform::FromSystemCodePage(value), value});
    } else if (arg == "--xml-file") {
      std::string bytes;
      if (!ReadBytes(value, &bytes)) {
        std::fprintf(stderr, "standin_host: cannot read %s\n", value.c_str());
        return 2;
      }
      o->updates.push_back({situation, platform::FromUtf8(bytes), "the text of " + value});
    } else if (arg == "--expect") {
      o->expected.push_back(value);
    } else if (arg == "--timeout") {
      char* end = nullptr;
      o->timeout = std::strtod(value.c_str(), &end);
      // The negated comparison also refuses NaN, for which `timeout < 0` would be false and let it
      // through.
      if (*end || !(o->timeout >= 0)) {
        std::fprintf(stderr, "standin_host: --timeout wants seconds, not \"%s\"\n", value.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "standin_host: unknown option %s (see --help)\n", arg.c_str());
      return 2;
    }
  }
  if (have_visit) {
    std::fprintf(stderr, "standin_host: --visit needs an --order after it\n");
    return 2;
  }
  return 0;
}

// What a folder holds: name and last write time of every file.
std::map<std::u16string, double> Files(const std::u16string& folder) {
  // A folder that cannot be listed gives an empty map, just like one without files.
  std::map<std::u16string, double> files;
  std::vector<platform::FolderEntry> entries;
  uint32_t error = 0;
  if (platform::ListFolder(folder, &entries, &error))
    for (const platform::FolderEntry& e : entries)
      if (!e.is_directory) files[e.name] = e.last_write;
  return files;
}

// Size of a file in bytes, or -1 when it cannot be read.
long long SizeOf(const std::string& path) {
  // main measures the logs with this before it loads the plug-in and later passes the size to
  // PrintTail as `skip`; -1 for a log that did not exist yet makes PrintTail show it whole.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  const long long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::fclose(f);
  return size;
}

// Reads `n` bytes, lowest first: 0x64 0x00 0x00 0x00 gives 100. The step through unsigned char
// keeps a byte of 0x80 or more from being sign-extended over the higher ones. `n` may be 4 at
// most, and the caller must know that `at + n` lies within `b`.
uint32_t Le(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  return v;
}

// "40054 bytes, bitmap 100 x 100, 32 bits per pixel".
std::string Describe(const std::string& path) {
  std::string bytes;
  if (!ReadBytes(path, &bytes)) return "cannot be read";
  std::string text = std::to_string(bytes.size()) + " bytes";
  // 54 bytes are the file header (14) and the info header (40), so the reads at 18, 22 and 28 stay
  // inside the text. Shorter files and other kinds get their size alone. Width and height are
  // signed: a bitmap stored top-down shows a negative height.
  if (bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M')
    text += ", bitmap " + std::to_string(static_cast<int32_t>(Le(bytes, 18, 4))) + " x " +
            std::to_string(static_cast<int32_t>(Le(bytes, 22, 4))) + ", " + std::to_string(Le(bytes, 28, 2)) +
            " bits per pixel";
  return text;
}

// Prints the lines a file gained beyond its first `skip` bytes.
void PrintTail(const std::string& title, const std::string& path, long long skip, const char* if_absent) {
  std::string bytes;
  if (!ReadBytes(path, &bytes)) {
    Say("%s %s: %s\n", title.c_str(), path.c_str(), if_absent);
    return;
  }
  // With `skip` 100 and 130 bytes in the file, the last 30 are shown. A file now shorter than
  // `skip` was cut or written anew, so all of it is shown, as it is for -1.
  if (skip > 0 && static_cast<size_t>(skip) <= bytes.size()) bytes.erase(0, static_cast<size_t>(skip));
  Say("%s %s:%s\n", title.c_str(), path.c_str(), bytes.empty() ? " nothing new" : "");
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed ends with the file; `start` then moves past the end and
    // stops the loop.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Say("  %s\n", line.c_str());
    start = end + 1;
  }
}

// What the worker may change: the picture folder and the logs.
std::string Stillness(const std::u16string& folder, const std::vector<std::string>& logs) {
  // Built only to be compared with an earlier result: it differs once a log changes size or a file
  // comes, goes or gets another write time. A log that is not configured counts as 0 and one that
  // does not exist yet as -1, so its creation is a change too. The map's sorted order keeps the
  // text equal for an unchanged folder.
  std::string state;
  for (const std::string& log : logs) state += std::to_string(log.empty() ? 0 : SizeOf(log)) + "/";
  for (const auto& [name, when] : Files(folder)) state += ToSystemCodePage(name) + ":" + std::to_string(when) + "/";
  return state;
}

// Waits until every expected picture is complete (the library has deleted
// its JPEG) or the time is up; with none expected, until the folder and the
// logs have been still for a while. Answers whether every picture came.
bool WaitForPictures(const std::u16string& folder, const std::vector<std::string>& expected, double timeout,
                     const std::vector<std::string>& logs, std::string still) {
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps a change of the system time from stretching or cutting the wait. With a
  // timeout of 0 the loop does not run and the expected pictures are reported as missing.
  const auto start = Clock::now();
  const auto limit = start + std::chrono::duration<double>(timeout);
  // Runs parallel to `expected`. A name given twice counts twice in `missing`, and both entries
  // are ticked off in the same pass.
  std::vector<bool> seen(expected.size(), false);
  size_t missing = expected.size();
  if (missing) Say("waiting up to %g s for %zu picture(s)\n", timeout, missing);
  auto still_since = start;
  bool changed = false;
  while (Clock::now() < limit) {
    if (!expected.empty()) {
      // One listing serves all names of a pass, so a bitmap and its JPEG are judged by the same
      // listing.
      const std::map<std::u16string, double> now = Files(folder);
      for (size_t i = 0; i < expected.size(); ++i) {
        if (seen[i]) continue;
        const std::u16string bmp = platform::FromSystemCodePage(expected[i]);
        // 1_2.bmp becomes 1_2.jpg. The last four characters are cut whatever they are; a shorter
        // name is kept whole.
        const std::u16string jpg = bmp.substr(0, bmp.size() - (bmp.size() >= 4 ? 4 : 0)) + u".jpg";
        if (now.count(bmp) && !now.count(jpg)) {
          seen[i] = true;
          --missing;
          Say("  %s appeared after %.2f s\n", expected[i].c_str(),
              std::chrono::duration<double>(Clock::now() - start).count());
        }
      }
      if (!missing) break;
    } else {
      const std::string state = Stillness(folder, logs);
      if (state != still) {
        still = state;
        // A change restarts the quiet period and from then on shortens it from three seconds to
        // one. Before the first change the wait is longer, since the worker may not have written
        // anything yet.
        still_since = Clock::now();
        changed = true;
      } else if (Clock::now() - still_since >= std::chrono::seconds(changed ? 1 : 3)) {
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (size_t i = 0; i < expected.size(); ++i)
    if (!seen[i]) Say("  %s did not appear within %g s\n", expected[i].c_str(), timeout);
  // With no picture expected this is true even if the time ran out before everything was still.
  return missing == 0;
}

template <class F>
F Export(void* library, const char* name) {
  // The cast checks nothing: F must match the export's signature and calling convention exactly.
  // The callers test the pointer for null before they use it.
  return reinterpret_cast<F>(platform::FindEntryPoint(library, name));
}

// The stand-in camera's hold, in the copy of the camera library that the
// plug-in loads: the same module, found by the same name.
class CameraHold {
 public:
  CameraHold() {
    // A failed load or a missing export throws nothing. It leaves a null pointer, Usable answers
    // false, Hold and Release do nothing, and main counts the run as failed.
    std::u16string why;
    library_ = platform::LoadLibraryByName(u"picgrab.dll", &why);
    if (!library_) {
      Say("load picgrab.dll: failed: %s\n", ToSystemCodePage(why).c_str());
      return;
    }
    set_hold_ = Export<void (*)(int32_t)>(library_, "picgrab_set_hold");
    waiting_ = Export<int32_t (*)()>(library_, "picgrab_waiting");
    if (!set_hold_ || !waiting_) Say("picgrab.dll is no stand-in camera: it has no hold\n");
  }
  ~CameraHold() {
    // Lifts the hold before the library goes, so that no call is left waiting in the camera if the
    // scope ends without an explicit Release.
    Release();
    if (library_) platform::UnloadLibrary(library_);
  }
  CameraHold(const CameraHold&) = delete;
  CameraHold& operator=(const CameraHold&) = delete;

  bool Usable() const { return set_hold_ && waiting_; }
  void Hold() {
    if (Usable()) set_hold_(1);
  }
  void Release() {
    if (Usable()) set_hold_(0);
  }
  // Until a call waits in the camera or the time is up.
  bool WaitForCall(double timeout) const {
    // Polls every 5 ms, as the camera offers only a count of waiting calls. The loop ends both on
    // a call and on the time limit, so the count is read once more for the answer.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (Usable() && waiting_() == 0 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Usable() && waiting_() > 0;
  }

 private:
  void* library_ = nullptr;
  void (*set_hold_)(int32_t) = nullptr;
  int32_t (*waiting_)() = nullptr;
};

// Filled through Export. main gives up without `init`, `done` or `client`; the two event functions
// may be null and are then only reported as not exported.
struct Exports {
  tInitFunc init = nullptr;
  tDoneDLLProc done = nullptr;
  tGetQV3InterfaceEvents client_events = nullptr;
  tGetQV3InterfaceEvents server_events = nullptr;
  tGetQV3ClientInterface client = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int bad = Parse(argc, argv, &o)) return bad;
  // Once false it stays false, but from the registration on a failed step does not end the run:
  // the interfaces are still released, the plug-in is unloaded and the logs are printed.
  bool ok = true;

  // Brought to end in a delimiter, because the listing at the end joins folder and file name
  // without one.
  const std::u16string folder = [&] {
    std::u16string f = o.str_own.count(1) ? platform::FromSystemCodePage(o.str_own[1]) : platform::ProgramFolder();
    if (f.empty() || (f.back() != u'/' && f.back() != platform::PathDelimiter())) f += platform::PathDelimiter();
    return f;
  }();
  const char* error_log_env = std::getenv("FAULTS32_ERROR_LOG");
  const std::string error_log = error_log_env ? error_log_env : "";
  const std::string log = o.str_own.count(0) ? o.str_own[0] : "";
  // These sizes and the folder listing are taken before the plug-in is loaded, since even loading
  // it may write. The end of main reports only what differs from them.
  const long long log_start = log.empty() ? -1 : SizeOf(log);
  const long long error_log_start = error_log.empty() ? -1 : SizeOf(error_log);
  const std::map<std::u16string, double> before = Files(folder);

  // Lives until main returns and so outlasts the plug-in, which may still release the callback in
  // DONEDLL or while it is unloaded. That is also why the count can be read after the unload.
  hosttools::StandInHost host;
  host.str_own = o.str_own;
  host.int_own = o.int_own;

  std::u16string why;
  void* plugin = platform::LoadLibraryByName(platform::FromSystemCodePage(o.plugin), &why);
  if (!plugin) {
    Say("load %s: failed: %s\n", o.plugin.c_str(), ToSystemCodePage(why).c_str());
    return 1;
  }
  const std::u16string loaded = platform::ModulePathOf(platform::FindEntryPoint(plugin, "INITDLL"));
  Say("load %s: %s\n", o.plugin.c_str(), ToSystemCodePage(loaded).c_str());
  Exports x;
  x.init = Export<tInitFunc>(plugin, "INITDLL");
  x.done = Export<tDoneDLLProc>(plugin, "DONEDLL");
  x.client_events = Export<tGetQV3InterfaceEvents>(plugin, "QV3InterfaceClientEvents");
  x.server_events = Export<tGetQV3InterfaceEvents>(plugin, "QV3InterfaceServerEvents");
  x.client = Export<tGetQV3ClientInterface>(plugin, "GetQV3ClientInterface");
  if (!x.init || !x.done || !x.client) {
    Say("the plug-in lacks INITDLL, DONEDLL or GetQV3ClientInterface\n");
    platform::UnloadLibrary(plugin);
    return 1;
  }

  tDLLInfo info;
  // Zeroed so that the line printed below shows zeros and an empty description for whatever
  // INITDLL leaves unset.
  std::memset(&info, 0, sizeof info);
  info.DllManVersion = CurDllManVersion;
  int32_t error = 0;
  const Bool8 registered = x.init(0, nullptr, InterfaceDLLType, &error, &info, 0);
  Say("INITDLL(type %d): %s, error %d; DLLtype %d, DLLVersion %u, Description \"%.*s\"\n", InterfaceDLLType,
      registered ? "true" : "false", error, info.DLLtype, info.DLLVersion, info.Description.Length,
      info.Description.Chars);
  ok = ok && registered;

  const int32_t number = 1;
  for (const auto& [name, entry] : {std::make_pair("QV3InterfaceClientEvents", x.client_events),
                                    std::make_pair("QV3InterfaceServerEvents", x.server_events)}) {
    if (!entry) {
      Say("%s: not exported\n", name);
      continue;
    }
    tInterfaceEvents events = 0;
    entry(number, &events);
    Say("%s(%d): 0x%08X\n", name, number, static_cast<unsigned>(events));
  }

  int32_t version = CurrentInterfaceProtocolVersion;
  iQV3ClientInterface* intf = nullptr;
  // `version` goes in as the host's protocol version and may come back changed, so the line below
  // prints the constant for what was asked and the variable for what was answered.
  const int32_t answer = x.client(&version, &host, number, &intf);
  Say("GetQV3ClientInterface(version %d, interface %d): %d, version %d%s\n", CurrentInterfaceProtocolVersion,
      number, answer, version, intf ? "" : ", no interface");
  ok = ok && answer == ierOk && intf;

  iQV3CustDispInterface* disp = nullptr;
  if (intf) {
    // A successful answer is a reference of its own beside `intf`, so each of the two gets its own
    // _Release below.
    const int32_t found = intf->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&disp));
    Say("QueryInterface(iQV3CustDispInterface): 0x%08X\n", static_cast<unsigned>(found));
    ok = ok && found == 0 && disp;
  }

  if (disp) {
    // Taken before the first update, so that what the plug-in writes during the calls themselves
    // already counts as a change when WaitForPictures makes its first comparison.
    const std::string still_before = Stillness(folder, {log, error_log});
    std::unique_ptr<CameraHold> hold;
    if (o.hold_camera) {
      hold = std::make_unique<CameraHold>();
      ok = ok && hold->Usable();
      // Set before the first update goes out; otherwise its call could pass through the camera
      // before there was a hold.
      hold->Hold();
    }
    for (size_t i = 0; i < o.updates.size(); ++i) {
      const Update& u = o.updates[i];
      disp->CustDispUpdate(u.situation, u.xml.c_str());
      Say("CustDispUpdate(%d, %s)\n", u.situation, u.shown.c_str());
      // The remaining updates go out only once the first one's call sits in the camera, otherwise
      // they could arrive before it is busy and would be no burst. If no call comes in time they
      // are sent all the same, and the run counts as failed.
      if (hold && i == 0) {
        const bool held = hold->WaitForCall(o.timeout);
        Say("%s\n", held ? "the camera holds its call" : "the camera got no call to hold");
        ok = ok && held;
      }
    }
    if (hold) {
      // Has to come before the wait below: while the camera holds the first call, its picture
      // cannot arrive and the wait would run to its limit.
      hold->Release();
      Say("the camera lets its call go\n");
    }
    // The wait stands left of && so that it also runs when an earlier step has failed.
    ok = WaitForPictures(folder, o.expected, o.timeout, {log, error_log}, still_before) && ok;
    Say("Release(iQV3CustDispInterface): %u\n", static_cast<unsigned>(disp->_Release()));
  }
  if (intf) Say("Release(iQV3ClientInterface): %u\n", static_cast<unsigned>(intf->_Release()));

  // Comes after both interfaces are released and before the unload; from the unload on, no pointer
  // in `x` may be called.
  x.done();
  Say("DONEDLL; the plug-in holds %d reference(s) to the host's callback\n", host.RefCount());
  // Kept only as an address, to ask after the unload whether a module still lies there.
  const void* code = reinterpret_cast<const void*>(x.init);
  const bool released = platform::UnloadLibrary(plugin);
  // The system may keep a module mapped (pinned, or not unloadable on this
  // system); only a module that is gone must have let the callback go.
  const bool gone = platform::ModulePathOf(code).empty();
  Say("unload: %s, %s; references to the host's callback left: %d\n", released ? "released" : "failed",
      gone ? "the plug-in is gone" : "the system keeps the plug-in loaded", host.RefCount());
  ok = ok && released && (!gone || host.RefCount() == 0);

  Say("\npicture folder %s:\n", ToSystemCodePage(folder).c_str());
  int written = 0;
  for (const auto& [name, when] : Files(folder)) {
    auto old = before.find(name);
    // Files with the same name and write time as before are passed over. New and rewritten ones
    // are listed; one that was deleted meanwhile is not mentioned.
    if (old != before.end() && old->second == when) continue;
    ++written;
    Say("  %s  %s\n", ToSystemCodePage(name).c_str(), Describe(ToSystemCodePage(folder + name)).c_str());
  }
  if (!written) Say("  no file written\n");
  if (log.empty())
    Say("own log: none (no --log)\n");
  else
    PrintTail("own log", log, log_start, "no such file");
  if (error_log.empty())
    Say("error reports: not recorded (FAULTS32_ERROR_LOG is not set)\n");
  else
    PrintTail("error reports", error_log, error_log_start, "none");
  return ok ? 0 : 1;
}
