// The queue of customer-display texts: the ring first, then the heap.
#include "snapshot/TextQueue.h"

#include <algorithm>

TextQueue::HeapText TextQueue::MakeHeapText(std::u16string_view text) {
  HeapText made;
  made.emplace_back(text);
  return made;
}

TextQueue::TextQueue(size_t texts, size_t longestText, size_t ringUnits)
    : longestText_(std::min(longestText, ringUnits)), ring_(ringUnits), places_(texts) {}

bool TextQueue::PushInRing(std::u16string_view text) noexcept {
  const size_t length = text.size();
  if (length > longestText_ || ringTexts_ == places_.size() || !heap_.empty()) return false;
  // A text is kept in one piece: one that would run past the ring's end
  // starts again at its beginning.
  Place place{end_, length, 0};
  if (ring_.size() - end_ < length) place = Place{0, length, ring_.size() - end_};
  if (ring_.size() - used_ < place.skipped + length) return false;
  if (length > 0) std::char_traits<char16_t>::copy(ring_.data() + place.start, text.data(), length);
  places_[(first_ + ringTexts_) % places_.size()] = place;
  ++ringTexts_;
  end_ = place.start + length;
  used_ += place.skipped + length;
  return true;
}

void TextQueue::PushHeapText(HeapText& text) noexcept { heap_.splice(heap_.end(), text); }

bool TextQueue::PopFront(std::u16string* text, HeapText* freed) {
  if (ringTexts_ > 0) {
    const Place& place = places_[first_];
    text->assign(ring_.data() + place.start, place.length);
    used_ -= place.skipped + place.length;
    first_ = (first_ + 1) % places_.size();
    // An empty ring starts over at its beginning, in lines the host has
    // written before.
    if (--ringTexts_ == 0) end_ = 0;
    return true;
  }
  if (heap_.empty()) return false;
  freed->splice(freed->end(), heap_, heap_.begin());
  text->swap(freed->back());
  return true;
}
