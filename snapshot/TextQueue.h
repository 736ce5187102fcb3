// The worker's queue of customer-display texts, oldest first. A text of
// ordinary length is copied into a small ring made up front, right after the
// text before it, so that queuing it allocates nothing and touches only the
// few lines and pages the queue keeps using: the host's call neither waits
// for the heap nor walks memory it has not touched for long. A longer text,
// or any text while the ring is full or a heap text waits (which it must not
// overtake), goes on the heap. Not locked: its owner guards it.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class TextQueue {
 public:
  // A text on the heap, in a list node of its own: made and freed outside
  // the owner's lock, linked in and out under it without an allocation.
  using HeapText = std::list<std::u16string>;
  // Throws std::bad_alloc.
  static HeapText MakeHeapText(std::u16string_view text);

  // A ring of `ringUnits` UTF-16 units for up to `texts` texts of up to
  // `longestText` units each (no more than ringUnits). Throws std::bad_alloc.
  TextQueue(size_t texts, size_t longestText, size_t ringUnits);

  // False when `text` stays out of the ring: too long, no room left, or a
  // heap text waits.
  bool PushInRing(std::u16string_view text) noexcept;
  // Moves the text made by MakeHeapText to the end.
  void PushHeapText(HeapText& text) noexcept;

  // The oldest text into `*text`: a ring text is copied, which allocates
  // nothing while text->capacity() is LongestRingText() or more; a heap text
  // is swapped in, and its node, now holding the former `*text`, moves to
  // `*freed`. False when the queue is empty.
  bool PopFront(std::u16string* text, HeapText* freed);

  bool empty() const noexcept { return ringTexts_ == 0 && heap_.empty(); }
  size_t size() const noexcept { return ringTexts_ + heap_.size(); }
  size_t LongestRingText() const noexcept { return longestText_; }

 private:
  // A ring text: where it starts, and the units it holds, counting the end of
  // the ring it skipped because the text did not fit there.
  struct Place {
    size_t start;
    size_t length;
    size_t skipped;
  };

  const size_t longestText_;
  std::vector<char16_t> ring_;
  std::vector<Place> places_;  // a ring of its own: the ring texts from first_ on
  size_t first_ = 0;
  size_t ringTexts_ = 0;  // all older than any heap text
  size_t end_ = 0;        // just past the newest ring text
  size_t used_ = 0;       // units held by the ring texts, skipped ones included
  HeapText heap_;
};
