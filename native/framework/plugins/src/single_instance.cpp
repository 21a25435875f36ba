/*
 * Lets one process per identifier and user run at a time, and passes a later start's arguments,
 * folder and activation token to it. An exclusive flock on a lock file decides who is first; the
 * winner listens on a Unix socket beside it, and a loser connects there, sends one line of JSON
 * and waits for "ok". The winner reads such lines on its own thread and posts the callback to the
 * app. Lock before socket is the order to keep: holding the lock is what permits removing or
 * binding the socket path.
 */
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
#include <iostream>
#include <thread>

namespace weft {

namespace {

constexpr int kConnectTries = 40;  // 40 × 50 ms: the first instance may still be starting
// Used on both sides: the later start waits this long for "ok", the running one this long for the
// line.
constexpr int kPeerTimeoutMs = 2000;

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool fill_address(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path needs room for its terminating zero, so a length equal to the array is already too
  // long. With Linux's 108 bytes, 107 characters fit.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A send may take just part of the data, so the loop goes on from `done`. MSG_NOSIGNAL turns a
// peer that has gone away into an error return instead of a SIGPIPE that would end the process.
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
    // The remaining time is worked out anew on every round, so a peer that trickles single bytes
    // cannot stretch the wait. Less than a whole millisecond rounds down to 0 and counts as
    // expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the peer closed before sending a newline; the partial line is dropped.
    if (n <= 0) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
    // Whatever follows the first newline is discarded, as a connection carries one line in each
    // direction.
    if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
    if (out.size() > kHandOverMaxBytes) return std::nullopt;
  }
}

void default_note(const std::string& line) { std::cerr << "single-instance: " << line << std::endl; }

// Arguments and paths are raw bytes and may not be UTF-8; `replace` puts in a substitute character
// where the default handler would throw. Newlines inside strings come out escaped, so the text
// stays on one line, as read_line needs.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The arguments come separately from `s` so that hand_over_line can send a shortened list with the
// same folder and token.
Json to_json(const SecondInstance& s, const std::vector<std::string>& args) {
  return Json{{"args", args}, {"cwd", s.cwd}, {"token", s.activation_token}};
}

// Parsing is set not to throw; bad text gives a discarded value. `args` must be an array of
// strings or the whole line is refused, while a missing or mistyped `cwd` or `token` just stays
// empty.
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

// Where the lock and the socket of one application live.
struct Channel {
  std::string lock_path;
  std::string socket_path;
};

Channel channel_in(const std::filesystem::path& dir, const std::string& identifier) {
  return Channel{(dir / (identifier + ".lock")).string(), (dir / (identifier + ".sock")).string()};
}

Result<Channel> channel_of(const PathResolver& paths, const std::string& identifier,
                           const SingleInstancePlugin::Options& options) {
  auto dir = paths.runtime_dir();
  if (!dir) return std::move(dir).take_error();
  // The fallback folder gets the strict owner and mode check in prepare_runtime_dir; a regular
  // runtime folder just has to exist as one.
  const bool fallback = dir.value() == paths.runtime_fallback_dir();
  auto ready = prepare_runtime_dir(dir.value(), fallback);
  if (ready) return channel_in(dir.value(), identifier);
  if (!fallback) return std::move(ready).take_error();
  // Anyone may make the folder in /tmp before us; that must not keep the
  // application from starting. Every start of this user finds the same
  // folder under the home, so the lock still holds across them.
  auto own = paths.private_runtime_dir();
  if (!own) return Err{ready.error() + "; " + own.error()};
  if (auto mine = prepare_runtime_dir(own.value(), true); !mine) return Err{ready.error() + "; " + mine.error()};
  if (options.note) options.note(ready.error() + "; using " + own.value().string() + " instead");
  return channel_in(own.value(), identifier);
}

// The caller owns the descriptor and must keep it open for as long as it wants the lock, since
// flock belongs to the open file. The file's content plays no part.
Result<int> open_lock(const std::string& path) {
  // No following a link someone else left in a shared folder.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Err{errno_text("lock file")};
  return fd;
}

// Hands `start` over to the process listening on `socket_path`.
Result<void> hand_over(const std::string& socket_path, const SecondInstance& start,
                       const SingleInstancePlugin::Options& options) {
  sockaddr_un addr{};
  if (!fill_address(addr, socket_path)) return Err{"socket path too long"};
  // The default is filled in here too, because hand_over_to_running passes its caller's options on
  // unchanged. The reference keeps the chosen temporary alive until the function returns.
  const PeerUid& peer_uid = options.peer_uid ? options.peer_uid : PeerUid(socket_peer_uid);
  std::string message = hand_over_line(start, options.keep_first);
  // Between taking the lock and listening, the first instance has no socket to connect to, so a
  // failed connect is retried with a new socket. Once connected there is no second try: a missing
  // or different answer is an error.
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Err{errno_text("socket")};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // Whoever listens gets our arguments, join links included: only ours.
      if (peer_uid(fd) != ::geteuid()) {
        ::close(fd);
        return Err{"the single-instance socket " + socket_path + " belongs to another user"};
      }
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

}  // namespace

// Asks the kernel who is at the other end, so the peer cannot claim another uid. On failure the
// result is empty, which compares unequal to any uid, and the callers here then refuse the
// connection.
std::optional<uid_t> socket_peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
  return cred.uid;
}

