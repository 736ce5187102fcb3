// The host's check items: the lines of an order's sessions, and a printed
// check with its currency lines and their payment bindings. These belong to
// the host contract beside qv3Intf.h; the host's objects implement them.
//
// Method tables (frame/HostRef.h); every slot is stdcall, and a slot that
// answers an interface stores it through the hidden first argument.
#pragma once

#include <cstdint>
#include <functional>

#include "frame/HostRef.h"
#include "frame/ReferInt.h"
#include "frame/qv3Records.h"
#include "frame/qvClass.h"
#include "frame/stdtypes.h"

// Lets the library call the host's check objects through hand-declared method tables instead of
// C++ virtual functions. Each table struct fixes slot positions, and a matching wrapper struct
// lays typed methods over the host's object, reading the table through lpVtbl on each call. Slots
// that answer a value are called directly; slots that answer an interface go through
// CallStdcallAnswer and come back as a HostRef. A printed check leads to its currency lines by
// count and index, each currency line leads to its payment bindings the same way, and a binding
// leads back to its line. The wrappers hold no state of their own.
struct iCheckItem;
struct iCheckItemList;
struct iPayBinding;
struct iCheckCurrLine;
struct iPrintCheckItem;

// Position is the contract: a member's place in this struct selects the host method, so inserting,
// removing or reordering one redirects the later calls. Signatures matter as much, since a stdcall
// callee pops its own arguments. GetIntProperty, for example, pops 16 bytes: 4 for Self, 4 for
// Name and 8 for Value.
struct iCheckItemVtbl {
  // Fills slots 0 to 2 with the IUnknown methods, which is why the first member below is slot 3.
  IUnknownVtbl Base;
  /*  3 */ void*(QV3_STDCALL* CheckItemObject)(iCheckItem* Self);
  /*  4 */ int32_t(QV3_STDCALL* GetMainParent)(iCheckItem* Self);
  /*  5 */ int32_t(QV3_STDCALL* iGetRC)(iCheckItem* Self);
  /*  6 */ Bool8(QV3_STDCALL* UseForCalc)(iCheckItem* Self);
  /*  7 */ void(QV3_STDCALL* iGetSession)(iCheckItem** Result, iCheckItem* Self);
  /*  8 */ void(QV3_STDCALL* iGetSessions)(iCheckItemList** Result, iCheckItem* Self);
  /*  9 */ void(QV3_STDCALL* iGetRefItem)(iReferentItem** Result, iCheckItem* Self);
  /* 10 */ int32_t(QV3_STDCALL* iGetUNI)(iCheckItem* Self);
  /* 11 */ int64_t(QV3_STDCALL* GetIntProperty)(iCheckItem* Self, const char16_t* Name,
                                                int64_t Value);
  /* 12 */ void(QV3_STDCALL* GetItemListProperty)(iCheckItemList** Result, iCheckItem* Self,
                                                  const char16_t* Name);
};

// Starts again at slot 3 because a list is not a check item: it shares only the IUnknown slots
// with iCheckItemVtbl. The untyped iGetUVO pointer must stay, as it holds slot 6 and keeps iCount
// at 7.
struct iCheckItemListVtbl {
  IUnknownVtbl Base;
  /* 3 */ void(QV3_STDCALL* iFindByUNI)(iCheckItem** Result, iCheckItemList* Self, int32_t UNI);
  /* 4 */ int32_t(QV3_STDCALL* IndexOfUNI)(iCheckItemList* Self, int32_t UNI);
  /* 5 */ int32_t(QV3_STDCALL* FindRefItem)(iCheckItemList* Self, HostObject Item);
  // Answers a tUVO in a way that is the host's; never called here.
  /* 6 */ const void* iGetUVO;
  /* 7 */ int32_t(QV3_STDCALL* iCount)(iCheckItemList* Self);
  /* 8 */ void(QV3_STDCALL* iGetItem)(iCheckItem** Result, iCheckItemList* Self, int32_t Index);
  /* 9 */ void*(QV3_STDCALL* IntCheckItemList)(iCheckItemList* Self);
};

