/*
 * Runs the real FocusMonitor over a fake platform and a clock set by hand, and checks which
 * changes it reports and when. A test sets the scene and the time, then triggers one decision: a
 * check on the loop thread, a scroll through the platform, or tick(), the watcher's own step.
 * dispatch writes each change down as text, and take() reads the list and empties it. The watcher
 * thread that a lock starts is held at the Gate until a test lets it through, so the tests decide
 * when it moves.
 */
#include "focus_monitor.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <sstream>
#include <thread>

#include "platform/fake_window_ops.hpp"
#include "platform/focus_platform_fake.hpp"
#include "plugin_context.hpp"
#include "recording_files.hpp"
#include "temp_folder.hpp"
#include "weft/headless.hpp"

namespace moravine::focus_lock {
namespace {

using platform::FakeFocusPlatform;
using Changes = std::vector<std::string>;

// describe() subtracts this, so the expected texts carry short offsets such as @1300.
constexpr std::uint64_t T0 = 1'700'000'000'000;

// Lets the watcher through one pause at a time, or for good once opened.
class Gate {
 public:
  void pause() {
    // Thread ids may be reused once a thread has ended; a thread's own flag is not.
    thread_local bool seen = false;
    std::unique_lock lock(mu_);
    if (!std::exchange(seen, true)) ++threads_;
    // Counted and announced before the wait, so that wait_waiting() sees the thread arrive.
    ++waiting_;
    cv_.notify_all();
    // A permit is a count and not a signal: a step() made before the thread gets here is not lost.
    cv_.wait(lock, [&] { return open_ || permits_ > 0; });
    --waiting_;
    // One permit pays for one pass. Once the gate is open none is taken, and every later pause
    // returns at once.
    if (!open_) --permits_;
  }
  void step() {
    std::lock_guard lock(mu_);
    ++permits_;
    cv_.notify_all();
  }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Waits until `n` threads sit in the pause.
  bool wait_waiting(int n) {
    std::unique_lock lock(mu_);
    // Right after step() the released thread is still counted as waiting. Asking for no permits
    // left as well keeps the test from taking the old pause for the next one.
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ == n && permits_ == 0; });
  }
  // How many threads have paused here.
  int threads() {
    std::lock_guard lock(mu_);
    return threads_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  int permits_ = 0;
  int waiting_ = 0;
  int threads_ = 0;
};

std::string describe(const FocusChange& change) {
  if (const auto* lost = std::get_if<Lost>(&change))
    return std::string("lost ") + (lost->cause == LostCause::LeftApp ? "LEFT_APP" : "SWITCHED_WINDOW") + " @" +
           std::to_string(lost->at - T0);
  if (const auto* back = std::get_if<Returned>(&change)) return "returned @" + std::to_string(back->at - T0);
  const auto& s = std::get<Screens>(change);
  return "screens " + std::to_string(s.count) + " @" + std::to_string(s.at - T0);
}

// The plugin with the real monitor over the fake platform, in a headless
// application on a loop thread of its own. The watcher waits at the gate.
class FocusMonitorTest : public testing::Test {
 protected:
  FocusMonitorTest() {
    folder.emplace("focus-monitor");
    auto backend = std::make_unique<weft::HeadlessBackend>();
    fake = backend.get();
    weft::Builder b(std::move(backend));
    b.paths(weft::PathResolver("vn.edu.test.monitor", [this](const std::string& k) -> std::optional<std::string> {
      if (k == "HOME") return folder->path().string();
      return std::nullopt;
    }));
    FocusMonitorOptions m;
    m.platform = platform;
    m.dispatch = [this](weft::App&, const FocusChange& c) {
      // Changes may arrive on the loop thread or, through tick(), on the test's own, hence the
      // lock.
      std::lock_guard lock(mu);
      changes.push_back(describe(c));
    };
    m.clock = [this] { return now.load(); };
    // The watcher keeps its own share of the gate. dispatch and clock hold the fixture itself,
    // which is why the destructor waits for the watcher.
    m.pause = [gate = gate] { gate->pause(); };
    monitor = std::make_shared<FocusMonitor>(std::move(m));
    FocusLockOptions o;
    o.windows = std::make_shared<platform::FakeWindowOps>();
    o.files = std::make_shared<RecordingFiles>();
    o.monitoring = monitor;
    o.log = &log;
    b.plugin(std::make_unique<FocusLockPlugin>(std::move(o)));
    app.emplace(b.build(plugin_test_context("vn.edu.test.monitor", {"lock", "unlock"})).value());
    loop = std::thread([this] { app->run(); });
    fake->sync([] {});
  }
  // The watcher is a detached thread: it must be gone before the fixture.
  ~FocusMonitorTest() override {
    // The order matters. With the flags off first, the watcher finds the lock gone at its next
    // tick; opening the gate first would let a locked watcher run on without pausing. The wait for
    // it is bounded at 1000 times 5 ms, and the loop is stopped last.
    unlock_flags();
    gate->open();
    for (int i = 0; i < 1000 && fl().watcher_running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop();
  }
  void stop() {
    if (!loop.joinable()) return;
    app->restart();
    loop.join();
  }

  std::string call(const std::string& command) {
    auto id = fake->call("main", std::string("plugin:") + kPluginName + "|" + command, weft::Json::object());
    auto a = fake->window("main")->view.wait_answer(id);
    if (!a) return "no answer";
    return a->is_error() ? "error: " + *a->error() : a->json()->dump();
  }
  void check() {
    // check_focus() belongs to the main thread, which is the loop thread here.
    fake->sync([&] { monitor->check_focus(*app); });
  }
  void settle() {
    // Two rounds, since a job run in the first may post another.
    fake->sync([] {});
    fake->sync([] {});
  }
  Changes take() {
    // Must come before the lock: with mu held, a change being dispatched on the loop thread would
    // block there, and the wait for that thread would never end.
    settle();
    std::lock_guard lock(mu);
    return std::exchange(changes, {});
  }
  FocusLock& fl() { return app->state<FocusLock>(); }
  // Takes the lock off through the flags alone, without a command or a window request, so it can
  // also run in the middle of a check on the loop thread.
  void unlock_flags() {
    fl().with_flags([](LockFlags& f) { f.locked = f.lost_reported = f.screens_reported = false; });
  }

  std::optional<weft::testing_support::TempFolder> folder;
  std::shared_ptr<FakeFocusPlatform> platform = std::make_shared<FakeFocusPlatform>();
  std::shared_ptr<FocusMonitor> monitor;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::atomic<std::uint64_t> now{T0};
  std::mutex mu;
  Changes changes;
  std::ostringstream log;
  weft::HeadlessBackend* fake = nullptr;
  std::optional<weft::App> app;
  std::thread loop;
};

// Placed in a scene's `above`, this one window is enough for a check to count the class as
// covered.
platform::StackedWindow covering_window() {
  platform::StackedWindow w;
  w.bounds = {10, 10, 300, 300};
  w.pid = 5000;
  w.process = "xmessage";
  return w;
}

// UnlockDuringCheck is an ordinary check during which the fake platform lifts the lock, so the
// lock is gone by the time the result would be reported.
enum class Act { Check, Scroll, UnlockDuringCheck };

// The defaults describe a student who is present, with nothing on top, so a step names only what
// is wrong. Designated initialisers must follow the order of these members.
struct Step {
  std::uint64_t t = 0;  // ms after T0
  Act act = Act::Check;
  bool front = true;
  bool key = true;
  bool mouse = true;
  bool overlay = false;
  // nullopt stands for a question the platform could not answer.
  std::optional<bool> minimized = false;
  Changes expect{};
};

// In the case of a scroll with the pointer already off the monitor, the check at 1300 is 1100 ms
// after the scroll, late enough for a return, while the pointer has been away for less than its
// 1500 ms. That no return comes shows that the scroll made the pointer count early.
TEST_F(FocusMonitorTest, SnapshotSequences) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // A timer starts at the first bad check: away at 500, the 800 ms are full at 1300, while 1299
  // stays silent. After a flicker back at 500, the time runs from 1000 and ends at 1800. When the
  // clock drops from 1000 to 500, an unsigned difference would wrap to a huge time, so it must
  // count as none. The pointer has 1500 ms instead. A scroll reports at once and holds back the
  // return for 1000 ms: after the second one at 350, the check at 1349 is too early and 1350
  // returns.
  const Case cases[] = {
      {"away 0.6 s and back: nothing",
       {{.t = 0}, {.t = 500, .front = false}, {.t = 1100, .front = false}, {.t = 1600}}},
      {"staying away: lost once, at the first check past 799 ms, and returned once",
       {{.t = 0},
        {.t = 500, .front = false},
        {.t = 1000, .front = false},
        {.t = 1299, .front = false},
        {.t = 1300, .front = false, .expect = {"lost SWITCHED_WINDOW @1300"}},
        {.t = 1800, .front = false},
        {.t = 2300, .expect = {"returned @2300"}},
        {.t = 2800}}},
      {"a timer never counts in the check that starts it, however late",
       {{.t = 5000, .front = false}, {.t = 5800, .front = false, .expect = {"lost SWITCHED_WINDOW @5800"}}}},
      {"a flicker back starts the time again",
       {{.t = 0, .front = false},
        {.t = 500},
        {.t = 1000, .front = false},
        {.t = 1500, .front = false},
        {.t = 1800, .front = false, .expect = {"lost SWITCHED_WINDOW @1800"}}}},
      {"the clock going backwards counts as no time",
       {{.t = 1000, .front = false},
        {.t = 500, .front = false},
        {.t = 1800, .front = false, .expect = {"lost SWITCHED_WINDOW @1800"}}}},
      {"minimised: the student left the application",
       {{.t = 0, .front = false, .minimized = true},
        {.t = 800, .front = false, .minimized = true, .expect = {"lost LEFT_APP @800"}}}},
      {"a failed question whether minimised: switched window",
       {{.t = 0, .front = false, .minimized = std::nullopt},
        {.t = 800, .front = false, .minimized = std::nullopt, .expect = {"lost SWITCHED_WINDOW @800"}}}},
      {"in front without the keyboard",
       {{.t = 0, .key = false},
        {.t = 800, .key = false, .expect = {"lost SWITCHED_WINDOW @800"}},
        {.t = 1300, .expect = {"returned @1300"}}}},
      {"a covering window",
       {{.t = 0, .overlay = true},
        {.t = 799, .overlay = true},
        {.t = 800, .overlay = true, .expect = {"lost SWITCHED_WINDOW @800"}},
        {.t = 1300, .expect = {"returned @1300"}}}},
      {"the pointer off the monitor counts after 1.5 s",
       {{.t = 0, .mouse = false},
        {.t = 800, .mouse = false},
        {.t = 1499, .mouse = false},
        {.t = 1500, .mouse = false, .expect = {"lost SWITCHED_WINDOW @1500"}},
        {.t = 2000, .expect = {"returned @2000"}}}},
      {"a scroll elsewhere: lost at once, and no return within a second",
       {{.t = 0},
        {.t = 100, .act = Act::Scroll, .expect = {"lost SWITCHED_WINDOW @100"}},
        {.t = 350, .act = Act::Scroll},
        {.t = 500},
        {.t = 1349},
        {.t = 1350, .expect = {"returned @1350"}}}},
      {"a scroll makes a pointer already off the monitor count at the next check",
       {{.t = 0, .mouse = false},
        {.t = 200, .act = Act::Scroll, .expect = {"lost SWITCHED_WINDOW @200"}},
        {.t = 500, .mouse = false},
        {.t = 1300, .mouse = false},
        {.t = 1800, .expect = {"returned @1800"}}}},
      {"an unlock while the check decides: no lost",
       {{.t = 0, .front = false}, {.t = 800, .act = Act::UnlockDuringCheck, .front = false}, {.t = 1300, .front = false}}},
      {"an unlock while the check decides: no returned",
       {{.t = 0, .front = false},
        {.t = 800, .front = false, .expect = {"lost SWITCHED_WINDOW @800"}},
        {.t = 1300, .act = Act::UnlockDuringCheck}}},
  };
  for (const Case& c : cases) {
    // The cases share one application. Locking again clears the timers and the reported loss, so
    // each case starts afresh even if the previous one ended while still lost.
    ASSERT_EQ(call("lock"), "null") << c.what;
    (void)take();
    for (const Step& s : c.steps) {
      const std::string at = std::string(c.what) + " @" + std::to_string(s.t);
      now = T0 + s.t;
      FakeFocusPlatform::Scene scene;
      scene.front = s.front;
      scene.key = s.key;
      scene.mouse_in = s.mouse;
      if (s.overlay) scene.above = {covering_window()};
      scene.minimized = s.minimized;
      platform->set(scene);
      if (s.act == Act::Scroll) {
        // scroll() answers whether anyone was listening, so false would mean that the lock had not
        // turned the scroll monitor on.
        ASSERT_TRUE(platform->scroll()) << at;
      } else {
        if (s.act == Act::UnlockDuringCheck) platform->during_check([this] { unlock_flags(); });
        check();
      }
      // Compared after every step, so a change that comes too early fails just like one that is
      // missing.
      EXPECT_EQ(take(), s.expect) << at;
    }
  }
}

TEST_F(FocusMonitorTest, ScrollsAreHeardOnlyWhileLocked) {
  EXPECT_FALSE(platform->listening());
  ASSERT_EQ(call("lock"), "null");
  EXPECT_TRUE(platform->listening());
  ASSERT_EQ(call("unlock"), "null");
  EXPECT_FALSE(platform->listening());
  EXPECT_FALSE(platform->scroll());
  // A step queued before the unlock that runs after it.
  fake->sync([&] { monitor->on_foreign_scroll(*app); });
  // Turning the listener off does not recall a step already queued, so on_foreign_scroll() has to
  // look at the lock itself and leave the timers alone.
  EXPECT_EQ(take(), Changes{});
  EXPECT_EQ(fl().timers(), CheckTimers{});
}

TEST_F(FocusMonitorTest, ACheckWithoutANativeWindowTouchesNothing) {
  ASSERT_EQ(call("lock"), "null");
  now = T0 + 100;
  platform->set({.front = false});
  check();
  CheckTimers started = fl().timers();
  EXPECT_EQ(started.not_front_since, T0 + 100);
  // Still not in front, and 4900 ms after the timer started: a check that went on without a window
  // would report a loss here.
  platform->set({.has_window = false, .front = false});
  now = T0 + 5000;
  check();
  EXPECT_EQ(fl().timers(), started);
  EXPECT_EQ(take(), Changes{});
}

TEST_F(FocusMonitorTest, OverlapsPauseWhileACaptureRequestIsPending) {
  ASSERT_EQ(call("lock"), "null");
  auto& captures = app->state<CaptureRequests>();
  captures.begin();
  platform->set({.above = {covering_window()}});
  // Covered for 1600 ms, twice the limit, and still nothing is reported.
  for (std::uint64_t t : {0, 800, 1600}) {
    now = T0 + t;
    check();
  }
  EXPECT_EQ(take(), Changes{});
  captures.end();
  captures.end();  // one end too many does not go below none
  EXPECT_FALSE(captures.pending());
  // Time spent under the pending request is not made up for: the timer starts at 2000 and the loss
  // comes at 2800, not at once.
  for (std::uint64_t t : {2000, 2800}) {
    now = T0 + t;
    check();
  }
  EXPECT_EQ(take(), Changes{"lost SWITCHED_WINDOW @2800"});
}

TEST_F(FocusMonitorTest, OneScreensPerSpellOfSeveralMonitors) {
  platform->set({.monitors = 2});
  ASSERT_EQ(call("lock"), "null");  // the count is read on the main thread at lock
  struct Step {
    const char* what;
    std::optional<std::uint32_t> monitors;
    Changes expect;
    bool reported;
  };
  // The flag limits a spell of several monitors to one event. A failed listing leaves it as it
  // was, and going back to one monitor ends the spell silently, so three monitors are reported as
  // a new one. The clock never moves, hence @0.
  const Step steps[] = {
      {"two monitors at lock", 2, {"screens 2 @0"}, true},
      {"still two", 2, {}, true},
      {"a listing that fails changes nothing", std::nullopt, {}, true},
      {"back to one", 1, {}, false},
      {"three", 3, {"screens 3 @0"}, true},
  };
  bool first = true;
  for (const Step& s : steps) {
    platform->set({.monitors = s.monitors});
    // tick() judges by the count that the main thread last published. The first step uses the one
    // read at the lock.
    if (!first) check();  // publishes the count
    first = false;
    EXPECT_TRUE(monitor->tick(*app)) << s.what;
    EXPECT_EQ(take(), s.expect) << s.what;
    EXPECT_EQ(fl().flags().screens_reported, s.reported) << s.what;
  }
}

TEST_F(FocusMonitorTest, OneCheckIsQueuedAtATime) {
  ASSERT_EQ(call("lock"), "null");
  // Each check asks the platform for one view, so the difference in views is the number of checks
  // that ran.
  const int before = platform->views();
  // The main thread is busy: ticks meanwhile queue one check, not three.
  fake->sync([&] {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(monitor->tick(*app));
    EXPECT_TRUE(fl().check_pending);
  });
  settle();
  EXPECT_EQ(platform->views(), before + 1);
  // Cleared once the check has run; left set, it would keep the next tick from queuing another.
  EXPECT_FALSE(fl().check_pending);
  EXPECT_TRUE(monitor->tick(*app));
  settle();
  EXPECT_EQ(platform->views(), before + 2);
}

TEST_F(FocusMonitorTest, TheWatcherEndsAfterUnlockAndHandsOverToALaterLock) {
  ASSERT_EQ(call("lock"), "null");
  // The watcher has to be in its pause before the lock changes, so that the one step below leads
  // to exactly one tick.
  ASSERT_TRUE(gate->wait_waiting(1));
  // Unlocked and locked again before the tick: the same thread carries on.
  ASSERT_EQ(call("unlock"), "null");
  ASSERT_EQ(call("lock"), "null");
  gate->step();
  ASSERT_TRUE(gate->wait_waiting(1));
  // The gate counts different threads, so one means that the second lock started no watcher of its
  // own.
  EXPECT_EQ(gate->threads(), 1);
  EXPECT_TRUE(fl().watcher_running);

  // Unlocked at the tick: it ends, and the next lock starts another.
  ASSERT_EQ(call("unlock"), "null");
  gate->step();
  // The watcher ends on its own thread some time after the step, so its flag is polled, for about
  // five seconds at most.
  for (int i = 0; i < 500 && fl().watcher_running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fl().watcher_running);
  ASSERT_EQ(call("lock"), "null");
  ASSERT_TRUE(gate->wait_waiting(1));
  EXPECT_EQ(gate->threads(), 2);
}

TEST_F(FocusMonitorTest, TheWatcherEndsWithTheLoop) {
  ASSERT_EQ(call("lock"), "null");
  stop();
  // No check can be queued once the loop has ended. tick() then answers false and takes back both
  // flags itself: the real watcher is still held at the gate and cannot have cleared them.
  EXPECT_FALSE(monitor->tick(*app));
  EXPECT_FALSE(fl().check_pending);
  EXPECT_FALSE(fl().watcher_running);
}

}  // namespace
}  // namespace moravine::focus_lock
