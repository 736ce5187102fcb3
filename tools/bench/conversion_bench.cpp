// Times ConvertJpegToBmp on camera-like pictures against libjpeg's plain full
// decode of the same files, and the C++ heap that a conversion holds at most.
// Goals: the conversion within 1.15 x the plain decode; its heap no more than
// the file plus one decoded picture plus the target.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "snapshot/Main.h"
#include "tests/support/jpeg.h"

namespace {

// Heap accounting of operator new: each block's size in a word before it.
std::atomic<size_t> g_in_use{0}, g_peak{0};
constexpr size_t kHeader = 16;

void* Take(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  const size_t now = g_in_use += size;
  size_t peak = g_peak;
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return block + kHeader;
}

// Out of line: inlined into a delete, the step back before the block looks
// like an overrun to the compiler.
[[gnu::noinline]] void Give(void* p) {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  g_in_use -= size;
  std::free(block);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = Take(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }

namespace {

using Timer = std::chrono::steady_clock;

// libjpeg's defaults: the file through its stdio source, the whole picture
// into a buffer of its own.
size_t PlainDecode(const std::filesystem::path& path) {
  FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) return 0;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  std::vector<unsigned char> picture(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = picture.data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return picture.size();
}

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

double Ms(Timer::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  const struct {
    const char* name;
    int width, height, components;
  } pictures[] = {{"1920x1080 colour", 1920, 1080, 3}, {"1280x720 colour", 1280, 720, 3}, {"640x480 gray", 640, 480, 1}};
  const auto folder = std::filesystem::temp_directory_path() / "conversion-bench";
  std::filesystem::create_directories(folder);
  const auto jpeg_path = folder / "1234_5.jpg";
  bool within = true;
  std::printf("%-18s %10s %12s %12s %7s %12s %12s  %s\n", "picture", "file KiB", "decode ms", "convert ms", "ratio",
              "heap KiB", "budget KiB", "goals");
  for (const auto& p : pictures) {
    const std::vector<unsigned char> jpeg = EncodeJpeg(CameraLikePicture(p.width, p.height, p.components));
    WriteFile(jpeg_path, jpeg);
    PlainDecode(jpeg_path);  // warm up
    ConvertJpegToBmp(jpeg_path.u16string(), 100, 100);

    // The best of the rounds: other work on the machine only ever adds time.
    Timer::duration decode = Timer::duration::max(), convert = Timer::duration::max();
    size_t heap = 0;
    for (int i = 0; i < rounds; ++i) {
      WriteFile(jpeg_path, jpeg);
      auto start = Timer::now();
      PlainDecode(jpeg_path);
      decode = std::min(decode, Timer::now() - start);

      const size_t before = g_in_use;
      g_peak = before;
      start = Timer::now();
      ConvertJpegToBmp(jpeg_path.u16string(), 100, 100);
      convert = std::min(convert, Timer::now() - start);
      heap = std::max(heap, g_peak - before);
    }
    // The file, the decoded picture in its own rows, the 100 x 100 target.
    const size_t row = (static_cast<size_t>(p.width) * (p.components == 1 ? 8 : 24) + 31) / 32 * 4;
    const size_t budget = jpeg.size() + row * p.height + 100 * 100 * 4;
    const double decode_ms = Ms(decode), convert_ms = Ms(convert);
    const bool met = convert_ms <= 1.15 * decode_ms && heap <= budget;
    within = within && met;
    std::printf("%-18s %10zu %12.2f %12.2f %7.3f %12zu %12zu  %s\n", p.name, jpeg.size() / 1024, decode_ms, convert_ms,
                convert_ms / decode_ms, heap / 1024, budget / 1024, met ? "met" : "missed");
  }
  std::filesystem::remove_all(folder);
  std::printf("%s\n", within ? "all within the goals (1.15 x the decode, heap within the budget)"
                              : "some outside the goals (1.15 x the decode, heap within the budget)");
  return 0;
}
