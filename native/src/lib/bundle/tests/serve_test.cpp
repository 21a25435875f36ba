/*
 * Checks how a table of packed files is turned into protocol responses, using small in-memory
 * front ends in place of the real build. A response is examined through its status, its headers
 * and its body, which is either its own bytes or a decoded file shared with other responses. For
 * the entry page the tests pull the nonces out of both the HTML and the policy header and require
 * them to agree. The conversion of random bytes to a decimal nonce is tested on its own, with
 * exact values at the edges of the 128-bit range.
 */
#include "bundle/serve.hpp"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "fake_front_end.hpp"

namespace moravine::bundle {
namespace {

using testing::brotli;
using testing::FakeFrontEnd;
using testing::text;

// The script placeholder stands here twice and the style one once, so a replacement that stops
// after the first hit leaves a placeholder behind and is caught.
constexpr std::string_view kPage =
    "<script nonce=\"__WEFT_SCRIPT_NONCE__\">a()</script>"
    "<style nonce=\"__WEFT_STYLE_NONCE__\">p{}</style>"
    "<script nonce=\"__WEFT_SCRIPT_NONCE__\" src=\"/assets/app.js\"></script>";

FakeFrontEnd sample() {
  FakeFrontEnd front;
  // The wasm body starts with a zero byte, so its length of 4 is given explicitly; built from the
  // bare literal, the view would end before that byte and be empty.
  front.add("/index.html", kPage)
      .add("/assets/app.js", "app()")
      .add("/assets/board.wasm", std::string_view("\0asm", 4))
      .hash("'sha256-aaa='")
      .hash("'sha256-bbb='");
  return front;
}

const Csp kBase = Csp::parse(
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:");

std::string header(const weft::ProtocolResponse& r, const std::string& name) {
  auto it = r.headers.find(name);
  return it == r.headers.end() ? "<none>" : it->second;
}

// The nonces of one answer: those in the body, and those in the policy.
struct Nonces {
  // Sets, so that equal nonces collapse: one element means that all tags of the kind agree.
  std::set<std::string> script_body, style_body;
  std::string script_policy, style_policy;
};

Nonces nonces_of(const weft::ProtocolResponse& r) {
  Nonces n;
  std::string body = text(r.body);
  // Matches only tags whose first attribute is the nonce, as in kPage. Group 1 is the tag name,
  // which picks the set, and group 2 is the nonce.
  static const std::regex tag(R"re(<(script|style) nonce="([^"]*)")re");
  for (std::sregex_iterator it(body.begin(), body.end(), tag), end; it != end; ++it)
    ((*it)[1] == "script" ? n.script_body : n.style_body).insert((*it)[2]);
  // Kept in a named variable because the match results point into this string and must not outlive
  // it.
  std::string csp = header(r, "Content-Security-Policy");
  // [^;]* can't cross a semicolon, so the nonce found belongs to script-src itself and not to a
  // later directive. Without a match the field stays empty.
  static const std::regex script(R"(script-src [^;]*'nonce-([^']*)')");
  static const std::regex style(R"(style-src [^;]*'nonce-([^']*)')");
  std::smatch m;
  if (std::regex_search(csp, m, script)) n.script_policy = m[1];
  if (std::regex_search(csp, m, style)) n.style_policy = m[1];
  return n;
}

TEST(ServeAsset, HeadersByModeAndKind) {
  FakeFrontEnd front = sample();
  AssetTable table = front.table();
  struct Case {
    ServeMode mode;
    const char* path;
    const char* type;
    bool csp;
  };
  const Case cases[] = {
      {ServeMode::AppProtocol, "/index.html", "text/html; charset=utf-8", true},
      {ServeMode::AppProtocol, "/assets/app.js", "text/javascript; charset=utf-8", false},
      {ServeMode::AppProtocol, "/assets/board.wasm", "application/wasm", false},
      {ServeMode::LocalServer, "/index.html", "text/html; charset=utf-8", true},
      {ServeMode::LocalServer, "/assets/app.js", "text/javascript; charset=utf-8", false},
      // a route and a missing script are answered with the entry page
      {ServeMode::LocalServer, "/lop/abc", "text/html; charset=utf-8", true},
      {ServeMode::AppProtocol, "/assets/missing.js", "text/html; charset=utf-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    weft::ProtocolResponse r = serve_asset(table, kBase, c.path, c.mode);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(header(r, "Content-Type"), c.type);
    bool app = c.mode == ServeMode::AppProtocol;
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), app ? "*" : "<none>");
    EXPECT_EQ(header(r, "Cache-Control"), app ? "<none>" : "no-cache");
    EXPECT_EQ(r.headers.count("Content-Security-Policy"), c.csp ? 1u : 0u);
    // The total guards against extra headers: the type and the one header of the mode make 2, and
    // the policy on HTML makes 3.
    EXPECT_EQ(r.headers.size(), c.csp ? 3u : 2u);
  }
  EXPECT_EQ(text(serve_asset(table, kBase, "/assets/app.js", ServeMode::AppProtocol).body_bytes()), "app()");
}

TEST(ServeAsset, AnswersOutAtOnceShareOneDecodedFileAndNothingStays) {
  FakeFrontEnd front = sample();
  AssetTable table = front.table();
  // However many are out at once, and whichever way they are served.
  constexpr int kTogether = 8;
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates. No lock is needed, since reading begins after the joins.
  std::vector<weft::ProtocolResponse> out(kTogether);
  std::vector<std::thread> askers;
  for (int i = 0; i < kTogether; ++i)
    askers.emplace_back([&, i] {
      // Odd askers use the app protocol and even ones the local server, four of each, so sharing
      // has to work across both modes.
      out[i] = serve_asset(table, kBase, "/assets/board.wasm", i % 2 ? ServeMode::AppProtocol : ServeMode::LocalServer);
    });
  for (auto& t : askers) t.join();
  ASSERT_TRUE(out[0].shared_body);
  for (const weft::ProtocolResponse& r : out) {
    // Compares the pointers and not the contents: two separate decodes of the same file would fail
    // here.
    EXPECT_EQ(r.shared_body, out[0].shared_body);
    EXPECT_TRUE(r.body.empty());
  }
  EXPECT_EQ(text(out[0].body_bytes()), std::string_view("\0asm", 4));

  // Once the last answer is gone, so is the file: nothing is cached.
  std::weak_ptr<const weft::Bytes> held = out[0].shared_body;
  // Drops the last owners this test has. The weak pointer doesn't keep the bytes alive, so it
  // expires only if nobody else holds them.
  out.clear();
  EXPECT_TRUE(held.expired());
  // With the shared copy gone, a new request has to decode the file again and still get the same
  // bytes.
  EXPECT_EQ(text(serve_asset(table, kBase, "/assets/board.wasm", ServeMode::LocalServer).body_bytes()),
            std::string_view("\0asm", 4));

  // A page carries its answer's nonces: its own every time.
  weft::ProtocolResponse page = serve_asset(table, kBase, "/", ServeMode::LocalServer);
  EXPECT_FALSE(page.shared_body);
  EXPECT_FALSE(page.body.empty());
}

TEST(ServeAsset, PageAndPolicyShareFreshNonces) {
  FakeFrontEnd front = sample();
  AssetTable table = front.table();
  weft::ProtocolResponse first = serve_asset(table, kBase, "/", ServeMode::AppProtocol);
  weft::ProtocolResponse second = serve_asset(table, kBase, "/", ServeMode::AppProtocol);

  Nonces a = nonces_of(first), b = nonces_of(second);
  // every placeholder of a kind carries that kind's nonce, the one in the header
  EXPECT_EQ(a.script_body, std::set<std::string>{a.script_policy});
  // Equality with a one-element set covers two things: the tags agree with each other, and they
  // agree with the header.
  EXPECT_EQ(a.style_body, std::set<std::string>{a.style_policy});
  EXPECT_NE(a.script_policy, a.style_policy);
  // The same page asked for twice must not repeat a nonce, even though the table and the base
  // policy are unchanged.
  EXPECT_NE(a.script_policy, b.script_policy);
  EXPECT_NE(a.style_policy, b.style_policy);
  for (const weft::ProtocolResponse* r : {&first, &second})
    EXPECT_EQ(text(r->body).find("__WEFT_"), std::string::npos);

  // the base policy in its order, with the additions at the end of their directives
  EXPECT_EQ(header(first, "Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'nonce-" + a.script_policy +
                "' 'sha256-aaa=' 'sha256-bbb='; style-src 'self' 'nonce-" + a.style_policy +
                "'; img-src 'self' data:");
}

TEST(ServeAsset, PolicyGainsWhatTheBaseLacks) {
  FakeFrontEnd front = sample();
  AssetTable table = front.table();
  struct Case {
    const char* base;
    const char* expected;  // S and T stand for the script and the style nonce
  };
  // The first base has no default-src: script-src gains 'self', and the new style-src holds
  // nothing but its nonce. In the second, both directives are created from the sources of
  // default-src, here 'self' data:, before the additions. In the third, 'sha256-bbb=' keeps its
  // place and only 'sha256-aaa=' is appended after the nonce.
  const Case cases[] = {
      {"script-src https://a.example; img-src *",
       "script-src https://a.example 'self' 'nonce-S' 'sha256-aaa=' 'sha256-bbb='; img-src *; "
       "style-src 'nonce-T'"},
      {"default-src 'self' data:",
       "default-src 'self' data:; script-src 'self' data: 'nonce-S' 'sha256-aaa=' 'sha256-bbb='; "
       "style-src 'self' data: 'nonce-T'"},
      // a hash the base already names is not repeated
      {"script-src 'self' 'sha256-bbb='; style-src 'self'",
       "script-src 'self' 'sha256-bbb=' 'nonce-S' 'sha256-aaa='; style-src 'self' 'nonce-T'"},
  };
  for (const Case& c : cases) {
    weft::ProtocolResponse r =
        serve_asset(table, Csp::parse(c.base), "/index.html", ServeMode::LocalServer);
    Nonces n = nonces_of(r);
    std::string expected = c.expected;
    // Both markers are 7 characters long, and every expected string must contain each of them, or
    // replace would throw. The inserted nonce is decimal, so it can't be mistaken for the style
    // marker.
    expected.replace(expected.find("nonce-S"), 7, "nonce-" + n.script_policy);
    expected.replace(expected.find("nonce-T"), 7, "nonce-" + n.style_policy);
    EXPECT_EQ(header(r, "Content-Security-Policy"), expected) << c.base;
  }
}

TEST(Nonce, IsTheNumberInDecimal) {
  using B = std::array<std::uint8_t, kNonceBytes>;
  struct Case {
    B bytes;
    const char* decimal;
  };
  // The bytes are read with the most significant first: a 1 in the last byte is 1, a 1 four places
  // further left is 2^32, and eight places left is 2^64. The value ending in 7 checks that the
  // zeros inside a number survive, and the last case is 2^128 - 1.
  const Case cases[] = {
      {B{}, "0"},
      {B{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "1"},
      {B{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3b, 0x9a, 0xca, 0x00}, "1000000000"},
      {B{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "4294967296"},
      {B{0, 0, 0, 0, 0, 0, 0, 0, 0x0d, 0xe0, 0xb6, 0xb3, 0xa7, 0x64, 0x00, 0x07},
       "1000000000000000007"},
      {B{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "18446744073709551616"},
      {B{0x4b, 0x3b, 0x4c, 0xa8, 0x5a, 0x86, 0xc4, 0x7a, 0x09, 0x8a, 0x22, 0x40, 0, 0, 0, 0},
       "100000000000000000000000000000000000000"},
      {B{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
         0xff},
       "340282366920938463463374607431768211455"},
  };
  for (const Case& c : cases) EXPECT_EQ(nonce_from_bytes(c.bytes), c.decimal);
}

TEST(Nonce, FreshOnesUseAll128Bits) {
  const std::string max128 = "340282366920938463463374607431768211455";
  std::set<std::string> seen;
  std::size_t longest = 0;
  for (int i = 0; i < 64; ++i) {
    std::string n = fresh_nonce();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.find_first_not_of("0123456789"), std::string::npos) << n;
    // Zero is written as a single digit; any other number has no leading zero.
    EXPECT_TRUE(n == "0" || n.front() != '0') << n;
    ASSERT_LE(n.size(), max128.size()) << n;
    if (n.size() == max128.size()) {
      // Comparing strings orders numbers correctly only when both have the same number of digits,
      // hence the length test around it.
      EXPECT_LE(n, max128);
    }
    // The longest of 64 draws is what counts: a single short nonce is possible by chance, but all
    // 64 staying below 38 digits is practically impossible. A 64-bit source would never get past
    // 20 digits.
    longest = std::max(longest, n.size());
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 64u);
  // 97% of 128-bit numbers have 38 or 39 digits; a narrower source would not.
  EXPECT_GE(longest, 38u);
}

TEST(ServeAsset, BrokenStreamIs500AndNoEntryPageIs404) {
  FakeFrontEnd broken;
  // Two ways to be broken: bytes that don't decode to the file, and a valid stream of "abc" that
  // yields 3 bytes where 4 are declared.
  broken.add("/index.html", "<p>")
      .add_stream("/assets/app.js", weft::Bytes{1, 2, 3}, 5)
      .add_stream("/assets/short.js", brotli("abc"), 4);
  AssetTable table = broken.table();
  for (ServeMode mode : {ServeMode::AppProtocol, ServeMode::LocalServer}) {
    // A file that exists but can't be decoded is an error; it doesn't fall back to the entry page
    // as an unknown path does.
    EXPECT_EQ(serve_asset(table, kBase, "/assets/app.js", mode).status, 500);
    EXPECT_EQ(serve_asset(table, kBase, "/assets/short.js", mode).status, 500);
    // One broken file leaves the others servable from the same table.
    EXPECT_EQ(serve_asset(table, kBase, "/", mode).status, 200);
  }

  FakeFrontEnd no_entry;
  no_entry.add("/assets/app.js", "app()");
  AssetTable bare = no_entry.table();
  // The route would be answered with /index.html, which this table lacks.
  weft::ProtocolResponse r = serve_asset(bare, kBase, "/lop/abc", ServeMode::AppProtocol);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(header(r, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.headers.count("Content-Security-Policy"), 0u);
}

}  // namespace
}  // namespace moravine::bundle
