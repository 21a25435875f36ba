#include "weft/localhost.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "weft/text.hpp"

namespace weft {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait below is a ceiling for a slow machine, never a measurement.
constexpr auto kCeiling = 5s;

struct Answer {
  int status = 0;
  std::map<std::string, std::string> fields;  // names in lower case
  std::string body;
};

// A plain blocking client, so each test says byte for byte what is sent.
class Client {
 public:
  // `receive_buffer` in bytes: a small one keeps the answer on the server.
  explicit Client(std::uint16_t port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{static_cast<time_t>(std::chrono::seconds(kCeiling).count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  Client(Client&& o) noexcept : fd_(std::exchange(o.fd_, -1)), connected_(o.connected_), buf_(std::move(o.buf_)) {}

  bool connected() const { return connected_; }

  // Goes: with `reset`, abruptly, throwing away whatever was not yet taken.
  void close(bool reset = false) {
    if (reset) {
      linger abort{1, 0};
      ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(std::exchange(fd_, -1));
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // One answer; none when the server closed (or the ceiling passed) first.
  std::optional<Answer> read_answer(bool head_only = false) {
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return std::nullopt;
    Answer a;
    std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    a.status = std::stoi(head.substr(9, 3));
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos) {
      std::size_t next = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      std::size_t colon = line.find(':');
      a.fields[ascii_lower(line.substr(0, colon))] = line.substr(colon + 2);
      pos = next;
    }
    std::size_t length = head_only ? 0 : std::stoul(a.fields.at("content-length"));
    while (buf_.size() < length)
      if (!fill()) return std::nullopt;
    a.body = buf_.substr(0, length);
    buf_.erase(0, length);
    return a;
  }

  std::optional<Answer> get(const std::string& path) {
    if (!send("GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n")) return std::nullopt;
    return read_answer();
  }

  // Has the server ended the connection (end of stream or reset)?
  bool closed_by_server() {
    for (;;) {
      char c;
      ssize_t n = ::recv(fd_, &c, 1, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;  // the ceiling passed
    }
  }

  // Is anything (data or the end) waiting to be read, now or within `wait`?
  bool readable(std::chrono::milliseconds wait = {}) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
  }

  // Reads `chunk` bytes at a time with `pause` between, as a reader far too
  // slow for any answer would. Answers how much came before the server ended
  // the connection, or nothing when `whole` bytes came or `ceiling` passed
  // first.
  std::optional<std::size_t> read_slowly(std::size_t whole, std::size_t chunk, std::chrono::milliseconds pause,
                                         std::chrono::milliseconds ceiling) {
    std::vector<char> buf(chunk);
    std::size_t got = buf_.size();
    buf_.clear();
    const Clock::time_point end = Clock::now() + ceiling;
    while (got < whole && Clock::now() < end) {
      ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return got;
      if (n > 0) got += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(pause);
    }
    return std::nullopt;
  }

 private:
  bool fill() {
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Answers the path it was asked for, so order and routing show.
ProtocolResponse echo_path(const ProtocolRequest& req) {
  return ProtocolResponse{200, {{"Content-Type", "text/plain"}}, bytes_of(req.path)};
}

// Calls `done` until it holds or the ceiling passes.
bool eventually(const std::function<bool()>& done) {
  const Clock::time_point end = Clock::now() + kCeiling;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::unique_ptr<LocalServer> serve(ProtocolHandler handler, LocalServerLimits limits = {}) {
  auto bound = LocalServer::bind("127.0.0.1", 0, limits);
  EXPECT_TRUE(bound.ok()) << (bound.ok() ? "" : bound.error());
  if (!bound) return nullptr;
  auto server = std::move(bound).value();
  server->start(std::move(handler));
  return server;
}

TEST(LocalServer, ServesWithTheHandlerAndHoldsItsPort) {
  std::mutex mu;
  ProtocolRequest seen;
  auto server = serve([&](const ProtocolRequest& req) {
    {
      std::lock_guard lock(mu);
      seen = req;
    }
    if (req.path == "/lop/1") return ProtocolResponse{200, {{"Content-Type", "text/html"}, {"Cache-Control", "no-cache"}}, Bytes{'h', 'i'}};
    return ProtocolResponse{404, {}, Bytes{}};
  });
  ASSERT_TRUE(server);
  ASSERT_NE(server->port(), 0);
  // While we hold it nobody else can bind it.
  EXPECT_FALSE(LocalServer::bind("127.0.0.1", server->port()).ok());

  Client client(server->port());
  ASSERT_TRUE(client.send("GET /lop/%31?x=1 HTTP/1.1\r\nHost: localhost\r\nX-Mixed-Case: Yes\r\n\r\n"));
  auto res = client.read_answer();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "hi");
  EXPECT_EQ(res->fields["content-type"], "text/html");
  EXPECT_EQ(res->fields["cache-control"], "no-cache");
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.path, "/lop/1");
    EXPECT_EQ(seen.url, "http://localhost/lop/%31?x=1");
    EXPECT_EQ(seen.headers["x-mixed-case"], "Yes");
  }
  // Kept alive: the next request goes on the same connection.
  res = client.get("/nope");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->fields["content-type"], "application/octet-stream");

  std::uint16_t port = server->port();
  server->stop();
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_FALSE(Client(port).connected());
}

TEST(LocalServer, AnIdleKeptAliveConnectionHoldsUpNobody) {
  // The handler lets requests through only once four are inside at once:
  // answered one at a time, they would never be.
  constexpr int kTogether = 4;
  std::mutex mu;
  std::condition_variable cv;
  int inside = 0;
  auto server = serve(
      [&](const ProtocolRequest& req) {
        if (req.path == "/warm") return echo_path(req);
        std::unique_lock lock(mu);
        ++inside;
        cv.notify_all();
        bool together = cv.wait_for(lock, kCeiling, [&] { return inside >= kTogether; });
        return ProtocolResponse{together ? 200 : 503, {}, bytes_of(req.path)};
      },
      LocalServerLimits{.idle_timeout = 60s, .workers = kTogether});
  ASSERT_TRUE(server);

  Client idle(server->port());
  ASSERT_TRUE(idle.get("/warm"));  // now kept alive and silent

  std::vector<std::future<int>> parallel;
  for (int i = 0; i < kTogether; ++i)
    parallel.push_back(std::async(std::launch::async, [&, i] {
      Client c(server->port());
      auto res = c.get("/" + std::to_string(i));
      return res && res->body == "/" + std::to_string(i) ? res->status : -1;
    }));
  for (auto& f : parallel) EXPECT_EQ(f.get(), 200);
  // And the idle one still answers afterwards.
  auto again = idle.get("/warm");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "/warm");
}

TEST(LocalServer, AnswersPipelinedRequestsInOrder) {
  auto server = serve(echo_path);
  ASSERT_TRUE(server);
  Client c(server->port());
  ASSERT_TRUE(c.send(
      "GET /a HTTP/1.1\r\n\r\n"
      "HEAD /bb HTTP/1.1\r\n\r\n"
      "DELETE /x HTTP/1.1\r\n\r\n"
      "GET /ccc HTTP/1.1\r\nConnection: close\r\n\r\n"));
  auto a = c.read_answer();
  auto b = c.read_answer(/*head_only=*/true);
  auto refused = c.read_answer();
  auto last = c.read_answer();
  ASSERT_TRUE(a && b && refused && last);
  EXPECT_EQ(a->body, "/a");
  EXPECT_EQ(b->status, 200);
  EXPECT_EQ(b->fields["content-length"], "3");  // the length of the body it did not send
  EXPECT_EQ(refused->status, 405);
  EXPECT_EQ(refused->fields["allow"], "GET, HEAD");
  EXPECT_EQ(last->body, "/ccc");
  EXPECT_EQ(last->fields["connection"], "close");
  EXPECT_TRUE(c.closed_by_server());
}

TEST(LocalServer, CutsAHeadThatTricklesPastItsDeadline) {
  constexpr auto kDeadline = 300ms;
  auto server = serve(echo_path, LocalServerLimits{.header_deadline = kDeadline});
  ASSERT_TRUE(server);
  Client trickler(server->port());
  const std::string request = "GET /slow HTTP/1.1\r\nHost: localhost\r\n\r\n";
  const Clock::time_point first = Clock::now();
  std::size_t sent = 0;
  bool cut = false;
  // One byte every 50 ms would take two seconds for the whole head.
  for (; sent < request.size() && !cut; ++sent) {
    if (!trickler.send(request.substr(sent, 1))) {
      cut = true;
      break;
    }
    if (sent == 3) {
      // Meanwhile others are answered.
      auto other = Client(server->port()).get("/other");
      ASSERT_TRUE(other);
      EXPECT_EQ(other->body, "/other");
    }
    std::this_thread::sleep_for(50ms);
    cut = trickler.readable();
  }
  EXPECT_TRUE(cut) << "the whole head went through";
  EXPECT_LT(sent, request.size());
  EXPECT_GE(Clock::now() - first, kDeadline);
  EXPECT_TRUE(trickler.closed_by_server());
}

TEST(LocalServer, ANewcomersNearerDeadlineIsKeptWhileAFarOneWaits) {
  auto server = serve(echo_path, LocalServerLimits{.header_deadline = 300ms, .idle_timeout = 60s});
  ASSERT_TRUE(server);
  // Kept alive: the only deadline left after the next look is a minute away.
  Client idle(server->port());
  ASSERT_TRUE(idle.get("/keep"));
  // A silent connection cut at its deadline: the housekeeper has looked since, and now sleeps for the minute.
  Client first(server->port());
  ASSERT_TRUE(first.closed_by_server());
  // A second silent one must wake it: it is cut long before the minute is up.
  Client second(server->port());
  EXPECT_TRUE(second.closed_by_server()) << "the housekeeper slept past the newcomer's deadline";
}

TEST(LocalServer, AnIdleCrowdOverTheCapLosesItsOldestAndTheNextGetIsAnswered) {
  constexpr std::size_t kCap = 8;
  constexpr int kCrowd = 20;
  auto server = serve(echo_path, LocalServerLimits{.idle_timeout = 60s, .max_connections = kCap});
  ASSERT_TRUE(server);
  std::vector<Client> crowd;
  for (int i = 0; i < kCrowd; ++i) crowd.emplace_back(server->port());

  auto page = Client(server->port()).get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  // The newcomer took a place, so the cap leaves the last kCap - 1 of the crowd.
  const int kept_from = kCrowd - static_cast<int>(kCap - 1);
  for (int i = 0; i < kCrowd; ++i) {
    if (i < kept_from) {
      EXPECT_TRUE(crowd[i].closed_by_server()) << "connection " << i;
    } else {
      auto res = crowd[i].get("/still-here");
      EXPECT_TRUE(res && res->status == 200) << "connection " << i;
    }
  }
}

TEST(LocalServer, RefusesMalformedRequestsAndKeepsServing) {
  auto server = serve(echo_path, LocalServerLimits{.max_head_bytes = 4096});
  ASSERT_TRUE(server);
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    bool closes;
  };
  const Case cases[] = {
      {"not http", "HELLO\r\n\r\n", 400, true},
      {"bad field", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400, true},
      {"NUL in a field", std::string("GET / HTTP/1.1\r\nA: \0\r\n\r\n", 24), 400, true},
      {"head too large", "GET / HTTP/1.1\r\nX: " + std::string(8192, 'x'), 431, true},
      {"a body we do not read", "POST /form HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 405, true},
      {"another method", "PUT /x HTTP/1.1\r\n\r\n", 405, false},
  };
  for (const Case& c : cases) {
    Client client(server->port());
    ASSERT_TRUE(client.send(c.bytes)) << c.what;
    auto res = client.read_answer();
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    if (c.closes) {
      EXPECT_TRUE(client.closed_by_server()) << c.what;
    } else {
      auto next = client.get("/after");
      EXPECT_TRUE(next && next->body == "/after") << c.what;
    }
  }
  // A handler that throws costs one answer, not the server.
  auto thrower = serve([](const ProtocolRequest& req) -> ProtocolResponse {
    if (req.path == "/boom") throw std::runtime_error("boom");
    return echo_path(req);
  });
  ASSERT_TRUE(thrower);
  Client c(thrower->port());
  auto boom = c.get("/boom");
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->status, 500);
  auto fine = c.get("/fine");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->body, "/fine");
}

TEST(LocalServer, SendsALargeAnswerWholeToASlowReader) {
  const std::string big(8 << 20, 'z');
  auto server = serve([&](const ProtocolRequest&) {
    return ProtocolResponse{200, {}, bytes_of(big)};
  });
  ASSERT_TRUE(server);
  Client slow(server->port());
  ASSERT_TRUE(slow.send("GET /big HTTP/1.1\r\n\r\n"));
  std::this_thread::sleep_for(200ms);  // the socket fills; the rest waits on the loop
  auto other = Client(server->port()).get("/meanwhile");
  ASSERT_TRUE(other);
  auto res = slow.read_answer();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body.size(), big.size());
  EXPECT_EQ(res->body, big);
}

