// Registration, the handshake and the registry of live objects.
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "frame/CompareVersions.h"
#include "tests/frame/frame_fixture.h"

namespace frametest {
namespace {

// Type numbers 0 and 3 are answered, and the neighbours 1, 2, 4 and -1 are refused. The record is
// filled with a pattern first, so that a stray write shows up at the byte where it lands.
TEST_F(FrameTest, InitDllServesTypes0And3Only) {
  struct Case {
    int32_t type;
    bool answer;
  };
  const Case cases[] = {{0, true}, {3, true}, {1, false}, {2, false}, {4, false}, {-1, false}};
  for (const Case& c : cases) {
    std::array<unsigned char, sizeof(tDLLInfo)> raw, before;
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7 + 1);
    before = raw;
    int32_t error = 55;
    // Calling through a tInitFunc pointer ties INITDLL to that type: if the export's signature
    // drifts from it, this line no longer compiles.
    tInitFunc fn = &INITDLL;
    const Bool8 ok = fn(0x400000, nullptr, c.type, &error, reinterpret_cast<tDLLInfo*>(raw.data()), 1);
    EXPECT_EQ(IsTrue(ok), c.answer) << c.type;
    // The error variable is written on refusal only. A host that clears it beforehand can rely on
    // that, so an accepted call must leave the 55 in place.
    EXPECT_EQ(error, c.answer ? 55 : deInvalidType) << c.type;
    for (size_t i = 0; i < raw.size(); ++i) {
      // An accepted call may change bytes 8 to 13 and nothing else; a refused call may change
      // nothing. Adding or moving a field in tDLLInfo breaks this range.
      const bool written = c.answer && i >= 8 && i < 14;
      if (!written) {
        EXPECT_EQ(raw[i], before[i]) << "type " << c.type << " byte " << i;
      }
    }
    if (c.answer) {
      const auto& info = *reinterpret_cast<const tDLLInfo*>(raw.data());
      EXPECT_EQ(info.DLLtype, InterfaceDLLType);
      EXPECT_EQ(info.DLLVersion, 1);
    }
  }
}

TEST_F(FrameTest, DllVersionIsTheLow16BitsOfTheRegisteredClass) {
  // 70000 does not fit in 16 bits: 70000 - 65536 = 4464, which is the number expected from both
  // paths below.
  knobs.dll_version = 70000;
  tDLLInfo info{};
  int32_t error = 0;
  // Called on another class, it still writes the registered class's version.
  CommonInterfaceClass.FillDLLInfo(info);
  EXPECT_EQ(info.DLLVersion, 4464);
  EXPECT_TRUE(IsTrue(INITDLL(0, nullptr, 3, &error, &info, 0)));
  EXPECT_EQ(info.DLLVersion, 4464);
}

// The offered version is passed by pointer because it is also an answer. A host offering more than
// the class speaks is refused and finds the class's own version in its variable; a host offering
// the same or less is accepted at the version it offered.
TEST_F(FrameTest, ProtocolHandshake) {
  struct Case {
    int32_t own;  // the class's protocol version
    int32_t offered;
    int32_t answer;
    int32_t version_after;
    int32_t requested_after;
  };
  const Case cases[] = {
      {11, 12, ierVersionNotSupported, 11, 0},
      {11, 11, ierOk, 11, 11},
      {11, 10, ierOk, 10, 10},
      {0, 12, ierOk, 12, 12},  // a class of version 0 lets every host pass
  };
  for (const Case& c : cases) {
    knobs.protocol_version = c.own;
    // Cleared for each case, so that the 0 expected after the refusal shows that a refused version
    // is not recorded.
    VersionRequested = 0;
    void* intf = nullptr;
    int32_t version = c.offered;
    const int32_t r = GetQV3ClientInterface(&version, &host, 7,
                                            reinterpret_cast<iQV3ClientInterface**>(&intf));
    EXPECT_EQ(r, c.answer) << c.offered;
    EXPECT_EQ(version, c.version_after) << c.offered;
    EXPECT_EQ(VersionRequested.load(), c.requested_after) << c.offered;
    EXPECT_EQ(intf != nullptr, c.answer == ierOk) << c.offered;
    // The object must go before the next case. If it stayed alive, the next request for number 7
    // would be answered with it and the count of initialisations below would stop at 1.
    if (intf) slots::Release(intf);
  }
  // Three of the four cases are accepted and each builds a new object; the refused one must not
  // get as far as Initialize.
  EXPECT_EQ(knobs.initialized, 3);
}

// The callback is kept before the versions are compared, so even a refused request redirects
// objects that are already alive.
TEST_F(FrameTest, RefusedRequestStillReplacesTheCallback) {
  hosttools::StandInHost second;
  // 640 differs from the default of 100 passed below, so the returned value tells which host was
  // asked.
  second.int_own[3] = 640;
  void* intf = nullptr;
  ASSERT_EQ(Client(1, &intf), ierOk);
  // The refused call is given the variable that holds the live object. It must leave it as it was,
  // since the object is read and released through it afterwards.
  EXPECT_EQ(Client(1, &intf, 12, &second), ierVersionNotSupported);
  EXPECT_EQ(cb().get(), &second);
  // Reads of the live object now go to the second host.
  EXPECT_EQ(Object(intf)->GetIntOwnParameter(3, 100), 640);
  EXPECT_EQ(second.CallsTo(hosttools::kGetIntOwnParameter).size(), 1u);
  EXPECT_TRUE(host.CallsTo(hosttools::kGetIntOwnParameter).empty());
  slots::Release(intf);
  // The frame still holds a reference to a host that lives on this test's stack. It has to be
  // dropped before the function returns, or the kept pointer would dangle.
  KeepCallback(nullptr);
  EXPECT_EQ(second.RefCount(), 0);
}

// Missing arguments are checked before anything else happens, unlike a refused version: the old
// callback stays, no object is built, and the new callback is not even referenced. Both exports
// keep this rule.
TEST_F(FrameTest, NullArgumentIsRefusedAndKeepsTheOldCallback) {
  void* intf = nullptr;
  ASSERT_EQ(Client(1, &intf), ierOk);
  hosttools::StandInHost second;
  int32_t version = 11;
  void* answer = nullptr;
  struct Case {
    const char* name;
    int32_t* version;
    iQV3InterfaceCallBack* callback;
    void** intf;
  };
  const Case cases[] = {{"no callback", &version, nullptr, &answer},
                        {"no version", nullptr, &second, &answer},
                        {"no answer variable", &version, &second, nullptr}};
  for (const Case& c : cases) {
    for (bool client : {true, false}) {
      // Number 2 is not in use, so an object built by mistake would raise the listed count from 1
      // to 2.
      const int32_t r =
          client ? GetQV3ClientInterface(c.version, c.callback, 2,
                                         reinterpret_cast<iQV3ClientInterface**>(c.intf))
                 : GetQV3ServerInterface(c.version, c.callback, 2,
                                         reinterpret_cast<iQV3ServerInterface**>(c.intf));
      EXPECT_EQ(r, ierBadInterfaceParameters) << c.name;
      EXPECT_EQ(cb().get(), &host) << c.name;
      EXPECT_EQ(answer, nullptr) << c.name;
      EXPECT_EQ(Listed(), 1u) << c.name;
    }
  }
  EXPECT_EQ(second.RefCount(), 0);
  EXPECT_TRUE(second.Calls().empty());
  slots::Release(intf);
}

// The database version must be at least 89: 88 is refused, and a host without the parameter is
// treated the same way. Passing the check still ends in the cast error here, because the
// registered class makes client objects.
TEST_F(FrameTest, DatabaseVersionOnServerRequestsOnly) {
  struct Case {
    bool has;
    int32_t db;
    int32_t answer;  // -1: passes the handshake and meets the cast error
  };
  const Case cases[] = {{false, 0, ierCheckDBVersionTooLow}, {true, 88, ierCheckDBVersionTooLow},
                        {true, 89, -1}};
  for (const Case& c : cases) {
    host.int_sys.clear();
    if (c.has) host.int_sys[kSysCheckDBVersion] = c.db;
    host.ClearCalls();
    void* intf = nullptr;
    if (c.answer >= 0) {
      EXPECT_EQ(Server(1, &intf), c.answer);
    } else {
      EXPECT_EQ(RaisedMessage([&] { Server(1, &intf); }), u"Interface not supported");
    }
    EXPECT_EQ(intf, nullptr);
    EXPECT_EQ(Listed(), 0u);
    const auto reads = host.CallsTo(hosttools::kGetIntSysParameter);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].text, u"#SYS#CheckDBVersion");
    EXPECT_EQ(reads[0].caller, nullptr);
    EXPECT_EQ(reads[0].args[0], 0);  // CashID
  }
  host.ClearCalls();
  void* intf = nullptr;
  ASSERT_EQ(Client(1, &intf), ierOk);
  // A client request must not read the database version at all, so it succeeds whatever the host
  // holds.
  EXPECT_TRUE(host.CallsTo(hosttools::kGetIntSysParameter).empty());
  slots::Release(intf);
}

