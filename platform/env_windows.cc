// env.h on Windows (32-bit, Windows 2000 and later), and env_windows.h.
#include "platform/env.h"
#include "platform/env_windows.h"

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <vector>

// The linker's symbol at the start of the image that holds this code (its
// module handle), declared without a size: the headers past it are read too.
extern "C" const char __ImageBase[];

namespace platform {
namespace {

// No copy is made, since wchar_t is as wide as char16_t on Windows. The pointer is good only while
// the string lives and stays unchanged, so it is used within the one call it is passed to.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// A system text without trailing blanks, control characters or full stops.
std::u16string TrimTextEnd(std::u16string text) {
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

// GetModuleHandleExW came with Windows XP: looked up, so that the library
// still loads on Windows 2000.
using ModuleLookupFn = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);

// Looked up once and kept. kernel32.dll is mapped into every Windows process, so its handle needs
// no loading or release. Null where the function is missing: both callers test for that.
ModuleLookupFn ModuleLookup() {
  static const ModuleLookupFn fn = reinterpret_cast<ModuleLookupFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetModuleHandleExW")));
  return fn;
}

// The handle is borrowed: the lookup leaves the module's reference count as it was, so the caller
// must not free it. Without the lookup function only an address inside this library's own image is
// found, and any other gives null.
HMODULE ModuleHolding(const void* address) {
  if (const ModuleLookupFn lookup = ModuleLookup()) {
    HMODULE module = nullptr;
    if (!lookup(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                static_cast<LPCWSTR>(address), &module))
      return nullptr;
    return module;
  }
  return static_cast<HMODULE>(detail::OwnModuleHolding(address));
}

// The message must outlive this frame: the host's handler reads it after
// the stack has been unwound. One buffer per thread.
thread_local char16_t host_exception_text[1024];

// A fault cannot be caught with this toolchain: VirtualQuery decides first.
bool IsReadable(const void* address, std::size_t size) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(address, &mbi, sizeof mbi) != sizeof mbi) return false;
  if (mbi.State != MEM_COMMIT) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  // PAGE_GUARD is a modifier added to a readable protection, so it needs its own test: the first
  // touch of such a page raises an exception.
  if (!(mbi.Protect & readable) || (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
  const uintptr_t region_end = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
  // The first half refuses a range that wraps round the address space: in 32 bits, 0xFFFFFFF0 plus
  // 0x20 is 0x10, below its start. VirtualQuery describes one run of pages with equal attributes,
  // so a range that crosses into the next run is refused even if both can be read.
  return begin + size >= begin && begin + size <= region_end;
}

// On failure *handle stays as it was and *error holds the system's code, read before another call
// can replace it. CreateFileW signals failure with INVALID_HANDLE_VALUE, not with null.
bool Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition, HANDLE* handle,
          uint32_t* error) {
  HANDLE h = CreateFileW(Wide(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  *handle = h;
  return true;
}

// FILETIME ticks (100 ns since 1601-01-01) of local time, as days since 1899-12-30.
double LocalDays(const FILETIME& utc) {
  FILETIME local;
  // Should the conversion fail, the UTC time stands in. The system applies the offset in force
  // now, not the one at the date converted.
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  const uint64_t ticks = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  // A day has 24 * 3600 * 10,000,000 = 864000000000 ticks, and 109205 days lie between the two
  // starting dates. Noon on 1900-01-01 is 109207.5 days after 1601-01-01 and so gives 2.5.
  return static_cast<double>(ticks) / 864000000000.0 - 109205.0;
}

}  // namespace

// ---- System errors and texts

uint32_t LastSystemError() { return GetLastError(); }

std::u16string SystemErrorText(uint32_t code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the call makes the buffer itself and stores its address through the cast
  // argument; it must go back through LocalFree. IGNORE_INSERTS leaves marks such as %1 in the
  // text, as there are no arguments to fill them. A code without a message gives an empty text.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (n > 0 && buffer != nullptr) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer != nullptr) LocalFree(buffer);
  return TrimTextEnd(std::move(text));
}

// The first call measures and the second converts, so both must get the same flags and length. The
// length is passed explicitly: no terminator is counted, and zeros inside the text are converted
// like other characters. A failed measurement gives an empty string.
std::string ToSystemCodePage(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  // Code pages that map every character (UTF-8, GB18030) refuse the flag.
  const UINT cp = GetACP();
  // The flag stops Windows from putting a look-alike in place of a character the code page lacks;
  // the default character is used instead.
  const DWORD flags = (cp == CP_UTF8 || cp == 54936) ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(CP_ACP, flags, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, flags, wide, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Measures, then converts, as ToSystemCodePage does. With flags of 0 an invalid byte does not make
// the call fail.
std::u16string FromSystemCodePage(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

// ---- The library's own module and the host boundary

std::u16string ModulePathOf(const void* address) {
  HMODULE module = ModuleHolding(address);
  if (!module) return {};
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A path that does not fit is cut and the buffer size returned, so only a smaller count proves
    // the path whole.
    if (n < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
    // Doubling from 260 reaches 33280 as the last size tried, which is beyond the longest path
    // Windows handles; after that the search ends with an empty path.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The handle is dropped, so the reference taken here is not given back and keeps the module
// loaded.
bool LoadModuleForever(const std::u16string& path) { return LoadLibraryW(Wide(path)) != nullptr; }

// Without GetModuleHandleExW there is no pin: false, as for a failed one.
bool PinModuleOf(const void* address) {
  const ModuleLookupFn lookup = ModuleLookup();
  HMODULE module = nullptr;
  // PIN keeps the module until the process ends, however often FreeLibrary is called on it. The
  // handle is required by the call but not used further.
  return lookup && lookup(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          static_cast<LPCWSTR>(address), &module) != 0;
}

bool ProcessIsExiting() {
  using Fn = BOOLEAN(WINAPI*)();
  static const Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  // Where ntdll.dll lacks the function, the answer is that the process is exiting.
  return fn ? fn() != 0 : true;
}

// The message must not live inside the exception unless the caller holds another reference to it,
// since the exception is released before the text is copied.
void RaiseIntoHost(std::exception_ptr error, const char16_t* message, size_t length) {
  error = nullptr;  // nothing of C++ may be left to destroy: SEH skips this frame
  // Leaves one of the 1024 units for the terminator: a message of 2000 units is cut to 1023, and
  // the host is given the cut length.
  size_t n = length < 1023 ? length : 1023;
  std::memcpy(host_exception_text, message, n * sizeof(char16_t));
  host_exception_text[n] = 0;
  ULONG_PTR args[2] = {reinterpret_cast<ULONG_PTR>(host_exception_text), static_cast<ULONG_PTR>(n)};
  RaiseException(kHostExceptionCode, EXCEPTION_NONCONTINUABLE, 2, args);
  std::terminate();  // not reached
}

// ---- Libraries loaded by name

void* LoadLibraryByName(const std::u16string& name, std::u16string* errorText) {
  HMODULE module = LoadLibraryW(Wide(name));
  // The error code is read before anything else can change it. errorText may be null, and it is
  // left alone on success.
  if (!module && errorText) *errorText = SystemErrorText(GetLastError());
  return module;
}

void* FindEntryPoint(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// ---- Error reports

bool ReadMemory(const void* address, void* out, std::size_t size) {
  if (!IsReadable(address, size)) return false;
  // The region may go away between the check and the copy (another thread
  // frees it): this copy fails where memcpy would fault.
  SIZE_T read = 0;
  // On false, part of `out` may already have been written.
  return ReadProcessMemory(GetCurrentProcess(), address, out, size, &read) && read == size;
}

// The major version is in the lowest byte and the minor in the next: Windows XP, 5.1 build 2600,
// gives 0x0A280105. From Windows 8.1 on, the number depends on what the program's manifest
// declares.
uint32_t SystemVersion() { return GetVersion(); }

void FreeGlobalMemory(uintptr_t handle) { GlobalFree(reinterpret_cast<HGLOBAL>(handle)); }

// ---- Files and folders

bool File::OpenForReading(const std::u16string& path, File* file, uint32_t* error) {
  HANDLE h;
  // Others may read the file meanwhile but not write it, and opening fails while someone has it
  // open for writing. On failure *file is untouched.
  if (!Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, &h, error)) return false;
  *file = File();
  file->handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool File::CreateForWriting(const std::u16string& path, File* file, uint32_t* error) {
  HANDLE h;
  // CREATE_ALWAYS empties a file that exists already. The share mode of 0 keeps every other open
  // out until the handle is closed.
  if (!Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS, &h, error)) return false;
  *file = File();
  file->handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool File::ReadAll(std::vector<unsigned char>* data, uint32_t* error) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  data->clear();
  LARGE_INTEGER size;
  // The size only saves regrowth of the vector; the loop below decides how much is read. So a file
  // whose size cannot be had, or that grows meanwhile, is still read to its end.
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 &&
      static_cast<uint64_t>(size.QuadPart) < data->max_size()) {
    data->reserve(static_cast<size_t>(size.QuadPart));
  }
  unsigned char chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
      *error = GetLastError();
      return false;
    }
    // A successful read of no bytes marks the end of the file.
    if (n == 0) return true;
    data->insert(data->end(), chunk, chunk + n);
  }
}

bool File::WriteAll(const void* data, size_t size, uint32_t* error) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile counts in 32 bits, so large data goes in parts of at most 1 GiB: 2.5 GiB takes
    // parts of 1, 1 and 0.5.
    const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!WriteFile(h, p, part, &n, nullptr)) {
      *error = GetLastError();
      return false;
    }
    // Success with nothing written would repeat this loop for ever, so it is turned into an error.
    if (n == 0) {
      *error = ERROR_WRITE_FAULT;
      return false;
    }
    p += n;
    size -= n;
  }
  return true;
}

bool File::Close(uint32_t* error) {
  if (handle_ == kClosed) return true;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Marked closed before the call, so that even after a failure a second Close does nothing.
  // Windows may reuse the handle's value, and closing it again could hit another object.
  handle_ = kClosed;
  if (!CloseHandle(h)) {
    *error = GetLastError();
    return false;
  }
  return true;
}

bool RemoveFile(const std::u16string& path, uint32_t* error) {
  if (!DeleteFileW(Wide(path))) {
    *error = GetLastError();
    return false;
  }
  return true;
}

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries, uint32_t* error) {
  entries->clear();
  WIN32_FIND_DATAW found;
  // `folder` must end with a delimiter: "C:\data\" becomes "C:\data\*", while "C:\data" would list
  // what begins with "data" in C:\.
  HANDLE search = FindFirstFileW(Wide(folder + u"*"), &found);
  if (search == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  do {
    const auto* name = reinterpret_cast<const char16_t*>(found.cFileName);
    // In a do-while loop `continue` goes to the condition, so the search still moves on.
    if (std::u16string_view(name) == u"." || std::u16string_view(name) == u"..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_read_only = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    entry.last_write = LocalDays(found.ftLastWriteTime);
    entries->push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which may change it. Only ERROR_NO_MORE_FILES is a regular end; after
  // any other the entries found so far stay in the list, but the result is false.
  const DWORD last = GetLastError();
  FindClose(search);
  if (last != ERROR_NO_MORE_FILES) {
    *error = last;
    return false;
  }
  return true;
}

char16_t PathDelimiter() { return u'\\'; }

std::u16string ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD n;
  // A count equal to the buffer size means a cut path, so the loop tries again with twice the
  // room.
  while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
    path.resize(path.size() * 2);
  std::u16string s(reinterpret_cast<const char16_t*>(path.data()), n);
  // The delimiter is kept, as ListFolder needs it: "C:\App\x.exe" gives "C:\App\". With no
  // delimiter, npos + 1 wraps to 0 and the result is empty.
  return s.substr(0, s.find_last_of(u"\\/") + 1);
}

// Works from the far end upwards, then creates on the way back: for "C:\a\b\c" with nothing there,
// it calls itself for "C:\a\b" and "C:\a", and creates the three in the order a, b, c. Folders
// made before a failure remain.
bool CreateFolders(const std::u16string& path) {
  std::u16string folder = path;
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  if (folder.empty()) return true;
  const DWORD attributes = GetFileAttributesW(Wide(folder));
  // A file that already has this name gives false.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t parent = folder.find_last_of(u"\\/");
  // "C:" and "\\server\share" stand at the top: nothing above to create.
  if (parent != std::u16string::npos && parent > 0 && folder[parent - 1] != u':' &&
      !CreateFolders(folder.substr(0, parent)))
    return false;
  // Another thread or process may have made the folder since the check above; that counts as
  // success.
  return CreateDirectoryW(Wide(folder), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// ---- Clock

double LocalNow() {
  // Goes through the same conversion as last_write in ListFolder, so the two values can be
  // compared.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return LocalDays(now);
}

std::u16string LocalDateTimeForUser() {
  // One reading of the clock for both halves: a line never straddles midnight.
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Zeroed, so that a half that fails to format comes out empty instead of undefined.
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return reinterpret_cast<const char16_t*>(date) + std::u16string(u" ") + reinterpret_cast<const char16_t*>(time);
}

// ---- Threads

ComApartment::ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
// Every successful CoInitializeEx needs its own CoUninitialize on the same thread, including one
// that found COM already initialised. A failed one, as on a thread with another threading model,
// must not be balanced.
ComApartment::~ComApartment() {
  if (initialized_) CoUninitialize();
}

// ---- env_windows.h

void* detail::OwnModuleHolding(const void* address) {
  // A module handle is the address its image is mapped at. The DOS header there gives the offset
  // of the NT headers, which hold the image's size in memory.
  const char* base = __ImageBase;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto* p = static_cast<const char*>(address);
  // The end is exclusive: an image at 0x10000000 of size 0x5000 holds addresses up to 0x10004FFF.
  if (p < base || p >= base + nt->OptionalHeader.SizeOfImage) return nullptr;
  return const_cast<char*>(base);
}

}  // namespace platform
