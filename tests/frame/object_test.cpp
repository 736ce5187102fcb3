// The frame's answers to host calls, reached through raw slot numbers, and
// the readers of host parameters and host strings.
#include <cstring>

#include "frame/Exception.h"
#include "frame/HostBoundary.h"
#include "frame/SelfName.h"
#include "frame/ValueBuffer.h"
#include "tests/frame/frame_fixture.h"

namespace frametest {
namespace {

// Common slots.
enum {
  // A COM table opens with QueryInterface, AddRef and Release, so the numbering starts at 3. The
  // client slots follow the common ones from 14 on, so a common number means the same slot through
  // either pointer.
  kGetErrorMessageFormat = 3, kGetLastErrorParams = 4, kTimerPeriod = 5, kTimerProc = 6,
  kGetCardEventInfo = 7, kGetCardAddInfo = 8, kSetCardAddInfo = 9, kOnDoOperation = 10,
  kOnError = 11, kGetInterfaceInfo = 12, kSetInterfaceInfo = 13,
  // Client slots.
  kGetCardIDFromInput = 14, kCheckAddDeleteObject = 15, kConfirmAddDeleteObject = 16,
  kCloseCashShift = 17,
};

// Each test starts with one object and two references to it: client_ from Client and common_ from
// QueryInterface. object_ is a plain pointer to the same object, for what has no slot; TearDown
// does not release it.
class ObjectTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_EQ(Client(12, &client_), ierOk);
    ASSERT_EQ(slots::QueryInterface(client_, &IID_iQV3CommonInterface, &common_), S_OK_);
    object_ = Object(client_);
    host.ClearCalls();
  }
  void TearDown() override {
    slots::Release(common_);
    slots::Release(client_);
    FrameTest::TearDown();
  }

  // GetInterfaceInfo through `intf`, answered in a host string.
  std::u16string Info(void* intf, int32_t code) {
    // Starts null, so the check below proves that the slot stored something. An empty answer must
    // be a host string too, not a null.
    HostString str = nullptr;
    slots::Stdcall<void>(intf, kGetInterfaceInfo, code, &str);
    EXPECT_TRUE(host.IsHostString(str)) << code;
    return host.HostStringText(str);
  }

  void* client_ = nullptr;
  void* common_ = nullptr;
  TestInterface* object_ = nullptr;
};

TEST_F(ObjectTest, CommonAndClientPointersAreDistinctViewsOfOneObject) {
  EXPECT_NE(common_, client_);
  EXPECT_EQ(common_, object_->CommonInterface());
  // A non-null start shows that the refusal itself clears the variable; starting from nullptr, the
  // check after it would prove nothing.
  void* server = reinterpret_cast<void*>(1);
  EXPECT_EQ(slots::QueryInterface(client_, &IID_iQV3ServerInterface, &server), E_NOINTERFACE_);
  EXPECT_EQ(server, nullptr);
  void* cust = reinterpret_cast<void*>(1);
  EXPECT_EQ(slots::QueryInterface(common_, &IID_iQV3CustDispInterface, &cust), E_NOINTERFACE_);
  EXPECT_EQ(cust, nullptr);
  void* unknown = nullptr;
  EXPECT_EQ(slots::QueryInterface(client_, &IID_IInterface, &unknown), S_OK_);
  EXPECT_EQ(unknown, common_);
  // client_, common_ and unknown hold one reference each, 1 + 1 + 1 = 3; object_ holds none.
  EXPECT_EQ(object_->RefCount(), 3);
  slots::Release(unknown);
  // Common slots answer the same through either pointer.
  EXPECT_EQ(Info(common_, iiNumber), u"12");
  EXPECT_EQ(Info(client_, iiNumber), u"12");
}

