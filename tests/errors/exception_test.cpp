// The exception family, the interfaced exception and the error-library
// exception, as C++ sees them (the binary slots are checked in abi_test).
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "errors/format.h"
#include "frame/Exception.h"
#include "frame/InterfacedException.h"
#include "frame/stdtypes.h"
#include "platform/tool_env.h"

namespace {

// The cast from void* is right only because the query was for this very interface; with several
// base classes, another one's pointer would lead to the wrong method table. On a refused query the
// expectation fails and null is returned.
IExceptionInfo* InfoOf(tInterfacedException& e) {
  void* p = nullptr;
  EXPECT_EQ(e.QueryInterface(IID_IExceptionInfo, &p), S_OK_);
  return static_cast<IExceptionInfo*>(p);
}

std::string NameOf(IExceptionInfo* info) {
  const uint8_t* p = info->ClassNamePtr();
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class EDerivedInterfaced : public tInterfacedException {
 public:
  EDerivedInterfaced() : tInterfacedException(u"derived") {}
  // Replaces the default code of -1, so the test can tell that a call through the interface
  // reaches the derived class.
  int32_t QV3_STDCALL GetErrorCode() override { return 42; }

 protected:
  const uint8_t* PrefixedClassName() const override { return kName.Prefixed(); }

 private:
  static constexpr PrefixedName kName{"EDerivedInterfaced"};
};

TEST(Exception, KeepsTheSystemErrorOfItsCreationAndTheAddressOfItsRaise) {
  platform::SetLastSystemError(1234);
  Exception e(u"boom");
  // Changing the thread's error after the constructor has run must not alter the 1234 that the
  // exception took at its creation.
  platform::SetLastSystemError(0);
  EXPECT_EQ(e.SystemError(), 1234u);
  EXPECT_EQ(e.RaiseAddress(), nullptr);

  const void* first = nullptr;
  const void* second = nullptr;
  for (int i = 0; i < 2; ++i) {
    try {
      // Leaves the try block on the first pass, so the next line runs on the second one alone. The
      // two raises thus come from different places in the code and must report different
      // addresses.
      if (i == 0) Raise(Exception(u"one"));
      Raise(EAbort());
    } catch (const Exception& caught) {
      (i == 0 ? first : second) = caught.RaiseAddress();
    }
  }
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);  // two raise sites, two addresses
}

// A handler sees three groups: the family's own exceptions, standard ones presented as members
// with a matching class name and text, and foreign values such as 42, which are being handled but
// are not members.
TEST(Exception, HandlersSeeStandardExceptionsAsMembersOfTheFamily) {
  struct Case {
    void (*thrower)();
    bool member;
    std::u16string message;
    std::string class_name;
    uint32_t system_error;  // 77 the thrown object's own, 5 the fallback
  };
  const std::vector<Case> cases = {
      {[] { Raise(Exception(u"plain")); }, true, u"plain", "Exception", 77},
      {[] { Raise(EAbort()); }, true, u"Operation aborted", "EAbort", 77},
      {[] { throw std::bad_alloc(); }, true, u"Out of memory", "EOutOfMemory", 5},
      {[] { throw std::runtime_error("disk gone"); }, true, u"disk gone", "Exception", 5},
      {[] { throw 42; }, false, u"", "", 5},
  };
  for (const Case& c : cases) {
    bool handling = false;
    bool member = false;
    try {
      platform::SetLastSystemError(77);
      c.thrower();
    } catch (...) {
      const HandledException handled;
      handling = handled.Handling();
      member = static_cast<bool>(handled);
      if (handled) {
        EXPECT_EQ(handled->Message(), c.message);
        EXPECT_EQ(std::string(handled->ClassName()), c.class_name);
      }
      // Objects without a system error of their own get the fallback 5 and not the thread's 77, so
      // the caller decides what is reported for them.
      EXPECT_EQ(handled.SystemError(5), c.system_error) << c.class_name;
    }
    EXPECT_TRUE(handling);
    EXPECT_EQ(member, c.member);
  }
  // Outside a catch block there is nothing to inspect, which is a valid state: the object is false
  // and answers the fallback.
  const HandledException outside;
  EXPECT_FALSE(outside.Handling());
  EXPECT_FALSE(outside);
  EXPECT_EQ(outside.SystemError(5), 5u);
}

TEST(InterfacedException, AnswersCodeMessageAndClassNameWithoutCounting) {
  tInterfacedException plain(u"plain text");
  IExceptionInfo* info = InfoOf(plain);
  ASSERT_NE(info, nullptr);
  // Releases twice for each reference taken. A real count would drop to zero in the first round;
  // here the answer stays 1 and the object on the stack survives.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(info->_AddRef(), 1u);
    EXPECT_EQ(info->_Release(), 1u);
    EXPECT_EQ(info->_Release(), 1u);
  }
  EXPECT_EQ(info->GetErrorCode(), -1);
  EXPECT_EQ(info->GetErrorMessage(), plain.Message().c_str());  // not a copy
  EXPECT_EQ(NameOf(info), "tInterfacedException");
  EXPECT_EQ(std::string(plain.ClassName()), "tInterfacedException");

