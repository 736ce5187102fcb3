// The host's reference items and collections: flat collections of items,
// and classifiers whose items form a tree. The host's objects implement
// these; the library reaches them through the callback's GetObjInterface.
//
// Method tables (frame/HostRef.h). Each slot names its convention; a slot
// that answers an interface stores it through the hidden address: first
// under stdcall, after the declared arguments under register.
#pragma once

#include <cstdint>

#include "frame/HostRef.h"
#include "frame/stdtypes.h"

using tIntfSNString = char16_t[33];
// 33 characters of 2 bytes make 66. As a function parameter this type decays to a pointer, so
// sizeof gives 66 only for a real variable or member.
static_assert(sizeof(tIntfSNString) == 66, "tIntfSNString is 66 bytes");

// Items answer their collection and collections answer items, so neither table could be declared
// first without these names.
struct iReferentItem;
struct iClassifierItem;
struct iReferentCollection;
struct iClassifier;

// Base takes slots 0 to 2 and the entries here continue to 17. Conventions are mixed, and each
// must stay as written: a register slot called as stdcall would look for Self in the wrong place.
// In iGetParent, Self travels in EAX and the hidden address in EDX.
struct iReferentItemVtbl {
  IUnknownVtbl Base;
  /*  3 */ int32_t(QV3_REGISTER* GetIdent)(iReferentItem* Self);
  /*  4 */ int32_t(QV3_STDCALL* iGetBLOBPart)(iReferentItem* Self, const char16_t* Name,
                                              Bool8* Flag, int32_t A, int32_t B, void* Data);
  /*  5 */ int32_t(QV3_STDCALL* iGetRightLangName)(iReferentItem* Self, char16_t* Buffer,
                                                   int32_t Size);
  /*  6 */ void(QV3_REGISTER* iGetParent)(iReferentItem* Self, iReferentCollection** Result);
  /*  7 */ int32_t(QV3_STDCALL* iGetName)(iReferentItem* Self, char16_t* Buffer, int32_t Size);
  /*  8 */ int32_t(QV3_STDCALL* iGetAltName)(iReferentItem* Self, char16_t* Buffer, int32_t Size);
  /*  9 */ int32_t(QV3_REGISTER* GetUserCode)(iReferentItem* Self);
  /* 10 */ int32_t(QV3_STDCALL* iGetBLOBSize)(iReferentItem* Self, const char16_t* Name);
  /* 11 */ void*(QV3_REGISTER* RefItemObject)(iReferentItem* Self);
  // Key: a length-prefixed 8-bit string, its address then its capacity.
  /* 12 */ void(QV3_STDCALL* GetSecondaryKey)(iReferentItem* Self, int32_t Kind, uint8_t* Key,
                                              int32_t KeyCapacity);
  /* 13 */ Bool8(QV3_STDCALL* SameClassName)(iReferentItem* Self, const char16_t* Name);
  /* 14 */ Bool8(QV3_STDCALL* iGetOrdProperty)(iReferentItem* Self, const char16_t* Name,
                                               int32_t* Value);
  /* 15 */ Bool8(QV3_STDCALL* iGetInt64Property)(iReferentItem* Self, const char16_t* Name,
                                                 int64_t* Value);
  /* 16 */ Bool8(QV3_STDCALL* iGetStrProperty)(iReferentItem* Self, const char16_t* Name,
                                               char16_t* Buffer, int32_t* Size);
  /* 17 */ Bool8(QV3_STDCALL* iGetDoubleProperty)(iReferentItem* Self, const char16_t* Name,
                                                  double* Value);
};

