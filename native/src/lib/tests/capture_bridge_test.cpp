/*
 * Drives the capture bridge on one thread with a clock and timer queue that move only when a test
 * advances them, so waits of seconds take no real time. A request is recorded as a pair of its
 * letter and the decision it got; a choice goes in through the same two steps the application
 * uses. The first test covers timing and order inside the bridge, the second the check of a page's
 * address, and the last two the installed hook, which joins both and turns a decision into allow
 * or refuse.
 */
#include "capture_bridge.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace moravine {
namespace {

using namespace std::chrono_literals;

// A fake clock and a fake timer queue: time moves only when the test says.
struct World {
  std::chrono::steady_clock::time_point now{};
  struct Timer {
    std::chrono::steady_clock::time_point at;
    std::function<void()> task;
  };
  std::deque<Timer> timers;
  // When false the scheduling callback returns false and queues nothing, which is how the bridge
  // learns that no timer will come.
  bool timers_work = true;
  std::vector<std::pair<char, int>> answers;  // (request, decision)

  CaptureBridge bridge{[this] { return now; },
                       [this](std::chrono::milliseconds d, std::function<void()> task) {
                         if (!timers_work) return false;
                         timers.push_back({now + d, std::move(task)});
                         return true;
                       }};

  // The clock jumps the whole step before a timer runs, so a due task sees the final time, not its
  // own due time. Due tasks run in the order they were queued.
  void advance(std::chrono::milliseconds d) {
    now += d;
    for (auto it = timers.begin(); it != timers.end();) {
      if (it->at <= now) {
        // Taking the task out and erasing its entry first makes each timer fire once. A task run
        // here must not queue another timer: push_back on a deque invalidates `it`.
        auto task = std::move(it->task);
        it = timers.erase(it);
        task();
      } else {
        ++it;
      }
    }
  }
  void request(char name, bool ours = true) {
    bridge.request(ours, [this, name](int d) { answers.emplace_back(name, d); });
  }
  void choose(int kind) {
    bridge.store_choice(kind);
    bridge.apply_surface_choice();  // what share_surface posts to the main thread
  }
};

using Answers = std::vector<std::pair<char, int>>;

// Each case runs in a fresh World, and the whole list of answers is compared, so a missing, extra
// or reordered answer fails as well as a wrong decision.
TEST(CaptureBridge, OrderingsOfChoiceAndRequest) {
  struct Case {
    const char* what;
    std::function<void(World&)> run;
    Answers expected;
  };
  const Case cases[] = {
      {"choice first: answered at once with it",
       [](World& w) {
         w.choose(kOneWindow);
         w.advance(900ms);
         w.request('a');
       },
       {{'a', kOneWindow}}},
      {"no choice at all: whole screen after 1.5 s",
       [](World& w) {
         w.request('a');
         w.advance(1499ms);
         // Due at 1500 ms: at 1499 the request is still open, and one more millisecond reaches `at
         // <= now`.
         EXPECT_TRUE(w.answers.empty());
         w.advance(1ms);
       },
       {{'a', kWholeScreen}}},
      {"choice 1 s after the request wins; the timer later does nothing",
       [](World& w) {
         w.request('a');
         w.advance(1000ms);
         w.choose(kOneWindow);
         // This takes the clock to 2000 ms, past the timer due at 1500; a second answer to the
         // same request would lengthen the list and fail.
         w.advance(1000ms);
       },
       {{'a', kOneWindow}}},
      {"a choice 12 s old is stale: the request waits for the timer",
       [](World& w) {
         w.choose(kWholeScreen);
         w.advance(12s);
         w.request('a');
         w.advance(1500ms);
       },
       {{'a', kWholeScreen}}},
      {"a choice just under 10 s old is still fresh",
       [](World& w) {
         w.choose(kOneWindow);
         w.advance(9999ms);
         w.request('a');
       },
       {{'a', kOneWindow}}},
      {"a newer request refuses the older one",
       [](World& w) {
         w.request('a');
         w.advance(200ms);
         w.request('b');
         w.advance(1500ms);
       },
       {{'a', kRefuse}, {'b', kWholeScreen}}},
      {"the older request's timer does not answer the newer one",
       [](World& w) {
         w.request('a');
         w.advance(1000ms);
         w.request('b');
         w.advance(500ms);  // a's timer fires here
         // At 1500 ms the one answer is a's refusal, given when b arrived. b was made at 1000, so
         // its own timer is due at 2500, which the next step reaches.
         EXPECT_EQ(w.answers.size(), 1u);
         w.advance(1000ms);
       },
       {{'a', kRefuse}, {'b', kWholeScreen}}},
      {"a foreign page is refused at once and leaves the choice alone",
       [](World& w) {
         w.choose(kOneWindow);
         w.request('x', false);
         w.request('a');
       },
       {{'x', kRefuse}, {'a', kOneWindow}}},
      {"a choice is used once",
       [](World& w) {
         w.choose(kOneWindow);
         w.request('a');
         w.request('b');
         w.advance(1500ms);
       },
       {{'a', kOneWindow}, {'b', kWholeScreen}}},
      {"without a timer the request is answered at once",
       [](World& w) {
         w.timers_work = false;
         w.request('a');
       },
       {{'a', kWholeScreen}}},
  };
  for (const Case& c : cases) {
    World w;
    c.run(w);
    EXPECT_EQ(w.answers, c.expected) << c.what;
  }
}

TEST(CaptureBridge, OnlyOurPagesMayCapture) {
  struct Case {
    const char* url;
    bool server_active;
    bool ours;
  };
  const Case cases[] = {
      {"weft://localhost/lop/1", false, true},
      {"http://localhost:47872/lop/1", true, true},
      {"http://localhost:47872/lop/1", false, false},  // no local server: not our page
      {"http://localhost:47873/", true, false},        // another port is someone else's
      {"http://localhost/", true, false},
      {"https://localhost:47872/", true, false},
      {"http://127.0.0.1:47872/", true, false},
      {"https://truong.vn/", true, false},
      {"weft://evil/", true, false},
      {"", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(capture_origin_is_ours(c.url, c.server_active, 47872), c.ours) << c.url << " " << c.server_active;
}

TEST(CaptureBridge, TheInstalledHookAllowsWhatTheBridgeDecidesEitherPickerAlike) {
  World w;
  DisplayCaptureHook hook;
  std::atomic<bool> server_active{true};
  install_capture_hook([&](DisplayCaptureHook h) { hook = std::move(h); }, w.bridge, server_active, 47872);
  ASSERT_TRUE(hook);
  std::vector<std::string> got;
  auto ask = [&](std::string url) {
    // The address is captured by value because the answer may come after `ask` has returned, as it
    // does for the request that waits for the timer.
    hook("main", url, [&got, url](bool allow) { got.push_back(url + (allow ? " allowed" : " refused")); });
  };
  // The one choice is used up by the first request. The foreign page is refused without waiting,
  // and the third request finds no choice left, so it is allowed by the timer's whole-screen
  // default.
  w.choose(kOneWindow);
  ask("http://localhost:47872/lop/1");  // the window picker
  ask("https://truong.vn/");
  ask("weft://localhost/lop/1");
  w.advance(1500ms);  // the whole screen, after the wait
  // The hook looks at the flag on each request, not once at installation: the address allowed
  // above is now refused.
  server_active = false;
  ask("http://localhost:47872/lop/1");
  EXPECT_EQ(got, (std::vector<std::string>{"http://localhost:47872/lop/1 allowed", "https://truong.vn/ refused",
                                           "weft://localhost/lop/1 allowed", "http://localhost:47872/lop/1 refused"}));
}

TEST(CaptureBridge, TheHookCountsEachRequestInUntilItIsAnswered) {
  World w;
  DisplayCaptureHook hook;
  std::atomic<bool> server_active{true};
  int pending = 0;
  install_capture_hook([&](DisplayCaptureHook h) { hook = std::move(h); }, w.bridge, server_active, 47872,
                       [&](bool p) { pending += p ? 1 : -1; });
  int answered = 0;
  hook("main", "https://truong.vn/", [&](bool) { ++answered; });  // refused at once
  EXPECT_EQ(pending, 0);
  hook("main", "http://localhost:47872/lop/1", [&](bool) { ++answered; });  // waits for a choice
  EXPECT_EQ(pending, 1);
  hook("main", "http://localhost:47872/lop/1", [&](bool) { ++answered; });  // refuses the older one
  // The newer request adds one and the refusal of the older takes one away, so the count stays at
  // 1.
  EXPECT_EQ(pending, 1);
  w.advance(1500ms);
  EXPECT_EQ(pending, 0);
  // Every request got its callback: the foreign one, the replaced one and the one the timer
  // answered.
  EXPECT_EQ(answered, 3);
}

}  // namespace
}  // namespace moravine
