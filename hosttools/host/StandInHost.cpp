// StandInHost.h: the stand-in host's callback and its record of calls.
#include "hosttools/host/StandInHost.h"

#include <algorithm>
#include <cstring>

namespace hosttools {

namespace {

// Goes through uintptr_t so that a 32-bit pointer is widened with zeros: 0x80000000 is recorded as
// a positive number, not a negative one.
int64_t Word(const void* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

// Each byte becomes one unit of the same value. Without the step through unsigned char, 0xE9 could
// be sign-extended to 0xFFE9. A null pointer gives an empty text.
std::u16string Widen(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }


}  // namespace

StandInHost::StandInHost() = default;
StandInHost::~StandInHost() = default;

// Takes lock_ and gives it back before it returns. The mutex is not recursive, so a slot has to
// call this before it locks for its own work, never while it holds the lock.
void StandInHost::Record(int slot, const void* caller, std::vector<int64_t> args,
                         std::u16string text) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(HostCall{slot, caller, std::move(args), std::move(text)});
}

// Makes a handle by moving a counter on by 16. No memory lies behind it, so it may be compared and
// looked up but not dereferenced.
HostObject StandInHost::NewObject() {
  std::lock_guard<std::mutex> guard(lock_);
  next_object_ += 0x10;
  return reinterpret_cast<HostObject>(next_object_);
}

std::u16string StandInHost::HostStringText(HostString str) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = strings_.find(str);
  if (it == strings_.end()) return {};
  // The length comes from string_lengths_ and not from a terminator, so zeros inside the string
  // are kept. at() relies on both maps having the same keys, which AllocateString maintains.
  return std::u16string(it->second.get(), static_cast<size_t>(string_lengths_.at(str)));
}

bool StandInHost::IsHostString(HostString str) const {
  std::lock_guard<std::mutex> guard(lock_);
  return strings_.count(str) != 0;
}

size_t StandInHost::HostStringCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return strings_.size();
}

// Answers a copy, so a test can walk through it while another thread goes on recording calls.
std::vector<HostCall> StandInHost::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<HostCall> StandInHost::CallsTo(int slot) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<HostCall> out;
  for (const HostCall& c : calls_)
    if (c.slot == slot) out.push_back(c);
  return out;
}

// Also sets the script counters back, so the next scripted request is call 0 again. References,
// host strings and handed-out objects stay as they are.
void StandInHost::ClearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
  str_script_calls_.clear();
  data.RestartScripts();
}

int32_t StandInHost::RefCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return refs_;
}

int32_t QV3_STDCALL StandInHost::QueryInterface(const TGUID& IID, void** Obj) {
  Record(kQueryInterface, nullptr, {});
  if (IID == IID_IInterface) {
    *Obj = static_cast<IInterface*>(this);
    // Goes through the slot, so a successful query leaves two records: kQueryInterface, then
    // kAddRef. lock_ must be free here, as _AddRef takes it.
    _AddRef();
    return S_OK_;
  }
  *Obj = nullptr;
  return E_NOINTERFACE_;
}

uint32_t QV3_STDCALL StandInHost::_AddRef() {
  Record(kAddRef, nullptr, {});
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<uint32_t>(++refs_);
}

// Reaching zero deletes nothing, since whoever created the host owns it. A release too many takes
// the count below zero, and RefCount shows it as a negative number.
uint32_t QV3_STDCALL StandInHost::_Release() {
  Record(kRelease, nullptr, {});
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<uint32_t>(--refs_);
}

Bool8 QV3_STDCALL StandInHost::GetIntSysParameter(iQV3CommonInterface* Caller, int32_t CashID,
                                                  const char* Key, int32_t* Value) {
  // Recorded before the lookup, so a request for a parameter the host does not have is on record
  // too. In that case `Value` is left untouched.
  Record(kGetIntSysParameter, Caller, {CashID}, Widen(Key));
  auto it = int_sys.find(Key ? Key : "");
  if (it == int_sys.end()) return 0;
  *Value = it->second;
  return 1;
}

