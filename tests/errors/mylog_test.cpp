// Progress lines and error lines as the stand-in faults32 receives them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "errors/mylog.h"
#include "platform/tool_env.h"
#include "tests/support/faults.h"
#include "tests/harness/code_page.h"

namespace {

class LogTest : public FaultsTest {
 protected:
  void SetUp() override {
    FaultsTest::SetUp();
    SetLogName(u"");
  }
  void TearDown() override {
    SetLogName(u"");
    FaultsTest::TearDown();
  }
  // The text of every call, in order, as "entry:type:text".
  static std::vector<std::string> Trace() {
    std::vector<std::string> out;
    for (const FaultsCall& c : Calls()) {
      std::string line = std::to_string(c.entry) + ":" + std::to_string(c.log_type) + ":" + c.text;
      if (c.entry == feSetLogFileInfo)
        line += ":" + std::to_string(c.param1) + ":" + std::to_string(c.param2);
      out.push_back(line);
    }
    return out;
  }
  static std::string SetName(const std::string& name) { return "5:4:" + name + ":1048576:65536"; }
  static std::string Line(const std::string& text) { return "4:4:" + text; }
};

TEST_F(LogTest, NothingAtAllWhileTheNameIsEmpty) {
  EXPECT_NO_THROW(Log(u"a finished line"));
  EXPECT_NO_THROW(Log(u"%d %s", {u"mismatch"}));
  EXPECT_EQ(FaultsCallCount(), 0);
}

TEST_F(LogTest, EveryLineSetsTheFileFirst) {
  SetLogName(u"C:\\logs\\pix.log");
  Log(u"Error at procedure %s: (%d) %s", {u"abc", 7, u"timeout"});
  Log(u"50% done %s");  // finished text: unchanged
  SetLogName(u"other.log");
  Log(u"next");
  const std::u16string with_nul(u"ab\0cd", 5);
  Log(with_nul);
  const harness::CodePageCase letter = harness::LetterOutsideWesternCodePage();
  Log(letter.text);  // in the code page: its default character where it has no such letter
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         SetName("C:\\logs\\pix.log"), Line("Error at procedure abc: (7) timeout"),
                         SetName("C:\\logs\\pix.log"), Line("50% done %s"),
                         SetName("other.log"), Line("next"),
                         SetName("other.log"), Line("ab"),
                         SetName("other.log"), Line(letter.bytes),
                     }))
      << letter.what;
}

TEST_F(LogTest, LongNamesAreCutAndLongLinesAreNot) {
  SetLogName(std::u16string(300, u'n'));
  const std::u16string line(1000, u'l');
  Log(line);
  EXPECT_EQ(Trace(), (std::vector<std::string>{SetName(std::string(255, 'n')), Line(std::string(1000, 'l'))}));
}

TEST_F(LogTest, AMisfitPatternRaisesAfterTheFileIsSetAndWritesNoLine) {
  SetLogName(u"pix.log");
  EXPECT_THROW(Log(u"%d", {u"text"}), EFormatError);
  EXPECT_EQ(Trace(), std::vector<std::string>{SetName("pix.log")});
}

TEST_F(LogTest, ConcurrentWritersNeverSeeATornName) {
  const std::u16string a(200, u'a'), b(200, u'b');
  SetLogName(a);
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int i = 0; !stop; ++i) SetLogName(i % 2 ? a : b);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 250; ++i) Log(u"writer %d line %d", {t, i});
    });
  for (auto& w : writers) w.join();
  stop = true;
  changer.join();

  const auto names = CallsOf(feSetLogFileInfo);
  EXPECT_EQ(names.size(), 1000u);
  EXPECT_EQ(CallsOf(feOutStringToLog).size(), 1000u);
  for (const FaultsCall& c : names) {
    const std::string name = c.text;
    ASSERT_TRUE(name == std::string(200, 'a') || name == std::string(200, 'b')) << name;
  }
}

