// The host's printing data source: a list of data sets, each with field
// definitions and records. The host passes one with a check; this library
// only declares it. All slots stdcall; an interface answer goes through the
// hidden first argument (see frame/HostRef.h).
#pragma once

#include <cstdint>

#include "frame/HostRef.h"

// The fixed one-byte type matches what the GetVarType slot returns. It also makes every value from
// 0 to 255 a legal TVarType, so code that switches on a host's answer must cope with values not
// listed here.
enum TVarType : uint8_t {
  vtNone = 0,
  vtString = 1,
  vtInteger = 2,
  vtFloat = 3,
  vtBoolean = 4,
  vtFrac = 5,
  vtDateTime = 6,
  vtLongString = 7,
};
static_assert(sizeof(TVarType) == 1 && vtLongString == 7, "ends at the host's last value");

// The tables below name these types in their slots before the types are defined. HostRef accepts
// them incomplete, because TableCounting only casts the pointer.
struct IPDFieldDef;
struct IPDFieldDefs;
struct IPDDataSet;
struct IPDDataSource;

// Base fills slots 0 to 2, so the first entry after it is slot 3. The order is the contract with
// the host: an entry inserted or moved would make each later wrapper call a different host
// function.
struct IPDFieldDefVtbl {
  IUnknownVtbl Base;
  /* 3 */ const char16_t*(QV3_STDCALL* GetFieldName)(IPDFieldDef* Self);
  /* 4 */ TVarType(QV3_STDCALL* GetVarType)(IPDFieldDef* Self);
  /* 5 */ int32_t(QV3_STDCALL* GetRefColNum)(IPDFieldDef* Self);
};

// GetItem is declared void because its answer leaves through Result, which has to stand ahead of
// Self for the stdcall layout.
struct IPDFieldDefsVtbl {
  IUnknownVtbl Base;
  /* 3 */ int32_t(QV3_STDCALL* GetCount)(IPDFieldDefs* Self);
  /* 4 */ void(QV3_STDCALL* GetItem)(IPDFieldDef** Result, IPDFieldDefs* Self, int32_t Index);
  /* 5 */ int32_t(QV3_STDCALL* IndexOf)(IPDFieldDefs* Self, const char16_t* Name);
};

// Values are reached in two ways: the plain slots take a field name, the Ind slots an int32_t
// field number. Both arguments are the size of a 32-bit pointer, so swapping the two kinds of slot
// would not upset the stack but would make the host read a number as an address.
struct IPDDataSetVtbl {
  IUnknownVtbl Base;
  /*  3 */ const char16_t*(QV3_STDCALL* GetName)(IPDDataSet* Self);
  /*  4 */ void(QV3_STDCALL* GetFieldDefs)(IPDFieldDefs** Result, IPDDataSet* Self);
  /*  5 */ int32_t(QV3_STDCALL* GetRecCount)(IPDDataSet* Self);
  /*  6 */ int64_t(QV3_STDCALL* GetIntValue)(IPDDataSet* Self, int32_t Rec, const char16_t* Field);
  /*  7 */ void(QV3_STDCALL* SetIntValue)(IPDDataSet* Self, int32_t Rec, const char16_t* Field,
                                          int64_t Value);
  /*  8 */ int64_t(QV3_STDCALL* GetIntValueInd)(IPDDataSet* Self, int32_t Rec, int32_t Field);
  /*  9 */ void(QV3_STDCALL* SetIntValueInd)(IPDDataSet* Self, int32_t Rec, int32_t Field,
                                             int64_t Value);
  /* 10 */ const char16_t*(QV3_STDCALL* GetStrValue)(IPDDataSet* Self, int32_t Rec,
                                                     const char16_t* Field);
  /* 11 */ void(QV3_STDCALL* SetStrValue)(IPDDataSet* Self, int32_t Rec, const char16_t* Field,
                                          const char16_t* Value);
  /* 12 */ const char16_t*(QV3_STDCALL* GetStrValueInd)(IPDDataSet* Self, int32_t Rec,
                                                        int32_t Field);
  /* 13 */ void(QV3_STDCALL* SetStrValueInd)(IPDDataSet* Self, int32_t Rec, int32_t Field,
                                             const char16_t* Value);
};

// Both lookups answer through Result, so a call has to go through CallStdcallAnswer rather than
// use a return value.
struct IPDDataSourceVtbl {
  IUnknownVtbl Base;
  /* 3 */ int32_t(QV3_STDCALL* GetCount)(IPDDataSource* Self);
  /* 4 */ void(QV3_STDCALL* GetItem)(IPDDataSet** Result, IPDDataSource* Self, int32_t Index);
  /* 5 */ void(QV3_STDCALL* GetItemByName)(IPDDataSet** Result, IPDDataSource* Self,
                                           const char16_t* Name);
};

