#include "snapshot/PixcatchInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "errors/mylog.h"
#include "hosttools/faults/faults_hooks.h"
#include "hosttools/host/StandInHost.h"
#include "platform/env.h"
#include "snapshot/PicGrab.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"
#include "tests/harness/boundary.h"
#include "tests/snapshot/worker/interface_fixture.h"
#include "tests/support/camera.h"
#include "tests/support/faults.h"
#include "tests/support/text.h"

namespace {

class PixcatchInterfaceTest : public InterfaceFixture {};

TEST_F(PixcatchInterfaceTest, ReadsItsParametersAndStartsTheWorker) {
  Configure();
  host.int_own[3] = 0;
  host.int_own[4] = -5;
  iQV3ClientInterface* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), ierOk);
  TPixcatchInterface* obj = Object(1);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->FilePath, (folder / u"pictures") + platform::PathDelimiter());
  EXPECT_EQ(obj->URI, folder / u"camera.jpg");
  EXPECT_EQ(obj->BmpWidth, 0) << "a value the host has is taken unchecked";
  EXPECT_EQ(obj->BmpHeight, -5);
  EXPECT_TRUE(Exists(obj->FilePath)) << "the picture folder is created";
  EXPECT_EQ(LogName(), folder / u"own.log");
  intf->_Release();

  ExpectStartAndDestroyLines();
}

TEST_F(PixcatchInterfaceTest, WithoutParametersAnswers13AndStopsItsWorkerAgain) {
  ForgetPicGrabLibrary();
  ExpectRefused(ierBadInterfaceParameters);
  EXPECT_EQ(LoadedEntryPoints().getImageByURI, nullptr) << "the camera library is not loaded without a URI";
  EXPECT_TRUE(LogLines().empty()) << "no own log without parameter 0";
}

TEST_F(PixcatchInterfaceTest, DefaultsApplyOnlyWhereTheHostHasNoValue) {
  host.str_own[2] = CodePage(folder / u"camera.jpg");
  iQV3ClientInterface* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), ierOk);
  TPixcatchInterface* obj = Object(1);
  EXPECT_EQ(obj->FilePath, platform::ProgramFolder());
  EXPECT_EQ(obj->BmpWidth, 100);
  EXPECT_EQ(obj->BmpHeight, 100);
  intf->_Release();
}

TEST_F(PixcatchInterfaceTest, ALaterObjectWithoutLogNameSwitchesTheLogOff) {
  Configure();
  iQV3ClientInterface* first = nullptr;
  ASSERT_EQ(Request(1, &first), ierOk);
  host.str_own.erase(0);
  iQV3ClientInterface* second = nullptr;
  ASSERT_EQ(Request(2, &second), ierOk);
  EXPECT_EQ(LogName(), u"");
  first->_Release();
  second->_Release();
  EXPECT_EQ(LogLines().size(), 1u) << "only the first start line";
}

TEST_F(PixcatchInterfaceTest, AnObjectThatNeverStartedStillLogsItsDestruction) {
  SetLogName(folder / u"own.log");
  host.int_sys["#SYS#CheckDBVersion"] = 89;
  int32_t version = CurrentInterfaceProtocolVersion;
  iQV3ServerInterface* server = nullptr;
  // No server interface here: the new object is destroyed before the error goes on.
  const harness::Raised raised = harness::CatchAtHost([&] { GetQV3ServerInterface(&version, &host, 1, &server); });
  EXPECT_TRUE(raised.raised);
  EXPECT_EQ(raised.message, u"Interface not supported");
  EXPECT_EQ(server, nullptr);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("> Destroy"), std::string::npos);
  EXPECT_NE(lines[1].find("< Destroy"), std::string::npos);
}

TEST_F(PixcatchInterfaceTest, ThePictureFolderEndsInOneDelimiter) {
  const std::u16string d(1, platform::PathDelimiter());
  const struct {
    std::u16string given, stored;
  } cases[] = {
      {folder / u"a", (folder / u"a") + d},
      {(folder / u"b") + d, (folder / u"b") + d},
      {u"", d},
  };
  Configure();
  int32_t number = 0;
  for (const auto& c : cases) {
    host.str_own[1] = CodePage(c.given);
    iQV3ClientInterface* intf = nullptr;
    ASSERT_EQ(Request(++number, &intf), ierOk);
    EXPECT_EQ(Object(number)->FilePath, c.stored);
    intf->_Release();
  }
}

TEST_F(PixcatchInterfaceTest, AStringParameterIsTakenToTheSizeToldAndNoFurther) {
  const struct {
    const char* what;
    bool size_in_chars;
  } cases[] = {
      {"128 bytes and no zero", false},
      {"256 bytes and a two-byte zero", true},  // a host that counts UTF-16 characters
  };
  Configure();
  host.str_own[2] = std::string(300, 'u');
  int32_t number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.str_own_size_in_chars = c.size_in_chars;
    host.ClearCalls();
    iQV3ClientInterface* intf = nullptr;
    ASSERT_EQ(Request(++number, &intf), ierOk);
    EXPECT_EQ(Object(number)->URI, std::u16string(128, u'u'));
    for (const hosttools::HostCall& ask : host.CallsTo(hosttools::kGetStrOwnParameter))
      EXPECT_EQ(ask.args.back(), 128) << "the size told";
    intf->_Release();
  }
}

