// The error bridge: the frame walk over a fake memory, the record that a
// report builds, and the raise that faults32 asks for.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "errors/errors.h"
#include "tests/support/faults.h"
#include "tests/harness/code_page.h"
#include "platform/env.h"
#include "platform/tool_env.h"

namespace {

// Memory made of the words a test puts there; every other address is unreadable.
class FakeMemory final : public MemoryReader {
 public:
  // Saved frames are stored at the full width of a pointer, while the values at +0x1C and behind
  // them are 32 bits. Keeping two writers lets the same table hold on 64-bit builds.
  void PutPointer(uintptr_t at, uintptr_t value) { Put(at, &value, sizeof value); }
  void Put32(uintptr_t at, uint32_t value) { Put(at, &value, sizeof value); }
  // Copies byte by byte and fails at the first address that was not put there. Bytes copied before
  // that point stay in `out`, so a caller may use the result only on true.
  bool Read(uintptr_t address, void* out, std::size_t size) const override {
    auto* bytes = static_cast<uint8_t*>(out);
    for (std::size_t i = 0; i < size; ++i) {
      auto it = bytes_.find(address + i);
      if (it == bytes_.end()) return false;
      bytes[i] = it->second;
    }
    return true;
  }

 private:
  void Put(uintptr_t at, const void* value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes_[at + i] = static_cast<const uint8_t*>(value)[i];
  }
  // Keyed by single byte addresses, so a read that runs past the end of a stored word fails like
  // one that crosses into unmapped memory.
  std::map<uintptr_t, uint8_t> bytes_;
};

// Every address reads as zeros: the walk ends at once with 0.
class ZeroMemory final : public MemoryReader {
 public:
  bool Read(uintptr_t, void* out, std::size_t size) const override {
    std::memset(out, 0, size);
    return true;
  }
};

// The walk follows `skip` saved frames, reads the word at +0x1C, and goes on reading through each
// result while it is 0x10000 or more and the bound allows. From 0x1000 with skip 1 and levels 3 it
// reads 0x50000, 0x60000 and 0x42.
TEST(FrameWalk, FollowsSavedFramesThenValuesUntilTheBound) {
  FakeMemory m;
  // Three frames chained 0x1000 -> 0x2000 -> 0x3000 -> (unreadable).
  m.PutPointer(0x1000, 0x2000);
  m.PutPointer(0x2000, 0x3000);
  // 0x9000 itself holds nothing. With skip 3 the walk gets as far as this address and then fails
  // on reading 0x901C.
  m.PutPointer(0x3000, 0x9000);
  m.Put32(0x1000 + 0x1C, 0x1234);
  m.Put32(0x2000 + 0x1C, 0x50000);
  m.Put32(0x50000, 0x60000);
  m.Put32(0x60000, 0x42);
  // 0xFFFF is the largest value that ends a walk, and 0x10000 below the smallest that is followed
  // as an address. The pair pins the limit exactly.
  m.Put32(0x3000 + 0x1C, 0xFFFF);
  m.Put32(0x4000 + 0x1C, 0x10000);
  m.Put32(0x10000, 7);
  m.Put32(0x5000 + 0x1C, 0x70000);  // 0x70000 cannot be read

  struct Case {
    uintptr_t frame;
    int32_t skip, levels;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {0x1000, 0, 2, true, 0x1234},   // below 0x10000: no further read
      {0x1000, 1, 1, true, 0x50000},  // the bound counts the +0x1C read
      {0x1000, 1, 2, true, 0x60000},
      {0x1000, 1, 3, true, 0x42},
      {0x1000, 1, 9, true, 0x42},     // stops at the first small value
      {0x1000, 2, 3, true, 0xFFFF},
      {0x4000, 0, 2, true, 7},        // 0x10000 is an address
      {0x5000, 0, 2, false, 0},       // unreadable value
      {0x5000, 0, 1, true, 0x70000},  // ... unless the bound stops first
      {0x1000, 3, 2, false, 0},       // unreadable saved frame
      {0x0, 0, 2, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(WalkFrameChain(c.frame, c.skip, c.levels, m, &v), c.ok)
        << std::hex << c.frame << " skip " << c.skip << " levels " << c.levels;
    // The output is checked on success alone; after a failed walk its content is not part of the
    // contract.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << std::hex << c.frame << " skip " << c.skip;
    }
  }
}

TEST(FrameWalk, CheckedReaderReadsOwnMemoryAndRefusesTheUnmapped) {
  const uint32_t word = 0xCAFEF00D;
  uint32_t got = 0;
  CheckedMemoryReader reader;
  EXPECT_TRUE(reader.Read(reinterpret_cast<uintptr_t>(&word), &got, sizeof got));
  EXPECT_EQ(got, word);
  // Addresses 0 and 0x10 lie in the lowest page, which an ordinary process does not have mapped.
  // The reader must answer false there instead of crashing.
  EXPECT_FALSE(reader.Read(0, &got, sizeof got));
  EXPECT_FALSE(reader.Read(0x10, &got, sizeof got));
}

TEST(OsCallLevels, ThreeOnlyOnVersionFiveZero) {
  struct Case {
    uint32_t version;
    int32_t levels;
  };
  // The lowest byte is the major version and the next one the minor: 0x0A280105 is 5.1 and gets 2.
  // The upper half must be ignored, so 0x08930005 and 0x00000005 both count as 5.0.
  const Case cases[] = {
      {0x08930005, 3},  // 5.0, build bits above
      {0x00000005, 3},
      {0x0A280105, 2},  // 5.1
      {0x1DB10106, 2},  // 6.1
      {0x00000205, 2},  // 5.2
      {0x00000004, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(OsCallLevelsFor(c.version), c.levels) << std::hex << c.version;
  // The global that the walk uses as its bound must agree with the same rule applied to the
  // running system.
  EXPECT_EQ(OsCallLevels, OsCallLevelsFor(platform::SystemVersion()));
  EXPECT_EQ(ErrorInfoSize, GetErrorInfoSize());
}

// ---- What a report carries ------------------------------------------------

class EAbortLookalike : public Exception {
 public:
  EAbortLookalike() : Exception(u"looks aborted") {}
  // Not derived from EAbort, yet reported as an abort, because the report compares class names
  // without regard to case and not types.
  const char* ClassName() const override { return "eAbORT"; }
};
// An interfaced exception: its class name is read through ClassNamePtr.
class EInterfacedAbort : public tInterfacedException {
 public:
  EInterfacedAbort() : tInterfacedException(u"interfaced abort") {}

 protected:
  const uint8_t* PrefixedClassName() const override { return kName.Prefixed(); }

 private:
  static constexpr PrefixedName kName{"eABORT"};
};
// The opposite case: an EAbort by type, but with a name of its own, so it is reported like any
// other exception, with text and address.
class EDerivedAbort : public EAbort {
 public:
  EDerivedAbort() : EAbort(u"derived abort") {}
  const char* ClassName() const override { return "EDerivedAbort"; }
};

struct Filled {
  tNewErrorInfo info;
  const void* raise_address;
};

// Fills a record inside the handler of what thrower raises, the walk going
// through memory that reads as zeros.
template <class Thrower>
Filled FillInHandler(int32_t code, Thrower thrower) {
  Filled f;
  // Fills the record with junk first, so a field that the code under test forgets to set shows up
  // as 0xA5 bytes instead of passing as zero.
  std::memset(&f, 0xA5, sizeof f);
  f.raise_address = nullptr;
  f.info.Code = code;
  try {
    thrower();
  } catch (...) {
    // Must be created inside the catch block, where there is a current exception to look at. The
    // address is kept beside the record for comparison; for a thrown int it stays null.
    const HandledException handled;
    if (handled) f.raise_address = handled->RaiseAddress();
    // 0: what the catch leaves in this toolchain.
    FillExceptionAddressVarFrom(&f, DefSkipLevels, f.info, ZeroMemory(), 0);
  }
  return f;
}

// Takes as many characters as the length byte says, so whatever follows them in the fixed array
// plays no part.
std::string Text(const ShortString& s) { return std::string(s.View()); }

TEST(FillExceptionAddressVar, TakesTextAndAddressOfTheExceptionBeingHandled) {
  struct Case {
    const char* what;
    void (*thrower)();
    bool has_address;
    bool abort;
    std::string text;
    uint32_t win_err;  // the exception's own, or the thread's at the report
  };
  const std::string long255(255, 'x');
  // Static because the cases hold plain function pointers: a lambda converts to one only if it
  // captures nothing, and statics can be used without a capture.
  static std::u16string msg255, msg300;
  msg255.assign(255, u'x');
  msg300.assign(300, u'y');
  static harness::CodePageCase letter;
  letter = harness::LetterOutsideWesternCodePage();
  const std::vector<Case> cases = {
      {"plain", [] { Raise(Exception(u"boom")); }, true, false, "boom", 31},
      {"EAbort", [] { Raise(EAbort()); }, false, true, "", 31},
      {"EAbort in other case", [] { Raise(EAbortLookalike()); }, false, true, "", 31},
      {"derived from EAbort", [] { Raise(EDerivedAbort()); }, true, false, "derived abort", 31},
      {"interfaced", [] { Raise(ProcessErrorException(7, u"Bad")); }, true, false, "ZELERR(7):Bad", 31},
      {"interfaced EAbort in other case", [] { Raise(EInterfacedAbort()); }, false, true, "", 31},
      {"255 bytes", [] { Raise(Exception(msg255)); }, true, false, long255, 31},
      {"300 bytes", [] { Raise(Exception(msg300)); }, true, false, std::string(255, 'y'), 31},
      {letter.what, [] { Raise(Exception(letter.text)); }, true, false, letter.bytes, 31},
      {"bad_alloc", [] { throw std::bad_alloc(); }, false, false, "Out of memory", 0},
      {"not a family member", [] { throw 42; }, false, false, "Unknown exception", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exceptions of the family store 31 when they are created. bad_alloc and the thrown int carry
    // no system error, so their cases expect the 0 that FillInHandler passes as the fallback.
    platform::SetLastSystemError(31);
    const Filled f = FillInHandler(101, c.thrower);
    EXPECT_EQ(+f.info.Size, 534);
    EXPECT_EQ(+f.info.WinErr, c.win_err);
    EXPECT_EQ(+f.info.ExcEBP, nullptr);  // the zero memory's answer
    // An abort is marked by the address 1 and an empty text. Others of the family give their raise
    // address, and foreign exceptions give null, though their text is still filled in.
    const void* address = c.abort ? reinterpret_cast<const void*>(1) : c.has_address ? f.raise_address : nullptr;
    EXPECT_EQ(+f.info.ErrAddr, address);
    if (c.has_address) {
      // Without this check, a null address on both sides would let the comparison above pass.
      EXPECT_NE(f.raise_address, nullptr);
    }
    EXPECT_EQ(Text(f.info.ExceptionText), c.text);
    EXPECT_EQ(f.info.State, 0);
    EXPECT_EQ(f.info.LogLevel, llUndefined);
  }
}

TEST(FillExceptionAddressVar, BelowCodeHundredOrAfterAFailedWalkTheExceptionIsLeftOut) {
  // 99 is the highest code for which the exception is ignored: even the system error stays 0, and
  // so do address and text.
  Filled low = FillInHandler(99, [] { Raise(Exception(u"boom")); });
  EXPECT_EQ(+low.info.WinErr, 0u);
  EXPECT_EQ(+low.info.ErrAddr, nullptr);
  EXPECT_EQ(+low.info.ExcEBP, nullptr);
  EXPECT_EQ(low.info.ExceptionText.Length, 0);
  EXPECT_EQ(+low.info.Size, 534);

  // Nothing readable: the walk fails, the report keeps its empty fields.
  tNewErrorInfo info;
  std::memset(&info, 0xA5, sizeof info);
  info.Code = 101;
  try {
    // The error 8 is stored in the exception and still reaches the record after the failed walk,
    // in place of the fallback 1. Just the address, the text and the walked value are dropped.
    platform::SetLastSystemError(8);
    Raise(Exception(u"boom"));
  } catch (...) {
    FillExceptionAddressVarFrom(&info, DefSkipLevels, info, FakeMemory(), 1);
  }
  EXPECT_EQ(+info.WinErr, 8u);
  EXPECT_EQ(+info.ExcEBP, nullptr);
  EXPECT_EQ(+info.ErrAddr, nullptr);
  EXPECT_EQ(info.ExceptionText.Length, 0);
}

TEST(ExceptionInspection, NullObjectsAndClassNames) {
  // Starts out non-null so the test can see that a refused query clears the output, even when
  // there is no object to ask.
  void* intf = reinterpret_cast<void*>(1);
  EXPECT_FALSE(SafeGetInterface(nullptr, IID_IExceptionInfo, &intf));
  EXPECT_EQ(intf, nullptr);
  EXPECT_FALSE(IsExceptionClassName(nullptr, "EAbort"));
  Exception plain(u"p");
  EXPECT_FALSE(SafeGetInterface(&plain, IID_IExceptionInfo, &intf));

  ProcessErrorException pe(1, u"");
  EAbort abort;
  EDerivedAbort derived;
  struct Case {
    const Exception* e;
    const char* name;
    bool equal;
  };
  // The whole name has to match, in any case: "ProcessErrorExceptio", one letter short, does not,
  // and neither does the base class name for a derived exception.
  const Case cases[] = {
      {&pe, "processerrorexception", true}, {&pe, "PROCESSERROREXCEPTION", true},
      {&pe, "EAbort", false},                {&pe, "ProcessErrorExceptio", false},
      {&abort, "eabort", true},              {&derived, "EAbort", false},
      {&plain, "Exception", true},           {&plain, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExceptionClassName(c.e, c.name), c.equal) << c.name;
}

TEST(ExceptObjectMessage, PrefersIExceptionInfoAndFallsBackToUnknown) {
  EXPECT_EQ(ExceptObjectMessage(), u"Unknown exception");  // nothing being handled
  try {
    // The literal is split because a hex escape takes in every hex digit that follows: in
    // "\x01direct" the d would become part of the character. The leading marker keeps the ZELERR
    // tag off the message.
    Raise(ProcessErrorException(3, u"\x01" u"direct"));
  } catch (...) {
    EXPECT_EQ(ExceptObjectMessage(), u"direct");
  }
  try {
    throw "text";
  } catch (...) {
    EXPECT_EQ(ExceptObjectMessage(), u"Unknown exception");
  }
}

// ---- ProcessError against the stand-in -----------------------------------

class ProcessErrorTest : public FaultsTest {};

// With no exception to describe, the system error passed by the caller is used, and again just
// from code 100 on: 4242 for 100, but 0 for 99 and for negative codes.
TEST_F(ProcessErrorTest, OutsideAHandlerTheRecordCarriesCodeMessageAndLastErrorOnly) {
  const int32_t codes[] = {INT32_MIN, -1, 0, 50, 99, 100, 101, INT32_MAX};
  for (const int32_t code : codes) {
    FaultsReset();
    const ShortString message = ToShortString("Disk full");
    ProcessError(code, message, 4242);
    const tNewErrorInfo r = OnlyReport();
    EXPECT_EQ(+r.Size, 534);
    EXPECT_EQ(+r.Code, code);
    EXPECT_EQ(Text(r.ErrorMessage), "Disk full");
    EXPECT_EQ(+r.WinErr, code >= 100 ? 4242u : 0u) << code;
    EXPECT_EQ(+r.ExcEBP, nullptr);
    EXPECT_EQ(+r.ErrAddr, nullptr);
    EXPECT_EQ(r.ExceptionText.Length, 0);
    EXPECT_EQ(r.State, 0);
    EXPECT_EQ(r.LogLevel, 0);
    const FaultsCall call = CallsOf(feProcessErrorRec).at(0);
    EXPECT_EQ(call.error_info_arg, 0u);
    EXPECT_EQ(call.need_raise_before, 0);
  }
}

TEST_F(ProcessErrorTest, InsideAHandlerTheExceptionCountsFromCode100On) {
  // Signed: the lowest codes are below 100, not huge unsigned ones.
  const int32_t codes[] = {INT32_MIN, -1, 0, 99, 100, 101, INT32_MAX};
  // Counts up before each raise, so every pass has an error of its own, 601 for the first code and
  // 605 for 100. A value left over from an earlier pass, or the argument 1, would be noticed.
  uint32_t own_error = 600;
  for (const int32_t code : codes) {
    SCOPED_TRACE(code);
    FaultsReset();
    const void* raised_at = nullptr;
    try {
      platform::SetLastSystemError(++own_error);
      Raise(Exception(u"boom"));
    } catch (const Exception& e) {
      raised_at = e.RaiseAddress();
      ProcessError(code, ToShortString("m"), 1);
    }
    const tNewErrorInfo r = OnlyReport();
    const bool counts = code >= 100;
    EXPECT_EQ(+r.Code, code);
    EXPECT_EQ(+r.WinErr, counts ? own_error : 0u);
    EXPECT_EQ(+r.ErrAddr, counts ? raised_at : nullptr);
    EXPECT_EQ(Text(r.ExceptionText), counts ? "boom" : "");
    if (!counts) {
      EXPECT_EQ(+r.ExcEBP, nullptr);
    }
  }
}

TEST_F(ProcessErrorTest, RaisesOnTwoThreadsCarryEachThreadsOwnCodeAndText) {
  FaultsRaiseWhen("first", 11, "first failed");
  FaultsRaiseWhen("second", 22, "second failed");
  struct Seen {
    int wrong = 0, missing = 0;
  };
  // Each thread writes to its own Seen, which the test reads after the joins, so the counters need
  // no lock. `missing` counts reports that did not raise, `wrong` those that raised with the other
  // thread's code or text.
  auto run = [](const char* message, int32_t code, const std::u16string& text, Seen* seen) {
    for (int i = 0; i < 300; ++i) {
      try {
        ProcessError(101, ToShortString(message), 0);
        ++seen->missing;
      } catch (const ProcessErrorException& e) {
        if (e.ErrorCode != code || e.Message() != text) ++seen->wrong;
      }
    }
  };
  Seen a, b;
  std::thread first(run, "first", 11, u"ZELERR(11):first failed", &a);
  std::thread second(run, "second", 22, u"ZELERR(22):second failed", &b);
  first.join();
  second.join();
  EXPECT_EQ(a.wrong + a.missing, 0);
  EXPECT_EQ(b.wrong + b.missing, 0);
  // Two threads with 300 reports each: no record may be lost when both deliver at once.
  EXPECT_EQ(CallsOf(feProcessErrorRec).size(), 600u);
}

TEST_F(ProcessErrorTest, NoStackBytesReachTheRecord) {
  ProcessError(101, ToShortString("ab"), 0);
  const tNewErrorInfo r = OnlyReport();
  // "ab" fills places 0 and 1, so from 2 on everything must be zero. The record leaves this
  // library, and bytes left on the stack must not go with it.
  for (int i = 2; i < 255; ++i) EXPECT_EQ(r.ErrorMessage.Chars[i], 0) << i;
  for (int i = 0; i < 255; ++i) EXPECT_EQ(r.ExceptionText.Chars[i], 0) << i;
}

TEST_F(ProcessErrorTest, InsideAHandlerTheLastErrorIsTheExceptionsOwn) {
  try {
    platform::SetLastSystemError(555);
    Raise(Exception(u"failed"));
  } catch (...) {
    // Two reports from one handler show that the code decides anew each time: 101 carries the
    // exception's 555 instead of the argument 1, while 50 carries nothing of the exception.
    ProcessError(101, ToShortString("m"), 1);
    ProcessError(50, ToShortString("m"), 1);
  }
  const auto reports = CallsOf(feProcessErrorRec);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(+reports[0].report.WinErr, 555u);
  EXPECT_EQ(+reports[1].report.WinErr, 0u);
  EXPECT_EQ(+reports[1].report.ErrAddr, nullptr);
  EXPECT_EQ(reports[1].report.ExceptionText.Length, 0);
}

TEST_F(ProcessErrorTest, RaisesWhatTheErrorLibraryAsksFor) {
  FaultsRaiseWhen("Bad", 7, "Bad");
  // The rule set for "Bad" must leave other messages alone. This report is delivered and returns
  // normally, and it accounts for the first of the three calls counted below.
  EXPECT_NO_THROW(ProcessError(101, ToShortString("all fine"), 0));
  try {
    ProcessError(101, ToShortString("Bad thing"), 0);
    ADD_FAILURE() << "no raise";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.ErrorCode, 7);
    EXPECT_EQ(e.Message(), u"ZELERR(7):Bad");
    EXPECT_NE(e.RaiseAddress(), nullptr);
  }
  // Delivered first, then the thread's record read once.
  const auto calls = Calls();
  // GetErrorInfoPtr appears once for two reports: the error library's record is fetched when a
  // raise is asked for, and not after the report that went through quietly.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].entry, feProcessErrorRec);
  EXPECT_EQ(calls[1].entry, feProcessErrorRec);
  EXPECT_EQ(calls[2].entry, feGetErrorInfoPtr);
}

TEST_F(ProcessErrorTest, TheRaisedMessageKeepsTheMarker) {
  // The text that the error library supplies goes through the same rule as any other: the leading
  // \x01 suppresses the ZELERR(9): tag and is itself removed, which leaves "Pass on".
  FaultsRaiseWhen("Pass", 9, "\x01" "Pass on");
  try {
    ProcessError(101, ToShortString("Pass"), 0);
    ADD_FAILURE() << "no raise";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.ErrorCode, 9);
    EXPECT_EQ(e.Message(), u"Pass on");
  }
}

}  // namespace
