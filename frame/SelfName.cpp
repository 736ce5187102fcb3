// The library's own module path and name, asked of the system.
#include "frame/SelfName.h"

#include "platform/env.h"

std::u16string ModuleSelfFullPath() {
  return platform::ModulePathOf(reinterpret_cast<const void*>(&ModuleSelfFullPath));
}

std::u16string GetModuleSelfPathName() { return ModuleSelfFullPath().substr(0, 255); }

std::u16string FileNameOfPath(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string GetModuleSelfName() { return FileNameOfPath(GetModuleSelfPathName()); }
