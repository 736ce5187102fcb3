// Times ConvertJpegToBmp (file read, decode into the 100 x 100 stretch, BMP
// written, JPEG deleted) against a fair plain decode of the same picture, and
// the whole heap (C and C++) that a conversion holds at most. The conversion
// keeps its buffers from one call to the next, as the worker does.
//
// The fair decode does the work the conversion may not skip, in the same
// process, from the JPEG bytes in memory: libjpeg with the float IDCT, blue,
// green, red rows (grayscale: the one-pass 236-level Floyd-Steinberg
// quantizer) into one reused row buffer. Each case alternates the two over
// several rounds; a round's ratio is its conversion time over its decode
// time, and the median and range of those ratios are printed.
//
// The file work alone (the JPEG opened, read, closed and deleted, a BMP of the
// target's size created, written and closed, through the same calls) is
// timed in the same rounds: the conversion must do it and the fair decode
// does not, so "less files" is the ratio with its time taken off.
//
// Goals: colour within 1.0 x the fair decode at 1920 x 1080 and above, within
// 1.15 x at 1280 x 720 and below; grayscale within 1.1 x.
//
// Measure natively with a release build of its own, not the sanitizer preset:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target conversion_bench && build/bench/conversion_bench
// and under Wine from the windows preset (RelWithDebInfo):
//   cmake/wine-run build/windows/conversion_bench.exe
// An optional argument sets the number of rounds (default 9).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/env.h"
#include "snapshot/Main.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"

// ---- Heap accounting
// malloc, calloc, realloc and free are wrapped by the linker (--wrap, see
// CMakeLists.txt), which reaches everything linked statically: libjpeg and,
// through the operator new below, all C++ allocations. Each block carries its
// size in a header before it.

namespace {

std::atomic<size_t> g_in_use{0}, g_peak{0};
constexpr size_t kHeader = 16;
// Marks a counted block: a block from an allocator outside the wrap is freed
// as it is.
constexpr size_t kMagic = 0x5eed1e55;

void Add(size_t size) {
  const size_t now = g_in_use += size;
  size_t peak = g_peak;
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void* Mark(void* block, size_t size) {
  if (block == nullptr) return nullptr;
  const size_t header[2] = {size, kMagic};
  std::memcpy(block, header, sizeof header);
  Add(size);
  return static_cast<unsigned char*>(block) + kHeader;
}

// The block's start, its size taken off the count; null for a foreign block.
[[gnu::noinline]] void* Unmark(void* p) {
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  size_t header[2];
  std::memcpy(header, block, sizeof header);
  if (header[1] != kMagic) return nullptr;
  header[1] = 0;
  std::memcpy(block, header, sizeof header);
  g_in_use -= header[0];
  return block;
}

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* p, size_t size);
void __real_free(void* p);

void* __wrap_malloc(size_t size) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  return Mark(__real_malloc(size + kHeader), size);
}

void* __wrap_calloc(size_t count, size_t size) {
  if (size != 0 && count > (SIZE_MAX - kHeader) / size) return nullptr;
  void* p = __wrap_malloc(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}

void __wrap_free(void* p) {
  if (p == nullptr) return;
  void* block = Unmark(p);
  __real_free(block != nullptr ? block : p);
}

void* __wrap_realloc(void* p, size_t size) {
  if (p == nullptr) return __wrap_malloc(size);
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* block = Unmark(p);
  if (block == nullptr) return __real_realloc(p, size);
  size_t old_size;
  std::memcpy(&old_size, block, sizeof old_size);
  void* moved = __real_realloc(block, size + kHeader);
  if (moved == nullptr) {
    Mark(block, old_size);  // still the caller's
    return nullptr;
  }
  return Mark(moved, size);
}
}

