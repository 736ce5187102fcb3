// The binary contract on 32-bit Windows: which registers and stack slots the
// stand-in's entry points and the exception interfaces take, how many bytes
// they remove, where the frame walk reads, and which memory the checked reader
// refuses. Calls go through the harness, not through C++ declarations.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "tests/harness/harness.h"
#include "tests/support/faults.h"

namespace {

using harness::Slot;
// Gives the 32-bit word that a register or a stack slot carries for this address, so pointers and
// plain numbers can share one argument list.
uint32_t U(const void* p) { return harness::Word(p); }

// EAX, EDX, ECX from `regs` (unset ones hold a marker), `stack` pushed first
// to last.
harness::CallResult Invoke(const void* fn, std::vector<uint32_t> regs, const std::vector<uint32_t>& stack) {
  // A shorter list is padded to three, a longer one would be cut. With {U(info)}, EDX and ECX both
  // hold 0xBADBAD00, so an entry point that wrongly used them would work on a recognisable value.
  regs.resize(3, 0xBADBAD00);
  return harness::Call(fn, regs[0], regs[1], regs[2], stack);
}

const void* Export(const char* name) {
  // GetModuleHandleW finds the DLL only if it is already loaded and adds no reference. A missing
  // export comes back as null, which the test asserts against before it calls anything.
  return reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(L"faults32.dll"), name));
}

class StandInEntryPoints : public FaultsTest {};

TEST_F(StandInEntryPoints, TakeTheirArgumentsWhereTheConventionPutsThem) {
  // This direct call comes before the reset on purpose: the log checked below must hold exactly
  // the five calls made through Invoke.
  const uint32_t record = U(GetErrorInfoPtr());
  FaultsReset();
  for (const char* name : {"ProcessErrorRec", "GetErrorInfoPtr", "GetErrorInfoSize", "OutStringToLog",
                           "SetLogFileInfo"})
    ASSERT_NE(Export(name), nullptr) << name;

  harness::CallResult size = Invoke(Export("GetErrorInfoSize"), {0x11, 0x22, 0x33}, {});
  EXPECT_EQ(size.eax, 320u);
  EXPECT_EQ(size.popped, 0);

  harness::CallResult ptr = Invoke(Export("GetErrorInfoPtr"), {}, {});
  EXPECT_EQ(ptr.eax, record);
  EXPECT_EQ(ptr.popped, 0);

  const char line[] = "a log line";
  // Only AL carries the log kind.
  harness::CallResult out = Invoke(Export("OutStringToLog"), {0xABCDEF04, U(line), 0x5555}, {});
  EXPECT_EQ(out.popped, 0);

  const ShortString name = ToShortString("x.log");
  // Three arguments travel in EAX, EDX and ECX and the fourth on the stack, which the callee
  // removes itself, hence 4 bytes popped. The low byte of 0x12345603 is the log type 3 expected
  // below.
  harness::CallResult set = Invoke(Export("SetLogFileInfo"), {0x12345603, U(&name), 1048576}, {65536});
  EXPECT_EQ(set.popped, 4);

  tNewErrorInfo report;
  std::memset(&report, 0, sizeof report);
  report.Code = 123;
  // A value that is neither 0 nor 1 proves two things: the callee saw this very byte
  // (need_raise_before is 0xEE) and then overwrote it with 0.
  Bool8 need = 0xEE;
  // The last word pushed lies next to the return address, so the callee sees &report first, then
  // &need, then 0. It removes all three words, 12 bytes; the registers hold junk that must not
  // matter.
  harness::CallResult rec = Invoke(Export("ProcessErrorRec"), {0x1, 0x2, 0x3}, {0, U(&need), U(&report)});
  EXPECT_EQ(rec.popped, 12);
  EXPECT_EQ(need, 0);

  const auto calls = Calls();
  // Has to stop the test on a mismatch, since the lines below index up to calls[4].
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2].entry, feOutStringToLog);
  EXPECT_EQ(calls[2].log_type, 4);
  EXPECT_STREQ(calls[2].text, "a log line");
  EXPECT_EQ(calls[3].entry, feSetLogFileInfo);
  EXPECT_EQ(calls[3].log_type, 3);
  EXPECT_STREQ(calls[3].text, "x.log");
  EXPECT_EQ(calls[3].param1, 1048576);
  EXPECT_EQ(calls[3].param2, 65536);
  EXPECT_EQ(calls[4].entry, feProcessErrorRec);
  // The unary plus hands the macro a copy of the value. Without it the macro's reference parameter
  // would have to bind directly to the record's field.
  EXPECT_EQ(+calls[4].report.Code, 123);
  EXPECT_EQ(calls[4].need_raise_before, 0xEE);
}

class EDerivedError : public ProcessErrorException {
 public:
  EDerivedError() : ProcessErrorException(55, u"derived") {}

 protected:
  // The pointer leads to static storage, so it stays valid after the call and does not depend on
  // the object's lifetime.
  const uint8_t* PrefixedClassName() const override { return kName.Prefixed(); }

 private:
  static constexpr PrefixedName kName{"EDerivedError"};
};

