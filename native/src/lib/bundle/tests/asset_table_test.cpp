/*
 * Checks how request paths find entries, how packed streams decode or are refused, and which type
 * a path gets. Each group runs a list of cases through one call and prints the failing case with
 * the message. The tables and assets only hold views, so the front end or case that owns the bytes
 * has to stay alive while they are used.
 */
#include "bundle/asset_table.hpp"

#include <gtest/gtest.h>

#include "bundle/content_type.hpp"
#include "fake_front_end.hpp"

namespace moravine::bundle {
namespace {

using testing::brotli;
using testing::FakeFrontEnd;
using testing::text;

TEST(AssetTable, ResolvesInLookupOrder) {
  FakeFrontEnd front;  // added out of order: the table sorts
  front.add("/intro/index.html", "intro folder")
      .add("/guide", "guide file")
      .add("/index.html", "entry")
      .add("/guide.html", "guide page")
      .add("/assets/app.js", "app")
      .add("/intro.html", "intro page")
      .add("/guide/index.html", "guide folder")
      .add("/docs/index.html", "docs folder")
      .add("/about.html", "about");
  // Points into the keys and streams that `front` keeps, so `front` must outlive it.
  AssetTable table = front.table();
  struct Case {
    const char* path;
    const char* key;
  };
  // "/guide" exists as a plain file, as .html and as a folder, "/intro" only as the last two, and
  // "/docs" only as a folder, so each step of the lookup is the one that answers in some case.
  const Case cases[] = {
      {"/assets/app.js", "/assets/app.js"},
      {"/index.html", "/index.html"},
      // the path itself, then .html, then /index.html
      {"/guide", "/guide"},
      {"/intro", "/intro.html"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      // routes of the app and unknown files get the entry page
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/lop/abc", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/about.html/", "/index.html"},
      // query and fragment are not part of the file
      {"/about?tab=1", "/about.html"},
      {"/assets/app.js#top", "/assets/app.js"},
      {"/assets/app.js?v=2#top", "/assets/app.js"},
      {"/?next=/about", "/index.html"},
      {"about", "/about.html"},
  };
  for (const Case& c : cases) {
    const PackedAsset* hit = table.resolve(c.path);
    // Stops the test on a miss, because the next line reads through `hit`.
    ASSERT_NE(hit, nullptr) << c.path;
    EXPECT_EQ(hit->key, c.key) << c.path;
  }
  // find matches whole keys only: resolve answered "/lop/abc" with the entry page above, yet it is
  // no key of the table.
  EXPECT_EQ(table.find("/guide/"), nullptr);
  EXPECT_EQ(table.find("/lop/abc"), nullptr);
}

// Takes away the last fallback. A file asked for by its exact key is still found, but an app route
// gets nullptr, which serve_asset turns into a 404.
TEST(AssetTable, WithoutEntryPageUnknownPathsFindNothing) {
  FakeFrontEnd front;
  front.add("/assets/app.js", "app");
  AssetTable table = front.table();
  EXPECT_EQ(table.resolve("/"), nullptr);
  EXPECT_EQ(table.resolve("/lop/abc"), nullptr);
  EXPECT_NE(table.resolve("/assets/app.js"), nullptr);
}

TEST(ReadAsset, DecodesEveryTimeToTheRecordedBytes) {
  // One repeated letter packs into a tiny stream, so the decoded size is far larger than the
  // input. The empty text covers the other end, where a recorded size of 0 is correct.
  const std::string big(100000, 'x');
  const std::string_view contents[] = {"", "<!doctype html>", big};
  for (std::string_view content : contents) {
    FakeFrontEnd front;
    front.add("/f", content);
    AssetTable table = front.table();
    // The second round shows that reading leaves the packed bytes as they were.
    for (int round = 0; round < 2; ++round) {
      weft::Result<weft::Bytes> read = read_asset(*table.find("/f"));
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(text(*read), content);
    }
  }
}

TEST(ReadAsset, RefusesBrokenStreams) {
  // The accented letter takes several bytes in UTF-8, so plain.size() counts bytes, the same unit
  // as plain_size.
  const std::string plain = "console.log('hello, lớp 6A');";
  const weft::Bytes good = brotli(plain);
  // A complete valid stream plus one byte: the text would decode to the right size, so only
  // noticing the unread input can refuse it.
  weft::Bytes trailing = good;
  trailing.push_back(0);
  // Brotli has no checksum: a changed byte inside the data may decode to other
  // bytes of the same length. What breaks the stream or its length is caught.
  struct Case {
    const char* what;
    weft::Bytes packed;
    std::size_t plain_size;
  };
  // From the third case on, each one changes just one thing about a good asset, either the stream
  // or the recorded size, so a refusal can be traced to that change. One byte off in either
  // direction is enough.
  const Case cases[] = {
      {"not brotli", weft::Bytes{'h', 'e', 'l', 'l', 'o'}, 5},
      {"empty stream", {}, plain.size()},
      {"truncated", weft::Bytes(good.begin(), good.end() - 3), plain.size()},
      {"bytes after the stream", trailing, plain.size()},
      {"decodes longer than recorded", good, plain.size() - 1},
      {"decodes shorter than recorded", good, plain.size() + 1},
      {"recorded as empty", good, 0},
  };
  for (const Case& c : cases) {
    // The span looks into the case's own bytes, which live as long as `cases`. No table is needed,
    // as read_asset works on the entry alone.
    PackedAsset asset{"/f", c.packed, c.plain_size};
    weft::Result<weft::Bytes> read = read_asset(asset);
    EXPECT_FALSE(read.ok()) << c.what;
  }
}

TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Only the last extension counts: "index-abc.js.map" is typed as a map, and "archive.tar.gz" is
  // looked up as "gz", which has no row and falls to the default.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/worker.mjs", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/lang/vi.json", "application/json"},
      {"/assets/index-abc.js.map", "application/json"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/logo.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.jpeg", "image/jpeg"},
      {"/a.gif", "image/gif"},
      {"/a.webp", "image/webp"},
      {"/favicon.ico", "image/x-icon"},
      {"/board/core_bg.wasm", "application/wasm"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/fonts/a.woff", "font/woff"},
      {"/fonts/a.ttf", "font/ttf"},
      {"/fonts/a.otf", "font/otf"},
      {"/cmaps/UniGB-UCS2-H.bcmap", "application/octet-stream"},
      {"/fonts/a.pfb", "application/x-font-type1"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      // case of the extension does not matter
      {"/LOGO.PNG", "image/png"},
      {"/Index.HTML", "text/html; charset=utf-8"},
      // unknown, missing, or a dot only in a folder name
      {"/data.bin", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/LICENSE", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
  };
  // The result is a string_view, so this compares the text and not the addresses of two literals.
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace moravine::bundle
