// Integers as UTF-16 decimal text, the one way the library writes a number.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

// "-" and the digits, no leading zeros: "0", "-2147483648".
inline std::u16string DecimalText(int64_t value) {
  char16_t digits[20];  // the sign and the 19 digits of the longest
  char16_t* first = std::end(digits);
  // In unsigned arithmetic the most negative value has a magnitude too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--first = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = u'-';
  return std::u16string(first, std::end(digits));
}
