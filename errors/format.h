// The text patterns of log and error lines: %s takes a text, %d an integer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/Exception.h"

// Raised by a pattern that does not fit its arguments.
class EFormatError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EFormatError"; }
};

// One argument of a pattern: a text (for %s) or an integer (for %d).
class FormatArg {
 public:
  FormatArg(int32_t value) : is_text_(false), number_(value) {}  // NOLINT: implicit by design
  FormatArg(std::u16string_view text) : is_text_(true), text_(text) {}  // NOLINT
  FormatArg(const char16_t* text) : FormatArg(std::u16string_view(text)) {}  // NOLINT
  FormatArg(const std::u16string& text) : FormatArg(std::u16string_view(text)) {}  // NOLINT

  bool IsText() const { return is_text_; }
  int32_t Number() const { return number_; }
  std::u16string_view Text() const { return text_; }

 private:
  bool is_text_;
  int32_t number_ = 0;
  std::u16string_view text_;
};
using FormatArgs = std::vector<FormatArg>;

// Fills pattern with args: %s takes a text, %d an integer, %% is a percent
// sign. Arguments are inserted as they are, never read as patterns. Raises
// EFormatError for a missing or mistyped argument or an unknown directive;
// arguments left over are ignored.
std::u16string FormatText(std::u16string_view pattern, const FormatArgs& args);
