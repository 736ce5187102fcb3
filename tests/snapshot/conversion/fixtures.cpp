/*
 * Makes test pictures in memory with libjpeg and gives a test its own folder on disk. FlatPicture
 * and NoisyPicture fill a JpegSpec with raw pixels, EncodeJpeg turns it into the bytes of a JPEG
 * file, and DecodeBgr turns such bytes back into pixels to compare with. Both codecs use libjpeg's
 * standard error manager, whose fatal errors end the process, so damaged data must not reach them.
 * Paths are UTF-16 strings that pass through std::filesystem::path on their way to the system.
 */
#include "fixtures.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include <jpeglib.h>

namespace fs = std::filesystem;

Bytes EncodeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // Starting from null makes jpeg_mem_dest allocate with malloc and grow the buffer itself, hence
  // free() at the end. Pointer and size are final only after jpeg_finish_compress.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = spec.width;
  cinfo.image_height = spec.height;
  cinfo.input_components = spec.components;
  cinfo.in_color_space = spec.components == 1   ? JCS_GRAYSCALE
                         : spec.components == 3 ? JCS_RGB
                         : spec.components == 4 ? JCS_CMYK
                                                : JCS_UNKNOWN;
  // Derives the stored colour space from in_color_space, so that must be set before; it also
  // resets the other settings, so they must follow.
  jpeg_set_defaults(&cinfo);
  if (spec.components == 3 && spec.rgb_colour_space) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (spec.components == 2) jpeg_set_colorspace(&cinfo, JCS_UNKNOWN);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  // Only YCbCr is subsampled. With 2 x 2 for Y against 1 x 1 for Cb and Cr, an MCU covers 16 x 16
  // pixels, so a 64 x 64 picture has 16 MCUs.
  if (cinfo.jpeg_color_space == JCS_YCbCr) {
    cinfo.comp_info[0].h_samp_factor = spec.luma_h;
    cinfo.comp_info[0].v_samp_factor = spec.luma_v;
  }
  // cinfo keeps a bare pointer into this vector, so it must outlive the compression and not grow
  // once scan_info is set.
  std::vector<jpeg_scan_info> scans;
  if (spec.progressive && spec.full_precision_scans) {
    jpeg_scan_info dc{cinfo.num_components, {0, 1, 2, 3}, 0, 0, 0, 0};
    scans.push_back(dc);
    // A progressive AC scan may hold one component only, while the DC scan may hold them all:
    // three components give 1 + 3 = 4 scans.
    for (int c = 0; c < cinfo.num_components; ++c) scans.push_back(jpeg_scan_info{1, {c}, 1, 63, 0, 0});
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  } else if (spec.progressive) {
    jpeg_simple_progression(&cinfo);
  }
  cinfo.restart_interval = static_cast<unsigned>(spec.restart_interval);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(spec.width) * spec.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(spec.pixels.data()) + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes jpeg(out, out + size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return jpeg;
}

JpegSpec FlatPicture(int width, int height, const Bytes& colour) {
  return BlockPicture(width, height, static_cast<int>(colour.size()), [&](int, int) { return colour; });
}

JpegSpec NoisyPicture(int width, int height) {
  JpegSpec spec{width, height, 3, Bytes(static_cast<size_t>(width) * height * 3)};
  // A fixed seed, and a generator whose output the C++ standard fixes, give the same pixels in
  // each run.
  std::mt19937 random(7);
  for (unsigned char& b : spec.pixels) b = static_cast<unsigned char>(random());
  spec.rgb_colour_space = false;
  spec.quality = 85;
  return spec;
}

Bytes DecodeBgr(const Bytes& jpeg, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  // jpeg_read_header fills in the default decoding settings and jpeg_start_decompress acts on
  // them, so changes belong between the two.
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  Bytes picture(static_cast<size_t>(*width) * *height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = picture.data() + static_cast<size_t>(cinfo.output_scanline) * *width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return picture;
}

ScratchFolder::ScratchFolder() {
  static int counter = 0;
  std::random_device seed;
  // The counter keeps the folders of one process apart even if random_device repeats a value.
  root_ = fs::temp_directory_path() /
          ("conversion-" + std::to_string(seed()) + "-" + std::to_string(++counter));
  fs::create_directories(root_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Windows refuses to delete read-only files, so each entry is made writable before the folder is
  // removed.
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::u16string ScratchFolder::Path() const {
  // Appending an empty name adds the trailing delimiter, which lets operator/ simply join strings.
  return (root_ / "").u16string();
}

void WriteFile(const std::u16string& path, const Bytes& data) {
  std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::u16string& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  // Stream buffer iterators skip no white space. A file that cannot be opened reads as empty.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::u16string& path) {
  std::error_code ignored;
  return fs::exists(fs::path(path), ignored);
}
