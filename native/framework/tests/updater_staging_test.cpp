/*
 * Checks which entries beside an install folder count as leftovers of an update and when they may
 * be removed. A name must carry the install folder's own name and a suffix of six letters or
 * digits. InstallLock guards the cleanup: remove_leftovers takes a held lock, while
 * remove_leftovers_unless_installing does nothing if the lock is taken. DownloadFile picks names
 * that follow the same pattern.
 */
#include "updater_staging.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.hpp"
#include "updater_download_file.hpp"

namespace weft::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

TEST(StagingTest, OnlyTheNamesAnInstallMakesAreLeftovers) {
  struct Case {
    const char* name;
    bool leftover;
  } cases[] = {
      {".app.update-Ab12Cd", true},         // unpacked release
      {".app.update-Ab12Cd-old", true},     // the old folder moved aside
      {".app.download-zZ0099", true},       // the archive
      {".app.update-crashed", false},       // seven characters
      {".app.update-Ab12C", false},         // five
      {".app.update-Ab1_Cd", false},        // not a letter or digit
      {".app.update-Ab12Cd-new", false},
      {".app.update-Ab12Cd.tmp", false},
      {".app.download-Ab12Cd-old", false},  // downloads are never moved aside
      {".app.update-", false},
      {".app.other", false},
      {"app.update-Ab12Cd", false},
      {".app2.update-Ab12Cd", false},       // another install folder's
      {".ap.update-Ab12Cd", false},
      {"app", false},
  };
  // The install path ends in a slash, for which filename() is empty; the folder name must still
  // come out as app.
  for (const auto& c : cases)
    EXPECT_EQ(is_leftover_name(c.name, "/opt/x/app/"), c.leftover) << c.name;
}

TEST(StagingTest, OneInstallAtATimeAndNoCleanupUnderIt) {
  TempFolder tmp{"weft-staging"};
  const fs::path install = tmp / "app";
  fs::create_directory(install);
  fs::create_directories(tmp / ".app.update-Kr4sh1/lib");

  auto held = InstallLock::take(install);
  ASSERT_TRUE(held) << held.error();
  // Refused even within the same process, so the lock does not depend on who asks.
  auto second = InstallLock::take(install);
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find("another update"), std::string::npos) << second.error();
  EXPECT_TRUE(remove_leftovers_unless_installing(install).empty());
  EXPECT_TRUE(fs::exists(tmp / ".app.update-Kr4sh1"));
  EXPECT_EQ(remove_leftovers(install, held.value()), std::vector<fs::path>{tmp / ".app.update-Kr4sh1"});

  {
    // Takes the lock over and releases it at the closing brace; the moved-from held must not keep
    // it.
    InstallLock gone = std::move(held).value();
  }
  fs::create_directory(tmp / ".app.update-Kr4sh2");
  EXPECT_EQ(remove_leftovers_unless_installing(install), std::vector<fs::path>{tmp / ".app.update-Kr4sh2"});
  // Succeeds only if the cleanup above kept no lock.
  EXPECT_TRUE(InstallLock::take(install));
  EXPECT_TRUE(fs::exists(install));
}

TEST(StagingTest, TheDownloadFileIsPrivateAndGoesAway) {
  TempFolder tmp{"weft-staging"};
  const fs::path install = tmp / "app";
  fs::create_directory(install);
  // Kept outside the block to look for the file after its owner is gone.
  fs::path path;
  {
    auto f = DownloadFile::create(install);
    ASSERT_TRUE(f) << f.error();
    path = f->path();
    EXPECT_EQ(path.parent_path(), tmp.path());
    EXPECT_TRUE(is_leftover_name(path.filename().string(), install)) << path;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const unsigned char bytes[] = {1, 2, 3};
    ASSERT_TRUE(f->append(bytes));
    ASSERT_TRUE(f->append(bytes));
    EXPECT_EQ(f->size(), 6u);
    // Read while the file is still open: both appends of 3 bytes must already have reached it, not
    // wait in a buffer.
    EXPECT_EQ(fs::file_size(path), 6u);
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace weft::updater