Bool8 QV3_STDCALL StandInHost::GetStrSysParameter(iQV3CommonInterface* Caller, int32_t CashID,
                                                  const char16_t* Key, char16_t* Buffer,
                                                  int32_t* Size) {
  const std::u16string key = Text(Key);
  // `*Size` is recorded here, before the answer can overwrite it, so the record shows the size the
  // caller offered.
  Record(kGetStrSysParameter, Caller, {CashID, Word(Buffer), *Size}, key);
  auto script = str_sys_script.find(key);
  if (script != str_sys_script.end()) {
    int call;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Gives the script the number of earlier requests for this key: 0, then 1, and so on. Only
      // the counter is under the lock; the script runs outside it, so it can call the host without
      // a deadlock.
      call = str_script_calls_[key]++;
    }
    return script->second(call, Buffer, Size);
  }
  auto it = str_sys.find(key);
  if (it == str_sys.end()) return 0;
  // The length is passed in bytes: a text of 5 units goes in as 10.
  return AnswerBuffer(it->second.data(), it->second.size() * sizeof(char16_t), Buffer, Size);
}

Bool8 QV3_STDCALL StandInHost::GetIntOwnParameter(iQV3CommonInterface* Caller, int32_t ParamNo,
                                                  int32_t* Value) {
  Record(kGetIntOwnParameter, Caller, {ParamNo});
  auto it = int_own.find(ParamNo);
  if (it == int_own.end()) return 0;
  *Value = it->second;
  return 1;
}

Bool8 QV3_STDCALL StandInHost::GetStrOwnParameter(iQV3CommonInterface* Caller, int32_t ParamNo,
                                                  char16_t* Buffer, int32_t* Size) {
  Record(kGetStrOwnParameter, Caller, {ParamNo, Word(Buffer), *Size});
  auto it = str_own.find(ParamNo);
  if (it == str_own.end()) return 0;
  // 8-bit text: as much as fits, then a zero byte if there is room; the
  // size answered is the whole text's with its zero.
  const std::string& text = it->second;
  // Saved first, because the next line overwrites `*Size` with the full size. For a text of 4
  // bytes the answer is 5: a capacity of 3 gets three bytes and no zero, 4 gets the text without a
  // zero, and 5 gets both.
  const int32_t capacity = *Size;
  *Size = static_cast<int32_t>(text.size() + 1);
  if (Buffer && capacity > 0) {
    char* bytes = reinterpret_cast<char*>(Buffer);
    if (str_own_size_in_chars) {
      const size_t room = 2 * static_cast<size_t>(capacity);
      const size_t n = std::min(room, text.size());
      std::memcpy(bytes, text.data(), n);
      bytes[n] = bytes[n + 1] = 0;
      return 1;
    }
    const size_t room = static_cast<size_t>(capacity);
    std::memcpy(Buffer, text.data(), std::min(room, text.size()));
    if (text.size() < room) bytes[text.size()] = 0;
  }
  return 1;
}

Bool8 QV3_STDCALL StandInHost::GetOrdObjectProperty(iQV3CommonInterface* Caller, HostObject Obj,
                                                    const char16_t* Name, int32_t* Value) {
  // Like the other object slots, records the call and leaves the answer to `data`, which holds the
  // objects a test has set up.
  Record(kGetOrdObjectProperty, Caller, {Word(Obj)}, Text(Name));
  return data.OrdProperty(Obj, Name, Value);
}

Bool8 QV3_STDCALL StandInHost::GetInt64ObjectProperty(iQV3CommonInterface* Caller, HostObject Obj,
                                                      const char16_t* Name, int64_t* Value) {
  Record(kGetInt64ObjectProperty, Caller, {Word(Obj)}, Text(Name));
  return data.Int64Property(Obj, Name, Value);
}

Bool8 QV3_STDCALL StandInHost::GetStrObjectProperty(iQV3CommonInterface* Caller, HostObject Obj,
                                                    const char16_t* Name, char16_t* Buffer,
                                                    int32_t* Size) {
  Record(kGetStrObjectProperty, Caller, {Word(Obj), Word(Buffer), *Size}, Text(Name));
  return data.StrProperty(Obj, Name, Buffer, Size);
}

Bool8 QV3_REGISTER StandInHost::GetObjInterface(iQV3CommonInterface* Caller, HostObject Obj,
                                                void** Out, const TGUID& IID) {
  // Word(&IID) and Word(Out) record where the arguments lie, not what they contain. A null `Out`
  // is recorded as well and then answered with false.
  Record(kGetObjInterface, Caller, {Word(Obj), Word(&IID), Word(Out)});
  return Out ? data.ObjInterface(Obj, IID, Out) : 0;
}

