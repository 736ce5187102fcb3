// The picture conversion: the JPEG file decoded straight into the stretch,
// the BMP file written whole, the JPEG file deleted.
#include "snapshot/Main.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "frame/DecimalText.h"
#include "frame/Exception.h"
#include "platform/env.h"
#include "snapshot/BmpFile.h"
#include "snapshot/JpegDecode.h"
#include "snapshot/Stretch.h"

namespace {

std::u16string Size(long long width, long long height) { return DecimalText(width) + u" x " + DecimalText(height); }

[[noreturn]] void ThrowFileError(const char16_t* what, const std::u16string& path, uint32_t error) {
  Raise(Exception(what + (u"\"" + path + u"\". ") + platform::SystemErrorText(error)));
}

[[noreturn]] void ThrowTooLarge(long long width, long long height) {
  Raise(Exception(u"Not enough memory for a bitmap of " + Size(width, height) + u" pixels"));
}

void CheckSize(int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0) Raise(Exception(u"Invalid bitmap size " + Size(Width, Height)));
}

// The name with its extension (from the last dot of the last path segment)
// replaced, or the extension appended.
std::u16string ChangeExtension(const std::u16string& path, const std::u16string& extension) {
  const size_t dot = path.find_last_of(u".\\/:");
  if (dot == std::u16string::npos || path[dot] != u'.') return path + extension;
  return path.substr(0, dot) + extension;
}

// The decoder's picture goes straight into the stretch: only the target is
// held, never the whole decoded picture.
struct DecodeInto {
  Bitmap* target;
  std::optional<NearestStretch> stretch;
};

// Called from inside the decoder: must not throw.
int BeginDecoded(void* owner, const JpegShape* shape) {
  auto* into = static_cast<DecodeInto*>(owner);
  try {
    std::vector<uint32_t> palette;
    for (int i = 0; i < shape->gray_count; ++i) {
      const uint32_t level = shape->gray_levels[i];
      palette.push_back(level << 16 | level << 8 | level);
    }
    const SourceLayout layout = shape->bits_per_pixel == 8    ? SourceLayout::kPalette8
                                : shape->bits_per_pixel == 24 ? SourceLayout::kBgr24
                                                              : SourceLayout::kCmyk32;
    into->stretch.emplace(shape->width, shape->height, layout, palette, *into->target);
    return 1;
  } catch (...) {
    return 0;
  }
}

unsigned NextDecodedRow(void* owner, unsigned y) { return static_cast<DecodeInto*>(owner)->stretch->NextRowTaken(y); }

void TakeDecodedRow(void* owner, unsigned y, const unsigned char* row) {
  static_cast<DecodeInto*>(owner)->stretch->TakeRow(y, row);
}

void MakeWhite(Bitmap& target, int32_t Width, int32_t Height) {
  CheckSize(Width, Height);
  if (!AllocateWhite(target, static_cast<uint64_t>(Width), static_cast<uint64_t>(Height))) {
    ThrowTooLarge(Width, Height);
  }
}

Bitmap WhiteTarget(int32_t Width, int32_t Height) {
  Bitmap target;
  MakeWhite(target, Width, Height);
  return target;
}

// Decodes the JPEG file `FileName`, read into `data`, stretched into `target`.
void LoadJpegInto(const std::u16string& FileName, std::vector<unsigned char>& data, Bitmap& target) {
  {
    platform::File file;
    uint32_t error = 0;
    if (!platform::File::OpenForReading(FileName, &file, &error) || !file.ReadAll(&data, &error)) {
      ThrowFileError(u"Cannot open file ", FileName, error);
    }
  }
  DecodeInto into{&target, std::nullopt};
  int message = 0;
  switch (DecodeJpeg(data.data(), data.size(), BeginDecoded, NextDecodedRow, TakeDecodedRow, &into, &message)) {
    case kJpegDecoded:
      return;
    case kJpegNoRoom:
      throw std::bad_alloc();
    case kJpegError:
      break;
  }
  Raise(Exception(u"JPEG error #" + DecimalText(message)));
}

// Written whole, so that no truncated bitmap stays under the picture's name.
void WriteBmp(const std::u16string& path, const Bitmap& BMP, std::vector<unsigned char>& bytes) {
  EncodeBmp(BMP, &bytes);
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

// Releases, on the way out, every buffer that is larger than any camera
// picture of ordinary size needs.
struct KeepAtMost {
  static constexpr size_t kBytes = size_t{32} << 20;
  ConversionBuffers& buffers;
  ~KeepAtMost() {
    if (buffers.file.capacity() > kBytes) std::vector<unsigned char>().swap(buffers.file);
    if (buffers.bmp.capacity() > kBytes) std::vector<unsigned char>().swap(buffers.bmp);
    if (buffers.bitmap.stride * static_cast<size_t>(buffers.bitmap.height) > kBytes) buffers.bitmap = Bitmap();
  }
};

}  // namespace

void BitmapScale(Bitmap& BMP, int32_t Width, int32_t Height) {
  Bitmap target = WhiteTarget(Width, Height);
  if (BMP.pixels && BMP.width > 0 && BMP.height > 0) {
    const SourceLayout layout = BMP.bits_per_pixel == 8    ? SourceLayout::kPalette8
                                : BMP.bits_per_pixel == 24 ? SourceLayout::kBgr24
                                                           : SourceLayout::kBgrx32;
    NearestStretch stretch(static_cast<uint32_t>(BMP.width), static_cast<uint32_t>(BMP.height), layout, BMP.palette,
                           target);
    for (int32_t y = 0; y < BMP.height; ++y) stretch.TakeRow(static_cast<uint32_t>(y), BMP.Row(y));
  }
  BMP = std::move(target);
}

void ConvertJpegToBmp(const std::u16string& FileName, int32_t Width, int32_t Height) {
  ConversionBuffers buffers;
  ConvertJpegToBmp(FileName, Width, Height, buffers);
}

void ConvertJpegToBmp(const std::u16string& FileName, int32_t Width, int32_t Height, ConversionBuffers& buffers) {
  // A rare huge picture must not hold its memory inside the host for good.
  const KeepAtMost trim{buffers};
  Bitmap& BMP = buffers.bitmap;
  MakeWhite(BMP, Width, Height);
  const std::u16string bmp_path = ChangeExtension(FileName, u".bmp");
  LoadJpegInto(FileName, buffers.file, BMP);
  WriteBmp(bmp_path, BMP, buffers.bmp);
  // Whether the JPEG file could be deleted is not looked at; a JPEG file that
  // already bore the bitmap's name is the bitmap now.
  if (bmp_path != FileName) {
    uint32_t ignored;
    platform::RemoveFile(FileName, &ignored);
  }
}
