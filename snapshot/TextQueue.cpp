// The queue of customer-display texts: slots first, then the heap.
#include "snapshot/TextQueue.h"

TextQueue::HeapText TextQueue::MakeHeapText(std::u16string_view text) {
  HeapText made;
  made.emplace_back(text);
  return made;
}

TextQueue::TextQueue(size_t slots, size_t slotChars)
    : slotChars_(slotChars), chars_(slots * slotChars), lengths_(slots) {}

bool TextQueue::PushInSlot(std::u16string_view text) noexcept {
  const size_t slots = lengths_.size();
  if (text.size() > slotChars_ || slotTexts_ == slots || !heap_.empty()) return false;
  const size_t slot = (first_ + slotTexts_) % slots;
  if (!text.empty()) std::char_traits<char16_t>::copy(chars_.data() + slot * slotChars_, text.data(), text.size());
  lengths_[slot] = text.size();
  ++slotTexts_;
  return true;
}

void TextQueue::PushHeapText(HeapText& text) noexcept { heap_.splice(heap_.end(), text); }

bool TextQueue::PopFront(std::u16string* text, HeapText* freed) {
  if (slotTexts_ > 0) {
    text->assign(chars_.data() + first_ * slotChars_, lengths_[first_]);
    first_ = (first_ + 1) % lengths_.size();
    --slotTexts_;
    return true;
  }
  if (heap_.empty()) return false;
  freed->splice(freed->end(), heap_, heap_.begin());
  text->swap(freed->back());
  return true;
}