HostObject QV3_STDCALL StandInHost::FindRefItem(iQV3CommonInterface* Caller, int32_t Table,
                                                int32_t Ident) {
  Record(kFindRefItem, Caller, {Table, Ident});
  return data.FindRefItem(Table, Ident);
}

int32_t QV3_STDCALL StandInHost::RefItemCount(iQV3CommonInterface* Caller, int32_t Table) {
  Record(kRefItemCount, Caller, {Table});
  return data.RefItemCount(Table);
}

HostObject QV3_STDCALL StandInHost::RefItemByNumber(iQV3CommonInterface* Caller, int32_t Table,
                                                    int32_t Index) {
  Record(kRefItemByNumber, Caller, {Table, Index});
  return data.RefItemByNumber(Table, Index);
}

int32_t QV3_REGISTER StandInHost::GetFilteredObject(uint8_t FilterKind, int32_t Arg) {
  // The slot passes no caller, so null is recorded in its place. The answer is 0 whatever the
  // arguments.
  Record(kGetFilteredObject, nullptr, {FilterKind, Arg});
  return 0;
}

HostObject QV3_STDCALL StandInHost::FindCheckItem(iQV3CommonInterface* Caller, HostObject List,
                                                  int32_t Arg) {
  Record(kFindCheckItem, Caller, {Word(List), Arg});
  // No check item is ever found this way; CheckItemCount and CheckItemByNumber are the slots that
  // answer from `data`.
  return nullptr;
}

int32_t QV3_STDCALL StandInHost::CheckItemCount(iQV3CommonInterface* Caller, HostObject List) {
  Record(kCheckItemCount, Caller, {Word(List)});
  return data.CheckItemCount(List);
}

HostObject QV3_STDCALL StandInHost::CheckItemByNumber(iQV3CommonInterface* Caller, HostObject List,
                                                      int32_t Index) {
  Record(kCheckItemByNumber, Caller, {Word(List), Index});
  return data.CheckItemByNumber(List, Index);
}

void* QV3_REGISTER StandInHost::CurrentVisit(int32_t Arg) {
  Record(kCurrentVisit, nullptr, {Arg});
  return nullptr;
}

void* QV3_REGISTER StandInHost::CurrentOrder(int32_t Arg) {
  Record(kCurrentOrder, nullptr, {Arg});
  return nullptr;
}

Bool8 QV3_REGISTER StandInHost::NewEvent(iQV3CommonInterface* Caller, int32_t A, int32_t D,
                                         int32_t C, void* B) {
  // The record holds A, B, C, D, while the parameters arrive as A, D, C, B: args[1] is the pointer
  // B and args[3] is D.
  Record(kNewEvent, Caller, {A, Word(B), C, D});
  return 0;
}

void QV3_REGISTER StandInHost::AllocateString(pHostString Str, int32_t Length) {
  Record(kAllocateString, nullptr, {Word(Str), Length});
  // The call is recorded even when nothing is allocated; the caller's variable then keeps its old
  // value.
  if (!Str || allocate_nothing) return;
  // A negative length counts as 0. Length 3 allocates 4 zeroed units and records 3, so the string
  // has a terminator that its length does not count.
  const size_t units = Length > 0 ? static_cast<size_t>(Length) : 0;
  std::unique_ptr<char16_t[]> storage(new char16_t[units + 1]());
  // The handle is the address of the text itself, read before the storage is moved into the map;
  // the move does not change it.
  HostString handle = storage.get();
  std::lock_guard<std::mutex> guard(lock_);
  // The host frees a string of its own that the variable held.
  if (*Str && strings_.count(*Str)) {
    // Reached only for a handle found in strings_; any other value in the variable is overwritten
    // without being freed. Both maps lose the key together, as HostStringText needs.
    string_lengths_.erase(*Str);
    strings_.erase(*Str);
  }
  strings_[handle] = std::move(storage);
  string_lengths_[handle] = static_cast<int32_t>(units);
  *Str = handle;
}

// Null and handles the host does not know answer 0, the same as an empty string; IsHostString
// tells them apart.
int32_t QV3_REGISTER StandInHost::StringLength(HostString Str) {
  Record(kStringLength, nullptr, {Word(Str)});
  std::lock_guard<std::mutex> guard(lock_);
  auto it = string_lengths_.find(Str);
  return it == string_lengths_.end() ? 0 : it->second;
}

}  // namespace hosttools
