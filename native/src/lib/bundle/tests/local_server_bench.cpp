// The local asset server under load beside a stock static server, in one run:
// 8 clients in parallel, each on one kept-alive connection, ask for the files
// of the front end in turn, first from our server (packed front end, brotli
// decoded for an answer unless one of the same file is still out) and then
// from nginx serving the same dist/ folder
// on a free loopback port. Beside them, "memory" is our server with the
// files decoded beforehand: the server's own cost without the handler's.
// Prints requests per second, p50 and p99 of each, and the ratios. Not a
// test: run by hand,
//   build/native/src/lib/moravine_local_server_bench [seconds per run]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bundle/packed_front_end.hpp"
#include "bundle/serve.hpp"
#include "weft/localhost.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kClients = 8;
constexpr std::size_t kMaxRequestsPerClient = 2'000'000;  // a bound besides the time
constexpr auto kWarmUp = std::chrono::milliseconds(300);

int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One kept-alive connection that asks and reads whole answers.
class Connection {
 public:
  explicit Connection(std::uint16_t port) : port_(port) { fd_ = connect_to(port); }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The answer's status, or 0 when the connection failed (it is then re-made).
  int get(const std::string& request) {
    if (fd_ < 0 && (fd_ = connect_to(port_)) < 0) return 0;
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return fail();
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return fail();
    int status = std::atoi(buf_.c_str() + 9);
    std::size_t length = 0;
    for (std::size_t at = buf_.find("\r\n"); at < end; at = buf_.find("\r\n", at + 2)) {
      if (strncasecmp(buf_.c_str() + at + 2, "content-length:", 15) == 0)
        length = std::strtoul(buf_.c_str() + at + 17, nullptr, 10);
    }
    std::size_t total = end + 4 + length;
    while (buf_.size() < total)
      if (!fill()) return fail();
    buf_.erase(0, total);
    return status;
  }

 private:
  bool fill() {
    char chunk[256 * 1024];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  int fail() {
    ::close(fd_);
    fd_ = -1;
    buf_.clear();
    return 0;
  }

  std::uint16_t port_;
  int fd_ = -1;
  std::string buf_;
};

struct Figures {
  double per_second = 0;
  double p50_us = 0;
  double p99_us = 0;
  std::size_t requests = 0;
  std::size_t failures = 0;
};

Figures load(std::uint16_t port, const std::vector<std::string>& paths, std::chrono::milliseconds length) {
  std::vector<std::string> requests;
  for (const auto& p : paths) requests.push_back("GET " + p + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::vector<std::vector<std::uint32_t>> latencies(kClients);
  std::vector<std::size_t> failures(kClients, 0);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  Clock::time_point start, stop;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      Connection conn(port);
      auto& mine = latencies[c];
      mine.reserve(1 << 20);
      ++ready;
      while (!go) std::this_thread::yield();
      // Each client starts at another file, so all files are in flight at once.
      std::size_t i = static_cast<std::size_t>(c);
      for (std::size_t n = 0; n < kMaxRequestsPerClient; ++n, ++i) {
        Clock::time_point t0 = Clock::now();
        if (t0 >= stop) break;
        int status = conn.get(requests[i % requests.size()]);
        Clock::time_point t1 = Clock::now();
        if (status != 200) ++failures[c];
        if (t0 >= start) mine.push_back(static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
      }
    });
  }
  while (ready < kClients) std::this_thread::yield();
  start = Clock::now() + kWarmUp;
  stop = start + length;
  go = true;
  for (auto& t : clients) t.join();

  std::vector<std::uint32_t> all;
  Figures f;
  for (int c = 0; c < kClients; ++c) {
    all.insert(all.end(), latencies[c].begin(), latencies[c].end());
    f.failures += failures[c];
  }
  std::sort(all.begin(), all.end());
  f.requests = all.size();
  double seconds = std::chrono::duration<double>(length).count();
  f.per_second = static_cast<double>(all.size()) / seconds;
  if (!all.empty()) {
    f.p50_us = all[all.size() / 2] / 1000.0;
    f.p99_us = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
  }
  return f;
}

std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::optional<std::string> find_nginx() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
    if (::access(p, X_OK) == 0) return std::string(p);
  return std::nullopt;
}

