/*
 * Picks the expected bytes at run time from the active code page: four under UTF-8, otherwise
 * three.
 */
#include <windows.h>

#include "tests/harness/code_page.h"

namespace harness {

CodePageCase LetterOutsideWesternCodePage() {
  if (GetACP() == CP_UTF8) return {"UTF-8 carries the letter whole", u"L\u0141x", "L\xC5\x81x"};
  return {"no such letter: the default character", u"L\u0141x", "L?x"};
}

}  // namespace harness