TEST_F(ObjectTest, DefaultAnswers) {
  // The output variables start at the address of marker and the record is filled with 0x5A, so a
  // slot that writes where its default answer should leave things alone is noticed.
  int marker = 0;
  void* add_info = &marker;
  void* card = &marker;
  void* error = &marker;
  alignas(8) unsigned char record[1400];
  std::memset(record, 0x5A, sizeof record);
  const auto& any = *reinterpret_cast<const tInterfaceAddDeleteInfo*>(record);

  EXPECT_EQ(slots::Stdcall<uint32_t>(client_, kTimerPeriod), 0u);
  slots::Stdcall<void>(client_, kTimerProc);
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kGetCardEventInfo, 1, &marker, record), ierNotImplemented);
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kGetCardAddInfo, 1, 2, &marker, &add_info),
            ierNotImplemented);
  EXPECT_EQ(add_info, &marker);
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kSetCardAddInfo, 1, 2, &marker, &marker), ierOk);
  slots::Stdcall<void>(client_, kOnError, record);
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kSetInterfaceInfo, 1, &marker), ierNotImplemented);
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kGetCardIDFromInput, uint8_t{1}, uint16_t{2}, &marker,
                                    &card),
            ierNotImplemented);
  EXPECT_EQ(card, &marker);
  // Both start values are tried, because a slot that stored a fixed 0 or 1 would pass with one of
  // them.
  for (Bool8 allow : {Bool8{0}, Bool8{1}}) {
    Bool8 kept = allow;
    EXPECT_EQ(slots::Stdcall<int32_t>(client_, kOnDoOperation, record, &kept), ierOk);
    EXPECT_EQ(kept, allow);
    EXPECT_EQ(slots::Stdcall<int32_t>(client_, kCheckAddDeleteObject, &any, &kept, &error),
              ierNotImplemented);
    EXPECT_EQ(kept, allow);
    EXPECT_EQ(error, &marker);
  }
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kConfirmAddDeleteObject, &any), ierNotImplemented);
  EXPECT_EQ(slots::Stdcall<int32_t>(client_, kCloseCashShift, record), ierNotImplemented);
  for (unsigned char b : record) ASSERT_EQ(b, 0x5A);
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ObjectTest, ErrorMessageFormatStaysInsideTheBuffer) {
  const std::u16string format = u"Exception \"%s\"";
  // Nine letters, a space, two quotes and the two units of %s make 14, so the text needs 15 units
  // with its zero.
  ASSERT_EQ(format.size(), 14u);
  struct Case {
    int32_t err;
    int32_t size;
    size_t written;  // units written, terminating zero included
  };
  // The size counts units, the zero included. Size 14 leaves room for 13 units of text, so the
  // closing quote is lost and the zero is the 14th; size 1 leaves just the zero; 0 and -5 write
  // nothing. The two codes other than ierException get an empty text, which is one unit.
  const Case cases[] = {{ierException, 255, 15}, {ierException, 15, 15}, {ierException, 14, 14},
                        {ierException, 1, 1},    {ierException, 0, 0},   {ierException, -5, 0},
                        {ierNotImplemented, 255, 1}, {ierOk, 1, 1}};
  for (const Case& c : cases) {
    char16_t buffer[300];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    slots::Stdcall<void>(common_, kGetErrorMessageFormat, c.err, buffer, c.size);
    const size_t text = c.err == ierException && c.written > 0 ? c.written - 1 : 0;
    // The comparison runs over the whole buffer and not just up to c.size, so a write past the
    // given size is caught.
    for (size_t i = 0; i < 300; ++i) {
      char16_t want = u'#';
      if (i < text) want = format[i];
      else if (i == text && c.written > 0) want = 0;
      ASSERT_EQ(buffer[i], want) << "err " << c.err << " size " << c.size << " at " << i;
    }
  }
  slots::Stdcall<void>(common_, kGetErrorMessageFormat, ierException, nullptr, 255);
}

TEST_F(ObjectTest, LastErrorParamsAreFiveEmptyTexts) {
  const char16_t* params[5] = {};
  slots::Stdcall<void>(common_, kGetLastErrorParams, params);
  for (const char16_t* p : params) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0);
  }
  object_->LastErrorParams[3] = u"card";
  slots::Stdcall<void>(client_, kGetLastErrorParams, params);
  EXPECT_EQ(std::u16string(params[3]), u"card");
}