void* operator new(size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using Timer = std::chrono::steady_clock;

// The fair decode; `row` is kept from call to call.
void FairDecode(const Bytes& jpeg, std::vector<unsigned char>& row) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.quantize_colors = TRUE;
    cinfo.two_pass_quantize = FALSE;
    cinfo.dither_mode = JDITHER_FS;
    cinfo.desired_number_of_colors = 236;
  } else {
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  jpeg_start_decompress(&cinfo);
  row.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// The conversion's file work without the decoding.
void FileWork(const std::u16string& jpeg, const std::u16string& bmp, std::vector<unsigned char>& data,
              const std::vector<unsigned char>& bmp_bytes) {
  uint32_t error = 0;
  {
    platform::File file;
    if (platform::File::OpenForReading(jpeg, &file, &error)) file.ReadAll(&data, &error);
  }
  {
    platform::File file;
    if (platform::File::CreateForWriting(bmp, &file, &error)) file.WriteAll(bmp_bytes.data(), bmp_bytes.size(), &error);
  }
  platform::RemoveFile(jpeg, &error);
}

double Ms(Timer::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Case {
  const char* name;
  int width, height, components;
  bool progressive;
  double goal;  // the conversion's time over the fair decode's, at most
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const Case cases[] = {
      {"640x480 colour", 640, 480, 3, false, 1.15},
      {"1280x720 colour", 1280, 720, 3, false, 1.15},
      {"1920x1080 colour", 1920, 1080, 3, false, 1.0},
      {"3840x2160 colour", 3840, 2160, 3, false, 1.0},
      {"640x480 gray", 640, 480, 1, false, 1.1},
      {"1920x1080 gray", 1920, 1080, 1, false, 1.1},
      {"1920x1080 progressive", 1920, 1080, 3, true, 1.0},
      {"3840x2160 progressive", 3840, 2160, 3, true, 1.0},
  };
  const ScratchFolder folder;
  const std::u16string jpeg_name = folder / u"1234_5.jpg";
  const std::u16string bmp_name = folder / u"file_work.bmp";
  const std::vector<unsigned char> bmp_bytes(54 + 100 * 100 * 4);
  std::vector<unsigned char> row, file_data;
  int missed = 0, missed_less_files = 0;

  std::printf("%d rounds; colour 4:2:0 and gray at quality 85, camera-like noise; target 100 x 100\n", rounds);
  std::printf("%-22s %8s %9s %9s %7s %15s %6s %-6s %8s %10s %10s %10s\n", "picture", "file KiB", "decode ms",
              "conv ms", "ratio", "ratio range", "goal", "", "files ms", "less files", "heap KiB", "decode KiB");
  for (const Case& c : cases) {
    JpegSpec spec = CameraLikePicture(c.width, c.height, c.components);
    spec.progressive = c.progressive;
    const Bytes jpeg = EncodeJpeg(spec);
    spec = JpegSpec{};

    // Warm up, and size a round to some tens of milliseconds a side.
    FairDecode(jpeg, row);
    WriteFile(jpeg_name, jpeg);
    auto start = Timer::now();
    ConvertJpegToBmp(jpeg_name, 100, 100);
    const double once = Ms(Timer::now() - start);
    const int per_round = std::clamp(static_cast<int>(40 / std::max(once, 0.01)), 3, 200);

    ConversionBuffers kept;
    std::vector<double> ratios, bare_ratios, decode_ms, convert_ms, files_ms;
    size_t heap = 0, decode_heap = 0;
    for (int r = 0; r < rounds; ++r) {
      Timer::duration decode{}, convert{}, files{};
      for (int i = 0; i < per_round; ++i) {
        size_t before = g_in_use;
        g_peak = before;
        start = Timer::now();
        FairDecode(jpeg, row);
        decode += Timer::now() - start;
        decode_heap = std::max(decode_heap, g_peak - before);

        WriteFile(jpeg_name, jpeg);
        before = g_in_use;
        g_peak = before;
        start = Timer::now();
        ConvertJpegToBmp(jpeg_name, 100, 100, kept);
        convert += Timer::now() - start;
        heap = std::max(heap, g_peak - before);

        WriteFile(jpeg_name, jpeg);
        start = Timer::now();
        FileWork(jpeg_name, bmp_name, file_data, bmp_bytes);
        files += Timer::now() - start;
      }
      ratios.push_back(Ms(convert) / Ms(decode));
      bare_ratios.push_back((Ms(convert) - Ms(files)) / Ms(decode));
      decode_ms.push_back(Ms(decode) / per_round);
      convert_ms.push_back(Ms(convert) / per_round);
      files_ms.push_back(Ms(files) / per_round);
    }
    const double ratio = Median(ratios);
    const bool met = ratio <= c.goal;
    missed += met ? 0 : 1;
    missed_less_files += Median(bare_ratios) <= c.goal ? 0 : 1;
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    char range_text[32];
    std::snprintf(range_text, sizeof range_text, "%.3f-%.3f", *range.first, *range.second);
    std::printf("%-22s %8zu %9.3f %9.3f %7.3f %15s %6.2f %-6s %8.3f %10.3f %10zu %10zu\n", c.name,
                jpeg.size() / 1024, Median(decode_ms), Median(convert_ms), ratio, range_text, c.goal,
                met ? "met" : "missed", Median(files_ms), Median(bare_ratios), heap / 1024, decode_heap / 1024);
    std::fflush(stdout);
  }
  if (missed == 0) {
    std::printf("every goal met (median ratio within its goal)\n");
  } else {
    std::printf("%d of %zu goals missed (median ratio above its goal)\n", missed, std::size(cases));
  }
  std::printf("with the file work taken off, %d of %zu missed\n", missed_less_files, std::size(cases));
  return 0;
}
