// What only a POSIX system can show: a write that fails half way, and file
// names that are no valid UTF-8, also as the system code page writes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "frame/Exception.h"
#include "platform/env.h"
#include "snapshot/Main.h"
#include "snapshot/Purge.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"

namespace {

// The file size limit cuts the BMP file short: the partial file is removed
// and the JPEG stays.
TEST(PosixTest, AShortWriteLeavesNoPartialBmp) {
  ScratchFolder folder;
  const std::u16string jpeg = folder / u"1234_5.jpg", bmp = folder / u"1234_5.bmp";
  const Bytes data = EncodeJpeg(FlatPicture(8, 8, {1, 2, 3}));
  WriteFile(jpeg, data);
  WriteFile(bmp, {9});

  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::u16string message;
  try {
    ConvertJpegToBmp(jpeg, 100, 100);
  } catch (const Exception& e) {
    message = e.Message();
  }
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(message, u"Cannot create file \"" + bmp + u"\". " + platform::SystemErrorText(EFBIG));
  EXPECT_FALSE(Exists(bmp));
  EXPECT_EQ(ReadFile(jpeg), data);
}

// Such a name is listed as lone surrogates, does not match the pattern, and
// names the same file again.
TEST(PosixTest, NamesThatAreNoValidUtf8DoNotMatchButStayReachable) {
  ScratchFolder folder;
  const std::string native = std::filesystem::path(folder.Path()).string() + "\xFF" "1234_5.bmp";
  const int fd = open(native.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);

  DeleteOldFiles(folder.Path(), [] { return platform::LocalNow() + 1; });
  EXPECT_EQ(access(native.c_str(), F_OK), 0);

  std::vector<platform::FolderEntry> entries;
  uint32_t error = 0;
  ASSERT_TRUE(platform::ListFolder(folder.Path(), &entries, &error));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"\xDCFF" u"1234_5.bmp");
  EXPECT_TRUE(platform::RemoveFile(folder / entries[0].name, &error));
  EXPECT_NE(access(native.c_str(), F_OK), 0);
}

// Any letter, and a byte that is no UTF-8, in a folder this seam created:
// its 8-bit form, as the camera gets it, names a file in that folder.
TEST(PosixTest, TheSystemCodePageNamesWhatTheSeamCreated) {
  ScratchFolder folder;
  const std::u16string pictures = folder / (u"\u0141\u00E9\U0001F600 " + std::u16string(1, u'\xDCFF'));
  ASSERT_TRUE(platform::CreateFolders(pictures));
  const std::u16string jpg = pictures + u"/1_0.jpg";
  const std::string native = platform::ToSystemCodePage(jpg);
  EXPECT_EQ(platform::FromSystemCodePage(native), jpg);
  const int fd = open(native.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<platform::FolderEntry> entries;
  uint32_t error = 0;
  ASSERT_TRUE(platform::ListFolder(pictures + u"/", &entries, &error));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"1_0.jpg");
}

}  // namespace