  tInterfacedException empty(u"");
  const char16_t* text = InfoOf(empty)->GetErrorMessage();
  // An empty message still gives a pointer to a terminator, so callers of the interface may read
  // the text without a null check.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], u'\0');

  EDerivedInterfaced derived;
  IExceptionInfo* dinfo = InfoOf(derived);
  EXPECT_EQ(dinfo->GetErrorCode(), 42);
  EXPECT_EQ(NameOf(dinfo), "EDerivedInterfaced");
  EXPECT_STREQ(derived.ClassName(), "EDerivedInterfaced");
  EXPECT_STREQ(ProcessErrorException(1, u"").ClassName(), "ProcessErrorException");
}

TEST(InterfacedException, QueryInterfaceAnswersOnlyDeclaredInterfaces) {
  ProcessErrorException pe(7, u"x");
  tInterfacedException plain(u"p");
  const TGUID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  struct Case {
    tInterfacedException* e;
    TGUID iid;
    bool answered;
  };
  const Case cases[] = {
      {&plain, IID_IExceptionInfo, true}, {&plain, IID_IInterface, true},
      {&plain, IID_IExceptionParam, false}, {&plain, unknown, false},
      {&pe, IID_IExceptionInfo, true}, {&pe, IID_IExceptionParam, true},
      {&pe, unknown, false},
  };
  for (const Case& c : cases) {
    // Starts as a non-null value, so a refusal that left the output untouched would be caught by
    // the check below.
    void* out = reinterpret_cast<void*>(1);
    const int32_t hr = c.e->QueryInterface(c.iid, &out);
    EXPECT_EQ(hr, c.answered ? S_OK_ : E_NOINTERFACE_);
    EXPECT_EQ(out != nullptr, c.answered);
  }
  // Asked through IExceptionParam, the answer is the same object's.
  void* param = nullptr;
  ASSERT_EQ(pe.QueryInterface(IID_IExceptionParam, &param), S_OK_);
  void* info = nullptr;
  // `param` has to be cast back to IExceptionParam, the interface it was asked for, before it is
  // used. The query through it must lead to the same object's IExceptionInfo.
  ASSERT_EQ(static_cast<IExceptionParam*>(param)->QueryInterface(IID_IExceptionInfo, &info), S_OK_);
  EXPECT_EQ(info, static_cast<IExceptionInfo*>(&pe));
  EXPECT_EQ(static_cast<IExceptionParam*>(param)->_Release(), 1u);
}

