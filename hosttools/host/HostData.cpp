// HostData.h: the host data behind the stand-in callback.
#include "hosttools/host/HostData.h"

#include <cstring>

namespace hosttools {

// *size goes in as the capacity and comes out as the value's full size, whether or not it was
// copied. A 10-byte value with a capacity of 6 leaves the buffer alone, sets *size to 10 and still
// answers 1, so the caller can ask again with enough room.
Bool8 AnswerBuffer(const void* value, size_t bytes, void* buffer, int32_t* size) {
  const int32_t capacity = *size;
  *size = static_cast<int32_t>(bytes);
  // The sign is tested before the cast because a negative capacity would turn into a huge size_t.
  if (buffer && capacity >= 0 && bytes <= static_cast<size_t>(capacity) && bytes > 0)
    std::memcpy(buffer, value, bytes);
  return 1;
}

namespace {

// The objects that a reference table or a check-item list holds; none when
// it has no entry.
template <class Key>
const std::vector<HostObject>& EntriesOf(const std::map<Key, std::vector<HostObject>>& entries,
                                         const Key& key) {
  // Static, so that the returned reference outlives the call.
  static const std::vector<HostObject> none;
  auto it = entries.find(key);
  return it == entries.end() ? none : it->second;
}

// An object's property, or null when the object or the name has none.
template <class T>
const T* PropertyOf(const std::map<HostObject, std::map<std::u16string, T>>& store, HostObject obj,
                    const std::u16string& name) {
  auto o = store.find(obj);
  if (o == store.end()) return nullptr;
  auto it = o->second.find(name);
  return it == o->second.end() ? nullptr : &it->second;
}

template <class T>
Bool8 Answer(const T* value, T* out) {
  // Without a value, *out keeps what the caller had in it.
  if (!value) return 0;
  *out = *value;
  return 1;
}

}  // namespace

HostData::HostData() = default;
HostData::~HostData() = default;

HostObject HostData::NewObject() {
  // The handles are made-up numbers, the first being 0x01000010. They serve as map keys and must
  // not be dereferenced.
  next_object_ += 0x10;
  return reinterpret_cast<HostObject>(next_object_);
}

template <class T>
T& HostData::Own(std::vector<std::unique_ptr<T>>& store) {
  // The vector holds pointers, so a reference handed out stays good as more items are added. The
  // item lives until HostData is destroyed, whatever its reference count.
  store.push_back(std::make_unique<T>(ledger));
  return *store.back();
}
RefItem& HostData::NewRefItem() { return Own(ref_items_); }
PrintCheck& HostData::NewPrintCheck() { return Own(checks_); }
CurrLine& HostData::NewCurrLine() { return Own(curr_lines_); }
PayBinding& HostData::NewPayBinding() { return Own(bindings_); }

Bool8 HostData::OrdProperty(HostObject Obj, const char16_t* Name, int32_t* Value) {
  return Name ? Answer(PropertyOf(ord, Obj, Name), Value) : 0;
}

Bool8 HostData::Int64Property(HostObject Obj, const char16_t* Name, int64_t* Value) {
  return Name ? Answer(PropertyOf(int64, Obj, Name), Value) : 0;
}

Bool8 HostData::StrProperty(HostObject Obj, const char16_t* Name, char16_t* Buffer, int32_t* Size) {
  const std::u16string name = Name ? Name : u"";
  auto script = str_script.find({Obj, name});
  // A script wins over str. The counter starts at 0 for a new pair of object and name, and rises
  // after its value is passed.
  if (script != str_script.end()) return script->second(str_script_calls_[{Obj, name}]++, Buffer, Size);
  const std::u16string* value = PropertyOf(str, Obj, name);
  return value ? AnswerBuffer(value->data(), value->size() * sizeof(char16_t), Buffer, Size) : 0;
}

Bool8 HostData::ObjInterface(HostObject Obj, const TGUID& IID, void** Out) {
  auto it = attached_.find(Obj);
  const bool answers = it != attached_.end() && it->second.answers(IID);
  HostInterface* answer = nullptr;
  // A refusing object listed in stores_on_refusal still hands out its item, with a reference
  // counted, while the return value is 0.
  if (answers || (it != attached_.end() && stores_on_refusal.count(Obj))) answer = it->second.item;
  StoreAnswer(reinterpret_cast<HostInterface**>(Out), ledger, answer);
  return answers ? 1 : 0;
}

HostObject HostData::FindRefItem(int32_t Table, int32_t Ident) {
  // An entry in found ends the search even when the object it holds is null.
  auto f = found.find({Table, Ident});
  if (f != found.end()) return f->second;
  for (HostObject obj : EntriesOf(tables, Table)) {
    auto it = attached_.find(obj);
    // The downcast below is valid only for a RefItem; this test filters out other objects, such as
    // an attached PrintCheck.
    if (it == attached_.end() || !it->second.answers(IID_iReferentItem)) continue;
    if (static_cast<RefItem*>(static_cast<iReferentItem*>(it->second.item))->ident == Ident)
      return obj;
  }
  return nullptr;
}

int32_t HostData::RefItemCount(int32_t Table) {
  return static_cast<int32_t>(EntriesOf(tables, Table).size());
}

HostObject HostData::RefItemByNumber(int32_t Table, int32_t Index) {
  return At(EntriesOf(tables, Table), Index);
}

int32_t HostData::CheckItemCount(HostObject List) {
  return static_cast<int32_t>(EntriesOf(lists, List).size());
}

HostObject HostData::CheckItemByNumber(HostObject List, int32_t Index) {
  return At(EntriesOf(lists, List), Index);
}

}  // namespace hosttools
