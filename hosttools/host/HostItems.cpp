// HostItems.h: the stand-in host's counting items and their method tables.
#include "hosttools/host/HostItems.h"

#include <cstring>

namespace hosttools {

// The item's count and the ledger's total move together, so a reference that a reader fails to
// give back still shows in held.
uint32_t Counted::AddRef() {
  ++refs;
  ++ledger->held;
  return static_cast<uint32_t>(refs);
}

uint32_t Counted::Release() {
  // A release too many is tallied but changes no count, so it cannot hide a reference still held
  // on another item. Reaching 0 frees nothing here.
  if (refs <= 0) {
    ++ledger->over_released;
    return 0;
  }
  --refs;
  --ledger->held;
  return static_cast<uint32_t>(refs);
}

// The caller's variable must hold null or a live interface: a leftover pointer is counted as dirty
// and released before the new one goes in. The stored answer carries a reference that the caller
// must release; no answer leaves null.
void StoreAnswer(HostInterface** result, Ledger& ledger, HostInterface* answer) {
  if (HostInterface* held = *result) {
    ++ledger.dirty_results;
    held->_Release();
  }
  *result = nullptr;
  if (answer) {
    answer->_AddRef();
    *result = answer;
  }
}

namespace {

// An item's answer of interface T, stored in the caller's variable.
template <class T, class Answer>
void Store(T** result, const Counted* self, Answer* answer) {
  // The interface is stored through a HostInterface pointer and read back as T*, so the two must
  // share one address.
  StoreAnswer(reinterpret_cast<HostInterface**>(result), *self->ledger,
              answer ? static_cast<HostInterface*>(static_cast<T*>(answer)) : nullptr);
}

// The IUnknown slots of every item type T.
template <class T>
int32_t QV3_STDCALL Query(HostInterface* self, const TGUID& IID, void** Obj) {
  // Valid because UnknownOf<T> goes only into the table that T's own constructor installs.
  T* item = static_cast<T*>(self);
  item->Touch();
  const bool answers = item->Answers(IID);
  // With stores_on_refusal set, a refusal hands out a counted pointer together with
  // E_NOINTERFACE_. A reader that looks at the result alone and ignores the pointer leaves held
  // one too high.
  if (!answers && !item->stores_on_refusal) {
    *Obj = nullptr;
    return E_NOINTERFACE_;
  }
  item->AddRef();
  *Obj = self;
  return answers ? S_OK_ : E_NOINTERFACE_;
}
template <class T>
uint32_t QV3_STDCALL AddRef(HostInterface* self) {
  // Goes straight to the counter without Touch, unlike Query and the interface slots.
  return static_cast<T*>(self)->AddRef();
}
template <class T>
uint32_t QV3_STDCALL Release(HostInterface* self) {
  return static_cast<T*>(self)->Release();
}
template <class T>
IUnknownVtbl UnknownOf() {
  return IUnknownVtbl{&Query<T>, &AddRef<T>, &Release<T>};
}

// ---- reference collections
const iReferentCollectionVtbl* CollectionTable() {
  // Built on first use and shared by the items of this type. Slots that are not assigned stay
  // null, so a slot needs an entry here before a reader may call it. The tables below follow the
  // same pattern.
  static const iReferentCollectionVtbl t = [] {
    iReferentCollectionVtbl v{};
    v.Base = UnknownOf<RefCollection>();
    return v;
  }();
  return &t;
}

// ---- reference items
// The item behind an interface pointer; every slot notes the call first.
template <class T, class Interface>
T* Item(Interface* p) {
  T* item = static_cast<T*>(p);
  item->Touch();
  return item;
}
template <class Interface>
RefItem* Ref(Interface* p) {
  return Item<RefItem>(p);
}

int32_t QV3_REGISTER RefIdent(iReferentItem* self) { return Ref(self)->ident; }
int32_t QV3_REGISTER RefUserCode(iReferentItem* self) { return Ref(self)->user_code; }

// size counts bytes, while the result counts characters. For a name of 4 characters, size 6 gives
// room for 3: three are copied, no terminator is written and 3 is returned. With size 10 all 4
// fit, a terminator follows and the result is 4.
int32_t WriteName(RefItem* item, const std::u16string& name, char16_t* buffer, int32_t size) {
  item->name_sizes.push_back(size);
  // A negative size counts as no room, and an odd byte is dropped: 7 bytes hold 3 characters.
  const size_t room = size > 0 ? static_cast<size_t>(size) / 2 : 0;
  const size_t n = name.size() < room ? name.size() : room;
  std::memcpy(buffer, name.data(), n * sizeof(char16_t));
  if (n < room) buffer[n] = 0;
  return static_cast<int32_t>(n);
}
int32_t QV3_STDCALL RefName(iReferentItem* self, char16_t* buffer, int32_t size) {
  RefItem* item = Ref(self);
  return WriteName(item, item->name, buffer, size);
}
int32_t QV3_STDCALL RefAltName(iReferentItem* self, char16_t* buffer, int32_t size) {
  RefItem* item = Ref(self);
  return WriteName(item, item->alt_name, buffer, size);
}
Bool8 QV3_STDCALL RefOrd(iReferentItem* self, const char16_t* name, int32_t* value) {
  const auto& ord = Ref(self)->ord;
  auto it = ord.find(name);
  if (it == ord.end()) return 0;
  *value = it->second;
  return 1;
}
// The result comes last here but first in RefChild, LineBinding and CheckLine. Each order has to
// match its slot's type and calling convention.
void QV3_REGISTER RefParent(iReferentItem* self, iReferentCollection** result) {
  RefItem* item = Ref(self);
  StoreAnswer(reinterpret_cast<HostInterface**>(result), *item->ledger, item->parent);
}
void QV3_STDCALL RefChild(iReferentItem** result, iClassifierItem* self, int32_t index) {
  RefItem* item = Ref(self);
  Store<iReferentItem>(result, item, At(item->children, index));
}
int32_t QV3_REGISTER RefChildCount(iClassifierItem* self) {
  return static_cast<int32_t>(Ref(self)->children.size());
}
// Looks the pointer up in holds; neither children nor deeper levels of the tree are searched.
Bool8 QV3_STDCALL RefIsChild(iClassifierItem* self, iReferentItem* item) {
  return Ref(self)->holds.count(item) ? 1 : 0;
}

// One table serves both interfaces, since the classifier table contains the reference item's. A
// RefItem has the classifier slots even while its classifier flag is off; only Answers refuses
// them.
const iClassifierItemVtbl* RefTable() {
  static const iClassifierItemVtbl t = [] {
    iClassifierItemVtbl v{};
    v.Base.Base = UnknownOf<RefItem>();
    v.Base.GetIdent = RefIdent;
    v.Base.iGetParent = RefParent;
    v.Base.iGetName = RefName;
    v.Base.iGetAltName = RefAltName;
    v.Base.GetUserCode = RefUserCode;
    v.Base.iGetOrdProperty = RefOrd;
    v.iChildItem = RefChild;
    v.ChildCount = RefChildCount;
    v.iIsChild = RefIsChild;
    return v;
  }();
  return &t;
}

// ---- printed checks, currency lines, payment bindings

int64_t QV3_STDCALL BindingPaySum(iPayBinding* self) { return Item<PayBinding>(self)->pay_sum; }
const iPayBindingVtbl* BindingTable() {
  static const iPayBindingVtbl t = [] {
    iPayBindingVtbl v{};
    v.Base.Base = UnknownOf<PayBinding>();
    v.iPaySum = BindingPaySum;
    return v;
  }();
  return &t;
}

int32_t QV3_STDCALL LineBindingCount(iCheckCurrLine* self) {
  return static_cast<int32_t>(Item<CurrLine>(self)->bindings.size());
}
void QV3_STDCALL LineBinding(iPayBinding** result, iCheckCurrLine* self, int32_t index) {
  CurrLine* line = Item<CurrLine>(self);
  // The line supplies the ledger for a dirty result, while the new reference is counted on the
  // binding itself.
  Store<iPayBinding>(result, line, At(line->bindings, index));
}
const iCheckCurrLineVtbl* LineTable() {
  static const iCheckCurrLineVtbl t = [] {
    iCheckCurrLineVtbl v{};
    v.Base.Base = UnknownOf<CurrLine>();
    v.GetPayBindingCount = LineBindingCount;
    v.iGetPayBinding = LineBinding;
    return v;
  }();
  return &t;
}

int32_t QV3_STDCALL CheckLineCount(iPrintCheckItem* self) {
  return static_cast<int32_t>(Item<PrintCheck>(self)->lines.size());
}
void QV3_STDCALL CheckLine(iCheckCurrLine** result, iPrintCheckItem* self, int32_t index) {
  PrintCheck* check = Item<PrintCheck>(self);
  // The reader's reference to the line is separate from the one it holds on the check, and each
  // needs its own release.
  Store<iCheckCurrLine>(result, check, At(check->lines, index));
}
const iPrintCheckItemVtbl* CheckTable() {
  static const iPrintCheckItemVtbl t = [] {
    iPrintCheckItemVtbl v{};
    v.Base.Base = UnknownOf<PrintCheck>();
    v.iCurrLinesCount = CheckLineCount;
    v.iGetCheckCurrLine = CheckLine;
    return v;
  }();
  return &t;
}

// The identifiers that PayBinding, CurrLine and PrintCheck share; each adds its own interface to
// them.
bool IsCheckItem(const TGUID& IID) { return IID == IID_IInterface || IID == IID_iCheckItem; }

}  // namespace

// The host gives the collections no identifier of their own.
RefCollection::RefCollection(Ledger& ledger) : Counted(ledger) { lpVtbl = &CollectionTable()->Base; }
bool RefCollection::Answers(const TGUID& IID) const { return IID == IID_IInterface; }

// lpVtbl has the type of the innermost base table, yet callers reach the later slots from the same
// address, so each Base must stay first in its table.
RefItem::RefItem(Ledger& ledger) : Counted(ledger) { lpVtbl = &RefTable()->Base.Base; }
bool RefItem::Answers(const TGUID& IID) const {
  // The classifier flag is read at each query, so changing it on a live item changes the next
  // answer.
  return IID == IID_IInterface || IID == IID_iReferentItem ||
         (classifier && IID == IID_iClassifierItem);
}

PayBinding::PayBinding(Ledger& ledger) : Counted(ledger) { lpVtbl = &BindingTable()->Base.Base; }
bool PayBinding::Answers(const TGUID& IID) const { return IsCheckItem(IID) || IID == IID_iPayBinding; }

CurrLine::CurrLine(Ledger& ledger) : Counted(ledger) { lpVtbl = &LineTable()->Base.Base; }
bool CurrLine::Answers(const TGUID& IID) const { return IsCheckItem(IID) || IID == IID_iCheckCurrLine; }

PrintCheck::PrintCheck(Ledger& ledger) : Counted(ledger) { lpVtbl = &CheckTable()->Base.Base; }
bool PrintCheck::Answers(const TGUID& IID) const {
  return IsCheckItem(IID) || IID == IID_iPrintCheckItem;
}

}  // namespace hosttools
