#include "weft/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace weft {

namespace {

constexpr std::size_t kMaxMessage = 256 * 1024;
constexpr int kConnectTries = 40;  // 40 × 50 ms: the first instance may still be starting
constexpr int kPeerTimeoutMs = 2000;

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool fill_address(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One line, with a deadline for the whole read.
std::optional<std::string> read_line(int fd, int timeout_ms) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
    if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
    if (out.size() > kMaxMessage) return std::nullopt;
  }
}

Json to_json(const SecondInstance& s) {
  return Json{{"args", s.args}, {"cwd", s.cwd}, {"token", s.activation_token}};
}

std::optional<SecondInstance> from_json(const std::string& line) {
  Json j = Json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  SecondInstance s;
  auto args = j.find("args");
  if (args == j.end() || !args->is_array()) return std::nullopt;
  for (const auto& a : *args) {
    if (!a.is_string()) return std::nullopt;
    s.args.push_back(a.get<std::string>());
  }
  if (auto cwd = j.find("cwd"); cwd != j.end() && cwd->is_string()) s.cwd = cwd->get<std::string>();
  if (auto t = j.find("token"); t != j.end() && t->is_string()) s.activation_token = t->get<std::string>();
  return s;
}

}  // namespace

struct SingleInstancePlugin::State {
  Callback callback;
  SecondInstance self;
  Exit exit;
  int lock_fd = -1;
  int listen_fd = -1;
  int wake[2] = {-1, -1};
  std::string socket_path;
  std::thread acceptor;
  std::atomic<bool> stopping{false};

  void stop() {
    if (acceptor.joinable()) {
      stopping = true;
      if (wake[1] >= 0) (void)::write(wake[1], "x", 1);
      acceptor.join();
    }
    if (listen_fd >= 0) {
      ::close(listen_fd);
      listen_fd = -1;
      ::unlink(socket_path.c_str());
    }
    for (int& fd : wake)
      if (fd >= 0) ::close(fd), fd = -1;
    if (lock_fd >= 0) {
      ::close(lock_fd);  // releases the lock
      lock_fd = -1;
    }
  }

  void serve(int fd, App app) {
    // Only this user's processes may hand over.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) return;
    auto line = read_line(fd, kPeerTimeoutMs);
    if (!line) return;
    auto second = from_json(*line);
    if (!second) return;
    (void)write_all(fd, "ok\n");
    Callback cb = callback;
    app.post([app, cb, s = std::move(*second)]() mutable {
      if (cb) cb(app, s);
    });
  }

  void accept_loop(App app) {
    while (!stopping) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (fds[1].revents & POLLIN)) break;
      int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      serve(fd, app);
      ::close(fd);
    }
  }

  // Hands this process's start over to the running instance.
  Result<void> hand_over() {
    sockaddr_un addr{};
    if (!fill_address(addr, socket_path)) return Err{"socket path too long"};
    std::string message = to_json(self).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return Err{errno_text("socket")};
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        bool ok = write_all(fd, message);
        auto ack = ok ? read_line(fd, kPeerTimeoutMs) : std::nullopt;
        ::close(fd);
        if (ack && *ack == "ok") return {};
        return Err{"the running instance did not answer"};
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Err{"the running instance cannot be reached"};
  }
};

SingleInstancePlugin::SingleInstancePlugin(Callback callback, SecondInstance self, Exit exit)
    : s_(std::make_unique<State>()) {
  s_->callback = std::move(callback);
  s_->self = std::move(self);
  s_->exit = exit ? std::move(exit) : Exit([](int code) { std::exit(code); });
}

SingleInstancePlugin::~SingleInstancePlugin() { s_->stop(); }

SecondInstance SingleInstancePlugin::from_process(int argc, char** argv) {
  SecondInstance s;
  for (int i = 1; i < argc; ++i) s.args.emplace_back(argv[i]);
  std::error_code ec;
  s.cwd = std::filesystem::current_path(ec).string();
  if (const char* t = std::getenv("XDG_ACTIVATION_TOKEN")) s.activation_token = t;
  else if (const char* d = std::getenv("DESKTOP_STARTUP_ID")) s.activation_token = d;
  return s;
}

Result<void> SingleInstancePlugin::initialize(App& app, const Json&) {
  auto dir = app.paths().runtime_dir();
  if (!dir) return std::move(dir).take_error();
  std::error_code ec;
  std::filesystem::create_directories(dir.value(), ec);
  if (ec) return Err{"cannot create " + dir.value().string() + ": " + ec.message()};
  ::chmod(dir.value().c_str(), 0700);  // /tmp fallback: keep other users out
  const std::string& id = app.context().identifier;
  std::string lock_path = (dir.value() / (id + ".lock")).string();
  s_->socket_path = (dir.value() / (id + ".sock")).string();

  s_->lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (s_->lock_fd < 0) return Err{errno_text("lock file")};
  if (::flock(s_->lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return Err{errno_text("lock file")};
    ::close(s_->lock_fd);
    s_->lock_fd = -1;
    auto r = s_->hand_over();
    if (!r) return Err{"another instance is running, but: " + r.error()};
    s_->exit(0);
    return Err{"handed over to the running instance"};  // only when `exit` returns (tests)
  }

  // First instance: a socket left by a crashed one is stale, since we hold the lock.
  ::unlink(s_->socket_path.c_str());
  sockaddr_un addr{};
  if (!fill_address(addr, s_->socket_path)) return Err{"socket path too long"};
  s_->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s_->listen_fd < 0) return Err{errno_text("socket")};
  mode_t old = ::umask(0077);
  int bound = ::bind(s_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(s_->listen_fd, 16) != 0) return Err{errno_text("single-instance socket")};
  if (::pipe2(s_->wake, O_CLOEXEC) != 0) return Err{errno_text("pipe")};
  return {};
}

void SingleInstancePlugin::on_run_event(App& app, RunEvent& event) {
  // Second starts wait in the socket's backlog until the loop runs.
  if (event.kind == RunEvent::Kind::Ready && s_->listen_fd >= 0 && !s_->acceptor.joinable())
    s_->acceptor = std::thread([this, app] { s_->accept_loop(app); });
  if (event.kind == RunEvent::Kind::Exit) s_->stop();
}

}  // namespace weft
