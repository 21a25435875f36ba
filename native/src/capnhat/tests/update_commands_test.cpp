/*
 * Sends the two update commands from a headless page through the application's dispatch and checks
 * the answers and events that come back. The fixture runs the application loop on its own thread,
 * and the tests talk to it through the backend by call id. A test has to finish its setup fields
 * and then call start before it sends anything; TearDown stops the loop.
 */
#include "update_commands.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake_updater.hpp"
#include "weft/headless.hpp"

namespace moravine::capnhat {
namespace {

weft::Context context() {
  weft::Context ctx;
  ctx.product_name = "Moravine Student";
  ctx.version = "1.0.0";
  ctx.identifier = "vn.moravine.edu.student";
  weft::WindowConfig w;
  w.label = "main";
  w.create = true;
  w.url = "index.html";
  ctx.windows = {w};
  weft::Capability cap;
  cap.windows = {"main"};
  cap.app_protocol = true;
  // The name other is allowed here so that its call gets as far as the handler and fails there as
  // not found, and the listen command lets the page subscribe to progress.
  cap.commands = {"update_check", "update_install", "other", "plugin:event|listen"};
  ctx.acl = weft::Acl({cap});
  return ctx;
}

// The two commands on a headless application's pool.
class UpdateCommands : public ::testing::Test {
 protected:
  void start(bool with_updater) {
    auto backend = std::make_unique<weft::HeadlessBackend>();
    // Taken before the move below, which leaves the unique_ptr empty.
    fake = backend.get();
    weft::Builder b(std::move(backend));
    b.emplace_state<KhoCapNhat>(true);
    // Leaving the factory out is how a test gets an application without the updater.
    if (with_updater) b.manage(weft::UpdaterFactory{[this] { return bench.factory(); }});
    setup.log = &*bench.log;
    b.invoke_handler([this](weft::App& app, weft::Invoke& call) { return dispatch_update_command(app, call, &setup); });
    app.emplace(b.build(context()).value());
    loop = std::thread([this] { app->run(); });
    // Waits until the loop has run an empty task, so a test does not go on before the loop is up.
    fake->sync([] {});
  }
  void TearDown() override {
    // A thread still joinable at destruction would terminate the process; the check also covers a
    // test that failed before start, where app is empty.
    if (loop.joinable()) {
      app->exit(0);
      loop.join();
    }
  }
  std::uint64_t send(const std::string& command, weft::Json args = weft::Json::object()) {
    return fake->call("main", command, std::move(args));
  }
  weft::Answer answer(std::uint64_t id) {
    weft::Answer a;
    fake->sync([&] {});
    auto got = fake->window("main")->view.wait_answer(id);
    // Throwing fails the test at once instead of reading through an empty result.
    if (!got) throw std::runtime_error("no answer");
    return *got;
  }
  std::vector<weft::SentEvent> events() {
    std::vector<weft::SentEvent> out;
    // The copy is made on the loop's side, and sync returns only after it is done, so out is
    // complete when it is returned.
    fake->sync([&] { out = fake->window("main")->view.events(); });
    return out;
  }

  testing::Bench bench;
  std::shared_ptr<testing::FakeUpdater> component = bench.updater;
  UpdateSetup setup;
  weft::HeadlessBackend* fake = nullptr;
  // Declared after bench and setup so that it is destroyed before them; its handler holds a
  // pointer to setup and its factory uses bench.
  std::optional<weft::App> app;
  std::thread loop;
};

// Without the updater plugin there is nothing to ask, as with no endpoints.
TEST_F(UpdateCommands, WithoutTheUpdaterBothAnswerDisabled) {
  start(false);
  EXPECT_EQ(answer(send("update_check")).json()->dump(), R"({"status":"DISABLED"})");
  EXPECT_EQ(answer(send("update_install")).json()->dump(), R"({"status":"DISABLED"})");
  // Other names are not ours.
  EXPECT_EQ(*answer(send("other")).error(), "command other not found");
}

TEST_F(UpdateCommands, AnswersAndProgressReachThePage) {
  start(true);
  component->check_result = testing::available("1.0.1");
  (void)answer(send("plugin:event|listen", {{"event", kProgressEvent}}));
  EXPECT_EQ(answer(send("update_check")).json()->value("status", ""), "UPDATE_AVAILABLE");
  EXPECT_EQ(answer(send("update_install")).json()->dump(), R"({"status":"INSTALLED","version":"1.0.1"})");
  std::vector<std::string> phases;
  for (const auto& e : events())
    if (e.event == kProgressEvent) phases.push_back(e.payload["phase"].get<std::string>());
  // Three downloading events for two chunks: one at 0 bytes, then one per chunk.
  EXPECT_EQ(phases, (std::vector<std::string>{"checking", "downloading", "downloading", "downloading", "installing",
                                              "success"}));
  EXPECT_EQ(component->calls.back(), "restart");
}

// A place that must not update itself answers as a system install does.
TEST_F(UpdateCommands, AnInstallThatMustNotUpdateItselfIsDisabled) {
  // Set before the loop thread exists; start fills in only the log, so the reason stays.
  setup.disabled_because = "/usr/bin is not the per-user install folder";
  start(true);
  component->check_result = testing::available("1.0.1");
  EXPECT_EQ(answer(send("update_check")).json()->dump(), R"({"status":"DISABLED"})");
  EXPECT_EQ(bench.lines().back(), "CHECK_RESULT disabled (/usr/bin is not the per-user install folder)");
  EXPECT_TRUE(component->calls.empty());
}

TEST_F(UpdateCommands, TwoInstallsAtOnceRunOne) {
  start(true);
  component->check_result = testing::available("1.0.1");
  // in_download tells the test that the first install has reached its download, and release holds
  // it there until the second has been answered. Without this pair the first could finish early
  // and the second would start an install of its own.
  std::promise<void> in_download, release;
  std::shared_future<void> released = release.get_future().share();
  component->during_download = [&] {
    // A promise takes a value only once, so a second download would throw here.
    in_download.set_value();
    released.wait();
  };
  auto first = send("update_install");
  in_download.get_future().wait();
  EXPECT_EQ(answer(send("update_install")).json()->dump(), R"({"status":"ALREADY_INSTALLING"})");
  release.set_value();
  EXPECT_EQ(answer(first).json()->value("status", ""), "INSTALLED");
}

}  // namespace
}  // namespace moravine::capnhat