// A stock nginx on a temporary configuration, stopped when this goes.
class Nginx {
 public:
  static std::unique_ptr<Nginx> start(const std::string& exe, const fs::path& root) {
    auto owned = std::make_unique<Nginx>();
    Nginx& n = *owned;
    char tmpl[] = "/tmp/moravine-nginx-XXXXXX";
    if (!::mkdtemp(tmpl)) return nullptr;
    n.dir_ = tmpl;
    n.port_ = free_port();
    const std::string d = n.dir_.string();
    std::ofstream(n.dir_ / "nginx.conf")
        << "daemon off;\nworker_processes auto;\npid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  tcp_nodelay on;\n"
        << "  keepalive_timeout 65;\n  keepalive_requests 100000000;\n"
        << "  types { text/html html; text/javascript js mjs; text/css css; application/json json map;\n"
        << "          application/wasm wasm; image/svg+xml svg; font/woff2 woff2; }\n"
        << "  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << n.port_ << ";\n    root " << root.string() << ";\n"
        << "    add_header Cache-Control no-cache;\n"
        << "    location / { try_files $uri $uri.html $uri/index.html /index.html; }\n  }\n}\n";
    std::string conf = (n.dir_ / "nginx.conf").string();
    std::vector<std::string> args = {exe, "-p", d, "-e", d + "/error.log", "-c", conf};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&n.pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
    // Ready once it accepts.
    for (int i = 0; i < 100; ++i) {
      int fd = connect_to(n.port_);
      if (fd >= 0) {
        ::close(fd);
        return owned;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;  // the destructor stops it
  }

  Nginx() = default;
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  fs::path dir_;
};

void print(const char* server, const char* files, const Figures& f) {
  std::printf("%-7s %-22s %10.0f req/s   p50 %8.1f us   p99 %8.1f us   (%zu requests, %zu failed)\n", server, files,
              f.per_second, f.p50_us, f.p99_us, f.requests, f.failures);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace moravine::bundle;
  const auto length = std::chrono::milliseconds(
      static_cast<long>(1000 * (argc > 1 ? std::max(0.2, std::atof(argv[1])) : 3.0)));
  const AssetTable& table = packed_front_end();
  const Csp policy = Csp::parse(
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
      "img-src 'self' data: blob:; connect-src 'self' https: wss:; object-src 'none'");

  std::vector<std::string> every;
  std::string largest;
  std::size_t largest_size = 0;
  for (const PackedAsset& a : table.entries()) {
    every.emplace_back(a.key);
    if (a.plain_size > largest_size) largest_size = a.plain_size, largest = a.key;
  }
  std::sort(every.begin(), every.end());
  struct Set {
    const char* name;
    std::vector<std::string> paths;
  };
  std::string all_name = "all " + std::to_string(every.size()) + " files in turn";
  const Set sets[] = {
      {all_name.c_str(), every},
      {"/index.html", {"/index.html"}},
      {"largest file", {largest}},
  };

  auto bound = weft::LocalServer::bind("127.0.0.1", 0);
  if (!bound) {
    std::fprintf(stderr, "cannot bind: %s\n", bound.error().c_str());
    return 1;
  }
  auto ours = std::move(bound).value();
  ours->start([&table, &policy](const weft::ProtocolRequest& req) {
    return serve_asset(table, policy, req.path, ServeMode::LocalServer);
  });

  // The same server with the files decoded once beforehand: what the server
  // itself costs, without the handler's decoding.
  std::map<std::string, weft::ProtocolResponse, std::less<>> decoded;
  for (const PackedAsset& a : table.entries())
    decoded[std::string(a.key)] = serve_asset(table, policy, a.key, ServeMode::LocalServer);
  auto bound_plain = weft::LocalServer::bind("127.0.0.1", 0);
  if (!bound_plain) return 1;
  auto plain = std::move(bound_plain).value();
  plain->start([&decoded](const weft::ProtocolRequest& req) {
    auto it = decoded.find(req.path);
    return it != decoded.end() ? it->second : decoded.at("/index.html");
  });

  std::unique_ptr<Nginx> nginx;
  if (auto exe = find_nginx()) {
    nginx = Nginx::start(*exe, MORAVINE_DIST_DIR);
    if (!nginx) std::fprintf(stderr, "nginx did not start; measuring ours alone\n");
  } else {
    std::fprintf(stderr, "no nginx installed; measuring ours alone\n");
  }

  std::printf("%d clients, one kept-alive connection each, %.1f s per run, %u cores; largest file %s (%zu bytes)\n",
              kClients, std::chrono::duration<double>(length).count(), std::thread::hardware_concurrency(),
              largest.c_str(), largest_size);
  // A second argument runs one server alone: ours, memory or nginx.
  const std::string only = argc > 2 ? argv[2] : "";
  for (const Set& set : sets) {
    if (!only.empty()) {
      std::uint16_t port = only == "ours" ? ours->port() : only == "memory" ? plain->port() : nginx ? nginx->port() : 0;
      if (port) print(only.c_str(), set.name, load(port, set.paths, length));
      continue;
    }
    Figures mine = load(ours->port(), set.paths, length);
    print("ours", set.name, mine);
    Figures alone = load(plain->port(), set.paths, length);
    print("memory", set.name, alone);
    if (!nginx) continue;
    Figures theirs = load(nginx->port(), set.paths, length);
    print("nginx", set.name, theirs);
    auto ratio = [&](const char* what, const Figures& f) {
      std::printf("        nginx/%s: %.2fx the requests per second; %s/nginx: %.2fx the p99\n", what,
                  theirs.per_second / std::max(f.per_second, 1.0), what, f.p99_us / std::max(theirs.p99_us, 0.001));
    };
    ratio("ours", mine);
    ratio("memory", alone);
  }
  ours->stop();
  plain->stop();
  return 0;
}
