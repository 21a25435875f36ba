/*
 * Checks how the text of a call becomes arguments and headers, and which names and values are
 * refused afterwards. Parsing and refusal are separate steps: parse_call_headers keeps a NUL
 * intact so that call_text_error can still find it. The argument cases concentrate on the nesting
 * limit and on brackets that must not count towards it.
 */
#include "weft/ipc_message.hpp"

#include <gtest/gtest.h>

namespace weft {
namespace {

// Depth counts the arrays around inner: nested(2) gives [[1]].
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(IpcMessage, ArgumentsParseUpToTheNestingLimitAndNoDeeper) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // nullptr: parses
  };
  // Brackets inside strings do not count, so finding where a string ends matters. In the backslash
  // case the text is {"v":"\\","w":[[...: the second backslash is itself escaped, the quote closes
  // the string, and the object plus kMaxArgsDepth arrays is one level too deep. The deep-objects
  // text is not valid JSON either, yet the nesting error is expected, so depth is judged before
  // syntax.
  const Case cases[] = {
      {"an object", R"({"value":{"a":[1,"hai"]}})", nullptr},
      {"at the limit", nested(kMaxArgsDepth), nullptr},
      {"one deeper", nested(kMaxArgsDepth + 1), "nest deeper than 128 levels"},
      {"a hundred thousand deep", nested(100000), "nest deeper than 128 levels"},
      {"deep objects", std::string(200, '{') + std::string(200, '}'), "nest deeper"},
      {"brackets inside a string", "{\"v\":\"" + std::string(5000, '[') + "\"}", nullptr},
      {"an escaped quote does not end the string", "{\"v\":\"\\\"" + std::string(5000, '{') + "\"}", nullptr},
      {"a backslash at the end of a string", "{\"v\":\"\\\\\",\"w\":" + nested(kMaxArgsDepth) + "}",
       "nest deeper"},
      {"NUL inside a value", R"({"v":"a\u0000b"})", nullptr},
      {"not JSON", "{value: 1}", "are not JSON"},
      {"cut short", R"({"value":)", "are not JSON"},
  };
  for (const Case& c : cases) {
    auto r = parse_call_args(c.text);
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.what << ": " << (r ? "" : r.error());
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.what << ": " << r.error();
  }
  // The explicit length of 3 is needed: built from the literal alone, the expected string would
  // stop at the NUL and be just "a".
  EXPECT_EQ(parse_call_args(R"({"v":"a\u0000b"})").value()["v"].get<std::string>(), std::string("a\0b", 3));
}

TEST(IpcMessage, HeadersAreAFlatObjectOfStrings) {
  auto h = parse_call_headers(R"({"X-Board":"b-1","x-at":"17"})");
  ASSERT_TRUE(h.ok()) << h.error();
  // Names come out in lower case, X-Board as x-board. The extra parentheses keep the macro from
  // splitting its argument at the commas inside the braces.
  EXPECT_EQ(h.value(), (Headers{{"x-board", "b-1"}, {"x-at", "17"}}));

  for (const char* bad : {R"(["x-board"])", R"({"x-at":17})", R"({"x":{"y":"z"}})", R"({"x":null})", "x-board: b"})
    EXPECT_FALSE(parse_call_headers(bad).ok()) << bad;
  // A NUL survives the parse whole, for the refusal to see it.
  EXPECT_EQ(parse_call_headers(R"({"x-board":"a\u0000b"})").value().at("x-board").size(), 3u);
}

TEST(IpcMessage, CommandNamesAndHeadersWithControlCharactersAreRefused) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string command;
    Headers headers;
    bool refused;
  };
  // The s suffix keeps the bytes after an embedded NUL, which a plain literal would lose on
  // conversion to std::string. A tab is allowed in a header value, while a line break is not:
  // "b\r\nx-op: o" would read as a second header if written out as text.
  const Case cases[] = {
      {"plain", "device_info", {}, false},
      {"plugin command", "plugin:focus-lock|outbox_push", {}, false},
      {"NUL in the name", "device_info\0x"s, {}, true},
      {"NUL at the end of the name", "device_info\0"s, {}, true},
      {"line break in the name", "device_info\n", {}, true},
      {"plain headers", "queue_put", {{"x-board", "b"}, {"x-note", "a\tb"}}, false},
      {"NUL in a header value", "queue_put", {{"x-board", "b\0c"s}}, true},
      {"line break in a header value", "queue_put", {{"x-board", "b\r\nx-op: o"}}, true},
      {"NUL in a header name", "queue_put", {{"x-board\0x"s, "b"}}, true},
      {"space in a header name", "queue_put", {{"x board", "b"}}, true},
      {"empty header name", "queue_put", {{"", "b"}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(call_text_error(c.command, c.headers).has_value(), c.refused) << c.what;
}

}  // namespace
}  // namespace weft