TEST(LocalServer, DropsAReaderThatStallsAndAnIdleConnectionPastItsTimeout) {
  // More than every socket buffer on the way can hold.
  const std::string huge(64 << 20, 'z');
  auto server = serve(
      [&](const ProtocolRequest& req) {
        return req.path == "/huge" ? ProtocolResponse{200, {}, bytes_of(huge)} : echo_path(req);
      },
      LocalServerLimits{.idle_timeout = 300ms, .write_stall = 300ms});
  ASSERT_TRUE(server);
  Client stalled(server->port());
  ASSERT_TRUE(stalled.send("GET /huge HTTP/1.1\r\n\r\n"));
  // The stalled answer holds no worker: others are answered meanwhile.
  auto other = Client(server->port()).get("/meanwhile");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, "/meanwhile");
  // The answer has begun, and then the reader takes nothing for a while.
  ASSERT_TRUE(stalled.readable(kCeiling));
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(stalled.read_answer()) << "the whole answer waited for a reader that took nothing";

  Client idle(server->port());
  const Clock::time_point asked = Clock::now();  // the server's clock starts later
  ASSERT_TRUE(idle.get("/once"));
  EXPECT_TRUE(idle.closed_by_server());
  EXPECT_GE(Clock::now() - asked, 300ms);
}

