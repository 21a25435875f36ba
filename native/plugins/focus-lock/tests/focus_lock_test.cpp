/*
 * Drives the focus lock plugin through its page commands and a headless backend, and checks the
 * window requests, monitoring calls, flags, page events, exit code and outbox file that result.
 * Each test calls start(), which builds the application and runs its loop on a second thread. The
 * test's own thread then sends commands with call() and reads what the fakes recorded; work that
 * has to run on the loop thread goes through fake->sync(), and settle() lets posted work finish
 * before a result is read. The loop must be joined, by stop() or ended(), before start() is called
 * again.
 */
#include "focus_lock.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/fake_window_ops.hpp"
#include "plugin_context.hpp"
#include "recording_files.hpp"
#include "temp_folder.hpp"
#include "weft/headless.hpp"

namespace moravine::focus_lock {
namespace {

using platform::FakeWindowOps;
using weft::Json;
using Calls = std::vector<std::string>;

// One full lock in the order it has to be sent. Tests compare whole lists, so a swapped, missing
// or extra request fails.
const Calls kApply = {"unminimize", "fullscreen on", "above on", "closable off", "minimizable off", "focus"};
// Four of the six requests have an opposite here; nothing minimises the window again or takes the
// focus away.
const Calls kRelease = {"fullscreen off", "above off", "closable on", "minimizable on"};

// Takes its left side by value, so a braced list can be extended in place and the constants stay
// as they are.
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Records what the plugin asks of monitoring and does nothing else: no thread is started and no
// scroll is heard. The mutex lets the test's thread take the record while the plugin may be adding
// to it from another.
class FakeMonitoring final : public Monitoring {
 public:
  bool start_watcher(weft::App&) override {
    std::lock_guard lock(mu_);
    calls_.push_back("watcher");
    // The attempt is recorded even when the answer is false, so a test can see that starting was
    // tried.
    return starts;
  }
  void set_scroll_monitor(weft::App&, bool on) override {
    std::lock_guard lock(mu_);
    calls_.push_back(on ? "scroll on" : "scroll off");
  }
  Calls take() {
    std::lock_guard lock(mu_);
    // Leaves the record empty, so each step of a test sees only the calls it caused itself.
    return std::exchange(calls_, {});
  }
  // What start_watcher() answers. Atomic because tests set it without holding the mutex.
  std::atomic<bool> starts{true};

 private:
  std::mutex mu_;
  Calls calls_;
};

// The same identifier stands in the fixture's PathResolver and in its data path; change the three
// together.
weft::Context test_context() {
  return plugin_test_context("vn.edu.test.focus",
                             {"capabilities", "lock", "unlock", "set_capture_block", "outbox_push", "outbox_list",
                              "outbox_ack"},
                             {"plugin:event|listen"});
}

// The plugin in a headless application on a loop thread of its own.
class FocusLockTest : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the loop is joined while app, ops and files still
  // exist. A std::thread destroyed while joinable would end the program.
  ~FocusLockTest() override {
    stop();
  }

