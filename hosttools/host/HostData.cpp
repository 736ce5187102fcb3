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

template <class T>
T* At(const std::vector<T*>& v, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

HostData::HostData() = default;
HostData::~HostData() = default;

HostObject HostData::NewObject() {
  next_object_ += 0x10;
  return reinterpret_cast<HostObject>(next_object_);
}

template <class T>
T& HostData::Own(std::vector<std::unique_ptr<T>>& store) {
  store.push_back(std::make_unique<T>(ledger));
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
  StoreAnswer(reinterpret_cast<HostInterface**>(Out), ledger, answer);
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
