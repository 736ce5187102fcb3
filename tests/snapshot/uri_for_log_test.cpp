// UriForLog and CameraFailureLine: what the log may show of a camera URI and
// of the camera library's text about it.
#include "snapshot/UriForLog.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/support/text.h"

namespace {

struct Logged {
  std::u16string uri, logged;
};

void ExpectLogged(std::initializer_list<Logged> cases) {
  for (const Logged& c : cases) EXPECT_EQ(UriForLog(c.uri), c.logged) << Ascii(c.uri);
}

TEST(UriForLog, HidesThePasswordOfTheUserInformation) {
  ExpectLogged({
      {u"http://admin:secret@camera.local/snap.jpg", u"http://admin:***@camera.local/snap.jpg"},
      {u"rtsp://admin:pa/ss?x#y@10.0.0.1:554/still", u"rtsp://admin:***@10.0.0.1:554/still"},
      {u"http://admin:p@ss@camera.local/", u"http://admin:***@camera.local/"},
      {u"admin:secret@10.0.0.1/snap", u"admin:***@10.0.0.1/snap"},
      {u"http://admin@camera.local/snap.jpg", u"http://admin@camera.local/snap.jpg"},
      {u"http://camera.local:8080/snap.jpg", u"http://camera.local:8080/snap.jpg"},
      {u"file:///C:/pictures/sample.jpg", u"file:///C:/pictures/sample.jpg"},
      {u"C:\\pictures\\sample.jpg", u"C:\\pictures\\sample.jpg"},
      {u"", u""},
  });
}

TEST(UriForLog, KeepsHostPortAndPathWhenTheAtSignComesAfterTheAuthority) {
  ExpectLogged({
      {u"http://cam:8080/snap?email=a@b.c", u"http://cam:8080/snap?email=a@b.c"},
      {u"http://cam/people/a@b.c/snap.jpg", u"http://cam/people/a@b.c/snap.jpg"},
      {u"http://[fe80::1]:8080/snap#a@b", u"http://[fe80::1]:8080/snap#a@b"},
      {u"C:\\pictures\\a@b.jpg", u"C:\\pictures\\a@b.jpg"},
      {u"http://admin:s3cr3t@cam:8080/snap?email=a@b.c", u"http://admin:***@cam:8080/snap?email=a@b.c"},
      // A password with "/" in it and an "@" in the query: no secret leaks,
      // even though the host is lost.
      {u"http://admin:pa/ss@cam/snap?email=a@b.c", u"http://admin:***@b.c"},
      {u"http://admin:pa\\ss@cam/snap", u"http://admin:***@cam/snap"},
      {u"http://admin:@cam/snap", u"http://admin:***@cam/snap"},
  });
}

TEST(UriForLog, HidesTheValuesOfCredentialParameters) {
  ExpectLogged({
      {u"http://192.0.2.10/snapshot.cgi?user=admin&pwd=s3cr3t", u"http://192.0.2.10/snapshot.cgi?user=admin&pwd=***"},
      {u"http://cam/snap?PassWord=x&size=2&Token=abc;api_key=k#sig=f",
       u"http://cam/snap?PassWord=***&size=2&Token=***;api_key=***#sig=***"},
      {u"http://cam/snap?p%77d=s3cr3t&pwd=&auth", u"http://cam/snap?p%77d=***&pwd=***&auth"},
      {u"http://cam/snap?passport=1&keys=2&author=3&pwd2=4", u"http://cam/snap?passport=1&keys=2&author=3&pwd2=4"},
      {u"http://u:p@cam/snap?key=k1=k2&x=1", u"http://u:***@cam/snap?key=***&x=1"},
      {u"http://cam/snap.cgi;user=admin;pwd=s3cr3t", u"http://cam/snap.cgi;user=admin;pwd=***"},
  });
}

// The camera's text may repeat the URI whole, in part, decoded or encoded.
TEST(CameraFailureLine, CarriesNoSecretOfTheUri) {
  const struct {
    std::u16string uri, text, line;
  } cases[] = {
      {u"http://192.0.2.10/snapshot.cgi?user=admin&pwd=s3cr3t", u"401 for http://192.0.2.10/snapshot.cgi?user=admin&pwd=s3cr3t",
       u"(5) 401 for http://192.0.2.10/snapshot.cgi?user=admin&pwd=***"},
      {u"file:////admin:s3cr3t@cam/x.jpg", u"Cannot read picture //admin:s3cr3t@cam/x.jpg",
       u"(5) Cannot read picture //admin:***@cam/x.jpg"},
      {u"http://admin:s3cr3t@cam/x.jpg", u"login admin/s3cr3t refused; again: s3cr3t",
       u"(5) login admin/*** refused; again: ***"},
      // Percent-encoded in the URI, decoded by the camera, and the other way round.
      {u"http://admin:p%40ss%20w@cam/", u"user admin, password p@ss w", u"(5) user admin, password ***"},
      {u"http://cam/?token=a/b+c", u"bad token a%2Fb%2Bc or a%2fb%2bc, a/b c", u"(5) bad token *** or ***, ***"},
      {u"http://admin:pa/ss?x#y@cam/", u"rejected pa/ss?x#y", u"(5) rejected ***"},
      // Short secrets only as whole words: the rest of the text stays readable.
      {u"http://admin:e@cam/snap", u"Cannot reach http://admin:e@cam/snap: e refused",
       u"(5) Cannot reach http://admin:***@cam/snap: *** refused"},
      {u"http://cam/snap?pw=401", u"HTTP 401 (pw=401)", u"(5) HTTP *** (pw=***)"},
      {u"http://cam/snap?pw=40", u"HTTP 401 (pw=40)", u"(5) HTTP 401 (pw=***)"},
      // Nothing secret: the text as given.
      {u"http://admin:@cam/snap?pwd=", u"empty password for admin", u"(5) empty password for admin"},
      {u"http://cam:8080/snap?email=a@b.c", u"Cannot reach cam:8080 for a@b.c", u"(5) Cannot reach cam:8080 for a@b.c"},
  };
  for (const auto& c : cases) {
    const std::u16string line = CameraFailureLine(c.uri, u"C:\\pictures\\1_0.jpg", 5, c.text);
    EXPECT_EQ(line, u"Error at procedure getImageByURI(" + UriForLog(c.uri) + u", C:\\pictures\\1_0.jpg): " + c.line)
        << Ascii(c.uri);
  }
}

}  // namespace