  // May be called several times in one test, as Guards does. It replaces the folder, the
  // application and the loop thread, so the earlier loop must have been joined: assigning over a
  // joinable std::thread terminates. ops, monitoring, files, now and log carry over from one start
  // to the next.
  void start(const std::string& name, std::shared_ptr<platform::WindowOps> windows = nullptr) {
    folder.emplace("focus-lock-" + name);
    root = folder->path();
    data = root / "data" / "vn.edu.test.focus";
    // The paths are known here and nothing is built yet, so this is the moment to lay down files
    // that the plugin reads when it starts.
    if (before_start) before_start();
    auto backend = std::make_unique<weft::HeadlessBackend>();
    // A plain pointer to an object the builder takes over, like plugin below; both are set anew by
    // each start().
    fake = backend.get();
    weft::Builder b(std::move(backend));
    // Two variables answer, both with paths inside the temporary folder, which keeps the test away
    // from the real home directory. The rest read as unset.
    b.paths(weft::PathResolver("vn.edu.test.focus", [this](const std::string& k) -> std::optional<std::string> {
      if (k == "HOME") return root.string();
      if (k == "XDG_DATA_HOME") return (root / "data").string();
      return std::nullopt;
    }));
    FocusLockOptions o;
    // When a test brings its own window requests, ops is bypassed and records nothing; such a test
    // has to look at the backend's window instead.
    o.windows = windows ? windows : ops;
    o.files = files;
    // The clock stands still unless a test moves it, which is why the outbox test can compare
    // queuedAt exactly.
    o.clock = [this] { return now.load(); };
    o.monitoring = monitoring;
    o.log = &log;
    auto p = std::make_unique<FocusLockPlugin>(std::move(o));
    plugin = p.get();
    b.plugin(std::move(p));
    auto built = b.build(test_context());
    ASSERT_TRUE(built.ok()) << built.error();
    app.emplace(built.value());
    // A new promise for each start, fulfilled when run() returns, so ended() and running() can ask
    // about the end of the loop without joining it. The lambda is mutable because set_value()
    // changes the promise it holds.
    std::promise<int> code;
    exit_code = code.get_future();
    loop = std::thread([this, code = std::move(code)]() mutable { code.set_value(app->run()); });
    // Returns once the loop has run this empty job, so the loop is known to be up when start()
    // returns.
    fake->sync([] {});
  }

  void stop() {
    // Nothing to do if start() never ran or ended() has joined the loop already, so the destructor
    // can call this in either case.
    if (!loop.joinable()) return;
    app->restart();  // passes the guard, locked or not
    loop.join();
  }