// The parts are compared as numbers, so 7.10 passes a minimum of 7.2 although it sorts lower as
// text. An empty version and a missing one both count as too low.
TEST_F(FrameTest, MiddleServerVersionAgainstTheClassMinimum) {
  knobs.min_mid_serv = u"7.2";
  struct Case {
    const char16_t* server;  // null: the host has none
    int32_t answer;
  };
  const Case cases[] = {{u"7.10", ierOk}, {u"7.2", ierOk}, {u"7.1", ierMidServVersionTooLow},
                        {u"", ierMidServVersionTooLow}, {nullptr, ierMidServVersionTooLow}};
  for (const Case& c : cases) {
    host.str_sys.clear();
    if (c.server) host.str_sys[u"#SYS#MidServVersion"] = c.server;
    void* intf = nullptr;
    EXPECT_EQ(Client(1, &intf), c.answer) << (c.server ? std::string(c.server, c.server + std::char_traits<char16_t>::length(c.server)) : "none");
    // A refusal over the middle server's version leaves the agreed protocol version standing.
    EXPECT_EQ(VersionRequested.load(), 11);
    if (intf) slots::Release(intf);
  }
  const auto reads = host.CallsTo(hosttools::kGetStrSysParameter);
  // The calls are not cleared between cases, so this count means exactly one read per request,
  // accepted or refused.
  ASSERT_EQ(reads.size(), std::size(cases));
  for (const hosttools::HostCall& read : reads) {
    EXPECT_EQ(read.text, u"#SYS#MidServVersion");  // read as UTF-16 by the host
    EXPECT_EQ(read.caller, nullptr);
    EXPECT_EQ(read.args[0], 0);  // CashID
    EXPECT_EQ(read.args[2], 512);
  }
}

