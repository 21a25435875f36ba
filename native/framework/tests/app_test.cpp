#include "weft/app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "weft/headless.hpp"

namespace weft {
namespace {

using Log = std::vector<std::string>;

struct SharedLog {
  std::mutex mu;
  Log lines;
  void add(std::string s) {
    std::lock_guard lock(mu);
    lines.push_back(std::move(s));
  }
  Log get() {
    std::lock_guard lock(mu);
    return lines;
  }
};

// Records its hooks; can be told to fail, keep windows open or refuse exits.
class Recorder final : public Plugin {
 public:
  Recorder(std::string name, SharedLog& log) : name_(std::move(name)), log_(log) {}
  std::string name() const override { return name_; }
  Result<void> initialize(App&, const Json& config) override {
    log_.add("init " + name_ + (config.is_null() ? "" : " " + config.dump()));
    if (fail_init) return Err{"nope"};
    return {};
  }
  bool on_invoke(App&, const std::string& command, Invoke& call) override {
    if (command != "ping") return false;
    log_.add(name_ + " ping");
    call.responder().resolve("pong");
    return true;
  }
  void on_run_event(App&, RunEvent& ev) override {
    switch (ev.kind) {
      case RunEvent::Kind::Ready: log_.add("ready " + name_); break;
      case RunEvent::Kind::ExitRequested:
        log_.add("exit? " + name_ + " " + std::to_string(ev.code));
        if (guard_exit && ev.code != kRestartExitCode) ev.prevent();
        break;
      case RunEvent::Kind::WindowCloseRequested:
        log_.add("close? " + name_ + " " + ev.window);
        if (guard_close) ev.prevent();
        break;
      case RunEvent::Kind::WindowDestroyed: log_.add("destroyed " + ev.window); break;
      case RunEvent::Kind::MenuActivated: log_.add("menu " + ev.menu_id); break;
      case RunEvent::Kind::Exit: log_.add("exit " + name_ + " " + std::to_string(ev.code)); break;
    }
  }
  void on_page_load(App&, const std::string& window, const std::string& url) override {
    log_.add("load " + window + " " + url);
  }

  bool fail_init = false;
  std::atomic<bool> guard_exit{false};
  std::atomic<bool> guard_close{false};

 private:
  std::string name_;
  SharedLog& log_;
};

WindowConfig main_window(bool create = true) {
  WindowConfig w;
  w.label = "main";
  w.create = create;
  w.url = "index.html";
  w.title = "Moravine Student";
  return w;
}

Context test_context() {
  Context ctx;
  ctx.product_name = "Test";
  ctx.version = "1.0.0";
  ctx.identifier = "vn.edu.test.app";
  ctx.windows = {main_window()};
  Capability cap;
  cap.windows = {"main"};
  cap.remote = {OriginPattern::parse("http://localhost:*").value()};
  cap.commands = {"echo", "slow", "bytes", "forget", "twice", "keep", "unknown_but_listed",
                  "plugin:event|listen", "plugin:event|unlisten", "plugin:window|set_title",
                  "plugin:window|destroy", "plugin:rec|ping"};
  ctx.acl = Acl({cap});
  return ctx;
}

// Runs an application on a loop thread of its own; that thread is its main thread.
class Running {
 public:
  Running(Builder builder, Context ctx = test_context()) {
    auto built = builder.build(std::move(ctx));
    if (!built) throw std::runtime_error(built.error());
    app_.emplace(built.value());
    loop_ = std::thread([this] { code_ = app_->run(); });
  }
  ~Running() {
    if (loop_.joinable()) {
      app_->restart();  // passes every guard in these tests
      loop_.join();
    }
  }
  App& app() { return *app_; }
  int join() {
    loop_.join();
    return code_;
  }
  bool ended() { return !loop_.joinable(); }

