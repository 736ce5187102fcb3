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

size_t Find(const Bytes& jpeg, unsigned char marker, size_t from) {
  for (size_t i = from; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  return jpeg.size();
}

Bytes Damaged() {
  Bytes jpeg = Encode(false);
  const size_t sos = Find(jpeg, 0xDA, 0), begin = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  const size_t end = jpeg.size() - 2;
  for (int i = 0; i < 30; ++i) {
    size_t at = begin + (end - begin) * (i + 1) / 31;
    while (jpeg[at] == 0xFF || jpeg[at - 1] == 0xFF) ++at;
    const unsigned char flipped = jpeg[at] ^ static_cast<unsigned char>(1 << (i % 7));
    if (flipped != 0xFF) jpeg[at] = flipped;
  }
  return jpeg;
}

Bytes ManyScans(int scans) {
  const Bytes jpeg = Encode(true);
  size_t last = Find(jpeg, 0xDA, 0);
  for (size_t next = last; (next = Find(jpeg, 0xDA, next + 2)) < jpeg.size();) last = next;
  const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.end() - 2);
  Bytes out(jpeg.begin(), jpeg.end() - 2);
  for (int i = 4; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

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
