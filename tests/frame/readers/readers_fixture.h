// An interface object of the frame's own client class, the stand-in host
// kept as the callback, and a readable log of the host calls. Every test
// ends with the host's reference ledger and the callback's count at zero.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/intfcom.h"
#include "hosttools/host/StandInHost.h"
#include "tests/support/text.h"

namespace readerstest {

inline int32_t Handle(HostObject obj) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(obj));
}

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KeepCallback(&host);
    object_ = CommonClientInterfaceClass.Create(7);
    object_->_AddRef();
  }
  void TearDown() override {
    object_->_Release();
    KeepCallback(nullptr);
    EXPECT_EQ(data().ledger.held, 0) << "references to host items left";
    EXPECT_EQ(data().ledger.over_released, 0);
    EXPECT_EQ(data().ledger.dirty_results, 0) << "an interface variable was not cleared";
    EXPECT_EQ(host.RefCount(), 0);
  }

  tInterfaceCommon& obj() { return *object_; }
  hosttools::HostData& data() { return host.data; }

  // A host object with a label for the log.
  HostObject Object(const std::string& label) {
    const HostObject o = data().NewObject();
    labels_[o] = label;
    return o;
  }

  // The data calls since the last ClearCalls, one line each: the slot, its
  // object and scalar arguments (labels for known objects), and its name.
  // Buffers and interface variables are left out. Checks the caller of each.
  std::vector<std::string> Log() {
    static const std::map<int, std::string> names = {
        {hosttools::kGetIntSysParameter, "intsys"}, {hosttools::kGetOrdObjectProperty, "ord"},
        {hosttools::kGetInt64ObjectProperty, "int64"}, {hosttools::kGetStrObjectProperty, "str"},
        {hosttools::kGetObjInterface, "intf"},      {hosttools::kFindRefItem, "find"},
        {hosttools::kRefItemCount, "count"},        {hosttools::kRefItemByNumber, "byindex"},
        {hosttools::kCheckItemCount, "items"},      {hosttools::kCheckItemByNumber, "item"},
    };
    std::vector<std::string> log;
    for (const hosttools::HostCall& call : host.Calls()) {
      auto n = names.find(call.slot);
      if (n == names.end()) continue;
      // System parameters are class-level: no calling interface.
      const void* caller = call.slot == hosttools::kGetIntSysParameter
                               ? nullptr
                               : static_cast<const void*>(obj().CommonInterface());
      EXPECT_EQ(call.caller, caller) << n->second;
      std::string line = n->second;
      const size_t shown = call.slot == hosttools::kGetStrObjectProperty ||
                                   call.slot == hosttools::kGetObjInterface
                               ? 1
                               : call.args.size();
      // The first argument of these slots is a host object.
      const bool object_first = (call.slot >= hosttools::kGetOrdObjectProperty &&
                                 call.slot <= hosttools::kGetObjInterface) ||
                                (call.slot >= hosttools::kCheckItemCount &&
                                 call.slot <= hosttools::kCheckItemByNumber);
      for (size_t i = 0; i < shown && i < call.args.size(); ++i)
        line += " " + (i == 0 && object_first
                           ? Label(reinterpret_cast<HostObject>(static_cast<uintptr_t>(call.args[0])))
                           : std::to_string(call.args[i]));
      if (!call.text.empty() || call.slot <= hosttools::kGetStrObjectProperty)
        line += " '" + Ascii(call.text) + "'";
      log.push_back(line);
    }
    return log;
  }

  std::string Label(HostObject o) const {
    if (!o) return "null";
    auto l = labels_.find(o);
    return l != labels_.end() ? l->second : "?";
  }

  hosttools::StandInHost host;

 private:
  tInterfaceCommon* object_ = nullptr;
  std::map<HostObject, std::string> labels_;
};

}  // namespace readerstest