 private:
  std::optional<App> app_;
  std::thread loop_;
  int code_ = -1;
};

// The app-side handler used by most tests.
InvokeHandler test_handler(SharedLog& log, std::optional<Responder>* kept = nullptr) {
  return [&log, kept](App& app, Invoke& call) -> bool {
    log.add("handler " + call.command());
    const std::string& c = call.command();
    if (c == "echo") return call.responder().resolve(call.arg<Json>("value").value()), true;
    if (c == "bytes") return call.responder().resolve_bytes(*call.bytes()), true;
    if (c == "slow") {
      Responder r = call.responder();
      app.spawn([app, r]() mutable {
        app.spawn_blocking([r]() mutable { r.resolve("done"); });
      });
      return true;
    }
    if (c == "forget") return true;
    if (c == "twice") {
      call.responder().resolve(1);
      call.responder().resolve(2);
      return true;
    }
    if (c == "keep" && kept) return kept->emplace(call.responder()), true;
    return false;
  };
}

TEST(App, PluginsInitialiseAndSeeEventsInRegistrationOrder) {
  SharedLog log;
  auto backend = std::make_unique<HeadlessBackend>();
  Builder b(std::move(backend));
  b.plugin(std::make_unique<Recorder>("a", log))
      .plugin(std::make_unique<Recorder>("b", log))
      .plugin(std::make_unique<Recorder>("c", log))
      .setup([&](App& app) -> Result<void> {
        log.add(std::string("setup main=") + (app.window("main") ? "yes" : "no") +
                " on-main=" + (app.on_main_thread() ? "yes" : "no"));
        return {};
      })
      .on_run_event([&](App&, RunEvent& ev) {
        if (ev.kind == RunEvent::Kind::Ready) log.add("ready app");
      });
  Context ctx = test_context();
  ctx.plugins = {{"b", {{"x", 1}}}};
  {
    auto built = b.build(ctx);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(log.get(), (Log{"init a", "init b {\"x\":1}", "init c"}));
    App app = built.value();
    std::thread loop([&] { app.run(); });
    app.post([&] { app.exit(0); });
    loop.join();
  }
  EXPECT_EQ(log.get(), (Log{"init a", "init b {\"x\":1}", "init c", "setup main=yes on-main=yes",
                            "ready a", "ready b", "ready c", "ready app", "exit? a 0", "exit? b 0",
                            "exit? c 0", "exit a 0", "exit b 0", "exit c 0"}));
}

TEST(App, PluginsInitialiseBeforeThePlatformStarts) {
  // A plugin that ends the process early (a second instance) must do so
  // before the backend opens anything; a backend failure fails the build.
  SharedLog log;
  auto backend = std::make_unique<HeadlessBackend>();
  backend->attach_error = "cannot open the display";
  Builder b(std::move(backend));
  b.plugin(std::make_unique<Recorder>("first", log));
  auto built = b.build(test_context());
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), "cannot open the display");
  EXPECT_EQ(log.get(), (Log{"init first"}));
}

TEST(App, BuildFailsOnAFailingOrDuplicatePlugin) {
  SharedLog log;
  {
    Builder b(std::make_unique<HeadlessBackend>());
    auto bad = std::make_unique<Recorder>("b", log);
    bad->fail_init = true;
    b.plugin(std::make_unique<Recorder>("a", log)).plugin(std::move(bad)).plugin(
        std::make_unique<Recorder>("c", log));
    auto built = b.build(test_context());
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), "plugin b failed to initialize: nope");
    EXPECT_EQ(log.get(), (Log{"init a", "init b"}));  // c never starts
  }
  Builder twice(std::make_unique<HeadlessBackend>());
  twice.plugin(std::make_unique<Recorder>("a", log)).plugin(std::make_unique<Recorder>("a", log));
  EXPECT_FALSE(twice.build(test_context()).ok());
}

TEST(AppDeathTest, SetupErrorEndsTheProcessWithTheFrameworkMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Builder b(std::make_unique<HeadlessBackend>());
        b.setup([](App&) -> Result<void> { return Err{"boom"}; });
        b.build(test_context()).value().run();
      },
      testing::ExitedWithCode(101), "Failed to setup app: boom");
}

struct Counter {
  int n = 0;
};
struct Other {};