Result<void> prepare_runtime_dir(const std::filesystem::path& dir, bool fallback) {
  std::error_code ec;
  // The error code is ignored because mkdir fails next if the parent is still missing, and reports
  // it.
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  bool made = ::mkdir(dir.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) return Err{errno_text(("cannot create " + dir.string()).c_str())};
  if (!fallback) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Err{dir.string() + " is not a folder"};
    return {};
  }
  // Owner and mode are read from this descriptor, not from the path, so the checks all concern the
  // same folder even if the path is swapped meanwhile. A symbolic link in the last place makes the
  // open fail.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Err{errno_text((dir.string() + " is not a folder of ours").c_str())};
  struct stat st {};
  Result<void> out;
  if (::fstat(fd, &st) != 0) out = Err{errno_text(dir.string().c_str())};
  else if (st.st_uid != ::geteuid()) out = Err{dir.string() + " belongs to another user"};
  else if (made && ::fchmod(fd, 0700) != 0) out = Err{errno_text(dir.string().c_str())};
  else if (!made && (st.st_mode & 07777) != 0700)
    out = Err{dir.string() + " is open to other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
              std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ", not 700)"};
  ::close(fd);
  return out;
}

// Builds the line to send and, if it is longer than `max`, drops arguments to shorten it. Those
// that `keep_first` picks get the space first, then the others in order; without `keep_first` the
// first pass takes nothing.
std::string hand_over_line(const SecondInstance& start, const KeepFirst& keep_first, std::size_t max) {
  std::string whole = dump(to_json(start, start.args)) + "\n";
  if (whole.size() <= max) return whole;
  SecondInstance rest = start;
  std::string bare = dump(to_json(rest, {})) + "\n";
  // Folder and token give way together when they alone fill the line, leaving the space to the
  // arguments.
  if (bare.size() > max) {
    rest.cwd.clear();
    rest.activation_token.clear();
    bare = dump(to_json(rest, {})) + "\n";
  }
  std::size_t budget = max - bare.size();
  std::vector<bool> taken(start.args.size(), false);
  auto take = [&](bool first) {
    for (std::size_t i = 0; i < start.args.size(); ++i) {
      if (taken[i] || (keep_first && keep_first(start.args[i])) != first) continue;
      // Counts the quoted, escaped form: `a` costs 3 bytes plus 1 for the comma. Two such
      // arguments are charged 8 but take 7, as the last has no comma, so the estimate is never too
      // low.
      std::size_t cost = dump(Json(start.args[i])).size() + 1;  // and its comma
      // An argument that does not fit is passed over, not the end of the pass; a shorter one later
      // may still fit.
      if (cost > budget) continue;
      budget -= cost;
      taken[i] = true;
    }
  };
  take(true);
  take(false);
  // Collected by index, so the kept arguments go out in their original order whichever pass took
  // them.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < start.args.size(); ++i)
    if (taken[i]) args.push_back(start.args[i]);
  return dump(to_json(rest, args)) + "\n";
}

// Descriptors are -1 while not held, which lets stop() run after a half-finished initialize, and a
// second time without effect. `stopping` is atomic because the acceptor thread reads it while
// another thread sets it.
struct SingleInstancePlugin::State {
  Callback callback;
  SecondInstance self;
  Options options;
  int lock_fd = -1;
  int listen_fd = -1;
  int wake[2] = {-1, -1};
  std::string socket_path;
  std::thread acceptor;
  std::atomic<bool> stopping{false};

  void stop() {
    if (acceptor.joinable()) {
      stopping = true;
      // The acceptor sleeps in poll without a timeout and would not notice the flag; a byte in the
      // pipe wakes it.
      if (wake[1] >= 0) (void)::write(wake[1], "x", 1);
      acceptor.join();
    }
    // The socket file goes while the lock is still held. Were the lock released first, a new first
    // instance could bind the same path and have its socket deleted here. A start that handed over
    // has no listen_fd and so leaves the running instance's socket alone.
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

  // Runs on the acceptor thread, one connection at a time. "ok" tells the sender that the line was
  // received and understood, not that the callback has run.
  void serve(int fd, App app) {
    // Only this user's processes may hand over.
    if (options.peer_uid(fd) != ::geteuid()) return;
    auto line = read_line(fd, kPeerTimeoutMs);
    if (!line) return;
    auto second = from_json(*line);
    if (!second) return;
    (void)write_all(fd, "ok\n");
    // The posted function owns copies and does not refer to this State, so it stays valid if the
    // plugin is destroyed before it runs.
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
      // Checked before accepting, so a stop request wins over a waiting connection.
      if (r < 0 || (fds[1].revents & POLLIN)) break;
      int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      serve(fd, app);
      ::close(fd);
    }
  }
};