// Inline and constexpr, so all source files share one object, and the IID reference in
// IPDDataSource can bind to it at compile time.
inline constexpr TGUID IID_IPDDataSource = {0x2F7800A1, 0x93D0, 0x4707,
                                            {0xA8, 0x9D, 0x23, 0x26, 0x0B, 0xDE, 0xBE, 0x1D}};

struct IPDFieldDef : HostInterface {
  // The cast works because Base is the table's first member: the address of the IUnknownVtbl is
  // also the address of the whole table.
  const IPDFieldDefVtbl* vt() const { return reinterpret_cast<const IPDFieldDefVtbl*>(lpVtbl); }

  // The host's pointer is passed on as it is. The text is neither copied nor freed here, so a
  // caller that wants to keep it should make its own copy.
  const char16_t* GetFieldName() { return vt()->GetFieldName(this); }
  TVarType GetVarType() { return vt()->GetVarType(this); }
  int32_t GetRefColNum() { return vt()->GetRefColNum(this); }
};

struct IPDFieldDefs : HostInterface {
  const IPDFieldDefsVtbl* vt() const { return reinterpret_cast<const IPDFieldDefsVtbl*>(lpVtbl); }

  int32_t GetCount() { return vt()->GetCount(this); }
  // The arguments reach the slot as Result, this, Index. Index is not checked here. If the host
  // stores nothing, the HostRef comes back null, so test it before use.
  HostRef<IPDFieldDef> GetItem(int32_t Index) {
    return CallStdcallAnswer<IPDFieldDef>(vt()->GetItem, this, Index);
  }
  int32_t IndexOf(const char16_t* Name) { return vt()->IndexOf(this, Name); }
};

struct IPDDataSet : HostInterface {
  const IPDDataSetVtbl* vt() const { return reinterpret_cast<const IPDDataSetVtbl*>(lpVtbl); }

  const char16_t* GetName() { return vt()->GetName(this); }
  // The returned HostRef owns its reference, so the definitions can be held independently of the
  // variable that holds the data set.
  HostRef<IPDFieldDefs> GetFieldDefs() {
    return CallStdcallAnswer<IPDFieldDefs>(vt()->GetFieldDefs, this);
  }
  int32_t GetRecCount() { return vt()->GetRecCount(this); }
  // Rec and Field go to the host unchecked, and the result has no separate sign of failure.
  int64_t GetIntValue(int32_t Rec, const char16_t* Field) {
    return vt()->GetIntValue(this, Rec, Field);
  }
  void SetIntValue(int32_t Rec, const char16_t* Field, int64_t Value) {
    vt()->SetIntValue(this, Rec, Field, Value);
  }
  int64_t GetIntValueInd(int32_t Rec, int32_t Field) {
    return vt()->GetIntValueInd(this, Rec, Field);
  }
  void SetIntValueInd(int32_t Rec, int32_t Field, int64_t Value) {
    vt()->SetIntValueInd(this, Rec, Field, Value);
  }
  const char16_t* GetStrValue(int32_t Rec, const char16_t* Field) {
    return vt()->GetStrValue(this, Rec, Field);
  }
  void SetStrValue(int32_t Rec, const char16_t* Field, const char16_t* Value) {
    vt()->SetStrValue(this, Rec, Field, Value);
  }
  const char16_t* GetStrValueInd(int32_t Rec, int32_t Field) {
    return vt()->GetStrValueInd(this, Rec, Field);
  }
  // Value is lent for the call only as far as this side is concerned: no copy is made before the
  // host receives the pointer.
  void SetStrValueInd(int32_t Rec, int32_t Field, const char16_t* Value) {
    vt()->SetStrValueInd(this, Rec, Field, Value);
  }
};

// The only interface in this header with an identifier of its own; the data sets and field
// definitions are reached from it through its accessors.
struct IPDDataSource : HostInterface {
  static constexpr const TGUID& IID = IID_IPDDataSource;
  const IPDDataSourceVtbl* vt() const { return reinterpret_cast<const IPDDataSourceVtbl*>(lpVtbl); }

  int32_t GetCount() { return vt()->GetCount(this); }
  HostRef<IPDDataSet> GetItem(int32_t Index) {
    return CallStdcallAnswer<IPDDataSet>(vt()->GetItem, this, Index);
  }
  // A null HostRef is the only way to see that the host stored no data set for this name.
  HostRef<IPDDataSet> GetItemByName(const char16_t* Name) {
    return CallStdcallAnswer<IPDDataSet>(vt()->GetItemByName, this, Name);
  }
};