TEST_F(ObjectTest, InterfaceInfoForEveryCode) {
  struct Case {
    int32_t code;
    std::u16string answer;
  };
  const Case cases[] = {
      {iiDLLVersion, u"1"}, {iiAbout, u"about"}, {iiProtocolVersion, u"11"},
      {iiDLLName, GetModuleSelfName()}, {iiLinkInfo, u"link"}, {iiNumber, u"12"},
      {iiReceiptXMLFormat, u""}, {iiMainReport, u""}, {0, u""}, {-5, u""}, {-9, u""}, {100, u""},
  };
  for (const Case& c : cases) {
    host.ClearCalls();
    EXPECT_EQ(Info(common_, c.code), c.answer) << c.code;
    const auto alloc = host.CallsTo(hosttools::kAllocateString);
    ASSERT_EQ(alloc.size(), 1u) << c.code;
    // The length is passed in units without a terminating zero: 5 for "about", 0 for an unknown
    // code, which still makes its one allocation.
    EXPECT_EQ(alloc[0].args[1], static_cast<int64_t>(c.answer.size())) << c.code;
  }
  // If the module name were empty, the iiDLLName case above would pass by comparing empty with
  // empty.
  EXPECT_FALSE(GetModuleSelfName().empty());
  // The object already exists and has answered 1, so the new answer shows that the version is
  // looked up at each call and not kept from creation.
  knobs.dll_version = 4;
  EXPECT_EQ(Info(client_, iiDLLVersion), u"4");
}

TEST_F(FrameTest, InterfaceInfoNumberAndProtocol) {
  void* intf = nullptr;
  ASSERT_EQ(Client(-3, &intf, 9), ierOk);
  HostString str = nullptr;
  slots::Stdcall<void>(intf, 12, iiNumber, &str);
  EXPECT_EQ(host.HostStringText(str), u"-3");
  slots::Stdcall<void>(intf, 12, iiProtocolVersion, &str);
  EXPECT_EQ(host.HostStringText(str), u"11");
  // The frame's own class answers version 1.
  slots::Release(intf);
  intf = nullptr;
  // Client builds its object from the class this variable points to, so it has to be switched
  // before the next Client call.
  InterfaceClass = &CommonClientInterfaceClass;
  ASSERT_EQ(Client(1, &intf), ierOk);
  slots::Stdcall<void>(intf, 12, iiDLLVersion, &str);
  EXPECT_EQ(host.HostStringText(str), u"1");
  slots::Release(intf);
}

TEST_F(ObjectTest, ParameterReadersAnswerTheDefaultWithoutAValue) {
  host.int_own[3] = 320;
  host.int_sys["#SYS#ThisServerIdent"] = 17;
  EXPECT_EQ(object_->GetIntOwnParameter(3, 100), 320);
  EXPECT_EQ(object_->GetIntOwnParameter(4, 100), 100);
  EXPECT_EQ(TestInterface::GetIntSysParameter(0, kSysThisServerIdent, -1), 17);
  EXPECT_EQ(TestInterface::GetIntSysParameter(0, "#SYS#None", -1), -1);
  const auto own = host.CallsTo(hosttools::kGetIntOwnParameter);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].caller, common_);  // the object's own common interface
  EXPECT_EQ(own[0].args[0], 3);
  // System parameters are read through a static method, so there is no object whose interface
  // could be named as the caller.
  EXPECT_EQ(host.CallsTo(hosttools::kGetIntSysParameter)[0].caller, nullptr);

  KeepCallback(nullptr);  // no callback: defaults, no call
  host.ClearCalls();
  // The host still holds 320 for number 3, so an answer of 100 shows that it was not asked.
  EXPECT_EQ(object_->GetIntOwnParameter(3, 100), 100);
  EXPECT_EQ(TestInterface::GetStrSysParameter(0, u"k", u"def"), u"def");
  EXPECT_TRUE(host.Calls().empty());
}