TEST(AppDeathTest, ManagedStateIsOnePerTypeAndLookedUpByType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Builder b(std::make_unique<HeadlessBackend>());
  b.manage(Counter{41});
  App app = b.build(test_context()).value();
  app.state<Counter>().n++;
  EXPECT_EQ(app.state<Counter>().n, 42);
  EXPECT_EQ(app.try_state<Counter>(), &app.state<Counter>());
  EXPECT_EQ(app.try_state<Other>(), nullptr);
  EXPECT_EXIT(app.manage(Counter{1}), testing::ExitedWithCode(101), "already managed");
  EXPECT_EXIT(app.state<Other>(), testing::ExitedWithCode(101), "not managed");
  EXPECT_EXIT(
      {
        Builder twice(std::make_unique<HeadlessBackend>());
        twice.manage(Counter{}).manage(Counter{});
      },
      testing::ExitedWithCode(101), "already managed");
}

class AppIpc : public testing::Test {
 protected:
  void start(std::optional<Responder>* kept = nullptr) {
    auto backend = std::make_unique<HeadlessBackend>();
    fake = backend.get();
    Builder b(std::move(backend));
    recorder = new Recorder("rec", log);
    b.plugin(std::unique_ptr<Plugin>(recorder)).invoke_handler(test_handler(log, kept));
    running.emplace(std::move(b));
    fake->sync([] {});  // loop and window are up
  }
  FakeWebView& view() { return fake->window("main")->view; }
  Answer answer_of(std::uint64_t id) {
    auto a = view().wait_answer(id);
    if (!a) throw std::runtime_error("no answer");
    return *a;
  }
  // Waits until every task queued so far (answers included) has run.
  void settle() {
    fake->sync([] {});
    fake->sync([] {});
  }

  SharedLog log;
  HeadlessBackend* fake = nullptr;
  Recorder* recorder = nullptr;
  std::optional<Running> running;
};

TEST_F(AppIpc, RoutesToTheHandlerThenCoreThenPluginsElseNotFound) {
  start();
  EXPECT_EQ(*answer_of(fake->call("main", "echo", Json{{"value", {{"a", 1}}}})).json(), (Json{{"a", 1}}));
  EXPECT_EQ(*answer_of(fake->call("main", "plugin:rec|ping")).json(), "pong");
  EXPECT_EQ(*answer_of(fake->call("main", "unknown_but_listed")).error(),
            "command unknown_but_listed not found");
  auto raw = answer_of(fake->call("main", "bytes", Bytes{0, 255, 7}, {{"x-board", "b"}}));
  EXPECT_EQ(*raw.bytes(), (Bytes{0, 255, 7}));
  auto listen = answer_of(fake->call("main", "plugin:event|listen", Json{{"event", "a://b"}}));
  EXPECT_TRUE(listen.json()->is_number_unsigned());
  // The handler saw every call first, the plugin's and the core's too.
  EXPECT_EQ(log.get(), (Log{"init rec", "ready rec", "handler echo", "handler plugin:rec|ping",
                            "rec ping", "handler unknown_but_listed", "handler bytes",
                            "handler plugin:event|listen"}));
}