TEST_F(PixcatchInterfaceTest, QueuesOnlySituation19) {
  Configure();
  iQV3ClientInterface* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), ierOk);
  iQV3CustDispInterface* disp = nullptr;
  ASSERT_EQ(intf->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&disp)), 0);
  const std::u16string bmp = Object(1)->FilePath + u"4464_18.bmp";
  const char16_t* xml = u"<a><Order visit=\"70000\" orderIdent=\"4660\"/></a>";
  disp->CustDispUpdate(18, xml);
  disp->CustDispUpdate(20, xml);
  disp->CustDispUpdate(19, nullptr);  // an empty text: reported, no picture
  ASSERT_TRUE(WaitUntil([] { return Reports().size() == 1; }));
  EXPECT_EQ(camera.Calls(), 0);
  disp->CustDispUpdate(19, xml);
  EXPECT_TRUE(WaitUntil([&] { return Exists(bmp); }));
  EXPECT_EQ(camera.Calls(), 1);
  disp->_Release();
  intf->_Release();
}

TEST_F(PixcatchInterfaceTest, AReleaseDuringACameraCallCountsTheTextsItDrops) {
  Configure();
  iQV3ClientInterface* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), ierOk);
  // Bursts are handled without shortening either wait.
  EXPECT_EQ(Object(1)->WaitMilliseconds, 60000u);
  EXPECT_EQ(Object(1)->StopPollMilliseconds, 100u);
  const std::u16string bmp = Object(1)->FilePath + u"1_0.bmp";
  iQV3CustDispInterface* disp = nullptr;
  ASSERT_EQ(intf->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&disp)), 0);
  camera.Hold(true);
  disp->CustDispUpdate(19, u"<a><Order visit=\"1\" orderIdent=\"0\"/></a>");
  ASSERT_TRUE(WaitUntil([&] { return camera.Waiting() == 1; }));
  disp->CustDispUpdate(19, u"<a><Order visit=\"2\" orderIdent=\"0\"/></a>");
  disp->CustDispUpdate(19, u"<a><Order visit=\"3\" orderIdent=\"0\"/></a>");
  disp->_Release();
  std::thread releaser([&] { intf->_Release(); });
  EXPECT_TRUE(WaitUntil([] { return LogLines().size() == 2; })) << "\"> Destroy\" is written";
  EXPECT_EQ(camera.Waiting(), 1) << "the release waits for the camera";
  camera.Hold(false);
  releaser.join();

  EXPECT_TRUE(Exists(bmp)) << "the text in hand is finished";
  EXPECT_EQ(camera.Calls(), 1);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find("> Destroy"), std::string::npos);
  EXPECT_EQ(lines[2], "2 queued texts dropped");
  EXPECT_NE(lines[3].find("< Destroy"), std::string::npos);
}

TEST_F(PixcatchInterfaceTest, APictureFolderWithLettersBeyondAsciiGetsItsPictures) {
  Configure();
  // Letters of the Western code page: the host can name them on every system.
  const std::u16string pictures = folder / u"Bilder \u00C5\u00E9\u00FC";
  host.str_own[1] = CodePage(pictures);
  iQV3ClientInterface* intf = nullptr;
  ASSERT_EQ(Request(1, &intf), ierOk);
  iQV3CustDispInterface* disp = nullptr;
  ASSERT_EQ(intf->QueryInterface(IID_iQV3CustDispInterface, reinterpret_cast<void**>(&disp)), 0);
  const std::u16string jpg = pictures + platform::PathDelimiter() + u"4464_18.jpg";
  const std::u16string bmp = pictures + platform::PathDelimiter() + u"4464_18.bmp";
  disp->CustDispUpdate(19, u"<a><Order visit=\"70000\" orderIdent=\"4660\"/></a>");
  EXPECT_TRUE(WaitUntil([&] { return Exists(bmp) && !Exists(jpg); }));
  disp->_Release();
  intf->_Release();
  EXPECT_EQ(camera.LastCall(), CodePage(folder / u"camera.jpg") + "|" + CodePage(jpg));
  EXPECT_TRUE(Reports().empty()) << Reports()[0];
  EXPECT_EQ(ReadFile(bmp).size(), 54u + 100 * 100 * 4);
}

TEST_F(PixcatchInterfaceTest, FillsTypeVersionAndDescriptionOnly) {
  tDLLInfo info;
  std::memset(&info, 0xAA, sizeof info);
  tDLLInfo before = info;
  InterfaceClass->FillDLLInfo(info);
  const auto* b = reinterpret_cast<const uint8_t*>(&before);
  const auto* a = reinterpret_cast<const uint8_t*>(&info);
  for (size_t i = 0; i < sizeof info; ++i) {
    const bool written = (i >= 8 && i <= 13) || (i >= 280 && i <= 298);
    if (!written) {
      EXPECT_EQ(a[i], b[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(info.DLLtype, 3);
  EXPECT_EQ(info.DLLVersion, 4);
  EXPECT_EQ(std::string(info.Description.Chars, info.Description.Length), "Pixcatch interface");
}

}  // namespace
