#include "chromium_launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "weft/json.hpp"

namespace weft::chromium {

Result<void> prepare_profile(const std::string& profile_dir) {
  namespace fs = std::filesystem;
  fs::path file = fs::path(profile_dir) / "Default" / "Preferences";
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Err{"cannot make " + file.parent_path().string() + ": " + ec.message()};
  Json prefs = Json::object();
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (parsed.is_object()) prefs = std::move(parsed);
  }
  // 2: never predict.
  prefs["net"]["network_prediction_options"] = 2;
  // Our pages are in the student's language already: no offer to translate.
  prefs["translate"]["enabled"] = false;
  // The shell keeps the student's secrets in the keyring: Chromium offers
  // to save no password and no form (its store on Linux here is a plain
  // file), and fills none in.
  prefs["credentials_enable_service"] = false;
  prefs["profile"]["password_manager_enabled"] = false;
  prefs["autofill"]["profile_enabled"] = false;
  prefs["autofill"]["credit_card_enabled"] = false;
  fs::path temp = file;
  temp += ".weft-new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << prefs.dump();
    if (!out) return Err{"cannot write " + temp.string()};
  }
  fs::rename(temp, file, ec);
  if (ec) return Err{"cannot write " + file.string() + ": " + ec.message()};
  return {};
}

std::vector<std::string> chromium_argv(const LaunchSettings& s) {
  std::vector<std::string> argv{
      s.program,
      "--remote-debugging-pipe",
      "--user-data-dir=" + s.profile_dir,
      "--app=" + s.first_url,
      "--window-size=" + std::to_string(s.width) + "," + std::to_string(s.height),
      "--no-first-run",
      "--no-default-browser-check",
      // Nothing of the browser's own services: no sync, no updates of
      // components, no reports, no background fetches.
      "--disable-sync",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-default-apps",
      "--disable-breakpad",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--metrics-recording-only",
      "--disable-features=Translate,MediaRouter,DialMediaRouteProvider,OptimizationHints,"
      "AutofillServerCommunication,CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions",
      // The shell keeps the secrets; Chromium never asks the user's keyring.
      "--password-store=basic",
      // A class's sound plays without a click first.
      "--autoplay-policy=no-user-gesture-required",
  };
  if (!s.app_id.empty()) argv.push_back("--class=" + s.app_id);
  // (--test-type keeps Chromium's bar about that switch off the window.)
  if (s.as_root) {
    argv.push_back("--no-sandbox");
    argv.push_back("--test-type");
  }
  if (s.fake_media) {
    argv.push_back("--use-fake-device-for-media-stream");
    // Chromium's own chooser picks the (fake) whole screen: a test run has no one to pick.
    argv.push_back("--auto-select-desktop-capture-source=Entire screen");
  }
  return argv;
}

namespace {

void close_pair(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) close(fds[i]);
}

}  // namespace

Result<Child> spawn_with_pipe(const std::vector<std::string>& args, bool show_output) {
  int to_child[2] = {-1, -1};
  int from_child[2] = {-1, -1};
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
    std::string why = std::strerror(errno);
    close_pair(to_child);
    close_pair(from_child);
    return Err{"cannot make the DevTools pipe: " + why};
  }
  // Everything the child uses, made before fork: after it only
  // async-signal-safe calls.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = getpid();
  sigset_t all;
  sigfillset(&all);
  sigset_t old;
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // we died before the line above
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // Out of the way of 3 and 4 first: the pipe's own fds may be those.
    int in = fcntl(to_child[0], F_DUPFD, 10);
    int out = fcntl(from_child[1], F_DUPFD, 10);
    if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      if (!show_output) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
      }
    }
    syscall(SYS_close_range, 5u, ~0u, 0u);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int saved = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (null_fd >= 0) close(null_fd);
  close(to_child[0]);
  close(from_child[1]);
  if (pid < 0) {
    close(to_child[1]);
    close(from_child[0]);
    return Err{std::string("cannot start Chromium: ") + std::strerror(saved)};
  }
  // Both sides set the group, so it exists whichever runs first.
  setpgid(pid, pid);
  fcntl(to_child[1], F_SETFL, fcntl(to_child[1], F_GETFL) | O_NONBLOCK);
  fcntl(from_child[0], F_SETFL, fcntl(from_child[0], F_GETFL) | O_NONBLOCK);
  return Child{pid, to_child[1], from_child[0]};
}

void kill_group(Child& child) {
  if (child.commands >= 0) close(child.commands);
  if (child.events >= 0) close(child.events);
  child.commands = child.events = -1;
  if (child.pid <= 0) return;
  kill(-child.pid, SIGKILL);
  kill(child.pid, SIGKILL);
  while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  child.pid = -1;
}

}  // namespace weft::chromium
