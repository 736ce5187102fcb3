#include "snapshot/PicGrab.h"

#include <string>

#include "errors/mylog.h"
#include "platform/env.h"

std::atomic<TGetImageByURI> getImageByURI{nullptr};
std::atomic<TLastError> lastError{nullptr};

namespace {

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
