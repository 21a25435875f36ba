// The Chromium backend against a stand-in on the pipe: the IPC gate with the
// frame Chromium names, and a Chromium that ends or a shell that dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "chromium_launch.hpp"
#include "temp_folder.hpp"
#include "weft/app.hpp"
#include "weft/chromium_backend.hpp"

namespace weft {
namespace {

using testing_support::TempFolder;

struct FakeRun {
  TempFolder dir{"weft-chromium-fake"};
  std::optional<App> app;

  explicit FakeRun(const std::string& mode, const std::function<void(Builder&, ChromiumBackend*)>& extra = {}) {
    setenv("WEFT_FAKE_MODE", mode.c_str(), 1);
    setenv("WEFT_FAKE_LOG", (dir / "log").c_str(), 1);
    ChromiumOptions options;
    options.program = WEFT_FAKE_CHROMIUM;
    options.profile_dir = (dir / "profile").string();
    auto backend = ChromiumBackend::create(options);
    // Taken before the move below gives the backend to the builder, so that extra can still reach
    // it.
    ChromiumBackend* raw = backend.get();
    Builder builder(std::move(backend));
    if (extra) extra(builder, raw);
    // Answers HOME with the temporary folder and treats every other variable as unset, so the real
    // user's folders stay out of it.
    builder.paths(PathResolver("dev.weft.chromiumtest", [this](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return dir.string();
      return std::nullopt;
    }));
    builder.invoke_handler([](App&, Invoke& call) {
      if (call.command() != "ping") return false;
      call.responder().resolve("pong");
      return true;
    });
    Context ctx;
    ctx.identifier = "dev.weft.chromiumtest";
    WindowConfig w;
    w.label = "main";
    ctx.windows = {w};
    Capability cap;
    cap.identifier = "test";
    cap.windows = {"main"};
    cap.commands = {"ping"};
    ctx.acl = Acl({cap});
    auto built = builder.build(std::move(ctx));
    if (!built) ADD_FAILURE() << built.error();
    else app.emplace(std::move(built).value());
  }
  // Takes back the mode and the call, so that a later test in this process does not start with
  // them.
  ~FakeRun() {
    unsetenv("WEFT_FAKE_MODE");
    unsetenv("WEFT_FAKE_CALL");
  }

  // What the shell answered, by script context.
  std::map<long long, std::string> answers() {
    // Reads the log as one JSON message per line and keeps the evaluations aimed at a script
    // context. A later answer to the same context replaces an earlier one.
    std::map<long long, std::string> out;
    std::ifstream in(dir / "log");
    for (std::string line; std::getline(in, line);) {
      Json m = Json::parse(line, nullptr, false);
      if (m.value("method", "") != "Runtime.evaluate" || !m["params"].contains("contextId")) continue;
      out[m["params"]["contextId"].get<long long>()] = m["params"]["expression"].get<std::string>();
    }
    return out;
  }
};

// headers and args are strings that hold JSON of their own, not nested objects.
std::string call_payload(const std::string& key) {
  return Json{{"n", 1}, {"key", key}, {"cmd", "ping"}, {"headers", "{}"}, {"args", "{}"}}.dump();
}

TEST(ChromiumBackendFake, OnlyTheTopFramesCallsWithTheKeyGoThrough) {
  // With the right key, the refusals of contexts 2 and 9 show that the frame alone blocks a call;
  // with the wrong key, context 1 shows that the top frame alone is not enough.
  for (bool right_key : {true, false}) {
    FakeRun run("calls");
    ASSERT_TRUE(run.app);
    // The key comes from the built application, so the call can only be set here, after FakeRun
    // and before run.
    setenv("WEFT_FAKE_CALL", call_payload(right_key ? run.app->ipc_key() : "00").c_str(), 1);
    // The stand-in ends once it has all three answers; so does the application.
    run.app->run();
    auto answers = run.answers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].find("pong") != std::string::npos, right_key) << answers[1];
    for (long long ctx : {2LL, 9LL}) {
      EXPECT_EQ(answers[ctx].find("pong"), std::string::npos) << answers[ctx];
      // The answer is JSON inside a script string, so its quotes carry a backslash in the log.
      EXPECT_NE(answers[ctx].find("ok\\\":false"), std::string::npos) << answers[ctx];
    }
  }
}

TEST(ChromiumBackendFake, AChromiumThatEndsEndsTheApplication) {
  FakeRun run("exit");
  ASSERT_TRUE(run.app);
  // The browser going away counts as a normal end, hence 0 and no error code.
  EXPECT_EQ(run.app->run(), 0);
}

TEST(ChromiumBackendFake, APipeChromiumStoppedReadingEndsTheApplication) {
  FakeRun run("hangup");
  ASSERT_TRUE(run.app);
  EXPECT_EQ(run.app->run(), 0);
}

TEST(ChromiumBackendFake, AChromiumKilledEndsTheApplication) {
  FakeRun run("hold", [](Builder& builder, ChromiumBackend* backend) {
    builder.on_run_event([backend](App&, RunEvent& ev) {
      if (ev.kind == RunEvent::Kind::Ready) kill(backend->browser_pid(), SIGKILL);
    });
  });
  ASSERT_TRUE(run.app);
  EXPECT_EQ(run.app->run(), 0);
}

// The shell dies without a word (SIGKILL): the kernel takes Chromium with it.
TEST(ChromiumLaunchFake, ChromiumDiesWithTheShell) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("WEFT_FAKE_MODE", "hold", 1);
    // Chromium's output goes to ours: the pipe stays open while it lives.
    auto child = chromium::spawn_with_pipe({WEFT_FAKE_CHROMIUM}, true);
    if (!child) _exit(1);
    (void)!write(1, "up\n", 3);
    // Keeps the shell alive until the SIGKILL. The _exit after it stops the fork from running on
    // into the test runner.
    pause();
    _exit(0);
  }
  // With a write end still open here, the loop below would never see the end of the file.
  close(out[1]);
  char buf[16];
  // The three bytes come only after a successful spawn; a failed one closes the pipe and read
  // gives 0.
  ASSERT_EQ(read(out[0], buf, 3), 3);
  kill(shell, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  // EOF once the last holder of the pipe, the stand-in, is gone too.
  while (read(out[0], buf, sizeof buf) > 0) {
  }
  close(out[0]);
  SUCCEED();
}

TEST(ChromiumLaunchFake, KillingTheGroupReapsTheChild) {
  setenv("WEFT_FAKE_MODE", "hold", 1);
  auto child = chromium::spawn_with_pipe({WEFT_FAKE_CHROMIUM}, false);
  ASSERT_TRUE(child) << child.error();
  pid_t pid = child->pid;
  // The child leads a group of its own, so one signal to the group can reach its helpers too.
  EXPECT_EQ(getpgid(pid), pid);
  chromium::kill_group(child.value());
  // The kernel may give a reaped id to another process, so the struct must not keep it.
  EXPECT_EQ(child->pid, -1);
  // A zombie still accepts signal 0, so this failure shows that the child was waited for, not just
  // killed.
  EXPECT_EQ(kill(pid, 0), -1);  // reaped: no such process
  unsetenv("WEFT_FAKE_MODE");
}

}  // namespace
}  // namespace weft
