/*
 * Starts a fresh copy of the program and lets that copy wait until the old one has ended. The two
 * meet through an environment variable holding "pid:start time": spawn_restarted() writes the
 * marker of the running process into the child's environment, and wait_for_restarted_predecessor()
 * reads and removes it in the child. The start time tells the old process from a later one that
 * was given the same pid. The executable path is the only state shared between threads, under its
 * mutex.
 */
#include "weft/updater_restart.hpp"

#include "weft/child_env.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>


namespace weft {
namespace {

std::mutex restart_mu;
std::filesystem::path restart_exe;  // guarded by restart_mu

// A pid alone can be reused, so a process is identified by the pair of pid and start time.
struct ProcessId {
  pid_t pid = 0;
  unsigned long long start = 0;
};

// The start time (field 22 of /proc/<pid>/stat) and whether the process has
// ended (gone, or a zombie waiting for its parent).
struct ProcessState {
  bool running = false;
  unsigned long long start = 0;
};

ProcessState process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return {};
  // The process name stands in parentheses and may itself contain spaces or ')', so fields are
  // counted from the last ')'.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  fields >> state;  // field 3
  std::string skip;
  // Skips fields 4 to 21, which leaves field 22 next in the stream.
  for (int i = 4; i < 22; ++i) fields >> skip;
  unsigned long long start = 0;
  if (!(fields >> start)) return {};
  return {state != "Z" && state != "X", start};
}

// Reads "4242:98765" as pid 4242 and start 98765. Text after the second number, a missing colon
// and a pid of 1 or less are refused. errno is cleared once and covers both conversions.
std::optional<ProcessId> parse_marker(const char* text) {
  if (!text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long pid = std::strtol(text, &end, 10);
  if (errno || end == text || *end != ':' || pid <= 1) return std::nullopt;
  const char* rest = end + 1;
  unsigned long long start = std::strtoull(rest, &end, 10);
  if (errno || end == rest || *end) return std::nullopt;
  return ProcessId{static_cast<pid_t>(pid), start};
}

// False as well when the pid is in use by a process with another start time.
bool same_process_running(const ProcessId& id) {
  ProcessState s = process_state(id.pid);
  return s.running && s.start == id.start;
}

std::filesystem::path running_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

}  // namespace

// An empty string means that the process has ended or its stat could not be read.
std::string restart_marker(pid_t pid) {
  ProcessState s = process_state(pid);
  if (!s.running) return {};
  return std::to_string(pid) + ":" + std::to_string(s.start);
}

void set_restart_executable(const std::filesystem::path& exe) {
  std::lock_guard lock(restart_mu);
  restart_exe = exe;
}

std::filesystem::path restart_executable() {
  std::lock_guard lock(restart_mu);
  return restart_exe;
}

// Success means the child was started, not that it came up. This process goes on running; ending
// it is left to the caller, and the child may be waiting for that.
Result<void> spawn_restarted(const std::vector<std::string>& args) {
  std::filesystem::path exe = restart_executable();
  if (exe.empty()) exe = running_executable();
  if (exe.empty()) return Err{"cannot tell which executable to start"};
  const std::string own = restart_marker(::getpid());
  if (own.empty()) return Err{"cannot read this process's start time"};
  const std::string marker = std::string(kRestartMarkerEnv) + "=" + own;

  std::vector<std::string> argv_text{exe.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, which must not change from here until the spawn. The same
  // holds for envp and env_text.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string prefix = std::string(kRestartMarkerEnv) + "=";
  std::vector<std::string> env_text;
  // A marker inherited from an earlier restart is dropped, so the child finds exactly one, naming
  // this process.
  for (std::string& e : outside_environment())
    if (e.compare(0, prefix.size(), prefix) != 0) env_text.push_back(std::move(e));
  env_text.push_back(marker);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // Descriptors from 3 up are closed in the child, so it holds none of this process's files,
  // sockets or locks open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The new process starts with no blocked signals and default handlers,
  // whatever this one had set up.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  int rc = ::posix_spawn(&child, exe.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return Err{"cannot start " + exe.string() + ": " + std::strerror(rc)};
  return {};
}

// Answers NoMarker for a missing or malformed marker, Ended once the predecessor is gone, and
// TimedOut if it still runs at the deadline.
PredecessorWait wait_for_restarted_predecessor(std::chrono::milliseconds timeout) {
  const char* text = std::getenv(kRestartMarkerEnv);
  if (!text) return PredecessorWait::NoMarker;
  // Parsed before the variable is unset, because `text` points into the environment.
  std::optional<ProcessId> id = parse_marker(text);
  ::unsetenv(kRestartMarkerEnv);
  if (!id) return PredecessorWait::NoMarker;
  const auto deadline = std::chrono::steady_clock::now() + timeout;

  // A pidfd becomes readable when the process ends; checked against the
  // start time after opening, so it is the process the marker names.
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, id->pid, 0));
  if (fd >= 0) {
    if (!same_process_running(*id)) {
      ::close(fd);
      return PredecessorWait::Ended;
    }
    for (;;) {
      // Computed anew on each round, so a poll cut short by a signal does not extend the total
      // wait.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r > 0) {
        ::close(fd);
        return PredecessorWait::Ended;
      }
      if (r < 0 && errno != EINTR) break;
    }
    ::close(fd);
    // Reached on timeout or a failed poll; one last look catches a process that ended just then.
    return same_process_running(*id) ? PredecessorWait::TimedOut : PredecessorWait::Ended;
  }
  // No pidfd on this kernel: look every few milliseconds.
  while (same_process_running(*id)) {
    if (std::chrono::steady_clock::now() >= deadline) return PredecessorWait::TimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return PredecessorWait::Ended;
}

}  // namespace weft
