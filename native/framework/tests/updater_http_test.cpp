/*
 * Checks which URLs the updater accepts and how http_get reports statuses, lengths, limits and
 * refusals. get() sends one request to a loopback RawHttpServer and gathers the answer, the body
 * and the length passed with each chunk in a Got, which the table test compares with its row. The
 * refusing receiver needs its own request, because the one in get() accepts what it is given.
 * Tests that expect an answer set release to false, since the server is reached over plain http.
 */
#include <gtest/gtest.h>

#include "updater_fixtures.hpp"
#include "updater_http.hpp"

namespace weft::updater {
namespace {

using testing_support::RawHttpServer;

TEST(UpdaterUrlTest, SchemesByBuild) {
  struct Case {
    const char* url;
    bool release;
    // The same loopback URL is listed with both values of release, and only false allows it.
    bool allowed;
  } cases[] = {
      {"https://updates.example.vn/desktop.json", true, true},
      {"http://updates.example.vn/desktop.json", true, false},
      {"http://127.0.0.1:8080/desktop.json", true, false},  // release builds: https even on loopback
      {"http://127.0.0.1:8080/desktop.json", false, true},
      {"http://localhost:8080/desktop.json", false, true},
      {"http://[::1]:8080/desktop.json", false, true},
      {"https://updates.example.vn/desktop.json", false, true},
      {"http://updates.example.vn/desktop.json", false, false},
      {"http://127.0.0.1@updates.example.vn/x", false, false},  // user info hides the real host
      {"file:///etc/passwd", false, false},
      {"ftp://127.0.0.1/x", false, false},
      {"desktop.json", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allowed(c.url, c.release).ok(), c.allowed) << c.url << " release=" << c.release;
}

struct Got {
  // Starts as an error, so a Got that no request filled in cannot pass for a success.
  Result<HttpAnswer> answer = Err{"not run"};
  std::string body;
  // One entry per call of the receiver, which shows whether the announced length stays the same
  // through a transfer.
  std::vector<std::optional<std::uint64_t>> lengths;
};

Got get(const RawHttpServer& server, const std::string& path, std::uint64_t max = 1 << 20, bool release = false) {
  HttpRequest req;
  req.url = server.url(path);
  req.release = release;
  req.max_bytes = max;
  Got g;
  // The receiver holds the local g by reference, so it is valid only while http_get runs.
  g.answer = http_get(req, [&](std::span<const unsigned char> d, std::optional<std::uint64_t> length) {
    g.body.append(reinterpret_cast<const char*>(d.data()), d.size());
    g.lengths.push_back(length);
    return Result<void>();
  });
  return g;
}

TEST(UpdaterHttpTest, AnswersAndFailures) {
  const std::string body(100'000, 'z');
  // The handler refers to body, which is declared first and so outlives the server.
  RawHttpServer server([&](const std::string& path, const std::string&) -> RawHttpServer::Reply {
    if (path == "/sized") return RawHttpServer::ok(body);
    if (path == "/unsized") return RawHttpServer::ok_unsized(body);
    if (path == "/empty") return RawHttpServer::ok("");
    if (path == "/500") return RawHttpServer::status(500, "server fault");
    // Announces 1000 bytes but sends 13 and closes, so the transfer must fail although the status
    // was 200.
    if (path == "/truncated")
      return {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly a little"};
    // The row for this path expects the length of /sized, 100,000, not the 0 announced by the
    // redirect itself.
    if (path == "/moved") return {"HTTP/1.1 302 Found\r\nLocation: /sized\r\nContent-Length: 0\r\n\r\n"};
    return RawHttpServer::status(404);
  });

  struct Case {
    const char* path;
    std::uint64_t max;
    bool ok;
    long status;
    std::optional<std::uint64_t> length;
    std::size_t body_size;
    // An empty string is found in every text, so a failing row with "" accepts whatever the error
    // says.
    const char* error_part;
  } cases[] = {
      {"/sized", 1 << 20, true, 200, 100'000, 100'000, ""},
      {"/unsized", 1 << 20, true, 200, std::nullopt, 100'000, ""},
      {"/empty", 1 << 20, true, 200, 0, 0, ""},
      {"/moved", 1 << 20, true, 200, 100'000, 100'000, ""},
      // Other statuses end the transfer; their bodies are not handed over.
      {"/500", 1 << 20, true, 500, std::nullopt, 0, ""},
      {"/nothing", 1 << 20, true, 404, std::nullopt, 0, ""},
      {"/truncated", 1 << 20, false, 0, std::nullopt, 0, ""},
      // The limit: an announced length over it fails before any byte is handed over;
      // an unannounced body fails as it passes it.
      {"/sized", 50'000, false, 0, std::nullopt, 0, "more than the limit"},
      {"/unsized", 50'000, false, 0, std::nullopt, 0, "passed the limit"},
  };
  for (const auto& c : cases) {
    Got g = get(server, c.path, c.max);
    // Must stop the test on a mismatch: the lines below read either the value or the error, and
    // only one of them exists.
    ASSERT_EQ(g.answer.ok(), c.ok) << c.path << " max " << c.max << (g.answer ? "" : ": " + g.answer.error());
    if (c.ok) {
      EXPECT_EQ(g.answer->status, c.status) << c.path;
      // For other statuses the length in the row is only a filler and is not compared.
      if (c.status == 200) {
        EXPECT_EQ(g.answer->content_length, c.length) << c.path;
      }
      EXPECT_EQ(g.body.size(), c.body_size) << c.path;
      for (auto l : g.lengths) EXPECT_EQ(l, c.length) << c.path;
    } else {
      EXPECT_NE(g.answer.error().find(c.error_part), std::string::npos) << c.path << ": " << g.answer.error();
      // With 100,000 bytes announced and a limit of 50,000, the headers alone decide, so no byte
      // may arrive. Without a length, up to 50,000 bytes may have been handed over before the
      // failure.
      if (std::string(c.error_part) == "more than the limit") {
        EXPECT_TRUE(g.body.empty());
      }
      EXPECT_LE(g.body.size(), c.max) << c.path;
    }
  }
}

// The receiver may refuse a chunk (its disk is full): the transfer ends at
// once with the receiver's error.
TEST(UpdaterHttpTest, AReceiverThatRefusesEndsTheTransfer) {
  const std::string body(200'000, 'z');
  RawHttpServer server([&](const std::string&, const std::string&) { return RawHttpServer::ok_unsized(body); });
  HttpRequest req;
  req.url = server.url("/x");
  req.release = false;
  req.max_bytes = 1 << 20;
  int calls = 0;
  auto got = http_get(req, [&](std::span<const unsigned char>, std::optional<std::uint64_t>) -> Result<void> {
    ++calls;
    return Err{"the disk is full"};
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "the disk is full");
  // The 200,000 bytes leave room for further chunks, so a transfer that went on after the refusal
  // would raise the count.
  EXPECT_EQ(calls, 1);
}

TEST(UpdaterHttpTest, ReleaseBuildsRefuseHttpBeforeConnecting) {
  RawHttpServer server([](const std::string&, const std::string&) { return RawHttpServer::ok("x"); });
  Got g = get(server, "/x", 1 << 20, /*release=*/true);
  ASSERT_FALSE(g.answer);
  EXPECT_NE(g.answer.error().find("only https"), std::string::npos) << g.answer.error();
  // No request head reached the server, so the refusal came from the URL and not from the reply.
  EXPECT_TRUE(server.heads().empty());
}

}  // namespace
}  // namespace weft::updater
