/*
 * Checks the rules that decide where a page's download ends up: a cleaned file name, the user's
 * download folder, and a free path inside it. The environment, the reading of user-dirs.dirs and
 * the test for existing files are passed in as functions, so no real folder is touched. The last
 * test covers which addresses count as page downloads.
 */
#include "weft/downloads.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace weft {
namespace {

TEST(SafeDownloadName, KeepsThePageNameInsideTheFolder) {
  // The last part after a slash or backslash is kept, then control characters, outer spaces and
  // leading dots go. When nothing is left the name becomes download: "sub/dir/" ends in a slash,
  // so its last part is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"bang-trang-3.png", "bang-trang-3.png"},
      {"Bảng trang 1.png", "Bảng trang 1.png"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.png", "evil.png"},
      {"sub/dir/", "download"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {"a\nb\x01\x7f.png", "ab.png"},
      {"  ...hidden.png  ", "hidden.png"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(safe_download_name(in), want) << in;
}

TEST(SafeDownloadName, CutsLongNamesOnACharacterAndKeepsTheExtension) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "ả";  // two bytes each
  name += ".png";
  std::string safe = safe_download_name(name);
  // The limit counts bytes, not characters, and includes the extension.
  EXPECT_LE(safe.size(), kDownloadNameMax);
  EXPECT_EQ(safe.substr(safe.size() - 4), ".png");
  std::string body = safe.substr(0, safe.size() - 4);
  // The letter takes three bytes in UTF-8, so a remainder would mean that the cut fell inside one.
  EXPECT_EQ(body.size() % 3, 0u) << "no broken UTF-8 sequence";
}

EnvLookup env_of(std::map<std::string, std::string> vars) {
  // The map is captured by value, so the lookup stays valid after env_of returns.
  return [vars](const std::string& k) -> std::optional<std::string> {
    auto it = vars.find(k);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DownloadsDir, FollowsUserDirsWithTheHomeFallback) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::optional<std::string> user_dirs;  // the file at <config>/user-dirs.dirs
    std::string config;                    // where it must be read
    const char* want;                      // nullptr: an error
  };
  const Case cases[] = {
      {"no file", {{"HOME", "/home/an"}}, std::nullopt, "/home/an/.config", "/home/an/Downloads"},
      {"home-relative", {{"HOME", "/home/an"}}, "XDG_DOWNLOAD_DIR=\"$HOME/Tải về\"\n", "/home/an/.config",
       "/home/an/Tải về"},
      {"absolute, own config folder", {{"HOME", "/home/an"}, {"XDG_CONFIG_HOME", "/cfg"}},
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/cfg", "/data/dl"},
      {"switched off means home", {{"HOME", "/home/an"}}, "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/an/.config",
       "/home/an"},
      {"climbing out is ignored", {{"HOME", "/home/an"}}, "XDG_DOWNLOAD_DIR=\"$HOME/../../tmp\"\n",
       "/home/an/.config", "/home/an/Downloads"},
      {"relative value ignored", {{"HOME", "/home/an"}}, "XDG_DOWNLOAD_DIR=\"dl\"\n", "/home/an/.config",
       "/home/an/Downloads"},
      {"no home", {}, std::nullopt, "", nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::path asked;
    // The reader notes which path it was asked for and returns the case's text; nullopt stands for
    // a missing file.
    auto got = downloads_dir(env_of(c.env), [&](const std::filesystem::path& p) {
      asked = p;
      return c.user_dirs;
    });
    if (!c.want) {
      EXPECT_FALSE(got) << c.what;
      continue;
    }
    ASSERT_TRUE(got) << c.what;
    // Paths compare part by part, and a trailing slash counts as a part, so "$HOME/" must come out
    // as /home/an without it.
    EXPECT_EQ(got.value(), std::filesystem::path(c.want)) << c.what;
    EXPECT_EQ(asked, std::filesystem::path(c.config) / "user-dirs.dirs") << c.what;
  }
}

TEST(FreeDownloadPath, NumbersATakenName) {
  std::set<std::filesystem::path> taken = {"/d/a.png", "/d/a (1).png", "/d/notes"};
  auto exists = [&](const std::filesystem::path& p) { return taken.count(p) > 0; };
  EXPECT_EQ(free_download_path("/d", "b.png", exists), "/d/b.png");
  // Both a.png and a (1).png are taken, so the number goes up to 2. It stands before the
  // extension, or at the end when there is none, as with notes.
  EXPECT_EQ(free_download_path("/d", "a.png", exists), "/d/a (2).png");
  EXPECT_EQ(free_download_path("/d", "notes", exists), "/d/notes (1)");
}

TEST(PageDownload, OnlyBlobUrls) {
  EXPECT_TRUE(is_page_download("blob:http://localhost:47872/4f1c"));
  EXPECT_FALSE(is_page_download("https://example.com/x.png"));
  EXPECT_FALSE(is_page_download("file:///etc/passwd"));
  EXPECT_FALSE(is_page_download("data:image/png;base64,AAAA"));
}

}  // namespace
}  // namespace weft
