// The dotted version comparison of the handshake.
#include "frame/CompareVersions.h"

#include <cstddef>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string ExtractFirst(std::u16string& s) {
  const size_t dot = s.find(u'.');
  // Without a dot all of s is the last part. The swap leaves s empty, which CompareVersions takes
  // as the end, and the part is not trimmed.
  if (dot == std::u16string::npos) {
    std::u16string part;
    part.swap(s);
    return part;
  }
  // Characters up to 32 are trimmed on both sides: " 1 .2" returns "1" and leaves "2" in s.
  size_t begin = 0, end = dot;
  while (begin < end && s[begin] <= 32) ++begin;
  while (end > begin && s[end - 1] <= 32) --end;
  std::u16string part = s.substr(begin, end - begin);
  s.erase(0, dot + 1);
  return part;
}

int32_t CompareSimpleVer(const std::u16string& a, const std::u16string& b) {
  // Numbers wrap in 32 bits rather than overflow.
  auto split = [](const std::u16string& s, uint32_t& number) {
    size_t i = 0;
    number = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) number = number * 10u + static_cast<uint32_t>(s[i] - u'0');
    return i;
  };
  uint32_t na, nb;
  const size_t ia = split(a, na), ib = split(b, nb);
  const int32_t sa = static_cast<int32_t>(na), sb = static_cast<int32_t>(nb);
  // Numbers decide first, so "10" is newer than "9". Only on a tie do the remainders count: "2a"
  // is older than "2b", and "2" older than "2a".
  if (sa < sb) return -1;
  if (sa > sb) return 1;
  const size_t la = a.size() - ia, lb = b.size() - ib;
  for (size_t k = 0; k < la && k < lb; ++k)
    if (a[ia + k] != b[ib + k]) return static_cast<int32_t>(a[ia + k]) - static_cast<int32_t>(b[ib + k]);
  return static_cast<int32_t>(la) - static_cast<int32_t>(lb);
}

}  // namespace

int32_t CompareVersions(std::u16string s1, std::u16string s2) {
  for (;;) {
    if (s1 == s2) return 0;
    // The version that runs out of parts first is older: "1.2" against "1.2.0" gives -1.
    if (s1.empty()) return -1;
    if (s2.empty()) return 1;
    const std::u16string a = ExtractFirst(s1);
    const std::u16string b = ExtractFirst(s2);
    const int32_t r = CompareSimpleVer(a, b);
    if (r != 0) return r;
  }
}
