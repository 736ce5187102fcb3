// Counting stand-ins for host items and collections, for the tests of the
// method tables and of the owning reference. Each object starts with one
// reference, the test's own; a test that ends with every count back at 1
// (or at 0 where it handed that reference over) leaked nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/ReferInt.h"

namespace fake {

// Only the three `IUnknown` slots of its table are filled. The others are null, so a test may
// count references to a collection but must not call its own methods.
struct Collection : iReferentCollection {
  Collection();
  int refs = 1;
  int over_released = 0;
};

// Items are never freed by their last release; they live where the test declares them. That keeps
// the counters readable after the count reaches 0.
struct Item : iClassifierItem {
  Item();
  int refs = 1;
  int over_released = 0;
  int calls_after_last_release = 0;  // a slot called on an object nobody holds

  bool classifier = true;          // answers a query for iClassifierItem
  bool stores_on_refusal = false;  // a careless host: stores itself and refuses
  int32_t user_code = 0;
  std::vector<Item*> children;
  // Like `children`, a plain pointer without a reference; one is added only when a slot hands the
  // object out.
  Collection* parent = nullptr;
  std::vector<bool> result_was_null;  // the hidden variable on each call
};

namespace detail {
inline Item* ItemOf(HostInterface* p) { return static_cast<Item*>(p); }
inline Item* ItemOf(iReferentItem* p) { return static_cast<Item*>(p); }
inline Item* ItemOf(iClassifierItem* p) { return static_cast<Item*>(p); }

// Called by every slot except `_AddRef` and `_Release`. It must run before the slot changes
// `refs`, or a query on an unheld object would raise the count first and go unnoticed.
inline void Touch(Item* it) {
  if (it->refs <= 0) ++it->calls_after_last_release;
}

template <class T>
void Store(T** result, Item* self, T* answer) {
  // Noted before anything is overwritten, since this is the last moment at which the caller's old
  // value can be seen.
  self->result_was_null.push_back(*result == nullptr);
  // A value left in the variable is released here, and the answer then gets a reference for the
  // caller. A null answer still clears the variable.
  if (*result) reinterpret_cast<HostInterface*>(*result)->_Release();
  if (answer) reinterpret_cast<HostInterface*>(answer)->_AddRef();
  *result = answer;
}

inline int32_t QV3_STDCALL ItemQuery(HostInterface* self, const TGUID& iid, void** obj) {
  Item* it = ItemOf(self);
  Touch(it);
  bool ok = iid == IID_iReferentItem || iid == IID_IInterface ||
            (it->classifier && iid == IID_iClassifierItem);
  // With `stores_on_refusal` a refused query fills the variable and adds a reference, yet returns
  // the error code. Going from 1 to 2, the count returns to 1 only if the caller releases that
  // object despite the failure.
  if (ok || it->stores_on_refusal) {
    ++it->refs;
    *obj = it;
  } else {
    *obj = nullptr;
  }
  return ok ? S_OK_ : E_NOINTERFACE_;
}
inline uint32_t QV3_STDCALL ItemAddRef(HostInterface* self) { return ++ItemOf(self)->refs; }
inline uint32_t QV3_STDCALL ItemRelease(HostInterface* self) {
  Item* it = ItemOf(self);
  // Tested before the decrement: the release that takes 1 to 0 is fine, the next one finds 0 and
  // is counted.
  if (it->refs <= 0) ++it->over_released;
  return --it->refs;
}
inline int32_t QV3_REGISTER ItemUserCode(iReferentItem* self) {
  Touch(ItemOf(self));
  return ItemOf(self)->user_code;
}
inline void QV3_REGISTER ItemParent(iReferentItem* self, iReferentCollection** result) {
  Touch(ItemOf(self));
  Store<iReferentCollection>(result, ItemOf(self), ItemOf(self)->parent);
}
// In this stdcall slot the address of the result comes before `self`; in the register slot
// `ItemParent` it comes after. The order is part of the calling convention and must not be evened
// out.
inline void QV3_STDCALL ItemChild(iReferentItem** result, iClassifierItem* self, int32_t i) {
  Item* it = ItemOf(self);
  Touch(it);
  // An index outside the list answers null: with two children, both -1 and 2 do.
  Store<iReferentItem>(result, it, i >= 0 && i < static_cast<int32_t>(it->children.size())
                                       ? it->children[i]
                                       : nullptr);
}
inline int32_t QV3_REGISTER ItemChildCount(iClassifierItem* self) {
  Touch(ItemOf(self));
  return static_cast<int32_t>(ItemOf(self)->children.size());
}

inline const iClassifierItemVtbl* ItemTable() {
  // Built once and shared by all items. `v{}` sets every slot to null first, so calling one that
  // isn't assigned below crashes instead of returning something plausible.
  static const iClassifierItemVtbl t = [] {
    iClassifierItemVtbl v{};
    v.Base.Base.QueryInterface = ItemQuery;
    v.Base.Base._AddRef = ItemAddRef;
    v.Base.Base._Release = ItemRelease;
    v.Base.GetUserCode = ItemUserCode;
    v.Base.iGetParent = ItemParent;
    v.iChildItem = ItemChild;
    v.ChildCount = ItemChildCount;
    return v;
  }();
  return &t;
}

inline Collection* CollectionOf(HostInterface* p) { return static_cast<Collection*>(p); }
// Refuses every interface, even the basic one, and takes no reference.
inline int32_t QV3_STDCALL CollectionQuery(HostInterface*, const TGUID&, void** obj) {
  *obj = nullptr;
  return E_NOINTERFACE_;
}
inline uint32_t QV3_STDCALL CollectionAddRef(HostInterface* self) {
  return ++CollectionOf(self)->refs;
}
inline uint32_t QV3_STDCALL CollectionRelease(HostInterface* self) {
  Collection* c = CollectionOf(self);
  if (c->refs <= 0) ++c->over_released;
  return --c->refs;
}
inline const iReferentCollectionVtbl* CollectionTable() {
  static const iReferentCollectionVtbl t = [] {
    iReferentCollectionVtbl v{};
    v.Base.QueryInterface = CollectionQuery;
    v.Base._AddRef = CollectionAddRef;
    v.Base._Release = CollectionRelease;
    return v;
  }();
  return &t;
}
}  // namespace detail

// The innermost base table is the first member at each level, so its address is also that of the
// full table. These constructors stand last because they need the table functions above.
inline Item::Item() { lpVtbl = &detail::ItemTable()->Base.Base; }
inline Collection::Collection() { lpVtbl = &detail::CollectionTable()->Base; }

}  // namespace fake
