#include "snapshot/SenderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "errors/mylog.h"
#include "hosttools/faults/faults_hooks.h"
#include "platform/env.h"
#include "snapshot/PicGrab.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"
#include "tests/support/camera.h"
#include "tests/support/faults.h"
#include "tests/support/text.h"

namespace {

constexpr double kHour = 1.0 / 24;
constexpr double kSecond = kHour / 3600;

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Order(int32_t visit, int32_t orderIdent) {
  return Utf16("<a><Order visit=\"" + std::to_string(visit) + "\" orderIdent=\"" + std::to_string(orderIdent) +
               "\"/></a>");
}

class SenderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultsReset();
    camera.Reset();
    ASSERT_TRUE(LoadPicGrabLibrary());
    owner.FilePath = folder.Path();
    owner.URI = folder / u"camera.jpg";
    owner.BmpWidth = 100;
    owner.BmpHeight = 100;
    WriteFile(owner.URI, EncodeJpeg(FlatPicture(64, 48, {200, 100, 50})));
    SetLogName(folder / u"own.log");
  }
  void TearDown() override {
    SetLogName(u"");
    camera.Reset();
  }

  void Start() { sender = std::make_unique<TSenderThread>(owner); }
  // Starts with the camera holding the call for visit 1, then queues the
  // given visits behind it; false when the camera never got the call.
  bool StartBehindAHeldCall(std::initializer_list<int32_t> queued) {
    camera.Hold(true);
    Start();
    sender->Append(Order(1, 0));
    if (!WaitUntil([&] { return camera.Waiting() == 1; })) return false;
    for (const int32_t visit : queued) sender->Append(Order(visit, 0));
    return true;
  }
  void Stop() {
    sender->Stop(5);
    sender.reset();
  }
  // A bitmap named like an hour-old picture, to see whether a purge ran.
  std::u16string PlantOldPicture() {
    const std::u16string path = folder / u"1234_5.bmp";
    WriteFile(path, Bytes{'B', 'M'});
    return path;
  }

  // The bitmap of a text with this visit and order 0.
  std::u16string Bitmap(int visit) const { return folder / Utf16(std::to_string(visit) + "_0.bmp"); }

  ScratchFolder folder;
  SenderSettings owner;
  Camera camera;
  std::unique_ptr<TSenderThread> sender;
};

TEST_F(SenderThreadTest, ConvertsTheCameraPictureNamedAfterVisitAndOrder) {
  Start();
  sender->Append(Order(70000, 4660));
  const std::u16string bmp = folder / u"4464_18.bmp", jpg = folder / u"4464_18.jpg";
  ASSERT_TRUE(WaitUntil([&] { return Exists(bmp) && !Exists(jpg); }));
  Stop();

  EXPECT_EQ(camera.LastCall(), CodePage(owner.URI) + "|" + CodePage(jpg));
  const Bytes file = ReadFile(bmp);
  ASSERT_EQ(file.size(), 54u + 100 * 100 * 4);
  EXPECT_EQ(file[18], 100);  // width
  EXPECT_EQ(file[22], 100);  // height
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SenderThreadTest, CameraFailureIsLoggedThenPurgesAndFailsTheConversion) {
  owner.URI = u"http://admin:secret@camera.local/snap.jpg";
  const double later = platform::LocalNow() + 2 * kHour;
  owner.Now = [later] { return later; };
  const std::u16string old = PlantOldPicture();
  camera.Fail(5, "camera offline");
  Start();
  sender->Append(Order(1, 0x200));
  ASSERT_TRUE(WaitUntil([] { return Reports().size() == 1; }));
  Stop();

  const std::string jpg = CodePage(folder / u"1_2.jpg");
  // The camera gets the URI as configured; the log shows no password.
  EXPECT_EQ(camera.LastCall(), "http://admin:secret@camera.local/snap.jpg|" + jpg);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Error at procedure getImageByURI(http://admin:***@camera.local/snap.jpg, " +
                                                 jpg + "): (5) camera offline"});
  EXPECT_FALSE(Exists(old)) << "the first readable text purges";
  const std::string start = "Pixcatch interface: Bitmap Scale: Cannot open file \"" + jpg + "\". ";
  EXPECT_EQ(Reports()[0].compare(0, start.size(), start), 0) << Reports()[0];
  // The report carries the exception being handled: its text and where it was raised.
  const std::vector<FaultsCall> reports = FaultsCallsOf(feProcessErrorRec);
  ASSERT_FALSE(reports.empty());
  const FaultsCall& call = reports.front();
  const void* raised_at = call.report.ErrAddr;  // a copy: the record is packed
  const int text_length = call.report.ExceptionText.Length;
  EXPECT_NE(raised_at, nullptr);
  EXPECT_GT(text_length, 0);
}

