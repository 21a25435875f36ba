/*
 * Tests both layers of the DevTools pipe protocol without a browser: cutting a byte stream into
 * messages that end in NUL, and matching JSON answers to the commands that wait for them. In the
 * client tests a vector stands in for the pipe, and hand-made replies go into receive with the ids
 * that call returned. Callbacks run inside receive and the fail functions, so results are checked
 * straight afterwards.
 */
#include <gtest/gtest.h>

#include "cdp_client.hpp"
#include "cdp_framing.hpp"

namespace weft::cdp {
namespace {

// Takes messages until no whole one is left; an unfinished one stays in the framer for the next
// feed.
std::vector<std::string> drain(NulFramer& f) {
  std::vector<std::string> out;
  while (auto m = f.next()) out.push_back(*m);
  return out;
}

TEST(NulFramer, CutsWhatThePipeDeliversIntoWholeMessages) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> messages;
  };
  using namespace std::string_literals;
  // The s suffix keeps the NULs inside the strings; a plain literal would be cut at the first one.
  // The second case splits both messages across pieces, and the last shows that a lone NUL gives
  // one empty message, not none.
  const std::vector<Case> cases = {
      {{"{\"a\":1}\0"s}, {"{\"a\":1}"}},
      {{"{\"a\""s, ":1}\0{\"b\""s, ":2}\0"s}, {"{\"a\":1}", "{\"b\":2}"}},
      {{"{}\0{}\0{}\0"s}, {"{}", "{}", "{}"}},
      {{"{\"half\":"}, {}},
      {{"\0"s}, {""}},
  };
  for (const auto& c : cases) {
    NulFramer f;
    std::vector<std::string> got;
    for (const auto& p : c.pieces) {
      f.feed(p);
      for (auto& m : drain(f)) got.push_back(m);
    }
    EXPECT_EQ(got, c.messages);
  }
}

TEST(NulFramer, AMessageThatNeverEndsIsCaught) {
  NulFramer f(64);
  std::string chunk(16, 'x');
  // i runs from 0 to 4, so 0, 16, 32, 48 and 64 bytes are held before each feed and exactly 64 is
  // still allowed. The fifth chunk makes 80 and trips the limit.
  for (std::size_t i = 0; i * chunk.size() <= 64; ++i) {
    EXPECT_FALSE(f.overflowed());
    f.feed(chunk);
    EXPECT_FALSE(f.next());
  }
  EXPECT_TRUE(f.overflowed());
}

TEST(NulFramer, FramesEndWithOneNul) {
  EXPECT_EQ(frame("{}"), std::string("{}\0", 3));
}

// The client's lambda holds this to reach sent, so a Wire must stay where it was made.
struct Wire {
  std::vector<Json> sent;
  Client client{[this](std::string m) { sent.push_back(Json::parse(m)); }};
};

TEST(CdpClient, AnswersGoToTheirCommandsAndEventsToTheHandler) {
  Wire w;
  std::vector<std::string> seen;
  w.client.on_event([&](const std::string& method, const Json& params, const std::string& session) {
    seen.push_back(method + "@" + session + ":" + params.dump());
  });
  std::optional<Result<Json>> first, second;
  auto a = w.client.call("Target.getTargets", Json::object(), "", [&](Result<Json> r) { first = std::move(r); });
  auto b = w.client.call("Runtime.evaluate", {{"expression", "1"}}, "S1", [&](Result<Json> r) { second = std::move(r); });
  ASSERT_EQ(w.sent.size(), 2u);
  // An empty session means the browser itself: the field is left out, not sent empty.
  EXPECT_FALSE(w.sent[0].contains("sessionId"));
  EXPECT_EQ(w.sent[1]["sessionId"], "S1");
  EXPECT_EQ(w.sent[1]["params"]["expression"], "1");
  EXPECT_NE(a, b);

  // b is answered before a, so matching has to go by id and not by order. An error answer is still
  // a valid message: receive returns true and the callback gets the error.
  EXPECT_TRUE(w.client.receive(Json{{"id", b}, {"sessionId", "S1"}, {"error", {{"message", "no"}}}}.dump()));
  EXPECT_TRUE(w.client.receive(Json{{"method", "Page.loadEventFired"}, {"sessionId", "S1"}, {"params", {{"t", 1}}}}.dump()));
  EXPECT_TRUE(w.client.receive(Json{{"id", a}, {"result", {{"x", 1}}}}.dump()));
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(first->value()["x"], 1);
  ASSERT_TRUE(second && !*second);
  EXPECT_EQ(second->error(), "no");
  EXPECT_EQ(seen, std::vector<std::string>{"Page.loadEventFired@S1:{\"t\":1}"});
  EXPECT_EQ(w.client.waiting(), 0u);
  // A second answer to the same id, or one to nobody, changes nothing.
  EXPECT_TRUE(w.client.receive(Json{{"id", a}, {"result", Json::object()}}.dump()));
}

TEST(CdpClient, RefusesWhatIsNoProtocolMessage) {
  Wire w;
  // Valid JSON is not enough: it needs a usable id or a method that is a string.
  for (const char* text : {"", "[]", "not json", "{\"id\":-1}", "{\"params\":{}}", "{\"method\":3}"})
    EXPECT_FALSE(w.client.receive(text)) << text;
}

TEST(CdpClient, WaitingCommandsFailWhenThePeerOrTheirSessionGoes) {
  Wire w;
  std::vector<std::string> failed;
  auto note = [&](const char* name) {
    return [&failed, name](Result<Json> r) { failed.push_back(std::string(name) + ":" + (r ? "ok" : r.error())); };
  };
  w.client.call("A", Json::object(), "S1", note("a"));
  w.client.call("B", Json::object(), "S2", note("b"));
  w.client.call("C", Json::object(), "", note("c"));
  w.client.fail_session("S1", "detached");
  // Only S1's command fails; b in S2 and c without a session keep waiting.
  EXPECT_EQ(failed, std::vector<std::string>{"a:detached"});
  w.client.fail_all("gone");
  // a is not failed a second time, and the rest fail in the order they were called.
  EXPECT_EQ(failed, (std::vector<std::string>{"a:detached", "b:gone", "c:gone"}));
}

}  // namespace
}  // namespace weft::cdp
