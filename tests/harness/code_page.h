// What the system's 8-bit code page makes of a letter that the Western
// Windows code page lacks (U+0141): its default character there, the
// letter's own bytes where the code page is UTF-8 (Linux, or a Windows set to
// UTF-8). Both builds.
#pragma once

#include <string>

namespace harness {

struct CodePageCase {
  const char* what;
  std::u16string text;
  std::string bytes;  // the text in the system code page
};

CodePageCase LetterOutsideWesternCodePage();

}  // namespace harness