TEST_F(AppIpc, RefusesBeforeTheHandlerWhenKeyFrameOriginOrCommandIsWrong) {
  start();
  auto base = [&] {
    IncomingCall c;
    c.key = fake->ipc_key();
    c.command = "echo";
    c.body = Json{{"value", 1}};
    c.url = "weft://localhost/index.html";
    c.frame = CallFrame::Top;
    return c;
  };
  struct Case {
    const char* what;
    std::function<void(IncomingCall&)> change;
    const char* error;
  };
  const Case cases[] = {
      {"no key", [](IncomingCall& c) { c.key.clear(); }, "invalid IPC key"},
      {"wrong key", [](IncomingCall& c) { c.key[0] = c.key[0] == 'a' ? 'b' : 'a'; }, "invalid IPC key"},
      {"iframe", [](IncomingCall& c) { c.frame = CallFrame::Sub; }, "top-level document"},
      // A backend that cannot say where a call comes from is not believed.
      {"frame not known", [](IncomingCall& c) { c.frame = CallFrame::Unknown; }, "sending frame is not known"},
      {"foreign origin", [](IncomingCall& c) { c.url = "https://example.com/"; }, "not allowed"},
      {"tricky origin", [](IncomingCall& c) { c.url = "http://localhost:1@example.com/"; }, "not allowed"},
      {"unlisted command", [](IncomingCall& c) { c.command = "plugin:updater|install"; }, "not allowed"},
      // A name or header cut at a NUL further on would pass for another.
      {"NUL in the command", [](IncomingCall& c) { c.command = std::string("echo\0x", 6); }, "invalid command name"},
      {"NUL in a header", [](IncomingCall& c) { c.headers["x-board"] = std::string("b\0c", 3); }, "invalid value of header"},
  };
  testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      IncomingCall call = base();
      c.change(call);
      auto a = answer_of(fake->inject("main", std::move(call)));
      ASSERT_TRUE(a.is_error()) << c.what;
      EXPECT_NE(a.error()->find(c.error), std::string::npos) << c.what << ": " << *a.error();
    }
  }
  // Each of the five causes is said once over both rounds, never with the key.
  std::string said = testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = said.find("was refused"); at != std::string::npos; at = said.find("was refused", at + 1))
    ++lines;
  EXPECT_EQ(lines, 5u) << said;
  EXPECT_EQ(said.find(fake->ipc_key()), std::string::npos) << said;
  IncomingCall good = base();
  good.url = "http://localhost:47872/lop/1";
  EXPECT_EQ(*answer_of(fake->inject("main", std::move(good))).json(), 1);
  EXPECT_EQ(log.get().size(), 3u);  // init, ready, and only the good call reached the handler
  EXPECT_EQ(fake->ipc_key().size(), 32u);  // 128 bits in hex
}

TEST_F(AppIpc, AnotherWindowHasNoRights) {
  start();
  fake->sync([&] {
    WindowConfig other = main_window();
    other.label = "other";
    ASSERT_TRUE(running->app().create_window(other).ok());
    EXPECT_FALSE(running->app().create_window(other).ok());  // one label, one window
  });
  auto a = fake->window("other")->view.wait_answer(fake->call("other", "echo", Json{{"value", 1}}));
  ASSERT_TRUE(a.has_value());
  EXPECT_NE(a->error()->find("not allowed"), std::string::npos);
}

TEST_F(AppIpc, EveryCallIsAnsweredExactlyOnceOnTheMainThread) {
  start();
  std::thread::id main_id;
  fake->sync([&] { main_id = std::this_thread::get_id(); });

  auto slow = fake->call("main", "slow");
  EXPECT_EQ(*answer_of(slow).json(), "done");
  EXPECT_EQ(view().answered_on(slow), main_id);

  auto forgot = fake->call("main", "forget");
  EXPECT_EQ(*answer_of(forgot).error(), "command forget ended without an answer");

  auto twice = fake->call("main", "twice");
  EXPECT_EQ(*answer_of(twice).json(), 1);
  settle();
  for (auto id : {slow, forgot, twice}) EXPECT_EQ(view().answer_count(id), 1u);
}

TEST_F(AppIpc, AnswersForAReplacedDocumentAreDropped) {
  std::optional<Responder> kept;
  start(&kept);
  auto id = fake->call("main", "keep");
  fake->commit_document("main", "weft://localhost/index.html");
  fake->sync([&] { kept->resolve("late"); });
  settle();
  EXPECT_EQ(view().answer_count(id), 0u);
  EXPECT_EQ(log.get().back(), "load main weft://localhost/index.html");
}