TEST_F(SenderThreadTest, TheCameraFailureLineCarriesNoSecretOfTheUri) {
  const std::string uri = "http://admin:s3cr3t@cam.invalid:8080/snapshot.cgi?user=admin&pwd=t0ps3cr3t";
  owner.URI = Utf16(uri);
  camera.Fail(7, ("Cannot read picture " + uri + " (password s3cr3t refused)").c_str());
  Start();
  sender->Append(Order(1, 0));
  ASSERT_TRUE(WaitUntil([] { return Reports().size() == 1; }));
  Stop();

  const std::string jpg = CodePage(folder / u"1_0.jpg");
  EXPECT_EQ(camera.LastCall(), uri + "|" + jpg);
  const std::string logged = "http://admin:***@cam.invalid:8080/snapshot.cgi?user=admin&pwd=***";
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Error at procedure getImageByURI(" + logged + ", " + jpg +
                                                 "): (7) Cannot read picture " + logged + " (password *** refused)"});
  for (const std::string& line : Reports()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST_F(SenderThreadTest, AnErrorTextLongerThanItsSizeIsReadOnlyToThatSize) {
  camera.Fail(5, "unused");
  camera.ErrorLength(1500);  // told 1025, writes 1500 and a zero
  Start();
  sender->Append(Order(1, 0));
  ASSERT_TRUE(WaitUntil([] { return Reports().size() == 1; }));
  Stop();
  const std::string jpg = CodePage(folder / u"1_0.jpg");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Error at procedure getImageByURI(" + CodePage(owner.URI) + ", " +
                                                 jpg + "): (5) " + std::string(1025, 'e')});
}

TEST_F(SenderThreadTest, WithoutAnOwnLogTheReportIsTheOnlyTraceOfACameraFailure) {
  SetLogName(u"");
  camera.Fail(5, "camera offline");
  Start();
  sender->Append(Order(1, 0));
  ASSERT_TRUE(WaitUntil([] { return Reports().size() == 1; }));
  Stop();
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Reports()[0].rfind("Pixcatch interface: Bitmap Scale: ", 0), 0u);
}

TEST_F(SenderThreadTest, AMessageThatCannotBeReadIsReportedAndLost) {
  const struct {
    const char16_t* xml;
    std::string report;
  } cases[] = {
      {u"<b><Order visit=\"1\" orderIdent=\"2\"/></b>", "Pixcatch interface: TSenderThread.Execute: Node \"a\" not found"},
      {u"", "Pixcatch interface: TSenderThread.Execute: Could not convert variant of type (Null) into type (Integer)"},
      {u"<a><Order orderIdent=\"2\"/></a>",
       "Pixcatch interface: TSenderThread.Execute: Could not convert variant of type (Null) into type (Integer)"},
  };
  const double later = platform::LocalNow() + 2 * kHour;
  owner.Now = [later] { return later; };
  const std::u16string old = PlantOldPicture();
  Start();
  size_t expected = 0;
  for (const auto& c : cases) {
    sender->Append(c.xml);
    ++expected;
    ASSERT_TRUE(WaitUntil([&] { return Reports().size() == expected; }));
    EXPECT_EQ(Reports().back(), c.report);
  }
  Stop();
  EXPECT_EQ(camera.Calls(), 0);
  EXPECT_TRUE(Exists(old)) << "an unreadable text never purges";
}