// Each part is a number followed by an optional tail. An empty part counts as 0, so .5 equals 0.5,
// and a tail decides only between equal numbers: 7.2b is above 7.2a, while a7 reads as 0 and falls
// below 7. A further part makes a version greater even when it is 0, so 7.2 is below 7.2.0, but a
// trailing dot adds nothing.
TEST(CompareVersions, BySign) {
  struct Case {
    const char16_t* s1;
    const char16_t* s2;
    int sign;
  };
  const Case cases[] = {
      {u"7.2", u"7.2", 0},    {u"7.20", u"7.9", 1},   {u"7.10", u"7.1", 1},
      {u"7.2", u"7.02", 0},   {u"7.2", u"7.2.0", -1}, {u"7.2.", u"7.2", 0},
      {u"7.2b", u"7.2a", 1},  {u"7.2", u"7.2a", -1},  {u"7.x", u"7.0", 1},
      {u".5", u"0.5", 0},     {u"7..2", u"7.0.2", 0}, {u" 7 .2", u"7.2", 0},
      {u"7.2 ", u"7.2", 1},   {u"a7", u"7", -1},      {u"", u"1", -1},
      {u"1", u"", 1},
      // Digits beyond 32 bits wrap: 4294967297 is 1.
      {u"4294967297", u"1", 0},
  };
  for (const Case& c : cases) {
    const int32_t r = CompareVersions(c.s1, c.s2);
    // Only the sign is compared here; the size of the result is not fixed for these cases.
    const int sign = (r > 0) - (r < 0);
    EXPECT_EQ(sign, c.sign) << std::string(c.s1, c.s1 + std::char_traits<char16_t>::length(c.s1))
                            << " vs "
                            << std::string(c.s2, c.s2 + std::char_traits<char16_t>::length(c.s2));
  }
  // With one side empty the exact values -1 and 1 are expected, not just their sign.
  EXPECT_EQ(CompareVersions(u"", u"1"), -1);
  EXPECT_EQ(CompareVersions(u"1", u""), 1);
}

