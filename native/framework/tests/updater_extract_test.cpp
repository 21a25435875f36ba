#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.hpp"
#include "updater_extract.hpp"
#include "updater_fixtures.hpp"

namespace weft::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::file;
using testing_support::make_tar;
using testing_support::TarEntry;
using testing_support::TempFolder;
using Type = TarEntry::Type;

std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every path under `root`, links not followed.
std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    out.insert(fs::relative(it->path(), root).string());
  return out;
}

TEST(ExtractTest, UnpacksFilesFoldersAndInsideLinks) {
  TempFolder tmp("weft-extract");
  fs::create_directory(tmp / "into");
  std::string tar = make_tar({
      {"./", Type::Dir, "", 0755},
      file("moravine-student", "#!/bin/sh\n", 04755),  // setuid is dropped
      {"lib", Type::Dir, "", 0700},
      file("lib/libx.so.1", "elf"),
      {"lib/libx.so", Type::Symlink, "libx.so.1"},
      {"share/icons/app.png", Type::File, "png"},  // parents made as needed
      {"share/icons/again.png", Type::Hardlink, "share/icons/app.png"},
      {"share/lib", Type::Symlink, "../lib"},      // climbs, but stays inside
      {"here", Type::Symlink, "."},
  });
  ASSERT_TRUE(extract_archive(bytes(tar), tmp / "into")) << "unpack";
  const fs::path into = tmp / "into";
  EXPECT_EQ(read(into / "moravine-student"), "#!/bin/sh\n");
  EXPECT_EQ(fs::status(into / "moravine-student").permissions() & fs::perms::mask, fs::perms(0755));
  EXPECT_EQ(read(into / "lib/libx.so"), "elf");
  EXPECT_EQ(read(into / "share/icons/again.png"), "png");
  EXPECT_EQ(fs::read_symlink(into / "share/lib"), "../lib");
  EXPECT_EQ(read(into / "share/lib/libx.so.1"), "elf");
}

TEST(ExtractTest, RefusesHostileArchives) {
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
    const char* error_part;
  } cases[] = {
      {"absolute path", {file("/tmp/evil", "x")}, "absolute"},
      {"dot-dot", {file("../evil", "x")}, "leads out"},
      {"dot-dot in the middle", {file("a/../../evil", "x")}, "leads out"},
      {"absolute link", {{"l", Type::Symlink, "/etc"}}, "outside"},
      {"link climbing out", {{"a/l", Type::Symlink, "../../etc"}}, "outside"},
      {"link climbing out at the top", {{"l", Type::Symlink, ".."}}, "outside"},
      {"link climbing after descending", {{"d", Type::Symlink, "."}, {"l", Type::Symlink, "d/../.."}}, "climbs after"},
      {"file written through a link", {{"d", Type::Symlink, "."}, file("d/x", "x")}, "beneath"},
      {"link replaced by a file", {{"d", Type::Symlink, "x"}, file("d", "x")}, "replaces"},
      {"hard link to a path outside", {{"h", Type::Hardlink, "/etc/passwd"}}, "absolute"},
      {"hard link climbing out", {{"h", Type::Hardlink, "../outside/secret"}}, "leads out"},
      {"hard link to no earlier file", {{"h", Type::Hardlink, "later"}, file("later", "x")}, "no earlier file"},
      {"special file", {{"fifo", Type::Fifo, ""}}, "special file"},
  };
  for (const auto& c : cases) {
    TempFolder tmp("weft-extract");
    fs::create_directory(tmp / "into");
    fs::create_directory(tmp / "outside");
    std::ofstream(tmp / "outside/secret") << "secret";
    std::string tar = make_tar(c.entries);
    auto r = extract_archive(bytes(tar), tmp / "into");
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    // Nothing outside the target: the test folder holds what it held.
    std::set<std::string> around = listing(tmp.path());
    std::erase_if(around, [](const std::string& p) { return p.starts_with("into/"); });
    EXPECT_EQ(around, (std::set<std::string>{"into", "outside", "outside/secret"})) << c.name;
    EXPECT_EQ(read(tmp / "outside/secret"), "secret") << c.name;
  }
}

TEST(ExtractTest, RefusesDamagedAndOversizedArchives) {
  const std::vector<TarEntry> two = {file("a", testing_support::noise(10'000)), file("b", testing_support::noise(10'000, 7))};
  const std::string good = make_tar(two);
  const std::string plain = make_tar(two, /*gzip=*/false);
  struct Case {
    const char* name;
    std::string archive;
    ExtractLimits limits;
    const char* error_part;
  } cases[] = {
      {"not an archive", "hello, this is not a tar", {}, "cannot be read"},
      {"cut short", plain.substr(0, plain.size() * 3 / 4), {}, "damaged"},
      {"cut short, compressed", good.substr(0, good.size() * 3 / 4), {}, "truncated"},
      {"empty", make_tar({}), {}, "empty"},
      {"contents past the limit", good, {.max_bytes = 15'000}, "limit"},
      {"too many entries", good, {.max_entries = 1}, "too many"},
  };
  for (const auto& c : cases) {
    TempFolder tmp("weft-extract");
    auto r = extract_archive(bytes(c.archive), tmp.path(), c.limits);
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
  }
}

}  // namespace
}  // namespace weft::updater
