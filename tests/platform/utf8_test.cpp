/*
 * Checks FromUtf8 against a table of valid and malformed input, then its round trip with ToUtf8.
 * By default a malformed byte becomes U+FFFD, which loses it; with true as the second argument it
 * becomes a lone surrogate that ToUtf8 can turn back.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FromUtf8, DecodesAndReplacesWhatIsNoUtf8) {
  // Replacement goes byte by byte: the cut E2 82 gives two U+FFFD, and the z after it survives.
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"ascii", "<a/>", u"<a/>"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"a byte order mark stays", "\xEF\xBB\xBFx", u"\uFEFFx"},
      {"a zero byte stays", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"cut at the end", "\xE2\x82", u"\uFFFD\uFFFD"},
      {"cut by an ASCII byte", "\xE2\x82z", u"\uFFFD\uFFFDz"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FromUtf8(c.bytes), c.text) << c.name;
}

TEST(FromUtf8, UndoesToUtf8) {
  const std::u16string text = u"Visit \u00C5\u0141\u20AC \U0001F600 <a/>";
  EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(text)), text);
  // Bytes that are no UTF-8, as a file name may hold them, travel escaped.
  const std::string name = "a\xFF\xC0\xAF\xE2\x82.bmp";
  // Each bad byte is added to 0xDC00, so FF becomes DCFF. E2 82 is escaped too, as its third byte
  // is absent.
  const std::u16string escaped = platform::FromUtf8(name, true);
  EXPECT_EQ(escaped, (std::u16string{u'a', 0xDCFF, 0xDCC0, 0xDCAF, 0xDCE2, 0xDC82} + u".bmp"));
  EXPECT_EQ(platform::ToUtf8(escaped, true), name);
}

}  // namespace
