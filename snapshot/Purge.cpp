// The purge of hour-old pictures, with the picture pattern through PCRE2.
#include "snapshot/Purge.h"

#include <pcre2.h>

#include <cmath>

#include "frame/Exception.h"
#include "platform/utf8.h"

namespace {

// Ages are compared in whole milliseconds, so that an age of exactly one hour
// stays one hour whatever the rounding of the day fractions.
constexpr long long kMaxAgeMs = 60LL * 60 * 1000;

bool OlderThanAnHour(double now, double last_write) {
  return std::llround((now - last_write) * 86400000.0) > kMaxAgeMs;
}

}  // namespace

PictureNamePattern::PictureNamePattern() {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPictureNamePattern), PCRE2_ZERO_TERMINATED,
                        PCRE2_UTF, &error, &offset, nullptr);
  if (code_ == nullptr) Raise(Exception(u"Cannot compile the picture name pattern"));
  match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  if (match_ == nullptr) {
    pcre2_code_free(code_);
    Raise(Exception(u"Cannot compile the picture name pattern"));
  }
}

PictureNamePattern::~PictureNamePattern() {
  pcre2_match_data_free(match_);
  pcre2_code_free(code_);
}

bool PictureNamePattern::Matches(const std::u16string& name) const {
  const std::string subject = platform::ToUtf8(name);
  // A UTF-8 error is a negative answer like no match.
  return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, match_,
                     nullptr) >= 0;
}

bool HasBmpExtension(const std::u16string& name) {
  if (name.size() < 4) return false;
  const char16_t* end = name.data() + name.size() - 4;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return lower(end[0]) == u'.' && lower(end[1]) == u'b' && lower(end[2]) == u'm' && lower(end[3]) == u'p';
}

void DeleteOldFiles(const std::u16string& FilePath, const Clock& now, const FolderListing& list) noexcept {
  try {
    PictureNamePattern pattern;
    std::vector<platform::FolderEntry> entries;
    uint32_t error = 0;
    // A listing that failed part-way still holds what it found before.
    list(FilePath, &entries, &error);
    const double present = now();
    for (const platform::FolderEntry& entry : entries) {
      try {
        // Windows refuses to delete a read-only file; it stays on every system.
        if (entry.is_directory || entry.is_read_only || !HasBmpExtension(entry.name) ||
            !pattern.Matches(entry.name) || !OlderThanAnHour(present, entry.last_write)) {
          continue;
        }
        platform::RemoveFile(FilePath + entry.name, &error);
      } catch (...) {
        // One entry's failure does not end the purge.
      }
    }
  } catch (...) {
  }
}
