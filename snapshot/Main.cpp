#include "snapshot/Main.h"

#include <string>
#include <vector>

#include "frame/Exception.h"
#include "snapshot/bmp_file.h"
#include "snapshot/jpeg_decode.h"

namespace {

std::u16string Number(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string Size(long long width, long long height) { return Number(width) + u" x " + Number(height); }

[[noreturn]] void ThrowFileError(const char16_t* what, const std::u16string& path, uint32_t error) {
  throw Exception(what + (u"\"" + path + u"\". ") + platform::SystemErrorText(error));
}

[[noreturn]] void ThrowTooLarge(long long width, long long height) {
  throw Exception(u"Not enough memory for a bitmap of " + Size(width, height) + u" pixels");
}

void CheckSize(int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0) throw Exception(u"Invalid bitmap size " + Size(Width, Height));
}

// The name with its extension (from the last dot of the last path segment)
// replaced, or the extension appended.
std::u16string ChangeExtension(const std::u16string& path, const std::u16string& extension) {
  const size_t dot = path.find_last_of(u".\\/:");
  if (dot == std::u16string::npos || path[dot] != u'.') return path + extension;
  return path.substr(0, dot) + extension;
}

struct DecodeTarget {
  Bitmap* bitmap;
  unsigned width = 0;
  unsigned height = 0;
};

// Called from inside the decoder: must not throw.
unsigned char* AllocateForDecoder(void* owner, const JpegShape* shape, size_t* stride) {
  auto* target = static_cast<DecodeTarget*>(owner);
  target->width = shape->width;
  target->height = shape->height;
  try {
    Bitmap& bitmap = *target->bitmap;
    if (!bitmap.Allocate(shape->width, shape->height, shape->bits_per_pixel)) return nullptr;
    for (int i = 0; i < shape->gray_count; ++i) {
      const uint32_t level = shape->gray_levels[i];
      bitmap.palette.push_back(level << 16 | level << 8 | level);
    }
    *stride = bitmap.stride;
    return bitmap.pixels.get();
  } catch (...) {
    return nullptr;
  }
}

void LoadJpeg(const std::u16string& FileName, Bitmap& BMP) {
  std::vector<unsigned char> data;
  {
    platform::File file;
    uint32_t error = 0;
    if (!platform::File::OpenForReading(FileName, &file, &error) || !file.ReadAll(&data, &error)) {
      ThrowFileError(u"Cannot open file ", FileName, error);
    }
  }
  DecodeTarget target{&BMP};
  int message = 0;
  switch (DecodeJpeg(data.data(), data.size(), AllocateForDecoder, &target, &message)) {
    case kJpegDecoded:
      return;
    case kJpegNoRoom:
      ThrowTooLarge(target.width, target.height);
    case kJpegError:
      break;
  }
  BMP = Bitmap();
  throw Exception(u"JPEG error #" + Number(message));
}

// Written whole, so that no truncated bitmap stays under the picture's name.
void WriteBmp(const std::u16string& path, const Bitmap& BMP) {
  const std::vector<unsigned char> bytes = EncodeBmp(BMP);
  platform::File file;
  uint32_t error = 0;
  if (!platform::File::CreateForWriting(path, &file, &error)) ThrowFileError(u"Cannot create file ", path, error);
  if (!file.WriteAll(bytes.data(), bytes.size(), &error) || !file.Close(&error)) {
    uint32_t ignored;
    file.Close(&ignored);
    platform::RemoveFile(path, &ignored);
    ThrowFileError(u"Cannot create file ", path, error);
  }
}

}  // namespace

void BitmapScale(Bitmap& BMP, int32_t Width, int32_t Height) {
  CheckSize(Width, Height);
  Bitmap target;
  if (!target.Allocate(static_cast<uint64_t>(Width), static_cast<uint64_t>(Height), 32)) {
    ThrowTooLarge(Width, Height);
  }
  const uint64_t source_width = BMP.pixels ? static_cast<uint64_t>(BMP.width) : 0;
  const uint64_t source_height = BMP.pixels ? static_cast<uint64_t>(BMP.height) : 0;
  if (source_width == 0 || source_height == 0) {
    for (int32_t y = 0; y < Height; ++y) {
      unsigned char* row = target.Row(y);
      for (int32_t x = 0; x < Width; ++x) {
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
        row[4 * x + 3] = 0;
      }
    }
    BMP = std::move(target);
    return;
  }
  // Nearest pixel: the source pixel under the centre of each target pixel.
  std::vector<size_t> columns(static_cast<size_t>(Width));
  const size_t bytes_per_pixel = static_cast<size_t>(BMP.bits_per_pixel) / 8;
  for (uint64_t x = 0; x < static_cast<uint64_t>(Width); ++x) {
    columns[x] = static_cast<size_t>((2 * x + 1) * source_width / (2 * static_cast<uint64_t>(Width))) *
                 bytes_per_pixel;
  }
  uint32_t palette[256] = {};
  for (size_t i = 0; i < BMP.palette.size() && i < 256; ++i) palette[i] = BMP.palette[i];
  for (int32_t y = 0; y < Height; ++y) {
    const uint64_t source_y = (2 * static_cast<uint64_t>(y) + 1) * source_height / (2 * static_cast<uint64_t>(Height));
    const unsigned char* from = BMP.Row(static_cast<int32_t>(source_y));
    unsigned char* to = target.Row(y);
    for (int32_t x = 0; x < Width; ++x, to += 4) {
      const unsigned char* pixel = from + columns[x];
      if (bytes_per_pixel == 1) {
        const uint32_t colour = palette[*pixel];
        to[0] = static_cast<unsigned char>(colour);
        to[1] = static_cast<unsigned char>(colour >> 8);
        to[2] = static_cast<unsigned char>(colour >> 16);
      } else {
        to[0] = pixel[0];
        to[1] = pixel[1];
        to[2] = pixel[2];
      }
      to[3] = 0;
    }
  }
  BMP = std::move(target);
}

void ConvertJpegToBmp(const std::u16string& FileName, int32_t Width, int32_t Height) {
  CheckSize(Width, Height);
  const std::u16string bmp_path = ChangeExtension(FileName, u".bmp");
  Bitmap BMP;
  LoadJpeg(FileName, BMP);
  BitmapScale(BMP, Width, Height);
  WriteBmp(bmp_path, BMP);
  // Whether the JPEG file could be deleted is not looked at; a JPEG file that
  // already bore the bitmap's name is the bitmap now.
  if (bmp_path != FileName) {
    uint32_t ignored;
    platform::RemoveFile(FileName, &ignored);
  }
}
