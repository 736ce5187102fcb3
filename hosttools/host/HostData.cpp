// HostData.h: the host data behind the stand-in callback.
#include "hosttools/host/HostData.h"

#include <cstring>

namespace hosttools {

Bool8 AnswerBuffer(const void* value, size_t bytes, void* buffer, int32_t* size) {
  const int32_t capacity = *size;
  *size = static_cast<int32_t>(bytes);
  if (buffer && capacity >= 0 && bytes <= static_cast<size_t>(capacity) && bytes > 0)
    std::memcpy(buffer, value, bytes);
  return 1;
}

namespace {

// Stores an interface answer the way the host does: releases what the
// variable held (noting that it was not null), then stores with a reference.
template <class T, class Owner>
void Store(T** result, Ledger& ledger, Owner* answer) {
  if (T* held = *result) {
    ++ledger.dirty_results;
    reinterpret_cast<HostInterface*>(held)->_Release();
  }
  *result = nullptr;
  if (answer) {
    answer->AddRef();
    *result = answer;
  }
}

template <class T>
T* At(const std::vector<T*>& v, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : nullptr;
}

// IUnknown slots of every item type T.
template <class T>
int32_t QV3_STDCALL Query(HostInterface* self, const TGUID& IID, void** Obj) {
  T* item = static_cast<T*>(self);
  if (!item->Answers(IID)) {
    *Obj = nullptr;
    return E_NOINTERFACE_;
  }
  item->AddRef();
  *Obj = self;
  return S_OK_;
}
template <class T>
uint32_t QV3_STDCALL AddRef(HostInterface* self) {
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

// ---- reference items
RefItem* Ref(iReferentItem* p) { return static_cast<RefItem*>(p); }
RefItem* Ref(iClassifierItem* p) { return static_cast<RefItem*>(p); }

int32_t QV3_REGISTER RefIdent(iReferentItem* self) { return Ref(self)->ident; }
int32_t QV3_REGISTER RefUserCode(iReferentItem* self) { return Ref(self)->user_code; }

int32_t WriteName(RefItem* item, const std::u16string& name, char16_t* buffer, int32_t size) {
  item->name_sizes.push_back(size);
  const size_t room = size > 0 ? static_cast<size_t>(size) / 2 : 0;
  const size_t n = name.size() < room ? name.size() : room;
  std::memcpy(buffer, name.data(), n * sizeof(char16_t));
  if (n < room) buffer[n] = 0;
  return static_cast<int32_t>(n);
}
int32_t QV3_STDCALL RefName(iReferentItem* self, char16_t* buffer, int32_t size) {
  return WriteName(Ref(self), Ref(self)->name, buffer, size);
}
int32_t QV3_STDCALL RefAltName(iReferentItem* self, char16_t* buffer, int32_t size) {
  return WriteName(Ref(self), Ref(self)->alt_name, buffer, size);
}
Bool8 QV3_STDCALL RefOrd(iReferentItem* self, const char16_t* name, int32_t* value) {
  const auto& ord = Ref(self)->ord;
  auto it = ord.find(name);
  if (it == ord.end()) return 0;
  *value = it->second;
  return 1;
}
void QV3_STDCALL RefChild(iReferentItem** result, iClassifierItem* self, int32_t index) {
  Store(result, *Ref(self)->ledger, At(Ref(self)->children, index));
}
int32_t QV3_REGISTER RefChildCount(iClassifierItem* self) {
  return static_cast<int32_t>(Ref(self)->children.size());
}
Bool8 QV3_STDCALL RefIsChild(iClassifierItem* self, iReferentItem* item) {
  return Ref(self)->holds.count(item) ? 1 : 0;
}

const iClassifierItemVtbl* RefTable() {
  static const iClassifierItemVtbl t = [] {
    iClassifierItemVtbl v{};
    v.Base.Base = UnknownOf<RefItem>();
    v.Base.GetIdent = RefIdent;
    v.Base.GetUserCode = RefUserCode;
    v.Base.iGetName = RefName;
    v.Base.iGetAltName = RefAltName;
    v.Base.iGetOrdProperty = RefOrd;
    v.iChildItem = RefChild;
    v.ChildCount = RefChildCount;
    v.iIsChild = RefIsChild;
    return v;
  }();
  return &t;
}

// ---- printed checks, currency lines, payment bindings
int64_t QV3_STDCALL BindingPaySum(iPayBinding* self) {
  return static_cast<PayBinding*>(self)->pay_sum;
}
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
  return static_cast<int32_t>(static_cast<CurrLine*>(self)->bindings.size());
}
void QV3_STDCALL LineBinding(iPayBinding** result, iCheckCurrLine* self, int32_t index) {
  CurrLine* line = static_cast<CurrLine*>(self);
  Store(result, *line->ledger, At(line->bindings, index));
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
  return static_cast<int32_t>(static_cast<PrintCheck*>(self)->lines.size());
}
void QV3_STDCALL CheckLine(iCheckCurrLine** result, iPrintCheckItem* self, int32_t index) {
  PrintCheck* check = static_cast<PrintCheck*>(self);
  Store(result, *check->ledger, At(check->lines, index));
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

bool IsCheckItem(const TGUID& IID) { return IID == IID_IInterface || IID == IID_iCheckItem; }

}  // namespace

RefItem::RefItem() { lpVtbl = &RefTable()->Base.Base; }
bool RefItem::Answers(const TGUID& IID) const {
  return IID == IID_IInterface || IID == IID_iReferentItem ||
         (classifier && IID == IID_iClassifierItem);
}
PayBinding::PayBinding() { lpVtbl = &BindingTable()->Base.Base; }
bool PayBinding::Answers(const TGUID& IID) const { return IsCheckItem(IID) || IID == IID_iPayBinding; }
CurrLine::CurrLine() { lpVtbl = &LineTable()->Base.Base; }
bool CurrLine::Answers(const TGUID& IID) const { return IsCheckItem(IID) || IID == IID_iCheckCurrLine; }
PrintCheck::PrintCheck() { lpVtbl = &CheckTable()->Base.Base; }
bool PrintCheck::Answers(const TGUID& IID) const {
  return IsCheckItem(IID) || IID == IID_iPrintCheckItem;
}

HostData::HostData() = default;
HostData::~HostData() = default;

HostObject HostData::NewObject() {
  next_object_ += 0x10;
  return reinterpret_cast<HostObject>(next_object_);
}

template <class T>
T& HostData::Own(std::vector<std::unique_ptr<T>>& store) {
  store.push_back(std::make_unique<T>());
  store.back()->ledger = &ledger;
  return *store.back();
}
RefItem& HostData::NewRefItem() { return Own(ref_items_); }
PrintCheck& HostData::NewPrintCheck() { return Own(checks_); }
CurrLine& HostData::NewCurrLine() { return Own(curr_lines_); }
PayBinding& HostData::NewPayBinding() { return Own(bindings_); }

Bool8 HostData::OrdProperty(HostObject Obj, const char16_t* Name, int32_t* Value) {
  auto o = ord.find(Obj);
  if (o == ord.end() || !Name) return 0;
  auto it = o->second.find(Name);
  if (it == o->second.end()) return 0;
  *Value = it->second;
  return 1;
}

Bool8 HostData::Int64Property(HostObject Obj, const char16_t* Name, int64_t* Value) {
  auto o = int64.find(Obj);
  if (o == int64.end() || !Name) return 0;
  auto it = o->second.find(Name);
  if (it == o->second.end()) return 0;
  *Value = it->second;
  return 1;
}

Bool8 HostData::StrProperty(HostObject Obj, const char16_t* Name, char16_t* Buffer, int32_t* Size) {
  const std::u16string name = Name ? Name : u"";
  auto script = str_script.find({Obj, name});
  if (script != str_script.end()) return script->second(str_script_calls_[{Obj, name}]++, Buffer, Size);
  auto o = str.find(Obj);
  if (o == str.end()) return 0;
  auto it = o->second.find(name);
  if (it == o->second.end()) return 0;
  return AnswerBuffer(it->second.data(), it->second.size() * sizeof(char16_t), Buffer, Size);
}

Bool8 HostData::ObjInterface(HostObject Obj, const TGUID& IID, void** Out) {
  auto it = attached_.find(Obj);
  const bool answers = it != attached_.end() && it->second.answers(IID);
  HostInterface* answer = nullptr;
  if (answers || (it != attached_.end() && stores_on_refusal.count(Obj))) answer = it->second.item;
  HostInterface** result = reinterpret_cast<HostInterface**>(Out);
  if (HostInterface* held = *result) {
    ++ledger.dirty_results;
    held->_Release();
  }
  *result = nullptr;
  if (answer) {
    answer->_AddRef();
    *result = answer;
  }
  return answers ? 1 : 0;
}

HostObject HostData::FindRefItem(int32_t Table, int32_t Ident) {
  auto f = found.find({Table, Ident});
  if (f != found.end()) return f->second;
  auto t = tables.find(Table);
  if (t == tables.end()) return nullptr;
  for (HostObject obj : t->second) {
    auto it = attached_.find(obj);
    if (it == attached_.end() || !it->second.answers(IID_iReferentItem)) continue;
    if (static_cast<RefItem*>(static_cast<iReferentItem*>(it->second.item))->ident == Ident)
      return obj;
  }
  return nullptr;
}

int32_t HostData::RefItemCount(int32_t Table) {
  auto t = tables.find(Table);
  return t == tables.end() ? 0 : static_cast<int32_t>(t->second.size());
}

HostObject HostData::RefItemByNumber(int32_t Table, int32_t Index) {
  auto t = tables.find(Table);
  return t == tables.end() ? nullptr : At(t->second, Index);
}

int32_t HostData::CheckItemCount(HostObject List) {
  auto l = lists.find(List);
  return l == lists.end() ? 0 : static_cast<int32_t>(l->second.size());
}

HostObject HostData::CheckItemByNumber(HostObject List, int32_t Index) {
  auto l = lists.find(List);
  return l == lists.end() ? nullptr : At(l->second, Index);
}

}  // namespace hosttools