TEST_F(AppIpc, EventsReachListenersUntilUnlistenOrANewDocument) {
  start();
  App& app = running->app();
  auto listen = [&](const char* event) {
    return answer_of(fake->call("main", "plugin:event|listen", Json{{"event", event}})).json()->get<std::uint32_t>();
  };
  std::uint32_t a = listen("focus-lock://changed");
  std::uint32_t b = listen("focus-lock://changed");
  listen("other://x");

  // From another thread: posted to the main thread.
  ASSERT_TRUE(app.emit("focus-lock://changed", Json{{"type", "returned"}, {"at", 5}}).ok());
  settle();
  auto events = view().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "focus-lock://changed");
  EXPECT_EQ(events[0].payload.dump(), R"({"type":"returned","at":5})");
  EXPECT_EQ(events[0].listener_ids, (std::vector<std::uint32_t>{a, b}));

  answer_of(fake->call("main", "plugin:event|unlisten", Json{{"event", "focus-lock://changed"}, {"eventId", a}}));
  ASSERT_TRUE(app.emit("focus-lock://changed", Json(1)).ok());
  ASSERT_TRUE(app.emit_to("nowhere", "focus-lock://changed", Json(2)).ok());
  settle();
  ASSERT_EQ(view().events().size(), 2u);
  EXPECT_EQ(view().events()[1].listener_ids, (std::vector<std::uint32_t>{b}));

  fake->commit_document("main", "weft://localhost/");
  ASSERT_TRUE(app.emit("focus-lock://changed", Json(3)).ok());
  settle();
  EXPECT_EQ(view().events().size(), 2u);

  EXPECT_FALSE(app.emit("bad name", Json()).ok());
  auto bad = answer_of(fake->call("main", "plugin:event|listen", Json{{"event", "a b"}}));
  EXPECT_TRUE(bad.is_error());
  auto missing = answer_of(fake->call("main", "plugin:event|listen", Json::object()));
  EXPECT_NE(missing.error()->find("missing required key"), std::string::npos);
}

TEST_F(AppIpc, CloseRequestGoesThroughGuardsThenThePageThenCloses) {
  start();
  // A guard keeps the window.
  recorder->guard_close = true;
  fake->request_close("main");
  EXPECT_NE(fake->window("main"), nullptr);
  EXPECT_TRUE(view().events().empty());

  // The page listens: it gets the request and the window stays until it destroys it.
  recorder->guard_close = false;
  auto id = answer_of(fake->call("main", "plugin:event|listen",
                                 Json{{"event", std::string(kCloseRequestedEvent)}}))
                .json()
                ->get<std::uint32_t>();
  fake->request_close("main");
  ASSERT_EQ(view().events().size(), 1u);
  EXPECT_EQ(view().events()[0].event, kCloseRequestedEvent);
  EXPECT_EQ(view().events()[0].listener_ids, (std::vector<std::uint32_t>{id}));
  EXPECT_NE(fake->window("main"), nullptr);

  fake->call("main", "plugin:window|destroy");
  EXPECT_EQ(running->join(), 0);  // the last window closing ends the loop
  EXPECT_EQ(fake->destroyed(), (std::vector<std::string>{"main"}));
  auto l = log.get();
  EXPECT_NE(std::find(l.begin(), l.end(), "destroyed main"), l.end());
}

TEST_F(AppIpc, WithoutAPageListenerTheWindowClosesAndTheAppExits) {
  start();
  fake->request_close("main");
  EXPECT_EQ(running->join(), 0);
  EXPECT_EQ(fake->destroyed(), (std::vector<std::string>{"main"}));
}

TEST_F(AppIpc, ExitGuardsCanRefuseAndTheRestartCodeIsSeen) {
  start();
  recorder->guard_exit = true;
  running->app().exit(0);
  fake->request_close("main");  // window goes, exit is refused again
  settle();
  EXPECT_FALSE(running->ended());
  EXPECT_EQ(fake->window("main"), nullptr);
  running->app().restart();
  EXPECT_EQ(running->join(), kRestartExitCode);
  auto l = log.get();
  EXPECT_EQ(std::count(l.begin(), l.end(), "exit? rec 0"), 2);
  EXPECT_EQ(l.back(), "exit rec 2147483647");
  // After the loop: nothing can be posted or spawned any more.
  EXPECT_FALSE(running->app().post([] {}));
  EXPECT_FALSE(running->app().spawn([] {}));
  EXPECT_FALSE(running->app().spawn_blocking([] {}));
}

TEST_F(AppIpc, WindowOperationsFromOtherThreadsRunOnTheMainThread) {
  start();
  auto w = running->app().window("main");
  ASSERT_TRUE(w.has_value());
  fake->sync([&] { fake->window("main")->minimized = true; });
  EXPECT_TRUE(w->unminimize().ok());  // posted
  EXPECT_TRUE(w->focus().ok());
  EXPECT_TRUE(w->set_title("Lớp 5A").ok());
  settle();
  fake->sync([&] {
    FakeWindow* fw = fake->window("main");
    EXPECT_FALSE(fw->minimized);
    EXPECT_TRUE(fw->focused);
    EXPECT_EQ(fw->title, "Lớp 5A");
    EXPECT_EQ(fw->calls, (std::vector<std::string>{"unminimize", "focus", "set_title"}));
    // On the main thread errors come back directly.
    fw->fail_next = "no display";
    auto r = w->set_fullscreen(true);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no display");
    EXPECT_EQ(w->monitors().size(), 1u);
  });
  EXPECT_TRUE(w->monitors().empty());  // not on the main thread
  fake->kill_window("main");
  EXPECT_FALSE(w->alive());
  EXPECT_EQ(running->join(), 0);
  EXPECT_FALSE(w->focus().ok());
}

