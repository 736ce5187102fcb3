/*
 * Gives one fixed case, in which the letter becomes the two bytes C5 81.
 */
#include "tests/harness/code_page.h"

namespace harness {

CodePageCase LetterOutsideWesternCodePage() {
  return {"UTF-8 carries the letter whole", u"L\u0141x", "L\xC5\x81x"};
}

}  // namespace harness