struct iPayBindingVtbl {
  // Embeds the whole check item table, slots 0 to 12, so iDish lands on slot 13, at byte 52 with
  // four-byte pointers. A slot added to iCheckItemVtbl would shift this table and the other two
  // built on it.
  iCheckItemVtbl Base;
  /* 13 */ void(QV3_STDCALL* iDish)(iCheckItem** Result, iPayBinding* Self);
  /* 14 */ void(QV3_STDCALL* iCharge)(iCheckItem** Result, iPayBinding* Self);
  // Named like the type: after this member, write "struct iCheckCurrLine".
  /* 15 */ void(QV3_STDCALL* iCheckCurrLine)(struct iCheckCurrLine** Result, iPayBinding* Self);
  /* 16 */ int32_t(QV3_STDCALL* iGetiTaxDishType)(iPayBinding* Self);
  /* 17 */ Bool8(QV3_STDCALL* ClosedOrError)(iPayBinding* Self);
  /* 18 */ uint8_t(QV3_STDCALL* iGetSeat)(iPayBinding* Self);
  /* 19 */ void(QV3_STDCALL* iTaxes)(iCheckItemList** Result, iPayBinding* Self);
  /* 20 */ void(QV3_STDCALL* iDiscParts)(iCheckItemList** Result, iPayBinding* Self);
  /* 21 */ int64_t(QV3_STDCALL* iPaySum)(iPayBinding* Self);
  /* 22 */ int64_t(QV3_STDCALL* iGetDistributedDiscounts)(iPayBinding* Self);
  /* 23 */ int64_t(QV3_STDCALL* iGetTaxesAdded)(iPayBinding* Self);
  /* 24 */ int64_t(QV3_STDCALL* iTaxesIncluded)(iPayBinding* Self);
};

// Slots 13 and up mean something different here than in the payment binding or printed check
// tables, so a pointer of the wrong type calls an unrelated method with a mismatched stack.
struct iCheckCurrLineVtbl {
  iCheckItemVtbl Base;
  /* 13 */ int32_t(QV3_STDCALL* iPrepaysCount)(iCheckCurrLine* Self);
  /* 14 */ void(QV3_STDCALL* iGetPrepay)(iCheckItem** Result, iCheckCurrLine* Self, int32_t Index);
  /* 15 */ Bool8(QV3_STDCALL* WasChange)(iCheckCurrLine* Self);
  /* 16 */ int32_t(QV3_STDCALL* GetPayBindingCount)(iCheckCurrLine* Self);
  /* 17 */ void(QV3_STDCALL* iGetPayBinding)(iPayBinding** Result, iCheckCurrLine* Self,
                                             int32_t Index);
  /* 18 */ int64_t(QV3_STDCALL* BasicRate)(iCheckCurrLine* Self);
  /* 19 */ int64_t(QV3_STDCALL* PriceSum)(iCheckCurrLine* Self);
  /* 20 */ int32_t(QV3_STDCALL* iGetPayUNIForOwnerInfo)(iCheckCurrLine* Self);
};

struct iPrintCheckItemVtbl {
  iCheckItemVtbl Base;
  /* 13 */ Bool8(QV3_STDCALL* IsEmpty)(iPrintCheckItem* Self);
  /* 14 */ void(QV3_STDCALL* iPayLines)(iCheckItemList** Result, iPrintCheckItem* Self);
  /* 15 */ void(QV3_STDCALL* iFindCurrLine)(iCheckCurrLine** Result, iPrintCheckItem* Self,
                                            iReferentItem* Currency, const char16_t* Text);
  /* 16 */ int32_t(QV3_STDCALL* iCurrLinesCount)(iPrintCheckItem* Self);
  /* 17 */ void(QV3_STDCALL* iGetCheckCurrLine)(iCheckCurrLine** Result, iPrintCheckItem* Self,
                                                int32_t Index);
  /* 18 */ int64_t(QV3_STDCALL* iCurrencySumToPay)(iPrintCheckItem* Self, iReferentItem* Currency);
};

// QueryInterface matches all 16 bytes of an identifier, so a single altered digit makes the host
// refuse the interface.
inline constexpr TGUID IID_iCheckItem = {0x5311878B, 0x4A06, 0x46D6,
                                         {0x8B, 0xA8, 0x61, 0xEC, 0xFE, 0x84, 0x00, 0x7F}};
inline constexpr TGUID IID_iPayBinding = {0x408F110C, 0xC61D, 0x4202,
                                          {0x9F, 0x54, 0xD2, 0xFA, 0xE2, 0xAD, 0x08, 0xE1}};
inline constexpr TGUID IID_iCheckCurrLine = {0xA387F04F, 0x228B, 0x471F,
                                             {0x8D, 0x1A, 0x70, 0xC6, 0x26, 0xEC, 0x10, 0x04}};
