/*
 * Creates a uniquely named folder below the system's temporary directory, removes it on
 * destruction, and moves whole files in binary mode.
 */
#include "tests/support/files.h"

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  static int counter = 0;
  std::random_device seed;
  // The random part separates concurrent processes, the counter separates folders within one
  // process.
  root_ = fs::temp_directory_path() /
          ("pixcatch-test-" + std::to_string(seed()) + "-" + std::to_string(++counter));
  fs::create_directories(root_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    // A read-only file can't be deleted on Windows, so write permission is added before the
    // removal.
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::u16string ScratchFolder::Path() const {
  // Appending an empty path adds the trailing separator that operator/ relies on.
  return (root_ / "").u16string();
}

void WriteFile(const std::u16string& path, const Bytes& data) {
  std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::u16string& path) {
  // A file that cannot be opened reads as empty.
  std::ifstream in(fs::path(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::u16string& path) {
  std::error_code ignored;
  return fs::exists(fs::path(path), ignored);
}