SingleInstancePlugin::SingleInstancePlugin(Callback callback, SecondInstance self, Exit exit)
    : SingleInstancePlugin(std::move(callback), std::move(self), Options{std::move(exit), {}, {}, {}}) {}

SingleInstancePlugin::SingleInstancePlugin(Callback callback, SecondInstance self, Options options)
    : s_(std::make_unique<State>()) {
  s_->callback = std::move(callback);
  s_->self = std::move(self);
  s_->options = std::move(options);
  // After these defaults `exit`, `peer_uid` and `note` can be called without a check; `callback`
  // and `keep_first` may stay empty.
  if (!s_->options.exit) s_->options.exit = [](int code) { std::exit(code); };
  if (!s_->options.peer_uid) s_->options.peer_uid = socket_peer_uid;
  if (!s_->options.note) s_->options.note = default_note;
}

SingleInstancePlugin::~SingleInstancePlugin() { s_->stop(); }

SecondInstance SingleInstancePlugin::from_process(int argc, char** argv) {
  SecondInstance s;
  for (int i = 1; i < argc; ++i) s.args.emplace_back(argv[i]);
  std::error_code ec;
  // If the folder cannot be read, for example because it was deleted, the result is empty instead
  // of an exception.
  s.cwd = std::filesystem::current_path(ec).string();
  if (const char* t = std::getenv("XDG_ACTIVATION_TOKEN")) s.activation_token = t;
  else if (const char* d = std::getenv("DESKTOP_STARTUP_ID")) s.activation_token = d;
  return s;
}

// A check that can run without a plugin object: true means the running instance accepted the
// start, false that no one held the lock. The lock is given up again at once, so false reserves
// nothing and initialize has to take it anew.
Result<bool> SingleInstancePlugin::hand_over_to_running(const PathResolver& paths, const std::string& identifier,
                                                       const SecondInstance& self, const Options& options) {
  Options filled = options;
  if (!filled.note) filled.note = default_note;
  auto channel = channel_of(paths, identifier, filled);
  if (!channel) return std::move(channel).take_error();
  auto lock = open_lock(channel.value().lock_path);
  if (!lock) return std::move(lock).take_error();
  bool free = ::flock(lock.value(), LOCK_EX | LOCK_NB) == 0;
  // Saved now because close may overwrite errno.
  int err = errno;
  ::close(lock.value());
  if (free) return false;
  if (err != EWOULDBLOCK) return Err{std::string("lock file: ") + std::strerror(err)};
  if (auto r = hand_over(channel.value().socket_path, self, options); !r) return std::move(r).take_error();
  return true;
}

Result<void> SingleInstancePlugin::initialize(App& app, const Json&) {
  auto channel = channel_of(app.paths(), app.context().identifier, s_->options);
  if (!channel) return std::move(channel).take_error();
  s_->socket_path = channel.value().socket_path;

  auto lock = open_lock(channel.value().lock_path);
  if (!lock) return std::move(lock).take_error();
  // Stored in the state straight away, so that stop() closes it on the later error returns.
  s_->lock_fd = lock.value();
  if (::flock(s_->lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return Err{errno_text("lock file")};
    ::close(s_->lock_fd);
    s_->lock_fd = -1;
    auto r = hand_over(s_->socket_path, s_->self, s_->options);
    if (!r) return Err{"another instance is running, but: " + r.error()};
    s_->options.exit(0);
    return Err{"handed over to the running instance"};  // only when `exit` returns (tests)
  }

  // First instance: a socket left by a crashed one is stale, since we hold the lock.
  ::unlink(s_->socket_path.c_str());
  sockaddr_un addr{};
  if (!fill_address(addr, s_->socket_path)) return Err{"socket path too long"};
  s_->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s_->listen_fd < 0) return Err{errno_text("socket")};
  // bind creates the socket file under the umask, so 0077 denies group and others from the first
  // moment. The umask belongs to the whole process and is put back directly afterwards.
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
  // The destructor calls stop() as well, for runs in which this event does not arrive.
  if (event.kind == RunEvent::Kind::Exit) s_->stop();
}

}  // namespace weft