// Reads a length byte and then that many characters, without looking for a terminator: 13 followed
// by "EDerivedError" gives that name.
std::string Prefixed(uint32_t p) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(p));
  return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
}

// Calls each slot of the method table by its number: 0 to 2 query and count, 3 gives the code, 4
// the message, 5 the class name. Reordering the virtual methods or changing a calling convention
// breaks binary callers and shows up here.
TEST(ExceptionInterfaces, SlotsKeepTheirConventions) {
  ProcessErrorException pe(101, u"Disk full");
  tInterfacedException plain(u"");
  EDerivedError derived;
  struct Case {
    IExceptionInfo* info;
    uint32_t code;
    const std::u16string* message;
    std::string name;
  };
  const Case cases[] = {
      {&pe, 101, &pe.Message(), "ProcessErrorException"},
      {&plain, 0xFFFFFFFF, &plain.Message(), "tInterfacedException"},
      {&derived, 55, &derived.Message(), "EDerivedError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* info = c.info;
    harness::CallResult code = Invoke(Slot(info, 3), {}, {U(info)});
    // EAX is compared unsigned, so the plain exception's code of -1 is expected as 0xFFFFFFFF.
    EXPECT_EQ(code.eax, c.code);
    EXPECT_EQ(code.popped, 4);
    harness::CallResult message = Invoke(Slot(info, 4), {}, {U(info)});
    // Compares addresses, not text: the slot hands out the exception's own buffer, which lives no
    // longer than the exception.
    EXPECT_EQ(message.eax, U(c.message->c_str()));
    EXPECT_EQ(message.popped, 4);
    // Unlike slots 3 and 4, this one takes the object in EAX and nothing on the stack, so it has
    // nothing to remove.
    harness::CallResult name = Invoke(Slot(info, 5), {U(info), 0x1111, 0x2222}, {});
    EXPECT_EQ(name.popped, 0);
    EXPECT_EQ(Prefixed(name.eax), c.name);
    // Both counting slots answer 1 whatever came before. These exceptions live on the test's
    // stack, so a release must not destroy them.
    for (int slot : {1, 2}) {
      harness::CallResult counted = Invoke(Slot(info, slot), {}, {U(info)});
      EXPECT_EQ(counted.eax, 1u);
      EXPECT_EQ(counted.popped, 4);
    }
    void* out = nullptr;
    harness::CallResult query = Invoke(Slot(info, 0), {}, {U(&out), U(&IID_IExceptionInfo), U(info)});
    EXPECT_EQ(query.eax, 0u);
    EXPECT_EQ(query.popped, 12);
    EXPECT_EQ(out, info);
  }

  void* param = nullptr;
  harness::CallResult query = Invoke(Slot(static_cast<IExceptionInfo*>(&pe), 0), {},
                      {U(&param), U(&IID_IExceptionParam), U(static_cast<IExceptionInfo*>(&pe))});
  ASSERT_EQ(query.eax, 0u);
  ASSERT_EQ(param, static_cast<IExceptionParam*>(&pe));
  void* back = nullptr;
  // The call now goes through the second interface's own table with that interface's pointer as
  // the object. The callee has to adjust it back to the whole exception, or the answer would not
  // equal the first interface's address.
  harness::CallResult requery = Invoke(Slot(param, 0), {}, {U(&back), U(&IID_IExceptionInfo), U(param)});
  EXPECT_EQ(requery.eax, 0u);
  EXPECT_EQ(requery.popped, 12);
  EXPECT_EQ(back, static_cast<IExceptionInfo*>(&pe));
  for (int slot : {1, 2}) {
    harness::CallResult counted = Invoke(Slot(param, slot), {}, {U(param)});
    EXPECT_EQ(counted.eax, 1u);
    EXPECT_EQ(counted.popped, 4);
  }
  // The setters, slots 4 and 6, run before the getters, slots 3 and 5, so the values read back are
  // the ones passed in EDX. ECX holds junk, and nothing is popped because no argument is on the
  // stack.
  EXPECT_EQ(Invoke(Slot(param, 4), {U(param), 0x1234, 0x9999}, {}).popped, 0);
  EXPECT_EQ(Invoke(Slot(param, 6), {U(param), static_cast<uint32_t>(-5), 0x9999}, {}).popped, 0);
  harness::CallResult mem = Invoke(Slot(param, 3), {U(param)}, {});
  harness::CallResult size = Invoke(Slot(param, 5), {U(param)}, {});
  EXPECT_EQ(mem.eax, 0x1234u);
  EXPECT_EQ(mem.popped, 0);
  EXPECT_EQ(size.eax, static_cast<uint32_t>(-5));
  EXPECT_EQ(pe.ParamMem, 0x1234u);
  EXPECT_EQ(pe.ParamSize, -5);
  // The destructor hands a non-zero ParamMem to FreeParamMem, so the invented 0x1234 must be
  // cleared before pe goes out of scope.
  pe.ParamMem = 0;  // not a real block
}

// ---- The frame walk on a real stack --------------------------------------

class RealWalk : public FaultsTest {};

TEST_F(RealWalk, ReadsTheWordAt0x1CAboveTheFrameOfProcessError) {
  // ProcessError(code, &message, system error 0) called with three more
  // words behind its arguments: its frame holds the saved frame, the return
  // address, the three arguments, then these, so the last lands at +0x1C.
  static uint32_t one_word = 0xABCD;
  // The chain is &first, then &second, then 0x77. With a bound of two reads the walk ends on
  // &second; seeing 0x77 would mean it read once too often.
  static uint32_t second = 0x77;
  static uint32_t first = U(&second);
  void* noaccess = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(noaccess, nullptr);
  // The expected values depend on this bound, so another one ends the test here instead of failing
  // case by case.
  ASSERT_EQ(OsCallLevels, 2);  // Wine answers 6.1 unless told otherwise

  struct Case {
    uint32_t at_1c;
    bool walked;
    uint32_t value;
  };
  const Case cases[] = {
      {0x1234, true, 0x1234},
      {0xFFFF, true, 0xFFFF},
      {U(&one_word), true, 0xABCD},
      {U(&first), true, U(&second)},  // two reads in all, then the bound
      {U(noaccess), false, 0},
  };
  const ShortString message = ToShortString("walk");
  const auto process_error = reinterpret_cast<const void*>(&ProcessError);
  for (const Case& c : cases) {
    FaultsReset();
    const void* raised_at = nullptr;
    try {
      // A live exception is needed to tell the outcomes apart: after a successful walk the report
      // carries its text and address, after a failed one both stay empty.
      Raise(Exception(u"walked"));
    } catch (const Exception& e) {
      raised_at = e.RaiseAddress();
      // Pushed first, c.at_1c ends up highest. Above the saved frame and the return address lie
      // 101 at +8, the message at +0xC, the system error at +0x10, two zeros, and c.at_1c at
      // +0x1C. Nothing is popped, since the caller cleans up.
      harness::CallResult call = Invoke(process_error, {}, {c.at_1c, 0, 0, 0, U(&message), 101});
      EXPECT_EQ(call.popped, 0);
    }
    const tNewErrorInfo r = OnlyReport();
    EXPECT_EQ(U(+r.ExcEBP), c.value) << std::hex << c.at_1c;
    EXPECT_EQ(+r.ErrAddr, c.walked ? raised_at : nullptr);
    EXPECT_EQ(Text(r.ExceptionText), c.walked ? "walked" : "");
    EXPECT_EQ(Text(r.ErrorMessage), "walk");
  }
  VirtualFree(noaccess, 0, MEM_RELEASE);
}

TEST(CheckedReader, RefusesWhatVirtualQueryCallsUnreadable) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uintptr_t page = si.dwPageSize;
  auto* reserved = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(reserved, nullptr);
  // Commits just the first of the two reserved pages, so the end of readable memory is at a known
  // address with reserved space right behind it.
  ASSERT_NE(VirtualAlloc(reserved, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  auto* guard = static_cast<uint8_t*>(VirtualAlloc(nullptr, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD));
  auto* noaccess = static_cast<uint8_t*>(VirtualAlloc(nullptr, page, MEM_COMMIT, PAGE_NOACCESS));
  auto* freed = static_cast<uint8_t*>(VirtualAlloc(nullptr, page, MEM_COMMIT, PAGE_READWRITE));
  VirtualFree(freed, 0, MEM_RELEASE);
  std::memset(reserved, 0x5A, page);

  struct Case {
    const char* what;
    const void* at;
    bool readable;
  };
  // With 4096-byte pages, a read at offset 4092 covers 4092 to 4095 and fits. One at 4094 would
  // need 4096 and 4097, which are not committed, so it must be refused as a whole.
  const Case cases[] = {
      {"committed", reserved, true},
      {"last four bytes of the region", reserved + page - 4, true},
      {"across the end of the region", reserved + page - 2, false},
      {"reserved only", reserved + page, false},
      {"guard page", guard, false},
      {"no access", noaccess, false},
      {"freed", freed, false},
      {"null", nullptr, false},
  };
  CheckedMemoryReader reader;
  for (const Case& c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(reader.Read(reinterpret_cast<uintptr_t>(c.at), &v, 4), c.readable) << c.what;
  }
  // The check itself did not trip the guard page.
  MEMORY_BASIC_INFORMATION mbi;
  VirtualQuery(guard, &mbi, sizeof mbi);
  // Windows clears PAGE_GUARD on the first access to such a page. The flag still being set shows
  // that the reader asked about the page without touching it.
  EXPECT_TRUE(mbi.Protect & PAGE_GUARD);
  VirtualFree(reserved, 0, MEM_RELEASE);
  VirtualFree(guard, 0, MEM_RELEASE);
  VirtualFree(noaccess, 0, MEM_RELEASE);
}

TEST(ProductLibrary, LoadsAgainstTheStandIn) {
  HMODULE product = LoadLibraryW(L"pixcatch.dll");
  ASSERT_NE(product, nullptr) << GetLastError();
  FreeLibrary(product);
}

}  // namespace