TEST_F(SenderThreadTest, PurgesWhenMoreThanAnHourHasPassedSinceTheLastPurge) {
  // The clock runs two hours ahead, so every planted picture counts as old.
  std::atomic<double> clock{platform::LocalNow() + 2 * kHour};
  owner.Now = [&clock] { return clock.load(); };
  Start();
  int visit = 0;
  auto handle = [&] {
    ++visit;  // under 1000: converted pictures do not match the purge pattern
    sender->Append(Order(visit, 0));
    return WaitUntil([&] { return Exists(Bitmap(visit)); });
  };
  const double start = clock.load();
  const struct {
    double at;
    bool purges;
  } steps[] = {
      {start, true},                                  // the first text always purges
      {start + 59 * 60 * kSecond, false},             // 59 minutes after that purge
      {start + kHour + kSecond, true},                // an hour and a second
      {start + kHour + kSecond - 24 * kHour, false},  // the clock set back a day
      {start + 2 * kHour + 2 * kSecond, true},        // past the last purge by more than an hour
  };
  for (const auto& step : steps) {
    clock = step.at;
    const std::u16string old = PlantOldPicture();
    ASSERT_TRUE(handle());
    EXPECT_EQ(!Exists(old), step.purges) << "at step of visit " << visit;
  }
  Stop();
}

TEST_F(SenderThreadTest, TextsQueuedWhileBusyFollowInOrderWithoutWaiting) {
  ASSERT_EQ(owner.WaitMilliseconds, 60000u) << "a time-out would show as a minute's delay";
  // The worker reads its clock once the camera has answered for a text, so
  // what the camera saw last at each reading is the order of the texts.
  std::vector<std::string> order;
  owner.Now = [&] {
    const std::string call = camera.LastCall();
    if (order.empty() || order.back() != call) order.push_back(call);
    return platform::LocalNow();
  };
  ASSERT_TRUE(StartBehindAHeldCall({2, 3, 4}));
  camera.Hold(false);
  // Their signals collapsed into one; each text still gets its own cycle.
  EXPECT_TRUE(WaitUntil([&] { return Exists(Bitmap(2)) && Exists(Bitmap(3)) && Exists(Bitmap(4)); },
                        std::chrono::seconds(20)));
  // A stop that ends a wait still handles the text queued at that moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sender->Append(Order(5, 0));
  Stop();
  EXPECT_TRUE(Exists(Bitmap(1)));
  EXPECT_TRUE(Exists(Bitmap(5)));
  EXPECT_EQ(camera.Calls(), 5);
  std::vector<std::string> expected;
  for (int visit = 1; visit <= 5; ++visit)
    expected.push_back(CodePage(owner.URI) + "|" + CodePage(folder / Utf16(std::to_string(visit) + "_0.jpg")));
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(LogLines().empty()) << "nothing was dropped";
}

TEST_F(SenderThreadTest, StopsWhenIdle) {
  Start();
  Stop();
  EXPECT_EQ(camera.Calls(), 0);
}

TEST_F(SenderThreadTest, StopDuringACameraCallFinishesThatTextAndDropsTheRest) {
  ASSERT_TRUE(StartBehindAHeldCall({2, 3}));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    sender->Stop(5);
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(stopped.load()) << "the stop waits for the text in hand";
  camera.Hold(false);
  stopper.join();
  sender.reset();
  EXPECT_TRUE(Exists(Bitmap(1)));
  EXPECT_FALSE(Exists(Bitmap(2)));
  EXPECT_FALSE(Exists(Bitmap(3)));
  EXPECT_EQ(camera.Calls(), 1);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"2 queued texts dropped"});
}

TEST_F(SenderThreadTest, ARaiseOutOfTheLastReportEndsTheLoopButNotTheStop) {
  FaultsRaiseWhen("TSenderThread.Execute", 7, "raised by the error library");
  Start();
  sender->Append(u"<b/>");
  ASSERT_TRUE(WaitUntil([&] { return sender->HasLeftLoop(); }));
  sender->Append(Order(1, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Stop();
  EXPECT_EQ(camera.Calls(), 0) << "no text is handled after the loop ended";
}

TEST_F(SenderThreadTest, WithoutCameraEntryPointsTheCameraStageFailsClearly) {
  ForgetPicGrabLibrary();
  Start();
  sender->Append(Order(1, 0));
  ASSERT_TRUE(WaitUntil([] { return Reports().size() == 2; }));
  Stop();
  const std::string jpg = CodePage(folder / u"1_0.jpg");
  EXPECT_EQ(Reports()[0], "Pixcatch interface: GetImage " + jpg + ": The camera library is not loaded");
  EXPECT_EQ(Reports()[1].rfind("Pixcatch interface: Bitmap Scale: Cannot open file", 0), 0u);
}

}  // namespace