TEST_F(FrameTest, OneObjectPerNumberInitialisedOnce) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(Client(1, &a), ierOk);
  host.ClearCalls();
  ASSERT_EQ(Client(1, &b), ierOk);
  EXPECT_EQ(a, b);
  EXPECT_EQ(knobs.initialized, 1);
  // Each answer carries its own reference, so the object takes two releases to go.
  EXPECT_EQ(Object(a)->RefCount(), 2);
  // The second request still ran the handshake, and would answer its refusal.
  EXPECT_FALSE(host.CallsTo(hosttools::kAddRef).empty());
  void* c = nullptr;
  EXPECT_EQ(Client(1, &c, 12), ierVersionNotSupported);
  EXPECT_EQ(c, nullptr);
  slots::Release(a);
  slots::Release(b);
  EXPECT_EQ(knobs.destroyed, 1);
}

// Five objects need a second block of four entries, which gives eight with three empty. Releasing
// number 2 empties index 1 without shrinking the list, and number 6 then takes that first gap
// rather than index 5.
TEST_F(FrameTest, ListGrowsByFourAndReusesEmptyEntries) {
  void* intf[7] = {};
  for (int n = 1; n <= 5; ++n) ASSERT_EQ(Client(n, &intf[n]), ierOk);
  std::vector<tInterfaceCommon*> list = AllInterfaces();
  ASSERT_EQ(list.size(), 8u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i]->Number, i + 1);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(list[i], nullptr);

  slots::Release(intf[2]);
  EXPECT_EQ(AllInterfaces()[1], nullptr);
  ASSERT_EQ(Client(6, &intf[6]), ierOk);
  list = AllInterfaces();
  EXPECT_EQ(list.size(), 8u);
  ASSERT_NE(list[1], nullptr);
  EXPECT_EQ(list[1]->Number, 6);
  for (int n : {1, 3, 4, 5, 6}) slots::Release(intf[n]);
}

// An answer other than ierOk from Initialize is handed to the host unchanged. The new object is
// already listed by then, so its entry must be emptied too; the block of four entries remains.
TEST_F(FrameTest, FailingInitializeDestroysTheNewObject) {
  knobs.initialize_answer = ierBadInterfaceParameters;
  void* intf = nullptr;
  EXPECT_EQ(Client(4, &intf), ierBadInterfaceParameters);
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(knobs.destroyed, 1);
  EXPECT_EQ(Listed(), 0u);
  ASSERT_EQ(AllInterfaces().size(), 4u);
}

TEST_F(FrameTest, ExceptionOutOfInitializeReleasesTheNewObject) {
  // The variable held another object's interface: released once, then empty.
  void* held = nullptr;
  ASSERT_EQ(Client(3, &held), ierOk);
  // This second reference is the one that intf owns below. The failing request has to release it,
  // which brings the count from 2 back to 1.
  slots::AddRef(held);
  TestInterface* other = Object(held);
  knobs.initialize_throws = true;
  void* intf = held;
  EXPECT_EQ(RaisedMessage([&] { Client(4, &intf); }), u"start failed");
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(other->RefCount(), 1);
  // The object destroyed is the new number 4; the one behind held is still alive and is the single
  // entry left.
  EXPECT_EQ(knobs.destroyed, 1);
  EXPECT_EQ(Listed(), 1u);
  slots::Release(held);
  EXPECT_EQ(knobs.destroyed, 2);
  // A later request starts a new object.
  knobs.initialize_throws = false;
  ASSERT_EQ(Client(4, &intf), ierOk);
  // Number 3, the failed attempt at number 4 and this new attempt make three; nothing of the
  // failed object is reused.
  EXPECT_EQ(knobs.initialized, 3);
  slots::Release(intf);
}