inline constexpr TGUID IID_iPrintCheckItem = {0x1BC1EE02, 0x3FCA, 0x42B7,
                                              {0xAB, 0x60, 0x2C, 0x9D, 0x63, 0x41, 0xA7, 0x3D}};

// Must gain no virtual functions or data members: the object is the host's, and this struct only
// describes how to reach its table.
struct iCheckItem : HostInterface {
  // Each derived wrapper declares its own IID to hide this one; without it, T::IID would silently
  // name the plain check item.
  static constexpr const TGUID& IID = IID_iCheckItem;
  const iCheckItemVtbl* vt() const { return reinterpret_cast<const iCheckItemVtbl*>(lpVtbl); }

  // A plain pointer rather than a HostRef, so no reference is taken or released for it.
  void* CheckItemObject() { return vt()->CheckItemObject(this); }
  int32_t GetMainParent() { return vt()->GetMainParent(this); }
  int32_t iGetRC() { return vt()->iGetRC(this); }
  bool UseForCalc() { return IsTrue(vt()->UseForCalc(this)); }
  // The slot's Result argument does not appear here: only the slot and Self are passed, and
  // CallStdcallAnswer supplies the place for the answer.
  HostRef<iCheckItem> iGetSession() { return CallStdcallAnswer<iCheckItem>(vt()->iGetSession, this); }
  // iCheckItemList is only forward declared at this point, so HostRef has to work with an
  // incomplete type.
  HostRef<iCheckItemList> iGetSessions() {
    return CallStdcallAnswer<iCheckItemList>(vt()->iGetSessions, this);
  }
  HostRef<iReferentItem> iGetRefItem() {
    return CallStdcallAnswer<iReferentItem>(vt()->iGetRefItem, this);
  }
  int32_t iGetUNI() { return vt()->iGetUNI(this); }
  // Value is passed by value, so whatever the host answers comes back only in the return value.
  int64_t GetIntProperty(const char16_t* Name, int64_t Value) {
    return vt()->GetIntProperty(this, Name, Value);
  }
  HostRef<iCheckItemList> GetItemListProperty(const char16_t* Name) {
    return CallStdcallAnswer<iCheckItemList>(vt()->GetItemListProperty, this, Name);
  }
};

// The host gives no identifier for the list interface.
struct iCheckItemList : HostInterface {
  // Since the list has no IID, code that needs T::IID does not compile for it; lists are obtained
  // from methods that answer one, such as iGetSessions or iPayLines.
  const iCheckItemListVtbl* vt() const {
    return reinterpret_cast<const iCheckItemListVtbl*>(lpVtbl);
  }

  HostRef<iCheckItem> iFindByUNI(int32_t UNI) {
    return CallStdcallAnswer<iCheckItem>(vt()->iFindByUNI, this, UNI);
  }
  int32_t IndexOfUNI(int32_t UNI) { return vt()->IndexOfUNI(this, UNI); }
  // Takes the host's plain object pointer, not an iReferentItem interface; the two are not
  // interchangeable.
  int32_t FindRefItem(HostObject Item) { return vt()->FindRefItem(this, Item); }
  int32_t iCount() { return vt()->iCount(this); }
  // Index goes to the host unchecked, so the caller keeps it within what iCount allows.
  HostRef<iCheckItem> iGetItem(int32_t Index) {
    return CallStdcallAnswer<iCheckItem>(vt()->iGetItem, this, Index);
  }
  void* IntCheckItemList() { return vt()->IntCheckItemList(this); }
};

struct iPayBinding : iCheckItem {
  static constexpr const TGUID& IID = IID_iPayBinding;
  // Hides the base vt() without replacing it: inherited methods still read the table as
  // iCheckItemVtbl, which works because Base is the first member. The cast checks nothing, so the
  // pointer must really be a payment binding.
  const iPayBindingVtbl* vt() const { return reinterpret_cast<const iPayBindingVtbl*>(lpVtbl); }