// The reader first offers 512 bytes on the stack. If the host reports more, it asks once more with
// a block of the reported size and takes the smaller of the second report and that block, halved
// to units. A report of 600 gives a 600-byte block and 300 units; 513 gives 513 / 2 = 256. A
// report of 0 or less is an empty value, while a false answer at either step gives the default.
TEST_F(ObjectTest, StringSystemParameterSizes) {
  // A value of `units` code units 'a', 'b', ... reported with `size` bytes.
  auto text = [](size_t units) {
    std::u16string s;
    for (size_t i = 0; i < units; ++i) s += static_cast<char16_t>(u'a' + i % 26);
    return s;
  };
  struct Case {
    const char* name;
    std::vector<int32_t> sizes;  // reported per request; a negative entry below -1000: false
    std::u16string expected;
    std::vector<int32_t> capacities;  // the size variable on the way in
  };
  const int32_t kFalse = -100000;
  const std::u16string def = u"default";
  const Case cases[] = {
      {"512 from the stack", {512}, text(256), {512}},
      {"513 twice: odd byte dropped", {513, 513}, text(256), {512, 513}},
      {"600 then 600", {600, 600}, text(300), {512, 600}},
      {"600 then more than the block: up to the block", {600, 900}, text(300), {512, 600}},
      {"0: empty, not default", {0}, u"", {512}},
      {"negative: empty from the stack", {-4}, u"", {512}},
      {"second answer false", {600, kFalse}, def, {512, 600}},
      {"no such parameter", {kFalse}, def, {512}},
  };
  for (const Case& c : cases) {
    // 450 units are 900 bytes, enough for the largest report in the table.
    const std::u16string value = text(450);
    host.str_sys_script[u"#K"] = [&](int call, char16_t* buffer, int32_t* size) -> Bool8 {
      // at() throws when the reader asks more often than the case lists, so an extra request
      // cannot pass unnoticed.
      const int32_t reported = c.sizes.at(static_cast<size_t>(call));
      if (reported == kFalse) return 0;
      // The size variable is input and output at once: the capacity must be read before the report
      // overwrites it.
      const int32_t capacity = *size;
      *size = reported;
      // A host that reports more than it was given fills what it was given.
      if (reported > 0)
        std::memcpy(buffer, value.data(), std::min<size_t>(std::min(reported, capacity), value.size() * 2));
      return 1;
    };
    host.ClearCalls();
    EXPECT_EQ(TestInterface::GetStrSysParameter(0, u"#K", def), c.expected) << c.name;
    const auto calls = host.CallsTo(hosttools::kGetStrSysParameter);
    ASSERT_EQ(calls.size(), c.capacities.size()) << c.name;
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].args[2], c.capacities[i]) << c.name;
      EXPECT_EQ(calls[i].caller, nullptr) << c.name;
    }
    // The script refers to c and value of this turn of the loop, so it is removed before they go
    // out of scope.
    host.str_sys_script.clear();
  }
}

// The literal below has 6 units: a, NUL, b, two for the surrogate pair, and c. Its length is given
// because a conversion that stops at the first NUL would keep just the a.
TEST_F(ObjectTest, StringsTravelAsTheyStand) {
  // NUL units inside and a surrogate pair survive every direction.
  const std::u16string odd(u"a\0b\U0001F600c", 6);
  host.str_sys[u"#K"] = odd;
  EXPECT_EQ(TestInterface::GetStrSysParameter(0, u"#K", u""), odd);
  HostString str = nullptr;
  object_->SetHostString(&str, odd);
  EXPECT_EQ(host.HostStringText(str), odd);
  EXPECT_EQ(object_->GetHostString(str), odd);
  // The length is in bytes: 7 / 2 = 3 whole units, a, NUL and b, and the odd byte is dropped. A
  // negative length reads as empty.
  EXPECT_EQ(GetBufferString(odd.data(), 7), odd.substr(0, 3));
  EXPECT_EQ(GetBufferString(odd.data(), -2), u"");
}

TEST_F(ObjectTest, HostStringCopies) {
  struct Case {
    std::u16string text;
  };
  for (const std::u16string& s : {std::u16string(), std::u16string(u"abc")}) {
    host.ClearCalls();
    HostString str = nullptr;
    object_->SetHostString(&str, s);
    const auto alloc = host.CallsTo(hosttools::kAllocateString);
    ASSERT_EQ(alloc.size(), 1u);
    EXPECT_EQ(alloc[0].args[1], static_cast<int64_t>(s.size()));
    EXPECT_EQ(host.HostStringText(str), s);
  }
  HostString five = nullptr;
  object_->SetHostString(&five, u"12345");
  host.ClearCalls();
  EXPECT_EQ(object_->GetHostString(five), u"12345");
  EXPECT_EQ(host.CallsTo(hosttools::kStringLength).size(), 1u);
  EXPECT_EQ(object_->GetHostString(nullptr), u"");
}