TEST_F(AppIpc, TerminationEndsTheLoopPastEveryGuard) {
  start();
  recorder->guard_exit = true;
  fake->terminate();
  EXPECT_EQ(running->join(), 0);
}

TEST_F(AppIpc, MenuItemsReachThePluginsAndTitlesAreSetByValue) {
  start();
  ASSERT_TRUE(running->app().set_menu({{"moravine-quit", "Thoát", "CmdOrCtrl+Q"}}).ok());
  settle();
  ASSERT_EQ(fake->menu().size(), 1u);
  fake->activate_menu("moravine-quit");
  EXPECT_EQ(log.get().back(), "menu moravine-quit");

  EXPECT_TRUE(answer_of(fake->call("main", "plugin:window|set_title", Json{{"label", "main"}, {"value", "A — B"}})).json()->is_null());
  fake->sync([&] { EXPECT_EQ(fake->window("main")->title, "A — B"); });
  auto nowhere = answer_of(fake->call("main", "plugin:window|set_title", Json{{"label", "x"}, {"value", "t"}}));
  EXPECT_EQ(*nowhere.error(), "window not found");
}

TEST_F(AppIpc, TheFrameworkQuitItemAsksToExitThroughTheGuards) {
  start();
  ASSERT_TRUE(running->app().set_menu(default_menu("Test")).ok());
  EXPECT_EQ(running->app().set_menu({{"a", "A"}, {"a", "B"}}).error(), "menu: the id a is used twice");
  settle();
  ASSERT_EQ(fake->menu().size(), 1u);  // the refused menu was not set
  recorder->guard_exit = true;
  fake->activate_menu(std::string(kQuitMenuId));
  settle();
  EXPECT_FALSE(running->ended());
  recorder->guard_exit = false;
  fake->activate_menu(std::string(kQuitMenuId));
  EXPECT_EQ(running->join(), 0);
  auto l = log.get();
  EXPECT_EQ(std::count(l.begin(), l.end(), "exit? rec 0"), 2);
}

TEST(App, ProtocolRequestsAreServedOffTheMainThreadAndFinishedOnIt) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* fake = backend.get();
  Builder b(std::move(backend));
  std::thread::id served_on;
  b.app_protocol([&](const ProtocolRequest& req) {
    served_on = std::this_thread::get_id();
    if (req.path != "/index.html") return ProtocolResponse{404, {}, {}};
    return ProtocolResponse{200, {{"Content-Type", "text/html"}}, Bytes{'o', 'k'}};
  });
  Running running(std::move(b));
  std::thread::id main_id;
  fake->sync([&] { main_id = std::this_thread::get_id(); });
  auto ok = fake->fetch("/index.html");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, (Bytes{'o', 'k'}));
  EXPECT_NE(served_on, main_id);
  EXPECT_EQ(fake->fetch("/nope").status, 404);
  EXPECT_EQ(fake->attach_calls, 1);
}

TEST(App, WindowCreationErrorsAreReturned) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* fake = backend.get();
  Context ctx = test_context();
  ctx.windows = {main_window(false)};
  Builder b(std::move(backend));
  std::string seen;
  b.setup([&](App& app) -> Result<void> {
    if (app.window("main")) return Err{"main must not be created by the framework"};
    fake->create_error = "no display";
    auto w = app.create_window(main_window(false));
    seen = w.ok() ? "ok" : w.error();
    app.exit(3);
    return {};
  });
  App app = b.build(ctx).value();
  EXPECT_EQ(app.run(), 3);
  EXPECT_EQ(seen, "no display");
}

}  // namespace
}  // namespace weft
