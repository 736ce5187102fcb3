// The queue's slots and its heap texts: order, limits, and that an ordinary
// text costs the caller no heap allocation.
#include "snapshot/TextQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "snapshot/SenderThread.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"

namespace {

// Heap calls of this thread while counting is on.
thread_local bool t_counting = false;
thread_local int t_heapCalls = 0;

}  // namespace

void* operator new(size_t size) {
  if (t_counting) ++t_heapCalls;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (t_counting && p) ++t_heapCalls;
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

template <class F>
int HeapCallsOf(F&& body) {
  t_heapCalls = 0;
  t_counting = true;
  body();
  t_counting = false;
  return t_heapCalls;
}

// Pushes as the worker's owner does: a slot when one takes it, else the heap.
void Push(TextQueue& queue, std::u16string_view text) {
  if (queue.PushInSlot(text)) return;
  TextQueue::HeapText heap = TextQueue::MakeHeapText(text);
  queue.PushHeapText(heap);
}

std::u16string Pop(TextQueue& queue) {
  std::u16string text;
  text.reserve(queue.SlotChars());
  TextQueue::HeapText freed;
  EXPECT_TRUE(queue.PopFront(&text, &freed));
  return text;
}

TEST(TextQueueTest, KeepsTheOrderAcrossSlotAndHeapTexts) {
  TextQueue queue(2, 4);
  // Each step pushes a text (expecting whether a slot takes it) or, for an
  // empty text, pops the oldest (expecting that text).
  const struct {
    std::u16string push;
    bool inSlot;
    std::u16string popped;
  } steps[] = {
      {u"a", true, u""},
      {u"bbbb", true, u""},    // exactly a slot's size
      {u"c", false, u""},      // the slots are full
      {u"", false, u"a"},      // a slot is free again...
      {u"d", false, u""},      // ...but c waits on the heap and must stay ahead
      {u"eeeee", false, u""},  // longer than a slot
      {u"", false, u"bbbb"},
      {u"", false, u"c"},
      {u"f", false, u""},
      {u"", false, u"d"},
      {u"", false, u"eeeee"},
      {u"", false, u"f"},
      {u"g", true, u""},  // the heap is empty: slots again, wrapping round
      {u"", true, u""},   // an empty text takes a slot too
      {u"", false, u"g"},
      {u"", false, u""},
  };
  size_t queued = 0;
  for (const auto& step : steps) {
    if (!step.push.empty() || step.inSlot) {
      const bool inSlot = queue.PushInSlot(step.push);
      EXPECT_EQ(inSlot, step.inSlot) << "pushing \"" << std::string(step.push.begin(), step.push.end()) << "\"";
      if (!inSlot) {
        TextQueue::HeapText heap = TextQueue::MakeHeapText(step.push);
        queue.PushHeapText(heap);
        EXPECT_TRUE(heap.empty());
      }
      ++queued;
    } else {
      EXPECT_EQ(Pop(queue), step.popped);
      --queued;
    }
    EXPECT_EQ(queue.size(), queued);
  }
  EXPECT_TRUE(queue.empty());
  std::u16string text = u"unchanged";
  TextQueue::HeapText freed;
  EXPECT_FALSE(queue.PopFront(&text, &freed));
  EXPECT_EQ(text, u"unchanged");
}

TEST(TextQueueTest, ManyMoreTextsThanSlotsComeOutInOrder) {
  TextQueue queue(3, 8);
  std::vector<std::u16string> pushed;
  for (int round = 0; round < 4; ++round) {
    // Bursts of different lengths: some fit the slots, some overflow them.
    for (int i = 0; i < 1 + round * 3; ++i) {
      std::u16string text = u"t" + std::u16string(static_cast<size_t>((round + i) % 11), u'x');
      pushed.push_back(text);
      Push(queue, text);
    }
    while (queue.size() > static_cast<size_t>(round)) {
      ASSERT_FALSE(pushed.empty());
      EXPECT_EQ(Pop(queue), pushed.front());
      pushed.erase(pushed.begin());
    }
  }
  while (!queue.empty()) {
    EXPECT_EQ(Pop(queue), pushed.front());
    pushed.erase(pushed.begin());
  }
  EXPECT_TRUE(pushed.empty());
}

TEST(TextQueueTest, SlotTextsGoInAndOutWithoutTheHeap) {
  TextQueue queue(2, 16);
  std::u16string text;
  text.reserve(queue.SlotChars());
  TextQueue::HeapText freed;
  for (int i = 0; i < 5; ++i) {  // round the ring more than once
    EXPECT_EQ(HeapCallsOf([&] {
                queue.PushInSlot(u"<a><Order/></a>");
                queue.PopFront(&text, &freed);
              }),
              0);
    EXPECT_EQ(text, u"<a><Order/></a>");
  }
  // A heap text leaves its node to be freed by the caller, outside any lock.
  TextQueue::HeapText heap = TextQueue::MakeHeapText(std::u16string(40, u'x'));
  queue.PushHeapText(heap);
  EXPECT_EQ(HeapCallsOf([&] { queue.PopFront(&text, &freed); }), 0);
  EXPECT_EQ(text, std::u16string(40, u'x'));
  EXPECT_EQ(freed.size(), 1u);
}

TEST(TextQueueTest, TheWorkersAppendOfAnOrdinaryTextCostsTheCallerNoHeap) {
  FaultsReset();
  const ScratchFolder folder;
  SenderSettings settings;
  settings.FilePath = folder.Path();
  settings.BmpWidth = settings.BmpHeight = 8;
  TSenderThread sender(settings);
  const std::u16string ordinary = u"<a><Order visit=\"70000\" orderIdent=\"4660\"/></a>";
  const std::u16string longest(TSenderThread::kSlotChars, u' ');
  sender.Append(ordinary);  // the locks' first use may set them up
  EXPECT_EQ(HeapCallsOf([&] {
              sender.Append(ordinary);
              sender.Append(longest);
            }),
            0);
  EXPECT_GT(HeapCallsOf([&] { sender.Append(longest + u' '); }), 0) << "a longer text goes on the heap";
  sender.Stop(5);
}

}  // namespace