// The lookup by number finds the client object, which cannot serve as a server interface. The
// error is raised before the answer variable is touched, and the existing object is neither
// referenced nor initialised again.
TEST_F(FrameTest, ServerRequestForAClientObjectLeavesBothAlone) {
  // Without a sufficient database version the request would be refused earlier and never reach the
  // cast.
  host.int_sys[kSysCheckDBVersion] = 89;
  void* client = nullptr;
  ASSERT_EQ(Client(3, &client), ierOk);
  void* held = reinterpret_cast<void*>(0x1234);  // never touched: not released
  EXPECT_EQ(RaisedMessage([&] { Server(3, &held); }), u"Interface not supported");
  EXPECT_EQ(held, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(Object(client)->RefCount(), 1);
  EXPECT_EQ(knobs.initialized, 1);
  slots::Release(client);
}

TEST_F(FrameTest, CommonClassMeetsTheCastError) {
  InterfaceClass = &CommonInterfaceClass;
  knobs.dll_version = 5;  // the test class's, not asked
  tDLLInfo info{};
  int32_t error = 0;
  EXPECT_TRUE(IsTrue(INITDLL(0, nullptr, InterfaceDLLType, &error, &info, 0)));
  EXPECT_EQ(info.DLLtype, InterfaceDLLType);
  EXPECT_EQ(info.DLLVersion, 1);
  EXPECT_EQ(error, 0);
  void* intf = nullptr;
  EXPECT_EQ(RaisedMessage([&] { Client(1, &intf); }), u"Interface not supported");
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(Listed(), 0u);
  // The class is looked up at each request, so the change takes effect at once.
  InterfaceClass = &CommonClientInterfaceClass;
  ASSERT_EQ(Client(1, &intf), ierOk);
  void* client = nullptr;
  EXPECT_EQ(slots::QueryInterface(intf, &IID_iQV3ClientInterface, &client), S_OK_);
  EXPECT_EQ(client, intf);
  // QueryInterface added a reference of its own, although it answered with the same pointer.
  slots::Release(client);
  slots::Release(intf);
}

TEST_F(FrameTest, AnswerVariableIsReleasedOnceBeforeTheStore) {
  void* first = nullptr;
  void* other = nullptr;
  ASSERT_EQ(Client(1, &first), ierOk);
  ASSERT_EQ(Client(2, &other), ierOk);
  // The variable holds object 2's only reference; the answer replaces it.
  void* var = other;
  ASSERT_EQ(Client(1, &var), ierOk);
  EXPECT_EQ(var, first);
  EXPECT_EQ(knobs.destroyed, 1);  // object 2
  // Holding the only reference to the very object asked for: it survives.
  slots::Release(first);
  EXPECT_EQ(Object(var)->RefCount(), 1);
  // The variable owns the last reference to the object it is about to receive. The new reference
  // must be taken before the old one is released; in the other order the count would reach 0 and
  // the answer would point to a destroyed object.
  ASSERT_EQ(Client(1, &var), ierOk);
  EXPECT_EQ(var, first);
  EXPECT_EQ(Object(var)->RefCount(), 1);
  slots::Release(var);
  EXPECT_EQ(knobs.destroyed, 2);
}

int destroyed_hook_calls = 0;
void CountDestroyedHook() { ++destroyed_hook_calls; }

TEST_F(FrameTest, AllInterfacesDestroiedWhenTheListEmpties) {
  // The fixture resets the knobs but not this counter.
  destroyed_hook_calls = 0;
  AllInterfacesDestroied = &CountDestroyedHook;
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(Client(1, &a), ierOk);
  ASSERT_EQ(Client(2, &b), ierOk);
  slots::Release(a);
  EXPECT_EQ(destroyed_hook_calls, 0);
  slots::Release(b);
  EXPECT_EQ(destroyed_hook_calls, 1);
  a = nullptr;
  ASSERT_EQ(Client(3, &a), ierOk);
  DONEDLL();
  // DONEDLL has already emptied the list, so it and this last release together may call the hook
  // only once.
  slots::Release(a);
  EXPECT_EQ(destroyed_hook_calls, 2);
}

TEST_F(FrameTest, DoneDllEmptiesTheList) {
  DONEDLL();
  EXPECT_EQ(AllInterfaces().size(), 0u);
  void* intf = nullptr;
  ASSERT_EQ(Client(5, &intf), ierOk);
  DONEDLL();
  // The list is dropped, not just cleared: its size is 0, not 4.
  EXPECT_EQ(AllInterfaces().size(), 0u);
  // The old object still answers; a new request makes a new one.
  EXPECT_EQ(slots::Stdcall<uint32_t>(intf, 5), 0u);  // TimerPeriod
  void* again = nullptr;
  ASSERT_EQ(Client(5, &again), ierOk);
  EXPECT_NE(again, intf);
  EXPECT_EQ(knobs.initialized, 2);
  // The old object is no longer listed, and its last release must cope with that.
  slots::Release(intf);
  slots::Release(again);
}

TEST_F(FrameTest, ReferenceCountOfAnObject) {
  // Built directly from the class, the object starts without any reference, and the first
  // QueryInterface brings it to 1. After the last release raw dangles, so the end is checked
  // through the counter.
  TestInterface* raw = static_cast<TestInterface*>(kTestClass.Create(9));
  EXPECT_EQ(raw->RefCount(), 0);
  void* intf = nullptr;
  EXPECT_EQ(slots::QueryInterface(raw->CommonInterface(), &IID_iQV3ClientInterface, &intf), S_OK_);
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(slots::AddRef(intf), 2u);
  EXPECT_EQ(slots::Release(intf), 1u);
  EXPECT_EQ(knobs.destroyed, 0);
  EXPECT_EQ(slots::Release(intf), 0u);
  EXPECT_EQ(knobs.destroyed, 1);
}

// A destructor that takes and drops a reference to itself is not run twice.
class SelfReferencing : public TCommonClientInterface {
 public:
  using TCommonClientInterface::TCommonClientInterface;
  // The count is 0 when the destructor starts, so this pair takes it to 1 and back to 0. Unless
  // the frame guards against it, that second 0 would delete the object again.
  ~SelfReferencing() override {
    _AddRef();
    _Release();
    ++knobs.destroyed;
  }
};

// ... nor one in the constructor.
class ReferencedWhileBuilt : public TCommonClientInterface {
 public:
  // Here the count returns to 0 while the object is still being built, and destroying it then
  // would hand the frame a dead pointer.
  ReferencedWhileBuilt(const tInterfaceClass& cls, int32_t aNumber)
      : TCommonClientInterface(cls, aNumber) {
    _AddRef();
    _Release();
  }
  ~ReferencedWhileBuilt() override { ++knobs.destroyed; }
};

TEST_F(FrameTest, StrayReferenceInConstructorOrDestructorDestroysOnce) {
  // Static, because InterfaceClass keeps pointing at the last of them after the loop ends.
  static constexpr tInterfaceClassOf<SelfReferencing> kInDestructor{};
  static constexpr tInterfaceClassOf<ReferencedWhileBuilt> kInConstructor{};
  for (const tInterfaceClass* cls : {static_cast<const tInterfaceClass*>(&kInDestructor),
                                     static_cast<const tInterfaceClass*>(&kInConstructor)}) {
    knobs.destroyed = 0;
    InterfaceClass = cls;
    void* intf = nullptr;
    ASSERT_EQ(Client(1, &intf), ierOk);
    EXPECT_EQ(knobs.destroyed, 0);
    // A count of 2 shows that the stray pair left the count exact, with one reference from the
    // request and one from this call.
    EXPECT_EQ(slots::AddRef(intf), 2u);
    slots::Release(intf);
    slots::Release(intf);
    EXPECT_EQ(knobs.destroyed, 1);
  }
}

}  // namespace
}  // namespace frametest