  HostRef<iCheckItem> iDish() { return CallStdcallAnswer<iCheckItem>(vt()->iDish, this); }
  HostRef<iCheckItem> iCharge() { return CallStdcallAnswer<iCheckItem>(vt()->iCharge, this); }
  // Inside this class the bare name means the method, so the return type and the template argument
  // both need "struct" to name the type.
  HostRef<struct iCheckCurrLine> iCheckCurrLine() {
    return CallStdcallAnswer<struct iCheckCurrLine>(vt()->iCheckCurrLine, this);
  }
  int32_t iGetiTaxDishType() { return vt()->iGetiTaxDishType(this); }
  bool ClosedOrError() { return IsTrue(vt()->ClosedOrError(this)); }
  // Only the low byte of the return register carries the answer, so the slot must stay declared as
  // uint8_t.
  uint8_t iGetSeat() { return vt()->iGetSeat(this); }
  HostRef<iCheckItemList> iTaxes() { return CallStdcallAnswer<iCheckItemList>(vt()->iTaxes, this); }
  HostRef<iCheckItemList> iDiscParts() {
    return CallStdcallAnswer<iCheckItemList>(vt()->iDiscParts, this);
  }
  // The sums are 64-bit and return in EDX:EAX; declaring one as int32_t would drop the upper half
  // without any error.
  int64_t iPaySum() { return vt()->iPaySum(this); }
  int64_t iGetDistributedDiscounts() { return vt()->iGetDistributedDiscounts(this); }
  int64_t iGetTaxesAdded() { return vt()->iGetTaxesAdded(this); }
  int64_t iTaxesIncluded() { return vt()->iTaxesIncluded(this); }
};

struct iCheckCurrLine : iCheckItem {
  static constexpr const TGUID& IID = IID_iCheckCurrLine;
  const iCheckCurrLineVtbl* vt() const {
    return reinterpret_cast<const iCheckCurrLineVtbl*>(lpVtbl);
  }

  int32_t iPrepaysCount() { return vt()->iPrepaysCount(this); }
  HostRef<iCheckItem> iGetPrepay(int32_t Index) {
    return CallStdcallAnswer<iCheckItem>(vt()->iGetPrepay, this, Index);
  }
  bool WasChange() { return IsTrue(vt()->WasChange(this)); }
  int32_t GetPayBindingCount() { return vt()->GetPayBindingCount(this); }
  // Pairs with GetPayBindingCount, not iPrepaysCount: a currency line has two separately indexed
  // collections, and an index for one means nothing in the other.
  HostRef<iPayBinding> iGetPayBinding(int32_t Index) {
    return CallStdcallAnswer<iPayBinding>(vt()->iGetPayBinding, this, Index);
  }
  int64_t BasicRate() { return vt()->BasicRate(this); }
  int64_t PriceSum() { return vt()->PriceSum(this); }
  int32_t iGetPayUNIForOwnerInfo() { return vt()->iGetPayUNIForOwnerInfo(this); }
};

struct iPrintCheckItem : iCheckItem {
  static constexpr const TGUID& IID = IID_iPrintCheckItem;
  const iPrintCheckItemVtbl* vt() const {
    return reinterpret_cast<const iPrintCheckItemVtbl*>(lpVtbl);
  }

  bool IsEmpty() { return IsTrue(vt()->IsEmpty(this)); }
  HostRef<iCheckItemList> iPayLines() {
    return CallStdcallAnswer<iCheckItemList>(vt()->iPayLines, this);
  }
  // Currency is handed over as a raw interface pointer, so the caller must keep its reference
  // alive for the duration of the call.
  HostRef<iCheckCurrLine> iFindCurrLine(iReferentItem* Currency, const char16_t* Text) {
    return CallStdcallAnswer<iCheckCurrLine>(vt()->iFindCurrLine, this, Currency, Text);
  }
  int32_t iCurrLinesCount() { return vt()->iCurrLinesCount(this); }
  // Answers the typed currency line, ready for GetPayBindingCount, whereas iPayLines gives a list
  // whose items are typed only as iCheckItem.
  HostRef<iCheckCurrLine> iGetCheckCurrLine(int32_t Index) {
    return CallStdcallAnswer<iCheckCurrLine>(vt()->iGetCheckCurrLine, this, Index);
  }
  int64_t iCurrencySumToPay(iReferentItem* Currency) {
    return vt()->iCurrencySumToPay(this, Currency);
  }
};

// The caller's method for each line that EnumCheckItems visits: the line's
// host object, the caller's value unchanged, the session's host object.
using tEnumCheckItemCallbackEx =
    std::function<void(HostObject Obj, void* Param, HostObject Session)>;
// The caller's method for each payment binding that EnumPayBindings visits.
// Both references are lent for the call; a method that keeps one retains it.
using tEnumPayBindingCallback =
    std::function<void(iPayBinding* PayBinding, iCheckCurrLine* CurrLine, void* Param)>;