TEST(LocalServer, KeepsAnsweringNewcomersWhenItsDescriptorsRunOut) {
  // The server runs in a child with few descriptors, so the process limit
  // comes long before the cap; the crowd comes from here.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::size_t open = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit few{open + 40, open + 40};
    ::setrlimit(RLIMIT_NOFILE, &few);
    auto bound = LocalServer::bind("127.0.0.1", 0, LocalServerLimits{.max_connections = 1000, .workers = 2});
    if (!bound) ::_exit(1);
    auto server = std::move(bound).value();
    server->start(echo_path);
    std::uint16_t port = server->port();
    (void)!::write(pipe_fds[1], &port, sizeof port);
    for (;;) ::pause();
  }
  ::close(pipe_fds[1]);
  std::uint16_t port = 0;
  pollfd ready{pipe_fds[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 5000), 1);
  ASSERT_EQ(::read(pipe_fds[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  ::close(pipe_fds[0]);

  std::vector<Client> crowd;
  for (int i = 0; i < 200; ++i) crowd.emplace_back(port);
  auto res = Client(port).get("/after-the-crowd");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "/after-the-crowd");
}

TEST(LocalServer, StopsWithConnectionsOpenAndAnAnswerUnderWay) {
  std::promise<void> entered;
  std::atomic<bool> release{false};
  auto server = serve([&](const ProtocolRequest& req) {
    if (req.path == "/slow") {
      entered.set_value();
      while (!release) std::this_thread::sleep_for(1ms);
    }
    return echo_path(req);
  });
  ASSERT_TRUE(server);
  Client idle(server->port());
  ASSERT_TRUE(idle.get("/x"));
  Client half(server->port());
  ASSERT_TRUE(half.send("GET /half HTTP/1.1\r\nHo"));
  Client busy(server->port());
  ASSERT_TRUE(busy.send("GET /slow HTTP/1.1\r\n\r\n"));
  entered.get_future().wait();

  std::thread stopper([&] { server->stop(); });
  std::this_thread::sleep_for(50ms);
  release = true;
  stopper.join();

  EXPECT_TRUE(idle.closed_by_server());
  EXPECT_TRUE(half.closed_by_server());
  // The answer under way was finished before its connection went.
  auto slow = busy.read_answer();
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->body, "/slow");
  EXPECT_TRUE(busy.closed_by_server());
  server->stop();  // again: nothing happens
}


