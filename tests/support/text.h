// UTF-16 text as narrow text, in the two ways the tests need.
#pragma once

#include <string>

// For messages and failure output: ASCII letters as they are, any other
// letter as '?'.
std::string Ascii(const std::u16string& text);

// The bytes of the system code page, as the camera library and the host's
// narrow strings get them.
std::string CodePage(const std::u16string& text);
