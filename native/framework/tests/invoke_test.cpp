/*
 * Checks that a Responder delivers one answer however many copies compete for it, and that an
 * Invoke's arguments and headers come out typed or with an error giving the reason. The responder
 * tests pass a Recorder's callback in, act on the responder, then inspect the collected answers.
 * The argument tests build calls through make and need no recorder.
 */
#include "weft/invoke.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace weft {
namespace {

// Declare it before the responders that use it: the callback captures this, and a responder
// dropped unanswered still calls it from its destructor.
struct Recorder {
  std::mutex mu;
  std::vector<Answer> answers;
  Responder::Deliver deliver() {
    return [this](Answer a) {
      // Delivery runs on whichever thread answers, so the append needs the lock; the tests read
      // answers without it, once no other thread is left.
      std::lock_guard lock(mu);
      answers.push_back(std::move(a));
    };
  }
};

TEST(Responder, FirstAnswerWinsAcrossThreads) {
  Recorder rec;
  Responder r("queue_put", rec.deliver());
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([r, i, &winners]() mutable {
      // The sixteen threads mix all three ways of answering: i = 0, 3, ... resolves JSON, 1, 4,
      // ... bytes, and 2, 5, ... rejects. The single win must hold across the kinds, not just
      // within one.
      bool won = (i % 3 == 0)   ? r.resolve(i)
                 : (i % 3 == 1) ? r.resolve_bytes(Bytes{static_cast<std::uint8_t>(i)})
                                : r.reject("e" + std::to_string(i));
      if (won) ++winners;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners.load(), 1);
  r = Responder();  // last copy gone: no second answer
  EXPECT_EQ(rec.answers.size(), 1u);
}

TEST(Responder, LastCopyGoneUnansweredAnswersWithAnError) {
  Recorder rec;
  {
    Responder r("update_check", rec.deliver());
    // Two owners end with the scope, yet one answer is expected: the first to go must stay silent
    // while the other lives.
    Responder copy = r;
  }
  ASSERT_EQ(rec.answers.size(), 1u);
  ASSERT_NE(rec.answers[0].error(), nullptr);
  EXPECT_NE(rec.answers[0].error()->find("update_check"), std::string::npos);
}

TEST(Responder, ResultAnswersJsonOrTheErrorText) {
  Recorder rec;
  Responder ok("a", rec.deliver()), bad("b", rec.deliver());
  ok.answer(Result<Json>(Json{{"x", 1}}));
  bad.answer(Result<Json>(Err{"không được"}));
  ASSERT_EQ(rec.answers.size(), 2u);
  EXPECT_EQ((*rec.answers[0].json())["x"], 1);
  EXPECT_EQ(*rec.answers[1].error(), "không được");
}

// The command name given here appears in the exact error text that ExtractsOrExplains compares, so
// change both together.
Invoke make(InvokeBody body, Headers headers = {}) {
  return Invoke("open_link", std::move(body), std::move(headers), Caller{"main", "weft://localhost/"},
                Responder());
}

TEST(InvokeArgs, ExtractsOrExplains) {
  // Values sit on both sides of a limit: 1 << 40 fits 64 bits but exceeds the 32-bit maximum of
  // 4294967295, and -3 fits only the signed type.
  Json args = {{"url", "https://a"}, {"n", 5},        {"neg", -3},    {"big", 1ull << 40},
               {"flag", true},       {"f", 1.5},      {"nul", nullptr}, {"obj", {{"k", 1}}}};
  Invoke call = make(args);

  EXPECT_EQ(call.arg<std::string>("url").value(), "https://a");
  EXPECT_EQ(call.arg<std::int64_t>("neg").value(), -3);
  EXPECT_EQ(call.arg<std::uint64_t>("big").value(), 1ull << 40);
  EXPECT_EQ(call.arg<std::uint32_t>("n").value(), 5u);
  EXPECT_TRUE(call.arg<bool>("flag").value());
  EXPECT_DOUBLE_EQ(call.arg<double>("n").value(), 5.0);
  EXPECT_EQ(call.arg<Json>("obj").value()["k"], 1);
  // The outer value() opens the Result, the inner optional says whether the key had a value.
  // Missing and null both succeed as empty, but a wrong type is still an error, as optional<bool>
  // on a string shows below.
  EXPECT_FALSE(call.arg<std::optional<std::string>>("missing").value().has_value());
  EXPECT_FALSE(call.arg<std::optional<std::string>>("nul").value().has_value());
  EXPECT_EQ(call.arg<std::optional<std::string>>("url").value().value(), "https://a");

  // Each wrong extraction names its reason in the error text.
  auto err = [&](auto r) { return r.ok() ? std::string("(ok)") : r.error(); };
  const std::pair<std::string, std::string> bad[] = {
      {err(call.arg<std::string>("nope")), "missing required key"},
      {err(call.arg<bool>("url")), "expected a boolean"},
      {err(call.arg<std::uint64_t>("neg")), "out of range"},
      {err(call.arg<std::uint32_t>("big")), "out of range"},
      {err(call.arg<std::int64_t>("f")), "expected an integer"},
      {err(call.arg<std::string>("nul")), "expected a string"},
      {err(call.arg<std::optional<bool>>("url")), "expected a boolean"},
  };
  for (const auto& [text, needle] : bad) EXPECT_NE(text.find(needle), std::string::npos) << text;
  auto e = call.arg<bool>("url");
  EXPECT_EQ(e.error(), "invalid args `url` for command `open_link`: expected a boolean, found string");
  EXPECT_NE(call.arg<std::string>("nope").error().find("missing required key"), std::string::npos);
}

TEST(InvokeArgs, RawBytesOrNonObjectBodiesRefuseEveryKey) {
  // An optional argument fails here too: these bodies cannot hold keys, which differs from an
  // object that merely lacks one.
  for (InvokeBody body : {InvokeBody{Bytes{1, 2}}, InvokeBody{Json::array({1})}, InvokeBody{Json("x")}}) {
    Invoke call = make(body);
    EXPECT_FALSE(call.arg<std::string>("url").ok());
    EXPECT_FALSE(call.arg<std::optional<std::string>>("url").ok());
  }
  // A null body acts like an empty object, so only the required key fails.
  Invoke none = make(Json());  // no arguments at all
  EXPECT_FALSE(none.arg<std::string>("url").ok());
  EXPECT_TRUE(none.arg<std::optional<std::string>>("url").ok());
}

TEST(InvokeArgs, HeadersAreCaseInsensitive) {
  Invoke call = make(Bytes{1}, Headers{{"x-board", "b1"}});
  EXPECT_EQ(call.header("X-Board").value(), "b1");
  EXPECT_FALSE(call.header("x-op").has_value());
  ASSERT_NE(call.bytes(), nullptr);
  EXPECT_EQ(call.bytes()->size(), 1u);
}

}  // namespace
}  // namespace weft
