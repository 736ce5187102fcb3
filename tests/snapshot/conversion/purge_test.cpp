// DeleteOldFiles on real folders, with a clock of the test's choosing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "snapshot/Main.h"
#include "snapshot/Purge.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/jpeg.h"

namespace {

namespace fs = std::filesystem;

// Times are counted in days, so an hour is 1/24 and a second 1/86400.
constexpr double kHour = 1.0 / 24, kSecond = 1.0 / 86400;

// Takes the time from ListFolder, in the same day count as the clocks given to DeleteOldFiles. A
// missing name fails the test and gives 0.
double LastWriteOf(const ScratchFolder& folder, const std::u16string& name) {
  std::vector<platform::FolderEntry> entries;
  uint32_t error = 0;
  EXPECT_TRUE(platform::ListFolder(folder.Path(), &entries, &error));
  for (const auto& e : entries) {
    if (e.name == name) return e.last_write;
  }
  ADD_FAILURE() << "not listed";
  return 0;
}

TEST(DeleteOldFilesTest, DeletesOldFilesWhoseNamesMatchThePicturePattern) {
  ScratchFolder folder;
  struct Case {
    const char16_t* name;
    bool deleted;
  } cases[] = {
      {u"1234_5.bmp", true},
      {u"1234_56.bmp", true},
      {u"12345678_1.bmp", true},
      {u"123456789_1.bmp", true},  // its last 8 digits match
      {u"x12345_7.bmp", true},
      {u"1234_5.bmp.BMP", true},      // the extension in any case
      {u"1234_5\u00E9bmp.bmp", true},  // "." takes the two bytes of one character
      {u"123_5.bmp", false},
      {u"1234_123.bmp", false},
      {u"4321_5.BMP", false},  // the pattern is case-sensitive
      {u"abc.bmp", false},
      {u"1234_5.bmpx", false},  // listed by its short name on Windows
      {u"1234_5.jpg", false},
  };
  for (const Case& c : cases) WriteFile(folder / c.name, {1});
  // A folder with a matching name: neither age nor name protects it, only its being a folder.
  fs::create_directory(fs::path(folder / u"2345_6.bmp"));
  WriteFile(folder / u"3456_7.bmp", {1});
  fs::permissions(fs::path(folder / u"3456_7.bmp"), fs::perms::owner_write, fs::perm_options::remove);

  // The clock is moved a day ahead instead of the files being dated back, so everything here
  // counts as old and only name, kind and permissions decide.
  const double later = platform::LocalNow() + 1;
  DeleteOldFiles(folder.Path(), [&] { return later; });

  for (const Case& c : cases) {
    // The name is converted because a char stream does not print char16_t text.
    EXPECT_EQ(Exists(folder / c.name), !c.deleted) << fs::path(std::u16string(c.name)).string();
  }
  EXPECT_TRUE(fs::is_directory(fs::path(folder / u"2345_6.bmp")));
  EXPECT_TRUE(Exists(folder / u"3456_7.bmp")) << "read-only";
}

// The limit itself still keeps the file: at exactly an hour it stays, one second later it goes.
// The negative age stands for a file dated an hour after the clock.
TEST(DeleteOldFilesTest, DeletesOnlyFilesMoreThanAnHourOld) {
  struct Case {
    double age;
    bool deleted;
  } cases[] = {{59 * 60 * kSecond, false}, {kHour, false}, {kHour + kSecond, true}, {-kHour, false}};
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteFile(folder / u"1234_5.bmp", {1});
    // The clock is set from the file's own time, so the age does not depend on how long the test
    // takes.
    const double now = LastWriteOf(folder, u"1234_5.bmp") + c.age;
    DeleteOldFiles(folder.Path(), [&] { return now; });
    EXPECT_EQ(Exists(folder / u"1234_5.bmp"), !c.deleted) << c.age * 86400 << " s";
  }
}