// The item table fills slots 0 to 17, so iChildItem lands on 18. An entry added to
// iReferentItemVtbl would shift all of these as well.
struct iClassifierItemVtbl {
  iReferentItemVtbl Base;
  /* 18 */ void(QV3_STDCALL* iChildItem)(iReferentItem** Result, iClassifierItem* Self,
                                         int32_t Index);
  /* 19 */ int32_t(QV3_REGISTER* ChildCount)(iClassifierItem* Self);
  /* 20 */ Bool8(QV3_STDCALL* iIsChildTerminal)(iClassifierItem* Self, iReferentItem* Item);
  /* 21 */ Bool8(QV3_STDCALL* IsTerminalIndex)(iClassifierItem* Self, int32_t Index);
  /* 22 */ Bool8(QV3_STDCALL* iIsChild)(iClassifierItem* Self, iReferentItem* Item);
  /* 23 */ Bool8(QV3_STDCALL* iIsSubChild)(iClassifierItem* Self, iReferentItem* Item);
};

// iGetName is a register slot here but stdcall in the item table, so the two cannot share a
// function type although their arguments look alike. Self, Buffer and Size just fill the three
// registers.
struct iReferentCollectionVtbl {
  IUnknownVtbl Base;
  /*  3 */ uint32_t(QV3_REGISTER* GetDataVersion)(iReferentCollection* Self);
  /*  4 */ int32_t(QV3_REGISTER* GetRefID)(iReferentCollection* Self);
  /*  5 */ int32_t(QV3_REGISTER* iGetName)(iReferentCollection* Self, char16_t* Buffer,
                                           int32_t Size);
  /*  6 */ void(QV3_STDCALL* iAt)(iReferentItem** Result, iReferentCollection* Self,
                                  int32_t Index);
  /*  7 */ int32_t(QV3_REGISTER* GetSecondaryOrderCount)(iReferentCollection* Self);
  /*  8 */ void(QV3_STDCALL* iFindIDItem)(iReferentItem** Result, iReferentCollection* Self,
                                          int32_t Id);
  /*  9 */ void(QV3_STDCALL* iFindItemWait)(iReferentItem** Result, iReferentCollection* Self,
                                            int32_t Id, Bool8 Wait);
  /* 10 */ void(QV3_STDCALL* iFindBySecondary)(iReferentItem** Result, iReferentCollection* Self,
                                               void* Key, int32_t A, int32_t B, int32_t C);
  /* 11 */ int32_t(QV3_STDCALL* iGetRemoteServer)(iReferentCollection* Self, char16_t* Buffer,
                                                  int32_t Size);
};

// Extends the collection table, not the item table: a classifier is a collection, while its nodes
// are iClassifierItem objects. The numbers therefore continue from slot 11.
struct iClassifierVtbl {
  iReferentCollectionVtbl Base;
  /* 12 */ Bool8(QV3_STDCALL* iIsTerminalItem)(iClassifier* Self, iReferentItem* Item);
  /* 13 */ void(QV3_STDCALL* iFindFirstParentItem)(iClassifierItem** Result, iClassifier* Self,
                                                   iReferentItem* Item);
  /* 14 */ void(QV3_STDCALL* iAtCI)(iClassifierItem** Result, iClassifier* Self, int32_t Index);
  /* 15 */ int32_t(QV3_STDCALL* NonRootCount)(iClassifier* Self);
};

// The identifier that ItemOf passes to GetObjInterface to turn a host object into an item.
inline constexpr TGUID IID_iReferentItem = {0xC86C3ADC, 0xC752, 0x4595,
                                            {0x85, 0x32, 0xD9, 0x87, 0x7C, 0x9C, 0x78, 0xDF}};
// A separate identifier from the plain item's, so asking for it is how code finds out whether an
// item can have children.
inline constexpr TGUID IID_iClassifierItem = {0xCF4EC32A, 0x0A0D, 0x47CF,
                                              {0x95, 0x43, 0xB8, 0xB0, 0xAC, 0x75, 0x12, 0x78}};

// The wrappers read lpVtbl through this, so they need a non-null item. The helpers in
// tInterfaceCommon that accept a null item test it before they call one.
struct iReferentItem : HostInterface {
  static constexpr const TGUID& IID = IID_iReferentItem;
  const iReferentItemVtbl* vt() const { return reinterpret_cast<const iReferentItemVtbl*>(lpVtbl); }

