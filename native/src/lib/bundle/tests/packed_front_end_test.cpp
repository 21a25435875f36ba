// The table compiled into the executable against the build output it was
// packed from.
#include "bundle/packed_front_end.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bundle/serve.hpp"

namespace moravine::bundle {
namespace {

namespace fs = std::filesystem;

// The served files of the build: all but the build tool's records in .vite/.
std::map<std::string, fs::path> dist_files() {
  const fs::path root = MORAVINE_DIST_DIR;
  std::map<std::string, fs::path> files;
  // An entry named .vite is skipped at the top level only, since depth() is 0 just for direct
  // children of the root. Such a directory further down would be listed like any other.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it.depth() == 0 && it->is_directory() && it->path().filename() == ".vite") {
      it.disable_recursion_pending();
      continue;
    }
    // Keys take the form the table uses: a leading slash and forward slashes on every platform, so
    // assets/app.js under the root becomes "/assets/app.js".
    if (it->is_regular_file()) files.emplace("/" + it->path().lexically_relative(root).generic_string(), it->path());
  }
  return files;
}

weft::Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackedFrontEnd, HoldsEveryFileOfTheBuildByteForByte) {
  const AssetTable& table = packed_front_end();
  std::map<std::string, fs::path> files = dist_files();
  // Stops here if the build has no entry page, so an empty directory can't match an empty table.
  ASSERT_TRUE(files.count("/index.html"));

  std::vector<std::string> keys;
  for (const PackedAsset& a : table.entries()) keys.emplace_back(a.key);
  std::vector<std::string> expected;
  // The map yields its keys in sorted order, so the comparison below also demands that the table
  // lists its entries sorted by key, without duplicates.
  for (const auto& [key, path] : files) expected.push_back(key);
  ASSERT_EQ(keys, expected) << "the packed table is not the build in " << MORAVINE_DIST_DIR;

  std::size_t scripts = 0;
  for (const PackedAsset& a : table.entries()) {
    weft::Result<weft::Bytes> read = read_asset(a);
    ASSERT_TRUE(read.ok()) << read.error();
    // Comparing inside EXPECT_TRUE makes a mismatch print the key instead of two whole files.
    EXPECT_TRUE(*read == file_bytes(files.at(std::string(a.key)))) << a.key;
    fs::path ext = fs::path(std::string(a.key)).extension();
    scripts += ext == ".js" || ext == ".mjs";
  }
  EXPECT_EQ(table.script_hashes().size(), scripts);
  for (std::string_view h : table.script_hashes()) {
    EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("='")) << h;
  }
}

TEST(PackedFrontEnd, ServesTheEntryPageWithItsScriptHashes) {
  const AssetTable& table = packed_front_end();
  // The path is a route and not a file of the build, so the answer is the entry page, which
  // carries the policy.
  weft::ProtocolResponse r = serve_asset(table, Csp::parse("default-src 'self'"), "/lop/abc",
                                         ServeMode::AppProtocol);
  ASSERT_EQ(r.status, 200);
  const std::string& csp = r.headers.at("Content-Security-Policy");
  for (std::string_view h : table.script_hashes()) EXPECT_NE(csp.find(h), std::string::npos) << h;
}

}  // namespace
}  // namespace moravine::bundle
