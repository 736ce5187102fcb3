// The stand-in host's items: reference items (classifier items too), a
// reference collection, and printed checks with currency lines and payment
// bindings, each with its method table. They count the references the
// library takes in one ledger, so a test can assert that what took a
// reference gave it back, and that nothing called a slot of an item it did
// not hold.
//
// The host owns every item; `refs` counts only the references taken through
// the slots and AddRef. A test that hands the library a reference of its own
// takes it explicitly (AddRef) first. Single-threaded, like the tests that
// use it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/ReferInt.h"
#include "frame/qv3Items.h"

namespace hosttools {

// The entry at `i`, null outside the list.
template <class T>
T* At(const std::vector<T*>& v, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : nullptr;
}

struct Ledger {
  int32_t held = 0;           // references handed out and not yet released
  int32_t over_released = 0;  // releases of an item nobody held a reference to
  int32_t dirty_results = 0;  // interface variables that were not null on the way in
  int32_t calls_unheld = 0;   // slots called on an item nobody held a reference to
};

// What every item shares; not a base with a method table of its own, so the
// item's host interface stays at its start.
struct Counted {
  explicit Counted(Ledger& ledger) : ledger(&ledger) {}

  Ledger* ledger;
  int32_t refs = 0;
  // A careless host: QueryInterface stores the item even when it refuses.
  bool stores_on_refusal = false;

  uint32_t AddRef();
  uint32_t Release();
  // Every slot but AddRef and Release notes a call on an unheld item.
  void Touch() {
    if (refs <= 0) ++ledger->calls_unheld;
  }
};

// Stores an interface answer the way the host does: releases what the
// variable held (noting that it was not null), then stores the answer with
// a reference of its own.
void StoreAnswer(HostInterface** result, Ledger& ledger, HostInterface* answer);

// The only answer of a host collection: its reference count.
struct RefCollection : iReferentCollection, Counted {
  explicit RefCollection(Ledger& ledger);
  bool Answers(const TGUID& IID) const;
};

// A reference item, and a classifier item when `classifier` is set.
struct RefItem : iClassifierItem, Counted {
  explicit RefItem(Ledger& ledger);
  bool Answers(const TGUID& IID) const;

  int32_t ident = 0;
  int32_t user_code = 0;
  bool classifier = false;
  // Written into the caller's buffer as they stand, cut to its size, with a
  // NUL after them when there is room.
  std::u16string name, alt_name;
  std::vector<int32_t> name_sizes;  // the buffer size of every name request
  std::map<std::u16string, int32_t> ord;
  RefCollection* parent = nullptr;
  std::vector<RefItem*> children;  // null entries answer a null child
  std::set<const void*> holds;     // the items that iIsChild answers true for
};

struct PayBinding : iPayBinding, Counted {
  explicit PayBinding(Ledger& ledger);
  bool Answers(const TGUID& IID) const;
  int64_t pay_sum = 0;
};

struct CurrLine : iCheckCurrLine, Counted {
  explicit CurrLine(Ledger& ledger);
  bool Answers(const TGUID& IID) const;
  std::vector<PayBinding*> bindings;  // null entries answer a null binding
};

struct PrintCheck : iPrintCheckItem, Counted {
  explicit PrintCheck(Ledger& ledger);
  bool Answers(const TGUID& IID) const;
  std::vector<CurrLine*> lines;  // null entries answer a null currency line
};

}  // namespace hosttools
