// Properties of host objects along dotted paths, string values through the
// value buffer, and interfaces of host objects.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/frame/readers/readers_fixture.h"

namespace readerstest {
namespace {

// O leads to A through property A, and A to B through property B, so the path A.B.C ends at C of
// B. Object handles are stored among the int values because both are read with the same host
// request. The empty names give an empty path component an answer, and x is 5 on O but 9 on A, so
// the result tells which object was asked.
class PropsTest : public ReadersTest {
 protected:
  void SetUp() override {
    ReadersTest::SetUp();
    O = Object("O");
    A = Object("A");
    B = Object("B");
    data().ord[O] = {{u"x", 5}, {u"A", Handle(A)}, {u"", Handle(A)}};
    data().ord[A] = {{u"B", Handle(B)}, {u"zero", 0}, {u"", Handle(B)}, {u"x", 9}};
    data().ord[B] = {{u"C", 42}, {u"", 13}};
    data().int64[B] = {{u"big", int64_t{1} << 40}};
    data().str[B] = {{u"s", u"bee"}};
    data().str[O] = {{u"A.s", u"whole"}};
  }
  HostObject O, A, B;
};

TEST_F(PropsTest, PathsAskOneComponentAtATime) {
  // Needs more than 32 bits, so a default cut down to an int on its way through would not compare
  // equal.
  const int64_t kBig = 0x123456789A;
  struct Case {
    const char* name;
    std::function<std::string()> read;
    std::string result;
    std::vector<std::string> log;
  };
  auto i = [&](HostObject o, const char16_t* path) {
    return [=] { return std::to_string(obj().GetIntProperty(o, path, -1)); };
  };
  // Components before the last are read as objects, the last by the type asked for. A false answer
  // or a 0 on the way ends the walk with the default: A.zero.C asks for A and zero but not for C.
  // A 0 in the last place of an object property is a value, so the result is null and not the
  // default B. Empty components are not skipped: A..C asks A for the empty name, which leads to B.
  // A string attribute takes its name whole, dot included.
  const Case cases[] = {
      {"one component", i(O, u"x"), "5", {"ord O 'x'"}},
      {"three components", i(O, u"A.B.C"), "42", {"ord O 'A'", "ord A 'B'", "ord B 'C'"}},
      {"null object", i(nullptr, u"A.B.C"), "-1", {}},
      {"inner answered false", i(O, u"A.nope.C"), "-1", {"ord O 'A'", "ord A 'nope'"}},
      {"inner answered 0", i(O, u"A.zero.C"), "-1", {"ord O 'A'", "ord A 'zero'"}},
      {"two dots in a row", i(O, u"A..C"), "42", {"ord O 'A'", "ord A ''", "ord B 'C'"}},
      {"leading dot", i(O, u".x"), "9", {"ord O ''", "ord A 'x'"}},
      {"trailing dot", i(O, u"A.B."), "13", {"ord O 'A'", "ord A 'B'", "ord B ''"}},
      {"last component missing", i(O, u"A.C"), "-1", {"ord O 'A'", "ord A 'C'"}},
      {"object property", [&] { return Label(obj().GetObjProperty(O, u"A.B", A)); }, "B",
       {"ord O 'A'", "ord A 'B'"}},
      {"object property true with 0 is null",
       [&] { return Label(obj().GetObjProperty(O, u"A.zero", B)); }, "null",
       {"ord O 'A'", "ord A 'zero'"}},
      {"object property default", [&] { return Label(obj().GetObjProperty(O, u"nope", B)); },
       "B", {"ord O 'nope'"}},
      {"64-bit", [&] { return std::to_string(obj().GetInt64Property(O, u"A.B.big", kBig)); },
       std::to_string(int64_t{1} << 40), {"ord O 'A'", "ord A 'B'", "int64 B 'big'"}},
      {"64-bit default whole",
       [&] { return std::to_string(obj().GetInt64Property(O, u"A.B.nope", kBig)); },
       std::to_string(kBig), {"ord O 'A'", "ord A 'B'", "int64 B 'nope'"}},
      {"string along a path",
       [&] { return Ascii(obj().GetStringProperty(O, u"A.B.s", u"def")); }, "bee",
       {"ord O 'A'", "ord A 'B'", "str B 's'"}},
      {"string path to null", [&] { return Ascii(obj().GetStringProperty(O, u"nope.s", u"def")); },
       "def", {"ord O 'nope'"}},
      {"string attribute: the whole name",
       [&] { return Ascii(obj().GetStringAttribute(O, u"A.s", u"def")); }, "whole",
       {"str O 'A.s'"}},
      {"string attribute of null",
       [&] { return Ascii(obj().GetStringAttribute(nullptr, u"s", u"def")); }, "def", {}},
  };
  for (const Case& c : cases) {
    host.ClearCalls();
    EXPECT_EQ(c.read(), c.result) << c.name;
    // The whole log is compared, so a needless request fails the case even when the value is
    // right.
    EXPECT_EQ(Log(), c.log) << c.name;
  }
}

TEST_F(PropsTest, FindObjectForPropLeavesTheRest) {
  struct Case {
    HostObject start;
    const char16_t* path;
    std::string found;
    std::u16string rest;
  };
  const Case cases[] = {
      {O, u"A.B.C", "B", u"C"},
      {O, u"x", "O", u"x"},
      {nullptr, u"A.B", "null", u"A.B"},
      {O, u"nope.B.C", "null", u"B.C"},  // what followed the failed component
  };
  for (const Case& c : cases) {
    // A copy, because the call shortens the path it is given: each component asked for is cut off
    // with its dot. A.B.C becomes C with B found. A path without a dot stays whole, as does the
    // path of a null start.
    std::u16string path = c.path;
    EXPECT_EQ(Label(obj().FindObjectForProp(c.start, path)), c.found) << Ascii(c.path);
    EXPECT_EQ(path, c.rest) << Ascii(c.path);
  }
}

// Sizes the host reports in answer to each request (kFalse: it answers
// false), the text the reader gives, and the capacity of each request.
TEST_F(PropsTest, StringValuesThroughTheValueBuffer) {
  constexpr int32_t kFalse = INT32_MIN;
  // 1100 units are 2200 bytes. The copy in the script is limited by report and capacity, not by
  // this length, so a case that copies more than 2200 bytes needs a longer value.
  std::u16string value(1100, u'\0');
  for (size_t k = 0; k < value.size(); ++k) value[k] = static_cast<char16_t>(u'a' + k % 26);
  const std::u16string def = u"default";
  struct Case {
    const char* name;
    std::vector<int32_t> sizes;
    std::u16string expected;
    std::vector<int32_t> capacities;
  };
  // The same two steps as for system parameters, but with 2048 bytes on the stack. A report of
  // 2050 leads to a second request with a 2050-byte block and 1025 units; 2049 gives 2049 / 2 =
  // 1024.
  const Case cases[] = {
      {"2048 from the stack", {2048}, value.substr(0, 1024), {2048}},
      {"2049: odd byte dropped", {2049, 2049}, value.substr(0, 1024), {2048, 2049}},
      {"2050 from a block", {2050, 2050}, value.substr(0, 1025), {2048, 2050}},
      {"0: empty, not default", {0}, u"", {2048}},
      {"negative: empty, one request", {-6}, u"", {2048}},
      {"second answer false", {2050, kFalse}, def, {2048, 2050}},
      {"second answer larger than the block: up to the block", {2050, 4000}, value.substr(0, 1025), {2048, 2050}},
      {"no value", {kFalse}, def, {2048}},
  };
  for (const Case& c : cases) {
    data().str_script.clear();
    data().str_script[{O, u"s"}] = [&](int call, char16_t* buffer, int32_t* size) -> Bool8 {
      const int32_t reported = c.sizes.at(static_cast<size_t>(call));
      if (reported == kFalse) return 0;
      const int32_t capacity = *size;
      *size = reported;
      // A host that reports more than it was given fills what it was given.
      if (reported > 0) std::memcpy(buffer, value.data(), static_cast<size_t>(std::min(reported, capacity)));
      return 1;
    };
    host.ClearCalls();
    EXPECT_EQ(obj().GetStringAttribute(O, u"s", def), c.expected) << c.name;
    std::vector<int32_t> capacities;
    for (const hosttools::HostCall& call : host.CallsTo(hosttools::kGetStrObjectProperty))
      capacities.push_back(static_cast<int32_t>(call.args[2]));
    EXPECT_EQ(capacities, c.capacities) << c.name;
  }
}

TEST_F(PropsTest, ObjectInterfaces) {
  hosttools::RefItem& item = data().NewRefItem();
  const HostObject with = data().Attach(item);
  const HostObject careless = data().Attach(item);
  // This object stores an interface pointer, with its reference, even when it answers false.
  data().stores_on_refusal.insert(careless);
  {
    HostRef<iReferentItem> intf;
    EXPECT_TRUE(obj().GetObjInterface(with, IID_iReferentItem, intf));
    EXPECT_EQ(intf.Get(), static_cast<iReferentItem*>(&item));
    EXPECT_EQ(item.refs, 1);
    // The variable's old reference is released before the next request, so
    // the host finds it empty.
    EXPECT_TRUE(obj().GetObjInterface(with, IID_iReferentItem, intf));
    EXPECT_EQ(item.refs, 1);
    // Refused: whatever the host stored is released, and the variable is empty.
    EXPECT_FALSE(obj().GetObjInterface(careless, IID_iClassifierItem, intf));
    EXPECT_FALSE(intf);
    // Both the reference from the request before and the one stored with the refusal are gone; a
    // reader that just dropped the pointer would leave a count here.
    EXPECT_EQ(item.refs, 0);
    EXPECT_FALSE(obj().GetObjInterface(O, IID_iReferentItem, intf));
    EXPECT_FALSE(obj().GetObjInterface(nullptr, IID_iReferentItem, intf));
  }
  const auto calls = host.CallsTo(hosttools::kGetObjInterface);
  // Two requests for with, then one each for careless, O and the null object. Unlike a property
  // path, which stops at a null object without a call, an interface request for null still goes to
  // the host.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(&IID_iReferentItem)));
  EXPECT_EQ(calls[2].args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(&IID_iClassifierItem)));
}

}  // namespace
}  // namespace readerstest
