/*
 * Checks how a staged release takes the place of the install folder and what remains when that
 * fails. make_staging_dir clears earlier leftovers and creates an empty folder beside the install;
 * swap_in then exchanges the two or, where that is unsupported, renames twice. SwapOps holds these
 * operations as replaceable functions, so the tests can return an errno at a chosen point. Folders
 * starts with "old" installed and "new" staged, so file contents show which folder ended up where.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "temp_folder.hpp"
#include "updater_swap.hpp"

namespace weft::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Folders {
  TempFolder tmp{"weft-swap"};
  fs::path install = tmp / "app";
  fs::path staged;
  Folders() {
    fs::create_directory(install);
    std::ofstream(install / "version") << "old";
    auto s = make_staging_dir(install);
    // Throws because the fatal gtest assertions cannot be used in a constructor.
    if (!s) throw std::runtime_error(s.error());
    staged = s.value();
    std::ofstream(staged / "version") << "new";
  }
};

TEST(SwapTest, StagingFolderLiesBesideTheInstallFolder) {
  Folders f;
  EXPECT_EQ(f.staged.parent_path(), f.install.parent_path());
  EXPECT_TRUE(f.staged.filename().string().starts_with(".app.update-")) << f.staged;
}

TEST(SwapTest, LeftoversOfAnInterruptedInstallAreRemoved) {
  Folders f;
  fs::create_directories(f.tmp / ".app.update-Kr4sh1/lib");
  fs::create_directories(f.tmp / ".app.update-Kr4sh1-old/lib");  // moved aside by the swap
  fs::create_directory(f.tmp / ".app.other");  // not ours
  fs::create_directory(f.tmp / "app.update-x");
  fs::create_directory(f.tmp / ".app.update-crashed");  // not a name mkdtemp makes
  std::ofstream(f.tmp / ".app.download-Ab12Cd") << "the running install's download";
  // Folders has already made one staging folder, so this second call must clear that one too. It
  // leaves downloads alone, as the archive of the current install may be among them.
  auto next = make_staging_dir(f.install);
  ASSERT_TRUE(next) << next.error();
  EXPECT_FALSE(fs::exists(f.tmp / ".app.update-Kr4sh1"));
  EXPECT_FALSE(fs::exists(f.tmp / ".app.update-Kr4sh1-old"));
  EXPECT_FALSE(fs::exists(f.staged));  // an earlier staging of the same kind
  EXPECT_TRUE(fs::exists(f.tmp / ".app.other"));
  EXPECT_TRUE(fs::exists(f.tmp / "app.update-x"));
  EXPECT_TRUE(fs::exists(f.tmp / ".app.update-crashed"));
  EXPECT_TRUE(fs::exists(f.tmp / ".app.download-Ab12Cd"));
  EXPECT_TRUE(fs::exists(f.install / "version"));
  EXPECT_TRUE(fs::is_empty(next.value()));
}

TEST(SwapTest, PutsTheNewFolderInPlace) {
  // The atomic exchange, then the rename pair where the exchange is not there.
  SwapOps no_exchange = system_swap_ops();
  // EINVAL stands for an exchange that is not supported, which makes swap_in fall back to
  // renaming.
  no_exchange.exchange = [](const fs::path&, const fs::path&) { return EINVAL; };
  struct Case {
    const char* name;
    SwapOps ops;
  } cases[] = {{"exchange", system_swap_ops()}, {"rename pair", no_exchange}};
  for (const auto& c : cases) {
    Folders f;
    auto old = swap_in(f.staged, f.install, c.ops);
    ASSERT_TRUE(old) << c.name << ": " << old.error();
    EXPECT_EQ(read(f.install / "version"), "new") << c.name;
    // The returned path is where the old folder now lies, whichever way was taken.
    EXPECT_EQ(read(old.value() / "version"), "old") << c.name;
    EXPECT_NE(old.value(), f.install) << c.name;
  }
}

TEST(SwapTest, AFailedSwapLeavesTheOldFolderInPlace) {
  SwapOps exchange_fails = system_swap_ops();
  // EACCES is a refusal, not a lack of support. The real rename is still in place, so a wrong
  // fallback would succeed and fail this test.
  exchange_fails.exchange = [](const fs::path&, const fs::path&) { return EACCES; };
  // The first rename (old aside) works, the second (new in) fails: rolled back.
  SwapOps second_rename_fails = system_swap_ops();
  second_rename_fails.exchange = [](const fs::path&, const fs::path&) { return EINVAL; };
  auto real_rename = system_swap_ops().rename;
  // Shared, because copying SwapOps into the table copies the lambda, and the copies must count
  // together. Call 1 moves the old folder aside, call 2 fails with EXDEV, and call 3 can then
  // really move the old folder back.
  auto calls = std::make_shared<int>(0);
  second_rename_fails.rename = [real_rename, calls](const fs::path& a, const fs::path& b) {
    return ++*calls == 2 ? EXDEV : real_rename(a, b);
  };
  SwapOps first_rename_fails = system_swap_ops();
  first_rename_fails.exchange = [](const fs::path&, const fs::path&) { return ENOSYS; };
  // Fails before anything has moved, so there is nothing to roll back.
  first_rename_fails.rename = [](const fs::path&, const fs::path&) { return EBUSY; };
  struct Case {
    const char* name;
    SwapOps ops;
  } cases[] = {{"exchange refused", exchange_fails},
               {"new folder cannot move in", second_rename_fails},
               {"old folder cannot move aside", first_rename_fails}};
  for (const auto& c : cases) {
    Folders f;
    auto r = swap_in(f.staged, f.install, c.ops);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(read(f.install / "version"), "old") << c.name;
    // The staged folder must survive a failure as well, complete and at its own path.
    EXPECT_EQ(read(f.staged / "version"), "new") << c.name;
  }
}

TEST(SwapTest, NoInstallFolderYet) {
  Folders f;
  fs::remove_all(f.install);
  auto old = swap_in(f.staged, f.install);
  ASSERT_TRUE(old) << old.error();
  // An empty path tells the caller that there was no old folder to move aside.
  EXPECT_TRUE(old.value().empty());
  EXPECT_EQ(read(f.install / "version"), "new");
}

}  // namespace
}  // namespace weft::updater
