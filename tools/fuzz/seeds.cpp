// Writes small JPEG files of every colour layout into the folder given, as
// the fuzzer's starting corpus.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

void Write(const std::string& path, int width, int height, int components, J_COLOR_SPACE stored, bool progressive) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * components);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + i / 13);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::exit(1);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, stored);
  jpeg_set_quality(&cinfo, 75, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.next_scanline) * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = std::string(argv[1]) + "/";
  Write(folder + "gray.jpg", 24, 17, 1, JCS_GRAYSCALE, false);
  Write(folder + "ycbcr.jpg", 33, 20, 3, JCS_YCbCr, false);
  Write(folder + "rgb.jpg", 16, 9, 3, JCS_RGB, false);
  Write(folder + "progressive.jpg", 40, 30, 3, JCS_YCbCr, true);
  Write(folder + "cmyk.jpg", 12, 12, 4, JCS_CMYK, false);
  Write(folder + "ycck.jpg", 12, 12, 4, JCS_YCCK, true);
  return 0;
}
