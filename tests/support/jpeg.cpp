/*
 * Makes JPEG data for tests and alters it at byte level. The picture functions fill a JpegSpec,
 * EncodeJpeg compresses it in memory, and DecodeBgr turns a JPEG back into pixels. The remaining
 * functions find markers in an encoded stream and edit the bytes around them. Both libjpeg users
 * keep its standard error handler, which ends the process on a fatal error.
 */
#include "tests/support/jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <jpeglib.h>

Bytes EncodeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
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
  // The defaults depend on in_color_space and replace earlier choices, so this call stands after
  // the input format and before every override. RGB input becomes YCbCr here unless the next line
  // changes it.
  jpeg_set_defaults(&cinfo);
  if (spec.components == 3 && spec.rgb_colour_space) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (spec.components == 4 && spec.ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  if (spec.components == 2) jpeg_set_colorspace(&cinfo, JCS_UNKNOWN);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  // The chroma components keep their default factors of 1, so luma factors of 2 and 2 halve the
  // chroma resolution in both directions.
  if (cinfo.jpeg_color_space == JCS_YCbCr) {
    cinfo.comp_info[0].h_samp_factor = spec.luma_h;
    cinfo.comp_info[0].v_samp_factor = spec.luma_v;
  }
  // cinfo keeps a pointer into this vector, so it must live until compression has finished.
  std::vector<jpeg_scan_info> scans;
  if (spec.progressive && spec.full_precision_scans) {
    // One scan carries the DC coefficients of all components, then each component gets a scan for
    // coefficients 1 to 63. The zero bit positions send every value at full precision; three
    // components give four scans.
    jpeg_scan_info dc{cinfo.num_components, {0, 1, 2, 3}, 0, 0, 0, 0};
    scans.push_back(dc);
    for (int c = 0; c < cinfo.num_components; ++c) scans.push_back(jpeg_scan_info{1, {c}, 1, 63, 0, 0});
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  } else if (spec.progressive) {
    // The standard script depends on the colour space and component count, so both must be settled
    // by now.
    jpeg_simple_progression(&cinfo);
  }
  cinfo.restart_interval = static_cast<unsigned>(spec.restart_interval);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(spec.width) * spec.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them here; pixels must hold stride times height
    // bytes.
    JSAMPROW row = const_cast<unsigned char*>(spec.pixels.data()) + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes jpeg(out, out + size);
  jpeg_destroy_compress(&cinfo);
  // libjpeg allocated this buffer with malloc and destroying cinfo does not free it; the bytes
  // were copied out above.
  free(out);
  return jpeg;
}

// The number of bytes in colour sets the number of components.
JpegSpec FlatPicture(int width, int height, const Bytes& colour) {
  return BlockPicture(width, height, static_cast<int>(colour.size()), [&](int, int) { return colour; });
}

JpegSpec NoisyPicture(int width, int height, unsigned seed) {
  JpegSpec spec{width, height, 3, Bytes(static_cast<size_t>(width) * height * 3)};
  // The same seed gives the same pixels on every platform.
  std::mt19937 random(seed);
  for (unsigned char& b : spec.pixels) b = static_cast<unsigned char>(random());
  spec.rgb_colour_space = false;
  spec.quality = 85;
  return spec;
}

JpegSpec CameraLikePicture(int width, int height, int components) {
  JpegSpec spec{width, height, components, Bytes(static_cast<size_t>(width) * height * components)};
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // Without noise the waves stay between 18 and 238 (128 plus or minus 70 and 40), so only
        // noise beyond about 17 reaches the clamp.
        const double v = 128 + 70 * std::sin(x * (0.011 + 0.004 * c)) * std::cos(y * 0.017) +
                         40 * std::sin((x + y) * 0.05) + noise(random);
        spec.pixels[(static_cast<size_t>(y) * width + x) * components + c] =
            static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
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
  // Reading the header sets the defaults, so the output choices must come after it and before
  // decompression starts.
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

// Compares byte pairs without parsing segments and answers jpeg.size() when the marker is absent.
size_t FindMarker(const Bytes& jpeg, unsigned char code, size_t from) {
  for (size_t i = from; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  }
  return jpeg.size();
}

// The stored length is big-endian and leaves out the two marker bytes: 00 0C gives 2 + 12 = 14.
size_t SegmentLength(const Bytes& jpeg, size_t marker) { return 2u + (jpeg[marker + 2] << 8 | jpeg[marker + 3]); }

// The entropy-coded data of the first scan runs from its header to EOI.
Bytes FlipBitsInScan(Bytes jpeg, int count) {
  const size_t sos = FindMarker(jpeg, 0xDA), begin = sos + SegmentLength(jpeg, sos), end = jpeg.size() - 2;
  for (int i = 0; i < count; ++i) {
    // The places are spread evenly: three flips in 400 bytes start at offsets 100, 200 and 300.
    size_t at = begin + (end - begin) * (i + 1) / (count + 1);
    while (jpeg[at] == 0xFF || jpeg[at - 1] == 0xFF) ++at;  // markers and stuffed zeros stay
    const unsigned char flipped = jpeg[at] ^ static_cast<unsigned char>(1 << (i % 7));
    // A flip that would create 0xFF, such as bit 0 of 0xFE, is skipped because it could form a
    // marker, so fewer than count bytes may change.
    if (flipped != 0xFF) jpeg[at] = flipped;
  }
  return jpeg;
}

Bytes RepeatLastScan(const Bytes& jpeg, int times) {
  size_t last = FindMarker(jpeg, 0xDA);
  // Searching from next + 2 steps past the marker just found; the loop leaves last at the final
  // scan header.
  for (size_t next = last; (next = FindMarker(jpeg, 0xDA, next + 2)) < jpeg.size();) last = next;
  // The copy includes the scan's header but not the closing EOI, which is added again once after
  // all copies. The original scan stays, so times = 3 leaves four.
  const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.end() - 2);
  Bytes out(jpeg.begin(), jpeg.end() - 2);
  out.reserve(out.size() + scan.size() * static_cast<size_t>(times) + 2);
  for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

Bytes WithSize(Bytes jpeg, unsigned width, unsigned height) {
  size_t sof = FindMarker(jpeg, 0xC0);
  // A baseline frame header is tried first, then a progressive one; the stream must contain one of
  // them.
  if (sof == jpeg.size()) sof = FindMarker(jpeg, 0xC2);
  // After the marker: length, precision, height, width.
  jpeg[sof + 5] = static_cast<unsigned char>(height >> 8);
  // Sizes are stored high byte first, so 300 becomes 01 2C, and bits above the sixteenth are lost.
  // The compressed data stays as it was.
  jpeg[sof + 6] = static_cast<unsigned char>(height);
  jpeg[sof + 7] = static_cast<unsigned char>(width >> 8);
  jpeg[sof + 8] = static_cast<unsigned char>(width);
  return jpeg;
}
