// Properties of host objects along dotted paths, and the interfaces that
// host objects offer.
#include <string>

#include "frame/ValueBuffer.h"
#include "frame/intfcom.h"

namespace {

// An object property's 32-bit value as a host object (0 is none). A 32-bit
// pointer is unsigned.
HostObject AsObject(int32_t value) {
  return reinterpret_cast<HostObject>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
}

// The ordinal value of the last component of PropName, on the object that
// the path leads to; false when the path leads nowhere or the host has none.
bool OrdinalAt(tInterfaceCommon& self, HostObject Obj, std::u16string PropName, int32_t& value) {
  const HostObject owner = self.FindObjectForProp(Obj, PropName);
  if (!owner) return false;
  const HostCallback c = cb();
  return c && IsTrue(c->GetOrdObjectProperty(self.CommonInterface(), owner, PropName.c_str(), &value));
}

}  // namespace

HostObject tInterfaceCommon::FindObjectForProp(HostObject Obj, std::u16string& PropName) {
  const HostCallback c = cb();
  HostObject current = Obj;
  for (size_t dot; current && (dot = PropName.find(u'.')) != std::u16string::npos;) {
    const std::u16string component = PropName.substr(0, dot);
    int32_t value = 0;
    current = c && IsTrue(c->GetOrdObjectProperty(CommonInterface(), current, component.c_str(), &value))
                  ? AsObject(value)
                  : nullptr;
    PropName.erase(0, dot + 1);
  }
  return current;
}

int32_t tInterfaceCommon::GetIntProperty(HostObject Obj, const std::u16string& PropName,
                                         int32_t defvalue) {
  int32_t value = 0;
  return OrdinalAt(*this, Obj, PropName, value) ? value : defvalue;
}

HostObject tInterfaceCommon::GetObjProperty(HostObject Obj, const std::u16string& PropName,
                                            HostObject defvalue) {
  int32_t value = 0;
  return OrdinalAt(*this, Obj, PropName, value) ? AsObject(value) : defvalue;
}

int64_t tInterfaceCommon::GetInt64Property(HostObject Obj, const std::u16string& PropName,
                                           int64_t defvalue) {
  std::u16string name = PropName;
  const HostObject owner = FindObjectForProp(Obj, name);
  if (!owner) return defvalue;
  const HostCallback c = cb();
  int64_t value = 0;
  return c && IsTrue(c->GetInt64ObjectProperty(CommonInterface(), owner, name.c_str(), &value))
             ? value
             : defvalue;
}

std::u16string tInterfaceCommon::GetStringProperty(HostObject Obj, const std::u16string& PropName,
                                                   const std::u16string& defvalue) {
  std::u16string name = PropName;
  const HostObject owner = FindObjectForProp(Obj, name);
  return GetStringAttribute(owner, name, defvalue);
}

std::u16string tInterfaceCommon::GetStringAttribute(HostObject Obj, const std::u16string& PropName,
                                                    const std::u16string& defvalue) {
  if (!Obj) return defvalue;
  const HostCallback c = cb();
  if (!c) return defvalue;
  std::u16string value;
  const bool found = ReadValueBuffer<2048>(
      [&](char16_t* buffer, int32_t* size) {
        return IsTrue(
            c->GetStrObjectProperty(CommonInterface(), Obj, PropName.c_str(), buffer, size));
      },
      value);
  return found ? value : defvalue;
}

bool tInterfaceCommon::AskObjInterface(HostObject Obj, const TGUID& IID, void** Intf) {
  const HostCallback c = cb();
  if (c && IsTrue(c->GetObjInterface(CommonInterface(), Obj, Intf, IID))) return true;
  // A host may store an interface and still answer false: that reference
  // is ours to release.
  if (void* stored = *Intf) {
    *Intf = nullptr;
    static_cast<HostInterface*>(stored)->_Release();
  }
  return false;
}
