// Decoding of a whole JPEG file in memory through libjpeg, behind a C-only
// boundary: libjpeg reports errors by longjmp, which must never cross C++
// frames, and no C++ exception may cross libjpeg's.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The picture libjpeg is about to decode. Rows are top-down; at 8 bits per
// pixel each byte indexes `gray_levels`, at 24 bits a pixel is blue, green,
// red, at 32 bits blue, green, red, 255.
typedef struct JpegShape {
  unsigned width;
  unsigned height;
  int bits_per_pixel;
  const unsigned char* gray_levels;
  int gray_count;
} JpegShape;

// Answers the first row of room for the picture and its stride in bytes, or
// NULL when the picture cannot be held. Must not throw.
typedef unsigned char* (*JpegAllocate)(void* owner, const JpegShape* shape, size_t* stride);

typedef enum JpegResult {
  kJpegDecoded = 0,
  kJpegError = 1,   // *message_code holds libjpeg's message number
  kJpegNoRoom = 2,  // the allocator refused the picture
} JpegResult;

// Grayscale pictures come out as 8 bits through libjpeg's one-pass quantizer
// (236 levels, Floyd-Steinberg), CMYK and YCCK as 32 bits (red = c * k / 255,
// and so on), everything else as 24 bits; all with the floating-point inverse
// DCT at full size. Data that ends before the picture is complete fails.
JpegResult DecodeJpeg(const unsigned char* data, size_t size, JpegAllocate allocate, void* owner,
                      int* message_code);

#ifdef __cplusplus
}
#endif