  int32_t GetIdent() { return vt()->GetIdent(this); }
  int32_t iGetBLOBPart(const char16_t* Name, Bool8* Flag, int32_t A, int32_t B, void* Data) {
    return vt()->iGetBLOBPart(this, Name, Flag, A, B, Data);
  }
  int32_t iGetRightLangName(char16_t* Buffer, int32_t Size) {
    return vt()->iGetRightLangName(this, Buffer, Size);
  }
  // The object and the hidden address make two arguments, within the three registers that
  // CallRegisterAnswer allows. The result is null when the item stores no collection.
  HostRef<iReferentCollection> iGetParent() {
    return CallRegisterAnswer<iReferentCollection>(vt()->iGetParent, this);
  }
  // Size in bytes.
  int32_t iGetName(char16_t* Buffer, int32_t Size) { return vt()->iGetName(this, Buffer, Size); }
  // Size is in bytes here too: the name helper passes 512 for its 256 characters.
  int32_t iGetAltName(char16_t* Buffer, int32_t Size) {
    return vt()->iGetAltName(this, Buffer, Size);
  }
  // The value FindReferentItemByCode compares. That search goes on past a matching item whose
  // Status is positive, so a code alone need not settle on one item.
  int32_t GetUserCode() { return vt()->GetUserCode(this); }
  int32_t iGetBLOBSize(const char16_t* Name) { return vt()->iGetBLOBSize(this, Name); }
  void* RefItemObject() { return vt()->RefItemObject(this); }
  // The length byte comes first in Key, so a key of 3 characters takes 4 bytes.
  void GetSecondaryKey(int32_t Kind, uint8_t* Key, int32_t KeyCapacity) {
    vt()->GetSecondaryKey(this, Kind, Key, KeyCapacity);
  }
  // The host answers in a Bool8, which IsTrue turns into a C++ bool; the other yes-or-no wrappers
  // do the same.
  bool SameClassName(const char16_t* Name) { return IsTrue(vt()->SameClassName(this, Name)); }
  // The result says whether Value may be used. Callers here set their variable to 0 first and fall
  // back to a default, or give up, on false.
  bool iGetOrdProperty(const char16_t* Name, int32_t* Value) {
    return IsTrue(vt()->iGetOrdProperty(this, Name, Value));
  }
  bool iGetInt64Property(const char16_t* Name, int64_t* Value) {
    return IsTrue(vt()->iGetInt64Property(this, Name, Value));
  }
  // Size goes by address, unlike in iGetName, so the host can change it. Pass a variable that may
  // be overwritten, and set it again before another call.
  bool iGetStrProperty(const char16_t* Name, char16_t* Buffer, int32_t* Size) {
    return IsTrue(vt()->iGetStrProperty(this, Name, Buffer, Size));
  }
  bool iGetDoubleProperty(const char16_t* Name, double* Value) {
    return IsTrue(vt()->iGetDoubleProperty(this, Name, Value));
  }
};

// Adds no data, so the inherited item wrappers work on the same pointer: they read the front part
// of the longer table. Its IID hides the inherited one, so a Query for this type asks for the
// classifier interface.
struct iClassifierItem : iReferentItem {
  static constexpr const TGUID& IID = IID_iClassifierItem;
  // Hides the base version rather than overriding it. The type a wrapper is defined in decides
  // which table layout it sees.
  const iClassifierItemVtbl* vt() const {
    return reinterpret_cast<const iClassifierItemVtbl*>(lpVtbl);
  }

