/*
 * Checks the parts the shell starts from: the port text, the context with its window, content
 * policy and permission list, the setup hook, the link filter for a second start, and the focus
 * lock plugin. Tests that need a running application build one on the headless backend, run its
 * loop on a second thread and reach it through a raw backend pointer. The main thread runner is
 * shared by the whole process and set once, so the setup test needs to be the first in its process
 * to run the hook.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "bundle/csp.hpp"
#include "context.hpp"
#include "focus_lock.hpp"
#include "platform/fake_window_ops.hpp"
#include "local_port.hpp"
#include "shell.hpp"
#include "temp_folder.hpp"
#include "weft/headless.hpp"

namespace moravine {
namespace {

// Blanks around the number and a single leading plus are accepted, and the value must lie from
// 47800 to 47899. Anything else gives 47822: "47799" is a good number but one below the range, and
// "++47810" has one sign too many.
TEST(LocalServerPort, ParsesTheCompiledTextOrFallsBack) {
  const std::pair<std::string_view, std::uint16_t> cases[] = {
      {"47872", 47872}, {" 47872 ", 47872}, {"+47810", 47810}, {"47800", 47800}, {"47899", 47899},
      {"47799", 47822}, {"47900", 47822}, {"abc", 47822},    {"", 47822},      {"++47810", 47822},
      {"-47810", 47822}, {"4787 2", 47822}, {"\t47801\n", 47801}, {"99999999", 47822},
  };
  for (const auto& [text, port] : cases) EXPECT_EQ(local_server_port_of(text), port) << "'" << text << "'";
  // The expected port differs from the fallback 47822, so a compiled text that fails to parse
  // shows up here.
  EXPECT_EQ(local_server_port_of(kLocalServerPortText), 47872);
}

TEST(Context, IdentityWindowAndPluginSections) {
  weft::Context ctx = build_context(BuildKind::Release);
  EXPECT_EQ(ctx.identifier.size(), 23u);
  EXPECT_EQ(ctx.product_name, "Moravine Student");
  ASSERT_EQ(ctx.windows.size(), 1u);
  const auto& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  // The context only describes the window. Opening it is left to a setup hook, as the focus lock
  // test below does from this same description.
  EXPECT_FALSE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Moravine Student");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 800));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(1024, 700));
  EXPECT_FALSE(w.drag_drop);
  EXPECT_EQ(ctx.plugins["deep-link"].dump(), R"({"desktop":{"schemes":["moravine"]}})");
  ASSERT_TRUE(ctx.plugins.contains("updater"));
  std::string endpoint = ctx.plugins["updater"]["endpoints"][0];
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_NE(endpoint.find("/vantor-conf/student/production/desktop.json"), std::string::npos);
}

TEST(Context, PolicyKeepsItsDirectiveOrderAndLocalHostsOnlyOutsideRelease) {
  for (BuildKind kind : {BuildKind::Release, BuildKind::Test, BuildKind::Dev}) {
    auto csp = bundle::Csp::parse(content_security_policy(kind));
    std::vector<std::string> names;
    for (const auto& d : csp.directives()) names.push_back(d.name);
    // The whole list is compared, so a directive that is added, dropped or moved fails for each
    // build kind.
    EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "frame-src", "connect-src", "img-src",
                                               "media-src", "style-src", "font-src"}));
    EXPECT_EQ(csp.to_string(), content_security_policy(kind));  // written in canonical form
    const auto& connect = csp.find("connect-src")->sources;
    bool local = std::find(connect.begin(), connect.end(), "http://127.0.0.1:58081") != connect.end();
    // The loopback source must be present for Test and Dev and absent for Release.
    EXPECT_EQ(local, kind != BuildKind::Release);
    EXPECT_EQ(csp.find("script-src")->sources[1], "'wasm-unsafe-eval'");
  }
}

TEST(Context, PermissionListGrantsOurCommandsToMainFromOurPagesOnly) {
  weft::Context ctx = build_context(BuildKind::Release);
  ASSERT_EQ(ctx.acl.capabilities().size(), 1u);
  // The sum is 27. Granting or withdrawing a command means changing this count along with the
  // list.
  EXPECT_EQ(ctx.acl.capabilities()[0].commands.size(), 15u + 7u + 2u + 2u + 1u);
  // Without this call the rows on port 47872 would have no grant: the port is known only at run
  // time, so its origin is added after the context is built.
  grant_local_server(ctx, 47872);
  struct Case {
    const char* window;
    const char* url;
    const char* command;
    bool allowed;
  };
  // Window label, page origin and command must all fit for a call to pass. The refused rows break
  // at least one of them, for instance the right page in window "other", or the right window and
  // page with a command that was not granted.
  const Case cases[] = {
      {"main", "weft://localhost/index.html", "queue_put", true},
      {"main", "weft://localhost/", "open_privacy_settings", true},
      {"main", "http://localhost:47872/lop/1", "plugin:focus-lock|outbox_ack", true},
      {"main", "http://localhost:47872/", "plugin:deep-link|get_current", true},
      {"main", "http://localhost:47873/", "queue_put", false},  // another local port is not ours
      {"main", "http://localhost:5276/", "queue_put", false},
      {"main", "https://evil.example/", "secret_get", false},
      {"other", "weft://localhost/", "secret_get", false},
      {"main", "weft://localhost/", "plugin:deep-link|register", false},
      {"main", "weft://localhost/", "plugin:updater|install", false},
      {"main", "weft://localhost/", "plugin:window|set_title", true},
      {"main", "weft://localhost/", "plugin:window|close", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ctx.acl.allowed(c.window, c.url, c.command), c.allowed) << c.window << " " << c.url << " " << c.command;
  // The page on port 5276 is refused by the Release context above but accepted in a Dev build,
  // with no local server granted.
  EXPECT_TRUE(build_context(BuildKind::Dev).acl.allowed("main", "http://localhost:5276/", "queue_put"));
}

// The setup hook on the headless backend.
struct SetupRun {
  std::string url;
  // True when the shared runner took a closure and that closure ran on this application's main
  // thread.
  bool runner_works = false;
};

// Builds an application with the given port, or none, lets the hook open the window, then records
// the page it shows and whether the shared runner reaches this application.
SetupRun run_setup(std::optional<std::uint16_t> port) {
  auto backend = std::make_unique<weft::HeadlessBackend>();
  // Taken before the move below hands the backend over; the pointer is good only while its new
  // owner keeps the backend alive.
  weft::HeadlessBackend* fake = backend.get();
  weft::Builder b(std::move(backend));
  SetupRun out;
  b.setup([&](weft::App& app) { return setup_shell(app, port); });
  weft::App app = b.build(build_context(BuildKind::Test)).value();
  std::thread loop([&] { app.run(); });
  // The view is read inside the loop through sync, not directly from this thread while the loop
  // may be using it.
  fake->sync([&] { out.url = fake->window("main")->view.url(); });
  // Atomic because the closure sets it on the loop's thread while this thread reads it.
  std::atomic<bool> ran{false};
  out.runner_works = run_on_main_thread([&] { ran = app.on_main_thread(); });
  // An empty round trip through the loop lets a closure queued before it finish, so the flag is
  // settled when it is read.
  fake->sync([] {});
  out.runner_works = out.runner_works && ran;
  // The loop has to end before the join can return, and the join has to come before the
  // application and the captured locals go away.
  app.exit(0);
  loop.join();
  return out;
}

TEST(Setup, OpensTheWindowOnTheLocalServerOnlyWhenItRuns) {
  EXPECT_EQ(main_thread_runner.get(), nullptr);  // empty until the setup hook has run
  SetupRun local = run_setup(47872);
  EXPECT_NE(main_thread_runner.get(), nullptr);
  EXPECT_EQ(local.url, "http://localhost:47872/");
  EXPECT_TRUE(local.runner_works);
  SetupRun embedded = run_setup(std::nullopt);
  EXPECT_EQ(embedded.url, "weft://localhost/index.html");
  // The runner is set once: it still points at the first application.
  EXPECT_FALSE(embedded.runner_works);
}

// The cell gives a null pointer until something is stored. Storing 1 reports success, storing 2 is
// refused, and the value stays 1.
TEST(SetOnce, TheFirstValueStoredWins) {
  SetOnce<int> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.store(1));
  EXPECT_FALSE(cell.store(2));
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(*cell.get(), 1);
}

TEST(SecondStart, ATooLongHandOverKeepsTheLinksOfOurScheme) {
  const std::pair<const char*, bool> args[] = {
      {"moravine://truong-a/edu/l/toan-5a", true}, {"MORAVINE:j/abc", true}, {"moravine", false},
      {"https://moravine.vn/", false},              {"xmoravine://j/1", false}, {"--serve-for-browser", false},
  };
  for (const auto& [arg, ours] : args) EXPECT_EQ(is_our_link(arg), ours) << arg;
  const std::string big(200 * 1024, 'a');
  // Two arguments of 200 KiB each make the line too long. One of them is dropped, but the link
  // behind them survives because the filter accepts it.
  weft::SecondInstance start{{big, big, "moravine://j/abc"}, "/", ""};
  auto handed = weft::Json::parse(weft::hand_over_line(start, is_our_link))["args"];
  EXPECT_EQ(handed, weft::Json::array({big, "moravine://j/abc"}));
}

TEST(FocusLockWiring, ThePluginAnswersEveryFocusLockCommandThePermissionListGrants) {
  weft::testing_support::TempFolder folder("shell-focus");
  const std::filesystem::path root = folder.path();
  auto backend = std::make_unique<weft::HeadlessBackend>();
  weft::HeadlessBackend* fake = backend.get();
  weft::Builder b(std::move(backend));
  // HOME is the only variable that resolves, and it points into the temporary folder, so the test
  // does not depend on the user's real settings.
  b.paths(weft::PathResolver(kIdentifier, [root](const std::string& k) -> std::optional<std::string> {
    if (k == "HOME") return root.string();
    return std::nullopt;
  }));
  focus_lock::FocusLockOptions options;
  // Stands in for the desktop's window calls, so locking does not act on a real screen.
  options.windows = std::make_shared<focus_lock::platform::FakeWindowOps>();
  b.plugin(std::make_unique<focus_lock::FocusLockPlugin>(options));
  weft::Context ctx = build_context(BuildKind::Test);
  b.setup([window = ctx.windows[0]](weft::App& app) -> weft::Result<void> {
    auto w = app.create_window(window);
    if (!w) return std::move(w).take_error();
    return {};
  });
  weft::App app = b.build(ctx).value();
  std::thread loop([&] { app.run(); });
  for (const std::string& command : focus_lock_commands()) {
    auto id = fake->call(kWindowLabel, weft::plugin_command_key("focus-lock", command), weft::Json::object());
    auto answer = fake->window(kWindowLabel)->view.wait_answer(id);
    ASSERT_TRUE(answer) << command;
    // Commands are called with empty arguments, so an error answer is acceptable. Only the text
    // "not found" fails, as it means the permission list names a command the plugin does not know.
    if (answer->is_error()) {
      EXPECT_EQ(answer->error()->find("not found"), std::string::npos) << *answer->error();
    }
  }
  app.restart();  // the lock above holds against anything else
  loop.join();
}

}  // namespace
}  // namespace moravine