// Ways another local process can misuse the port, each a connection that
// holds on for as long as the server lets it.
enum class Hostile { TrickledHead, NeverReads, IdleKeptAlive, OversizeHead };

constexpr std::size_t kHostileHeadLimit = 4096;

// Opens one and returns once it has done its part, as far as a client can tell.
Client start_hostile(Hostile kind, std::uint16_t port) {
  switch (kind) {
    case Hostile::TrickledHead: {
      Client c(port);
      EXPECT_TRUE(c.send("GET /page HTTP/1.1\r\nHo"));
      return c;
    }
    case Hostile::NeverReads: {
      // A small window: most of the big answer stays with the server.
      Client c(port, 4096);
      EXPECT_TRUE(c.send("GET /big HTTP/1.1\r\n\r\n"));
      EXPECT_TRUE(c.readable(kCeiling)) << "the answer has begun";
      return c;
    }
    case Hostile::IdleKeptAlive: {
      Client c(port);
      EXPECT_TRUE(c.get("/page"));
      return c;
    }
    case Hostile::OversizeHead: {
      Client c(port);
      (void)c.send("GET /page HTTP/1.1\r\nX: " + std::string(16 * kHostileHeadLimit, 'x'));
      auto refused = c.read_answer();
      EXPECT_TRUE(refused && refused->status == 431);
      return c;
    }
  }
  return Client(port);
}

