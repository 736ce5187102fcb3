// The worker's queue of customer-display texts, oldest first. A text that
// fits a slot is copied into one of a fixed set of slots made up front, so
// that queuing it allocates nothing: the host's call never waits for the heap
// while the worker converts. A longer text, or any text while the slots are
// full or a heap text waits (which it must not overtake), goes on the heap.
// Not locked: its owner guards it.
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

  // Throws std::bad_alloc.
  TextQueue(size_t slots, size_t slotChars);

  // False when `text` takes no slot: too long, the slots are full, or a heap
  // text waits.
  bool PushInSlot(std::u16string_view text) noexcept;
  // Moves the text made by MakeHeapText to the end.
  void PushHeapText(HeapText& text) noexcept;

  // The oldest text into `*text`: a slot text is copied, which allocates
  // nothing while text->capacity() is SlotChars() or more; a heap text is
  // swapped in, and its node, now holding the former `*text`, moves to
  // `*freed`. False when the queue is empty.
  bool PopFront(std::u16string* text, HeapText* freed);

  bool empty() const noexcept { return slotTexts_ == 0 && heap_.empty(); }
  size_t size() const noexcept { return slotTexts_ + heap_.size(); }
  size_t SlotChars() const noexcept { return slotChars_; }

 private:
  const size_t slotChars_;
  std::vector<char16_t> chars_;  // slot i at i * slotChars_
  std::vector<size_t> lengths_;  // one per slot
  size_t first_ = 0;             // the oldest slot text's slot
  size_t slotTexts_ = 0;         // the slot texts, from first_ on, wrapping; all older than any heap text
  HeapText heap_;
};
