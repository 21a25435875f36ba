#include "http_wire.hpp"

#include <gtest/gtest.h>

namespace weft::http {
namespace {

constexpr std::size_t kMax = 1024;

TEST(ParseRequest, TakesTheFirstHeadAndItsFields) {
  std::string two = "GET /a%20b/c?x=%41 HTTP/1.1\r\nHost: localhost:1\r\nX-Thing:  v  \r\n\r\nGET /next HTTP/1.1\r\n\r\n";
  Parsed p = parse_request(two, kMax);
  ASSERT_EQ(p.status, Parse::Complete);
  EXPECT_EQ(p.request.method, "GET");
  EXPECT_EQ(p.request.target, "/a%20b/c?x=%41");  // the query stays encoded
  EXPECT_EQ(p.request.path, "/a b/c");
  EXPECT_EQ(p.request.headers.at("host"), "localhost:1");
  EXPECT_EQ(p.request.headers.at("x-thing"), "v");
  EXPECT_TRUE(p.request.keep_alive);
  EXPECT_FALSE(p.request.has_body);
  EXPECT_EQ(two.substr(p.request.head_size), "GET /next HTTP/1.1\r\n\r\n");
}

TEST(ParseRequest, TellsIncompleteFromBadFromTooLarge) {
  struct Case {
    const char* what;
    std::string bytes;
    Parse status;
  };
  const std::string long_field = "GET / HTTP/1.1\r\nX: " + std::string(kMax, 'a');
  // A complete head of exactly `n` bytes.
  auto sized_head = [](std::size_t n) {
    const std::string start = "GET / HTTP/1.1\r\nX: ", end = "\r\n\r\n";
    return start + std::string(n - start.size() - end.size(), 'a') + end;
  };
  std::string many_fields = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) many_fields += "A: b\r\n";
  const Case cases[] = {
      {"nothing yet", "", Parse::Incomplete},
      {"half a request line", "GET /ind", Parse::Incomplete},
      {"no blank line yet", "GET / HTTP/1.1\r\nHost: x\r\n", Parse::Incomplete},
      {"only blank lines", "\r\n\r\n", Parse::Incomplete},
      {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", Parse::Complete},
      {"blank lines before the request", "\r\nGET / HTTP/1.1\r\n\r\n", Parse::Complete},
      {"absolute form", "GET http://localhost:9/x HTTP/1.1\r\n\r\n", Parse::Complete},
      {"no version", "GET /\r\n\r\n", Parse::Bad},
      {"other version", "GET / HTTP/2.0\r\n\r\n", Parse::Bad},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", Parse::Bad},
      {"method not a token", "G(T / HTTP/1.1\r\n\r\n", Parse::Bad},
      {"target not a path", "GET index.html HTTP/1.1\r\n\r\n", Parse::Bad},
      {"asterisk", "OPTIONS * HTTP/1.1\r\n\r\n", Parse::Bad},
      {"control byte in target", std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), Parse::Bad},
      {"encoded NUL in path", "GET /a%00b HTTP/1.1\r\n\r\n", Parse::Bad},
      {"field without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", Parse::Bad},
      {"space before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", Parse::Bad},
      {"folded line", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", Parse::Bad},
      {"NUL in a value", std::string("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 26), Parse::Bad},
      {"binary noise", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n", 12), Parse::Bad},
      {"unending field", long_field, Parse::TooLarge},
      {"unending request line", std::string(kMax + 1, 'G'), Parse::TooLarge},
      {"too many fields", many_fields + "\r\n", Parse::TooLarge},
      {"a whole head at the cap", sized_head(kMax), Parse::Complete},
      {"a whole head one byte over the cap", sized_head(kMax + 1), Parse::TooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_request(c.bytes, kMax).status, c.status) << c.what;
}

TEST(ParseRequest, KeepsAliveAsTheVersionAndConnectionSay) {
  struct Case {
    const char* head;
    bool keep_alive;
    bool has_body;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n", false, false},
      {"GET / HTTP/1.0\r\n\r\n", false, false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", true, true},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, true},
  };
  for (const Case& c : cases) {
    Parsed p = parse_request(c.head, kMax);
    ASSERT_EQ(p.status, Parse::Complete) << c.head;
    EXPECT_EQ(p.request.keep_alive, c.keep_alive) << c.head;
    EXPECT_EQ(p.request.has_body, c.has_body) << c.head;
  }
}

TEST(ParseRequest, AbsoluteFormBecomesAPath) {
  struct Case {
    const char* target;
    const char* origin;
  };
  const Case cases[] = {
      {"http://localhost:47872/lop/1?a=b", "/lop/1?a=b"},
      {"http://localhost", "/"},
      {"HTTP://x?q", "/?q"},
  };
  for (const Case& c : cases) {
    Parsed p = parse_request(std::string("GET ") + c.target + " HTTP/1.1\r\n\r\n", kMax);
    ASSERT_EQ(p.status, Parse::Complete) << c.target;
    EXPECT_EQ(p.request.target, c.origin) << c.target;
  }
}

TEST(PercentDecode, DecodesEscapesAndLeavesBrokenOnes) {
  EXPECT_EQ(percent_decode("/a%2Fb%2f"), "/a/b/");
  EXPECT_EQ(percent_decode("/%E1%BA%A1"), "/\xE1\xBA\xA1");
  EXPECT_EQ(percent_decode("/100%"), "/100%");
  EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");
  EXPECT_EQ(percent_decode("/a+b"), "/a+b");  // a path, not a form
}

TEST(ResponseHead, FramesTheAnswerItself) {
  Headers fields{{"Content-Type", "text/html"},
                 {"Cache-Control", "no-cache"},
                 {"Content-Length", "999"},
                 {"Connection", "keep-alive"},
                 {"X-Evil", "a\r\nSet-Cookie: b"}};
  EXPECT_EQ(response_head(200, fields, 12, true),
            "HTTP/1.1 200 OK\r\nCache-Control: no-cache\r\nContent-Type: text/html\r\nContent-Length: 12\r\n\r\n");
  EXPECT_EQ(response_head(404, {}, 0, false),
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/octet-stream\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
}

}  // namespace
}  // namespace weft::http
