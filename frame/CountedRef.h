// CountedRef: the one owner of a counted reference to an interface, for the
// host's interfaces and the library's own objects alike.
//
// How a reference is counted is the policy's (Counting): member calls for C++
// interface objects, the method table for the host's explicit tables (see
// frame/HostRef.h). The holder's rules are the same for every kind.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "frame/stdtypes.h"

// Counting through the object's own _AddRef, _Release and QueryInterface.
struct MemberCounting {
  template <class T>
  static void AddRef(T* p) {
    p->_AddRef();
  }
  template <class T>
  static void Release(T* p) {
    p->_Release();
  }
  template <class T>
  static int32_t QueryInterface(T* p, const TGUID& IID, void** Obj) {
    return p->QueryInterface(IID, Obj);
  }
};

// Owns one reference to T, or none.
template <class T, class Counting = MemberCounting>
class CountedRef {
 public:
  CountedRef() = default;
  CountedRef(std::nullptr_t) {}  // NOLINT: implicit, as for a pointer
  ~CountedRef() { Reset(); }

  // Takes over a reference that the caller already owns.
  static CountedRef Adopt(T* p) {
    CountedRef r;
    r.p_ = p;
    return r;
  }
  // Takes a reference of its own to an object that stays someone else's.
  static CountedRef Retain(T* p) {
    if (p) Counting::AddRef(p);
    return Adopt(p);
  }

  CountedRef(const CountedRef& o) : p_(o.p_) {
    if (p_) Counting::AddRef(p_);
  }
  CountedRef(CountedRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  // From a derived interface (iClassifierItem -> iReferentItem).
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CountedRef(CountedRef<U, Counting> o) : p_(o.Detach()) {}  // NOLINT: as pointers convert

  CountedRef& operator=(CountedRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void Reset() {
    T* p = p_;
    p_ = nullptr;
    if (p) Counting::Release(p);
  }
  // Hands the reference to the caller, who releases it.
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

  // The variable for a call that stores an interface: released and cleared
  // first, so the callee sees null.
  T** ClearedOut() {
    Reset();
    return &p_;
  }
  void** ClearedOutVoid() { return reinterpret_cast<void**>(ClearedOut()); }

  // QueryInterface for U::IID; null when the object answers anything but 0.
  // Whatever the object stored on a refusal is released.
  template <class U>
  CountedRef<U, Counting> Query() const {
    CountedRef<U, Counting> r;
    if (p_ && Counting::QueryInterface(p_, U::IID, r.ClearedOutVoid()) != S_OK_) r.Reset();
    return r;
  }

 private:
  T* p_ = nullptr;
};