TEST(ErrorMessageForException, TagsTheTextUnlessItStartsWithTheMarker) {
  struct Case {
    int32_t code;
    std::u16string mes;
    std::u16string message;
  };
  // The marker counts as the first character alone: in the case with A before it, it stays in the
  // text and the tag is added. Percent signs pass unchanged, so the message must not be used as a
  // format pattern.
  const Case cases[] = {
      {101, u"Disk full", u"ZELERR(101):Disk full"},
      {-1, u"", u"ZELERR(-1):"},
      {7, u"\x01Ready", u"Ready"},
      {7, u"\x01", u""},
      {3, u"A\x01" u"B", u"ZELERR(3):A\x01" u"B"},
      {5, u"100% sure", u"ZELERR(5):100% sure"},
      {5, u"%s %d %", u"ZELERR(5):%s %d %"},
      {INT32_MIN, u"low", u"ZELERR(-2147483648):low"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorMessageForException(c.code, c.mes), c.message);
    // Runs the same table through the constructor, so the exception's message and the text seen
    // through the interface cannot drift from what the function builds.
    ProcessErrorException e(c.code, c.mes);
    EXPECT_EQ(e.Message(), c.message);
    IExceptionInfo* info = InfoOf(e);
    EXPECT_EQ(info->GetErrorCode(), c.code);
    EXPECT_EQ(std::u16string(info->GetErrorMessage()), c.message);
    EXPECT_EQ(NameOf(info), "ProcessErrorException");
  }
}

// %s takes a text, %d an integer and %% gives one percent sign; a missing or mismatched argument
// throws, while surplus ones are ignored. Inserted text is not scanned again, so the argument "%d"
// comes out as it is.
TEST(FormatText, FillsTextsAndIntegersAndRejectsMisfits) {
  struct Case {
    std::u16string pattern;
    FormatArgs args;
    std::u16string result;  // empty: EFormatError
  };
  const std::vector<Case> cases = {
      {u"Error at procedure %s: (%d) %s", {u"abc", 7, u"timeout"}, u"Error at procedure abc: (7) timeout"},
      {u"100%% of %s", {u"%d"}, u"100% of %d"},
      {u"%d", {INT32_MIN}, u"-2147483648"},
      {u"left over", {1, u"x"}, u"left over"},
      {u"%s", {}, u""},
      {u"%d", {u"text"}, u""},
      {u"%s", {5}, u""},
      {u"%x", {5}, u""},
      {u"trailing %", {}, u""},
  };
  for (const Case& c : cases) {
    // An empty result stands for the exception, so this table cannot describe a pattern that
    // validly yields an empty text.
    if (c.result.empty()) {
      EXPECT_THROW(FormatText(c.pattern, c.args), EFormatError);
    } else {
      EXPECT_EQ(FormatText(c.pattern, c.args), c.result);
    }
  }
}

// ---- Ownership of the attachments -------------------------------------------

std::vector<uintptr_t> freed_blocks;
// Notes the handle instead of releasing it, which lets the tests use invented numbers such as
// 0x100. FreeParamMem is a plain function pointer with no room for a context, hence the list
// outside the fixture.
void CountFree(uintptr_t handle) { freed_blocks.push_back(handle); }

// Counts its own destruction in an int that must outlive it. The exception deletes it as a
// TPersistent, so the count relies on the virtual destructor.
struct Counted : TPersistent {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  int* deaths_;
};

class Ownership : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ProcessErrorException::FreeParamMem;
    ProcessErrorException::FreeParamMem = CountFree;
    freed_blocks.clear();
  }
  // The hook is static and shared by all ProcessErrorException objects, so the saved function must
  // go back or later tests would no longer free real blocks.
  void TearDown() override { ProcessErrorException::FreeParamMem = saved_; }
  void (*saved_)(uintptr_t) = nullptr;
  int deaths = 0;
};

TEST_F(Ownership, TheExceptionFreesWhatItHoldsOnce) {
  { ProcessErrorException e(1, u""); }
  EXPECT_TRUE(freed_blocks.empty());

  {
    ProcessErrorException e(1, u"", new Counted(&deaths));
    e.SetParamMem(0x100);
    // Setting a new handle just overwrites the old one, which stays the caller's to free. At the
    // end of the block the list therefore holds 0x200 and not 0x100.
    e.SetParamMem(0x200);  // the first is not freed here
    e.SetParamSize(9);
    EXPECT_TRUE(freed_blocks.empty());
  }
  EXPECT_EQ(freed_blocks, std::vector<uintptr_t>{0x200});
  EXPECT_EQ(deaths, 1);
}

