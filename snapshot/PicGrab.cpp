// The camera library's loader and its one call.
#include "snapshot/PicGrab.h"

#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

#include "errors/mylog.h"
#include "frame/Exception.h"
#include "platform/callconv.h"
#include "platform/env.h"

namespace {

// Both texts are 8-bit, system code page.
using TGetImageByURI = int32_t(QV3_STDCALL*)(const char* uri, const char* fileName);
// Copies the text of the last failure on this thread, NUL-terminated.
using TLastError = void(QV3_STDCALL*)(char* buffer, uint32_t size);

std::atomic<TGetImageByURI> getImageByURI{nullptr};
std::atomic<TLastError> lastError{nullptr};

constexpr uint32_t kErrorTextSize = 1025;
// A camera library may write past the size it is told: the margin keeps
// that inside our buffer, and only the told size is read.
constexpr uint32_t kErrorBufferSize = kErrorTextSize + 1024;

void ReportMissing(const char* name) {
  WriteException(u"The procedure entry point %s could not be located in the dynamic library %s.",
                 {std::u16string(name, name + std::char_traits<char>::length(name)), std::u16string(DllName)});
}

}  // namespace

bool LoadPicGrabLibrary() {
  std::u16string why;
  // Never released: the entry points stay valid until the process ends.
  void* library = platform::LoadLibraryByName(DllName, &why);
  if (!library) {
    WriteException(u"Library %s not loaded: %s", {std::u16string(DllName), why});
    return false;
  }
  // A report may raise; each variable is written before the next report.
  void* image = platform::FindEntryPoint(library, "getImageByURI");
  getImageByURI.store(reinterpret_cast<TGetImageByURI>(image));
  if (!image) ReportMissing("getImageByURI");
  void* text = platform::FindEntryPoint(library, "lastError");
  lastError.store(reinterpret_cast<TLastError>(text));
  if (!text) ReportMissing("lastError");
  return image && text;
}

int32_t GrabPicture(const std::u16string& uri, const std::u16string& fileName, std::u16string* errorText) {
  // One pair for the whole call, whatever a load on another thread writes meanwhile.
  const TGetImageByURI getImage = getImageByURI.load();
  const TLastError getErrorText = lastError.load();
  if (!getImage || !getErrorText) Raise(Exception(u"The camera library is not loaded"));
  const std::string uriText = platform::ToSystemCodePage(uri);
  const std::string fileText = platform::ToSystemCodePage(fileName);
  const int32_t res = getImage(uriText.c_str(), fileText.c_str());
  if (res == 0) return 0;
  std::vector<char> buf(kErrorBufferSize, '\0');
  getErrorText(buf.data(), kErrorTextSize);
  const size_t length = strnlen(buf.data(), kErrorTextSize);
  *errorText = platform::FromSystemCodePage(std::string_view(buf.data(), length));
  return res;
}

PicGrabEntryPoints LoadedEntryPoints() {
  return {reinterpret_cast<const void*>(getImageByURI.load()), reinterpret_cast<const void*>(lastError.load())};
}

void ForgetPicGrabLibrary() {
  getImageByURI.store(nullptr);
  lastError.store(nullptr);
}
