// Filling a text pattern with its arguments.
#include "errors/format.h"

#include "frame/DecimalText.h"

// Copies the pattern to the output in one pass from left to right, putting the next argument in
// place of each directive.
std::u16string FormatText(std::u16string_view pattern, const FormatArgs& args) {
  std::u16string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (++i == pattern.size()) Raise(EFormatError(u"Format '" + std::u16string(pattern) + u"' invalid"));
    const char16_t d = pattern[i];
    if (d == u'%') {
      out.push_back(u'%');
      continue;
    }
    // The end test stands before next->IsText(), which needs an argument to look at. IsText() must
    // be true for %s and false for %d.
    if ((d != u's' && d != u'd') || next == args.end() || next->IsText() != (d == u's'))
      Raise(EFormatError(u"Format '" + std::u16string(pattern) + u"' invalid or incompatible with argument"));
    if (d == u's') {
      out.append(next->Text());
    } else {
      out.append(DecimalText(next->Number()));
    }
    ++next;
  }
  return out;
}