TEST(LocalServer, AWellBehavedClientIsAnsweredWhileHostileOnesHoldOn) {
  constexpr std::size_t kCap = 8;
  // Per connection a head and a little input at most; never an answer's body.
  constexpr std::size_t kHeldBound = kCap * 8 * 1024;
  const auto big = std::make_shared<const Bytes>(16 << 20, 'z');
  struct Case {
    const char* what;
    Hostile kind;
  };
  const Case cases[] = {
      {"heads that trickle", Hostile::TrickledHead},
      {"readers of a big file that never read", Hostile::NeverReads},
      {"idle kept-alive connections", Hostile::IdleKeptAlive},
      {"heads over the limit", Hostile::OversizeHead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deadlines far off: here only the cap decides who goes.
    auto server = serve(
        [&](const ProtocolRequest& req) {
          if (req.path != "/big") return echo_path(req);
          ProtocolResponse r{200, {{"Content-Type", "application/octet-stream"}}, {}};
          r.shared_body = big;
          return r;
        },
        LocalServerLimits{.header_deadline = 60s, .idle_timeout = 60s, .write_stall = 60s,
                          .max_connections = kCap, .max_head_bytes = kHostileHeadLimit, .workers = 2});
    ASSERT_TRUE(server);
    const std::uint16_t port = server->port();
    std::vector<Client> hostile;
    // They fill the cap before the well-behaved client comes, and more come
    // after it, each taking somebody's place.
    for (std::size_t i = 0; i < kCap; ++i) hostile.push_back(start_hostile(c.kind, port));
    Client good(port);
    auto first = good.get("/page");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "/page");
    for (std::size_t i = 0; i < kCap / 2; ++i) hostile.push_back(start_hostile(c.kind, port));
    const std::size_t made = hostile.size() + 1;
    ASSERT_TRUE(eventually([&] {
      LocalServerStats now = server->stats();
      return now.accepted == made && now.connections <= kCap;
    })) << "accepted " << server->stats().accepted << " of " << made << ", open " << server->stats().connections;

    // The kept-alive connection that did its part is not the one that went.
    auto again = good.get("/again");
    EXPECT_TRUE(again && again->body == "/again");
    // And a newcomer gets in.
    auto fresh = Client(port).get("/fresh");
    EXPECT_TRUE(fresh && fresh->body == "/fresh");
    EXPECT_LE(server->stats().buffered_bytes, kHeldBound);
  }
}

