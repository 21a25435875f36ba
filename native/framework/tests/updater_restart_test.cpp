/*
 * Checks that a restarted process waits for the one that started it, and that spawn_restarted
 * passes on arguments and a marker but no stray descriptors. The marker is made by restart_marker
 * for a pid and travels in the environment variable kRestartMarkerEnv. The tests use real
 * processes: Sleeper plays the old one, and the test binary starts itself again, filtered to the
 * probe test, as the new one. The new process reports through a file renamed into place, so the
 * file is complete once it exists.
 */
#include "weft/updater_restart.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "temp_folder.hpp"

namespace weft {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempFolder;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Looks for the file before the clock, so one that is already there counts even with a limit of
// zero.
bool wait_for_file(const fs::path& p, std::chrono::milliseconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(p)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct Sleeper {
  // The fork runs while the member is initialised, so both processes enter the constructor body.
  // The child sees 0 there and stays until a signal ends it.
  pid_t pid = ::fork();
  Sleeper() {
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~Sleeper() { end(); }
  void end() {
    // Makes a second call harmless and covers a failed fork: kill with pid -1 would signal every
    // process this user may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
  }
};

// Also checks that the wait removes the variable; otherwise processes started later would inherit
// an outdated marker.
PredecessorWait wait_with_marker(const std::string& marker, std::chrono::milliseconds timeout) {
  ::setenv(kRestartMarkerEnv, marker.c_str(), 1);
  PredecessorWait w = wait_for_restarted_predecessor(timeout);
  EXPECT_EQ(std::getenv(kRestartMarkerEnv), nullptr) << "the marker is not passed on";
  return w;
}

TEST(RestartWaitTest, Markers) {
  ::unsetenv(kRestartMarkerEnv);
  EXPECT_EQ(wait_for_restarted_predecessor(10ms), PredecessorWait::NoMarker);

  Sleeper alive;
  // Taken while the child lives, then used again after end() has killed and reaped it.
  const std::string marker = restart_marker(alive.pid);
  ASSERT_FALSE(marker.empty());
  struct Case {
    const char* name;
    std::string marker;
    PredecessorWait expected;
  } cases[] = {
      {"still running", marker, PredecessorWait::TimedOut},
      // The pid lives on in another process: not the one that restarted.
      {"same pid, another start time", std::to_string(alive.pid) + ":1", PredecessorWait::Ended},
      {"unreadable", "garbage", PredecessorWait::NoMarker},
      {"no start time", std::to_string(alive.pid), PredecessorWait::NoMarker},
  };
  for (const auto& c : cases) EXPECT_EQ(wait_with_marker(c.marker, 50ms), c.expected) << c.name;

  alive.end();
  EXPECT_EQ(wait_with_marker(marker, 50ms), PredecessorWait::Ended) << "gone";
}

TEST(RestartWaitTest, EndsAsSoonAsTheOldProcessEnds) {
  Sleeper old;
  const std::string marker = restart_marker(old.pid);
  std::thread ender([&] {
    std::this_thread::sleep_for(200ms);
    ::kill(old.pid, SIGTERM);  // a zombie until reaped: that counts as ended
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_with_marker(marker, 10s), PredecessorWait::Ended);
  // The child is signalled after 200 ms and the timeout is 10 s, so a wait under 5 s ended because
  // of the process and not the clock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The thread reads old.pid and must finish before old is destroyed. No ASSERT stands between its
  // start and this join, since an early return would terminate the program.
  ender.join();
}

// Run by the next test as the restarted process: waits for the process that
// started it, then notes whether that one had finished first.
TEST(UpdaterRestartProbe, WaitsForThePredecessor) {
  const char* out = std::getenv("WEFT_RESTART_PROBE");
  if (!out) GTEST_SKIP() << "run by SpawnRestartedTest only";
  ::unsetenv("WEFT_RESTART_PROBE");
  PredecessorWait w = wait_for_restarted_predecessor(10s);
  // Looked up only after the wait: the old process writes this file last, so it is missing if the
  // wait returned too early.
  const bool old_done = fs::exists(std::string(out) + ".old-done");
  std::ofstream(std::string(out) + ".tmp") << (w == PredecessorWait::Ended ? "ended" : "not ended")
                                             << (old_done ? " after" : " before");
  // The temporary stream above was closed at the end of its statement, so the rename publishes the
  // full text.
  fs::rename(std::string(out) + ".tmp", out);
}

TEST(SpawnRestartedTest, TheNewProcessStartsAfterTheOldOneEnds) {
  TempFolder tmp("weft-restart");
  const fs::path out = tmp / "probe";
  const fs::path self = fs::read_symlink("/proc/self/exe");
  pid_t old = ::fork();
  // The child plays the old app. It leaves through _exit, so it runs no destructors or exit
  // handlers that belong to the parent, such as the one of tmp.
  if (old == 0) {
    set_restart_executable(self);
    ::setenv("WEFT_RESTART_PROBE", out.c_str(), 1);
    if (!spawn_restarted({"--gtest_filter=UpdaterRestartProbe.*"})) ::_exit(2);
    // Still letting go of things for a while before it ends.
    std::this_thread::sleep_for(300ms);
    std::ofstream(out.string() + ".old-done") << "1";
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(old, &status, 0), old);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not start the new process";
  // The new process was started by the child, so waitpid here cannot wait for it; its file is the
  // only sign that it has finished.
  ASSERT_TRUE(wait_for_file(out));
  EXPECT_EQ(read(out), "ended after");
}

TEST(SpawnRestartedTest, PassesArgumentsAndNoDescriptors) {
  TempFolder tmp("weft-restart");
  const fs::path script = tmp / "app";
  const fs::path out = tmp / "out";
  int leaked = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);  // no close-on-exec
  // Descriptors 0 to 2 are open in the script anyway and would prove nothing.
  ASSERT_GE(leaked, 3);
  // Writes one line per argument, then the marker, then "leaked" if the descriptor number is open
  // in the shell. Streaming an fs::path adds double quotes, so the .tmp behind it is joined to the
  // quoted name by the shell.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "{ for a in \"$@\"; do echo \"arg:$a\"; done; echo \"marker:$" << kRestartMarkerEnv << "\";"
                        << " [ -e /proc/$$/fd/" << leaked << " ] && echo leaked; } > " << out << ".tmp\n"
                        << "mv " << out << ".tmp " << out << "\n";
  fs::permissions(script, fs::perms(0755));
  set_restart_executable(script);
  ::setenv(kRestartMarkerEnv, "1:1", 1);  // a stale one of our own is replaced
  auto r = spawn_restarted({"--flag", "two words"});
  ::unsetenv(kRestartMarkerEnv);
  // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
  // script set for later tests.
  set_restart_executable({});
  ::close(leaked);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(wait_for_file(out));
  // "two words" must arrive as one argument, the marker must name this process instead of 1:1, and
  // no "leaked" line may follow.
  EXPECT_EQ(read(out), "arg:--flag\narg:two words\nmarker:" + restart_marker(::getpid()) + "\n");
}

TEST(SpawnRestartedTest, AMissingExecutableIsAnError) {
  set_restart_executable("/nonexistent/app");
  auto r = spawn_restarted({});
  set_restart_executable({});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("/nonexistent/app"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace weft
