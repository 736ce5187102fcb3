// Unit Main: the picture conversion. A JPEG file written by the camera
// library becomes a BMP file of the configured size under the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snapshot/Bitmap.h"

// The large blocks of a conversion, kept by a caller that converts one
// picture after another, so that each conversion finds them already there.
struct ConversionBuffers {
  std::vector<unsigned char> file;  // the JPEG file
  Bitmap bitmap;                    // the stretched picture
  std::vector<unsigned char> bmp;   // the BMP file
};

// Decodes the JPEG file `FileName`, stretches it to `Width` x `Height` pixels
// at 32 bits per pixel, writes it as a BMP file under `FileName` with the
// extension ".bmp" (created or replaced), then deletes the JPEG file. Throws
// Exception on any failure before the BMP file is complete; the JPEG file
// stays then, and no partial BMP file is left.
void ConvertJpegToBmp(const std::u16string& FileName, int32_t Width, int32_t Height);
// The same, in `buffers`; a buffer far above a camera picture's size is not
// kept afterwards.
void ConvertJpegToBmp(const std::u16string& FileName, int32_t Width, int32_t Height, ConversionBuffers& buffers);

// `BMP` takes its whole former picture stretched, nearest pixel, to exactly
// `Width` x `Height` pixels at 32 bits per pixel, the fourth byte 0. Throws
// Exception for a size of 0 or less or one that cannot be allocated.
void BitmapScale(Bitmap& BMP, int32_t Width, int32_t Height);
