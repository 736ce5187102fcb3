// Decoding of a whole JPEG file in memory through libjpeg, behind a C-only
// boundary: libjpeg reports errors by longjmp, which must never cross C++
// frames, and no C++ exception may cross libjpeg's.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The picture libjpeg is about to decode, delivered row by row from the top.
// At 8 bits per pixel each byte indexes `gray_levels`; at 24 bits a pixel is
// blue, green, red; at 32 bits it is the decoded c, m, y, k.
typedef struct JpegShape {
  unsigned width;
  unsigned height;
  int bits_per_pixel;
  const unsigned char* gray_levels;
  int gray_count;
} JpegShape;

// Called once before the first row: nonzero to go on, 0 when the picture
// cannot be taken. Then once per row, valid only during the call. Neither
// may throw.
typedef int (*JpegBegin)(void* owner, const JpegShape* shape);
typedef void (*JpegRow)(void* owner, unsigned y, const unsigned char* row);
// The first row at or below `y` that the caller takes. The rows in between
// are skipped (their data still read, but not turned into pixels), except in
// grayscale pictures, whose dithering carries from row to row; the last row
// is always read, so that data missing anywhere in the scan is noticed.
typedef unsigned (*JpegNextRow)(void* owner, unsigned y);

typedef enum JpegResult {
  kJpegDecoded = 0,
  kJpegError = 1,   // *message_code holds libjpeg's message number
  kJpegNoRoom = 2,  // JpegBegin refused the picture
} JpegResult;

// Grayscale pictures come out through libjpeg's one-pass quantizer (236
// levels, Floyd-Steinberg), CMYK and YCCK as CMYK, everything else as blue,
// green, red; all with the floating-point inverse DCT at full size. Damaged
// data, which libjpeg only warns about, fails with that warning's number; a
// picture of more than 500 scans fails with JERR_BAD_PROGRESSION as soon as
// its 501st scan begins.
JpegResult DecodeJpeg(const unsigned char* data, size_t size, JpegBegin begin, JpegNextRow next, JpegRow row,
                      void* owner, int* message_code);

#ifdef __cplusplus
}
#endif