TEST_F(ObjectTest, HostStringsWithoutAnAllocationOrACallback) {
  HostString kept = nullptr;
  // Made while the callback is still kept, so that there is a live string to read and to try to
  // overwrite once it is gone.
  object_->SetHostString(&kept, u"kept");
  host.ClearCalls();

  // The host allocates nothing: nothing is copied.
  host.allocate_nothing = true;
  HostString str = nullptr;
  object_->SetHostString(&str, u"abc");
  EXPECT_EQ(str, nullptr);
  // The request itself is still made; its null result has to stop the copy, which would otherwise
  // write through a null pointer.
  EXPECT_EQ(host.CallsTo(hosttools::kAllocateString).size(), 1u);
  host.allocate_nothing = false;

  // No kept callback: no host call, an empty answer, the variable untouched.
  KeepCallback(nullptr);
  host.ClearCalls();
  EXPECT_EQ(object_->GetHostString(kept), u"");
  const HostString before = kept;
  object_->SetHostString(&kept, u"other");
  EXPECT_EQ(kept, before);
  EXPECT_EQ(host.HostStringText(kept), u"kept");
  EXPECT_TRUE(host.Calls().empty());
}

// An override that raises: the exception goes on to the caller (Linux), or
// becomes a structured exception for the host (Windows).
class Raising : public TCommonClientInterface {
 public:
  using TCommonClientInterface::TCommonClientInterface;
  void TimerProc() override { throw Exception(u"timer failed"); }
};

TEST_F(FrameTest, ExceptionOfAnOverrideReachesTheCaller) {
  // InterfaceClass holds the address of this object, so it is static and does not end with the
  // test body.
  static constexpr tInterfaceClassOf<Raising> kClass{};
  InterfaceClass = &kClass;
  void* intf = nullptr;
  ASSERT_EQ(Client(1, &intf), ierOk);
  EXPECT_EQ(RaisedMessage([&] { slots::Stdcall<void>(intf, 6); }), u"timer failed");
  // The object is unharmed and answers on.
  EXPECT_EQ(slots::Stdcall<uint32_t>(intf, 5), 0u);
  slots::Release(intf);
}

TEST(ExceptionMessage, OfEveryKind) {
  auto of = [](auto thrown) {
    // Throwing and catching yields an exception_ptr for a value of whatever type. The lambda is
    // generic, so each value is thrown as its own type and not sliced to a base class.
    try {
      throw thrown;
    } catch (...) {
      return ExceptionMessage(std::current_exception());
    }
  };
  EXPECT_EQ(of(EIntfCastError()), u"Interface not supported");
  EXPECT_EQ(of(std::bad_alloc()), u"Out of memory");
  EXPECT_EQ(of(std::runtime_error("disk")), u"disk");
  EXPECT_EQ(of(42), u"Unknown exception");
}

TEST(SelfName, FileNameAfterTheLastBackslash) {
  EXPECT_EQ(FileNameOfPath(u"C:\\hosts\\qv3\\pixcatch.dll"), u"pixcatch.dll");
  EXPECT_EQ(FileNameOfPath(u"pixcatch.dll"), u"pixcatch.dll");
  EXPECT_EQ(FileNameOfPath(u"C:\\dir\\"), u"");
  EXPECT_LE(GetModuleSelfPathName().size(), 255u);
}

}  // namespace
}  // namespace frametest

namespace frametest {
namespace {

// The stand-in's own string parameters, as the snapshot class reads them.
TEST(StandInHost, OwnStringsFillTheBufferAsFarAsTheyFit) {
  hosttools::StandInHost host;
  host.str_own[2] = "http://cam";
  host.str_own[5] = std::string(128, 'x');
  // One byte more than the 128 offered. The 128 x's leave no room for a zero, and buffer[128] must
  // keep its '#'.
  char buffer[129];
  int32_t size = 128;
  std::memset(buffer, '#', sizeof buffer);
  auto* cb = static_cast<iQV3InterfaceCallBack*>(&host);
  EXPECT_TRUE(IsTrue(cb->GetStrOwnParameter(nullptr, 2, reinterpret_cast<char16_t*>(buffer), &size)));
  EXPECT_STREQ(buffer, "http://cam");
  // Ten characters and the terminating zero, counted in bytes although the parameter is a
  // char16_t*, hence the casts.
  EXPECT_EQ(size, 11);
  // The first call left 11 here; without the reset the second would be offered 11 bytes.
  size = 128;
  EXPECT_TRUE(IsTrue(cb->GetStrOwnParameter(nullptr, 5, reinterpret_cast<char16_t*>(buffer), &size)));
  EXPECT_EQ(std::string(buffer, 128), std::string(128, 'x'));
  EXPECT_EQ(buffer[128], '#');
  EXPECT_FALSE(IsTrue(cb->GetStrOwnParameter(nullptr, 3, reinterpret_cast<char16_t*>(buffer), &size)));
}

}  // namespace
}  // namespace frametest
