// Host interfaces as explicit method tables: their base, how they are
// counted, and HostRef, the owning reference that is the only way to receive
// one.
//
// Host methods that answer an interface store it through a hidden address
// instead of returning it; under stdcall that address comes ahead of the
// object's own pointer, which no C++ member function can declare. So every
// host interface is a struct holding a pointer to a table of function
// pointers, each slot with its convention spelt out, and small inline
// wrappers. A derived table holds its base table as its first member, so
// slot numbers continue without gaps.
#pragma once

#include <cstdint>

#include "frame/CountedRef.h"
#include "frame/stdtypes.h"

struct HostInterface;

// Slots 0..2 of every host interface.
struct IUnknownVtbl {
  /* 0 */ int32_t(QV3_STDCALL* QueryInterface)(HostInterface* Self, const TGUID& IID, void** Obj);
  /* 1 */ uint32_t(QV3_STDCALL* _AddRef)(HostInterface* Self);
  /* 2 */ uint32_t(QV3_STDCALL* _Release)(HostInterface* Self);
};

// Base of every method-table interface: just the table pointer. Derived
// interfaces add no data, so a pointer to any of them is a pointer to this.
struct HostInterface {
  const IUnknownVtbl* lpVtbl;

  int32_t QueryInterface(const TGUID& IID, void** Obj) {
    return lpVtbl->QueryInterface(this, IID, Obj);
  }
  uint32_t _AddRef() { return lpVtbl->_AddRef(this); }
  uint32_t _Release() { return lpVtbl->_Release(this); }
};

// Counting through the method table. Works on incomplete interface types, so
// that interfaces that answer each other can be declared in any order.
struct TableCounting {
  template <class T>
  static void AddRef(T* p) {
    reinterpret_cast<HostInterface*>(p)->_AddRef();
  }
  template <class T>
  static void Release(T* p) {
    reinterpret_cast<HostInterface*>(p)->_Release();
  }
  template <class T>
  static int32_t QueryInterface(T* p, const TGUID& IID, void** Obj) {
    return reinterpret_cast<HostInterface*>(p)->QueryInterface(IID, Obj);
  }
};

// Owns one reference to a host interface, or none.
//
// A host method that answers an interface releases whatever the variable
// holds and then stores its answer. The wrappers therefore always pass the
// address of a fresh, null HostRef: nothing can be released twice, and an
// old reference held by the caller is released only when the caller assigns
// the answer over it (also safe when the object called is that old value).
template <class T>
using HostRef = CountedRef<T, TableCounting>;

// Calls a slot that answers an interface R through the hidden address, into
// a fresh variable. stdcall: the address is the first argument, ahead of the
// object's pointer.
template <class R, class Fn, class... Args>
HostRef<R> CallStdcallAnswer(Fn fn, Args... args) {
  HostRef<R> r;
  fn(r.ClearedOut(), args...);
  return r;
}
// register: the address follows the declared arguments. Only for slots
// whose arguments, the address included, all travel in EAX, EDX, ECX: on the
// stack the declaration order would have to be reversed.
template <class R, class Fn, class... Args>
HostRef<R> CallRegisterAnswer(Fn fn, Args... args) {
  static_assert(sizeof...(Args) + 1 <= 3, "the hidden address must travel in a register");
  HostRef<R> r;
  fn(args..., r.ClearedOut());
  return r;
}
