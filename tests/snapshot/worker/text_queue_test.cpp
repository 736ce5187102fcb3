// The queue's ring and its heap texts: order, limits, and that an ordinary
// text costs the caller no heap allocation.
#include "snapshot/TextQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "snapshot/SenderThread.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/text.h"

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

// Pushes as the worker's owner does: the ring when it takes the text, else
// the heap. True for the ring.
bool Push(TextQueue& queue, std::u16string_view text) {
  if (queue.PushInRing(text)) return true;
  TextQueue::HeapText heap = TextQueue::MakeHeapText(text);
  queue.PushHeapText(heap);
  EXPECT_TRUE(heap.empty()) << "the queue took the heap text's node";
  return false;
}

std::u16string Pop(TextQueue& queue) {
  std::u16string text;
  text.reserve(queue.LongestRingText());
  TextQueue::HeapText freed;
  EXPECT_TRUE(queue.PopFront(&text, &freed));
  return text;
}

// A step pushes a text (expecting whether the ring takes it) or, for an
// empty text that does not expect the ring, pops the oldest (expecting it).
struct Step {
  std::u16string push;
  bool inRing;
  std::u16string popped;
};

void RunSteps(TextQueue& queue, std::initializer_list<Step> steps) {
  size_t queued = 0;
  for (const Step& step : steps) {
    if (!step.push.empty() || step.inRing) {
      EXPECT_EQ(Push(queue, step.push), step.inRing) << "pushing \"" << Ascii(step.push) << "\"";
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

TEST(TextQueueTest, KeepsTheOrderAcrossRingAndHeapTexts) {
  TextQueue queue(2, 4, 8);
  RunSteps(queue, {
                      {u"a", true, u""},
                      {u"bbbb", true, u""},    // the longest a ring text may be
                      {u"c", false, u""},      // no place for a third text, though there is room
                      {u"", false, u"a"},      // room again...
                      {u"d", false, u""},      // ...but c waits on the heap and must stay ahead
                      {u"eeeee", false, u""},  // longer than a ring text may be
                      {u"", false, u"bbbb"},
                      {u"", false, u"c"},
                      {u"f", false, u""},
                      {u"", false, u"d"},
                      {u"", false, u"eeeee"},
                      {u"", false, u"f"},
                      {u"g", true, u""},  // the heap is empty: the ring again
                      {u"", true, u""},   // an empty text takes a place too
                      {u"", false, u"g"},
                      {u"", false, u""},
                  });
}

// Ring texts lie one after the other in 8 units; one that would run past the
// end starts again at the beginning, where the oldest text may still be.
TEST(TextQueueTest, TheRingWrapsWithoutOverwritingAQueuedText) {
  TextQueue queue(3, 4, 8);
  RunSteps(queue, {
                      {u"aaaa", true, u""},
                      {u"bb", true, u""},  // units 4 and 5
                      {u"", false, u"aaaa"},
                      {u"ccc", true, u""},  // two units left at the end: from 0
                      {u"", false, u"bb"},
                      {u"dd", true, u""},  // right after ccc
                      {u"", false, u"ccc"},
                      {u"", false, u"dd"},
                      {u"eee", true, u""},  // empty again: from 0
                      {u"fff", true, u""},  // units 3 to 5
                      {u"", false, u"eee"},
                      {u"gggg", false, u""},  // from 0 it would run into fff
                      {u"", false, u"fff"},
                      {u"", false, u"gggg"},
                      {u"hhhh", true, u""},  // the skipped units were given back:
                      {u"iiii", true, u""},  // the whole ring is free, up to its end
                      {u"", false, u"hhhh"},
                      {u"", false, u"iiii"},
                  });
}

TEST(TextQueueTest, ManyMoreTextsThanTheRingHoldsComeOutInOrder) {
  TextQueue queue(3, 8, 24);
  std::vector<std::u16string> pushed;
  for (int round = 0; round < 4; ++round) {
    // Bursts of different lengths: some fit the ring, some overflow it.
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

TEST(TextQueueTest, RingTextsGoInAndOutWithoutTheHeap) {
  TextQueue queue(2, 16, 32);
  std::u16string text;
  text.reserve(queue.LongestRingText());
  TextQueue::HeapText freed;
  for (int i = 0; i < 5; ++i) {  // the room comes back each time
    EXPECT_EQ(HeapCallsOf([&] {
                queue.PushInRing(u"<a><Order/></a>");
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
  const std::u16string longest(TSenderThread::kLongestRingText, u' ');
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