TEST(DeleteOldFilesTest, AFolderThatDoesNotExistIsNoFailure) {
  ScratchFolder folder;
  FaultsReset();
  DeleteOldFiles(folder / u"missing/", [] { return 1e6; });
  DeleteOldFiles(u"", [] { return 1e6; });
  // As after an empty folder: nothing made, nothing reported or logged.
  EXPECT_FALSE(Exists(folder / u"missing"));
  EXPECT_TRUE(FaultsCalls().empty());
}

TEST(DeleteOldFilesTest, TheWallClockAndFileTimesAgree) {
  ScratchFolder folder;
  WriteFile(folder / u"1234_5.bmp", {1});
  // If one side counted in UTC and the other in local time, they would differ by the zone's offset
  // and a new file could look hours old. A minute leaves room for a slow run.
  EXPECT_NEAR(platform::LocalNow(), LastWriteOf(folder, u"1234_5.bmp"), 60 * kSecond);
  // No clock is passed here, so the default one is put to the test: it must find the new file too
  // young.
  DeleteOldFiles(folder.Path());
  EXPECT_TRUE(Exists(folder / u"1234_5.bmp"));
}

// The entries found before a listing failed are purged like any others; the
// rest of the folder waits for the next purge.
TEST(DeleteOldFilesTest, AListingThatFailsPartWayStillPurgesWhatItListed) {
  ScratchFolder folder;
  const std::u16string names[] = {u"1234_5.bmp", u"1234_6.bmp", u"1234_7.bmp"};
  for (const auto& name : names) WriteFile(folder / name, {1});
  std::vector<platform::FolderEntry> all;
  uint32_t error = 0;
  // A real listing, taken while all three files exist, supplies the entries that the failing one
  // below hands out.
  ASSERT_TRUE(platform::ListFolder(folder.Path(), &all, &error));
  // Returns a copy: the deduced return type drops the reference, so it agrees with the empty entry
  // returned at the end.
  auto entry_of = [&](const std::u16string& name) {
    for (const auto& e : all) {
      if (e.name == name) return e;
    }
    ADD_FAILURE() << "not listed";
    return platform::FolderEntry{};
  };
  const double later = platform::LocalNow() + 1;
  int calls = 0;
  DeleteOldFiles(
      folder.Path(), [&] { return later; },
      [&](const std::u16string& path, std::vector<platform::FolderEntry>* entries, uint32_t* failure) {
        // Counted to show that a failed listing is not tried again within the same purge.
        ++calls;
        EXPECT_EQ(path, folder.Path());
        *entries = {entry_of(names[0]), entry_of(names[1])};
        *failure = 5;
        // Reports failure with two of the three entries already handed over; the third file
        // matches and is old too, so it can only survive by not being listed.
        return false;
      });
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Exists(folder / names[0]));
  EXPECT_FALSE(Exists(folder / names[1]));
  EXPECT_TRUE(Exists(folder / names[2])) << "never listed";
}

// Names arrive as UTF-16 and are searched as UTF-8. The full-width digit leaves only the three
// plain digits 234 before the underscore, too few, as with 123_5.bmp. A lone surrogate rules out
// the whole name, even when it follows a complete 1234_5.bmp.
TEST(PictureNamePatternTest, SearchesNamesAsUtf8) {
  const PictureNamePattern pattern;
  struct Case {
    std::u16string name;
    bool matches;
  } cases[] = {
      {u"1234_5.bmp", true},
      {u"1234_5\U0001F600bmp", true},  // one character, four bytes, two code units
      {u"\uFF11234_5.bmp", false},     // a full-width digit is no [0-9]
      {u"1234_5\xD800.bmp", false},    // a lone surrogate: no valid UTF-8
      {std::u16string(u"1234_5.bmp") + u'\xDC80', false},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern.Matches(c.name), c.matches) << c.name.size();
  // The extension check ignores case but needs the dot. It is separate from the pattern, which is
  // why 1234_5.bmp.BMP is purged while 4321_5.BMP is not.
  EXPECT_TRUE(HasBmpExtension(u"a.BmP"));
  EXPECT_FALSE(HasBmpExtension(u"bmp"));
}

}  // namespace