TEST_F(Ownership, SetParamObjFreesTheBlockAndReplacesTheObject) {
  ProcessErrorException e(1, u"");
  Counted* first = new Counted(&deaths);
  e.SetParamObj(first);
  e.SetParamMem(0x300);
  e.SetParamSize(12);

  // Passing the object already held must not delete it, or the exception would keep a dangling
  // pointer. The memory block is freed and its handle cleared all the same.
  e.SetParamObj(first);  // the same object stays held
  EXPECT_EQ(e.ParamObj(), first);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(freed_blocks, std::vector<uintptr_t>{0x300});
  EXPECT_EQ(e.ParamMem, 0u);

  e.SetParamMem(0x400);
  e.SetParamObj(nullptr);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(e.ParamObj(), nullptr);
  EXPECT_EQ(e.ParamMem, 0u);
  // Replacing the object clears the handle but leaves the size, so ParamSize means something only
  // while ParamMem is not 0.
  EXPECT_EQ(e.ParamSize, 12);
  EXPECT_EQ(freed_blocks, (std::vector<uintptr_t>{0x300, 0x400}));
}

TEST_F(Ownership, SetParamObjWithAnotherObjectFreesTheOldOneOnce) {
  int new_deaths = 0;
  Counted* second = new Counted(&new_deaths);
  {
    ProcessErrorException e(1, u"", new Counted(&deaths));
    // Ownership changes hands here: the old object dies at once, and the new one belongs to the
    // exception, whose destructor deletes it at the end of the block.
    e.SetParamObj(second);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(new_deaths, 0);
    EXPECT_EQ(e.ParamObj(), second);
  }
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(new_deaths, 1);
  EXPECT_TRUE(freed_blocks.empty());
}

TEST_F(Ownership, CopiesAndRaisesNeverFreeTwice) {
  {
    ProcessErrorException original(1, u"m", new Counted(&deaths));
    original.SetParamMem(0x500);
    // A copy takes the message but neither the block nor the object, while a move takes them away
    // from the source. Three exceptions are destroyed at the end of this block, yet 0x500 is freed
    // once.
    ProcessErrorException copy(original);
    EXPECT_EQ(copy.ParamMem, 0u);
    EXPECT_EQ(copy.ParamObj(), nullptr);
    EXPECT_EQ(copy.Message(), original.Message());
    ProcessErrorException moved(std::move(original));
    EXPECT_EQ(moved.ParamMem, 0x500u);
  }
  EXPECT_EQ(freed_blocks, std::vector<uintptr_t>{0x500});
  EXPECT_EQ(deaths, 1);

  freed_blocks.clear();
  try {
    ProcessErrorException e(2, u"r", new Counted(&deaths));
    e.SetParamMem(0x600);
    // The move leaves the local exception empty, so its destruction during the unwinding frees
    // nothing. The thrown object holds the block until the outer handler ends, and the checks
    // after it then find one free.
    Raise(std::move(e));
  } catch (ProcessErrorException& caught) {
    EXPECT_EQ(caught.ParamMem, 0x600u);
    try {
      // Works on the same object because both handlers catch by reference; catching by value would
      // make a copy, which carries no attachments.
      throw;  // a rethrow is the same object
    } catch (ProcessErrorException& again) {
      EXPECT_EQ(&again, &caught);
    }
  }
  EXPECT_EQ(freed_blocks, std::vector<uintptr_t>{0x600});
  EXPECT_EQ(deaths, 2);
}

TEST(IExceptionParam, ReadsAndWritesWithoutFreeing) {
  ProcessErrorException e(1, u"");
  void* p = nullptr;
  ASSERT_EQ(e.QueryInterface(IID_IExceptionParam, &p), S_OK_);
  auto* param = static_cast<IExceptionParam*>(p);
  // The size is signed and stored as given, so a negative number comes back unchanged both through
  // the interface and from the field.
  param->SetParamSize(-5);
  EXPECT_EQ(param->GetParamSize(), -5);
  EXPECT_EQ(e.ParamSize, -5);
  EXPECT_EQ(param->GetParamMem(), 0u);
  EXPECT_EQ(param->_AddRef(), 1u);
  EXPECT_EQ(param->_Release(), 1u);
  EXPECT_EQ(param->_Release(), 1u);
  EXPECT_EQ(e.ErrorCode, 1);  // still alive
}

}  // namespace
