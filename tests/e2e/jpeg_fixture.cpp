// jpeg_fixture: writes a hostile camera picture for the end-to-end cases.
//
//   jpeg_fixture damaged OUT      a baseline picture with 30 bits flipped in
//                                 its scan (libjpeg: extraneous bytes before EOI)
//   jpeg_fixture scans N OUT      a progressive picture of N scans, its last
//                                 full-precision scan repeated (libjpeg: no
//                                 warning at all)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/jpeg.h"

namespace {

Bytes Encode(bool progressive) {
  JpegSpec spec = NoisyPicture(160, 120, 11);
  // The DC of all components, then each one's AC, all at full precision: a
  // repeat of such a scan changes nothing that libjpeg could notice.
  spec.progressive = spec.full_precision_scans = progressive;
  return EncodeJpeg(spec);
}

Bytes Damaged() { return FlipBitsInScan(Encode(false), 30); }

// The picture's own four scans, then its last one repeated.
Bytes ManyScans(int scans) { return RepeatLastScan(Encode(true), scans - 4); }

}  // namespace

int main(int argc, char** argv) {
  Bytes jpeg;
  const char* path = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "damaged") == 0) {
    jpeg = Damaged();
    path = argv[2];
  } else if (argc == 4 && std::strcmp(argv[1], "scans") == 0 && std::atoi(argv[2]) >= 4) {
    jpeg = ManyScans(std::atoi(argv[2]));
    path = argv[3];
  } else {
    std::fprintf(stderr, "usage: jpeg_fixture damaged OUT | jpeg_fixture scans N OUT (N >= 4)\n");
    return 2;
  }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size() || std::fclose(f) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