  // Answers the plain item type even if the child is a classifier itself. FindCategoryFor
  // therefore queries each answer for iClassifierItem and skips the children that give null.
  HostRef<iReferentItem> iChildItem(int32_t Index) {
    return CallStdcallAnswer<iReferentItem>(vt()->iChildItem, this, Index);
  }
  // The bound for iChildItem: FindCategoryFor walks the indexes from 0 to this count less one.
  int32_t ChildCount() { return vt()->ChildCount(this); }
  bool iIsChildTerminal(iReferentItem* Item) { return IsTrue(vt()->iIsChildTerminal(this, Item)); }
  bool IsTerminalIndex(int32_t Index) { return IsTrue(vt()->IsTerminalIndex(this, Index)); }
  // The test FindCategoryFor relies on, asked first of the classification and then of its
  // children. iIsSubChild has its own slot, so do not swap one for the other.
  bool iIsChild(iReferentItem* Item) { return IsTrue(vt()->iIsChild(this, Item)); }
  bool iIsSubChild(iReferentItem* Item) { return IsTrue(vt()->iIsSubChild(this, Item)); }
};

// The host gives no identifier for the two collection interfaces.
struct iReferentCollection : HostInterface {
  // No IID member stands beside this, so a collection is obtained from a method that answers one,
  // such as iGetParent, and not by a typed Query.
  const iReferentCollectionVtbl* vt() const {
    return reinterpret_cast<const iReferentCollectionVtbl*>(lpVtbl);
  }

  uint32_t GetDataVersion() { return vt()->GetDataVersion(this); }
  int32_t GetRefID() { return vt()->GetRefID(this); }
  int32_t iGetName(char16_t* Buffer, int32_t Size) { return vt()->iGetName(this, Buffer, Size); }
  // The index is not checked here, and a null HostRef means that the host stored no item.
  HostRef<iReferentItem> iAt(int32_t Index) {
    return CallStdcallAnswer<iReferentItem>(vt()->iAt, this, Index);
  }
  int32_t GetSecondaryOrderCount() { return vt()->GetSecondaryOrderCount(this); }
  HostRef<iReferentItem> iFindIDItem(int32_t Id) {
    return CallStdcallAnswer<iReferentItem>(vt()->iFindIDItem, this, Id);
  }
  // Wait keeps the type Bool8 all the way: CallStdcallAnswer deduces its argument types from what
  // it is given, and this one matches the slot exactly.
  HostRef<iReferentItem> iFindItemWait(int32_t Id, Bool8 Wait) {
    return CallStdcallAnswer<iReferentItem>(vt()->iFindItemWait, this, Id, Wait);
  }
  // Key is untyped, so the compiler cannot check that it suits the order being searched. The slot
  // receives six arguments: the hidden address, the object, Key, A, B and C.
  HostRef<iReferentItem> iFindBySecondary(void* Key, int32_t A, int32_t B, int32_t C) {
    return CallStdcallAnswer<iReferentItem>(vt()->iFindBySecondary, this, Key, A, B, C);
  }
  int32_t iGetRemoteServer(char16_t* Buffer, int32_t Size) {
    return vt()->iGetRemoteServer(this, Buffer, Size);
  }
};

// Inherits the collection wrappers unchanged, since its table begins with the collection's.
struct iClassifier : iReferentCollection {
  const iClassifierVtbl* vt() const { return reinterpret_cast<const iClassifierVtbl*>(lpVtbl); }

  bool iIsTerminalItem(iReferentItem* Item) { return IsTrue(vt()->iIsTerminalItem(this, Item)); }
  // The answer already has the classifier type, so no Query is needed, but it is null when the
  // host stores nothing.
  HostRef<iClassifierItem> iFindFirstParentItem(iReferentItem* Item) {
    return CallStdcallAnswer<iClassifierItem>(vt()->iFindFirstParentItem, this, Item);
  }
  // Takes an index as iAt does, but uses another slot and answers iClassifierItem, which spares
  // the caller a Query.
  HostRef<iClassifierItem> iAtCI(int32_t Index) {
    return CallStdcallAnswer<iClassifierItem>(vt()->iAtCI, this, Index);
  }
  int32_t NonRootCount() { return vt()->NonRootCount(this); }
};
