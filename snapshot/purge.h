// The purge's test of file names.
#pragma once

#include <string>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

// Whether a name contains a match of "[0-9]{4,8}_[0-9]{1,2}.bmp", searched as
// UTF-8 (case-sensitive, unanchored); a name that is no valid UTF-16, and so
// no valid UTF-8, never matches.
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
