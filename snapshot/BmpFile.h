// The BMP file form of a bitmap: file and info headers (54 bytes), a colour
// table at 8 bits per pixel or less, then the rows bottom-up, each padded
// with zero bytes to a multiple of 4.
#pragma once

#include <vector>

#include "snapshot/Bitmap.h"

std::vector<unsigned char> EncodeBmp(const Bitmap& bitmap);
// The same into `file`, whose room is reused.
void EncodeBmp(const Bitmap& bitmap, std::vector<unsigned char>* file);