TEST(LocalServer, DeadlinesRunOnProgressNotOnBytesNowAndThen) {
  const auto huge = std::make_shared<const Bytes>(64 << 20, 'z');
  auto server = serve(
      [&](const ProtocolRequest& req) {
        if (req.path != "/huge") return echo_path(req);
        ProtocolResponse r{200, {}, {}};
        r.shared_body = huge;
        return r;
      },
      LocalServerLimits{.header_deadline = 300ms, .idle_timeout = 60s, .write_stall = 1s,
                        .min_send_rate = 64 << 20});
  ASSERT_TRUE(server);
  struct Case {
    const char* what;
    std::function<bool(Client&)> cut;  // misbehaves; true once the server ended it
  };
  const Case cases[] = {
      // Not the idle timeout of a kept-alive connection: it never asked.
      {"a connection that sends no head at all", [](Client& c) { return c.closed_by_server(); }},
      // 16 KiB every 4 ms is far below the rate, though it never stalls.
      {"a reader far below the minimum rate",
       [&](Client& c) {
         if (!c.send("GET /huge HTTP/1.1\r\n\r\n")) return false;
         auto got = c.read_slowly(huge->size(), 16 * 1024, 4ms, 2 * kCeiling);
         return got && *got < huge->size();
       }},
  };
  for (const Case& c : cases) {
    Client client(server->port());
    EXPECT_TRUE(c.cut(client)) << c.what;
  }
  auto after = Client(server->port()).get("/after");
  EXPECT_TRUE(after && after->body == "/after");
}

// Connections made one after another, from a few threads at once, each
// asking once and going in its own way; every one that waits is answered,
// and the server holds nothing once they are gone.
TEST(LocalServer, ConnectionsThatComeAndGoAreAnsweredAndNoneIsLeft) {
  // "/held?n" is answered only once the test lets n go, so its client can
  // leave while the answer is being made.
  std::mutex mu;
  std::condition_variable cv;
  std::set<std::string> entered, released;
  auto server = serve(
      [&](const ProtocolRequest& req) {
        if (req.path == "/held") {
          std::unique_lock lock(mu);
          entered.insert(req.url);
          cv.notify_all();
          cv.wait_for(lock, kCeiling, [&] { return released.contains(req.url); });
        }
        return echo_path(req);
      },
      LocalServerLimits{.workers = 3});
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  struct Case {
    const char* what;
    std::function<bool(Client&, int)> run;  // true when it went as it should
  };
  const Case cases[] = {
      {"asks for the end",
       [](Client& c, int) {
         if (!c.send("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n")) return false;
         auto res = c.read_answer();
         return res && res->body == "/a" && res->fields["connection"] == "close" && c.closed_by_server();
       }},
      {"HTTP/1.0",
       [](Client& c, int) {
         if (!c.send("GET /b HTTP/1.0\r\n\r\n")) return false;
         auto res = c.read_answer();
         return res && res->body == "/b" && c.closed_by_server();
       }},
      {"two at once, the second asking for the end",
       [](Client& c, int) {
         if (!c.send("GET /c HTTP/1.1\r\n\r\nGET /d HTTP/1.1\r\nConnection: close\r\n\r\n")) return false;
         auto first = c.read_answer();
         auto second = c.read_answer();
         return first && first->body == "/c" && second && second->body == "/d" && c.closed_by_server();
       }},
      {"kept alive, and goes after its answer",
       [](Client& c, int) {
         auto res = c.get("/e");
         return res && res->body == "/e";
       }},
      {"goes before the answer",
       [](Client& c, int) { return c.send("GET /f HTTP/1.1\r\n\r\n"); }},
      {"resets before the answer",
       [](Client& c, int) {
         bool sent = c.send("GET /g HTTP/1.1\r\n\r\n");
         c.close(/*reset=*/true);
         return sent;
       }},
      {"goes while its answer is being made",
       [&](Client& c, int n) {
         const std::string url = "http://localhost/held?" + std::to_string(n);
         if (!c.send("GET /held?" + std::to_string(n) + " HTTP/1.1\r\n\r\n")) return false;
         std::unique_lock lock(mu);
         bool in = cv.wait_for(lock, kCeiling, [&] { return entered.contains(url); });
         c.close(/*reset=*/n % 2 == 0);
         released.insert(url);
         cv.notify_all();
         return in;
       }},
      {"half a head", [](Client& c, int) { return c.send("GET /h HTTP/1.1\r\nHo"); }},
      {"not a word", [](Client& c, int) { return c.connected(); }},
  };
  constexpr int kThreads = 4;
  constexpr int kEach = 25;  // of every case, on each thread
  constexpr int kCases = static_cast<int>(std::size(cases));
  std::vector<std::future<std::vector<std::string>>> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.push_back(std::async(std::launch::async, [&, t] {
      std::vector<std::string> wrong;
      for (int i = 0; i < kEach * kCases; ++i) {
        const Case& c = cases[(i + t) % kCases];
        Client client(port);
        if (!client.connected() || !c.run(client, t * kEach * kCases + i)) wrong.push_back(c.what);
      }
      return wrong;
    }));
  for (auto& t : threads)
    for (const std::string& what : t.get()) ADD_FAILURE() << what;

  EXPECT_TRUE(eventually([&] {
    LocalServerStats now = server->stats();
    return now.accepted == static_cast<std::size_t>(kThreads * kEach * kCases) && now.connections == 0 &&
           now.buffered_bytes == 0;
  })) << "accepted " << server->stats().accepted << ", still open " << server->stats().connections << ", holding "
      << server->stats().buffered_bytes << " bytes";
  auto after = Client(port).get("/after");
  EXPECT_TRUE(after && after->body == "/after");
}

