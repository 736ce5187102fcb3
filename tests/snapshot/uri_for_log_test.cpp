#include "snapshot/UriForLog.h"

#include <gtest/gtest.h>

TEST(UriForLog, HidesThePasswordOfTheUserInformation) {
  const struct {
    std::u16string uri, logged;
  } cases[] = {
      {u"http://admin:secret@camera.local/snap.jpg", u"http://admin:***@camera.local/snap.jpg"},
      {u"rtsp://admin:pa/ss?x#y@10.0.0.1:554/still", u"rtsp://admin:***@10.0.0.1:554/still"},
      {u"http://admin:p@ss@camera.local/", u"http://admin:***@camera.local/"},
      {u"admin:secret@10.0.0.1/snap", u"admin:***@10.0.0.1/snap"},
      {u"http://admin@camera.local/snap.jpg", u"http://admin@camera.local/snap.jpg"},
      {u"http://camera.local:8080/snap.jpg", u"http://camera.local:8080/snap.jpg"},
      {u"file:///C:/pictures/sample.jpg", u"file:///C:/pictures/sample.jpg"},
      {u"C:\\pictures\\sample.jpg", u"C:\\pictures\\sample.jpg"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(UriForLog(c.uri), c.logged) << std::string(c.uri.begin(), c.uri.end());
}