  // The loop's exit code once it has ended; nullopt if it runs on.
  std::optional<int> ended() {
    // The wait is bounded, so a loop that wrongly keeps running fails an expectation instead of
    // hanging the test; it stays joinable and stop() can still end it. get() uses the future up,
    // so ask once per start().
    if (exit_code.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
    loop.join();
    return exit_code.get();
  }
  bool running() {
    // An exit that is still queued has to take effect first; the wait of zero below then only asks
    // whether the loop has ended.
    settle();
    return exit_code.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
  }
  // Waits until everything queued so far has run; returns at once when the
  // loop has ended.
  void settle() {
    // Two rounds, because a job run in the first may post another, which the second then waits
    // for.
    for (int i = 0; i < 2; ++i) {
      auto done = std::make_shared<std::promise<void>>();
      auto seen = done->get_future();
      if (!app->post([done] { done->set_value(); })) return;
      // Leaves the queued job as the only owner of the promise. If the loop ends and drops its
      // queue, the promise is destroyed with it and the wait below wakes up instead of lasting for
      // ever.
      done.reset();
      seen.wait();
    }
  }

  // "null", the JSON answer, or "error: <text>".
  std::string call(const std::string& command, Json args = Json::object()) {
    auto id = fake->call("main", std::string("plugin:") + kPluginName + "|" + command, std::move(args));
    auto a = fake->window("main")->view.wait_answer(id);
    if (!a) return "no answer";
    if (a->is_error()) return "error: " + *a->error();
    return a->json()->dump();
  }
  LockFlags flags() { return app->state<FocusLock>().flags(); }
  std::vector<std::string> events() {
    // Changes handed over from the test's thread have to go out first. The list is then copied on
    // the loop thread, so nothing is added to it during the copy.
    settle();
    std::vector<std::string> out;
    fake->sync([&] {
      for (const auto& e : fake->window("main")->view.events()) out.push_back(e.event + " " + e.payload.dump());
    });
    return out;
  }

  std::function<void()> before_start;
  std::optional<weft::testing_support::TempFolder> folder;
  fs::path root, data;
  std::shared_ptr<FakeWindowOps> ops = std::make_shared<FakeWindowOps>();
  std::shared_ptr<FakeMonitoring> monitoring = std::make_shared<FakeMonitoring>();
  std::shared_ptr<RecordingFiles> files = std::make_shared<RecordingFiles>();
  // In milliseconds. Atomic because the plugin may read its clock on another thread than the
  // test's.
  std::atomic<std::uint64_t> now{1'700'000'000'000};
  // Has no lock of its own: tests read it after start() or an answered command, when the line they
  // look for has been written.
  std::ostringstream log;
  weft::HeadlessBackend* fake = nullptr;
  FocusLockPlugin* plugin = nullptr;
  std::optional<weft::App> app;
  std::thread loop;
  std::future<int> exit_code;
};

// Eight commands in a row on one application, each starting from the state the previous one left,
// so the order of the table matters.
TEST_F(FocusLockTest, LockUnlockAndRelockStates) {
  start("states");
  const FakeWindowOps::State locked{false, true, true, false, false, true, false};
  // Differs from locked in just the four values that kRelease puts back; the other three are the
  // same in both.
  const FakeWindowOps::State released{false, false, false, true, true, true, false};
  struct Step {
    const char* what;
    const char* command;
    std::set<std::string> failing;
    std::string answer;
    Calls window;
    Calls monitoring;
    bool locked;
    FakeWindowOps::State state;
  };
  // The failed lock stops at "above on" and then sends all four releases, also for steps it never
  // reached. The failed release still sends all four, answers the first of its two errors and
  // clears the lock flag, so the last unlock finds nothing to release and the window stays without
  // close and minimise. "watcher" appears once because this fake never ends a watcher, so later
  // locks find one running.
  const Step steps[] = {
      {"unlock while unlocked sends no window request", "unlock", {}, "null", {}, {"scroll off"}, false, {}},
      {"lock", "lock", {}, "null", kApply, {"scroll on", "watcher"}, true, locked},
      {"lock again: applied again, no second watcher", "lock", {}, "null", kApply, {"scroll on"}, true, locked},
      {"unlock", "unlock", {}, "null", kRelease, {"scroll off"}, false, released},
      {"a failed lock stops at the failure and undoes itself",
       "lock", {"above on"}, "error: above on failed",
       Calls{"unminimize", "fullscreen on", "above on"} + kRelease, {"scroll off"}, false,
       {false, false, false, true, true, true, false}},
      {"lock after a failed one", "lock", {}, "null", kApply, {"scroll on"}, true, locked},
      {"a failed release runs every step and answers the first error",
       "unlock", {"closable on", "minimizable on"}, "error: closable on failed", kRelease, {"scroll off"}, false,
       {false, false, false, false, false, true, false}},
      {"unlock once more", "unlock", {}, "null", {}, {"scroll off"}, false, {false, false, false, false, false, true, false}},
  };
  for (const Step& s : steps) {
    // Set for every step, also with an empty set, so a failure does not carry over into the next
    // one.
    ops->fail(s.failing);
    EXPECT_EQ(call(s.command), s.answer) << s.what;
    EXPECT_EQ(ops->take_calls(), s.window) << s.what;
    EXPECT_EQ(monitoring->take(), s.monitoring) << s.what;
    EXPECT_EQ(flags().locked, s.locked) << s.what;
    EXPECT_EQ(ops->state("main"), s.state) << s.what;
  }
}

TEST_F(FocusLockTest, ARepeatedLockClearsTimersAndLostButKeepsScreens) {
  start("relock");
  FocusLock& fl = app->state<FocusLock>();
  // Sets everything a spell of monitoring could have left behind, so what a command clears and
  // what it keeps both show.
  auto dirty = [&] {
    fl.with_flags([](LockFlags& f) { f.lost_reported = f.screens_reported = f.capture_block = true; });
    fl.with_timers([](CheckTimers& t) { t.not_front_since = t.foreign_scroll_at = 5; });
  };
  dirty();
  ASSERT_EQ(call("lock"), "null");
  // The values are locked, lost_reported, capture_block and screens_reported. This lock comes from
  // the unlocked state and clears the last one; the repeated lock below keeps it, so monitors
  // already reported are not reported again.
  EXPECT_EQ(flags(), (LockFlags{true, false, true, false}));  // a fresh lock: a fresh spell of screens
  EXPECT_EQ(fl.timers(), CheckTimers{});
  dirty();
  ASSERT_EQ(call("lock"), "null");
  EXPECT_EQ(flags(), (LockFlags{true, false, true, true}));
  EXPECT_EQ(fl.timers(), CheckTimers{});
  // Unlock leaves the capture flag and the timers alone.
  dirty();
  ASSERT_EQ(call("unlock"), "null");
  // Both report flags are cleared by unlock, so the next lock starts with nothing reported.
  EXPECT_EQ(flags(), (LockFlags{false, false, true, false}));
  EXPECT_EQ(fl.timers().not_front_since, 5u);
}

// A watcher that fails to start is logged but neither turns the lock off nor makes the command
// fail. watcher_running stays false, and so the next lock tries again although the lock is already
// on.
TEST_F(FocusLockTest, AWatcherThatCannotStartLeavesTheLockOnAndIsTriedAgain) {
  start("watcher");
  monitoring->starts = false;
  EXPECT_EQ(call("lock"), "null");
  EXPECT_TRUE(flags().locked);
  EXPECT_FALSE(app->state<FocusLock>().watcher_running);
  EXPECT_NE(log.str().find("cannot start the focus watcher"), std::string::npos);
  monitoring->starts = true;
  (void)monitoring->take();
  EXPECT_EQ(call("lock"), "null");
  EXPECT_EQ(monitoring->take(), (Calls{"scroll on", "watcher"}));
  EXPECT_TRUE(app->state<FocusLock>().watcher_running);
}

// Tries the ways out of the application with the lock on and off. Each case gets an application of
// its own, since a case that ends the loop cannot be followed by another.
TEST_F(FocusLockTest, Guards) {
  struct Case {
    const char* what;
    bool locked;
    std::function<void(weft::App&, weft::HeadlessBackend&)> act;
    std::optional<int> exit;  // nullopt: still running
    bool window_left;
  };
  // Under the lock, codes 0 and 3 are refused alike, while a restart passes; stop() relies on that
  // too. request_close() can be refused, but kill_window() takes the window away regardless, and
  // the loop then ends with 0 although the lock was on.
  const Case cases[] = {
      {"exit while locked is refused", true, [](weft::App& app, weft::HeadlessBackend&) { app.exit(0); }, std::nullopt, true},
      {"another code is refused too", true, [](weft::App& app, weft::HeadlessBackend&) { app.exit(3); }, std::nullopt, true},
      {"the restart after an update passes while locked", true, [](weft::App& app, weft::HeadlessBackend&) { app.restart(); },
       weft::kRestartExitCode, false},
      {"exit while unlocked passes", false, [](weft::App& app, weft::HeadlessBackend&) { app.exit(0); }, 0, false},
      {"closing the window while locked is refused", true, [](weft::App&, weft::HeadlessBackend& fake) { fake.request_close("main"); },
       std::nullopt, true},
      {"closing the window while unlocked closes it", false,
       [](weft::App&, weft::HeadlessBackend& fake) { fake.request_close("main"); }, 0, false},
      {"the Quit item while locked does nothing", true,
       [](weft::App&, weft::HeadlessBackend& fake) { fake.activate_menu(kQuitItemId); }, std::nullopt, true},
      {"the Quit item while unlocked exits with 0", false,
       [](weft::App&, weft::HeadlessBackend& fake) { fake.activate_menu(kQuitItemId); }, 0, false},
      {"other menu items are not the plugin's", false,
       [](weft::App&, weft::HeadlessBackend& fake) { fake.activate_menu("another-item"); }, std::nullopt, true},
      {"a lock does not outlive its window", true, [](weft::App&, weft::HeadlessBackend& fake) { fake.kill_window("main"); }, 0, false},
  };
  for (const Case& c : cases) {
    start("guards");
    if (c.locked) {
      ASSERT_EQ(call("lock"), "null") << c.what;
    }
    c.act(*app, *fake);
    // Both branches leave the loop joined, here through ended() and below through stop(), as the
    // next start() requires.
    if (c.exit) {
      EXPECT_EQ(ended(), c.exit) << c.what;
    } else {
      EXPECT_TRUE(running()) << c.what;
      bool window = false;
      // Looked up on the loop thread, and only in cases where the loop still runs; window_left is
      // not read for a case that ends.
      fake->sync([&] { window = fake->window("main") != nullptr; });
      EXPECT_EQ(window, c.window_left) << c.what;
      stop();
    }
  }
}

// One application throughout, unlike Guards: the Quit item that did nothing under the lock ends
// the loop once the lock is off, so a refusal depends on the lock at that moment.
TEST_F(FocusLockTest, GuardsLiftAfterUnlock) {
  start("lift");
  ASSERT_EQ(call("lock"), "null");
  fake->request_close("main");
  fake->activate_menu(kQuitItemId);
  ASSERT_TRUE(running());
  ASSERT_EQ(call("unlock"), "null");
  fake->activate_menu(kQuitItemId);
  EXPECT_EQ(ended(), 0);
}

TEST_F(FocusLockTest, TheQuitItemTakesThePlaceOfTheFrameworksOwn) {
  start("menu");
  settle();
  auto menu = fake->menu();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_TRUE(menu[0].submenu);
  EXPECT_EQ(menu[0].label, "Test");
  // Exactly one item shows that the framework's own Quit is gone and not merely joined by the
  // plugin's. The id is written out, so a change of kQuitItemId shows up here.
  ASSERT_EQ(menu[0].items.size(), 1u);
  EXPECT_EQ(menu[0].items[0].id, "moravine-quit");
  EXPECT_EQ(menu[0].items[0].label, "Quit Test");
  EXPECT_EQ(menu[0].items[0].accelerator, "CmdOrCtrl+Q");
}

TEST_F(FocusLockTest, ChangesReachThePageAndAReturnAfterUnlockIsDropped) {
  start("changes");
  fake->call("main", "plugin:event|listen", Json{{"event", kChangedEvent}});
  ASSERT_EQ(call("lock"), "null");
  (void)ops->take_calls();

  // From the watcher's thread, as focus monitoring hands them over.
  plugin->dispatch(*app, Lost{LostCause::SwitchedWindow, 5});
  plugin->dispatch(*app, Screens{2, 6});
  plugin->dispatch(*app, Lost{LostCause::LeftApp, 7});
  // Dispatched on the loop thread because a return sends window requests, which belong to the main
  // thread. The three changes before it send none.
  fake->sync([&] { plugin->dispatch(*app, Returned{8}); });
  EXPECT_EQ(ops->take_calls(), kApply);  // the lock is put back before "returned" goes out
  ASSERT_EQ(call("unlock"), "null");
  (void)ops->take_calls();
  // The lock is off by now, so this one must neither send window requests nor reach the page: the
  // list below ends at 8.
  fake->sync([&] { plugin->dispatch(*app, Returned{9}); });
  EXPECT_TRUE(ops->take_calls().empty());

  const std::string e = std::string(kChangedEvent) + " ";
  // Both losses go out although no return lies between them: dispatch() passes on what it is
  // given, and reporting a loss only once is left to the monitor.
  EXPECT_EQ(events(), (std::vector<std::string>{
                          e + R"({"type":"lost","cause":"SWITCHED_WINDOW","at":5})",
                          e + R"({"type":"screens","count":2,"at":6})",
                          e + R"({"type":"lost","cause":"LEFT_APP","at":7})",
                          e + R"({"type":"returned","at":8})",
                      }));
}

// The lock belongs to the application and not to the document in the window: a new page does not
// lift it, yet can unlock without having locked.
TEST_F(FocusLockTest, TheLockOutlastsAReloadOfThePageWhichCanThenUnlock) {
  start("reload");
  ASSERT_EQ(call("lock"), "null");
  fake->commit_document("main", "weft://localhost/index.html");  // the page crashed and came back
  EXPECT_TRUE(flags().locked);
  app->exit(0);
  EXPECT_TRUE(running());
  (void)ops->take_calls();
  EXPECT_EQ(call("unlock"), "null");
  EXPECT_EQ(ops->take_calls(), kRelease);
  app->exit(0);
  EXPECT_EQ(ended(), 0);
}

TEST_F(FocusLockTest, CaptureBlock) {
  struct Step {
    const char* what;
    bool can_block;
    Json args;
    std::string answer;
    Calls calls;
    bool stored;
  };
  // The stored flag decides whether the platform is asked at all. A refusal stores nothing, so the
  // same "on" is sent again in the next step, and the "off" after it equals the stored false and
  // sends nothing.
  const Step steps[] = {
      {"block", true, Json{{"on", true}}, "null", {"capture on"}, true},
      {"the same value touches nothing", true, Json{{"on", true}}, "null", {}, true},
      {"let through again", true, Json{{"on", false}}, "null", {"capture off"}, false},
      {"a platform that cannot block refuses", false, Json{{"on", true}}, "error: cannot block capture",
       {"capture on"}, false},
      {"and is asked again next time", false, Json{{"on", true}}, "error: cannot block capture", {"capture on"},
       false},
      {"off is already stored", false, Json{{"on", false}}, "null", {}, false},
      {"a mistyped argument is refused by the framework", false, Json{{"on", "yes"}},
       "error: invalid args `on` for command `plugin:focus-lock|set_capture_block`: expected a boolean, found string",
       {}, false},
      {"so is a missing one", false, Json::object(),
       "error: invalid args `on` for command `plugin:focus-lock|set_capture_block`: missing required key", {}, false},
  };
  start("capture");
  for (const Step& s : steps) {
    ops->can_block_capture = s.can_block;
    EXPECT_EQ(call("set_capture_block", s.args), s.answer) << s.what;
    EXPECT_EQ(ops->take_calls(), s.calls) << s.what;
    EXPECT_EQ(flags().capture_block, s.stored) << s.what;
  }
  EXPECT_FALSE(flags().locked);  // independent of the lock
  // The steps above left this off; it is turned on again for the full list of names.
  ops->can_block_capture = true;
  EXPECT_EQ(call("capabilities"), R"(["FOCUS_LOCK","CAPTURE_BLOCK"])");
}

// Uses the real X11 requests over the headless window, so the calls listed are the window's own
// methods, without the on or off.
TEST_F(FocusLockTest, OnX11TheWindowRequestsReachTheWindowAndCaptureCannotBeBlocked) {
  start("x11", platform::make_x11_window_ops());
  // Starts minimised, so that the lock's first request has something to change.
  fake->sync([&] { fake->window("main")->minimized = true; });
  EXPECT_EQ(call("lock"), "null");
  fake->sync([&] {
    auto* w = fake->window("main");
    EXPECT_EQ(w->calls, (Calls{"unminimize", "set_fullscreen", "set_keep_above", "set_closable", "set_minimizable",
                               "focus"}));
    EXPECT_FALSE(w->minimized);
    EXPECT_TRUE(w->fullscreen && w->keep_above && w->focused);
    EXPECT_FALSE(w->closable || w->minimizable);
  });
  EXPECT_EQ(call("unlock"), "null");
  fake->sync([&] {
    auto* w = fake->window("main");
    EXPECT_FALSE(w->fullscreen || w->keep_above);
    EXPECT_TRUE(w->closable && w->minimizable);
    // The window's own error reaches the page, and the lock undoes itself.
    w->calls.clear();
    w->fail_next = "no display";
  });
  EXPECT_EQ(call("lock"), "error: no display");
  EXPECT_FALSE(flags().locked);
  fake->sync([&] {
    // The lock stopped at unminimize, its first request; the four that follow are the releases. No
    // focus request appears because the lock never got that far.
    EXPECT_EQ(fake->window("main")->calls, (Calls{"unminimize", "set_fullscreen", "set_keep_above", "set_closable",
                                                  "set_minimizable"}));
  });

  EXPECT_EQ(call("capabilities"), R"(["FOCUS_LOCK"])");
  EXPECT_EQ(call("set_capture_block", Json{{"on", true}}), "error: không chặn được chụp màn hình trên máy này");
  EXPECT_FALSE(flags().capture_block);
  // False is what is stored already, so turning it off succeeds even where turning it on is
  // refused.
  EXPECT_EQ(call("set_capture_block", Json{{"on", false}}), "null");
}

TEST_F(FocusLockTest, OutboxCommands) {
  // An outbox from an earlier run. Both its nextId and its item say 4, and the first push must
  // answer 5, not the id already taken.
  before_start = [this] {
    fs::create_directories(data);
    std::ofstream(data / kOutboxFileName)
        << R"({"nextId":4,"items":[{"id":4,"queuedAt":1700000000000,"report":{"sessionId":"s","state":"LOCKED"}}]})";
  };
  start("outbox");
  const std::string cmd = "plugin:focus-lock|outbox_push";
  struct Case {
    Json args;
    std::string answer;
  };
  // The second report is the first without its null fields and gets the same id, so null counts as
  // absent and an equal report is not queued twice. The third has a reason but neither state nor
  // event, and the fourth a sessionId of 65 characters; both are refused by the plugin's own
  // check.
  const Case cases[] = {
      {Json{{"report", {{"sessionId", "s"}, {"state", nullptr}, {"event", "LOST"}, {"reason", nullptr},
                        {"occurredAt", "2025-03-01T08:00:00Z"}}}},
       "5"},
      {Json{{"report", {{"sessionId", "s"}, {"event", "LOST"}, {"occurredAt", "2025-03-01T08:00:00Z"}}}}, "5"},
      {Json{{"report", {{"sessionId", "s"}, {"reason", "OS_ERROR"}}}}, "error: báo cáo không hợp lệ"},
      {Json{{"report", {{"sessionId", std::string(65, 's')}, {"event", "LOST"}}}}, "error: báo cáo không hợp lệ"},
      {Json{{"report", {{"sessionId", 1}, {"event", "LOST"}}}},
       "error: invalid args `report` for command `" + cmd + "`: sessionId: expected a string, found number"},
      {Json::object(), "error: invalid args `report` for command `" + cmd + "`: missing required key"},
  };
  for (const Case& c : cases) EXPECT_EQ(call("outbox_push", c.args), c.answer) << c.args.dump();
  // The refused reports left nothing behind: there is the old item and one new one, without nulls
  // and with the fixture's clock as its queuedAt.
  EXPECT_EQ(call("outbox_list"),
            R"([{"id":4,"queuedAt":1700000000000,"report":{"sessionId":"s","state":"LOCKED"}},)"
            R"({"id":5,"queuedAt":1700000000000,"report":{"sessionId":"s","event":"LOST","occurredAt":"2025-03-01T08:00:00Z"}}])");
  // Acknowledging an id that is already gone answers like the first time, so the page may repeat
  // an acknowledgement.
  EXPECT_EQ(call("outbox_ack", Json{{"id", 4}}), "null");
  EXPECT_EQ(call("outbox_ack", Json{{"id", 4}}), "null");
  EXPECT_EQ(call("outbox_ack", Json{{"id", -1}}),
            "error: invalid args `id` for command `plugin:focus-lock|outbox_ack`: number out of range");
  std::ifstream in(data / kOutboxFileName);
  std::stringstream text;
  text << in.rdbuf();
  // Compared with the text of the store as it stands now, so both the push and the acknowledgement
  // must be on disk once they have answered.
  EXPECT_EQ(text.str(), outbox_text(app->state<OutboxStore>().snapshot()));
  EXPECT_EQ(app->state<OutboxStore>().snapshot().items.size(), 1u);
}

// Valid JSON with something after it counts as broken as a whole. The file is renamed, not
// deleted, and startup goes on with an empty outbox.
TEST_F(FocusLockTest, ABrokenOutboxIsMovedAsideAtStart) {
  before_start = [this] {
    fs::create_directories(data);
    std::ofstream(data / kOutboxFileName) << R"({"nextId":4,"items":[]})" << "garbage";
  };
  start("broken");
  EXPECT_TRUE(fs::exists(data / "focus-outbox.json.bad"));
  EXPECT_NE(log.str().find("moved it to"), std::string::npos) << log.str();
  EXPECT_EQ(call("outbox_list"), "[]");
  // Numbering starts again at 1: the nextId in the broken file is not carried over.
  EXPECT_EQ(call("outbox_push", Json{{"report", {{"sessionId", "s"}, {"event", "LOST"}}}}), "1");
  EXPECT_TRUE(fs::exists(data / kOutboxFileName));
}

}  // namespace
}  // namespace moravine::focus_lock
