/*
 * Checks the gate that judges a page's call before it goes on, and the log of what it refuses.
 * check_call returns nothing for a call that may pass, otherwise a cause and a message. Each table
 * case damages a fresh good_call, so the expected cause follows from that change alone. RefusalLog
 * is tested separately, by feeding it causes directly.
 */
#include "weft/ipc_gate.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace weft {
namespace {

// Ends in 'f', so the wrong-key case, which overwrites the last character with '0', really differs
// from it while keeping the length.
constexpr const char* kKey = "00112233445566778899aabbccddeeff";

Acl test_acl() {
  Capability ours;
  ours.windows = {"main"};
  ours.commands = {"echo"};
  return Acl({ours});
}

// Must satisfy every check together with test_acl and window "main"; otherwise a case could be
// refused for a reason it did not introduce.
IncomingCall good_call() {
  IncomingCall c;
  c.key = kKey;
  c.command = "echo";
  c.url = "weft://localhost/index.html";
  c.frame = CallFrame::Top;
  return c;
}

TEST(IpcGate, OnlyTheTopFrameWithTheKeyAndAnAllowedCommandGoesOn) {
  Acl acl = test_acl();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(IncomingCall&);
    std::optional<IpcRefusal> cause;
  };
  const Case cases[] = {
      {"top frame", [](IncomingCall&) {}, std::nullopt},
      // The frame is judged first: a frame that holds the key gets nothing.
      {"frame below the top", [](IncomingCall& c) { c.frame = CallFrame::Sub; }, IpcRefusal::SubFrame},
      {"frame not known", [](IncomingCall& c) { c.frame = CallFrame::Unknown; }, IpcRefusal::UnknownFrame},
      {"frame not known, bad key too",
       [](IncomingCall& c) {
         // Two faults at once pin the order of the checks: the cause must name the frame, not the
         // emptied key.
         c.frame = CallFrame::Unknown;
         c.key.clear();
       },
       IpcRefusal::UnknownFrame},
      {"frame below the top, unlisted command",
       [](IncomingCall& c) {
         c.frame = CallFrame::Sub;
         c.command = "other";
       },
       IpcRefusal::SubFrame},
      {"wrong key", [](IncomingCall& c) { c.key.back() = '0'; }, IpcRefusal::BadKey},
      {"control character", [](IncomingCall& c) { c.command = "echo\n"; }, IpcRefusal::BadText},
      {"unlisted command", [](IncomingCall& c) { c.command = "other"; }, IpcRefusal::NotAllowed},
      {"page of another origin", [](IncomingCall& c) { c.url = "https://example.com/"; }, IpcRefusal::NotAllowed},
  };
  for (const Case& c : cases) {
    IncomingCall call = good_call();
    c.change(call);
    auto refused = check_call(call, "main", kKey, acl);
    // Fatal on mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(refused.has_value(), c.cause.has_value()) << c.what;
    if (!refused) continue;
    EXPECT_EQ(refused->cause, *c.cause) << c.what;
    EXPECT_FALSE(refused->message.empty()) << c.what;
    // A refusal message must never carry the expected key, whatever the cause.
    EXPECT_EQ(refused->message.find(kKey), std::string::npos) << c.what;
  }
  // Another window has no rights, from its top frame either.
  EXPECT_EQ(check_call(good_call(), "other", kKey, acl)->cause, IpcRefusal::NotAllowed);
}

TEST(IpcGate, EachCauseOfRefusalIsLoggedOnceWithoutTheKey) {
  std::vector<std::string> lines;
  RefusalLog log([&](const std::string& line) { lines.push_back(line); });
  const IpcRefusal causes[] = {IpcRefusal::SubFrame, IpcRefusal::UnknownFrame, IpcRefusal::BadKey,
                               IpcRefusal::BadText, IpcRefusal::NotAllowed};
  // Three rounds of five causes make fifteen notes, of which five lines may remain: repeats of a
  // cause for the same window add nothing.
  for (int round = 0; round < 3; ++round)
    for (IpcRefusal cause : causes) log.note(cause, "main");
  ASSERT_EQ(lines.size(), std::size(causes));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find("window main"), std::string::npos) << lines[i];
    // Comparing each line with all earlier ones shows that every cause has its own wording, so
    // five lines cannot be one cause repeated.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(lines[i], lines[j]);
  }
}

}  // namespace
}  // namespace weft