class WriteExceptionTest : public LogTest {
 protected:
  static std::string Reported() { return Text(OnlyReport().ErrorMessage); }
};

TEST_F(WriteExceptionTest, BothFormsReportThePrefixedLineWithCode101) {
  WriteException(u"Library %s not loaded: %s", {u"x.dll", u"gone"});
  EXPECT_EQ(+OnlyReport().Code, 101);
  EXPECT_EQ(Reported(), "Pixcatch interface: Library x.dll not loaded: gone");
  EXPECT_TRUE(CallsOf(feSetLogFileInfo).empty());  // no log name needed

  struct Case {
    std::u16string message, stage;
    std::string line;
  };
  const Case cases[] = {
      {u"Out of memory", u"Bitmap Scale", "Pixcatch interface: Bitmap Scale: Out of memory"},
      {u"50% done", u"Scale", "Pixcatch interface: Scale: 50% done"},
      {u"%s %d", u"100%", "Pixcatch interface: 100%: %s %d"},
      {u"cut\0here", u"Nul", "Pixcatch interface: Nul: cut"},
  };
  for (const Case& c : cases) {
    FaultsReset();
    const std::u16string message = c.message == u"cut" ? std::u16string(u"cut\0here", 8) : c.message;
    EXPECT_NO_THROW(WriteException(Exception(message), c.stage));
    EXPECT_EQ(Reported(), c.line);
  }
}

TEST_F(WriteExceptionTest, TheLineIsCutAt255BytesAndAtItsFirstNul) {
  WriteException(u"%s", {std::u16string(300, u'z')});
  const std::string prefix = "Pixcatch interface: ";
  EXPECT_EQ(Reported(), prefix + std::string(255 - prefix.size(), 'z'));

  FaultsReset();
  WriteException(u"%s", {std::u16string(u"front\0back", 10)});
  EXPECT_EQ(Reported(), prefix + "front");
}

TEST_F(WriteExceptionTest, AMisfitPatternReportsNothing) {
  EXPECT_THROW(WriteException(u"%s and %s", {u"one"}), EFormatError);
  EXPECT_EQ(FaultsCallCount(), 0);
}

TEST_F(WriteExceptionTest, CarriesTheLastSystemErrorOfItsCall) {
  platform::SetLastSystemError(77);
  WriteException(u"plain", {});
  EXPECT_EQ(+OnlyReport().WinErr, 77u);
}

TEST_F(WriteExceptionTest, InsideAHandlerTheStageFormCarriesTheExceptionsOwnError) {
  const void* raised_at = nullptr;
  try {
    platform::SetLastSystemError(321);
    Raise(Exception(u"disk gone"));
  } catch (const Exception& e) {
    raised_at = e.RaiseAddress();
    platform::SetLastSystemError(1);
    WriteException(e, u"Save");
  }
  const tNewErrorInfo r = OnlyReport();
  EXPECT_EQ(+r.WinErr, 321u);
  EXPECT_EQ(+r.ErrAddr, raised_at);
  EXPECT_EQ(Text(r.ErrorMessage), "Pixcatch interface: Save: disk gone");
  EXPECT_EQ(Text(r.ExceptionText), "disk gone");
}

TEST_F(WriteExceptionTest, ARaiseOfTheErrorLibraryReachesTheCaller) {
  FaultsRaiseWhen("camera", 12, "No camera");
  try {
    Raise(Exception(u"camera offline"));
  } catch (const Exception& e) {
    try {
      WriteException(e, u"Camera");
      ADD_FAILURE() << "no raise";
    } catch (const ProcessErrorException& raised) {
      EXPECT_EQ(raised.ErrorCode, 12);
      EXPECT_EQ(raised.Message(), u"ZELERR(12):No camera");
    }
  }
  const auto reports = CallsOf(feProcessErrorRec);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Text(reports[0].report.ErrorMessage), "Pixcatch interface: Camera: camera offline");
}

}  // namespace
