// The local asset server under load beside a stock static server, in one run.
// Kept alive: 8 clients in parallel, each on one kept-alive connection, ask
// for the files of the front end in turn, first from our server (packed
// front end, brotli decoded for an answer unless one of the same file is
// still out) and then from nginx serving the same dist/ folder on a free
// loopback port. Beside them, "memory" is our server with the files decoded
// beforehand: the server's own cost without the handler's. Prints requests
// per second, p50 and p99 of each, and the ratios.
// New connection per request: 8 clients in parallel each connect, ask for
// /index.html with "Connection: close", read the answer and close, over and
// over; the three servers take turns in rounds, in another order each round,
// so that the machine's load falls on all alike. Prints p50 and p99 of each
// round and the ratios to nginx's, their median and range over the rounds.
// Not a test: run by hand,
//   build/native/src/lib/moravine_local_server_bench [seconds per run] [ours|memory|nginx|kept|fresh]
// A server's name runs it alone; "kept" or "fresh" runs one kind of load.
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
constexpr int kFreshRounds = 5;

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

// Runs kClients threads in parallel, each calling its `ask` (made by
// `make_asker(client)`; answers one request's status) until `length` has
// passed after a warm-up, and gathers what they measured.
template <class MakeAsker>
Figures measure(int clients_n, std::chrono::milliseconds length, MakeAsker make_asker) {
  std::vector<std::vector<std::uint32_t>> latencies(clients_n);
  std::vector<std::size_t> failures(clients_n, 0);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  Clock::time_point start, stop;
  std::vector<std::thread> clients;
  for (int c = 0; c < clients_n; ++c) {
    clients.emplace_back([&, c] {
      auto ask = make_asker(c);
      auto& mine = latencies[c];
      mine.reserve(1 << 20);
      ++ready;
      while (!go) std::this_thread::yield();
      for (std::size_t n = 0; n < kMaxRequestsPerClient; ++n) {
        Clock::time_point t0 = Clock::now();
        if (t0 >= stop) break;
        int status = ask();
        Clock::time_point t1 = Clock::now();
        if (status != 200) ++failures[c];
        if (t0 >= start) mine.push_back(static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
      }
    });
  }
  while (ready < clients_n) std::this_thread::yield();
  start = Clock::now() + kWarmUp;
  stop = start + length;
  go = true;
  for (auto& t : clients) t.join();

  std::vector<std::uint32_t> all;
  Figures f;
  for (int c = 0; c < clients_n; ++c) {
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

std::string get_request(const std::string& path, bool close) {
  return "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
}

// Each client on one kept-alive connection, asking for `paths` in turn.
Figures load(std::uint16_t port, const std::vector<std::string>& paths, std::chrono::milliseconds length) {
  std::vector<std::string> requests;
  for (const auto& p : paths) requests.push_back(get_request(p, false));
  return measure(kClients, length, [&](int c) {
    // Each client starts at another file, so all files are in flight at once.
    return [&, conn = std::make_shared<Connection>(port), i = static_cast<std::size_t>(c)]() mutable {
      return conn->get(requests[i++ % requests.size()]);
    };
  });
}

// Each request on a connection of its own: connect, ask with
// "Connection: close", read the answer, close.
Figures load_fresh(int clients_n, std::uint16_t port, const std::string& path, std::chrono::milliseconds length) {
  const std::string request = get_request(path, true);
  return measure(clients_n, length, [&](int) {
    return [&] { return Connection(port).get(request); };
  });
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

// "median (min–max)" of `values`, each followed by `unit`.
std::string spread(std::vector<double> values, const char* unit) {
  std::sort(values.begin(), values.end());
  char out[96];
  std::snprintf(out, sizeof out, "%.2f%s (%.2f–%.2f%s)", values[values.size() / 2], unit, values.front(),
                values.back(), unit);
  return out;
}

// A new connection for each request of `page` from `clients` clients, the
// servers taking turns for kFreshRounds rounds, in another order each round;
// then each one's spread over the rounds and, beside nginx, the ratios of
// the same round.
template <class PortOf>
void fresh_rounds(const std::vector<std::string>& names, PortOf port_of, int clients, const std::string& page,
                  std::chrono::milliseconds length) {
  std::printf("%d client%s, a new connection for each request of %s, %d rounds of %.1f s per server, %u cores\n",
              clients, clients == 1 ? "" : "s", page.c_str(), kFreshRounds,
              std::chrono::duration<double>(length).count(), std::thread::hardware_concurrency());
  std::map<std::string, std::vector<Figures>> rounds;
  for (int r = 0; r < kFreshRounds; ++r) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string& name = names[(k + static_cast<std::size_t>(r)) % names.size()];
      if (std::uint16_t port = port_of(name)) rounds[name].push_back(load_fresh(clients, port, page, length));
    }
    std::printf("round %d:", r + 1);
    for (const std::string& name : names)
      if (!rounds[name].empty())
        std::printf("  %s p50 %6.1f p99 %7.1f us (%zu failed)", name.c_str(), rounds[name].back().p50_us,
                    rounds[name].back().p99_us, rounds[name].back().failures);
    std::printf("\n");
  }
  for (const std::string& name : names) {
    if (rounds[name].empty()) continue;
    std::vector<double> p50, p99;
    for (const Figures& f : rounds[name]) p50.push_back(f.p50_us), p99.push_back(f.p99_us);
    std::printf("%-7s p50 %s us, p99 %s us\n", name.c_str(), spread(p50, "").c_str(), spread(p99, "").c_str());
  }
  const auto& theirs = rounds["nginx"];
  if (theirs.empty()) return;
  for (const std::string& name : names) {
    if (name == "nginx" || rounds[name].size() != theirs.size()) continue;
    std::vector<double> p50, p99;
    for (std::size_t r = 0; r < theirs.size(); ++r) {
      p50.push_back(rounds[name][r].p50_us / std::max(theirs[r].p50_us, 0.001));
      p99.push_back(rounds[name][r].p99_us / std::max(theirs[r].p99_us, 0.001));
    }
    std::printf("        %s/nginx, same round: p50 %s, p99 %s\n", name.c_str(), spread(p50, "x").c_str(),
                spread(p99, "x").c_str());
  }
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

  // A second argument runs one server alone (ours, memory or nginx), or one
  // kind of load (kept or fresh).
  const std::string only = argc > 2 ? argv[2] : "";
  const bool one_server = only == "ours" || only == "memory" || only == "nginx";
  auto port_of = [&](const std::string& name) -> std::uint16_t {
    return name == "ours" ? ours->port() : name == "memory" ? plain->port() : nginx ? nginx->port() : 0;
  };

  if (only != "fresh") {
    std::printf("%d clients, one kept-alive connection each, %.1f s per run, %u cores; largest file %s (%zu bytes)\n",
                kClients, std::chrono::duration<double>(length).count(), std::thread::hardware_concurrency(),
                largest.c_str(), largest_size);
    for (const Set& set : sets) {
      if (one_server) {
        if (std::uint16_t port = port_of(only)) print(only.c_str(), set.name, load(port, set.paths, length));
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
  }

  if (only != "kept") {
    std::vector<std::string> names = {"ours", "memory"};
    if (nginx) names.push_back("nginx");
    if (one_server) names = {only};
    for (int clients : {1, kClients}) fresh_rounds(names, port_of, clients, "/index.html", length);
  }
  ours->stop();
  plain->stop();
  return 0;
}
