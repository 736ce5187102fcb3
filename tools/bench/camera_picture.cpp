/*
 * Builds a picture from sine waves and Gaussian noise, then compresses it in memory with libjpeg.
 * The fixed seed repeats the same noise on each run, so timings compare like with like.
 */
#include "tools/bench/camera_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <jpeglib.h>

// Smooth light and shade with some sensor noise, as a camera gives.
std::vector<unsigned char> CameraLikeJpeg(int width, int height, int components) {
  std::vector<unsigned char> jpeg_bytes;
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * components);
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // Without noise v stays within 18 to 238 (128 less or plus 70 + 40); noise can pass 0 or
        // 255, and converting such a double to a byte unclamped would be undefined.
        const double v = 128 + 70 * std::sin(x * (0.011 + 0.004 * c)) * std::cos(y * 0.017) +
                         40 * std::sin((x + y) * 0.05) + noise(random);
        pixels[(static_cast<size_t>(y) * width + x) * components + c] =
            static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With out null, libjpeg allocates the buffer and the caller must free it.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Reads in_color_space, so that comes first; it also resets the quality, so that comes after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.next_scanline) * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Flushes the last data and sets out and size, which are not final before.
  jpeg_finish_compress(&cinfo);
  jpeg_bytes.assign(out, out + size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return jpeg_bytes;
}
