// A scratch folder that is removed with everything in it, and whole-file
// reads and writes by UTF-16 path.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/jpeg.h"

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // The folder's path ending in a delimiter, and a path inside it.
  std::u16string Path() const;
  std::u16string operator/(const std::u16string& name) const { return Path() + name; }

 private:
  std::filesystem::path root_;
};

void WriteFile(const std::u16string& path, const Bytes& data);
Bytes ReadFile(const std::u16string& path);
bool Exists(const std::u16string& path);
