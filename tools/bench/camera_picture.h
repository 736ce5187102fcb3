// A JPEG picture such as a camera gives, made in memory for the benchmarks.
#pragma once

#include <vector>

// Quality 85; components 1 (gray) or 3 (colour).
std::vector<unsigned char> CameraLikeJpeg(int width, int height, int components);
