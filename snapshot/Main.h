// Unit Main: the snapshot worker's picture routines. A JPEG file written by
// the camera library becomes a BMP file of the configured size under the same
// name, and old bitmaps are purged from the picture folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "snapshot/Bitmap.h"

// Decodes the JPEG file `FileName`, stretches it to `Width` x `Height` pixels
// at 32 bits per pixel, writes it as a BMP file under `FileName` with the
// extension ".bmp" (created or replaced), then deletes the JPEG file. Throws
// Exception on any failure before the BMP file is complete; the JPEG file
// stays then, and no partial BMP file is left.
void ConvertJpegToBmp(const std::u16string& FileName, int32_t Width, int32_t Height);

// `BMP` takes its whole former picture stretched, nearest pixel, to exactly
// `Width` x `Height` pixels at 32 bits per pixel, the fourth byte 0. Throws
// Exception for a size of 0 or less or one that cannot be allocated.
void BitmapScale(Bitmap& BMP, int32_t Width, int32_t Height);

// The current local date-time in days (platform::LocalNow); tests put their own in.
using Clock = std::function<double()>;

// Lists a folder as platform::ListFolder does; tests put their own in.
using FolderListing = std::function<bool(const std::u16string&, std::vector<platform::FolderEntry>*, uint32_t*)>;

// Deletes every file of the picture folder `FilePath` (ending in a path
// delimiter) whose name ends in ".bmp" in any case, contains a match of the
// picture pattern and that was last written more than an hour before `now`.
// Directories and read-only files stay; so does whatever a listing that fails
// part-way did not reach. Never throws, reports nothing.
void DeleteOldFiles(const std::u16string& FilePath, const Clock& now = platform::LocalNow,
                    const FolderListing& list = platform::ListFolder) noexcept;
