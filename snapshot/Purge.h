// The purge of old pictures from the picture folder, and its test of file names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

// What a name contains for the purge to take the file for a picture.
inline constexpr char kPictureNamePattern[] = "[0-9]{4,8}_[0-9]{1,2}.bmp";

// Whether a name contains a match of kPictureNamePattern, searched as UTF-8
// (case-sensitive, unanchored); a name that is no valid UTF-16, and so no
// valid UTF-8, never matches.
class PictureNamePattern {
 public:
  PictureNamePattern();  // throws Exception when the pattern cannot be compiled
  ~PictureNamePattern();
  PictureNamePattern(const PictureNamePattern&) = delete;
  PictureNamePattern& operator=(const PictureNamePattern&) = delete;

  bool Matches(const std::u16string& name) const;

 private:
  pcre2_real_code_8* code_;
  pcre2_real_match_data_8* match_;
};

// Whether the name ends in ".bmp", in any case.
bool HasBmpExtension(const std::u16string& name);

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