// Past the cap the oldest go, one for each newcomer, however many workers
// take the connections in.
TEST(LocalServer, TheCapAndWhoGoesHoldWhateverTheWorkers) {
  constexpr std::size_t kCap = 8;
  constexpr int kCrowd = 20;
  // The newcomer asked last takes a place too.
  constexpr int kGone = kCrowd - static_cast<int>(kCap - 1);
  enum class Crowd { Silent, HalfAHead, IdleKeptAlive };
  struct Case {
    const char* what;
    Crowd crowd;
    std::size_t workers;
  };
  const Case cases[] = {
      {"silent, one worker", Crowd::Silent, 1},
      {"silent, three workers", Crowd::Silent, 3},
      {"silent, eight workers", Crowd::Silent, 8},
      {"half a head each, three workers", Crowd::HalfAHead, 3},
      {"half a head each, eight workers", Crowd::HalfAHead, 8},
      {"idle kept alive, one worker", Crowd::IdleKeptAlive, 1},
      {"idle kept alive, eight workers", Crowd::IdleKeptAlive, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = serve(echo_path, LocalServerLimits{.header_deadline = 60s, .idle_timeout = 60s,
                                                     .max_connections = kCap, .workers = c.workers});
    ASSERT_TRUE(server);
    std::vector<Client> crowd;
    for (int i = 0; i < kCrowd; ++i) {
      crowd.emplace_back(server->port());
      if (c.crowd == Crowd::HalfAHead) {
        EXPECT_TRUE(crowd.back().send("GET /page HTTP/1.1\r\nHo"));
      } else if (c.crowd == Crowd::IdleKeptAlive) {
        EXPECT_TRUE(crowd.back().get("/page"));
      }
    }
    Client newcomer(server->port());
    auto page = newcomer.get("/new");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "/new");
    EXPECT_TRUE(eventually([&] { return server->stats().connections == kCap; }))
        << "open " << server->stats().connections;

    // Heads go in the order the connections came. Of kept-alive ones the
    // one idle longest goes, and when each became idle is the server's to
    // say: only how many went is certain.
    std::vector<bool> gone(kCrowd, false);
    if (c.crowd == Crowd::IdleKeptAlive) {
      EXPECT_TRUE(eventually([&] {
        int n = 0;
        for (int i = 0; i < kCrowd; ++i) n += (gone[i] = crowd[i].readable()) ? 1 : 0;
        return n == kGone;
      }));
    } else {
      for (int i = 0; i < kGone; ++i) gone[i] = true;
    }
    for (int i = 0; i < kCrowd; ++i) {
      if (gone[i]) {
        EXPECT_TRUE(crowd[i].closed_by_server()) << "connection " << i;
        continue;
      }
      std::optional<Answer> res;
      if (c.crowd == Crowd::HalfAHead) {
        if (crowd[i].send("st: localhost\r\n\r\n")) res = crowd[i].read_answer();
      } else {
        res = crowd[i].get("/page");
      }
      EXPECT_TRUE(res && res->body == "/page") << "connection " << i;
    }
    crowd.clear();
    newcomer.close();
    EXPECT_TRUE(eventually([&] { return server->stats().connections == 0; }))
        << "open " << server->stats().connections;
  }
}

}  // namespace
}  // namespace weft
