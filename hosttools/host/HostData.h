// The host data behind the stand-in callback: property stores of host
// objects, the interfaces they answer, reference tables of reference items
// (with classifier trees), check-item lists, and the items themselves
// (HostItems.h), owned here and counted in one ledger, so a test can assert
// that a reader gave back all it took. Single-threaded, like the tests that
// use it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/qv3Intf.h"
#include "hosttools/host/HostItems.h"

namespace hosttools {

// A value buffer answer, as the host gives it: the value's size in bytes; the
// value written only when it fits.
Bool8 AnswerBuffer(const void* value, size_t bytes, void* buffer, int32_t* size);

class HostData {
 public:
  HostData();
  ~HostData();
  HostData(const HostData&) = delete;
  HostData& operator=(const HostData&) = delete;

  Ledger ledger;

  // ---- host objects and their properties (no entry: the slot answers false)
  HostObject NewObject();
  std::map<HostObject, std::map<std::u16string, int32_t>> ord;
  std::map<HostObject, std::map<std::u16string, int64_t>> int64;
  std::map<HostObject, std::map<std::u16string, std::u16string>> str;
  // A scripted string answer in place of `str`: gets the buffer and the size
  // variable (bytes) and answers the Boolean; `call` counts from 0.
  using StrAnswer = std::function<Bool8(int call, char16_t* buffer, int32_t* size)>;
  std::map<std::pair<HostObject, std::u16string>, StrAnswer> str_script;
  void RestartScripts() { str_script_calls_.clear(); }  // StandInHost::ClearCalls calls it

  // ---- interfaces of host objects
  // A new host object whose GetObjInterface answers `item` for every GUID
  // the item implements.
  template <class T>
  HostObject Attach(T& item) {
    const HostObject obj = NewObject();
    attached_[obj] = Attached{&item, [&item](const TGUID& IID) { return item.Answers(IID); }};
    return obj;
  }
  // Objects whose GetObjInterface stores the item anyway when it refuses.
  std::set<HostObject> stores_on_refusal;

  // ---- items, owned here
  RefItem& NewRefItem();
  PrintCheck& NewPrintCheck();
  CurrLine& NewCurrLine();
  PayBinding& NewPayBinding();

  // ---- reference tables: host objects by index; FindRefItem answers the
  // object whose item has that identifier
  std::map<int32_t, std::vector<HostObject>> tables;
  // (table, identifier) pairs that FindRefItem answers before it searches
  // the tables: objects of any kind
  std::map<std::pair<int32_t, int32_t>, HostObject> found;
  // ---- check-item lists: the host objects that a list object holds
  std::map<HostObject, std::vector<HostObject>> lists;

  // ---- the slots' answers
  Bool8 OrdProperty(HostObject Obj, const char16_t* Name, int32_t* Value);
  Bool8 Int64Property(HostObject Obj, const char16_t* Name, int64_t* Value);
  Bool8 StrProperty(HostObject Obj, const char16_t* Name, char16_t* Buffer, int32_t* Size);
  Bool8 ObjInterface(HostObject Obj, const TGUID& IID, void** Out);
  HostObject FindRefItem(int32_t Table, int32_t Ident);
  int32_t RefItemCount(int32_t Table);
  HostObject RefItemByNumber(int32_t Table, int32_t Index);
  int32_t CheckItemCount(HostObject List);
  HostObject CheckItemByNumber(HostObject List, int32_t Index);

 private:
  // What Attach recorded: the item and how to ask it for a GUID.
  struct Attached {
    HostInterface* item;
    std::function<bool(const TGUID&)> answers;
  };
  template <class T>
  T& Own(std::vector<std::unique_ptr<T>>& store);

  std::map<HostObject, Attached> attached_;
  std::map<std::pair<HostObject, std::u16string>, int> str_script_calls_;
  std::vector<std::unique_ptr<RefItem>> ref_items_;
  std::vector<std::unique_ptr<PrintCheck>> checks_;
  std::vector<std::unique_ptr<CurrLine>> curr_lines_;
  std::vector<std::unique_ptr<PayBinding>> bindings_;
  uintptr_t next_object_ = 0x01000000;
};

}  // namespace hosttools
